#pragma once
// The path box above the editor (Edit7). Unlike a plain one-line edit it
// does not select its whole text when it is reached with Tab: a user who
// tabs into it to fix a folder name would lose the path with the first key.

#include <QFocusEvent>
#include <QLineEdit>

namespace qb {

class TPathBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        const int cursor = cursorPosition();
        const int start = selectionStart();
        const int length = selectionLength();
        QLineEdit::focusInEvent(event);
        // Caret and selection stay as they were, whatever the focus reason.
        if (start >= 0) setSelection(start, length);
        else setCursorPosition(cursor);
    }
};

}  // namespace qb
