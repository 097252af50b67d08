#pragma once
// The file list: a virtual list whose rows are "N. path", read from the
// scanned list on demand. Its row count is set from outside (the scan).

#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <string>

namespace qb {

class TFileListChunk;

class TFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TFileListModel(const TFileListChunk* const& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int RowCount() const { return FRows; }
    void SetRowCount(int rows);
    // Repaints every row (after a path was replaced).
    void RefreshRows();

private:
    const TFileListChunk* const& FList;
    int FRows = 0;
};

class TFileListView : public QListView {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);
    int ItemIndex() const;          // selected row, -1 none
    void SetItemIndex(int row);     // selects by program; loads nothing
    int RowAt(const QPoint& clientPoint) const;

    std::function<void(const QPoint&)> OnContextPopup;   // ListBox1ContextPopup
    std::function<void(const QPoint&)> OnMouseMove;      // ListBox1MouseMove
    std::function<void()> OnDoubleClick;                 // LoadExecute
    std::function<void(const QString&)> OnKeyboardSearch;  // type-ahead

protected:
    void keyboardSearch(const QString& search) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace qb
