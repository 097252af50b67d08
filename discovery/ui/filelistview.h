#pragma once
// The file list: a virtual list whose rows are "N. path", read from the
// scanned list on demand. Its row count is set from outside (the scan).

#include <QAbstractListModel>
#include <QListView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qb {

class TFileListChunk;

// "N. path" for row index of the list; empty for an index outside it.
std::string FileListRowText(const TFileListChunk* list, int32_t index);
// The index of the row a text stands for: the path after the first ". " (or
// the whole text) looked up exactly; -1 when it is not in the list.
int32_t FileListDataFind(const TFileListChunk* list, std::string_view text);

class TFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Reads the list through the owner's pointer, so it follows whatever list
    // the owner holds (none before it is made and after it is freed).
    TFileListModel(const std::unique_ptr<TFileListChunk>& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int RowCount() const { return FRows; }
    void SetRowCount(int rows);
    // Repaints every row (after a path was replaced).
    void RefreshRows();

private:
    const std::unique_ptr<TFileListChunk>& FList;
    int FRows = 0;
};

class TFileListView : public QListView {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);
    int ItemIndex() const;          // selected row, -1 none
    void SetItemIndex(int row);     // selects by program; loads nothing
    int RowAt(const QPoint& clientPoint) const;
    int TopIndex() const;           // first visible row
    void SetTopIndex(int row);
    int RowHeight() const;

    // Width the rows can be scrolled to; 0: the list's own width.
    int ScrollWidth() const { return FScrollWidth; }
    void SetScrollWidth(int width);

    // Width of a text in the list's font.
    int TextWidth(std::string_view text) const;
    // The same, quicker for the many paths of a scan: plain ASCII is summed
    // from a table of character advances (kerning left out).
    int QuickTextWidth(std::string_view text) const;

    // The list's hint; shown by the hint timer as usual, or at once by its owner.
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& hint) { FHint = hint; }

    // Type-ahead: a key 500 ms or more after the previous one starts a new
    // search text; Backspace removes the last character. After each key the
    // whole search text goes to OnKeyboardSearch.
    static constexpr qint64 SearchTimeoutMs = 500;
    const QString& SearchText() const { return FSearchText; }
    std::function<qint64()> Clock;  // milliseconds, steady; tests put their own

    std::function<void(const QPoint&)> OnContextPopup;     // ListBox1ContextPopup
    std::function<void(const QPoint&)> OnMouseMove;        // ListBox1MouseMove
    std::function<void()> OnDoubleClick;                   // LoadExecute
    std::function<void(const QString&)> OnKeyboardSearch;  // the search text after a key

protected:
    void keyboardSearch(const QString& search) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SearchKey(const QString& typed, bool backspace);

    int FScrollWidth = 0;
    QString FHint;
    QString FSearchText;
    qint64 FLastKeyMs = 0;
    bool FHasLastKey = false;
    mutable std::array<float, 128> FAdvances{};  // ASCII advances of the current font
    mutable bool FAdvancesValid = false;
};

}  // namespace qb
