// Folder scan speed against find(1), and the file list's memory per path.
//
//   bench_walk [TREE]    TREE defaults to /tmp/qb-bench-tree; it is generated
//                        on the first run (100,000 files in 1,111 folders,
//                        40 % *.htm / *.html) and reused afterwards.

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/benchtiming.h"
#include "discovery/folderwalk.h"
#include "discovery/tfilelistchunk.h"

namespace {

using TClock = std::chrono::steady_clock;

// With depth 3, MakeLevel makes 10 + 100 + 1000 = 1110 folders, and the root makes it 1111.
constexpr int TreeFanOut = 10;         // 10 + 100 + 1000 folders below the top
constexpr int FilesPerFolder = 90;     // 1,110 folders x 90 + 100 at the top
constexpr int FilesAtTop = 100;
constexpr const char* StampName = ".qb-bench-tree";
// TreeIsReady compares this text byte for byte, so a tree is reused only while it matches exactly.
constexpr const char* StampText = "100000 files, 1111 folders, v1\n";
constexpr int Repeats = 5;
// The path count for the memory child; MeasureMemory also rejects a result with any other count.
constexpr int MemoryPaths = 1000000;

// ---- the tree ------------------------------------------------------------------

const char* const Extensions[] = {".htm", ".html", ".txt", ".css", ".png"};  // 2 of 5 match

// serial runs across the whole tree, so every name is unique and the extension cycles by serial %
// 5. For example, serial 1 gives "/page_000001.html". The files are empty, and an existing file is
// truncated to empty.
bool MakeFiles(const std::string& folder, int count, int& serial) {
    for (int i = 0; i < count; ++i, ++serial) {
        char name[64];
        std::snprintf(name, sizeof name, "/page_%06d%s", serial, Extensions[serial % 5]);
        const int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

// Each subfolder gets its files before its own subfolders are made. A subfolder that already
// exists is accepted; any other mkdir error stops the generation.
bool MakeLevel(const std::string& folder, int depth, int& serial) {
    for (int i = 0; i < TreeFanOut; ++i) {
        const std::string sub = folder + "/dir_" + std::to_string(i);
        if (mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (!MakeFiles(sub, FilesPerFolder, serial))
            return false;
        if (depth > 1 && !MakeLevel(sub, depth - 1, serial))
            return false;
    }
    return true;
}

// A missing or unreadable stamp reads as empty text, which never matches.
bool TreeIsReady(const std::string& root) {
    std::ifstream stamp(root + "/" + StampName);
    std::string text((std::istreambuf_iterator<char>(stamp)), {});
    return text == StampText;
}

// When the stamp does not match, the root has to be new: mkdir fails for an existing folder, or
// for a missing parent. So a tree without its stamp is refused, not filled in again. The stamp is
// written last, so an interrupted generation leaves no stamp behind.
bool EnsureTree(const std::string& root) {
    if (TreeIsReady(root))
        return true;
    if (mkdir(root.c_str(), 0755) != 0) {
        std::fprintf(stderr, "%s exists but is no generated tree; give an empty or new folder\n",
                     root.c_str());
        return false;
    }
    std::printf("generating %s ...\n", root.c_str());
    int serial = 0;
    if (!MakeFiles(root, FilesAtTop, serial) || !MakeLevel(root, 3, serial))
        return false;
    std::ofstream(root + "/" + StampName) << StampText;
    return true;
}

// ---- timing --------------------------------------------------------------------

double BestMs(const std::function<void()>& run) { return qbbench::BestMs(run, Repeats); }
using qbbench::CountLines;
using qbbench::Quoted;

// ---- memory, measured in a fresh process -----------------------------------------

long StatusKb(const char* key) {
    // Takes the first line that starts with the key. atol skips the blanks after the key and stops
    // at " kB"; -1 means the key was not found.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

std::string MemoryPath(int i) {
    char path[96];
    // i / 1000 puts 1000 paths in each section. For example, 12345 gives
    // section_0012/page_00012345.html.
    std::snprintf(path, sizeof path, "/home/user/projects/website/section_%04d/page_%08d.html", i / 1000, i);
    return path;
}

// Child: fills a container with the paths, prints "<path bytes> <peak growth bytes> <ms>".
int MemoryChild(const std::string& kind) {
    // VmHWM, read after filling, is the resident high-water mark, so peak minus this start value
    // includes the short-lived peaks of reallocation.
    const long before = StatusKb("VmRSS:");
    long long bytes = 0;
    const auto start = TClock::now();
    qb::TFileListChunk list;
    std::vector<std::string> strings;
    for (int i = 0; i < MemoryPaths; ++i) {
        const std::string path = MemoryPath(i);
        // Counts the path characters only, without any terminator.
        bytes += static_cast<long long>(path.size());
        // Any kind other than "list" fills the vector of strings.
        if (kind == "list")
            list.Add(path);
        else
            strings.push_back(path);
    }
    const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    const long peak = StatusKb("VmHWM:");
    const size_t count = kind == "list" ? static_cast<size_t>(list.GetCount()) : strings.size();
    // Four fields, in the order MeasureMemory's fscanf reads them: path bytes, growth in bytes,
    // ms, then the count.
    std::printf("%lld %lld %.1f %zu\n", bytes, (peak - before) * 1024LL, ms, count);
    return 0;
}

struct TMemoryFigures {
    double PathMb = 0, PeakMb = 0, FillMs = 0;
};

// The same executable runs as a child for each kind, so each container is measured in a process
// that has not yet allocated for the other. Any failure leaves every figure at 0.
TMemoryFigures MeasureMemory(const char* kind) {
    TMemoryFigures figures;
    // Resolved here: inside popen's shell, /proc/self/exe would be the shell.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
        return figures;
    FILE* pipe = popen((Quoted(self) + " --memory-child " + kind).c_str(), "r");
    if (!pipe)
        return figures;
    long long bytes = 0, peak = 0;
    size_t count = 0;
    // The sizes are taken only when all four values parse and the count is right. FillMs may
    // already be set by fscanf even when this test fails.
    if (std::fscanf(pipe, "%lld %lld %lf %zu", &bytes, &peak, &figures.FillMs, &count) == 4 &&
        count == static_cast<size_t>(MemoryPaths)) {
        // Decimal megabytes (1e6 bytes).
        figures.PathMb = bytes / 1e6;
        figures.PeakMb = peak / 1e6;
    }
    pclose(pipe);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // The child mode is checked first, so a child never generates or checks the tree.
    if (argc == 3 && std::string(argv[1]) == "--memory-child")
        return MemoryChild(argv[2]);
    const std::string root = argc > 1 ? argv[1] : "/tmp/qb-bench-tree";
    if (!EnsureTree(root))
        return 1;

    const std::string find = "find " + Quoted(root) + " -type f -name '*.htm*'";
    const long findCount = CountLines(find);
    const double findMs = BestMs([&] {
        if (std::system((find + " > /dev/null").c_str()) != 0)
            std::fprintf(stderr, "find failed\n");
    });

    qb::TFileListChunk list;
    const qb::TScanMask mask = qb::TScanMask::Compile("*.htm*");
    // Stays false for the whole run.
    const std::atomic<bool> stop{false};
    const double walkMs = BestMs([&] {
        // Cleared before each run, so only the last run's paths remain for the count check.
        list.Clear();
        qb::WalkFolder(root, true, mask, stop, [&](std::string_view path) { list.Add(path); });
    });
    // A count that differs from find's exits with 1 before any memory is measured.
    if (list.GetCount() != findCount) {
        std::fprintf(stderr, "walk found %d files, find %ld\n", list.GetCount(), findCount);
        return 1;
    }

    // The two children run one after the other.
    const TMemoryFigures chunks = MeasureMemory("list");
    const TMemoryFigures strings = MeasureMemory("strings");

    std::printf("\nFolder scan of %s: %ld of 100,000 files match \"*.htm*\"; best of %d, warm cache\n",
                root.c_str(), findCount, Repeats);
    std::printf("  %-44s %9.1f ms\n", "find -type f -name '*.htm*' > /dev/null", findMs);
    std::printf("  %-44s %9.1f ms  %5.2f x find  (goal <= 1.00)\n", "WalkFolder + TFileListChunk::Add",
                walkMs, walkMs / findMs);
    std::printf("\nMemory of %d paths, %.1f MB of path bytes (peak growth of a fresh process)\n",
                MemoryPaths, chunks.PathMb);
    std::printf("  %-44s %9.1f MB  %5.2f x bytes (goal <= 2.00)  fill %.0f ms\n", "TFileListChunk",
                chunks.PeakMb, chunks.PeakMb / chunks.PathMb, chunks.FillMs);
    std::printf("  %-44s %9.1f MB  %5.2f x bytes                 fill %.0f ms\n",
                "std::vector<std::string> (for comparison)", strings.PeakMb,
                strings.PeakMb / strings.PathMb, strings.FillMs);
    return 0;
}
