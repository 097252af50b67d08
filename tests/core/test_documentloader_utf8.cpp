// The loader's rule for UTF-8: a well-formed sequence is one character and is
// kept; every byte outside one, and the characters the editor would take for
// controls or line breaks, become "?" and make the file read-only.

#include "editor/documentloader.h"

#include "editor_testfiles.h"
#include "filterpieces.h"
#include "tests/common/textreference.h"

#include <gtest/gtest.h>

#include <random>

using namespace qb;
using qbtest::TTempFolder;

namespace {

std::string ReferenceFilter(const std::string& bytes, bool& replaced) { return qbref::LoadFilter(bytes, replaced); }

const std::string Utf8Bom = "\xEF\xBB\xBF";

}  // namespace

TEST(DocumentLoaderUtf8, KeepsCharactersAndReplacesWhatIsNoText) {
    struct {
        const char* Name;
        std::string Bytes;
        std::string Text;  // empty: the bytes themselves, read as text
    } const cases[] = {
        {"two bytes", "Caf\xC3\xA9", ""},
        {"three bytes", "a \xE2\x80\x94 b \xE2\x82\xAC", ""},
        {"four bytes", "\xF0\x9F\x98\x80!", ""},
        {"highest character", "\xF4\x8F\xBF\xBF", ""},
        {"no-break space, first after the controls", "\xC2\xA0", ""},
        {"byte-order mark", "\xEF\xBB\xBFx", ""},
        {"Latin-1 letter", "Caf\xE9", "Caf?"},
        {"stray continuation bytes", "a\x80\xBF", "a??"},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", "????"},
        {"overlong three bytes", "\xE0\x80\xAF", "???"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", "????"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", "??????"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", "??????"},
        {"lead byte then ASCII", "\xE2\x82" "A", "??A"},
        {"cut by the end of the file", "ab\xF0\x9F\x98", "ab???"},
        {"C1 controls, one mark each", "\xC2\x80|\xC2\x85|\xC2\x9F", "?|?|?"},
        {"line and paragraph separators", "\xE2\x80\xA8|\xE2\x80\xA9", "?|?"},
        {"good next to bad", "\xC3\xA9\xFF\xE2\x82\xAC", "\xC3\xA9?\xE2\x82\xAC"},
    };
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Alone, and inside long ASCII where plain runs are copied in bulk.
        const std::string pad(37, 'a');
        for (const std::string& around : {std::string(), pad}) {
            qbtest::WriteBytes(path, around + c.Bytes + around);
            TLoadResult r = LoadDocumentFile(path);
            ASSERT_TRUE(r);
            const bool text = c.Text.empty();
            std::string expected = around + (text ? c.Bytes : c.Text) + around;
            // A mark at the very start is the file's byte-order mark: kept
            // out of the text, and written back by a save.
            if (expected.starts_with(Utf8Bom)) expected.erase(0, Utf8Bom.size());
            EXPECT_EQ(r.Text, expected);
            EXPECT_EQ(r.NeededReplacement, !text);
        }
    }
}

TEST(DocumentLoaderUtf8, SequenceAcrossTheBlockEdgeIsOneCharacter) {
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    for (const std::string seq : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        for (std::size_t before = 1; before < seq.size(); ++before) {
            SCOPED_TRACE(std::to_string(seq.size()) + " bytes, " + std::to_string(before) + " in the first block");
            const std::string bytes = std::string(4096 - before, 'a') + seq + "z";
            qbtest::WriteBytes(path, bytes);
            TDocumentReader reader;
            ASSERT_TRUE(reader.Open(path, nullptr));
            std::string text;
            EXPECT_TRUE(reader.ReadBlock(text));
            EXPECT_EQ(text, std::string(4096 - before, 'a'));  // the cut character waits
            EXPECT_FALSE(reader.ReadBlock(text));
            EXPECT_EQ(text, bytes);
            EXPECT_FALSE(reader.NeededReplacement());
            EXPECT_EQ(reader.ReadCount(), 2);
        }
    }
    // A file that ends inside a character after a full block.
    qbtest::WriteBytes(path, std::string(4095, 'a') + "\xE2\x82");
    TLoadResult r = LoadDocumentFile(path);
    EXPECT_EQ(r.Text, std::string(4095, 'a') + "??");
    EXPECT_TRUE(r.NeededReplacement);
}

// Random mixes of good and bad sequences, control bytes and line breaks, fed
// to the filter in random pieces and read from a file, against the oracle.
TEST(DocumentLoaderUtf8, AgreesWithTheRuleInAnyPieces) {
    const char* const atoms[] = {"a", "\r", "\n", "\t", "\x01", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\xC2\x85", "\xE2\x80\xA8", "\xED\xA0\x80", "\xC0\xAF", "\x80", "\xFF",
                                 "\xE2\x82", "\xF0\x9F", "\xEF\xBB\xBF", "\xC2"};
    std::mt19937 random(11);
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int atomsInText = round % 100 ? 40 : 3000;  // some over several blocks
        for (int k = 0; k < atomsInText; ++k) bytes += atoms[random() % std::size(atoms)];
        bool replaced = false;
        const std::string expected = ReferenceFilter(bytes, replaced);

        TLoadFilter filter;
        ASSERT_EQ(qbtest::FilterInPieces(filter, bytes, random, 7), expected) << "round " << round;
        ASSERT_EQ(filter.NeededReplacement(), replaced);

        TLoadFilter whole;  // one piece: the bulk copy of 16-byte windows
        std::string text;
        whole.Append(bytes, text);
        whole.Finish(text);
        ASSERT_EQ(text, expected) << "round " << round;

        if (round % 10) continue;
        qbtest::WriteBytes(path, bytes);
        TLoadResult r = LoadDocumentFile(path);
        // The file's byte-order mark is not part of its text.
        const std::string body = bytes.starts_with(Utf8Bom) ? bytes.substr(Utf8Bom.size()) : bytes;
        bool bodyReplaced = false;
        ASSERT_EQ(r.Text, ReferenceFilter(body, bodyReplaced)) << "round " << round;
        ASSERT_EQ(r.NeededReplacement, bodyReplaced);
    }
}
