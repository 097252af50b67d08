#include "runs/runjournal.h"

#include "runs/journalrecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qb {

namespace {

// What a finished run keeps, in bytes, as decimal text: the limits are
// checked at the end of every run, and walking every run kept for it would
// cost more than the run.
constexpr const char* SizeName = "size";
// A run being dropped: renamed at once, so that it is no longer listed, and
// removed when there is time.
constexpr std::string_view DroppedPrefix = ".dropped-";

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file in the run folder; sync: on the disk before it is named in a record.
bool WriteNewFile(int folder, const std::string& name, std::string_view bytes, bool sync = false) {
    int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAllTo(fd, bytes) && (!sync || ::fdatasync(fd) == 0);
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlinkat(folder, name.c_str(), 0);
        errno = err ? err : errno;
    }
    return ok;
}

// A hard link to exactly the file that was read: through its descriptor,
// else through its name in the held folder, kept only when it is that file.
bool LinkOpenFile(const TOldFile& old, int runFolder, const std::string& kept) {
    if (old.Fd >= 0 &&
        ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(old.Fd)).c_str(), runFolder, kept.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (::linkat(old.Folder, old.Name.c_str(), runFolder, kept.c_str(), 0) != 0) return false;
    struct stat st;
    if (::fstatat(runFolder, kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == old.Stat.st_dev &&
        st.st_ino == old.Stat.st_ino)
        return true;
    ::unlinkat(runFolder, kept.c_str(), 0);
    return false;
}

std::string NowId() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    char rest[48];
    std::snprintf(rest, sizeof rest, ".%06ld-%d", now.tv_nsec / 1000, static_cast<int>(::getpid()));
    return std::string(text) + rest;
}

std::string NowText() {
    std::time_t now = std::time(nullptr);
    tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Out of the list at once; removed now only where it cannot be renamed.
void DropRun(const TJournalFolder& folder, const std::string& run) {
    if (::renameat(folder.Fd(), run.c_str(), folder.Fd(), (std::string(DroppedPrefix) + run).c_str()) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(folder.Path() + "/" + run, ec);
    }
}

std::uint64_t RunBytes(const TJournalFolder& folder, const std::string& run) {
    std::string problem;
    TUniqueFd runFolder = folder.OpenRun(run, problem);
    if (!runFolder.Valid()) return 0;
    std::string stored;
    if (ReadJournalFile(runFolder.Get(), SizeName, stored)) {
        char* end = nullptr;
        const unsigned long long size = std::strtoull(stored.c_str(), &end, 10);
        if (end != stored.c_str() && *end == '\0') return size;
    }
    std::uint64_t total = 0;  // a run finished before sizes were stored, or cut short
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path() + "/" + run, ec)) {
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

}  // namespace

TRunJournal::TRunJournal(std::string folder, TJournalLimits limits) : FFolder(std::move(folder)), FLimits(limits) {}

TRunJournal::~TRunJournal() {
    if (FManifest >= 0) ::close(FManifest);
    if (FRemover.joinable()) FRemover.join();
}

std::string TRunJournal::Begin(std::string_view kind, std::string_view about, std::string_view undoes) {
    auto failure = [&](int err) {
        return "cannot write the run journal in " + FFolder + ": " + std::strerror(err);
    };
    if (FFolder.empty()) {
        std::string why;
        RunJournalFolder(&why);
        return why.empty() ? "no folder for the run journal" : why;
    }
    if (std::string problem = FRuns.Open(FFolder, true); !problem.empty()) return problem;
    FId = NowId();
    FRunFolder = FFolder + "/" + FId;
    std::string problem;
    if (::mkdirat(FRuns.Fd(), FId.c_str(), 0700) != 0) return failure(errno);
    FRun = FRuns.OpenRun(FId, problem);
    if (!FRun.Valid()) return problem;
    FManifest = ::openat(FRun.Get(), ManifestName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                         0600);
    std::string header = JournalRecord(ManifestMagic) + JournalRecord("kind " + EscapeJournalField(kind)) +
                         JournalRecord("started " + NowText()) + JournalRecord("about " + EscapeJournalField(about)) +
                         JournalRecord("hash " + std::string(JournalHashKind));
    if (!undoes.empty()) header += JournalRecord("undoes " + EscapeJournalField(undoes));
    if (FManifest < 0 || !AppendRecords(header)) {
        int err = FManifest < 0 ? errno : FBrokenErrno.load();
        if (FManifest >= 0) ::close(FManifest);
        FManifest = -1;
        FBrokenErrno = 0;
        FRun.Reset();
        std::error_code ec;
        std::filesystem::remove_all(FRunFolder, ec);
        return failure(err);
    }
    return std::string();
}

