// The run journal under the save: what it keeps of a replaced file and of a
// file rewritten in place, its manifest, and the limits on what it keeps.

#include "runs/runjournal.h"
#include "runs/runundo.h"

#include "../common/smalldisk.h"
#include "../common/toolskip.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace qb;

class RunJournal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Dir.empty());
        Journal = Dir + "/journal";
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        qbtest::WriteBytes(Folder / name, bytes);
        return Folder / name;
    }
    static std::string Read(const std::string& path) { return qbtest::ReadBytes(path); }
    static ino_t Inode(const std::string& path) {
        struct stat st{};
        stat(path.c_str(), &st);
        return st.st_ino;
    }
    qbtest::TTempFolder Folder;
    std::string Dir = Folder.Path(), Journal;
};

// A replaced file is kept as itself (its inode, no copy); a file with two
// names is rewritten in place, so its old bytes are kept by a copy. Undo
// gives both back.
TEST_F(RunJournal, KeepsReplacedFilesByLinkAndRewrittenFilesByCopy) {
    const std::string single = Put("single.htm", "old single");
    const std::string linked = Put("linked.htm", "old linked");
    fs::create_hard_link(linked, Dir + "/other-name.htm");
    const ino_t oldSingle = Inode(single), oldLinked = Inode(linked);

    TRunJournal journal(Journal);
    ASSERT_EQ(journal.Begin("batch", Dir), "");
    ASSERT_TRUE(WriteFileSafely(single, "new single", TFlush::Deferred, &journal));
    ASSERT_TRUE(WriteFileSafely(linked, "new linked", TFlush::Deferred, &journal));
    journal.Finish();

    const std::string run = Journal + "/" + journal.Id();
    EXPECT_NE(Inode(single), oldSingle);
    EXPECT_EQ(Inode(run + "/1"), oldSingle);
    EXPECT_EQ(Read(run + "/1"), "old single");
    EXPECT_EQ(Inode(linked), oldLinked);
    EXPECT_NE(Inode(run + "/2"), oldLinked);
    EXPECT_EQ(Read(run + "/2"), "old linked");
    EXPECT_EQ(Read(Dir + "/other-name.htm"), "new linked");

    TRunManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadRunManifest(Journal, journal.Id(), manifest, error)) << error;
    EXPECT_TRUE(manifest.Ended);
    ASSERT_EQ(manifest.Entries.size(), 2u);
    EXPECT_EQ(manifest.Entries[0].File.Path, single);
    EXPECT_EQ(manifest.Entries[0].File.OldSize, 10u);

    TUndoReport undo = UndoJournalRun(Journal, manifest, nullptr);
    EXPECT_EQ(undo.Restored.size(), 2u);
    EXPECT_EQ(Read(single), "old single");
    // Copied back: the run keeps its copies, so it can be undone again.
    EXPECT_EQ(Read(run + "/1"), "old single");
    EXPECT_EQ(fs::hard_link_count(single), 1u);
    EXPECT_EQ(Read(Dir + "/other-name.htm"), "old linked");
    EXPECT_EQ(Inode(linked), oldLinked);  // still one file with two names
}

