/*
 * Builds the Linux drive list from mount-table text. Each line's first three fields are parsed and
 * unescaped, kernel and system mounts are dropped, and a label (from the by-label links) and a
 * kind (from the file system type or the disk's removable flag) are found for each remaining mount
 * point. TLinuxDriveProvider reads its mounts file on the first ListRoots or FindMount call and
 * keeps the selection in FMounts; ListRoots, FindMount, VolumeLabel and Kind all work from that
 * copy, so a later change to the table is not seen by the same provider. BuildDriveList asks for
 * all roots first, then each root's label, then each root's kind, and joins them into display
 * text. Every file location comes from TDriveSources.
 */
#include "discovery/drives.h"

#include "platform/readfile.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/pathprefix.h"
#include "platform/safefile.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

// Kernel and system file systems: nothing a user edits lives there. An
// overlay is a container's root; it is offered only as "/".
constexpr std::string_view PseudoFsTypes[] = {
    "proc",      "sysfs",     "devtmpfs",   "devpts",      "cgroup",  "cgroup2",
    "securityfs", "debugfs",  "tracefs",    "configfs",    "pstore",  "bpf",
    "mqueue",    "hugetlbfs", "fusectl",    "binfmt_misc", "autofs",  "efivarfs",
    "rpc_pipefs", "nsfs",     "selinuxfs",  "nfsd",        "overlay", "squashfs",
    "fuse.portal", "fuse.lxcfs"};

// Types whose files live on another machine; Kind checks this list before the CD, RAM and
// removable tests.
constexpr std::string_view RemoteFsTypes[] = {
    "nfs",   "nfs4",  "cifs",      "smb3",           "smbfs",  "sshfs",       "fuse.sshfs",
    "9p",    "afs",   "ceph",      "glusterfs",      "fuse.glusterfs", "davfs", "fuse.rclone",
    "fuse.gvfsd-fuse", "lustre", "ncpfs"};

// Linear search; the array size is deduced, so adding a name to either list needs no other change.
template <size_t N>
bool IsOneOf(std::string_view value, const std::string_view (&list)[N]) {
    return std::ranges::find(list, value) != std::end(list);
}

bool IsRamFs(std::string_view type) { return type == "tmpfs" || type == "ramfs"; }

// The order of tests matters. "/" is kept before the type test, so an overlay root stays while any
// other overlay goes. /dev/shm is kept before the /dev test, which would otherwise drop it. A
// pseudo type is dropped wherever it is mounted.
bool IsUserMount(const TMountEntry& mount) {
    if (mount.MountPoint == "/")
        return true;
    if (IsOneOf(mount.FsType, PseudoFsTypes))
        return false;
    const std::string_view point = mount.MountPoint;
    if (IsAtOrUnder(point, "/dev/shm"))
        return true;
    if (IsAtOrUnder(point, "/proc") || IsAtOrUnder(point, "/sys") || IsAtOrUnder(point, "/dev"))
        return false;
    // /run holds the system's runtime state in RAM; media mounted under it stay.
    return !(IsAtOrUnder(point, "/run") && IsRamFs(mount.FsType));
}

int OctalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }
// Returns -1 for anything that is not a hex digit, and callers test for that.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 lowers ASCII 'A'..'F' to 'a'..'f', so both cases map to 10..15.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The mount table writes blank, tab, newline and backslash as \ooo.
std::string UnescapeOctal(std::string_view field) {
    // An escape is taken only when exactly three octal digits follow the backslash; any other
    // backslash is copied as it is. For example, "\040" gives 4*8+0 = 32, a blank, and the index
    // skips the three digits.
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const bool escape = field[i] == '\\' && i + 3 < field.size() && OctalDigit(field[i + 1]) >= 0 &&
                            OctalDigit(field[i + 2]) >= 0 && OctalDigit(field[i + 3]) >= 0;
        if (!escape) {
            out.push_back(field[i]);
            continue;
        }
        out.push_back(static_cast<char>(OctalDigit(field[i + 1]) * 64 + OctalDigit(field[i + 2]) * 8 +
                                        OctalDigit(field[i + 3])));
        i += 3;
    }
    return out;
}

