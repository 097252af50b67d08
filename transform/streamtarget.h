#pragma once
// A target that reads a text once, front to back, and builds the edited text
// as it goes: what the passes cost on it is linear in the text.

#include "transform/texttarget.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb {

// The text is FOut (produced so far) followed by the unread rest of FIn. Input
// moves to the output only when an edit needs it, so an edit costs the bytes
// it passes over plus its own, never a copy of the whole text. The passes
// resume at most len(search) - 1 bytes back into the output (Insert with a
// longer search text), which Find handles by looking across the seam.
// FIn must outlive the target.
class TStreamTarget : public ITextTarget {
public:
    explicit TStreamTarget(std::string_view in);

    std::string_view Text() override;  // reads the rest at once
    std::size_t Length() override;
    std::size_t Find(std::string_view what, std::size_t from) override;
    std::size_t Skip(std::size_t from, std::size_t units, TCharCount count) override;
    void Select(std::size_t start, std::size_t length) override;
    void SetSelectionLength(std::size_t length) override;
    void ReplaceSelection(std::string_view text) override;
    void SetText(std::string_view text) override;

    std::size_t SelectionStart() const { return FSelStart; }
    std::size_t SelectionLength() const { return FSelLength; }
    // The whole edited text; the target is spent afterwards.
    std::string Take();

    // Each edit as it is made, where set: its start and removed length in
    // the text as it was then (earlier edits made), and what it put in.
    struct TEdit {
        std::size_t Start = 0, Removed = 0;
        std::string Inserted;
    };
    std::vector<TEdit>* Record = nullptr;

private:
    void Flush(std::size_t end);

    std::string_view FIn;
    std::size_t FInPos = 0;  // first byte of FIn not yet in FOut
    std::string FOut;
    std::size_t FSelStart = 0;
    std::size_t FSelLength = 0;
};

}  // namespace qb