// Whole records or none: one write, which another thread's never splits; a
// write that fails part way is cut back, and the journal takes no more.
bool TRunJournal::AppendRecords(std::string_view records, bool sync) {
    if (FManifest < 0 || FBrokenErrno != 0) return false;
    if (WriteAllTo(FManifest, records)) {
        FWhole += static_cast<off_t>(records.size());
        if (!sync || ::fdatasync(FManifest) == 0) return true;
    }
    const int err = errno ? errno : EIO;
    if (::ftruncate(FManifest, FWhole) != 0) {
        // left as it is: the reader drops a torn last record
    }
    FBrokenErrno = err;
    errno = err;
    return false;
}

bool TRunJournal::Broken() const { return FBrokenErrno != 0; }

std::string TRunJournal::BrokenMessage() const {
    const int err = FBrokenErrno;
    const std::string tail = ": the run stops here; every file before this one can be undone";
    if (err == ENOSPC || err == EDQUOT) return "the run journal's disk is full" + tail;
    return "the run journal " + FRunFolder + " cannot be written (" + std::strerror(err) + ")" + tail;
}

std::string TRunJournal::KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) {
    auto failure = [&](int err) {
        return "cannot keep the old file in the run journal " + FRunFolder + ": " + std::strerror(err);
    };
    if (Broken()) return BrokenMessage();
    if (FManifest < 0) return failure(EBADF);
    std::string read;
    std::string_view oldBytes = old.Bytes;
    if (!old.HaveBytes) {
        if (!ReadAllFrom(old.Fd, read)) return failure(errno);
        oldBytes = read;
    }
    std::size_t number;
    {
        std::lock_guard<std::mutex> lock(FLock);
        number = ++FKept;
    }
    const std::string kept = std::to_string(number);
    // The old file itself, when it is about to lose its name: no copy. Only
    // the user's own, though: undo trusts no file of another in the journal
    // (root's runs keep anyone's, as only root can write root's journal).
    const bool mine = old.Stat.st_uid == ::geteuid() || ::geteuid() == 0;
    const bool linked = replacing && mine && LinkOpenFile(old, FRun.Get(), kept);
    if (!linked && !WriteNewFile(FRun.Get(), kept, oldBytes, SyncEachRecord)) return failure(errno);
    if (linked && SyncEachRecord) ::fsync(FRun.Get());
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(old.Stat.st_mode & 07777));
    const std::string line = "save " + EscapeJournalField(old.Path) + " " + kept + " " + mode + " " +
                             std::to_string(oldBytes.size()) + " " + JournalHash(JournalHashKind, oldBytes) + " " +
                             std::to_string(newBytes.size()) + " " + JournalHash(JournalHashKind, newBytes);
    std::lock_guard<std::mutex> lock(FLock);
    // Only a save's record waits for the disk: it is what the replaced
    // file's undo needs after a crash; the others tell what already happened.
    if (!AppendRecords(JournalRecord(line), SyncEachRecord)) {
        ::unlinkat(FRun.Get(), kept.c_str(), 0);
        return BrokenMessage();
    }
    ++FEntries;
    FKeptBytes += oldBytes.size();
    FLastKept[old.Path] = kept;
    EntryAdded();
    return std::string();
}

