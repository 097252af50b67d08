/*
 * Shows the scanned path list in a Qt list view without copying it: the model reports a row count
 * set by its owner and builds each "N. path" text only when a row is painted. The owner raises the
 * count with SetRowCount as paths arrive and calls RefreshRows when existing texts change. The
 * view adds program-driven selection, one scroll width shared by all rows, fast text measurement
 * and timed type-ahead. It passes mouse, context-menu and search events to its owner through
 * callback members.
 */
#include "discovery/ui/filelistview.h"

#include "discovery/tfilelistchunk.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <chrono>

namespace qb {

std::string FileListRowText(const TFileListChunk* list, int32_t index) {
    // Checking GetCount first turns an unpublished index into empty text instead of an exception
    // from Get.
    if (!list || index < 0 || index >= list->GetCount()) return {};
    std::string_view path = list->Get(index);
    // Row numbers start at one: index 0 with path "/x" gives "1. /x".
    std::string text = std::to_string(index + 1);
    text.reserve(text.size() + 2 + path.size());
    text += ". ";
    text += path;
    return text;
}

int32_t FileListDataFind(const TFileListChunk* list, std::string_view text) {
    if (!list) return -1;
    const size_t dot = text.find(". ");
    // Only the first ". " is cut: "12. /a. b" looks up "/a. b".
    if (dot != std::string_view::npos) text.remove_prefix(dot + 2);
    return list->IndexOf(text);
}

// ---- model ------------------------------------------------------------------------

TFileListModel::TFileListModel(const std::unique_ptr<TFileListChunk>& list, QObject* parent)
    : QAbstractListModel(parent), FList(list) {}

int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    // Only the display text is given, so rows carry no per-row hint.
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const std::string text = FileListRowText(FList.get(), index.row());
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void TFileListModel::SetRowCount(int rows) {
    if (rows == FRows) return;
    // Growing from 100 to 150 inserts rows 100..149, keeping scroll position and selection; any
    // shrink resets the whole model.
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
    // One signal covers every row; the count stays the same.
    if (FRows > 0) emit dataChanged(index(0), index(FRows - 1));
}

// ---- view -------------------------------------------------------------------------

namespace {

// Rows are as wide as the list's scroll width, which gives the horizontal
// scroll range without measuring every row as it is painted.
class TScrollWidthDelegate : public QStyledItemDelegate {
public:
    explicit TScrollWidthDelegate(TFileListView* view) : QStyledItemDelegate(view), FView(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every row reports the same width, so the horizontal range follows SetScrollWidth.
        size.setWidth(FView->ScrollWidth());
        return size;
    }

private:
    TFileListView* FView;
};

qint64 SteadyMs() {
    using namespace std::chrono;
    // A steady clock keeps the type-ahead timeout unaffected by wall-clock changes.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsSearchText(const QString& text) {
    if (text.isEmpty()) return false;
    // Any non-printable character, as in the text of Tab or Escape, rejects the whole text.
    for (QChar c : text)
        if (!c.isPrint()) return false;
    return true;
}

}  // namespace

TFileListView::TFileListView(QWidget* parent) : QListView(parent), Clock(SteadyMs) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Needed so mouseMoveEvent, and so OnMouseMove, fires without a button held.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The full path is drawn and reached by horizontal scrolling.
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new TScrollWidthDelegate(this));
}

int TFileListView::ItemIndex() const {
    QModelIndex i = currentIndex();
    // A current index can remain after clearSelection, so only a selected one counts.
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void TFileListView::SetItemIndex(int row) {
    if (!model()) return;
    // -1 or any index past the end clears both selection and current index, so ItemIndex then
    // returns -1.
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

int TFileListView::TopIndex() const {
    // The row at the viewport's top-left corner; an empty list gives 0.
    const QModelIndex i = indexAt(QPoint(0, 0));
    return i.isValid() ? i.row() : 0;
}

void TFileListView::SetTopIndex(int row) {
    if (model() && row >= 0 && row < model()->rowCount())
        scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

int TFileListView::RowHeight() const {
    // With no rows, or a non-positive hint, the font height is returned instead of -1.
    const int h = model() && model()->rowCount() > 0 ? sizeHintForRow(0) : -1;
    return h > 0 ? h : fontMetrics().height();
}

void TFileListView::SetScrollWidth(int width) {
    if (width == FScrollWidth) return;
    FScrollWidth = width;
    // Rows re-query their size hint on the next layout; several changes in one pass cause one
    // layout.
    scheduleDelayedItemsLayout();
}

int TFileListView::TextWidth(std::string_view text) const {
    return fontMetrics().horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

int TFileListView::QuickTextWidth(std::string_view text) const {
    if (!FAdvancesValid) {
        const QFontMetricsF metrics(font());
        // Filled once per font; changeEvent clears the flag on a font change.
        for (int c = 0; c < 128; ++c) FAdvances[c] = static_cast<float>(metrics.horizontalAdvance(QChar(c)));
        FAdvancesValid = true;
    }
    float width = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A control byte or any non-ASCII byte, as in UTF-8 "é", sends the whole text to the exact
        // measure.
        if (byte < 32 || byte >= 127) return TextWidth(text);
        width += FAdvances[byte];
    }
    // Summed in float and rounded once, so fractional advances don't gather rounding errors.
    return qRound(width);
}

void TFileListView::SearchKey(const QString& typed, bool backspace) {
    const qint64 now = Clock();
    // Keys at 0 and 300 ms build "ab"; a key at 900 ms, 600 after the previous one, starts over.
    if (!FHasLastKey || now - FLastKeyMs >= SearchTimeoutMs) FSearchText.clear();
    FHasLastKey = true;
    FLastKeyMs = now;
    // Backspace after the timeout clears first, so the callback gets an empty text.
    if (backspace) FSearchText.chop(1);
    else FSearchText += typed;
    if (OnKeyboardSearch) OnKeyboardSearch(FSearchText);
}

void TFileListView::keyboardSearch(const QString& search) {
    // Only typed characters search; control keys leave the search text alone.
    if (IsSearchText(search)) SearchKey(search, false);
}

void TFileListView::keyPressEvent(QKeyEvent* event) {
    // The item view's own handling never reports Backspace as a search key.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        SearchKey({}, true);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TFileListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    if (OnMouseMove) OnMouseMove(event->position().toPoint());
}

void TFileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    // Only a left double click on a row counts; empty space below the rows does nothing.
    if (event->button() == Qt::LeftButton && OnDoubleClick && RowAt(event->position().toPoint()) >= 0)
        OnDoubleClick();
}

void TFileListView::contextMenuEvent(QContextMenuEvent* event) {
    if (OnContextPopup) OnContextPopup(event->pos());
}

bool TFileListView::viewportEvent(QEvent* event) {
    // The list's hint, not a hint per row: the rows carry none, and the item
    // view would otherwise hide a hint shown by the mouse-move handler.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Returning true below keeps the base class from handling, or hiding, the hint.
        if (FHint.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), FHint, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void TFileListView::changeEvent(QEvent* event) {
    // The next QuickTextWidth rebuilds the advances with the new font.
    if (event->type() == QEvent::FontChange) FAdvancesValid = false;
    QListView::changeEvent(event);
}

}  // namespace qb
