#pragma once
// Reaching the files of a tree through a folder held open. A run, a save and
// an undo never look a path string up again when they write: the folder they
// were given is opened once (a link on the way to it followed this once, its
// real path kept), and every folder beneath it is opened relative to it with
// no link followed (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or one
// O_NOFOLLOW step per folder where the kernel has no openat2). Whoever can
// write a folder of the tree can swap a subfolder for a link at any moment;
// a path resolved again at save time would then lead anywhere on the machine.

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

namespace qb {

// A file descriptor that is closed with its owner.
class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int fd = -1);

private:
    int FFd = -1;
};

// What a file was when it was read. A save replaces it only while it is
// still that file: the same device and inode (else another file was put in
// its place), and the same size and modification time (else another program
// wrote it since).
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    timespec Modified{};

    static TFileIdentity Of(const struct stat& st);
    bool Known() const { return Size >= 0; }
    bool SameFile(const struct stat& st) const { return st.st_dev == Device && st.st_ino == Inode; }
    bool Unchanged(const struct stat& st) const;
};

// The messages for a file found to be another than the one read.
inline constexpr const char* ChangedDuringRun = "changed during the run";
inline constexpr const char* ChangedByAnotherProgram = "changed by another program during the run";

// A file reached beneath a root: the folder that holds it, held open, and
// its name there.
struct TReachedFile {
    TUniqueFd Folder;
    std::string Name;
    std::string RealPath;  // the root's real path joined with the path beneath it
};

// A file opened for editing beneath a root: where it is, and the descriptor
// it is read through, locked when asked.
struct TOpenedFile {
    TReachedFile Place;
    TUniqueFd Fd;
    struct stat Stat {};
};

class TTreeRoot {
public:
    TTreeRoot() = default;
    TTreeRoot(TTreeRoot&&) = default;
    TTreeRoot& operator=(TTreeRoot&&) = default;

    // Opens folder, following links on the way this once. "" or why not.
    std::string Open(const std::string& folder);
    // The same root, held a second time (for another thread or a later save).
    TTreeRoot Duplicate() const;
    bool IsOpen() const { return FFd.Valid(); }
    int Fd() const { return FFd.Get(); }
    const std::string& Given() const { return FGiven; }     // as given to Open
    const std::string& RealPath() const { return FReal; }   // no link in it, no "." or ".."

    // The part of path beneath the root: path may begin with the folder as
    // given or with its real path. False when path does not lie beneath the
    // root, or a part of what is beneath is empty, "." or "..".
    bool Beneath(std::string_view path, std::string& beneath) const;

    // Reaches the file at path (see Beneath) without following a link on
    // the way: false with errno set when it cannot (ELOOP or ENOTDIR for a
    // folder that is now a link, EXDEV for a path not beneath the root). A
    // file that is itself a link is followed only when followLastLink is set
    // and it leads to a file beneath the root through no further link: the
    // scan lists such links as files of the tree.
    bool Reach(std::string_view path, TReachedFile& file, bool followLastLink = false) const;

    // Reach, then opens the file for reading: only a regular file, never
    // through a link but as Reach allows. With lock, an exclusive advisory
    // lock (flock) is taken on it and held as long as Fd: another run of the
    // program waits for it, and gets the file as this run leaves it (a file
    // replaced while it waited is opened again under its name). False with
    // error set: the system's reason, or ChangedDuringRun for a link or a
    // path that leads out of the root.
    bool OpenFile(std::string_view path, bool lock, TOpenedFile& file, std::string& error,
                  bool followLastLink = true) const;

    // The folder at a path beneath the root ("" for the root itself),
    // opened without following a link; invalid with errno set when not.
    TUniqueFd OpenFolder(std::string_view beneath) const;

private:
    TUniqueFd FFd;
    std::string FGiven, FReal;
};

// "" when name may become a file's new name in the folder beneath the root
// (a path beneath it, "/" leading into existing subfolders), else why not:
// empty, ".", "..", a NUL byte, a part that is empty, "." or "..", a way out
// of the folder or through a link.
std::string NewNameProblem(const TTreeRoot& root, std::string_view newPath);

// Opens name in folder for reading without following a link, and only a
// regular file; invalid with errno set otherwise.
TUniqueFd OpenRegularFileAt(int folder, const std::string& name, struct stat& st);

}  // namespace qb
