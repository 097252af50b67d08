/*
 * Checks drive discovery: how a drive's list entry is worded, how a provider's roots, labels and
 * kinds become a drive list, how a mount table is parsed and filtered, and how TLinuxDriveProvider
 * reads kinds and labels. The LinuxDrives fixture builds its own mount table, by-label links and
 * sysfs-style block folders under a temporary folder and points TDriveSources at them; the last
 * test uses the real system files and checks only what holds on any machine.
 */
#include "discovery/drives.h"

#include <gtest/gtest.h>

#include "tests/common/fakedrives.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace qb;
namespace fs = std::filesystem;

namespace {

using qbtest::TFakeDrive;
using TFakeDriveProvider = qbtest::TFakeDrives;

}  // namespace

// An entry is the root and nine blanks, then " label" when the label is not empty, then a
// bracketed kind suffix; Fixed, Unknown and NoRootDir add no suffix, so with an empty label they
// leave only the root and its padding.
TEST(Drives, EntryTextByKind) {
    const std::string blanks(9, ' ');
    const struct {
        const char* Label;
        TDriveKind Kind;
        std::string Text;
    } cases[] = {
        {"SYSTEM", TDriveKind::Fixed, "/" + blanks + " SYSTEM"},
        {"", TDriveKind::Fixed, "/" + blanks},
        {"STICK", TDriveKind::Removable, "/" + blanks + " STICK (removable)"},
        {"", TDriveKind::Removable, "/" + blanks + " (removable)"},
        {"share", TDriveKind::Remote, "/" + blanks + " share (remote)"},
        {"", TDriveKind::CdRom, "/" + blanks + " (CD-ROM)"},
        {"DVD", TDriveKind::CdRom, "/" + blanks + " DVD (CD-ROM)"},
        {"", TDriveKind::RamDisk, "/" + blanks + " (RAM)"},
        {"x", TDriveKind::Unknown, "/" + blanks + " x"},
        {"", TDriveKind::NoRootDir, "/" + blanks},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveEntryText("/", c.Label, c.Kind), c.Text) << c.Label << ' ' << static_cast<int>(c.Kind);
}

// A nullopt label becomes an empty string in Labels, and Entries are worded as in DriveEntryText:
// "/mnt/backup" is followed by ten spaces (nine blanks plus the label's leading space) and "BACKUP
// (remote)".
TEST(Drives, BuildsRootsLabelsAndEntries) {
    TFakeDriveProvider provider({{"/", "SYSTEM", TDriveKind::Fixed},
                                 {"/media/cdrom", std::nullopt, TDriveKind::CdRom},
                                 {"/mnt/backup", "BACKUP", TDriveKind::Remote}});
    const auto list = BuildDriveList(provider);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Roots, (std::vector<std::string>{"/", "/media/cdrom", "/mnt/backup"}));
    EXPECT_EQ(list->Labels, (std::vector<std::string>{"SYSTEM", "", "BACKUP"}));
    EXPECT_EQ(list->Entries, (std::vector<std::string>{"/" + std::string(10, ' ') + "SYSTEM",
                                                       "/media/cdrom" + std::string(9, ' ') + " (CD-ROM)",
                                                       "/mnt/backup" + std::string(10, ' ') + "BACKUP (remote)"}));
}

// A provider with no roots gives a false result, not an empty list.
TEST(Drives, NoDrivesKeepsWhatTheCallerHas) {
    TFakeDriveProvider provider({});
    EXPECT_FALSE(BuildDriveList(provider));
}

// Octal escapes in the mount point are decoded: \040 is a space, \011 a tab and \134 a backslash.
// The one-field line yields no mount, so five lines give four, and the last line is read without a
// trailing newline.
TEST(Drives, ParsesMountTableEscapes) {
    const auto mounts = ParseMountTable(
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/My\\040Stick vfat rw 0 0\n"
        "/dev/sdc1 /mnt/tab\\011and\\134slash ext4 rw 0 0\n"
        "broken-line\n"
        "server:/export /mnt/nfs nfs4 rw 0 0");
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[1].MountPoint, "/media/My Stick");
    EXPECT_EQ(mounts[2].MountPoint, "/mnt/tab\tand\\slash");
    EXPECT_EQ(mounts[3].Device, "server:/export");
    EXPECT_EQ(mounts[3].FsType, "nfs4");
}

