/*
 * Pins the text DescribeWindowsVersion builds from a TVersionInputs record, and the text
 * ComposeSystemDescription builds from os-release text plus kernel fields. Three helpers fill
 * TVersionInputs for a query that succeeded. NtEx gives the extended record with suite mask and
 * product type. NtBasic gives the basic record, where only ProductOptions can name the edition.
 * Other gives any platform id. Each table of TCase rows goes through ExpectAll, which compares
 * whole strings. The last test runs GetSystemVersion on the current machine and pins only its
 * uname tail and the absence of line breaks.
 */
#include "support/getsystemversion.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace qb;

namespace {

// An NT-family system that accepted the extended record.
TVersionInputs NtEx(uint32_t major, uint32_t minor, uint32_t build, std::string sp, uint8_t productType,
                    uint16_t suite, bool hotfix = false) {
    TVersionInputs in;
    in.QuerySucceeded = true;
    // The braces follow the declaration order of the record: extended flag, platform id 2 for the
    // NT family, major, minor, build, service-pack text, suite mask, product type. Reordering the
    // fields of the record would silently shift these values.
    in.Record = {true, 2, major, minor, build, std::move(sp), suite, productType};
    in.HotfixQ246009Present = hotfix;
    return in;
}

// An NT-family system with only the basic record; the edition comes from the registry.
TVersionInputs NtBasic(uint32_t major, uint32_t minor, uint32_t build, std::string sp,
                       std::optional<std::string> productOptions, bool hotfix = false) {
    TVersionInputs in;
    in.QuerySucceeded = true;
    // The basic record carries zeros for suite mask and product type, so the edition word can only
    // come from ProductOptions.
    in.Record = {false, 2, major, minor, build, std::move(sp), 0, 0};
    // std::nullopt stands for a registry value that could not be read; the rows below expect the
    // description to stop right after the family name in that case.
    in.ProductOptions = std::move(productOptions);
    in.HotfixQ246009Present = hotfix;
    return in;
}

// Builds a successful query for any platform id, as either a basic or an extended record. The
// build is fixed at 950 and appears in none of these rows' expected text. Suite mask and product
// type stay zero.
TVersionInputs Other(uint32_t platform, uint32_t major, uint32_t minor, std::string sp, bool extended) {
    TVersionInputs in;
    in.QuerySucceeded = true;
    in.Record = {extended, platform, major, minor, 950, std::move(sp), 0, 0};
    return in;
}

// One table row: a label printed on failure, the inputs, and the exact expected text, including
// its trailing and doubled blanks.
struct TCase {
    const char* What;
    TVersionInputs In;
    std::string Expected;
};

// Every row runs through DescribeWindowsVersion with a non-fatal check, so one mismatch does not
// hide later ones.
void ExpectAll(const std::vector<TCase>& cases) {
    for (const TCase& c : cases)
        EXPECT_EQ(DescribeWindowsVersion(c.In), c.Expected) << c.What;
}

}  // namespace

