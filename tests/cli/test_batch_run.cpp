// A run of quillbatch-batch as a whole: files met under several names, folders
// it cannot read, an error inside one file, and what it puts on the disk.

#include "batchfixture.h"
#include "../common/toolskip.h"

#include <regex>

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

class BatchRun : public BatchCommand {
protected:
    // Lets another user work in the folder, as root makes it for them.
    void GiveTo(uid_t user) {
        for (const std::string& top : {Root, Dir}) chown(top.c_str(), user, user);
        for (const auto& e : fs::recursive_directory_iterator(Dir)) lchown(e.path().c_str(), user, user);
    }
};

// Every name of a file leads to one transformation: the first name the scan
// met is edited, each other one is reported and passed over.
TEST_F(BatchRun, FileListedUnderSeveralNamesIsTransformedOnce) {
    Put({{"a.htm", "word"}, {"b.htm", "word"}});
    // Links made after the file, so that some come after it in most listings
    // (and are met after the file was saved anew).
    for (const char* name : {"soft1.htm", "soft2.htm", "soft3.htm"}) fs::create_symlink("a.htm", Dir + "/" + name);
    fs::create_hard_link(Dir + "/a.htm", Dir + "/hard.htm");

    TRun run = Run({"--insert", "!", "--after", "word"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    std::vector<std::string> changed, passedOver;
    std::smatch m;
    for (const std::string& line : SortedLines(run.Out)) {
        if (std::regex_match(line, m, std::regex("changed: " + Dir + "/(.*)"))) changed.push_back(m[1]);
        if (std::regex_match(line, m, std::regex("same file as " + Dir + "/(.*): " + Dir + "/(.*)"))) {
            passedOver.push_back(m[2]);
            EXPECT_NE(std::find(changed.begin(), changed.end(), m[1].str()), changed.end()) << line;
        }
    }
    // b.htm and the one name of the other file met first.
    ASSERT_EQ(changed.size(), 2u) << run.Out;
    EXPECT_NE(std::find(changed.begin(), changed.end(), "b.htm"), changed.end()) << run.Out;
    EXPECT_EQ(passedOver.size(), 4u) << run.Out;
    EXPECT_TRUE(run.Out.ends_with(
        "\n6 files scanned, 2 changed, 0 renamed, 0 skipped as read-only, 0 failed, "
        "4 skipped as links to files already done\n"))
        << run.Out;
    // Nothing went in twice under any name.
    for (const auto& [name, bytes] : Tree())
        EXPECT_TRUE(bytes == "word" || bytes == "word!" || bytes == "-> a.htm") << name << ": " << bytes;
    EXPECT_EQ(Tree()["b.htm"], "word!");
}

// A file the run renames is still the same file under its new name: a
// symbolic link to that name, listed after it, is passed over as the other
// names of a file are, by one job or several.
TEST_F(BatchRun, LinkToTheNewNameOfARenamedFileIsTheSameFile) {
    // page1.htm becomes leaf1.htm; the link must come after it in the listing.
    auto make = [&]() -> std::string {
        for (int k = 0; k < 64; ++k) {
            fs::remove_all(Dir);
            fs::create_directory(Dir);
            const std::string link = "to" + std::to_string(k) + ".htm";
            // Some file systems list the newest name first, others by a hash of it.
            if (k % 2 != 0) fs::create_symlink("leaf1.htm", Dir + "/" + link);
            Put({{"page1.htm", "word"}});
            if (k % 2 == 0) fs::create_symlink("leaf1.htm", Dir + "/" + link);
            std::vector<std::string> listed;
            for (const auto& e : fs::directory_iterator(Dir)) listed.push_back(e.path().filename().string());
            if (listed == std::vector<std::string>{"page1.htm", link}) return link;
        }
        return {};
    };
    for (int jobs : {1, 2}) {
        SCOPED_TRACE("--jobs=" + std::to_string(jobs));
        const std::string link = make();
        ASSERT_FALSE(link.empty()) << "this file system never listed the link after the file";
        TRun run = Run({"--replace", "page", "--with", "leaf", "--names", "--insert", "!", "--after", "word",
                        "--jobs=" + std::to_string(jobs)});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, Replaced("renamed: {D}/page1.htm -> {D}/leaf1.htm\n"
                                    "changed: {D}/leaf1.htm\n"
                                    "same file as {D}/page1.htm: {D}/" + link + "\n"
                                    "2 files scanned, 1 changed, 1 renamed, 0 skipped as read-only, 0 failed, "
                                    "1 skipped as links to files already done\n",
                                    "{D}", Dir));
        EXPECT_EQ(Tree(), (TFiles{{"leaf1.htm", "word!"}, {link, "-> leaf1.htm"}}));
    }
}

// A subfolder that cannot be listed is named with the reason and fails the
// run, counted as a folder, not as a failed file; the rest of the tree is
// still done.
TEST_F(BatchRun, UnreadableSubfolderIsNamedAndFails) {
    Put({{"a.htm", "word"}, {"locked/b.htm", "word"}, {"open/c.htm", "word"}});
    ASSERT_EQ(chmod((Dir + "/locked").c_str(), 0), 0);
    TSpawn spawn({"--replace", "word", "--with", "other", "--subfolders", Dir});
    if (geteuid() == 0) {
        // Root lists every folder: the run is made as an unprivileged user.
        GiveTo(Nobody);
        spawn.User = Nobody;
    }
    TRun run = Spawn(spawn);
    chmod((Dir + "/locked").c_str(), 0755);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot read folder " + Dir + "/locked: Permission denied\n");
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "other"}, {"locked/b.htm", "word"}, {"open/c.htm", "other"}}));
    EXPECT_EQ(SortedLines(run.Out),
              Lines({"changed: {D}/a.htm", "changed: {D}/open/c.htm",
                     "2 files scanned, 2 changed, 0 renamed, 0 skipped as read-only, 0 failed, 1 folder not read"}));
}

