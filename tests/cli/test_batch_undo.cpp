// The run journal of quillbatch-batch: a run and its undo leave every file
// and name as it was; a file edited in between is left alone and named; a
// journal that cannot be written stops the run before any file.

#include "batchfixture.h"

#include "../common/smalldisk.h"
#include "../common/toolskip.h"

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

// Names, bytes, modes and link counts of every entry below a folder.
using TSnapshot = std::map<std::string, std::string>;

class BatchUndo : public BatchCommand {
protected:
    void SetUp() override {
        BatchCommand::SetUp();
        State = std::getenv("XDG_STATE_HOME");
    }

    TSnapshot Snapshot() const {
        TSnapshot all;
        for (const auto& [name, bytes] : Tree()) {
            struct stat st;
            lstat((Dir + "/" + name).c_str(), &st);
            char mode[32];
            snprintf(mode, sizeof mode, " mode %o links %d", unsigned(st.st_mode & 07777), int(st.st_nlink));
            all[name] = bytes + (S_ISLNK(st.st_mode) ? "" : mode);
        }
        return all;
    }

    std::vector<std::string> Runs() {
        TRun list = Run({"--list-runs"}, false);
        EXPECT_EQ(list.Status, 0) << list.Err;
        return SortedLines(list.Out);
    }

    std::string State;
};

const std::vector<std::string> RenameAndEdit{"--replace", "old", "--with", "new", "--names", "--subfolders"};

// Every kind of file the run replaces or rewrites in place, then --undo:
// every name and byte as at the start; --undo again redoes the run.
TEST_F(BatchUndo, UndoPutsBackEveryFileAndName) {
    Put({{"lf-old.htm", "old\nline\n"},
         {"crlf.htm", "old\r\nline\r\n"},
         {"cr.htm", "old\rline"},
         {"sub/deep-old.htm", "old old"},
         {"untouched.htm", "nothing here"},
         {"hard.htm", "old, with two names"}});
    fs::create_hard_link(Dir + "/hard.htm", Dir + "/sub/second-name.txt");  // rewritten in place
    fs::create_symlink("crlf.htm", Dir + "/link.txt");
    chmod((Dir + "/cr.htm").c_str(), 0604);
    chmod((Dir + "/sub/deep-old.htm").c_str(), 0755);
    const TSnapshot start = Snapshot();

    TRun run = Run(RenameAndEdit);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TSnapshot after = Snapshot();
    ASSERT_NE(after, start);
    ASSERT_EQ(after.count("lf-new.htm"), 1u);

    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(undo.Err, "");
    EXPECT_EQ(Snapshot(), start);
    EXPECT_TRUE(undo.Out.ends_with(": 5 restored, 2 renamed back, 0 left alone, 0 failed\n")) << undo.Out;

    // The undo is a run of its own.
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    // The run undone once more finds every file and name as it left them,
    // and changes nothing: no run of its own.
    TRun again = Run({"--undo=" + runs[0].substr(0, runs[0].find(' '))}, false);
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_TRUE(again.Out.ends_with(": 5 restored, 2 renamed back, 0 left alone, 0 failed\n")) << again.Out;
    EXPECT_EQ(Snapshot(), start);
    EXPECT_EQ(Runs().size(), 2u);
    TRun redo = Run({"--undo"}, false);
    EXPECT_EQ(redo.Status, 0) << redo.Err;
    EXPECT_EQ(Snapshot(), after);
}

