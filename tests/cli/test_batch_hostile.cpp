// quillbatch-batch over a tree that others can write, run as the user who
// owns everything: links swapped in during the run, crafted names, a path
// typed through "..", and a second run at the same time. Nothing outside the
// folder given is ever written, and no edit is lost.

#include "batchfixture.h"

#include <csignal>
#include <thread>

namespace {

using namespace qbclitest;

class BatchHostileTree : public BatchCommand {};

std::string Name(int folder, int file) {
    char name[32];
    std::snprintf(name, sizeof name, "d%02d/f%03d.htm", folder, file);
    return name;
}

// A folder swapped for a link to another folder while the run is under way:
// its files are named and left alone, and the other folder's are untouched.
TEST_F(BatchHostileTree, FolderSwappedForALinkDuringTheRunIsNotFollowed) {
    TFiles files, elsewhere;
    for (int d = 0; d < 12; ++d)
        for (int f = 0; f < 40; ++f) files[Name(d, f)] = "old text " + std::to_string(f) + "\n";
    Put(files);
    const std::string outside = Root + "/elsewhere";
    fs::create_directory(outside);
    for (int f = 0; f < 40; ++f) elsewhere[Name(0, f).substr(4)] = "private " + std::to_string(f) + " old\n";
    for (const auto& [name, bytes] : elsewhere) std::ofstream(outside + "/" + name, std::ios::binary) << bytes;

    // The folder the run comes to last, from a dry run over the same tree.
    TRun dry = Run({"--dry-run", "--subfolders", "--replace=old", "--with=new"});
    ASSERT_EQ(dry.Status, 0) << dry.Err;
    const std::size_t last = dry.Out.rfind("/d");
    ASSERT_NE(last, std::string::npos);
    const std::string swapped = Dir + "/" + dry.Out.substr(last + 1, 3);

    // Stopped at its first output (a hundred files or so in), the folder is
    // swapped, and the run goes on.
    TSpawn spawn({"--subfolders", "--jobs=1", "--sync=each", "--replace=old", "--with=new", Dir});
    bool done = false;
    spawn.OnOutput = [&](pid_t pid, const std::string&) {
        if (done) return;
        done = true;
        kill(pid, SIGSTOP);
        fs::rename(swapped, swapped + ".real");
        fs::create_directory_symlink(outside, swapped);
        kill(pid, SIGCONT);
    };
    TRun run = Spawn(spawn);
    ASSERT_TRUE(done);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find("changed during the run"), std::string::npos) << run.Err;
    EXPECT_EQ(TreeOf(outside), elsewhere);
    for (const auto& [name, bytes] : TreeOf(swapped + ".real")) EXPECT_EQ(bytes.find("new"), std::string::npos);
}

// A name the passes make to lead out of the tree is refused: the file keeps
// its name, its text edit is still saved, and the refusal is named.
TEST_F(BatchHostileTree, NewNamesThatLeadOutOfTheTreeAreRefused) {
    fs::create_directory(Dir + "/sub");
    fs::create_directory_symlink(Root, Dir + "/link");
    Put({{".._.._pwned.htm", "a_b"}, {"sub_x.htm", "c_d"}, {"link_y.htm", "e_f"}, {"_.htm", "g_h"}});
    TRun run = Run({"--names", "--replace=_", "--with=/", "--mask=*"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    const TFiles tree = Tree();
    EXPECT_EQ(tree.at(".._.._pwned.htm"), "a/b");
    EXPECT_EQ(tree.at("sub/x.htm"), "c/d");  // into an existing subfolder: allowed
    EXPECT_EQ(tree.at("link_y.htm"), "e/f");
    EXPECT_EQ(tree.at("_.htm"), "g/h");
    EXPECT_FALSE(fs::exists(Root + "/../pwned.htm"));
    EXPECT_FALSE(fs::exists(Root + "/y.htm"));
    for (const char* name : {".._.._pwned.htm", "link_y.htm", "_.htm"})
        EXPECT_NE(run.Err.find("cannot rename " + Dir + "/" + name), std::string::npos) << run.Err;
}

// A folder typed through a link and "..": the run edits the folder the path
// leads to, records it by its real path, and undo puts back that very file.
TEST_F(BatchHostileTree, TypedPathThroughALinkIsRecordedByItsRealPath) {
    const std::string elsewhere = Root + "/elsewhere";
    fs::create_directories(elsewhere + "/inner");
    std::ofstream(elsewhere + "/f.htm") << "old there";
    fs::create_directory_symlink(elsewhere + "/inner", Dir + "/sub");
    Put({{"f.htm", "old here"}});

    TRun run = Spawn(TSpawn({"--replace=old", "--with=new", Dir + "/sub/.."}));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(TreeOf(elsewhere).at("f.htm"), "new there");
    // The file the typed path would name lexically now holds the run's bytes.
    std::ofstream(Dir + "/f.htm") << "new there";

    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 0) << undo.Err << undo.Out;
    EXPECT_EQ(TreeOf(elsewhere).at("f.htm"), "old there");
    EXPECT_EQ(Tree().at("f.htm"), "new there");
}

// Two runs over one tree at once, each with an edit of its own: every file
// gets both.
TEST_F(BatchHostileTree, TwoRunsAtOnceBothLand) {
    TFiles files;
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 500; ++f) files[Name(d, f)] = "alpha and beta\n";
    Put(files);
    TRun first, second;
    std::thread other([&] { second = Run({"--subfolders", "--replace=beta", "--with=BETA"}); });
    first = Run({"--subfolders", "--replace=alpha", "--with=ALPHA"});
    other.join();
    EXPECT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(second.Status, 0) << second.Err;
    std::size_t both = 0;
    for (const auto& [name, bytes] : Tree()) both += bytes == "ALPHA and BETA\n";
    EXPECT_EQ(both, files.size());
}

}  // namespace
