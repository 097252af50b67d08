/*
 * Adapts a QLineEdit to the passes' byte offsets. Each Text call rereads the path's bytes through
 * bytesOf, edits go out through show, and byte offsets are mapped to the box's positions with
 * WidgetPosition.
 */
#include "transform/ui/lineedittarget.h"

#include "platform/ui/textpositions.h"

#include <QLineEdit>

namespace qb {

std::string_view TLineEditTarget::Text() {
    FBytes = FBytesOf();
    return FBytes;
}

void TLineEditTarget::Select(std::size_t start, std::size_t length) {
    std::string_view text = Text();
    FSelStart = std::min(start, text.size());
    FSelLength = std::min(length, text.size() - FSelStart);
    const int from = WidgetPosition(text, FSelStart);
    const int to = WidgetPosition(text, FSelStart + FSelLength);
    // An empty range only moves the cursor.
    if (to > from) FEdit->setSelection(from, to - from);
    else FEdit->setCursorPosition(from);
}

void TLineEditTarget::SetSelectionLength(std::size_t length) { Select(FSelStart, length); }

void TLineEditTarget::ReplaceSelection(std::string_view text) {
    std::string path(Text());
    path.replace(FSelStart, FSelLength, text);
    FShow(path);  // the box's change handler follows
    // Select rereads the text that show put in, so the caret lands right after the new text.
    Select(FSelStart + text.size(), 0);
}

void TLineEditTarget::SetText(std::string_view text) {
    if (Text() != text) FShow(std::string(text));
    Select(0, 0);
}

}  // namespace qb
