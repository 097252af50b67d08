// A disk that fails under a save: an ext4 image, loop-mounted, on a small
// tmpfs that fills up, so that the image takes writes it then cannot store.
// A file rewritten in place (it has two hard links) cannot be put back when
// the disk fails under it; the journal then keeps its old bytes, and undo
// restores them once the disk has room again.

#include "batchfixture.h"

#include "../common/smalldisk.h"
#include "../common/toolskip.h"

#include <sys/mount.h>

namespace {

using namespace qbclitest;

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class FailingDisk : public BatchCommand {
protected:
    void TearDown() override {
        if (Mounted) ::umount2(Mount.c_str(), MNT_DETACH);
        BatchCommand::TearDown();
    }
    // The image on the small disk, mounted at Mount; false when this machine cannot.
    bool MountImage(const qbtest::TSmallDisk& disk) {
        Image = disk / "image";
        Mount = Root + "/mnt";
        fs::create_directory(Mount);
        Mounted = Shell("truncate -s 64M " + Image) && Shell("mkfs.ext4 -q -F " + Image) &&
                  Shell("mount -o loop,errors=continue " + Image + " " + Mount);
        return Mounted;
    }
    // Mounted again, after the repair a disk that failed needs (ext4 turns
    // itself read-only at its first failed write).
    bool Remount() {
        if (::umount(Mount.c_str()) != 0) return false;
        Shell("e2fsck -fy " + Image);
        return Shell("mount -o loop,errors=continue " + Image + " " + Mount);
    }
    std::string Image, Mount;
    bool Mounted = false;
};

TEST_F(FailingDisk, AFileThatCouldNotBePutBackIsRestoredByUndo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for the mounts";
    qbtest::TSmallDisk disk("8m");
    if (!disk.Mounted()) QB_GTEST_SKIP_WITHOUT(disk.WhyNot());
    if (!MountImage(disk)) QB_GTEST_SKIP_WITHOUT("no loop-mounted ext4 here");
    const std::string tree = Mount + "/t";
    fs::create_directory(tree);
    std::string old;
    for (int line = 0; line < 20000; ++line) old += "old line " + std::to_string(line * 7919 % 100003) + "\n";
    std::ofstream(tree + "/f.htm", std::ios::binary) << old;
    fs::create_hard_link(tree + "/f.htm", tree + "/second-name.txt");
    ::sync();
    ASSERT_TRUE(disk.Fill());

    TRun run = Spawn(TSpawn({"--sync=each", "--replace=old", "--with=newer", tree}));
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find("cannot save " + tree + "/f.htm"), std::string::npos) << run.Err;

    fs::remove(disk / "filler");
    ASSERT_TRUE(Remount());
    TRun undo = Run({"--undo"}, false);
    EXPECT_EQ(undo.Status, 0) << undo.Out << undo.Err;
    EXPECT_NE(undo.Out.find("restored: " + tree + "/f.htm\n"), std::string::npos) << undo.Out << undo.Err;
    ::sync();
    // What the disk holds, not what the cache remembers.
    ASSERT_TRUE(Remount());
    EXPECT_TRUE(TreeOf(tree).at("f.htm") == old);
    EXPECT_EQ(fs::hard_link_count(tree + "/f.htm"), 2u);
}

}  // namespace