// udev names the by-label links with \xHH for blanks, slashes and the like.
std::string UnescapeHex(std::string_view name) {
    // Only the form backslash, 'x', two hex digits is replaced, for example "\x20" becomes a
    // blank. A backslash that does not start that form is copied.
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

// Gives nothing when the file cannot be read, unlike an empty value, which means the file is there
// but empty.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return std::nullopt;
    return bytes;
}

// The device node behind a mount, links resolved; nothing for "tmpfs",
// "server:/share" and other sources that are not paths.
std::optional<fs::path> DeviceNode(const TMountEntry& mount) {
    if (!mount.Device.starts_with('/'))
        return std::nullopt;
    std::error_code error;
    // canonical needs the path to exist, so a device link that is gone also gives nothing. A
    // /dev/disk/... link resolves to its /dev node, which VolumeLabel compares against.
    fs::path node = fs::canonical(mount.Device, error);
    if (error)
        return std::nullopt;
    return node;
}

// Removable media flag of the disk that holds the device (a partition's
// flag is its disk's).
std::optional<bool> IsRemovableDevice(const fs::path& node, const std::string& sysDir) {
    std::error_code error;
    // The class/block entry is a link into the device tree. For a partition such as sda1 it
    // resolves into its disk's folder (…/sda/sda1), which holds a "partition" file, so the
    // parent's name (sda) picks sysDir/block/sda/removable. If exists fails, it returns false and
    // the entry is treated as a whole disk.
    const fs::path entry = fs::canonical(fs::path(sysDir) / "class/block" / node.filename(), error);
    if (error)
        return std::nullopt;
    const fs::path disk =
        fs::exists(entry / "partition", error) ? entry.parent_path().filename() : entry.filename();
    const auto flag = ReadWholeFile((fs::path(sysDir) / "block" / disk / "removable").string());
    if (!flag)
        return std::nullopt;
    // Only a flag starting with '1' counts as removable. A missing flag file gives nothing, and
    // Kind then reports Unknown.
    return flag->starts_with('1');
}

}  // namespace

std::vector<TMountEntry> ParseMountTable(std::string_view text) {
    std::vector<TMountEntry> mounts;
    // The text is copied into the stream.
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // A line needs at least three fields. Shorter lines are skipped, and the options and later
        // fields are ignored.
        if (fields >> device >> point >> type)
            mounts.push_back({UnescapeOctal(device), UnescapeOctal(point), UnescapeOctal(type)});
    }
    return mounts;
}

// The result keeps the order in which mount points first appear. A point seen again keeps its
// first position but takes the later entry. The table's own "/" replaces the placeholder in the
// same way.
std::vector<TMountEntry> SelectDriveMounts(const std::vector<TMountEntry>& mounts) {
    std::vector<TMountEntry> selected;
    selected.push_back({"", "/", ""});  // "/" leads even if the table forgot it
    for (const TMountEntry& mount : mounts) {
        if (!IsUserMount(mount))
            continue;
        auto same = std::find_if(selected.begin(), selected.end(), [&](const TMountEntry& m) {
            return m.MountPoint == mount.MountPoint;
        });
        if (same != selected.end())
            *same = mount;  // mounted over: the later mount is what is seen
        else
            selected.push_back(mount);
    }
    return selected;
}

TLinuxDriveProvider::TLinuxDriveProvider(TDriveSources sources) : FSources(std::move(sources)) {}

// Only the selection is cached. Whether each mount point is a directory is checked again on every
// call. A missing or unreadable mounts file leaves only the "/" placeholder.
std::vector<std::string> TLinuxDriveProvider::ListRoots() {
    if (!FMounts) {
        const auto text = ReadWholeFile(FSources.MountsFile);
        FMounts = SelectDriveMounts(ParseMountTable(text.value_or("")));
    }
    std::vector<std::string> roots;
    for (const TMountEntry& mount : *FMounts)
        if (DirectoryExists(mount.MountPoint))
            roots.push_back(mount.MountPoint);
    return roots;
}

