// Read-only and word-wrap modes with their mirrors, the font, Select All and
// Run File.

#include "app/ui/tmainform.h"

#include "editor/ui/editordocument.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QToolButton>

namespace qb {

// Every view of the mode follows the one flag: the editor, CheckBox7, the Readonly1 menu item and
// the save controls. The save controls are disabled while it is set.
void TMainForm::SetReadOnlyMode(bool value) {
    ReadOnlyMode = value;
    Memo2->setReadOnly(value);
    // Read-only still lets the caret move and select from the keyboard.
    if (value) Memo2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Button face when read-only, window colour otherwise.
    const QPalette colours = QApplication::palette(Memo2);
    // The application palette for this widget type supplies the default colours, so switching
    // read-only off restores the normal base colour. Copying the widget's own palette keeps its
    // other roles.
    QPalette pal = Memo2->palette();
    // All three groups are set, so the colour holds whether the window is active or inactive and
    // when the editor is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, colours.color(group, value ? QPalette::Button : QPalette::Base));
    Memo2->setPalette(pal);
    CheckBox7->setChecked(value);
    SpeedButton1->setEnabled(!value);
    SpeedButton2->setEnabled(!value);
    Save->setEnabled(!value);
    SaveAs->setEnabled(!value);
    Readonly1->setChecked(value);
}

void TMainForm::SetWordWrapMode(bool value) {
    WordWrapMode = value;
    // Wrapped lines never exceed the widget width, so the horizontal bar is hidden then. Otherwise
    // it is always shown, and the vertical bar always is.
    Memo2->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo2->setHorizontalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WordWrap1->setChecked(value);
    CheckBox8->setChecked(value);
}

// The check boxes pass their new state; the menu items flip the stored mode.
void TMainForm::CheckBox7Click() { SetReadOnlyMode(CheckBox7->isChecked()); }
void TMainForm::Readonly1Click() { SetReadOnlyMode(!ReadOnlyMode); }
void TMainForm::CheckBox8Click() { SetWordWrapMode(CheckBox8->isChecked()); }
void TMainForm::WordWrap1Click() { SetWordWrapMode(!WordWrapMode); }

void TMainForm::ChangeFontExecute() {
    QFont initial = Memo2->font();
    // The callback applies each font while the dialog is open; a returned font is set once more at
    // the end.
    std::optional<QFont> chosen =
        Dialogs().ChooseFont(this, initial, [this](const QFont& f) { FontDialog1Apply(f); });
    if (chosen) Memo2->setFont(*chosen);
}

void TMainForm::FontDialog1Apply(const QFont& font) { Memo2->setFont(font); }

void TMainForm::SelectAllExecute() {
    // Before the sync the widget may hold only part of the text, and select-all would then miss
    // the rest.
    Document->SyncEditor();
    Memo2->selectAll();
}

void TMainForm::OpenExecute() {
    int row = ListBox1ItemIndex();
    // Without a valid list row nothing is opened.
    if (row < 0 || row >= FileList->GetCount()) return;
    Shell().Open(std::string(FileList->Get(row)));
}

}  // namespace qb
