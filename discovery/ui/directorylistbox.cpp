/*
 * Fills the list with the current folder's ancestors, root first and indented two spaces per
 * level, then its sorted subfolders one level deeper. SetDirectory normalizes and checks a path,
 * stores it, rebuilds the rows through Refresh and emits Changed, but only when the folder
 * differs. Activating a row or pressing Enter passes the row's stored path back to SetDirectory.
 * Each row keeps its full path as bytes under PathRole, so a row's target never depends on its
 * shown text.
 */
#include "discovery/ui/directorylistbox.h"

#include "platform/safefile.h"

#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace qb {

namespace {
// Paths are kept as bytes: folder names need not be valid UTF-8.
constexpr int PathRole = Qt::UserRole + 1;

// "/a/b" -> "/a"; "/a" -> "/".
std::string ParentFolder(const std::string& folder) {
    // A path with no slash at all also maps to "/".
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}
}

std::string NormalizeFolderPath(const std::string& path) {
    std::string p = path.empty() ? std::string("/") : path;
    // lexically_normal folds "." and ".." without touching the disk: "/a/b/../c/" becomes "/a/c/",
    // and the loop below strips the trailing slash.
    if (p[0] != '/') p = std::filesystem::absolute(p).lexically_normal().string();
    else p = std::filesystem::path(p).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string NearestExistingFolder(const std::string& path) {
    std::string p = NormalizeFolderPath(path);
    while (p != "/" && !DirectoryExists(p)) p = ParentFolder(p);
    return p;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &TDirectoryListBox::OpenItem);
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    std::string p = NormalizeFolderPath(path);
    // The existence check comes before the comparison, so setting the current folder after it was
    // deleted still throws.
    if (!DirectoryExists(p)) throw std::runtime_error("Cannot change to folder " + path);
    if (p == FDirectory) return;
    FDirectory = p;
    Refresh();
    emit Changed();
}

void TDirectoryListBox::Refresh() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Ancestors from the root down, indented by depth.
    std::vector<std::string> chain;
    // "/a/b" collects "/a/b", "/a", "/", reversed below to root first.
    for (std::string p = FDirectory;;) {
        chain.push_back(p);
        if (p == "/") break;
        p = ParentFolder(p);
    }
    std::reverse(chain.begin(), chain.end());
    int depth = 0;
    for (const std::string& p : chain) {
        std::string name = p == "/" ? "/" : p.substr(p.rfind('/') + 1);
        // The shown name may be garbled for non-UTF-8 bytes; PathRole keeps the exact bytes.
        auto* item = new QListWidgetItem(openIcon, QString(depth * 2, ' ') + QString::fromUtf8(name.c_str()), this);
        item->setData(PathRole, QByteArray(p.data(), static_cast<qsizetype>(p.size())));
        ++depth;
    }
    // Marks the current folder, which is still the last row because subfolders are added after
    // this.
    setCurrentRow(count() - 1);
    std::vector<std::string> subfolders;
    if (DIR* dir = ::opendir(FDirectory.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string full = (FDirectory == "/" ? "/" : FDirectory + "/") + name;
            bool isDir = e->d_type == DT_DIR;
            // DT_UNKNOWN comes from file systems that don't fill d_type, and a link may point to a
            // folder; DirectoryExists decides both.
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) isDir = DirectoryExists(full);
            if (isDir) subfolders.push_back(name);
        }
        ::closedir(dir);
    }
    // Plain byte order: "B" sorts before "a".
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders) {
        std::string full = (FDirectory == "/" ? "/" : FDirectory + "/") + name;
        auto* item = new QListWidgetItem(closedIcon, QString(depth * 2, ' ') + QString::fromUtf8(name.c_str()), this);
        item->setData(PathRole, QByteArray(full.data(), static_cast<qsizetype>(full.size())));
    }
}

void TDirectoryListBox::OpenItem(QListWidgetItem* item) {
    if (!item) return;
    std::string path = item->data(PathRole).toByteArray().toStdString();
    try {
        SetDirectory(path);
    } catch (const std::exception&) {
        // FDirectory is unchanged, so this rebuilds the folder still shown, dropping the row that
        // failed.
        Refresh();  // it vanished: show what is there now
    }
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    // Enter opens the row here; every other key keeps the base class's navigation.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OpenItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace qb
