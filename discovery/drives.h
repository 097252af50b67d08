#pragma once
// Mounted volumes offered as the drives of the drive box: the root "/" first,
// then every mount that holds user files. Kernel file systems are left out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class TDriveKind { Removable, Fixed, Remote, CdRom, RamDisk, Unknown, NoRootDir };

class IDriveProvider {
public:
    virtual ~IDriveProvider() = default;
    // Roots in the system's order; empty when they cannot be obtained.
    virtual std::vector<std::string> ListRoots() = 0;
    // The volume's label, or nothing when it has none or it cannot be read.
    virtual std::optional<std::string> VolumeLabel(const std::string& root) = 0;
    virtual TDriveKind Kind(const std::string& root) = 0;
};

// One line of the mount table.
struct TMountEntry {
    std::string Device;
    std::string MountPoint;
    std::string FsType;
};

// Parses /proc/self/mounts text; \040 style escapes are decoded.
std::vector<TMountEntry> ParseMountTable(std::string_view text);

// The mounts to offer, in table order with "/" moved first; a mount point
// mounted over again appears once, with the entry that is on top.
std::vector<TMountEntry> SelectDriveMounts(const std::vector<TMountEntry>& mounts);

// Where the Linux provider reads its facts; tests point it at fixture files.
struct TDriveSources {
    std::string MountsFile = "/proc/self/mounts";
    std::string ByLabelDir = "/dev/disk/by-label";  // links named by label, to the devices
    std::string SysDir = "/sys";                    // class/block/<dev>, block/<disk>/removable
};

class TLinuxDriveProvider : public IDriveProvider {
public:
    explicit TLinuxDriveProvider(TDriveSources sources = {});
    // Only mount points that are folders are listed (files can be bind-mounted too).
    std::vector<std::string> ListRoots() override;
    std::optional<std::string> VolumeLabel(const std::string& root) override;
    TDriveKind Kind(const std::string& root) override;

private:
    const TMountEntry* FindMount(const std::string& root);

    TDriveSources FSources;
    std::optional<std::vector<TMountEntry>> FMounts;  // read once, on first use
};

// The drive box's text for one drive: the root, nine blanks, " " + label when
// there is one, and a suffix by kind.
std::string DriveEntryText(std::string_view root, std::string_view label, TDriveKind kind);

struct TDriveList {
    std::vector<std::string> Roots;
    std::vector<std::string> Labels;   // empty where a drive has no readable label
    std::vector<std::string> Entries;  // DriveEntryText of each drive
};

// Everything the drive box shows; nothing when the provider reports no
// drives, so that the caller keeps what it had.
std::optional<TDriveList> BuildDriveList(IDriveProvider& provider);

}  // namespace qb
