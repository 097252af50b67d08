// The run journal's records: whole or dropped, readable in both versions,
// and a journal whose disk fills up that stops taking files with every
// file before that point undoable.

#include "runs/runjournal.h"
#include "runs/runundo.h"
#include "support/md5_shell.h"

#include "../common/smalldisk.h"
#include "../common/toolskip.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qb;

class RunJournalRecords : public testing::Test {
protected:
    std::string Put(const std::string& name, const std::string& bytes) {
        qbtest::WriteBytes(Folder / name, bytes);
        return Folder / name;
    }
    static std::string Read(const std::string& path) { return qbtest::ReadBytes(path); }
    // A finished run that saved "new" over each of files.
    std::string OneRun(const std::vector<std::string>& files) {
        TRunJournal journal(Journal);
        EXPECT_EQ(journal.Begin("batch", Dir), "");
        for (const std::string& file : files) EXPECT_TRUE(WriteFileSafely(file, "new", TFlush::Deferred, &journal));
        journal.Finish();
        return journal.Id();
    }
    std::string ManifestPath(const std::string& id) const { return Journal + "/" + id + "/manifest"; }

    qbtest::TTempFolder Folder;
    std::string Dir = Folder.Path(), Journal = Dir + "/state/quillbatch/runs";
};

// A record cut short (no line break) or whose checksum does not add up is
// dropped when it is the last; anywhere else the manifest is damaged.
TEST_F(RunJournalRecords, TornLastRecordIsDroppedAndADamagedOneRefused) {
    const std::string a = Put("a.htm", "old a"), b = Put("b.htm", "old b");
    const std::string id = OneRun({a, b});
    const std::string whole = Read(ManifestPath(id));
    ASSERT_TRUE(whole.starts_with("quillbatch-run 2 #")) << whole;
    ASSERT_NE(whole.find("\nhash xxh3-128 #"), std::string::npos) << whole;
    const std::size_t end = whole.rfind("end #");
    const std::size_t lastSave = whole.rfind("save ", end);
    const std::size_t firstSave = whole.find("save ");
    struct TCase {
        const char* What;
        std::string Text;
        int Saves;  // -1: refused
    };
    const std::vector<TCase> cases{
        {"whole", whole, 2},
        {"last record cut short", whole.substr(0, end + 3), 2},
        {"last record's checksum wrong", whole.substr(0, lastSave) + "save x" + whole.substr(lastSave + 6, end - lastSave - 6), 1},
        {"a record before the last changed", whole.substr(0, firstSave + 5) + "X" + whole.substr(firstSave + 6), -1},
    };
    for (const TCase& c : cases) {
        qbtest::WriteBytes(ManifestPath(id), c.Text);
        TRunManifest manifest;
        std::string error;
        const bool read = ReadRunManifest(Journal, id, manifest, error);
        EXPECT_EQ(read, c.Saves >= 0) << c.What << ": " << error;
        if (read) EXPECT_EQ(manifest.Entries.size(), std::size_t(c.Saves)) << c.What;
        if (read) EXPECT_EQ(manifest.Ended, c.Text == whole) << c.What;
    }
}

// A run kept by an earlier version (no checksums, MD5) is read and undone.
TEST_F(RunJournalRecords, VersionOneRunsAreReadAndUndone) {
    const std::string a = Put("a.htm", "new");
    fs::create_directories(Journal + "/20260101-000000.000000-1");
    qbtest::WriteBytes(Journal + "/20260101-000000.000000-1/1", "old text");
    qbtest::WriteBytes(ManifestPath("20260101-000000.000000-1"),
                       "quillbatch-run 1\nkind batch\nstarted 2026-01-01T00:00:00Z\nabout " + Dir + "\nsave " + a +
                           " 1 644 8 " + Md5Hex("old text") + " 3 " + Md5Hex("new") + "\nend\n");
    TRunManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadRunManifest(Journal, "20260101-000000.000000-1", manifest, error)) << error;
    EXPECT_EQ(manifest.HashKind, "md5");
    ASSERT_EQ(manifest.Entries.size(), 1u);
    TUndoReport undo = UndoJournalRun(Journal, manifest, nullptr);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{a});
    EXPECT_EQ(Read(a), "old text");
}