// The pointer points into FMounts, which is filled only once, so it stays valid for the provider's
// lifetime.
const TMountEntry* TLinuxDriveProvider::FindMount(const std::string& root) {
    if (!FMounts)
        ListRoots();
    for (const TMountEntry& mount : *FMounts)
        if (mount.MountPoint == root)
            return &mount;
    return nullptr;
}

// Each link in the by-label folder is resolved and compared with the mount's device node, and the
// first match gives the label. The directory's order is not fixed, so with two labels for one node
// either may win. An iteration error ends the search with no label. The placeholder "/" has no
// device, so it never gets a label.
std::optional<std::string> TLinuxDriveProvider::VolumeLabel(const std::string& root) {
    const TMountEntry* mount = FindMount(root);
    if (!mount)
        return std::nullopt;
    const auto node = DeviceNode(*mount);
    if (!node)
        return std::nullopt;
    std::error_code error;
    for (fs::directory_iterator it(FSources.ByLabelDir, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code linkError;
        if (fs::canonical(it->path(), linkError) == *node && !linkError)
            return UnescapeHex(it->path().filename().string());
    }
    return std::nullopt;
}

// The order decides the kind. An unknown or vanished root is NoRootDir; then come the remote
// types, the optical types and the RAM types; only then is the disk's removable flag read. The
// placeholder "/" has no type and no device, so it ends as Unknown.
TDriveKind TLinuxDriveProvider::Kind(const std::string& root) {
    const TMountEntry* mount = FindMount(root);
    if (!mount || !DirectoryExists(root))
        return TDriveKind::NoRootDir;
    const std::string_view type = mount->FsType;
    if (IsOneOf(type, RemoteFsTypes))
        return TDriveKind::Remote;
    if (type == "iso9660" || type == "udf")
        return TDriveKind::CdRom;
    if (IsRamFs(type))
        return TDriveKind::RamDisk;
    if (const auto node = DeviceNode(*mount))
        if (const auto removable = IsRemovableDevice(*node, FSources.SysDir))
            return *removable ? TDriveKind::Removable : TDriveKind::Fixed;
    return TDriveKind::Unknown;
}

std::string DriveEntryText(std::string_view root, std::string_view label, TDriveKind kind) {
    std::string text(root);
    // Nine blanks always follow the root, and a label gets one more before it. For example,
    // "/media/usb", "DATA" and Removable give "/media/usb" + 9 blanks + " DATA (removable)".
    // Fixed, Unknown and NoRootDir add no suffix.
    text.append(9, ' ');
    if (!label.empty())
        text.append(" ").append(label);
    switch (kind) {
        case TDriveKind::Removable: text += " (removable)"; break;
        case TDriveKind::Remote: text += " (remote)"; break;
        case TDriveKind::CdRom: text += " (CD-ROM)"; break;
        case TDriveKind::RamDisk: text += " (RAM)"; break;
        case TDriveKind::Fixed:
        case TDriveKind::Unknown:
        case TDriveKind::NoRootDir: break;
    }
    return text;
}

std::optional<TDriveList> BuildDriveList(IDriveProvider& provider) {
    TDriveList list;
    list.Roots = provider.ListRoots();
    // Nothing is returned only when there are no roots at all. A list with roots is always
    // returned, even when its labels are empty.
    if (list.Roots.empty())
        return std::nullopt;
    // Labels and Entries are filled index for index with Roots; a root without a label gets an
    // empty string.
    for (const std::string& root : list.Roots)
        list.Labels.push_back(provider.VolumeLabel(root).value_or(""));
    // Kind is asked for each root here, so a root whose folder is gone by now shows with no
    // suffix.
    for (size_t i = 0; i < list.Roots.size(); ++i)
        list.Entries.push_back(DriveEntryText(list.Roots[i], list.Labels[i], provider.Kind(list.Roots[i])));
    return list;
}

}  // namespace qb
