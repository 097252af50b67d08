// The main window's handlers of the file list: row texts, finding a row by
// text, the hint for rows too wide for the list, and the pop-up menu.

#include "app/ui/tmainform.h"
#include "discovery/ui/filelistview.h"

#include <QAction>
#include <QMenu>
#include <QToolTip>

namespace qb {

std::string TMainForm::ListBox1Data(int index) const { return FileListRowText(FileList.get(), index); }

int TMainForm::ListBox1DataFind(const std::string& text) const { return FileListDataFind(FileList.get(), text); }

int TMainForm::ListBox1ItemIndex() const { return ListBox1->ItemIndex(); }

void TMainForm::ListBox1KeyboardSearch(const QString& searchText) {
    if (searchText.isEmpty()) {
        ListBox1->SetItemIndex(0);
        return;
    }
    const int row = ListBox1DataFind(searchText.toStdString());
    if (row >= 0) ListBox1->SetItemIndex(row);
}

void TMainForm::ListBox1MouseMove(int x, int y) {
    auto hideHint = [this] {
        ListBox1->SetHint({});
        QToolTip::hideText();
    };
    const int row = ListBox1->RowAt(QPoint(x, y));
    if (row < 0 || row >= ListBox1Model->RowCount()) return hideHint();
    int width = 0;
    try {
        width = ListBox1->TextWidth(ListBox1Data(row));
    } catch (const std::exception&) {
        width = 0;
    }
    if (width + 32 <= ListBox1->width()) return hideHint();
    const std::string_view path = FileList->Get(row);
    const QString hint = QString::fromUtf8(path.data(), static_cast<int>(path.size()));
    if (ListBox1->Hint() == hint) return;  // moving within the same row
    ListBox1->SetHint(hint);
    QToolTip::showText(ListBox1->viewport()->mapToGlobal(QPoint(x, y)), hint, ListBox1->viewport());
}

void TMainForm::ListBox1ContextPopup(int x, int y) {
    ListBox1->SetItemIndex(ListBox1->RowAt(QPoint(x, y)));
    // The items only: the same commands in the File menu and their keys keep working.
    const bool rowSelected = ListBox1->ItemIndex() >= 0;
    Load1->setEnabled(rowSelected);
    Open1->setEnabled(rowSelected);
    PopupMenu1->exec(ListBox1->viewport()->mapToGlobal(QPoint(x, y)));
}

}  // namespace qb