// A save that could not put the file back leaves it marked: undo puts the
// old bytes back whatever the file holds.
TEST_F(RunJournalRecords, DamagedSaveIsUndoneWhateverTheFileHolds) {
    const std::string a = Put("a.htm", "old bytes");
    TRunJournal journal(Journal);
    ASSERT_EQ(journal.Begin("batch", Dir), "");
    const int folder = ::open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    TOldFile old{a, folder, "a.htm", fd, {}, "old bytes", true};
    ASSERT_EQ(::fstat(fd, &old.Stat), 0);
    ASSERT_EQ(journal.KeepOld(old, "new bytes", false), "");
    journal.SaveFailed(a, false);
    ::close(fd);
    ::close(folder);
    qbtest::WriteBytes(a, "half writ");
    journal.Finish();

    TRunManifest manifest;
    std::string error;
    ASSERT_TRUE(ReadRunManifest(Journal, journal.Id(), manifest, error)) << error;
    ASSERT_EQ(manifest.Entries.size(), 1u);
    TUndoReport undo = UndoJournalRun(Journal, manifest, nullptr);
    EXPECT_EQ(undo.Restored, std::vector<std::string>{a});
    EXPECT_TRUE(undo.LeftAlone.empty()) << undo.LeftAlone[0];
    EXPECT_EQ(Read(a), "old bytes");
}

// The journal on a disk with a few pages left: the save that does not fit
// fails, a record that does not fit breaks the journal and no later file is
// saved, and the manifest stays whole: undo restores exactly what was saved.
TEST_F(RunJournalRecords, FullJournalDiskLeavesEverySavedFileUndoable) {
    bool sawBroken = false;
    for (int freePages : {1, 2, 3, 5}) {
        qbtest::TSmallDisk disk("256k");
        if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
        const std::string journalFolder = disk / "runs";
        std::vector<std::string> files;
        // Empty files are kept without a page of their own, so that records
        // meet the full disk too, not only copies.
        for (int i = 0; i < 80; ++i)
            files.push_back(Put("f" + std::to_string(freePages) + "-" + std::to_string(i) + ".htm",
                                i % 3 ? "" : std::string(100, 'o')));
        TRunJournal journal(journalFolder);
        ASSERT_EQ(journal.Begin("batch", Dir), "");
        ASSERT_TRUE(disk.Fill());
        ASSERT_EQ(::truncate((disk / "filler").c_str(), fs::file_size(disk / "filler") - freePages * 4096), 0);
        std::set<std::string> saved;
        for (const std::string& file : files) {
            const bool broken = journal.Broken();
            if (WriteFileSafely(file, "new text", TFlush::Deferred, &journal)) {
                EXPECT_FALSE(broken) << file << " saved after the journal broke";
                saved.insert(file);
            }
        }
        sawBroken = sawBroken || journal.Broken();
        ASSERT_FALSE(saved.empty());
        ASSERT_LT(saved.size(), files.size());
        journal.Finish();
        ASSERT_EQ(ListJournalRuns(journalFolder), std::vector<std::string>{journal.Id()});
        TRunManifest manifest;
        std::string error;
        ASSERT_TRUE(ReadRunManifest(journalFolder, journal.Id(), manifest, error)) << error;
        TUndoReport undo = UndoJournalRun(journalFolder, manifest, nullptr);
        EXPECT_EQ(std::set<std::string>(undo.Restored.begin(), undo.Restored.end()), saved) << freePages;
        EXPECT_TRUE(undo.Failures.empty() && undo.LeftAlone.empty()) << freePages;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(Read(files[i]), i % 3 ? "" : std::string(100, 'o')) << files[i];
    }
    EXPECT_TRUE(sawBroken);
}

}  // namespace
