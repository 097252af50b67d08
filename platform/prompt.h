#pragma once
// Every message box of the program goes through one prompt service, so that
// the window and the core ask their questions the same way and tests can
// script the answers.

#include <string>
#include <string_view>

namespace qb {

// Box styles: buttons and icon.
enum TPromptStyle : int {
    StyleError = 16,           // OK, error icon
    StyleErrorYesNo = 20,      // Yes, No, error icon
    StyleYesNoCancel = 35,     // Yes, No, Cancel, question icon
    StyleYesNo = 36,           // Yes, No, question icon
};

// Answers, numbered as the classic message-box results.
enum TAnswer : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

class IPromptService {
public:
    virtual ~IPromptService() = default;
    virtual TAnswer Ask(std::string_view text, std::string_view title, int style) = 0;
};

}  // namespace qb
