#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "editor/savebehind.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qb;
using qbtest::TTempFolder;

TEST(DocumentSaver, WritesTheStyleTheFileWasLoadedWith) {
    const struct {
        const char* Name;
        std::string Original;
        std::string Saved;  // after a line "new" was added in the editor
    } files[] = {
        {"LF", "one\ntwo\n", "one\ntwo\nnew\n"},
        {"CR LF", "one\r\ntwo\r\n", "one\r\ntwo\r\nnew\r\n"},
        {"CR", "one\rtwo\r", "one\rtwo\rnew\r"},
        {"no break", "one", "onenew\n"},
        {"mixed: the first break wins", "one\r\ntwo\nthree\r", "one\r\ntwo\r\nthree\r\nnew\r\n"},
        {"replaced bytes stay \"?\"", "a\x01\xe9\r\n", "a??\r\nnew\r\n"},
    };
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        qbtest::WriteBytes(path, f.Original);
        TLoadResult loaded = LoadDocumentFile(path);
        ASSERT_TRUE(loaded);
        TWriteResult saved = SaveDocumentText(path, loaded.Text + "new\n", loaded.Style);
        ASSERT_TRUE(saved) << saved.SystemMessage;
        EXPECT_EQ(SaveErrorText(saved, path), "");
        EXPECT_EQ(qbtest::ReadBytes(path), f.Saved);
        EXPECT_EQ(dir.EntryCount(), 1u);  // no temporary file left
    }
}

TEST(DocumentSaver, MissingFolderCannotBeCreated) {
    TTempFolder dir;
    const std::string path = dir / "no/such/folder/f.txt";
    TWriteResult r = SaveDocumentText(path, "x\n", TLineBreakStyle::LF);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Error, TWriteError::CannotCreate);
    EXPECT_EQ(SaveErrorText(r, path), "Cannot create file " + path);
}

TEST(DocumentSaver, FailedWriteLeavesTheOldFileWhole) {
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    const std::string old(1000, 'o');
    qbtest::WriteBytes(path, old);
    // A file-size limit makes the write stop partway, as a full disk would.
    std::string error = qbtest::RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        return SaveErrorText(SaveDocumentText(path, std::string(100000, 'n'), TLineBreakStyle::CRLF), path);
    });
    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(qbtest::ReadBytes(path), old);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

// A save on the saver's own thread: written as SaveDocumentText writes it,
// handed back with its result, one after another; a failure comes back with
// the text it could not write, and a save still in hand at the end is
// finished, not dropped.
TEST(DocumentSaver, SaveBehindWritesOnItsOwnThreadAndHandsTheSaveBack) {
    TTempFolder dir;
    const std::string crlf = dir / "crlf.txt", refused = dir / "refused.txt", last = dir / "last.txt";
    qbtest::WriteBytes(crlf, "old\r\n");
    qbtest::WriteBytes(refused, "old\n");
    ASSERT_EQ(::chmod(refused.c_str(), 0444), 0);  // no write bit: refused even to root
    qbtest::WriteBytes(last, "old\n");
    {
        TSaveBehind saver;
        EXPECT_FALSE(saver.Busy());
        saver.Start({crlf, "one\ntwo\n", TLineBreakStyle::CRLF, nullptr, {}});
        EXPECT_TRUE(saver.Busy());
        TBehindSave done = saver.Wait();
        EXPECT_FALSE(saver.Busy());
        EXPECT_TRUE(done.Result) << done.Result.SystemMessage;
        EXPECT_EQ(done.Path, crlf);
        EXPECT_EQ(qbtest::ReadBytes(crlf), "one\r\ntwo\r\n");

        saver.Start({refused, "new\n", TLineBreakStyle::LF, nullptr, {}});
        done = saver.Wait();
        EXPECT_FALSE(done.Result);
        EXPECT_EQ(SaveErrorText(done.Result, refused), "Cannot create file " + refused);
        EXPECT_EQ(done.Text, "new\n");
        EXPECT_EQ(qbtest::ReadBytes(refused), "old\n");

        saver.Start({last, "new\n", TLineBreakStyle::LF, nullptr, {}});
    }
    EXPECT_EQ(qbtest::ReadBytes(last), "new\n");
    EXPECT_EQ(dir.EntryCount(), 3u);  // no temporary file left
}
