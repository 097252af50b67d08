#include "runs/runjournal.h"

#include "platform/readfile.h"
#include "support/md5_shell.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qb {

namespace {

constexpr const char* ManifestName = "manifest";
// What a finished run keeps, in bytes, as decimal text: the limits are
// checked at the end of every run, and walking every run kept for it would
// cost more than the run.
constexpr const char* SizeName = "size";
// A run being dropped: renamed at once, so that it is no longer listed, and
// removed when there is time.
constexpr std::string_view DroppedPrefix = ".dropped-";
constexpr const char* ManifestMagic = "quillbatch-run 1";

std::string Absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// Makes the folder and its parents, private to the user.
int MakeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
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


bool WriteNewFile(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAllTo(fd, bytes);
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = err ? err : errno;
    }
    return ok;
}

// The whole file behind fd, from its start.
bool ReadAllFrom(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// A hard link to exactly the file that was read: through its descriptor,
// else through its name in the held folder, kept only when it is that file.
bool LinkOpenFile(const TOldFile& old, const std::string& keptPath) {
    if (old.Fd >= 0 &&
        ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(old.Fd)).c_str(), AT_FDCWD, keptPath.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (::linkat(old.Folder, old.Name.c_str(), AT_FDCWD, keptPath.c_str(), 0) != 0) return false;
    struct stat st;
    if (::lstat(keptPath.c_str(), &st) == 0 && st.st_dev == old.Stat.st_dev && st.st_ino == old.Stat.st_ino)
        return true;
    ::unlink(keptPath.c_str());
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

// The digests of a save's old and new text; large texts side by side (a
// 50 MB file's two took 180 ms one after the other).
std::pair<std::string, std::string> Md5HexOfBoth(std::string_view oldBytes, std::string_view newBytes) {
    constexpr std::size_t SideBySide = std::size_t(1) << 20;
    if (oldBytes.size() >= SideBySide && newBytes.size() >= SideBySide) {
        try {
            std::future<std::string> other = std::async(std::launch::async, [newBytes] { return Md5Hex(newBytes); });
            std::string first = Md5Hex(oldBytes);
            return {std::move(first), other.get()};
        } catch (const std::system_error&) {
            // no thread to be had: one after the other
        }
    }
    return {Md5Hex(oldBytes), Md5Hex(newBytes)};
}

// Out of the list at once; removed now only where it cannot be renamed.
void DropRun(const std::string& folder, const std::string& run) {
    const std::string from = folder + "/" + run;
    std::error_code ec;
    if (::rename(from.c_str(), (folder + "/" + std::string(DroppedPrefix) + run).c_str()) != 0)
        std::filesystem::remove_all(from, ec);
}

std::uint64_t RunBytes(const std::string& runFolder) {
    std::string stored;
    if (ReadFileBytes(runFolder + "/" + SizeName, stored)) {
        char* end = nullptr;
        const unsigned long long size = std::strtoull(stored.c_str(), &end, 10);
        if (end != stored.c_str() && *end == '\0') return size;
    }
    std::uint64_t total = 0;  // a run finished before sizes were stored, or cut short
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(runFolder, ec)) {
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t space = line.find(' ', start);
        if (space == std::string::npos) space = line.size();
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return fields;
}

}  // namespace

std::string RunJournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        base = std::string(home) + "/.local/state";
    }
    return base + "/quillbatch/runs";
}

