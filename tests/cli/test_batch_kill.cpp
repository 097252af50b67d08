// quillbatch-batch killed at any point, as a crash or a lost power would stop
// it: every file is old or new, the run (or the undo cut short) can be undone
// or finished, and what a killed save left behind is removed by a later run.

#include "batchfixture.h"

#include <random>
#include <sys/file.h>
#include <sys/time.h>

namespace {

using namespace qbclitest;

// The command started and killed after delay microseconds (it may be done by then).
void RunKilledAfter(std::vector<std::string> args, long delay) {
    std::vector<char*> argv;
    std::string exe = QB_BATCH_EXE;
    argv.push_back(exe.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    usleep(static_cast<useconds_t>(delay));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The names whose bytes differ between two trees, for a short message.
std::string Differences(const TFiles& a, const TFiles& b) {
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names += " " + name;
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names += " +" + name;
    return names;
}

class BatchKilled : public BatchCommand {
protected:
    // The tree without the hidden temporary files a killed save leaves.
    TFiles Files() const {
        TFiles files = Tree();
        std::erase_if(files, [](const auto& f) { return f.first.find(".qbtmp.") != std::string::npos; });
        return files;
    }
    TFiles Start() {
        TFiles start;
        for (int i = 0; i < 200; ++i)
            start["d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".htm"] =
                std::string(static_cast<std::size_t>(50 + i * 37 % 4000), 'x') + " old " + std::to_string(i);
        Put(start);
        // Rewritten in place: the other path of a save.
        fs::create_hard_link(Dir + "/d0/f0.htm", Dir + "/d0/second-name.txt");
        start["d0/second-name.txt"] = start["d0/f0.htm"];
        return start;
    }
};

// Killed at seeded random points of the run, then undone: the tree is as it
// was. Killed in the middle of the undo too: a plain --undo finishes it.
TEST_F(BatchKilled, KilledRunsAndUndosEndAsTheTreeWas) {
    std::mt19937 random(20261213);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        fs::remove_all(Dir);
        fs::remove_all(Root + "/state");
        fs::create_directory(Dir);
        const TFiles start = Start();
        const long runDelay = std::uniform_int_distribution<long>(0, 60000)(random);
        RunKilledAfter({"--subfolders", "--jobs=1", "--replace=old", "--with=new", Dir}, runDelay);
        for (const auto& [name, bytes] : Files()) {
            const std::string& was = start.at(name);
            const std::string now = was.substr(0, was.rfind("old")) + "new" + was.substr(was.rfind("old") + 3);
            EXPECT_TRUE(bytes == was || bytes == now) << name;
        }
        std::vector<std::string> again = {"--undo"};
        if (trial % 2) {
            const std::string runs = Run({"--list-runs"}, false).Out;
            const long undoDelay = std::uniform_int_distribution<long>(0, 30000)(random);
            RunKilledAfter({"--undo"}, undoDelay);
            // A plain --undo finishes an undo cut short; one that finished
            // before the kill would be redone by it, so the run is named.
            if (Run({"--list-runs"}, false).Out.find("(cut short)  undo of") == std::string::npos &&
                !runs.empty())
                again = {"--undo=" + runs.substr(0, runs.find(' '))};
        }
        // A run killed before its first save left nothing to undo, and this
        // one then finds no run.
        TRun undo = Run(again, false);
        EXPECT_EQ(Differences(Files(), start), "") << undo.Out.substr(0, 2000) << undo.Err.substr(0, 2000);
    }
}

// What a killed save left beside a file is removed by the next run that
// writes that folder, and named; nothing else is.
TEST_F(BatchKilled, LeftoversOfKilledSavesAreRemovedAndNamed) {
    Put({{"a.htm", "old"}, {".a.htm.qbtmp.Old123", "new text of a killed save"},
         {".a.htm.qbtmp.Held12", "a save under way"}, {".b.htm.qbtmp.Fresh1", "newer than the run"},
         {".c.htm.qbtmp.Other1", "someone else's"}, {".d.htm.qbtmp.Dir123/x", "a folder"},
         {"quiet/.e.htm.qbtmp.Quiet1", "a folder the run does not write"}, {"quiet/e.htm", "nothing"}});
    const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {".a.htm.qbtmp.Old123", ".a.htm.qbtmp.Held12", ".c.htm.qbtmp.Other1",
                             "quiet/.e.htm.qbtmp.Quiet1"})
        utimensat(AT_FDCWD, (Dir + "/" + name).c_str(), hourAgo, 0);
    const timespec later[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    utimensat(AT_FDCWD, (Dir + "/.b.htm.qbtmp.Fresh1").c_str(), later, 0);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(lchown((Dir + "/.c.htm.qbtmp.Other1").c_str(), 65534, 65534), 0);
    const int held = open((Dir + "/.a.htm.qbtmp.Held12").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    TRun run = Run({"--mask=*.htm", "--replace=old", "--with=new"});
    close(held);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("removed leftover: " + Dir + "/.a.htm.qbtmp.Old123\n"), std::string::npos) << run.Out;
    const TFiles tree = Tree();
    EXPECT_EQ(tree.count(".a.htm.qbtmp.Old123"), 0u);
    for (const char* kept : {".a.htm.qbtmp.Held12", ".b.htm.qbtmp.Fresh1", ".d.htm.qbtmp.Dir123/x",
                             "quiet/.e.htm.qbtmp.Quiet1"})
        EXPECT_EQ(tree.count(kept), 1u) << kept;
    if (root) EXPECT_EQ(tree.count(".c.htm.qbtmp.Other1"), 1u);
    EXPECT_EQ(tree.at("a.htm"), "new");
}

}  // namespace
