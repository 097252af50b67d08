#include "editor/ui/editordocument.h"

#include <QPlainTextEdit>

namespace qb {

TEditorDocument::TEditorDocument(QPlainTextEdit* editor) : QObject(editor), FEditor(editor) {}

std::string TEditorDocument::Text() const { return FEditor->toPlainText().toStdString(); }

void TEditorDocument::SetText(const std::string& text) {
    FApplying = true;
    FEditor->setPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    FApplying = false;
}

}  // namespace qb
