/*
 * Checks TIniFile against profile-style rules. FromText parses text into sections and keys, and
 * ReadString and its typed forms look names up ignoring case, falling back to the given default.
 * WriteString and its typed forms change an existing key at its first occurrence, or add a new one
 * after the section's last key line. ToText renders the result and leaves every line it did not
 * write byte for byte. Save and Load round-trip through a real file.
 */
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qb;

// Section and key names match ignoring case. Blanks around names and values are trimmed. One
// matching pair of quotes is removed while the blanks inside are kept, and an unmatched quote
// stays in the value. Only the first '=' splits the line, so "a=b" survives as the value.
TEST(IniFile, ReadsByTheProfileRules) {
    TIniFile ini = TIniFile::FromText(
        "[Main]\r\n"
        "  Mask =  *.htm*  \r\n"
        "Quoted=\"  a b  \"\r\n"
        "Single='x'\r\n"
        "Half=\"x\r\n"
        "Empty=\r\n"
        "Eq=a=b\r\n"
        "[other]\n"
        "k=v\n");
    EXPECT_EQ(ini.ReadString("main", "MASK", "d"), "*.htm*");
    EXPECT_EQ(ini.ReadString("MAIN", "Quoted", "d"), "  a b  ");
    EXPECT_EQ(ini.ReadString("Main", "Single", "d"), "x");
    EXPECT_EQ(ini.ReadString("Main", "Half", "d"), "\"x");
    EXPECT_EQ(ini.ReadString("Main", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Main", "Eq", "d"), "a=b");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Nope", "k", "d"), "d");
    EXPECT_EQ(ini.ReadString("OTHER", "K", "d"), "v");
}

// A longer value is cut to 2047 characters rather than refused.
TEST(IniFile, CapsValuesAt2047Characters) {
    TIniFile ini = TIniFile::FromText("[S]\nLong=" + std::string(3000, 'x') + "\n");
    EXPECT_EQ(ini.ReadString("S", "Long", "").size(), 2047u);
}

// ReadInteger accepts an optional sign, surrounding blanks, and a 0x or 0X prefix with hex digits
// in either case. Trailing letters, a fraction, a bare prefix, an empty value and 99999999999 all
// give the default, here -1.
TEST(IniFile, IntegersDecimalAndHex) {
    const std::pair<const char*, long long> cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {" 42 ", 42}, {"0x1F", 31}, {"0XfF", 255},
        {"0x", -1}, {"12a", -1}, {"", -1}, {"abc", -1}, {"1.5", -1}, {"0xG", -1}, {"99999999999", -1},
    };
    for (auto [text, expected] : cases) {
        TIniFile ini = TIniFile::FromText(std::string("[S]\nN=") + text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "N", -1), expected) << '"' << text << '"';
    }
    // ReadBool gives false for 0 and true for 1 and 5. For "yes" the expectation equals the
    // default passed, true. A missing key returns the default.
    TIniFile ini = TIniFile::FromText("[S]\nB0=0\nB1=1\nB5=5\nBx=yes\n");
    EXPECT_FALSE(ini.ReadBool("S", "B0", true));
    EXPECT_TRUE(ini.ReadBool("S", "B1", false));
    EXPECT_TRUE(ini.ReadBool("S", "B5", false));
    EXPECT_TRUE(ini.ReadBool("S", "Bx", true));
    EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
}

