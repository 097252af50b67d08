#pragma once
// The text the passes edit: the editor, the path box, or a plain byte string.
// The passes see bytes and byte offsets only; an adapter over a widget keeps a
// byte copy of the widget's text and maps offsets to the widget's positions.
//
// Line breaks are single LF bytes here (the loader normalises them). The text
// is UTF-8; where the passes count a distance they count characters, a line
// break as two (see platform/utf8.h).

#include "platform/utf8.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qb {

class ITextTarget {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    virtual ~ITextTarget() = default;

    // The whole current text; valid until the next change of the target.
    virtual std::string_view Text() = 0;
    // Selects length bytes from start and scrolls them into view; length 0 moves the caret.
    virtual void Select(std::size_t start, std::size_t length) = 0;
    // Keeps the selection's start.
    virtual void SetSelectionLength(std::size_t length) = 0;
    // Replaces the selected bytes (inserts at the caret when nothing is selected)
    // and leaves the caret after the new text.
    virtual void ReplaceSelection(std::string_view text) = 0;
    // Replaces the whole text; the selection becomes the caret at 0.
    virtual void SetText(std::string_view text) = 0;

    // First occurrence of what at or after from, npos when none. Exact bytes;
    // an empty text is never found. Targets that do not hold their text in
    // one piece override these two.
    virtual std::size_t Find(std::string_view what, std::size_t from);
    virtual std::size_t Length();
    // The offset units counting units after from (SkipUnits over the text).
    virtual std::size_t Skip(std::size_t from, std::size_t units, TCharCount count);
};

// Find and Skip over a text held in two pieces, first then second, as a
// target that edits from front to back holds it.
std::size_t FindInPieces(std::string_view first, std::string_view second, std::string_view what, std::size_t from);
std::size_t SkipInPieces(std::string_view first, std::string_view second, std::size_t from, std::size_t units,
                         TCharCount count);

// A byte string with a selection: the document and path of the headless
// command, and the reference the tests compare the other targets with.
class TStringTarget : public ITextTarget {
public:
    TStringTarget() = default;
    explicit TStringTarget(std::string text) : FText(std::move(text)) {}

    std::string_view Text() override { return FText; }
    void Select(std::size_t start, std::size_t length) override;
    void SetSelectionLength(std::size_t length) override;
    void ReplaceSelection(std::string_view text) override;
    void SetText(std::string_view text) override;

    std::size_t SelectionStart() const { return FSelStart; }
    std::size_t SelectionLength() const { return FSelLength; }

    // Runs after every change of the text, as a control's change notification:
    // always after ReplaceSelection, after SetText only when the text differs.
    std::function<void()> OnChange;

private:
    void Changed();

    std::string FText;
    std::size_t FSelStart = 0;
    std::size_t FSelLength = 0;
};

}  // namespace qb
