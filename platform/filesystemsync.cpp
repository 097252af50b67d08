#include "platform/filesystemsync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

// Any descriptor on the file's file system serves syncfs(); the file itself
// first, then its folder. O_NONBLOCK: a name swapped for a FIFO must not hang.
int OpenOnFileSystem(const std::string& path) {
    for (int mode : {O_RDONLY, O_WRONLY}) {
        int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) return fd;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

TFileSystemSync::~TFileSystemSync() { CloseAll(); }

TFileSystemSync::TFileSystemSync(TFileSystemSync&& other) noexcept
    : FOpen(std::move(other.FOpen)), FWholeSystem(other.FWholeSystem) {
    other.FOpen.clear();
    other.FWholeSystem = false;
}

TFileSystemSync& TFileSystemSync::operator=(TFileSystemSync&& other) noexcept {
    if (this != &other) {
        CloseAll();
        FOpen = std::move(other.FOpen);
        FWholeSystem = other.FWholeSystem;
        other.FOpen.clear();
        other.FWholeSystem = false;
    }
    return *this;
}

void TFileSystemSync::CloseAll() {
    for (const auto& open : FOpen) ::close(open.second);
    FOpen.clear();
}

void TFileSystemSync::Add(const std::string& path) {
    struct stat st;
    // Most files of a run share a file system already noted: one look, no open.
    if (::stat(path.c_str(), &st) == 0)
        for (const auto& open : FOpen)
            if (open.first == st.st_dev) return;
    const int fd = OpenOnFileSystem(path);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        FWholeSystem = true;
        return;
    }
    for (const auto& open : FOpen)
        if (open.first == st.st_dev) {
            ::close(fd);
            return;
        }
    FOpen.emplace_back(st.st_dev, fd);
}

std::string TFileSystemSync::Run() {
    std::string failure;
    for (const auto& open : FOpen)
        if (::syncfs(open.second) != 0 && failure.empty()) failure = std::strerror(errno);
    if (FWholeSystem) ::sync();
    CloseAll();
    FWholeSystem = false;
    return failure;
}

}  // namespace qb