// An error thrown while one file is worked on (here: out of memory, as the
// edit would make a file of a gigabyte) is that file's failure: the file is
// left as it was, the other files are done and the summary is printed.
TEST_F(BatchRun, ErrorInsideOneFileFailsThatFileOnly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under the address-space limit this test sets";
#endif
    const std::string huge(16 << 20, 'a');
    Put({{"huge.htm", huge}, {"small.htm", "a"}});
    TSpawn spawn({"--replace", "a", "--with", std::string(64, 'b'), Dir});
    spawn.AddressSpaceLimit = 256L << 20;
    TRun run = Spawn(spawn);
    EXPECT_EQ(run.Signal, 0);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot transform " + Dir + "/huge.htm: Cannot allocate memory\n");
    EXPECT_EQ(SortedLines(run.Out),
              Lines({"changed: {D}/small.htm", "2 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 1 failed"}));
    TFiles after = Tree();
    EXPECT_EQ(after.size(), 2u);  // no temporary file left
    EXPECT_TRUE(after["huge.htm"] == huge);
    EXPECT_EQ(after["small.htm"], std::string(64, 'b'));
}

// ---- putting files on the disk ---------------------------------------------------------

struct TSyncCase {
    const char* Name;
    std::vector<std::string> Args;
    std::map<std::string, int> Calls;  // system call -> how often the run made it
};

void PrintTo(const TSyncCase& c, std::ostream* os) { *os << c.Name; }

bool StraceWorks() { return system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// Runs the command on the folder under strace, which records (and may fail)
// the calls that put files on the disk.
class BatchTraced : public BatchCommand {
protected:
    TRun RunTraced(std::vector<std::string> args, const std::vector<std::string>& straceOptions = {}) {
        TSpawn spawn(std::move(args));
        spawn.Args.push_back(Dir);
        // LeakSanitizer cannot work in a traced process: a sanitizer build
        // checks for leaks in every other test.
        spawn.Prefix = {"strace", "-f", "-qq", "-e", "trace=sync,syncfs,fsync,fdatasync", "-o", Root + "/trace",
                        "-E", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
        spawn.Prefix.insert(spawn.Prefix.end(), straceOptions.begin(), straceOptions.end());
        return Spawn(spawn);
    }
    std::map<std::string, int> TracedCalls() const {
        std::map<std::string, int> calls;
        std::ifstream in(Root + "/trace");
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, std::regex("^[0-9]* *([a-z]+)\\("))) ++calls[m[1]];
        return calls;
    }
};

class BatchSync : public BatchTraced, public testing::WithParamInterface<TSyncCase> {};

// The run puts on the disk what it wrote, and only that: one syncfs() of
// the file system it wrote to, never a sync() of every file system, and
// nothing at all when it wrote nothing.
TEST_P(BatchSync, OnlyWhatTheRunWrote) {
    const TSyncCase& c = GetParam();
    if (!StraceWorks()) QB_GTEST_SKIP_WITHOUT("strace is not installed or may not trace here");
    Put({{"a.htm", "word"}, {"b.htm", "word"}, {"c.htm", "text"}});
    TRun run = RunTraced(c.Args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(TracedCalls(), c.Calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchSync, testing::Values(
    TSyncCase{"NothingWritten", {"--replace", "none", "--with", "x"}, {}},
    TSyncCase{"DryRun", {"--replace", "word", "--with", "x", "--dry-run"}, {}},
    TSyncCase{"FilesWritten", {"--replace", "word", "--with", "x"}, {{"syncfs", 1}}},
    TSyncCase{"OnlyRenamed", {"--replace", "a", "--with", "z", "--names-only"}, {{"syncfs", 1}}},
    // Each file waits for the disk before it replaces the old one, and so
    // do the journal's record of it and the link that keeps the old one.
    TSyncCase{"EachFile", {"--replace", "word", "--with", "x", "--sync=each"}, {{"fdatasync", 2}, {"fsync", 4}}}),
    [](const testing::TestParamInfo<TSyncCase>& info) { return std::string(info.param.Name); });

// The disk refuses what was written: the run says so and fails.
TEST_F(BatchTraced, DiskErrorWhenSyncingIsAFailure) {
    if (!StraceWorks()) QB_GTEST_SKIP_WITHOUT("strace is not installed or may not trace here");
    Put({{"a.htm", "word"}});
    TRun run = RunTraced({"--replace", "word", "--with", "x"}, {"-e", "inject=syncfs:error=EIO"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot put the saved files on the disk: Input/output error\n");
    EXPECT_EQ(SortedLines(run.Out),
              Lines({"changed: {D}/a.htm", "1 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 1 failed"}));
}

}  // namespace
