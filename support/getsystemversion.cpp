/*
 * Builds one line naming the operating system for a bug report. On Linux, GetSystemVersion reads
 * os-release, which OsReleaseValue and UnquoteShellValue parse, and uname, then
 * ComposeSystemDescription joins the two. DescribeWindowsVersion composes a Windows name from a
 * version record and registry product options passed in as plain data, in the order family,
 * edition, service pack and build. The composing functions only take their inputs and do not query
 * the system themselves.
 */
#include "support/getsystemversion.h"

#include "platform/inifile.h"

#include <sys/utsname.h>

#include <fstream>
#include <initializer_list>

namespace qb {

namespace {

// The 95/98/Me family; nothing for a version this table does not know.
std::string Windows9xName(const TVersionRecord& r) {
    if (r.Major != 4) return {};
    // A service pack text shorter than two characters gives '\0', which matches no letter below,
    // so no suffix is added.
    const char second = r.ServicePack.size() >= 2 ? r.ServicePack[1] : '\0';
    switch (r.Minor) {
    case 0: return std::string("Microsoft Windows 95 ") + (second == 'C' || second == 'B' ? "OSR2 " : "");
    case 10: return std::string("Microsoft Windows 98 ") + (second == 'A' ? "SE " : "");
    case 90: return "Microsoft Windows Millennium Edition";
    default: return {};
    }
}

std::string NtFamilyName(const TVersionRecord& r) {
    if (r.Major == 5 && r.Minor == 2) return "Microsoft Windows Server 2003 family, ";
    if (r.Major == 5 && r.Minor == 1) return "Microsoft Windows XP ";
    if (r.Major == 5 && r.Minor == 0) return "Microsoft Windows 2000 ";
    // Every major version of 4 or lower is named NT; a major above 5 gives an empty family name.
    if (r.Major <= 4) return "Microsoft Windows NT ";
    return {};
}

// Edition from the product type and suite mask of the extended record.
std::string NtEdition(const TVersionRecord& r) {
    const uint16_t suite = r.SuiteMask;
    // Product type 1 takes the workstation names and 3 the server names; any other type adds no
    // edition.
    if (r.ProductType == 1) {
        if (r.Major == 4) return "Workstation 4.0 ";
        return (suite & SuitePersonal) ? "Home Edition " : "Professional ";
    }
    if (r.ProductType != 3) return {};
    if (r.Major == 5 && r.Minor == 2) {
        if (suite & SuiteDatacenter) return "Datacenter Edition ";
        if (suite & SuiteEnterprise) return "Enterprise Edition ";
        // An exact comparison, unlike the bit tests around it: a mask with SuiteBlade and any
        // other bit falls through to Standard Edition.
        if (suite == SuiteBlade) return "Web Edition ";
        return "Standard Edition ";
    }
    if (r.Major == 5 && r.Minor == 0) {
        if (suite & SuiteDatacenter) return "Datacenter Server ";
        if (suite & SuiteEnterprise) return "Advanced Server ";
        return "Server ";
    }
    // Every product type 3 record with a major/minor pair other than the two above gets these 4.0
    // server names.
    return (suite & SuiteEnterprise) ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
}

// Edition from the registry's product options, for systems without the
// extended record.
std::string NtEditionFromProductOptions(std::string_view productType) {
    if (SameTextAscii(productType, "WINNT")) return "Workstation ";
    if (SameTextAscii(productType, "LANMANNT")) return "Server ";
    if (SameTextAscii(productType, "SERVERNT")) return "Advanced Server ";
    return {};
}

std::string ServicePackPiece(const TVersionInputs& in) {
    const TVersionRecord& r = in.Record;
    // Only the low 16 bits of Build are shown: 0x04000565 becomes "(Build 1381)".
    const std::string build = " (Build " + std::to_string(r.Build & 0xFFFF) + ")";
    // Service Pack 6a did not change the version record, only left this hotfix behind.
    if (r.Major == 4 && SameTextAscii(r.ServicePack, "Service Pack 6") && in.HotfixQ246009Present)
        return "Service Pack 6a" + build;
    return r.ServicePack + build;
}

// Pieces joined by sep, the empty ones left out.
std::string JoinNonEmpty(std::string_view sep, std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view p : pieces) {
        if (p.empty()) continue;
        // The separator goes only between kept pieces: {"Name", "", "1"} with " " gives "Name 1".
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

// A shell-style value as os-release writes it: quotes and escapes undone,
// ending at the first unquoted blank.
std::string UnquoteShellValue(std::string_view v) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (quote == '\'') {
            // Inside single quotes every character is taken as it is, backslashes included.
            if (c == '\'') quote = 0; else out += c;
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < v.size()) {
                const char n = v[i + 1];
                // Inside double quotes a backslash is dropped only before $, `, " or \: "a\"b"
                // gives a"b, while "a\nb" keeps the backslash as a\nb.
                if (n != '$' && n != '`' && n != '"' && n != '\\') out += c;
                out += n;
                ++i;
            } else if (c != '\\') {
                out += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            // Outside quotes a backslash takes the next character as it is; a lone backslash at
            // the very end is dropped.
            if (i + 1 < v.size()) out += v[++i];
        } else if (c == ' ' || c == '\t') {
            // An unquoted blank ends the value: NAME=Foo Bar yields just Foo, while NAME="Foo Bar"
            // yields Foo Bar.
            break;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReadSmallFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::string text(64 * 1024, '\0');  // os-release is a few hundred bytes
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount holds the bytes actually read, so the text shrinks to the file's size, at most 64
    // KiB.
    text.resize(static_cast<size_t>(f.gcount()));
    return text;
}

}  // namespace

std::string DescribeWindowsVersion(const TVersionInputs& in) {
    if (!in.QuerySucceeded) return {};
    const TVersionRecord& r = in.Record;
    switch (r.PlatformId) {
    case 0: return "Microsoft Win32s";
    case 1: return Windows9xName(r);
    case 2: break;
    default: return {};
    }
    std::string text = NtFamilyName(r);
    if (r.ExtendedAvailable) {
        text += NtEdition(r);
    } else {
        // Without the extended record or product options, only the family name is returned, with
        // no version or build.
        if (!in.ProductOptions) return text;
        text += NtEditionFromProductOptions(*in.ProductOptions);
        text += std::to_string(r.Major) + "." + std::to_string(r.Minor) + " ";
    }
    return text + ServicePackPiece(in);
}

std::optional<std::string> OsReleaseValue(std::string_view osRelease, std::string_view key) {
    std::optional<std::string> found;
    while (!osRelease.empty()) {
        const size_t eol = osRelease.find('\n');
        std::string_view line = TrimBlanks(osRelease.substr(0, eol));
        // When the last line has no newline, eol is npos and the whole remainder is consumed,
        // ending the loop.
        osRelease.remove_prefix(eol == std::string_view::npos ? osRelease.size() : eol + 1);
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
        if (TrimBlanks(line.substr(0, eq)) != key) continue;
        // The loop keeps going, so a key given twice yields its last value; a key that is present
        // but empty gives "", not nullopt.
        found = UnquoteShellValue(TrimBlanks(line.substr(eq + 1)));
    }
    return found;
}

std::string ComposeSystemDescription(std::string_view osRelease, const TKernelInfo& kernel) {
    // PRETTY_NAME is preferred; when it is empty or absent, NAME and VERSION are joined with a
    // blank instead.
    std::string distro = OsReleaseValue(osRelease, "PRETTY_NAME").value_or("");
    if (distro.empty()) {
        distro = JoinNonEmpty(" ", {OsReleaseValue(osRelease, "NAME").value_or(""),
                                    OsReleaseValue(osRelease, "VERSION").value_or("")});
    }
    const std::string kernelText = JoinNonEmpty(" ", {kernel.SysName, kernel.Release, kernel.Machine});
    std::string text = JoinNonEmpty(", ", {distro, kernelText});
    // The text ends up as one line of a mail body.
    for (char& c : text) {
        // Tabs, CR, LF and other control bytes become blanks, so a stray break in a value cannot
        // split the line.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return text;
}

std::string GetSystemVersion() {
    try {
        std::string osRelease = ReadSmallFile("/etc/os-release");
        // An empty /etc/os-release, whether missing or without bytes, falls back to
        // /usr/lib/os-release; when neither exists only the kernel part is described.
        if (osRelease.empty()) osRelease = ReadSmallFile("/usr/lib/os-release");
        TKernelInfo kernel;
        struct utsname u {};
        // When uname fails, the kernel fields stay empty and JoinNonEmpty leaves them out.
        if (uname(&u) == 0) {
            kernel.SysName = u.sysname;
            kernel.Release = u.release;
            kernel.Machine = u.machine;
        }
        return ComposeSystemDescription(osRelease, kernel);
    } catch (...) {
        // Any exception, e.g. from allocation, gives an empty description, which BugReportUrl
        // takes as no operating system block.
        return {};
    }
}

}  // namespace qb
