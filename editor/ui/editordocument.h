#pragma once
// The editor's document: its text as bytes with "\n" line breaks, shown by
// the editor widget.

#include "editor/linebreaks.h"

#include <QObject>

#include <string>

class QPlainTextEdit;

namespace qb {

class TEditorDocument : public QObject {
    Q_OBJECT
public:
    explicit TEditorDocument(QPlainTextEdit* editor);

    // The current text, including what the user typed.
    std::string Text() const;
    // Replaces the whole text.
    void SetText(const std::string& text);
    // True while the document itself changes the widget's text.
    bool Applying() const { return FApplying; }

    // Line-break style the text is saved with.
    TLineBreakStyle LineBreakStyle = TLineBreakStyle::None;

private:
    QPlainTextEdit* FEditor;
    bool FApplying = false;
};

}  // namespace qb
