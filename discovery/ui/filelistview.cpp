#include "discovery/ui/filelistview.h"

#include "discovery/tfilelistchunk.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace qb {

TFileListModel::TFileListModel(const TFileListChunk* const& list, QObject* parent)
    : QAbstractListModel(parent), FList(list) {}

int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !FList) return {};
    int row = index.row();
    if (row < 0 || row >= FList->GetCount()) return QString();
    std::string text = std::to_string(row + 1) + ". " + std::string(FList->Get(row));
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void TFileListModel::SetRowCount(int rows) {
    if (rows == FRows) return;
    if (rows > FRows) {
        beginInsertRows({}, FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    } else {
        beginResetModel();
        FRows = rows;
        endResetModel();
    }
}

void TFileListModel::RefreshRows() {
    if (FRows > 0) emit dataChanged(index(0), index(FRows - 1));
}

TFileListView::TFileListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
}

int TFileListView::ItemIndex() const {
    QModelIndex i = currentIndex();
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void TFileListView::SetItemIndex(int row) {
    if (!model()) return;
    if (row < 0 || row >= model()->rowCount()) {
        clearSelection();
        setCurrentIndex({});
        return;
    }
    QModelIndex i = model()->index(row, 0);
    setCurrentIndex(i);
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

int TFileListView::RowAt(const QPoint& clientPoint) const {
    QModelIndex i = indexAt(clientPoint);
    return i.isValid() ? i.row() : -1;
}

void TFileListView::keyboardSearch(const QString& search) {
    if (OnKeyboardSearch) OnKeyboardSearch(search);
}

void TFileListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    if (OnMouseMove) OnMouseMove(event->position().toPoint());
}

void TFileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDoubleClick && RowAt(event->position().toPoint()) >= 0)
        OnDoubleClick();
}

void TFileListView::contextMenuEvent(QContextMenuEvent* event) {
    if (OnContextPopup) OnContextPopup(event->pos());
}

}  // namespace qb

#include "app/ui/tmainform.h"
namespace qb {
int TMainForm::ListBox1ItemIndex() const { return ListBox1->ItemIndex(); }
}  // namespace qb
