#pragma once
// The application object: runs the event loop and shows errors that escape a
// handler in a message box, after which the program goes on.

#include "platform/prompt.h"

#include <QApplication>

#include <string>

namespace qb {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Title of the taskbar entry and of the error display (the window caption).
    static void SetTitle(const std::string& title);
    static const std::string& Title();
    // The prompt service the error display uses (the message boxes by default).
    static void SetErrorPrompts(IPromptService* prompts);

    // The standard error display: the text with "." appended when its last
    // character sorts after ".", titled with the application title, style 16.
    static void ShowError(const std::string& message);
    static std::string ErrorDisplayText(const std::string& message);
};

}  // namespace qb