std::string EscapeJournalField(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UnescapeJournalField(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TRunJournal::TRunJournal(std::string folder, TJournalLimits limits) : FFolder(std::move(folder)), FLimits(limits) {}

TRunJournal::~TRunJournal() {
    if (FManifest >= 0) ::close(FManifest);
    if (FRemover.joinable()) FRemover.join();
}

std::string TRunJournal::Begin(std::string_view kind, std::string_view about) {
    auto failure = [&](int err) {
        return "cannot write the run journal in " + FFolder + ": " + std::strerror(err);
    };
    if (int err = MakeFolders(FFolder)) return failure(err);
    FId = NowId();
    FRunFolder = FFolder + "/" + FId;
    if (::mkdir(FRunFolder.c_str(), 0700) != 0) return failure(errno);
    FManifest = ::open((FRunFolder + "/" + ManifestName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC,
                       0600);
    if (FManifest < 0) {
        int err = errno;
        ::rmdir(FRunFolder.c_str());
        return failure(err);
    }
    if (!AppendLine(std::string(ManifestMagic) + "\nkind " + EscapeJournalField(kind) + "\nstarted " + NowText() +
                    "\nabout " + EscapeJournalField(about))) {
        int err = errno;
        std::filesystem::remove_all(FRunFolder);
        ::close(FManifest);
        FManifest = -1;
        return failure(err);
    }
    return std::string();
}

bool TRunJournal::AppendLine(const std::string& line) {
    // One write per line: an appended line is never mixed with another thread's.
    return FManifest >= 0 && WriteAllTo(FManifest, line + "\n");
}

std::string TRunJournal::KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) {
    auto failure = [&](int err) {
        return "cannot keep the old file in the run journal " + FRunFolder + ": " + std::strerror(err);
    };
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
    const std::string keptPath = FRunFolder + "/" + kept;
    // The old file itself, when it is about to lose its name: no copy.
    if (!(replacing && LinkOpenFile(old, keptPath)) && !WriteNewFile(keptPath, oldBytes)) return failure(errno);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(old.Stat.st_mode & 07777));
    const auto [oldMd5, newMd5] = Md5HexOfBoth(oldBytes, newBytes);
    const std::string line = "save " + EscapeJournalField(old.Path) + " " + kept + " " + mode + " " +
                             std::to_string(oldBytes.size()) + " " + oldMd5 + " " +
                             std::to_string(newBytes.size()) + " " + newMd5;
    std::lock_guard<std::mutex> lock(FLock);
    if (!AppendLine(line)) {
        int err = errno;
        ::unlink(keptPath.c_str());
        return failure(err);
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
    // A file that may be damaged keeps its record and its copy: undo puts it back.
    if (restored && AppendLine("failed " + found->second)) {
        const std::string keptPath = FRunFolder + "/" + found->second;
        struct stat st;
        if (::lstat(keptPath.c_str(), &st) == 0) FKeptBytes -= std::min<std::uint64_t>(FKeptBytes, st.st_size);
        ::unlink(keptPath.c_str());
        --FEntries;
    }
    FLastKept.erase(found);
}

void TRunJournal::Renamed(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(FLock);
    if (AppendLine("rename " + EscapeJournalField(Absolute(from)) + " " + EscapeJournalField(Absolute(to)))) {
        ++FEntries;
        EntryAdded();
    }
}

void TRunJournal::Finish(TDropped dropped) {
    if (FManifest < 0) return;
    AppendLine("end");
    struct stat manifest;
    const std::uint64_t size = FKeptBytes + (::fstat(FManifest, &manifest) == 0 ? manifest.st_size : 0);
    ::close(FManifest);
    FManifest = -1;
    std::error_code ec;
    if (FEntries == 0) std::filesystem::remove_all(FRunFolder, ec);
    else WriteNewFile(FRunFolder + "/" + SizeName, std::to_string(size));
    std::vector<std::string> runs = ListJournalRuns(FFolder);
    runs.erase(std::remove(runs.begin(), runs.end(), FId), runs.end());
    auto drop = [&](const std::string& run) { DropRun(FFolder, run); };
    std::size_t keep = FLimits.MaxRuns - (FEntries > 0 && FLimits.MaxRuns > 0 ? 1 : 0);  // besides this one
    std::size_t first = 0;
    for (; runs.size() - first > keep; ++first) drop(runs[first]);
    std::uint64_t total = FEntries ? size : 0;
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = first; i < runs.size(); ++i) total += sizes.emplace_back(RunBytes(FFolder + "/" + runs[i]));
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
    for (std::size_t i = 0; runs.size() - i > FLimits.MaxRuns - 1; ++i) DropRun(FFolder, runs[i]);
    try {
        FRemover = std::thread([folder = FFolder] { RemoveDroppedRuns(folder); });
    } catch (const std::system_error&) {
        // Finish removes them.
    }
}

void RemoveDroppedRuns(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> dropped;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(DroppedPrefix)) dropped.push_back(e.path());
    for (const auto& path : dropped) std::filesystem::remove_all(path, ec);
}

std::vector<std::string> ListJournalRuns(const std::string& folder) {
    std::vector<std::string> runs;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st;
        if (!e.path().filename().string().starts_with('.') && ::stat((e.path() / ManifestName).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            runs.push_back(e.path().filename().string());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

bool ReadRunManifest(const std::string& folder, const std::string& id, TRunManifest& manifest, std::string& error) {
    const std::string path = folder + "/" + id + "/" + ManifestName;
    std::string text;
    // A run's name is one folder name, never a way out of the journal.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos || !ReadFileBytes(path, text)) {
        error = "no run " + id + " in " + folder;
        return false;
    }
    manifest = TRunManifest();
    manifest.Id = id;
    std::size_t start = 0, lineNumber = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) break;  // a line cut short by a crash
        const std::string line = text.substr(start, nl - start);
        start = nl + 1;
        const std::vector<std::string> f = Fields(line);
        if (++lineNumber == 1) {
            if (line != ManifestMagic) break;
            continue;
        }
        try {
            if (f[0] == "kind" && f.size() == 2) manifest.Kind = UnescapeJournalField(f[1]);
            else if (f[0] == "started" && f.size() == 2) manifest.Started = f[1];
            else if (f[0] == "about" && f.size() == 2) manifest.About = UnescapeJournalField(f[1]);
            else if (f[0] == "end") manifest.Ended = true;
            else if (f[0] == "failed" && f.size() == 2) {
                std::erase_if(manifest.Entries, [&](const TJournalEntry& e) {
                    return e.Kind == TJournalEntry::Save && e.File.Kept == f[1];
                });
            }
            else if (f[0] == "rename" && f.size() == 3) {
                TJournalEntry& e = manifest.Entries.emplace_back();
                e.Kind = TJournalEntry::Rename;
                e.From = UnescapeJournalField(f[1]);
                e.To = UnescapeJournalField(f[2]);
            } else if (f[0] == "save" && f.size() == 8) {
                TJournalEntry& e = manifest.Entries.emplace_back();
                e.File = {UnescapeJournalField(f[1]), f[2], static_cast<unsigned>(std::stoul(f[3], nullptr, 8)),
                          std::stoull(f[4]), std::stoull(f[6]), f[5], f[7]};
                if (e.File.Kept.find('/') != std::string::npos) throw std::invalid_argument("kept");
            } else {
                throw std::invalid_argument("line");
            }
        } catch (const std::exception&) {
            error = "damaged manifest " + path + " at line " + std::to_string(lineNumber);
            return false;
        }
    }
    if (lineNumber == 0) {
        error = "damaged manifest " + path;
        return false;
    }
    return true;
}

}  // namespace qb
