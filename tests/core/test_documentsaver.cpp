#include "editor/documentloader.h"
#include "editor/documentsaver.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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
