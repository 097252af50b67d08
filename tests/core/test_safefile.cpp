/*
 * Checks that WriteFileSafely keeps what a file already is while changing its bytes: permission
 * and set-id bits, owner and group, symbolic links, hard links, ACLs and extended attributes. It
 * also checks that it refuses targets it must not write (fifos, folders, files without a write
 * bit, link loops), leaving them and their folders as they were. The helpers in the anonymous
 * namespace read state back with lstat, readlink and the xattr calls, and Outcome turns a result
 * into text so that a failing EXPECT_EQ prints a readable name. Tests that give files to nobody
 * need root and skip without it.
 */
#include "platform/safefile.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace qb;
using qbtest::TTempFolder;

namespace {

// lstat describes a link itself, not its target. When the call fails the zeroed struct comes back,
// so a missing path shows mode 0 instead of stale data.
struct stat StatOf(const std::string& path) {
    struct stat st = {};
    ::lstat(path.c_str(), &st);
    return st;
}

// readlink does not add a terminating NUL, so the string is built from the returned length. A path
// that is not a link gives an empty string.
std::string LinkTarget(const std::string& path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// Every extended attribute of a file, name -> value.
std::map<std::string, std::string> Attributes(const std::string& path) {
    // On failure listxattr returns -1, the loop never runs and the map stays empty.
    std::map<std::string, std::string> attributes;
    char names[4096], value[4096];
    // The names come packed one after another, each ending in a NUL, so each step moves past a
    // name's length plus one.
    ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        ssize_t size = ::getxattr(path.c_str(), names + at, value, sizeof value);
        // A value that cannot be read is still recorded under its name, so comparing two maps also
        // catches an attribute that went missing.
        attributes[names + at] = size < 0 ? "(unreadable)" : std::string(value, static_cast<size_t>(size));
    }
    return attributes;
}

// An access ACL in the kernel's form: the owner, nobody and the group may
// read and write, others only read.
std::string AclGivingNobodyWrite() {
    // The text is the version word followed by the entries in memory order. Each Entry is two
    // 16-bit fields and one 32-bit field, eight bytes with no padding, so sizeof entries is
    // exactly the packed list.
    struct Entry { uint16_t Tag, Perm; uint32_t Id; };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, qbtest::NobodyId}, {0x04, 4, ~0u},
                             {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    const uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return acl;
}

// The outcome of a write as one comparable text.
std::string Outcome(const TWriteResult& r) {
    // There is no default label, so a value outside the three cases falls out of the switch to
    // "?".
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
    // 0200 lets the owner write but not read. Each file is unlinked at the end of its pass so that
    // the next mode starts from a fresh file.
    for (mode_t mode : {0600, 0640, 0755, 0200}) {
        const std::string path = dir / "kept.txt";
        qbtest::WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileSafely(path, "new"));
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
        EXPECT_EQ(qbtest::ReadBytes(path), "new");
        ::unlink(path.c_str());
    }
    // The umask is set in a child so the test process keeps its own. With umask 027 a new file
    // gets 0666 & ~027 = 0640.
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

    // link2 leads to link, which leads to ../b/real.txt, resolved from folder a. The save must
    // reach real.txt and keep both links as links with their old targets.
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
    // Folder a holds link, link2, dangling, loop1 and loop2, and b holds real.txt and later.txt.
    // Any other entry would be a file the refused write left behind.
    EXPECT_EQ(TTempFolder::EntryCountOf(dir / "a"), 5u);
    EXPECT_EQ(TTempFolder::EntryCountOf(dir / "b"), 2u);
}

