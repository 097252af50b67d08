#include "platform/safefile.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qb;
using qbtest::TTempFolder;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    return st;
}

std::string LinkTarget(const std::string& path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// The outcome of a write as one comparable text.
std::string Outcome(const TWriteResult& r) {
    switch (r.Error) {
    case TWriteError::None: return "ok";
    case TWriteError::CannotCreate: return "cannot create";
    case TWriteError::WriteFailed: return "write failed";
    }
    return "?";
}

}  // namespace

TEST(SafeFile, KeepsPermissionBitsAndNewFilesFollowTheUmask) {
    TTempFolder dir;
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
        const std::string path = dir / "kept.txt";
        qbtest::WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        if (mode == 0444 && !qbtest::RunningAsRoot()) continue;  // refused, see below
        ASSERT_TRUE(WriteFileSafely(path, "new"));
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
        EXPECT_EQ(qbtest::ReadBytes(path), "new");
        ::unlink(path.c_str());
    }
    std::string mode = qbtest::RunInChild([&] {
        ::umask(027);
        const std::string path = dir / "new.txt";
        if (!WriteFileSafely(path, "x")) return std::string("failed");
        return std::to_string(StatOf(path).st_mode & 07777);
    });
    EXPECT_EQ(mode, std::to_string(0640));
}

TEST(SafeFile, KeepsOwnerAndSetIdBits) {
    if (!qbtest::RunningAsRoot()) GTEST_SKIP() << "giving a file away needs root";
    TTempFolder dir;
    const std::string path = dir / "owned.txt";
    qbtest::WriteBytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(path.c_str(), 06755), 0);
    ASSERT_TRUE(WriteFileSafely(path, "new"));
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, qbtest::NobodyId);
    EXPECT_EQ(st.st_gid, qbtest::NobodyId);
    EXPECT_EQ(st.st_mode & 07777, 06755u);  // a change of owner after the mode would clear them
    EXPECT_EQ(qbtest::ReadBytes(path), "new");
}

TEST(SafeFile, WritesThroughSymbolicLinks) {
    TTempFolder dir;
    ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "b").c_str(), 0700), 0);
    const std::string real = dir / "b/real.txt";
    qbtest::WriteBytes(real, "old");
    ASSERT_EQ(::symlink("../b/real.txt", (dir / "a/link").c_str()), 0);
    ASSERT_EQ(::symlink("link", (dir / "a/link2").c_str()), 0);

    ASSERT_TRUE(WriteFileSafely(dir / "a/link2", "new"));
    EXPECT_EQ(qbtest::ReadBytes(real), "new");
    EXPECT_EQ(LinkTarget(dir / "a/link"), "../b/real.txt");
    EXPECT_EQ(LinkTarget(dir / "a/link2"), "link");
    EXPECT_EQ(StatOf(real).st_mode & S_IFMT, static_cast<mode_t>(S_IFREG));

    // A dangling link gets its target created.
    ASSERT_EQ(::symlink("../b/later.txt", (dir / "a/dangling").c_str()), 0);
    ASSERT_TRUE(WriteFileSafely(dir / "a/dangling", "made"));
    EXPECT_EQ(qbtest::ReadBytes(dir / "b/later.txt"), "made");
    EXPECT_EQ(LinkTarget(dir / "a/dangling"), "../b/later.txt");

    // Links in a loop lead nowhere: nothing is written, no link replaced.
    ASSERT_EQ(::symlink("loop2", (dir / "a/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (dir / "a/loop2").c_str()), 0);
    EXPECT_EQ(Outcome(WriteFileSafely(dir / "a/loop1", "x")), "cannot create");
    EXPECT_EQ(LinkTarget(dir / "a/loop1"), "loop2");
    EXPECT_EQ(LinkTarget(dir / "a/loop2"), "loop1");
    EXPECT_EQ(TTempFolder::EntryCountOf(dir / "a"), 5u);
    EXPECT_EQ(TTempFolder::EntryCountOf(dir / "b"), 2u);
}

TEST(SafeFile, RefusesFoldersFifosAndReadOnlyFiles) {
    TTempFolder dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Outcome(WriteFileSafely(fifo, "x")), "cannot create");
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(Outcome(WriteFileSafely(dir.Path(), "x")), "cannot create");
    EXPECT_EQ(Outcome(WriteFileSafely(dir.Path() + "/", "x")), "cannot create");

    // The folder would allow a replacement, the file itself says no.
    if (qbtest::RunningAsRoot())
        ASSERT_EQ(::chown(dir.Path().c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    const std::string locked = dir / "locked.txt";
    qbtest::WriteBytes(locked, "old");
    if (qbtest::RunningAsRoot()) ASSERT_EQ(::chown(locked.c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_EQ(qbtest::RunAsNobody([&] { return Outcome(WriteFileSafely(locked, "new")); }), "cannot create");
    EXPECT_EQ(qbtest::ReadBytes(locked), "old");
    EXPECT_EQ(dir.EntryCount(), 2u);
}

TEST(SafeFile, ReadOnlyFolderTakesNoNewFileButItsFilesStayWritable) {
    TTempFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/mine.txt";
    qbtest::WriteBytes(path, "old");
    if (qbtest::RunningAsRoot()) ASSERT_EQ(::chown(path.c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t inode = StatOf(path).st_ino;

    std::string seen = qbtest::RunAsNobody([&] {
        return Outcome(WriteFileSafely(folder + "/new.txt", "x")) + "|" + Outcome(WriteFileSafely(path, "new"));
    });
    EXPECT_EQ(seen, "cannot create|ok");
    EXPECT_EQ(qbtest::ReadBytes(path), "new");
    EXPECT_EQ(StatOf(path).st_ino, inode);  // rewritten in place
    EXPECT_EQ(TTempFolder::EntryCountOf(folder), 1u);
}

TEST(SafeFile, FileOfAnotherOwnerKeepsItsOwner) {
    if (!qbtest::RunningAsRoot()) GTEST_SKIP() << "needs a second user";
    // Group members may write the file, but could not give a new one to its owner.
    TTempFolder dir;
    ASSERT_EQ(::chown(dir.Path().c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    const std::string path = dir / "shared.txt";
    qbtest::WriteBytes(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 0, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    EXPECT_EQ(qbtest::RunAsNobody([&] { return Outcome(WriteFileSafely(path, "new")); }), "ok");
    EXPECT_EQ(qbtest::ReadBytes(path), "new");
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(StatOf(path).st_gid, qbtest::NobodyId);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeFile, LongFileNames) {
    TTempFolder dir;
    for (std::size_t length : {200u, 243u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = dir / std::string(length, 'n');
        ASSERT_TRUE(WriteFileSafely(path, "first"));
        ASSERT_TRUE(WriteFileSafely(path, "second"));
        EXPECT_EQ(qbtest::ReadBytes(path), "second");
        EXPECT_EQ(dir.EntryCount(), 1u);
        ::unlink(path.c_str());
    }
}
