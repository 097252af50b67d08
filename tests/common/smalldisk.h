#pragma once
// A file system of a few hundred kilobytes that a test mounts for itself
// (tmpfs), to fill it and see what a full disk does to a save; and the other
// ways a folder can refuse a new file while its files stay writable.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qbtest {

class TSmallDisk {
public:
    explicit TSmallDisk(const char* size = "512k") {
        char tmpl[] = "/tmp/qb-smalldisk-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            Problem = std::string("no folder to mount on: ") + std::strerror(errno);
            return;
        }
        Dir = tmpl;
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("qbtest", Dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            Problem = "cannot mount a small tmpfs here (" + std::string(std::strerror(errno)) +
                      "); run the tests as root or with CAP_SYS_ADMIN to try a full disk";
    }
    ~TSmallDisk() {
        if (Problem.empty()) ::umount2(Dir.c_str(), MNT_DETACH);
        if (!Dir.empty()) ::rmdir(Dir.c_str());
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return Problem.empty(); }
    const std::string& WhyNot() const { return Problem; }  // for GTEST_SKIP / QSKIP
    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }

    // Takes every free block with one file beside the test's files ("filler"
    // at the top); false when the disk would not fill.
    bool Fill() {
        const int fd = ::open((Dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        static const char Block[4096] = {};
        for (size_t chunk : {sizeof Block, size_t{1}})
            while (::write(fd, Block, chunk) > 0) {}
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string Dir, Problem;
};

// Sets or clears the immutable flag of a folder (chattr +i): no entry may be
// added, removed or renamed, while the files in it stay writable. False where
// the file system or the user cannot.
inline bool SetImmutable(const std::string& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

}  // namespace qbtest