// Kernel, device, runtime, cgroup, snap and container mounts are dropped. A mount point listed
// twice appears once, at its first place: /home keeps that place but takes the later xfs line, and
// the second /dev/shm line adds nothing.
TEST(Drives, SelectsUserMountsRootFirst) {
    const auto selected = SelectDriveMounts(ParseMountTable(
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "overlay / overlay rw 0 0\n"
        "devtmpfs /dev devtmpfs rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
        "/dev/sdb1 /run/media/ann/STICK vfat rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
        "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "/dev/sda3 /home xfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"));
    std::vector<std::string> points;
    for (const auto& m : selected)
        points.push_back(m.MountPoint);
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/dev/shm", "/run/media/ann/STICK", "/tmp", "/home"}));
    EXPECT_EQ(selected[0].FsType, "overlay");
    EXPECT_EQ(selected[4].FsType, "xfs");  // the mount on top
}

// Empty files stand for device nodes; each partition folder sits inside its disk's folder beside
// that disk's removable flag, and sys/class/block holds a link to each.
class LinuxDrives : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qb-drives-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Dir = templ;
        for (const char* dev : {"dev/sda2", "dev/sda3", "dev/sdb1", "dev/sr0"})
            Write(dev, "");
        for (const char* point : {"mnt/usb", "mnt/cd", "mnt/share", "mnt/my disk", "mnt/ram", "mnt/ovl"})
            fs::create_directories(Dir + "/" + point);
        Write("hosts", "");  // a file bind-mounted over another: no drive
        fs::create_directories(Dir + "/by-label");
        fs::create_symlink("../dev/sdb1", Dir + "/by-label/STICK");
        // The escaped space in this link name is expected back as "BACKUP DISK".
        fs::create_symlink("../dev/sda3", Dir + "/by-label/BACKUP\\x20DISK");
        Write("sys/block/sda/removable", "0\n");
        Write("sys/block/sdb/removable", "1\n");
        Write("sys/block/sr0/removable", "1\n");
        for (const char* part : {"sda/sda2", "sda/sda3", "sdb/sdb1"}) {
            Write(std::string("sys/block/") + part + "/partition", "1\n");
            fs::create_directories(Dir + "/sys/class/block");
            fs::create_symlink("../../block/" + std::string(part),
                               Dir + "/sys/class/block/" + fs::path(part).filename().string());
        }
        // sr0 is a whole disk with no partition file, so its link points straight at the disk
        // folder.
        fs::create_symlink("../../block/sr0", Dir + "/sys/class/block/sr0");
        // proc, the overlay and the mount over the file hosts must not become roots; sda3 is
        // mounted twice, at "my disk" (written with \040) and over hosts.
        Write("mounts",
              "proc /proc proc rw 0 0\n" +
              Dir + "/dev/sda2 / ext4 rw 0 0\n" +
              Dir + "/dev/sdb1 " + Dir + "/mnt/usb vfat rw 0 0\n" +
              Dir + "/dev/sr0 " + Dir + "/mnt/cd iso9660 ro 0 0\n" +
              "nas:/export " + Dir + "/mnt/share nfs4 rw 0 0\n" +
              Dir + "/dev/sda3 " + Dir + "/mnt/my\\040disk ext4 rw 0 0\n" +
              "tmpfs " + Dir + "/mnt/ram tmpfs rw 0 0\n" +
              "overlay " + Dir + "/mnt/ovl overlay rw 0 0\n" +
              Dir + "/dev/sda3 " + Dir + "/hosts ext4 rw 0 0\n");
        // The members are the mount table, the label folder and the sys folder; a test may change
        // one, such as MountsFile, before making a provider.
        Sources = {Dir + "/mounts", Dir + "/by-label", Dir + "/sys"};
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = fs::path(Dir) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::string Dir;
    TDriveSources Sources;
};

// Roots follow mount-table order with the excluded mounts left out. The stick gets its label
// through its by-label link, while "/" and the CD have none. A path that is not a mount gives
// NoRootDir and no label.
TEST_F(LinuxDrives, RootsKindsAndLabelsFromTheSystemFiles) {
    TLinuxDriveProvider provider(Sources);
    const std::vector<std::string> roots = provider.ListRoots();
    EXPECT_EQ(roots, (std::vector<std::string>{"/", Dir + "/mnt/usb", Dir + "/mnt/cd", Dir + "/mnt/share",
                                               Dir + "/mnt/my disk", Dir + "/mnt/ram"}));
    const std::map<std::string, std::pair<TDriveKind, std::optional<std::string>>> expected = {
        {"/", {TDriveKind::Fixed, std::nullopt}},
        {Dir + "/mnt/usb", {TDriveKind::Removable, "STICK"}},
        {Dir + "/mnt/cd", {TDriveKind::CdRom, std::nullopt}},
        {Dir + "/mnt/share", {TDriveKind::Remote, std::nullopt}},
        {Dir + "/mnt/my disk", {TDriveKind::Fixed, "BACKUP DISK"}},
        {Dir + "/mnt/ram", {TDriveKind::RamDisk, std::nullopt}},
    };
    for (const auto& [root, facts] : expected) {
        EXPECT_EQ(provider.Kind(root), facts.first) << root;
        EXPECT_EQ(provider.VolumeLabel(root), facts.second) << root;
    }
    EXPECT_EQ(provider.Kind(Dir + "/mnt/elsewhere"), TDriveKind::NoRootDir);
    EXPECT_EQ(provider.VolumeLabel(Dir + "/mnt/elsewhere"), std::nullopt);

    const auto list = BuildDriveList(provider);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Entries[1], Dir + "/mnt/usb" + std::string(10, ' ') + "STICK (removable)");
    EXPECT_EQ(list->Labels[4], "BACKUP DISK");
}

// With no mount table the provider still lists "/".
TEST_F(LinuxDrives, UnreadableMountTableStillOffersTheRoot) {
    Sources.MountsFile = Dir + "/no-such-file";
    TLinuxDriveProvider provider(Sources);
    EXPECT_EQ(provider.ListRoots(), std::vector<std::string>{"/"});
}

// Only properties true on any machine are checked: "/" first, no duplicates, nothing under /proc
// or /sys, and no root of kind NoRootDir.
TEST(Drives, ThisMachine) {
    TLinuxDriveProvider provider;
    const std::vector<std::string> roots = provider.ListRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0], "/");
    EXPECT_EQ(std::set<std::string>(roots.begin(), roots.end()).size(), roots.size());
    for (const std::string& root : roots) {
        EXPECT_FALSE(root.starts_with("/proc") || root.starts_with("/sys")) << root;
        EXPECT_NE(provider.Kind(root), TDriveKind::NoRootDir) << root;
    }
}