// The undo names the files as the run did: a run given a folder relative to
// where it started, undone from there, prints the same relative paths.
TEST_F(BatchUndo, UndoNamesFilesAsTheRunDid) {
    Put({{"a-old.htm", "old"}, {"sub/b.htm", "old"}});
    TSpawn run({"--replace", "old", "--with", "new", "--names", "--subfolders", "tree"}, Root);
    const TRun done = Spawn(run);
    ASSERT_EQ(done.Status, 0) << done.Err;
    EXPECT_EQ(SortedLines(done.Out),
              Lines({"2 files scanned, 2 changed, 1 renamed, 0 skipped as read-only, 0 failed", "changed: tree/a-new.htm",
                     "changed: tree/sub/b.htm", "renamed: tree/a-old.htm -> tree/a-new.htm"}));
    const TRun undo = Spawn(TSpawn({"--undo"}, Root));
    ASSERT_EQ(undo.Status, 0) << undo.Err;
    const std::vector<std::string> lines = SortedLines(undo.Out);
    ASSERT_EQ(lines.size(), 4u) << undo.Out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              Lines({"renamed back: tree/a-new.htm -> tree/a-old.htm", "restored: tree/a-new.htm",
                     "restored: tree/sub/b.htm"}));
}

// A file edited after the run keeps the edit and its new name, and is named;
// the rest of the run is undone.
TEST_F(BatchUndo, FileEditedSinceTheRunIsLeftAloneAndNamed) {
    Put({{"a-old.htm", "old"}, {"b.htm", "old"}, {"c.htm", "old"}});
    ASSERT_EQ(Run(RenameAndEdit).Status, 0);
    std::ofstream(Dir + "/a-new.htm", std::ios::binary) << "edited by hand";
    std::ofstream(Dir + "/b.htm", std::ios::binary | std::ios::app) << "!";

    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 1);
    EXPECT_EQ(SortedLines(undo.Err),
              (std::vector<std::string>{
                  "quillbatch-batch: left alone: " + Dir + "/a-new.htm: changed since the run",
                  "quillbatch-batch: left alone: " + Dir + "/a-new.htm: not renamed back to " + Dir +
                      "/a-old.htm, as it changed since the run",
                  "quillbatch-batch: left alone: " + Dir + "/b.htm: changed since the run"}));
    EXPECT_EQ(Tree(), (TFiles{{"a-new.htm", "edited by hand"}, {"b.htm", "new!"}, {"c.htm", "old"}}));
}

// A rename whose old name was taken again is not undone, and is named; a
// file whose text was put back counts as restored, and only its name is
// named as not given back.
TEST_F(BatchUndo, RenameWhoseOldNameIsTakenIsNamed) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Err, Summary;
        TFiles After;
    };
    const std::vector<TCase> cases{
        {{"--replace", "old", "--with", "new", "--names-only"},
         "quillbatch-batch: left alone: {D}/new.htm: not renamed back, as {D}/old.htm is taken again",
         "0 restored, 0 renamed back, 1 left alone, 0 failed", {{"new.htm", "old text"}, {"old.htm", "a new file"}}},
        {{"--replace", "old", "--with", "new", "--names"},
         "quillbatch-batch: cannot undo: {D}/new.htm: restored, but not renamed back to {D}/old.htm, as that name is "
         "taken again",
         "1 restored, 0 renamed back, 0 left alone, 1 failed", {{"new.htm", "old text"}, {"old.htm", "a new file"}}},
    };
    for (const TCase& c : cases) {
        fs::remove_all(Dir);
        fs::remove_all(State);
        Put({{"old.htm", "old text"}});
        ASSERT_EQ(Run(c.Args).Status, 0);
        Put({{"old.htm", "a new file"}});
        TRun undo = Run({"--undo"}, false);
        EXPECT_EQ(undo.Status, 1);
        EXPECT_EQ(SortedLines(undo.Err), Lines({c.Err}));
        EXPECT_TRUE(undo.Out.ends_with(c.Summary + "\n")) << undo.Out;
        EXPECT_EQ(Tree(), c.After);
    }
}

