// The run journal is trusted only while it is the user's own: a folder of
// it that others can write, or that belongs to another user, stops a run,
// an undo and the list before any file; and --undo reaches files with no
// link followed, so a link put in a file's or folder's place leads nowhere.

#include "batchfixture.h"

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class JournalTrust : public BatchCommand {
protected:
    void SetUp() override {
        BatchCommand::SetUp();
        Runs = Root + "/state/quillbatch/runs";
    }
    std::string FirstRun() const {
        for (const auto& e : fs::directory_iterator(Runs)) return e.path().filename();
        return std::string();
    }
    std::string Runs;
};

const std::vector<std::string> Edit{"--replace", "old", "--with", "new"};

// Each way a folder of the journal stops being the user's: the run, the
// undo and the list refuse with the folder and the fix; --no-journal runs.
TEST_F(JournalTrust, FolderOthersCanWriteOrOwnStopsEverything) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    struct TCase {
        const char* What;
        std::function<std::string(const std::string& runs, const std::string& run)> Spoil;  // -> the folder named
        const char* Fix;
    };
    const std::vector<TCase> cases{
        {"runs writable by all", [](const std::string& runs, const std::string&) { chmod(runs.c_str(), 0777); return runs; }, "chmod 700 "},
        {"quillbatch writable by the group",
         [](const std::string& runs, const std::string&) {
             const std::string parent = fs::path(runs).parent_path();
             chmod(parent.c_str(), 0770);
             return parent;
         },
         "chmod 700 "},
        {"runs of another user", [](const std::string& runs, const std::string&) { chown(runs.c_str(), Nobody, Nobody); return runs; }, "chown root "},
        {"a run of another user (forged)",
         [](const std::string& runs, const std::string& run) {
             chown((runs + "/" + run).c_str(), Nobody, Nobody);
             return runs + "/" + run;
         },
         "chown root "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Root + "/state");
        Put({{"a.htm", "old"}, {"b.htm", "old"}});
        ASSERT_EQ(Run(Edit).Status, 0);
        Put({{"b.htm", "old"}});
        const std::string named = c.Spoil(Runs, FirstRun());
        const bool runFolder = named != Runs && named != fs::path(Runs).parent_path();
        std::vector<std::vector<std::string>> commands{{"--undo"}};
        if (!runFolder) commands.insert(commands.end(), {{"--list-runs"}, {"--replace", "old", "--with", "new", Dir}});
        for (const std::vector<std::string>& args : commands) {
            TRun refused = Run(args, false);
            EXPECT_EQ(refused.Status, 2) << args[0] << refused.Err;
            EXPECT_NE(refused.Err.find(named), std::string::npos) << refused.Err;
            EXPECT_NE(refused.Err.find(c.Fix + named), std::string::npos) << refused.Err;
            EXPECT_EQ(Tree(), (TFiles{{"a.htm", "new"}, {"b.htm", "old"}}));
        }
        if (runFolder) {
            // Listed with what is wrong with it, beside the runs that are fine.
            EXPECT_NE(Run({"--list-runs"}, false).Out.find(c.Fix + named), std::string::npos);
            continue;
        }
        EXPECT_EQ(Run({"--replace", "old", "--with", "new", "--no-journal"}).Status, 0);
        EXPECT_EQ(Tree(), (TFiles{{"a.htm", "new"}, {"b.htm", "new"}}));
    }
}

// With neither an absolute HOME nor XDG_STATE_HOME there is no journal
// folder (never one in /tmp): the run is refused unless --no-journal.
TEST_F(JournalTrust, NoHomeMeansNoJournal) {
    if (geteuid() != 0) GTEST_SKIP() << "a user without a home needs root to switch to";
    constexpr uid_t Homeless = 54321;  // no entry in /etc/passwd
    Put({{"a.htm", "old"}});
    ASSERT_EQ(chmod(Root.c_str(), 0755), 0);
    ASSERT_EQ(chown(Dir.c_str(), Homeless, Homeless), 0);
    ASSERT_EQ(chown((Dir + "/a.htm").c_str(), Homeless, Homeless), 0);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "relative", 1);
    auto run = [&](std::vector<std::string> args) {
        TSpawn spawn(args);
        spawn.User = Homeless;
        return Spawn(spawn);
    };
    TRun refused = run({"--replace", "old", "--with", "new", Dir});
    TRun list = run({"--list-runs"});
    TRun plain = run({"--replace", "old", "--with", "new", "--no-journal", Dir});
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(refused.Status, 2);
    EXPECT_EQ(refused.Err, "quillbatch-batch: no folder for the run journal: neither XDG_STATE_HOME nor HOME is an "
                           "absolute path (--no-journal runs without it)\n");
    EXPECT_EQ(list.Status, 2);
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "new"}}));
}

// A file, a folder on a file's path or a kept copy replaced by a link after
// the run: the undo leaves it alone, names it, and writes and changes the
// mode of nothing the link leads to.
TEST_F(JournalTrust, UndoFollowsNoLink) {
    Put({{"t/a.htm", "old"}, {"t/sub/b.htm", "old"}, {"t/c.htm", "old"}});
    chmod((Dir + "/t/a.htm").c_str(), 0600);
    chmod((Dir + "/t/sub/b.htm").c_str(), 0600);
    ASSERT_EQ(Run({"--replace", "old", "--with", "new", "--subfolders"}).Status, 0);
    const std::string outside = Root + "/outside";
    fs::create_directories(outside + "/sub");
    std::ofstream(outside + "/victim") << "new";
    std::ofstream(outside + "/sub/b.htm") << "new";
    chmod((outside + "/victim").c_str(), 0644);
    chmod((outside + "/sub/b.htm").c_str(), 0644);
    fs::remove(Dir + "/t/a.htm");
    fs::create_symlink("../../outside/victim", Dir + "/t/a.htm");
    fs::remove_all(Dir + "/t/sub");
    fs::create_symlink(outside + "/sub", Dir + "/t/sub");
    // The copy of c.htm: a link to a file holding the old text.
    std::ifstream manifest(Runs + "/" + FirstRun() + "/manifest");
    std::string kept;
    for (std::string line; std::getline(manifest, line);)
        if (line.starts_with("save " + Dir + "/t/c.htm ")) kept = Runs + "/" + FirstRun() + "/" + line.substr(line.find(' ', 5) + 1, line.find(' ', line.find(' ', 5) + 1) - line.find(' ', 5) - 1);
    ASSERT_FALSE(kept.empty());
    std::ofstream(outside + "/old") << "old";
    fs::remove(kept);
    fs::create_symlink(outside + "/old", kept);

    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 1);
    EXPECT_EQ(SortedLines(undo.Err),
              Lines({"quillbatch-batch: cannot undo: {D}/t/c.htm: the journal's copy of the old file is missing or damaged",
                     "quillbatch-batch: left alone: {D}/t/a.htm: it is a symbolic link now",
                     "quillbatch-batch: left alone: {D}/t/sub/b.htm: a folder on its path is now a symbolic link or no folder"}));
    EXPECT_EQ(Bytes(outside + "/victim"), "new");
    EXPECT_EQ(Bytes(outside + "/sub/b.htm"), "new");
    EXPECT_EQ(fs::status(outside + "/victim").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(outside + "/sub/b.htm").permissions(), fs::perms(0644));
    EXPECT_EQ(Bytes(Dir + "/t/c.htm"), "new");
}

}  // namespace
