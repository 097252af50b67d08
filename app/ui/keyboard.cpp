// The window without a mouse: Tab goes through the controls in the order
// they are seen, left pane first, then the transformation bar and the
// editor's row; every button can be reached. In the editor Tab types a tab,
// so Ctrl+Tab and Ctrl+Shift+Tab leave it. A key with Alt that is no
// shortcut never types its letter into a text.

#include "app/ui/tmainform.h"

#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace qb {

void TMainForm::SetUpKeyboard() {
    for (QToolButton* b : {SpeedButton4, SpeedButton1, SpeedButton2, SpeedButton5, SpeedButton3})
        b->setFocusPolicy(Qt::TabFocus);
    const std::vector<QWidget*> order{
        ComboBox1, DirectoryListBox1, Edit1, SpeedButton4, CheckBox4, ListBox1,
        CheckBox1, Edit2, Edit3, CheckBox2, Edit4, Edit5, CheckBox5, CheckBox6, CheckBox3,
        BitBtn2, BitBtn1, BitBtn4, BitBtn3, BitBtn5,
        Edit7, SpeedButton1, SpeedButton2, CheckBox7, CheckBox8, SpeedButton5, SpeedButton3, Memo2};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

bool TMainForm::EditorKey(QWidget* widget, const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (widget == Memo2 && tab && (mods & Qt::ControlModifier)) {
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return true;
    }
    // Alt with a letter that no menu or command took: not text.
    const bool typing = qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QLineEdit*>(widget);
    return typing && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key->text().isEmpty();
}

}  // namespace qb