// A plain --undo takes the newest run that changed something: a run cut
// short before its first file is passed over, and an undo cut short is
// finished (its run undone again) rather than itself undone.
TEST_F(BatchUndo, PlainUndoFinishesAnUndoCutShortAndSkipsEmptyRuns) {
    Put({{"a.htm", "old"}, {"b.htm", "old"}, {"c.htm", "old"}});
    ASSERT_EQ(Run({"--replace", "old", "--with", "new"}).Status, 0);
    ASSERT_EQ(Run({"--undo"}, false).Status, 0);
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    const std::string journal = State + "/quillbatch/runs/";
    const std::string undoId = runs[1].substr(0, runs[1].find(' '));
    // The undo cut short after its first file: its manifest up to its first
    // save, and the other files as the run left them.
    std::ifstream in(journal + undoId + "/manifest");
    std::string kept, first;
    for (std::string line; std::getline(in, line);) {
        kept += line + "\n";
        if (line.starts_with("save ")) {
            first = line.substr(5, line.find(' ', 5) - 5);
            break;
        }
    }
    std::ofstream(journal + undoId + "/manifest", std::ios::trunc) << kept;
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        if (Dir + "/" + name != first) Put({{name, "new"}});
    // And a run stopped before its first file, newer than both.
    std::ifstream batch(journal + runs[0].substr(0, runs[0].find(' ')) + "/manifest");
    std::string header;
    for (std::string line; std::getline(batch, line) && !line.starts_with("save ");) header += line + "\n";
    fs::create_directory(journal + "99999999-000000.000000-1");
    std::ofstream(journal + "99999999-000000.000000-1/manifest") << header;
    ASSERT_TRUE(Runs()[2].find("(cut short)") != std::string::npos) << Runs()[2];

    TRun finish = Run({"--undo"}, false);
    EXPECT_EQ(finish.Status, 0) << finish.Err;
    EXPECT_TRUE(finish.Out.ends_with(": 3 restored, 0 renamed back, 0 left alone, 0 failed\n")) << finish.Out;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old"}, {"b.htm", "old"}, {"c.htm", "old"}}));
}

// Options that would be ignored are refused; --undo with --dry-run or
// --diff says what it would do and writes nothing.
TEST_F(BatchUndo, UndoTakesOnlyOptionsItUses) {
    Put({{"a-old.htm", "old\n"}});
    ASSERT_EQ(Run({"--replace", "old", "--with", "new", "--names"}).Status, 0);
    const TSnapshot after = Snapshot();
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {{"--undo", "--list-runs"}, "--undo and --list-runs do not go together"},
        {{"--list-runs", "--undo"}, "--undo and --list-runs do not go together"},
        {{"--undo", "--replace", "a", "--with", "b"}, "--replace does not go with --undo"},
        {{"--undo", "--names"}, "--names does not go with --undo"},
        {{"--list-runs", "--dry-run"}, "--dry-run does not go with --list-runs"},
        {{"--undo", "--subfolders"}, "--subfolders does not go with --undo"},
        {{"--undo", "--dry-run", "--diff"}, "--diff and --dry-run do not go together"},
    };
    for (const auto& [args, error] : refused) {
        TRun run = Run(args, false);
        EXPECT_EQ(run.Status, 2) << error;
        EXPECT_TRUE(run.Err.starts_with("quillbatch-batch: " + error + "\n")) << run.Err;
    }
    TRun dry = Run({"--undo", "--dry-run"}, false);
    EXPECT_EQ(dry.Status, 0) << dry.Err;
    EXPECT_EQ(SortedLines(dry.Out).size(), 3u) << dry.Out;
    EXPECT_NE(dry.Out.find("would restore: " + Dir + "/a-new.htm\n"), std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("would rename back: " + Dir + "/a-new.htm -> " + Dir + "/a-old.htm\n"), std::string::npos);
    TRun diff = Run({"--undo", "--diff", "--color=never"}, false);
    EXPECT_EQ(diff.Status, 0) << diff.Err;
    const std::string name = Dir.substr(1);
    EXPECT_NE(diff.Out.find("--- a/" + name + "/a-new.htm\n+++ b/" + name + "/a-new.htm\n@@ -1 +1 @@\n-new\n+old\n"),
              std::string::npos)
        << diff.Out;
    EXPECT_NE(diff.Out.find("rename from " + name + "/a-new.htm\nrename to " + name + "/a-old.htm\n"),
              std::string::npos)
        << diff.Out;
    EXPECT_EQ(Snapshot(), after);
    EXPECT_EQ(Runs().size(), 1u);
}

