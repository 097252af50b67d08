// Files in a single-byte encoding go through the encoding's table straight
// into text. What comes out must be what iconv makes of each byte, put
// through the same rules as UTF-8 text, with "?" for every byte that is no
// character of the encoding or does not convert back to itself.

#include "editor/loadfilter.h"
#include "editor/textencoding.h"

#include "filterpieces.h"
#include "tests/common/textreference.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <random>

using namespace qb;

namespace {

// What iconv makes of one byte, when that converts back to the byte;
// otherwise nothing (false).
bool IconvByte(iconv_t decode, iconv_t encode, unsigned char byte, std::string& utf8) {
    auto run = [](iconv_t cd, const std::string& in, std::string& out) {
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.assign(16 + in.size() * 4, '\0');
        char* src = const_cast<char*>(in.data());
        char* dst = out.data();
        std::size_t srcLeft = in.size(), dstLeft = out.size();
        const bool ok = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft) == 0 &&
                        ::iconv(cd, nullptr, nullptr, &dst, &dstLeft) == 0;
        out.resize(out.size() - dstLeft);
        return ok;
    };
    const std::string in(1, static_cast<char>(byte));
    std::string back;
    return run(decode, in, utf8) && run(encode, utf8, back) && back == in;
}

}  // namespace

TEST(LoadFilterTable, SingleByteFilesReadAsIconvAndTheTextRulesSay) {
    // Line breaks, controls, plain runs long enough for the bulk copy, and
    // any byte at all; IBM037 is EBCDIC, where neither ASCII nor the line
    // breaks are where they are in ASCII.
    const std::string atoms[] = {"\r", "\n", "\r\n", "\x25", "\x0D\x25", "\x15", std::string(1, '\0'),
                                 "plain words of text, twenty", "\xC1\xC2", "\x93q\x94"};
    std::mt19937 random(37);
    for (const char* name : {"ISO-8859-1", "WINDOWS-1252", "KOI8-R", "ISO-8859-7", "CP437", "IBM037"}) {
        SCOPED_TRACE(name);
        const TSingleByteTable* table = SingleByteTable(name);
        ASSERT_NE(table, nullptr);
        iconv_t decode = ::iconv_open("UTF-8", name), encode = ::iconv_open(name, "UTF-8");
        ASSERT_NE(decode, reinterpret_cast<iconv_t>(-1));
        ASSERT_NE(encode, reinterpret_cast<iconv_t>(-1));
        for (int round = 0; round < 400; ++round) {
            std::string bytes;
            const int count = round % 50 ? 30 : 1500;  // some over several blocks
            for (int k = 0; k < count; ++k)
                bytes += random() % 3 ? atoms[random() % std::size(atoms)] : std::string(1, static_cast<char>(random()));
            std::string utf8;
            bool notEncoded = false;
            for (unsigned char c : bytes) {
                std::string one;
                if (IconvByte(decode, encode, c, one)) {
                    utf8 += one;
                } else {
                    utf8 += '?';
                    notEncoded = true;
                }
            }
            bool replaced = false;
            const std::string expected = qbref::LoadFilter(utf8, replaced);
            TLoadFilter asUtf8;  // the line-break style of the same text
            std::string ignored;
            asUtf8.Append(utf8, ignored);

            TLoadFilter pieces(*table), whole(*table);
            ASSERT_EQ(qbtest::FilterInPieces(pieces, bytes, random, 40), expected) << "round " << round;
            std::string text;
            whole.Append(bytes, text);
            whole.Finish(text);
            ASSERT_EQ(text, expected) << "round " << round;
            for (const TLoadFilter* f : {&pieces, &whole}) {
                ASSERT_EQ(f->NeededReplacement(), replaced || notEncoded) << "round " << round;
                ASSERT_EQ(f->FoundNotEncoded(), notEncoded) << "round " << round;
                ASSERT_EQ(f->Style(), asUtf8.Style()) << "round " << round;
            }
        }
        ::iconv_close(decode);
        ::iconv_close(encode);
    }
}

TEST(LoadFilterTable, OnlySingleByteEncodingsHaveATable) {
    EXPECT_NE(SingleByteTable("latin1"), nullptr);
    for (const char* name : {"EUC-KR", "UTF-16LE", "SHIFT_JIS", "x-no-such", ""}) EXPECT_EQ(SingleByteTable(name), nullptr) << name;
}