TEST(IniFile, WritesInPlaceOrAppends) {
    TIniFile ini = TIniFile::FromText("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // The existing x is rewritten in place and keeps its stored lower-case name. The new w goes
    // after y, the last key of [A]. The new section [C] is appended after a blank line.
    ini.WriteString("a", "X", "9");
    ini.WriteInteger("A", "w", 4);
    ini.WriteBool("C", "flag", true);
    EXPECT_EQ(ini.ToText(), "[A]\nx=9\ny=2\nw=4\n[B]\nz=3\n\n[C]\nflag=1\n");
    // Sections and keys keep file order for whoever walks them.
    ASSERT_EQ(ini.Sections().size(), 3u);
    EXPECT_EQ(ini.Sections()[0].Keys[2].Name, "w");
}

// Each case writes one existing key and one new key into Main. It checks the whole text, then
// reparses it to confirm both values read back and that [Other] reads as before.
TEST(IniFile, WritingKeepsEveryLineItDoesNotOwn) {
    struct TCase {
        const char* Name;
        std::string Before;
        std::string After;
    };
    const TCase cases[] = {
        {"comments, stray keys, other sections",
         "; written by hand\nstray=before any section\n\n[Other]\n  Spaced  =  as typed  \n"
         "; about Main\n[Main]\nMask=*.htm\n# note\nMask=second copy\nnot a key line\n\n"
         "[Tail]\nz = 1\n",
         "; written by hand\nstray=before any section\n\n[Other]\n  Spaced  =  as typed  \n"
         "; about Main\n[Main]\nMask=*.txt\n# note\nMask=second copy\nFontSize=12\nnot a key line\n\n"
         "[Tail]\nz = 1\n"},
        {"CR LF ends and no end on the last line",
         "[Other]\r\na=1\r\n[Main]\r\nMask=x",
         "[Other]\r\na=1\r\n[Main]\r\nMask=*.txt\r\nFontSize=12\r\n"},
        {"header last, without a line end",
         "top=1\n[Main]",
         "top=1\n[Main]\nMask=*.txt\nFontSize=12\n"},
        {"section missing",
         "; only a comment",
         "; only a comment\n\n[Main]\nMask=*.txt\nFontSize=12\n"},
        {"section repeated later",
         "[Main]\nMask=a\n[Other]\nq=2\n[main]\nWordWrap=0\n",
         "[Main]\nMask=*.txt\n[Other]\nq=2\n[main]\nWordWrap=0\nFontSize=12\n"},
    };
    for (const TCase& c : cases) {
        TIniFile ini = TIniFile::FromText(c.Before);
        ini.WriteString("Main", "Mask", "*.txt");
        ini.WriteInteger("Main", "FontSize", 12);
        EXPECT_EQ(ini.ToText(), c.After) << c.Name;
        // What was written reads back, and the rest reads as before.
        TIniFile back = TIniFile::FromText(ini.ToText());
        EXPECT_EQ(back.ReadString("Main", "Mask", ""), "*.txt") << c.Name;
        EXPECT_EQ(back.ReadInteger("Main", "FontSize", 0), 12) << c.Name;
        EXPECT_EQ(back.ReadString("Other", "Spaced", "-"), ini.ReadString("Other", "Spaced", "-")) << c.Name;
    }
    // Unchanged text comes back byte for byte.
    const std::string untouched = "a=1\r\n;c\n[S]\n k = v \n\n[T]";
    // A parse followed by ToText with no writes must return mixed line ends, comments and a final
    // header without a line end unchanged.
    EXPECT_EQ(TIniFile::FromText(untouched).ToText(), untouched);
}

TEST(IniFile, SavesAndLoadsFiles) {
    // The process id in the folder name keeps concurrent runs of this test from sharing files.
    auto dir = std::filesystem::temp_directory_path() / ("qbini" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "s.ini").string();
    TIniFile ini;
    ini.WriteString("Main", "Path", "/tmp");
    EXPECT_EQ(ini.Save(path), "");
    auto back = TIniFile::Load(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ReadString("Main", "Path", ""), "/tmp");
    EXPECT_FALSE(TIniFile::Load((dir / "missing.ini").string()).has_value());
    // Save returns an empty string on success and a message on failure; it does not create missing
    // folders.
    EXPECT_NE(ini.Save((dir / "no/such/dir/s.ini").string()), "");
    std::filesystem::remove_all(dir);
}