// --undo=RUN takes back an older run and leaves the later one alone.
TEST_F(BatchUndo, UndoOfAnOlderRunByItsName) {
    Put({{"a.htm", "one"}, {"b.htm", "two"}});
    ASSERT_EQ(Run({"--replace", "one", "--with", "1"}).Status, 0);
    ASSERT_EQ(Run({"--replace", "two", "--with", "2"}).Status, 0);
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].find("  batch  "), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("1 saved, 0 renamed  " + fs::canonical(Dir).string()), std::string::npos) << runs[0];
    const std::string first = runs[0].substr(0, runs[0].find(' '));
    TRun undo = Run({"--undo=" + first}, false);
    EXPECT_EQ(undo.Status, 0) << undo.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "one"}, {"b.htm", "2"}}));
    EXPECT_EQ(Run({"--undo="}, false).Status, 2);
    // Only a listed run: not one being dropped, nor a way out of the journal.
    const std::string journal = State + "/quillbatch/runs/";
    fs::copy(journal + first, journal + ".dropped-" + first, fs::copy_options::recursive);
    // Undone again: the file holds its old text already, and counts as restored.
    TRun again = Run({"--undo=" + first}, false);
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_TRUE(again.Out.ends_with(": 1 restored, 0 renamed back, 0 left alone, 0 failed\n")) << again.Out;
    for (const std::string& name : {"no-such-run"s, ".."s, "../state"s, ".dropped-" + first, first + "/."}) {
        TRun bad = Run({"--undo=" + name}, false);
        EXPECT_EQ(bad.Status, 2) << name;
        EXPECT_TRUE(bad.Err.starts_with("quillbatch-batch: no run ")) << bad.Err;
    }
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "one"}, {"b.htm", "2"}}));
}

// The journal keeps the last 20 runs; a run that changed nothing is not one.
TEST_F(BatchUndo, KeepsTheLastTwentyRuns) {
    Put({{"a.htm", "a"}});
    for (int i = 0; i < 22; ++i) ASSERT_EQ(Run({"--insert", "!", "--after", "a"}).Status, 0);
    ASSERT_EQ(Run({"--replace", "absent", "--with", "x"}).Status, 0);
    EXPECT_EQ(Runs().size(), 20u);
}

// No journal, no run: the command fails before any file unless --no-journal.
TEST_F(BatchUndo, JournalThatCannotBeWrittenStopsTheRun) {
    Put({{"a.htm", "old"}});
    std::ofstream(State) << "a file where the folder should be";
    TRun run = Run({"--replace", "old", "--with", "new"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot write the run journal in " + State +
                           "/quillbatch/runs: Not a directory (--no-journal runs without it)\n");
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old"}}));
    EXPECT_EQ(Run({"--replace", "old", "--with", "new", "--no-journal"}).Status, 0);
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "new"}}));
}

// A journal on a full disk: the file it cannot keep is not saved, and says why.
TEST_F(BatchUndo, FullJournalDiskLeavesTheFileUnsaved) {
    qbtest::TSmallDisk disk("256k");
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    setenv("XDG_STATE_HOME", disk.Path().c_str(), 1);
    // On another file system than the journal: kept by a copy, which does not fit.
    const std::string big = "old" + std::string(400 * 1024, 'x');
    Put({{"a.htm", big}, {"b.htm", "old"}});
    TRun run = Run({"--replace", "old", "--with", "new"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.find("quillbatch-batch: cannot save " + Dir +
                           "/a.htm: cannot keep the old file in the run journal " + disk.Path()),
              0u)
        << run.Err;
    EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", big}, {"b.htm", "new"}}));
}

}  // namespace