// Strings are compared whole. The double blank left by an empty service pack and the trailing
// blank after the 9x names are part of what is pinned.
TEST(DescribeWindowsVersion, KnownSystems) {
    // In the "build high bits" row, 0x05000893 is reported as build 2195, which is its lower bits
    // 0x0893 (8 x 256 + 9 x 16 + 3). The bits above them are dropped.
    ExpectAll({
        {"XP Pro SP2", NtEx(5, 1, 2600, "Service Pack 2", 1, 0x0000),
         "Microsoft Windows XP Professional Service Pack 2 (Build 2600)"},
        {"XP Home, no SP", NtEx(5, 1, 2600, "", 1, 0x0200), "Microsoft Windows XP Home Edition  (Build 2600)"},
        {"2003 Web", NtEx(5, 2, 3790, "", 3, 0x0400),
         "Microsoft Windows Server 2003 family, Web Edition  (Build 3790)"},
        {"2000 Datacenter", NtEx(5, 0, 2195, "Service Pack 4", 3, 0x0082),
         "Microsoft Windows 2000 Datacenter Server Service Pack 4 (Build 2195)"},
        {"NT4 SP6a", NtEx(4, 0, 1381, "Service Pack 6", 1, 0, true),
         "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
        {"NT4 LANMANNT", NtBasic(4, 0, 1381, "Service Pack 5", "LANMANNT"),
         "Microsoft Windows NT Server 4.0 Service Pack 5 (Build 1381)"},
        {"NT4 no ProductOptions", NtBasic(4, 0, 1381, "Service Pack 5", std::nullopt), "Microsoft Windows NT "},
        {"Windows 7", NtEx(6, 1, 7601, "Service Pack 1", 1, 0x0000), "Professional Service Pack 1 (Build 7601)"},
        {"Server 2008", NtEx(6, 0, 6001, "Service Pack 1", 3, 0x0000), "Server 4.0 Service Pack 1 (Build 6001)"},
        {"2000 DC, build high bits", NtEx(5, 0, 0x05000893, "Service Pack 4", 2, 0),
         "Microsoft Windows 2000 Service Pack 4 (Build 2195)"},
        {"98 SE", Other(1, 4, 10, " A", false), "Microsoft Windows 98 SE "},
        {"98 SE ex", Other(1, 4, 10, " A", true), "Microsoft Windows 98 SE "},
        {"95 OSR2", Other(1, 4, 0, " B", false), "Microsoft Windows 95 OSR2 "},
        {"95 OSR2 ex", Other(1, 4, 0, " B", true), "Microsoft Windows 95 OSR2 "},
        {"Me", Other(1, 4, 90, "", false), "Microsoft Windows Millennium Edition"},
        {"Me ex", Other(1, 4, 90, "", true), "Microsoft Windows Millennium Edition"},
        {"Win32s", Other(0, 1, 30, "", false), "Microsoft Win32s"},
        {"Win32s ex", Other(0, 3, 11, "x", true), "Microsoft Win32s"},
    });
}

// On platform 1 the service-pack text decides the OSR2 and SE markers. Only a blank followed by
// upper-case B or C on 95, or upper-case A on 98, adds the marker. A lower-case letter or a letter
// without the leading blank adds nothing. Minor 3 under major 4, and major 5, give an empty
// string.
TEST(DescribeWindowsVersion, Windows9xMarkers) {
    ExpectAll({
        {"95 plain", Other(1, 4, 0, "", false), "Microsoft Windows 95 "},
        {"95 OSR2 C", Other(1, 4, 0, " C", false), "Microsoft Windows 95 OSR2 "},
        {"95 lower-case c", Other(1, 4, 0, " c", false), "Microsoft Windows 95 "},
        {"95 marker first", Other(1, 4, 0, "B", false), "Microsoft Windows 95 "},
        {"98 plain", Other(1, 4, 10, "", false), "Microsoft Windows 98 "},
        {"98 lower-case a", Other(1, 4, 10, " a", false), "Microsoft Windows 98 "},
        {"unknown 9x minor", Other(1, 4, 3, " A", false), ""},
        {"unknown 9x major", Other(1, 5, 0, "", false), ""},
    });
}

// With the extended record, product type and suite mask choose the edition. The 6a suffix needs
// major 4, the text "Service Pack 6" ignoring case, and the hotfix flag; the output then spells
// "Service Pack 6a" in fixed case. For 5.2 servers, 0x0082 wins over 0x0002. 0x0400 gives Web only
// when no other bit is set: 0x0410 gives Standard. Product type 2 adds no edition word.
TEST(DescribeWindowsVersion, EditionsFromExtendedRecord) {
    ExpectAll({
        {"NT4 SP6 without hotfix", NtEx(4, 0, 1381, "Service Pack 6", 1, 0),
         "Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)"},
        {"SP6 compared ignoring case", NtEx(4, 0, 1381, "service PACK 6", 1, 0, true),
         "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
        {"hotfix matters on NT4 only", NtEx(5, 0, 2195, "Service Pack 6", 1, 0, true),
         "Microsoft Windows 2000 Professional Service Pack 6 (Build 2195)"},
        {"hotfix needs SP6", NtEx(4, 0, 1381, "Service Pack 5", 1, 0, true),
         "Microsoft Windows NT Workstation 4.0 Service Pack 5 (Build 1381)"},
        {"XP Home with more bits", NtEx(5, 1, 2600, "", 1, 0x0300), "Microsoft Windows XP Home Edition  (Build 2600)"},
        {"2003 Datacenter before Enterprise", NtEx(5, 2, 3790, "", 3, 0x0082),
         "Microsoft Windows Server 2003 family, Datacenter Edition  (Build 3790)"},
        {"2003 Enterprise", NtEx(5, 2, 3790, "Service Pack 1", 3, 0x0002),
         "Microsoft Windows Server 2003 family, Enterprise Edition Service Pack 1 (Build 3790)"},
        {"2003 Web with another bit is Standard", NtEx(5, 2, 3790, "", 3, 0x0410),
         "Microsoft Windows Server 2003 family, Standard Edition  (Build 3790)"},
        {"2003 Standard", NtEx(5, 2, 3790, "", 3, 0x0000),
         "Microsoft Windows Server 2003 family, Standard Edition  (Build 3790)"},
        {"2000 Advanced Server", NtEx(5, 0, 2195, "", 3, 0x0002),
         "Microsoft Windows 2000 Advanced Server  (Build 2195)"},
        {"2000 Server", NtEx(5, 0, 2195, "", 3, 0x0400), "Microsoft Windows 2000 Server  (Build 2195)"},
        {"NT4 Enterprise", NtEx(4, 0, 1381, "Service Pack 6", 3, 0x0002),
         "Microsoft Windows NT Server 4.0, Enterprise Edition Service Pack 6 (Build 1381)"},
        {"domain controller has no edition", NtEx(5, 2, 3790, "", 2, 0x0002),
         "Microsoft Windows Server 2003 family,  (Build 3790)"},
        {"5.3 has no family name", NtEx(5, 3, 100, "", 2, 0), " (Build 100)"},
    });
}

// Without the extended record, ProductOptions is matched ignoring case: WINNT gives Workstation,
// LANMANNT gives Server, and SERVERNT gives Advanced Server. Any other value, the empty string
// included, adds no edition word. The hotfix still turns Service Pack 6 into 6a here.
TEST(DescribeWindowsVersion, EditionsFromProductOptions) {
    ExpectAll({
        {"WINNT, any case", NtBasic(4, 0, 1381, "", "winnt"), "Microsoft Windows NT Workstation 4.0  (Build 1381)"},
        {"SERVERNT", NtBasic(4, 0, 1381, "Service Pack 3", "SERVERNT"),
         "Microsoft Windows NT Advanced Server 4.0 Service Pack 3 (Build 1381)"},
        {"LanManNt, 3.51", NtBasic(3, 51, 1057, "", "LanManNt"), "Microsoft Windows NT Server 3.51  (Build 1057)"},
        {"unknown value", NtBasic(4, 0, 1381, "Service Pack 5", "Terminal"),
         "Microsoft Windows NT 4.0 Service Pack 5 (Build 1381)"},
        {"empty value", NtBasic(4, 0, 1381, "", ""), "Microsoft Windows NT 4.0  (Build 1381)"},
        {"SP6 without hotfix", NtBasic(4, 0, 1381, "Service Pack 6", "WINNT"),
         "Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)"},
        {"SP6 with hotfix", NtBasic(4, 0, 1381, "Service Pack 6", "WINNT", true),
         "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
        {"missing value ends early, 2000", NtBasic(5, 0, 2195, "Service Pack 1", std::nullopt),
         "Microsoft Windows 2000 "},
    });
}

// An empty string is expected for platform ids 3 and 0x102, and whenever QuerySucceeded is false.
TEST(DescribeWindowsVersion, NothingKnown) {
    TVersionInputs failed = NtEx(5, 1, 2600, "Service Pack 2", 1, 0);
    // Only the flag changes, so the record alone would describe XP Professional. The empty result
    // shows that the flag by itself decides.
    failed.QuerySucceeded = false;
    TVersionInputs failedWin32s = Other(0, 1, 30, "", false);
    failedWin32s.QuerySucceeded = false;
    ExpectAll({
        {"platform 3", Other(3, 5, 0, "", true), ""},
        {"platform 0x102", Other(0x102, 5, 0, "", true), ""},
        {"query failed", failed, ""},
        {"query failed, Win32s record", failedWin32s, ""},
    });
}

// The expected text is PRETTY_NAME, or NAME and VERSION joined by a blank when PRETTY_NAME is
// absent or empty. A comma and blank follow, then the kernel's three fields joined by blanks, with
// empty fields dropped. If either half is missing, no separator is left behind.
TEST(SystemDescription, ComposedFromOsReleaseAndKernel) {
    const TKernelInfo linux{"Linux", "6.1.0-18-amd64", "x86_64"};
    const struct {
        const char* What;
        std::string OsRelease;
        TKernelInfo Kernel;
        std::string Expected;
    } cases[] = {
        {"Debian",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
         "VERSION=\"12 (bookworm)\"\nID=debian\n",
         linux, "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64"},
        {"no PRETTY_NAME", "NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", linux,
         "Fedora 39 (Workstation Edition), Linux 6.1.0-18-amd64 x86_64"},
        {"empty PRETTY_NAME", "PRETTY_NAME=\"\"\nNAME='Arch Linux'\n", linux, "Arch Linux, Linux 6.1.0-18-amd64 x86_64"},
        {"no os-release", "", linux, "Linux 6.1.0-18-amd64 x86_64"},
        {"no kernel", "PRETTY_NAME=Alpine\n", {}, "Alpine"},
        {"nothing", "", {}, ""},
        {"only unrelated keys", "ID=debian\n# PRETTY_NAME=\"x\"\n", {"Linux", "", "aarch64"}, "Linux aarch64"},
        {"escapes", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME \\n\"\n", {}, "Say \"hi\" \\ $HOME \\n"},
        {"mixed quoting, CR LF", "PRETTY_NAME=My\\ OS' 1.0'\" (x)\"\r\n", {}, "My OS 1.0 (x)"},
        {"last assignment wins", "PRETTY_NAME=Old\n  PRETTY_NAME = \"New\"  \n", {}, "New"},
        {"unquoted blank ends the value", "PRETTY_NAME=Foo Bar\n", {}, "Foo"},
        {"no line break", "PRETTY_NAME='A\tB'\n", {"Linux", "6.1\n", "x86_64\r"}, "A B, Linux 6.1  x86_64 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeSystemDescription(c.OsRelease, c.Kernel), c.Expected) << c.What;
}

// Only the tail is pinned, because the distribution part depends on the machine. The kernel part
// must equal the uname fields joined by blanks.
TEST(SystemDescription, DescribesThisMachine) {
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    const std::string text = GetSystemVersion();
    const std::string kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    // This must run first: substr with a start past the end would throw instead of failing the
    // check.
    ASSERT_GE(text.size(), kernel.size());
    EXPECT_EQ(text.substr(text.size() - kernel.size()), kernel);
    // No CR or LF may remain anywhere in the text, whichever source it came from.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}
