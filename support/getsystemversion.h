#pragma once
// One line describing the operating system, for bug reports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// What the Windows version query reports (OSVERSIONINFO[EX]A).
struct TVersionRecord {
    bool ExtendedAvailable = false;  // the EX record was accepted
    uint32_t PlatformId = 0;         // 0 Win32s, 1 95/98/Me, 2 NT family
    uint32_t Major = 0, Minor = 0;
    uint32_t Build = 0;              // only the low 16 bits mean anything
    std::string ServicePack;         // "Service Pack 2", or empty
    uint16_t SuiteMask = 0;          // EX record only
    uint8_t ProductType = 0;         // EX record only: 1 workstation, 2 DC, 3 server
};

// Everything the Windows description depends on, filled by a provider.
struct TVersionInputs {
    bool QuerySucceeded = false;  // false when even the basic record was refused
    TVersionRecord Record;
    // ProductOptions\ProductType from HKLM; nullopt when the key or value is
    // missing, unreadable or longer than its 80-byte buffer.
    std::optional<std::string> ProductOptions;
    bool HotfixQ246009Present = false;  // the NT 4 SP6a hotfix key opens
};

// Suite mask bits used by the edition names.
inline constexpr uint16_t SuiteEnterprise = 0x0002;
inline constexpr uint16_t SuiteDatacenter = 0x0080;
inline constexpr uint16_t SuitePersonal = 0x0200;
inline constexpr uint16_t SuiteBlade = 0x0400;

// E.g. "Microsoft Windows XP Professional Service Pack 2 (Build 2600)"; empty
// when the query failed or the platform is unknown. The trailing blanks of
// some forms are part of the text.
std::string DescribeWindowsVersion(const TVersionInputs& in);

// The running kernel, as uname() reports it.
struct TKernelInfo {
    std::string SysName;  // "Linux"
    std::string Release;  // "6.1.0-18-amd64"
    std::string Machine;  // "x86_64"
};

// Value of key in an os-release file (shell-style quotes and backslash
// escapes undone; the last assignment wins); nullopt when not assigned.
std::optional<std::string> OsReleaseValue(std::string_view osRelease, std::string_view key);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64" from the
// text of os-release (empty when there is none) and the kernel fields. The
// distribution is PRETTY_NAME, else NAME and VERSION. Empty when both parts
// are empty; control characters become blanks, so there is never a line break.
std::string ComposeSystemDescription(std::string_view osRelease, const TKernelInfo& kernel);

// The description of the running system (/etc/os-release, else
// /usr/lib/os-release, and uname()). Empty when nothing can be read; never throws.
std::string GetSystemVersion();

}  // namespace qb
