#pragma once
// The folder list: the current folder's ancestors, then its subfolders.
// A double click or Enter opens a folder; every change of the current folder
// is reported.

#include <QListWidget>

#include <string>

namespace qb {

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return FDirectory; }
    // Makes path the current folder. Throws std::runtime_error when it is not
    // an existing folder; nothing changes then.
    void SetDirectory(const std::string& path);
    // Re-reads the subfolders of the current folder.
    void Refresh();

signals:
    void Changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenItem(QListWidgetItem* item);
    std::string FDirectory;
};

// "/a/b/" -> "/a/b"; "" -> "/"; relative paths are made absolute.
std::string NormalizeFolderPath(const std::string& path);
// The folder itself when it exists, else its nearest existing ancestor, else "/".
std::string NearestExistingFolder(const std::string& path);

}  // namespace qb
