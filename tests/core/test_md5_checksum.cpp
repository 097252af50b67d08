/*
 * Checks the MD5 hex digest against known inputs and block-edge lengths, then the salted INI
 * checksum built on it, then the test that a data INI's Check key holds that checksum. The
 * checksum digests each remaining key line with the salt, joins those hex digests in file order,
 * appends the salt and digests that string.
 */
#include "platform/inifile.h"
#include "support/inifilechecksum.h"
#include "support/md5_shell.h"

#include <gtest/gtest.h>

using namespace qb;

TEST(Md5Hex, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each case prints its input on failure, so a wrong digest names the text that produced it.
    for (auto [text, digest] : cases) EXPECT_EQ(Md5Hex(text), digest) << text;
}

// MD5 pads with one 0x80 byte and an 8-byte length, so 55 bytes still fit in one 64-byte block
// while 56 spill into a second.
TEST(Md5Hex, BlockBoundaries) {
    // 55, 56 and 64 bytes put the padding on either side of a block edge.
    EXPECT_EQ(Md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    // Many whole blocks, with and without a tail (the sizes of a page of text).
    EXPECT_EQ(Md5Hex(std::string(4096, 'a')), "21a199c53f422a380e20b162fb6ebe9c");
    EXPECT_EQ(Md5Hex(std::string(4100, 'a')), "a67b9d6adb017e5ae752dc6822e1b8c9");
}

TEST(IniChecksum, FollowsTheSaltedLineDigests) {
    // With no INI at all the result is an empty string, not a digest of the salt.
    EXPECT_EQ(IniChecksum(nullptr, "Check", DataIniSalt), "");
    TIniFile empty;
    // An INI with no keys leaves only the salt to digest, so the sum is the digest of the salt
    // alone.
    EXPECT_EQ(IniChecksum(&empty, "Check", DataIniSalt), Md5Hex(DataIniSalt));

    TIniFile ini = TIniFile::FromText("[Prog]\nName = Quill \nCheck=zz\n[Other]\nA=1\n[Empty]\n");
    std::string salt(DataIniSalt);
    // Traced from the text above: spaces around "=" and the value are dropped, the Check line is
    // skipped, and the empty [Empty] section adds nothing.
    std::string expected = Md5Hex(Md5Hex("Name=Quill" + salt) + Md5Hex("A=1" + salt) + salt);
    EXPECT_EQ(IniChecksum(&ini, "Check", DataIniSalt), expected);
}

TEST(IniChecksum, WhatChangesTheSumAndWhatDoesNot) {
    const std::string base = "[Prog]\nName=Q\nVersion=1\n[S]\nK=v\n";
    auto sum = [](const std::string& text) {
        TIniFile ini = TIniFile::FromText(text);
        return IniChecksum(&ini, "Check", DataIniSalt);
    };
    const std::string s = sum(base);
    // The sum is always 32 lowercase hex characters, the form a Check value is compared in.
    EXPECT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A Check key in any section is left out, whatever its value.
    EXPECT_EQ(sum("[Prog]\nName=Q\nCheck=1\nVersion=1\n[S]\nK=v\nCheck=2\n"), s);
    // ...but only when spelled exactly so.
    EXPECT_NE(sum("[Prog]\nName=Q\ncheck=1\nVersion=1\n[S]\nK=v\n"), s);
    EXPECT_NE(sum("[Prog]\nName=Q\nVersion=2\n[S]\nK=v\n"), s);        // value
    EXPECT_NE(sum("[Prog]\nName=Q\nVersionX=1\n[S]\nK=v\n"), s);       // key name
    EXPECT_NE(sum("[Prog]\nVersion=1\nName=Q\n[S]\nK=v\n"), s);        // key order
    EXPECT_NE(sum("[S]\nK=v\n[Prog]\nName=Q\nVersion=1\n"), s);        // section order
    EXPECT_NE(sum("[Prog]\nName=Q\nVersion=1 2\n[S]\nK=v\n"), s);      // inner blank
    // Line breaks are not part of a line's digest, so a CR LF file sums like its LF copy.
    EXPECT_EQ(sum("[Prog]\r\nName=Q\r\nVersion=1\r\n[S]\r\nK=v\r\n"), s);  // CR LF file
}

TEST(DataIni, ValidOnlyWithTheExactLowercaseCheck) {
    TIniFile ini = TIniFile::FromText("[Prog]\nName=Quillbatch\nVersion=1.0\n");
    std::string check = IniChecksum(&ini, "Check", DataIniSalt);
    auto with = [&](const std::string& c) {
        return TIniFile::FromText("[Prog]\nName=Quillbatch\nVersion=1.0\nCheck=" + c + "\n");
    };
    EXPECT_TRUE(DataIniIsValid(with(check)));
    std::string upper = check;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The Check value is compared exactly, so the same digest in uppercase is refused.
    EXPECT_FALSE(DataIniIsValid(with(upper)));
    EXPECT_FALSE(DataIniIsValid(with("")));
    // A file without a Check key is never valid.
    EXPECT_FALSE(DataIniIsValid(ini));
    TIniFile altered = TIniFile::FromText("[Prog]\nName=Quillbatch\nVersion=1.1\nCheck=" + check + "\n");
    // An old Check carried over to a changed value no longer matches.
    EXPECT_FALSE(DataIniIsValid(altered));
    // A signed file is valid as the program reads it back.
    EXPECT_TRUE(DataIniIsValid(TIniFile::FromText(SignDataIni("[Prog]\nName = Quill \nVersion=2\n"))));
}
