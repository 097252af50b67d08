// quillbatch-batch on a small file system that is full: every file it could
// not save is left exactly as it was, whether it was to be replaced by a new
// file or rewritten in place (a file with a second hard link, a folder that
// takes no new file).

#include "tests/common/smalldisk.h"
#include "tests/common/toolskip.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TFiles = std::map<std::string, std::string>;  // name -> bytes

constexpr uid_t Nobody = 65534;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TFiles Folder(const std::string& folder) {
    TFiles files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadAll(entry.path().string());
    return files;
}

std::string Repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line + std::to_string(i) + "\n";
    return text;
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs the command, as nobody when asked, its output in files outside the full disk.
TRun RunBatch(const std::vector<std::string>& args, bool asNobody) {
    char outDir[] = "/tmp/qb-fullfs-out-XXXXXX";
    if (!::mkdtemp(outDir)) return {};
    const std::string out = std::string(outDir) + "/out", err = std::string(outDir) + "/err";
    std::vector<std::string> all{QB_BATCH_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        // The run journal off the full disk, where the user running the batch may write.
        const std::string state = std::string(outDir) + "/state";
        if (::mkdir(state.c_str(), 0777) != 0 || ::chmod(state.c_str(), 0777) != 0 || ::chmod(outDir, 0755) != 0 ||
            ::setenv("XDG_STATE_HOME", state.c_str(), 1) != 0)
            ::_exit(126);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAll(out);
    run.Err = ReadAll(err);
    fs::remove_all(outDir);
    return run;
}

// The folder holds exactly these files, byte for byte.
void ExpectFiles(const std::string& folder, const TFiles& expected) {
    const TFiles now = Folder(folder);
    EXPECT_EQ(now.size(), expected.size()) << folder;
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(now.count(name)) << name;
        EXPECT_TRUE(now.at(name) == bytes) << folder << "/" << name << " holds " << now.at(name).size()
                                           << " bytes, not its " << bytes.size();
    }
}

enum class TWay { Replacement, TwoHardLinks, ImmutableFolder, FolderOfAnotherUser };

struct TWayCase {
    const char* Name;
    TWay Way;
};

class BatchOnFullDisk : public testing::TestWithParam<TWayCase> {};

// The run makes grow.htm much longer and cut.htm shorter, and leaves
// plain.htm alone. In place, shortening needs no new block and goes
// through; a new file for either needs blocks the disk no longer has.
TEST_P(BatchOnFullDisk, EveryFileIsOldOrNewByteForByte) {
    const TWay way = GetParam().Way;
    qbtest::TSmallDisk disk;
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    if (way == TWay::FolderOfAnotherUser && ::geteuid() != 0) GTEST_SKIP() << "needs a second user";

    const std::string dir = disk / "files";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const TFiles before{{"grow.htm", Repeated("grow ", 1500)},
                        {"cut.htm", Repeated("cut and keep ", 1500)},
                        {"plain.htm", Repeated("nothing to do ", 200)}};
    for (const auto& [name, bytes] : before) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        if (way == TWay::FolderOfAnotherUser) {
            ASSERT_EQ(::chown((dir + "/" + name).c_str(), Nobody, Nobody), 0);
        }
    }
    if (way == TWay::TwoHardLinks) {
        // The second names live in a folder the run does not scan.
        ASSERT_EQ(::mkdir((disk / "links").c_str(), 0755), 0);
        for (const auto& [name, bytes] : before)
            ASSERT_EQ(::link((dir + "/" + name).c_str(), (disk / "links/" + name).c_str()), 0);
    }
    if (way == TWay::ImmutableFolder && !qbtest::SetImmutable(dir, true))
        GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    ASSERT_TRUE(disk.Fill());

    TRun run = RunBatch({"--insert=" + std::string(30, '+'), "--after=grow", "--replace=cut ", "--with=", dir},
                        way == TWay::FolderOfAnotherUser);
    qbtest::SetImmutable(dir, false);

    const bool inPlace = way != TWay::Replacement;
    TFiles after = before;
    const std::string full = "No space left on device";
    std::vector<std::string> err = {"quillbatch-batch: cannot save " + dir + "/grow.htm: " + full +
                                    (inPlace ? ". The file was left unchanged." : "")};
    if (inPlace)
        after["cut.htm"] = Replaced(before.at("cut.htm"), "cut ", "");
    else
        err.push_back("quillbatch-batch: cannot save " + dir + "/cut.htm: " + full);
    std::sort(err.begin(), err.end());

    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(SortedLines(run.Err), err);
    std::vector<std::string> out = {std::string("3 files scanned, ") + (inPlace ? "1" : "0") +
                                    " changed, 0 renamed, 0 skipped as read-only, " + (inPlace ? "1" : "2") +
                                    " failed"};
    if (inPlace) out.push_back("changed: " + dir + "/cut.htm");
    std::sort(out.begin(), out.end());
    EXPECT_EQ(SortedLines(run.Out), out);
    ExpectFiles(dir, after);  // every byte, and no temporary file
    if (way == TWay::TwoHardLinks) ExpectFiles(disk / "links", after);
}

INSTANTIATE_TEST_SUITE_P(Ways, BatchOnFullDisk,
                         testing::Values(TWayCase{"Replacement", TWay::Replacement},
                                         TWayCase{"TwoHardLinks", TWay::TwoHardLinks},
                                         TWayCase{"ImmutableFolder", TWay::ImmutableFolder},
                                         TWayCase{"FolderOfAnotherUser", TWay::FolderOfAnotherUser}),
                         [](const testing::TestParamInfo<TWayCase>& info) { return std::string(info.param.Name); });

}  // namespace