// Oldest runs go first, until both the count and the size fit; a run that
// kept nothing leaves no folder.
TEST_F(RunJournal, DropsTheOldestRunsBeyondItsLimits) {
    const std::string file = Put("a.htm", std::string(1000, 'a'));
    auto oneRun = [&](TJournalLimits limits) {
        TRunJournal journal(Journal, limits);
        EXPECT_EQ(journal.Begin("batch", Dir), "");
        EXPECT_TRUE(WriteFileSafely(file, std::string(1000, 'b'), TFlush::Deferred, &journal));
        journal.Finish();
        return journal.Id();
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(oneRun({3, 1 << 20}));
    EXPECT_EQ(ListJournalRuns(Journal), (std::vector<std::string>{ids[1], ids[2], ids[3]}));
    ids.push_back(oneRun({10, 3000}));  // about 1,400 bytes a run
    EXPECT_EQ(ListJournalRuns(Journal), (std::vector<std::string>{ids[3], ids[4]}));

    TRunJournal empty(Journal);
    ASSERT_EQ(empty.Begin("batch", Dir), "");
    empty.Finish();
    EXPECT_FALSE(fs::exists(Journal + "/" + empty.Id()));
    EXPECT_EQ(ListJournalRuns(Journal).size(), 2u);
}

// A finished run stores its size, so the limits are checked without walking
// every run kept; a dropped run is no longer listed at once, and its files
// can be removed later, by another thread.
TEST_F(RunJournal, DroppedRunsGoAtOnceFromTheListAndTheirFilesLater) {
    const std::string file = Put("a.htm", std::string(1000, 'a'));
    auto oneRun = [&](TJournalLimits limits, TRunJournal::TDropped dropped) {
        TRunJournal journal(Journal, limits);
        EXPECT_EQ(journal.Begin("batch", Dir), "");
        EXPECT_TRUE(WriteFileSafely(file, std::string(1000, 'b'), TFlush::Deferred, &journal));
        journal.Finish(dropped);
        return journal.Id();
    };
    const std::string first = oneRun({10, 1 << 20}, TRunJournal::TDropped::RemovedNow);
    const std::string size = Read(Journal + "/" + first + "/size");
    EXPECT_EQ(size, std::to_string(1000 + fs::file_size(Journal + "/" + first + "/manifest")));
    // The stored size is what counts: said to be large, the run is dropped by the next one.
    qbtest::WriteBytes(Journal + "/" + first + "/size", "5000000");
    const std::string second = oneRun({10, 1 << 20}, TRunJournal::TDropped::RemovedLater);
    EXPECT_EQ(ListJournalRuns(Journal), std::vector<std::string>{second});
    EXPECT_TRUE(fs::exists(Journal + "/.dropped-" + first + "/1"));
    std::thread([&] { RemoveDroppedRuns(Journal); }).join();
    auto left = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Journal)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(left(), std::vector<std::string>{second});

    // The batch command drops by number as soon as a run keeps its first
    // file, and removes while the run goes on; an empty run drops nothing.
    TRunJournal third(Journal, {1, 1 << 20});
    third.DropWhileRunning = true;
    ASSERT_EQ(third.Begin("batch", Dir), "");
    EXPECT_EQ(ListJournalRuns(Journal), (std::vector<std::string>{second, third.Id()}));
    EXPECT_TRUE(WriteFileSafely(file, std::string(1000, 'c'), TFlush::Deferred, &third));
    EXPECT_EQ(ListJournalRuns(Journal), std::vector<std::string>{third.Id()});
    third.Finish();
    EXPECT_EQ(left(), std::vector<std::string>{third.Id()});
    TRunJournal empty(Journal, {1, 1 << 20});
    empty.DropWhileRunning = true;
    ASSERT_EQ(empty.Begin("batch", Dir), "");
    empty.Finish();
    EXPECT_EQ(left(), std::vector<std::string>{third.Id()});
}

// A save that fails after its old file was kept (a full disk under a file
// rewritten in place) leaves no entry: there is nothing to undo.
TEST_F(RunJournal, FailedSaveLeavesNoEntry) {
    qbtest::TSmallDisk disk("256k");
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    const std::string file = disk / "linked.htm";
    std::ofstream(file, std::ios::binary) << "old";
    ASSERT_EQ(::link(file.c_str(), (disk / "second.htm").c_str()), 0);
    ASSERT_TRUE(disk.Fill());

    TRunJournal journal(Journal);
    ASSERT_EQ(journal.Begin("batch", Dir), "");
    TWriteResult written = WriteFileSafely(file, std::string(64 * 1024, 'x'), TFlush::Deferred, &journal);
    ASSERT_FALSE(written);
    EXPECT_EQ(Read(file), "old");
    TRunManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadRunManifest(Journal, journal.Id(), manifest, error)) << error;
    EXPECT_TRUE(manifest.Entries.empty());
    EXPECT_FALSE(fs::exists(Journal + "/" + journal.Id() + "/1"));
    journal.Finish();
    EXPECT_TRUE(ListJournalRuns(Journal).empty());  // a run that changed nothing
}

TEST(RunJournalFields, EscapedFieldsComeBackWhole) {
    const std::vector<std::string> texts{"plain", "two words", "line\nbreak", "100%", "tab\there", std::string("nul\0x", 5)};
    for (const std::string& text : texts) {
        const std::string escaped = EscapeJournalField(text);
        EXPECT_EQ(escaped.find_first_of(std::string(" \n\t\0", 4)), std::string::npos) << escaped;
        EXPECT_EQ(UnescapeJournalField(escaped), text);
    }
}

}  // namespace