void TRunJournal::SaveFailed(const std::string& path, bool restored) {
    std::lock_guard<std::mutex> lock(FLock);
    auto found = FLastKept.find(path);
    if (found == FLastKept.end()) return;
    if (restored && AppendRecords(JournalRecord("failed " + found->second))) {
        struct stat st;
        if (::fstatat(FRun.Get(), found->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            FKeptBytes -= std::min<std::uint64_t>(FKeptBytes, st.st_size);
        ::unlinkat(FRun.Get(), found->second.c_str(), 0);
        --FEntries;
    }
    // A file that may be damaged keeps its record and its copy, and undo
    // puts the copy back whatever the file holds now.
    if (!restored) AppendRecords(JournalRecord("damaged " + found->second));
    FLastKept.erase(found);
}

void TRunJournal::Renamed(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(FLock);
    if (AppendRecords(JournalRecord("rename " + EscapeJournalField(Absolute(from)) + " " + EscapeJournalField(Absolute(to))))) {
        ++FEntries;
        EntryAdded();
    }
}

void TRunJournal::Finish(TDropped dropped) {
    if (FManifest < 0) return;
    AppendRecords(JournalRecord("end"));
    struct stat manifest;
    const std::uint64_t size = FKeptBytes + (::fstat(FManifest, &manifest) == 0 ? manifest.st_size : 0);
    ::close(FManifest);
    FManifest = -1;
    std::error_code ec;
    if (FEntries == 0) std::filesystem::remove_all(FRunFolder, ec);
    else WriteNewFile(FRun.Get(), SizeName, std::to_string(size));
    FRun.Reset();
    std::vector<std::string> runs = ListJournalRuns(FFolder);
    runs.erase(std::remove(runs.begin(), runs.end(), FId), runs.end());
    auto drop = [&](const std::string& run) { DropRun(FRuns, run); };
    std::size_t keep = FLimits.MaxRuns - (FEntries > 0 && FLimits.MaxRuns > 0 ? 1 : 0);  // besides this one
    std::size_t first = 0;
    for (; runs.size() - first > keep; ++first) drop(runs[first]);
    std::uint64_t total = FEntries ? size : 0;
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = first; i < runs.size(); ++i) total += sizes.emplace_back(RunBytes(FRuns, runs[i]));
    for (std::size_t i = 0; total > FLimits.MaxBytes && i < sizes.size(); ++i) {
        drop(runs[first + i]);
        total -= sizes[i];
    }
    if (FRemover.joinable()) FRemover.join();
    if (dropped == TDropped::RemovedNow) RemoveDroppedRuns(FFolder);
}

// The first entry makes this run one more: the oldest runs beyond the limit
// on their number go now, and their files are removed while the run goes on.
void TRunJournal::EntryAdded() {
    if (FEntries != 1 || FDroppedEarly || !DropWhileRunning || FLimits.MaxRuns == 0) return;
    FDroppedEarly = true;
    std::vector<std::string> runs = ListJournalRuns(FFolder);
    runs.erase(std::remove(runs.begin(), runs.end(), FId), runs.end());
    if (runs.size() < FLimits.MaxRuns) return;
    for (std::size_t i = 0; runs.size() - i > FLimits.MaxRuns - 1; ++i) DropRun(FRuns, runs[i]);
    try {
        FRemover = std::thread([folder = FFolder] { RemoveDroppedRuns(folder); });
    } catch (const std::system_error&) {
        // Finish removes them.
    }
}

void RemoveDroppedRuns(const std::string& folder) {
    TJournalFolder runs;
    if (!runs.Open(folder, false).empty()) return;  // not ours to remove anything in
    std::error_code ec;
    std::vector<std::filesystem::path> dropped;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(DroppedPrefix)) dropped.push_back(e.path());
    for (const auto& path : dropped) std::filesystem::remove_all(path, ec);
}

std::vector<std::string> ListJournalRuns(const std::string& folder) {
    std::vector<std::string> runs;
    TJournalFolder held;
    if (!held.Open(folder, false).empty()) return runs;
    DIR* dir = ::fdopendir(::fcntl(held.Fd(), F_DUPFD_CLOEXEC, 0));
    if (!dir) return runs;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st;
        if (!name.starts_with('.') &&
            ::fstatat(held.Fd(), (name + "/" + ManifestName).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            runs.push_back(name);
    }
    ::closedir(dir);
    std::sort(runs.begin(), runs.end());
    return runs;
}

}  // namespace qb