TEST(SafeFile, RefusesFoldersFifosAndReadOnlyFiles) {
    TTempFolder dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Outcome(WriteFileSafely(fifo, "x")), "cannot create");
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    // The folder is refused both with and without a trailing slash.
    EXPECT_EQ(Outcome(WriteFileSafely(dir.Path(), "x")), "cannot create");
    EXPECT_EQ(Outcome(WriteFileSafely(dir.Path() + "/", "x")), "cannot create");

    // A file without any write bit stays as it is even for root, who could
    // write it: making a file read-only is how users protect it.
    for (mode_t mode : {0444, 0400, 0555}) {
        const std::string path = dir / "protected.txt";
        qbtest::WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(Outcome(WriteFileSafely(path, "new")), "cannot create") << std::oct << mode;
        EXPECT_EQ(qbtest::ReadBytes(path), "old");
        // FileWriteRefusal gives the reason up front: EACCES for each of these modes.
        EXPECT_EQ(FileWriteRefusal(path), EACCES);
        ::unlink(path.c_str());
    }

    // The folder would allow a replacement, the file itself says no.
    if (qbtest::RunningAsRoot())
        ASSERT_EQ(::chown(dir.Path().c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    const std::string locked = dir / "locked.txt";
    qbtest::WriteBytes(locked, "old");
    if (qbtest::RunningAsRoot()) ASSERT_EQ(::chown(locked.c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_EQ(qbtest::RunAsNobody([&] { return Outcome(WriteFileSafely(locked, "new")); }), "cannot create");
    EXPECT_EQ(qbtest::ReadBytes(locked), "old");
    // Only the fifo and locked.txt remain, because each protected.txt was unlinked in its loop.
    EXPECT_EQ(dir.EntryCount(), 2u);
}

TEST(SafeFile, ReadOnlyFolderTakesNoNewFileButItsFilesStayWritable) {
    TTempFolder dir;
    // 0755 lets nobody reach the ro folder. As root, mine.txt is given to nobody so that nobody
    // may write it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/mine.txt";
    qbtest::WriteBytes(path, "old");
    if (qbtest::RunningAsRoot()) ASSERT_EQ(::chown(path.c_str(), qbtest::NobodyId, qbtest::NobodyId), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t inode = StatOf(path).st_ino;

    // Nobody cannot add a name to the 0555 folder but may still change the file that is already
    // there. The same inode afterwards shows the file was rewritten in place.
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
    // The owner is root and the group is nobody, with 0664, so nobody may write only through the
    // group. A file nobody created would be owned by nobody, so the kept uid 0 and the single
    // entry show the old file was kept.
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
        // Writing twice covers both a new name and an existing one of the same length. A count of
        // one shows nothing else was left in the folder.
        ASSERT_TRUE(WriteFileSafely(path, "first"));
        ASSERT_TRUE(WriteFileSafely(path, "second"));
        EXPECT_EQ(qbtest::ReadBytes(path), "second");
        EXPECT_EQ(dir.EntryCount(), 1u);
        ::unlink(path.c_str());
    }
}

TEST(SafeFile, HardLinkedFileKeepsItsLinks) {
    TTempFolder dir;
    const std::string path = dir / "a.txt", second = dir / "b.txt";
    qbtest::WriteBytes(path, "old text");
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    const ino_t inode = StatOf(path).st_ino;
    // The longer text comes first, so the short one must also cut off the old tail. Both names
    // must show it, on the same inode with two links.
    for (const std::string& text : {std::string("new, longer text"), std::string("short")}) {
        ASSERT_TRUE(WriteFileSafely(path, text));
        EXPECT_EQ(qbtest::ReadBytes(path), text);
        EXPECT_EQ(qbtest::ReadBytes(second), text);
        EXPECT_EQ(StatOf(path).st_ino, inode);
        EXPECT_EQ(StatOf(path).st_nlink, 2u);
    }
    EXPECT_EQ(dir.EntryCount(), 2u);
}

TEST(SafeFile, KeepsAclAndExtendedAttributes) {
    TTempFolder dir;
    const std::string path = dir / "tagged.txt";
    qbtest::WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The value's length, 9, leaves out the NUL. Without user attributes on this file system the
    // test cannot run.
    if (::setxattr(path.c_str(), "user.origin", "scanner 7", 9, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on " << dir.Path() << ": " << std::strerror(errno);
    const std::string acl = AclGivingNobodyWrite();
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
        << std::strerror(errno);
    // Setting attributes in the trusted namespace needs root.
    if (qbtest::RunningAsRoot()) {
        ASSERT_EQ(::setxattr(path.c_str(), "trusted.kept", "t", 1, 0), 0);
    }
    const auto before = Attributes(path);
    const mode_t mode = StatOf(path).st_mode;
    ASSERT_TRUE(WriteFileSafely(path, "new"));
    EXPECT_EQ(qbtest::ReadBytes(path), "new");
    // The whole map is compared, so the ACL stored in system.posix_acl_access must come back with
    // the same bytes.
    EXPECT_EQ(Attributes(path), before);
    EXPECT_EQ(StatOf(path).st_mode, mode);
    EXPECT_EQ(dir.EntryCount(), 1u);

    // A new file in a folder with a default ACL gets that ACL; the file it
    // replaces had none, and so has none afterwards.
    const std::string plain = dir / "plain.txt";
    qbtest::WriteBytes(plain, "old");
    // The default ACL is set only after plain.txt exists, so plain.txt has none. A new file made
    // in the folder would inherit it, so an unchanged map shows the save did not leave such a file
    // in plain.txt's place.
    ASSERT_EQ(::setxattr(dir.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    const auto plainBefore = Attributes(plain);
    ASSERT_TRUE(WriteFileSafely(plain, "new"));
    EXPECT_EQ(Attributes(plain), plainBefore);
}
