#include "transform/ui/lineedittarget.h"

#include "platform/ui/textpositions.h"

#include <QLineEdit>

namespace qb {

std::string_view TLineEditTarget::Text() {
    FBytes = ToBytes(FEdit->text());
    return FBytes;
}

void TLineEditTarget::Select(std::size_t start, std::size_t length) {
    std::string_view text = Text();
    FSelStart = start;
    int from = WidgetPosition(text, start);
    int to = WidgetPosition(text, start + length);
    if (to > from) FEdit->setSelection(from, to - from);
    else FEdit->setCursorPosition(from);
}

void TLineEditTarget::SetSelectionLength(std::size_t length) { Select(FSelStart, length); }

void TLineEditTarget::ReplaceSelection(std::string_view text) {
    FEdit->insert(FromBytes(text));  // replaces the selection; textChanged follows
    FSelStart = ToBytes(FEdit->text().left(FEdit->cursorPosition())).size();
}

void TLineEditTarget::SetText(std::string_view text) {
    QString t = FromBytes(text);
    if (FEdit->text() != t) FEdit->setText(t);
    FSelStart = 0;
}

}  // namespace qb
