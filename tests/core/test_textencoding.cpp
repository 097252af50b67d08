/*
 * Tests reading files in their declared or user-named encoding and writing them back. Each file in
 * the table is loaded twice, once by the window's block reader and once by the whole-file reader;
 * the two results must agree, and an editable file saved with the loaded Style and Encoding must
 * reproduce its bytes exactly. Further tests check that an edit is encoded in the file's own
 * encoding and that a character the encoding cannot hold leaves the file untouched. Others check
 * how charset declarations in meta tags and XML declarations are found, which encodings count as
 * stateful, how names are shown, and that single-byte tables match iconv.
 */
#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "editor/textencoding.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <random>
#include <unistd.h>

using namespace qb;
using qbtest::TTempFolder;

namespace {

// A Latin-1 meta declaration used as a prefix by several rows; it appears unchanged in the loaded
// text as well.
const std::string Meta = "<meta charset=\"iso-8859-1\">\n";

struct TEncodedFile {
    const char* What;
    std::string Bytes;
    std::string Named;        // the encoding the user named for undeclared files
    // Compared with !NeededReplacement, so a file counts as editable exactly when loading needed
    // no replacement; the NUL and C1 rows are read-only even though their Problem is None.
    bool Editable;
    std::string Text;         // the editor's text ("\n" breaks); for read-only files not checked
    // Like Text, this is compared only for editable rows, because the loop moves on right after
    // checking Editable and Problem.
    std::string Shown;        // the encoding as shown
    TEncodingProblem Problem;
};

// Every form a file can say what it is in, and every way it can fail to be.
const std::vector<TEncodedFile>& Files() {
    // Built once on first call. The rows cover several rules: a byte-order mark takes precedence
    // over a declaration; a declared encoding that rejects the bytes gives Invalid; undeclared
    // non-UTF-8 bytes give Undeclared unless an encoding is named; and valid UTF-8 is read as
    // UTF-8 even when another encoding is named. In the 4095-'a' row the CR is the 4096th byte and
    // the LF the 4097th, which puts the pair across the block edge the row names. The 5000- and
    // 6000-byte rows put the deciding bytes past the first block.
    static const std::vector<TEncodedFile> files = {
        {"UTF-8, nothing declared", "h\xC3\xA9llo\n", "", true, "h\xC3\xA9llo\n", "UTF-8", TEncodingProblem::None},
        {"UTF-8 BOM, kept out of the text", "\xEF\xBB\xBFh\xC3\xA9", "", true, "h\xC3\xA9", "UTF-8 with BOM",
         TEncodingProblem::None},
        {"UTF-16LE BOM, CR LF", std::string("\xFF\xFEh\0\xE9\0\r\0\n\0", 10), "", true, "h\xC3\xA9\n",
         "UTF-16LE with BOM", TEncodingProblem::None},
        {"UTF-16BE BOM", std::string("\xFE\xFF\0h\0\xE9\0\n", 8), "", true, "h\xC3\xA9\n", "UTF-16BE with BOM",
         TEncodingProblem::None},
        {"meta charset, Latin-1", Meta + "caf\xE9\n", "", true, Meta + "caf\xC3\xA9\n", "ISO-8859-1",
         TEncodingProblem::None},
        {"meta http-equiv, Windows-1252 curly quotes",
         "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=windows-1252'>\x93q\x94\n", "", true,
         "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=windows-1252'>\xE2\x80\x9Cq\xE2\x80\x9D\n",
         "windows-1252", TEncodingProblem::None},
        {"XML declaration, Greek", "<?xml version='1.0' encoding='ISO-8859-7'?>\n\xE1\xE2\n", "", true,
         "<?xml version='1.0' encoding='ISO-8859-7'?>\n\xCE\xB1\xCE\xB2\n", "ISO-8859-7", TEncodingProblem::None},
        {"meta, EUC-KR", "<meta charset=euc-kr>\xC7\xD1\xB1\xB9\n", "", true,
         "<meta charset=euc-kr>\xED\x95\x9C\xEA\xB5\xAD\n", "EUC-KR", TEncodingProblem::None},
        {"BOM wins over the declaration", "\xEF\xBB\xBF" + Meta + "\xC3\xA9", "", true, Meta + "\xC3\xA9",
         "UTF-8 with BOM", TEncodingProblem::None},
        {"declared EUC-KR, bytes that are not", "<meta charset=euc-kr>\xC7\x41\n", "latin1", false, "", "EUC-KR",
         TEncodingProblem::Invalid},
        {"declared Windows-1252, a byte it leaves undefined", "<meta charset=windows-1252>a\x81\n", "", false, "",
         "windows-1252", TEncodingProblem::Invalid},
        {"declared UTF-8, Latin-1 bytes", "<meta charset=utf-8>caf\xE9\n", "latin1", false, "", "UTF-8",
         TEncodingProblem::Invalid},
        {"UTF-16LE with a lone surrogate", std::string("\xFF\xFE" "a\0\x00\xD8" "b\0", 8), "", false, "",
         "UTF-16LE with BOM", TEncodingProblem::Invalid},
        {"declared Latin-1 with NUL bytes", Meta + std::string("a\0b", 3), "", false, "", "ISO-8859-1",
         TEncodingProblem::None},
        {"Latin-1 C1 range (no text in Latin-1)", Meta + "a\x85" "b", "", false, "", "ISO-8859-1",
         TEncodingProblem::None},
        {"undeclared Latin-1, no name given", "caf\xE9\n", "", false, "", "UTF-8", TEncodingProblem::Undeclared},
        {"undeclared Latin-1, latin1 named", "caf\xE9\n", "latin1", true, "caf\xC3\xA9\n", "ISO-8859-1",
         TEncodingProblem::None},
        {"undeclared, named encoding rejects it", "\xC7\x41", "euc-kr", false, "", "EUC-KR",
         TEncodingProblem::Invalid},
        {"valid UTF-8 is not read in the named encoding", "caf\xC3\xA9\n", "latin1", true, "caf\xC3\xA9\n", "UTF-8",
         TEncodingProblem::None},
        {"an encoding the system does not know", "<meta charset=\"x-no-such\">a\n", "", false, "", "UTF-8",
         TEncodingProblem::Unknown},
        // Through the encoding's table: a CR LF pair across the block edge,
        // and an encoding with line breaks of its own (EBCDIC).
        {"Windows-1252 named, CR LF across the block edge", std::string(4095, 'a') + "\r\n\x93q\x94\r\n", "cp1252",
         true, std::string(4095, 'a') + "\n\xE2\x80\x9Cq\xE2\x80\x9D\n", "windows-1252", TEncodingProblem::None},
        {"EBCDIC named, its own CR LF", "\xC1\xC2\x0D\x25\xC3", "IBM037", true, "AB\nC", "IBM037",
         TEncodingProblem::None},
        {"undeclared, named Windows-1252, a byte it leaves undefined", std::string(5000, 'a') + "\x93\x81", "cp1252",
         false, "", "windows-1252", TEncodingProblem::Invalid},
        // Stateful encodings: an edit could change the bytes beside it.
        {"declared ISO-2022-JP", "<meta charset=\"iso-2022-jp\">\x1B$BF|\x1B(B\n", "", false, "", "UTF-8",
         TEncodingProblem::Stateful},
        {"declared UTF-7", "<?xml version='1.0' encoding='UTF-7'?>+AOk-\n", "", false, "", "UTF-8",
         TEncodingProblem::Stateful},
        {"undeclared, named Windows-1258 (letters and marks combine)", "Vi\xEA\xD2t\n", "windows-1258", false, "",
         "UTF-8", TEncodingProblem::Stateful},
        // Past the first block, so the block reader must start again.
        {"undeclared Latin-1 beyond the first block", std::string(6000, 'a') + "\xE9", "latin1", true,
         std::string(6000, 'a') + "\xC3\xA9", "ISO-8859-1", TEncodingProblem::None},
    };
    return files;
}

// The window's block reader and the batch command's whole-file reader.
TLoadResult LoadBothWays(const std::string& path, const std::string& named) {
    // The file is read twice: by path through the block reader, and from an open descriptor
    // through the whole-file reader, which also fills bytes. This function closes the descriptor.
    // All four results must match, and the block reader's result is the one returned.
    TLoadResult blocks = LoadDocumentFile(path, named);
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    TLoadResult whole = LoadDocumentFrom(fd, bytes, named);
    ::close(fd);
    EXPECT_EQ(blocks.Text, whole.Text);
    EXPECT_EQ(blocks.NeededReplacement, whole.NeededReplacement);
    EXPECT_EQ(blocks.Encoding.Shown(), whole.Encoding.Shown());
    EXPECT_EQ(blocks.EncodingProblem, whole.EncodingProblem);
    return blocks;
}

}  // namespace

TEST(TextEncoding, FilesAreReadInTheirOwnEncodingAndSavedBackByteForByte) {
    TTempFolder dir;
    const std::string path = dir / "f.html";
    for (const TEncodedFile& f : Files()) {
        SCOPED_TRACE(f.What);
        qbtest::WriteBytes(path, f.Bytes);
        TLoadResult loaded = LoadBothWays(path, f.Named);
        // Loading succeeds even for Invalid, Unknown, Stateful and Undeclared rows; those problems
        // show up as fields of the result, not as a failed load.
        ASSERT_TRUE(loaded);
        EXPECT_EQ(!loaded.NeededReplacement, f.Editable);
        EXPECT_EQ(loaded.EncodingProblem, f.Problem);
        if (!f.Editable) continue;
        EXPECT_EQ(loaded.Text, f.Text);
        EXPECT_EQ(loaded.Encoding.Shown(), f.Shown);
        // Saved as loaded: every byte as it was, the BOM too.
        ASSERT_TRUE(SaveDocumentText(path, loaded.Text, {loaded.Style, loaded.Encoding}));
        EXPECT_EQ(qbtest::ReadBytes(path), f.Bytes);
    }
}

TEST(TextEncoding, AnEditIsWrittenInTheFilesEncodingAndTheRestIsKept) {
    const struct {
        const char* What;
        std::string Bytes;
        std::string From, To;  // UTF-8
        std::string Saved;
    } cases[] = {
        {"Latin-1 declared", Meta + "caf\xE9 x\n", "x", "\xC3\xBC", Meta + "caf\xE9 \xFC\n"},
        {"Windows-1252 quotes kept, a euro added", "<meta charset=windows-1252>\x93q\x94 x", "x", "\xE2\x82\xAC",
         "<meta charset=windows-1252>\x93q\x94 \x80"},
        {"UTF-16LE, BOM and CR LF kept", std::string("\xFF\xFEx\0\r\0\n\0", 8), "x", "\xC3\xA9",
         std::string("\xFF\xFE\xE9\0\r\0\n\0", 8)},
        {"UTF-16BE", std::string("\xFE\xFF\0x", 4), "x", "\xED\x95\x9C", std::string("\xFE\xFF\xD5\x5C", 4)},
        {"UTF-8 BOM stays", "\xEF\xBB\xBFx", "x", "y", "\xEF\xBB\xBFy"},
        {"EUC-KR", "<meta charset=euc-kr>\xC7\xD1 x", "x", "\xEA\xB5\xAD", "<meta charset=euc-kr>\xC7\xD1 \xB1\xB9"},
    };
    TTempFolder dir;
    const std::string path = dir / "f.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        qbtest::WriteBytes(path, c.Bytes);
        // No encoding is named here, so each row relies on its own declaration or byte-order mark.
        TLoadResult loaded = LoadDocumentFile(path);
        ASSERT_FALSE(loaded.NeededReplacement);
        std::string text = loaded.Text;
        // rfind takes the last occurrence of From, which is the one each row places at the end,
        // after any declaration.
        const std::size_t at = text.rfind(c.From);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.From.size(), c.To);
        TWriteResult saved = SaveDocumentText(path, text, {loaded.Style, loaded.Encoding});
        ASSERT_TRUE(saved) << saved.SystemMessage;
        // The expected bytes show that everything outside the edit keeps its original encoding and
        // only the new character is encoded, in the file's encoding and byte order.
        EXPECT_EQ(qbtest::ReadBytes(path), c.Saved);
    }
}

TEST(TextEncoding, ACharacterTheEncodingCannotHoldWritesNothing) {
    const struct {
        const char* What;
        std::string Bytes, Added, Message;
    } cases[] = {
        {"Greek", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>\n\xE1", "\xC3\xBC",
         "'\xC3\xBC' cannot be written in ISO-8859-7"},
        {"Latin-1, a euro", Meta + "\xE9", "\xE2\x82\xAC", "'\xE2\x82\xAC' cannot be written in ISO-8859-1"},
        {"EUC-KR, an emoji after Korean", "<meta charset=euc-kr>\xC7\xD1", "\xED\x95\x9C\xF0\x9F\x98\x80",
         "'\xF0\x9F\x98\x80' cannot be written in EUC-KR"},
    };
    TTempFolder dir;
    const std::string path = dir / "f.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        qbtest::WriteBytes(path, c.Bytes);
        TLoadResult loaded = LoadDocumentFile(path);
        ASSERT_FALSE(loaded.NeededReplacement);
        const TTextForm form{loaded.Style, loaded.Encoding};
        // FormRefusal names only the character the encoding cannot hold; in the EUC-KR row the
        // Korean character is accepted, and only the emoji after it appears in the message.
        EXPECT_EQ(FormRefusal(loaded.Text + c.Added, form), c.Message);
        TWriteResult saved = SaveDocumentText(path, loaded.Text + c.Added, form);
        EXPECT_EQ(saved.Error, TWriteError::CannotEncode);
        EXPECT_EQ(SaveErrorText(saved, path), c.Message);
        EXPECT_EQ(qbtest::ReadBytes(path), c.Bytes);  // no "?", no file written
        // One entry means the folder still holds only f.html, so the failed save left no second
        // file behind.
        EXPECT_EQ(dir.EntryCount(), 1u);
    }
}

TEST(TextEncoding, DeclarationsInTheirForms) {
    const struct {
        std::string Head, Charset;
    } cases[] = {
        {"<html><head><meta charset=\"EUC-KR\"></head>", "EUC-KR"},
        {"<meta charset='koi8-r'/>", "koi8-r"},
        {"<meta charset=latin1>", "latin1"},
        {"<META\tCHARSET = \"utf-8\" >", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\">", "iso-8859-2"},
        {"<meta content=\"text/html;charset=Shift_JIS\" http-equiv=content-type>", "Shift_JIS"},
        {"<meta content=\"text/html; charset=iso-8859-2\">", ""},                   // no http-equiv
        {"<meta http-equiv=\"refresh\" content=\"0; charset=x\">", ""},             // not Content-Type
        {"<metadata charset=\"latin1\">", ""},                                       // another tag
        {"<meta name=\"x\"><meta charset=\"big5\">", "big5"},                       // the first with a charset
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a/>", "ISO-8859-15"},
        {"<?xml version='1.0' encoding='windows-1250' standalone='yes'?>", "windows-1250"},
        {"<?xml version=\"1.0\"?>\n<meta charset=\"latin1\">", "latin1"},          // XML without encoding
        {" <?xml version=\"1.0\" encoding=\"latin2\"?>", ""},                       // not at the start
        {std::string(DeclarationWindow, ' ') + "<meta charset=latin1>", ""},        // too far in
        {"<meta charset=\"latin1\"", ""},                                            // never closed
        {"plain text, charset=latin1", ""},
    };
    // The rows show these rules: a meta charset is found in any quoting, letter case or spacing.
    // An http-equiv Content-Type is needed for a content charset to count, in either attribute
    // order. An XML declaration counts only at the very start. A declaration at or past
    // DeclarationWindow bytes, or in an unclosed tag, is ignored. The charset is returned as
    // written, without normalizing it.
    for (const auto& c : cases) EXPECT_EQ(DeclaredCharset(c.Head), c.Charset) << c.Head;
}

TEST(TextEncoding, UnicodeDeclaredWithoutBomIsTakenForUtf8) {
    for (const char* head : {"<meta charset=\"utf-16\">", "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>"}) {
        // A UTF-16 declaration without a BOM still counts as Declared, but the encoding it yields
        // is UTF-8.
        const TDeclaredEncoding found = DeclaredEncoding(head);
        EXPECT_TRUE(found.Declared) << head;
        EXPECT_TRUE(found.Encoding.IsUtf8()) << head;
    }
}

TEST(TextEncoding, StatefulEncodingsAreToldApart) {
    // Escape sequences or shifts (ISO-2022, UTF-7, EBCDIC with SO and SI), a
    // byte-order mark written first, marks that combine with the letter before.
    for (const char* name : {"ISO-2022-JP", "iso2022kr", "ISO-2022-CN-EXT", "ISO-2022-JP-3", "UTF-7", "IBM930",
                             "UTF-16", "CP1255", "windows-1258", "SHIFT_JISX0213"}) {
        // EncodingStateful and EncodingRefusal must agree on each name; plain UTF-16 is stateful
        // while UTF-16LE and UTF-16BE are not, and IBM930 is stateful while IBM037 is not.
        EXPECT_TRUE(EncodingStateful(name)) << name;
        EXPECT_EQ(EncodingRefusal(name), TEncodingProblem::Stateful) << name;
    }
    for (const char* name : {"latin1", "WINDOWS-1252", "EUC-KR", "EUC-JP", "SHIFT_JIS", "GB18030", "BIG5", "UTF-16LE",
                             "UTF-16BE", "KOI8-R", "IBM037", "ISO-8859-8"}) {
        EXPECT_FALSE(EncodingStateful(name)) << name;
        EXPECT_EQ(EncodingRefusal(name), TEncodingProblem::None) << name;
    }
    EXPECT_EQ(EncodingRefusal("x-no-such"), TEncodingProblem::Unknown);
    // The problem text is the quoted name, in the form "in '<name>', ", followed by StatefulText.
    EXPECT_EQ(EncodingProblemText(TEncodingProblem::Stateful, TTextEncoding(), "UTF-7"),
              std::string("in 'UTF-7', ") + StatefulText);
}

TEST(TextEncoding, NamesShownAsUsuallyWritten) {
    const std::pair<const char*, const char*> names[] = {
        {"latin1", "ISO-8859-1"},     {"iso_8859-7", "ISO-8859-7"}, {"CP1252", "windows-1252"},
        {"windows-1251", "windows-1251"}, {"euc-kr", "EUC-KR"},     {"sjis", "Shift_JIS"},
        {"koi8-r", "KOI8-R"},         {"UTF-16le", "UTF-16LE"},     {"gb18030", "GB18030"},
        {"cp437", "CP437"},
    };
    // Aliases in any letter case map to one common spelling, such as CP1252 to windows-1252 and
    // sjis to Shift_JIS.
    for (const auto& [name, shown] : names) EXPECT_EQ(EncodingDisplayName(name), shown) << name;
    EXPECT_TRUE(EncodingKnown("latin1"));
    EXPECT_TRUE(EncodingKnown("EUC-KR"));
    EXPECT_FALSE(EncodingKnown("x-no-such"));
    // An empty name counts as unknown, the same as a name the system lacks.
    EXPECT_FALSE(EncodingKnown(""));
}

// Single-byte encodings go through a table made from iconv; random bytes
// against iconv itself both ways.
TEST(TextEncoding, ByteTablesAgreeWithIconv) {
    // A fixed seed makes the 300 random byte strings per encoding reproducible.
    std::mt19937 random(23);
    for (const char* name : {"ISO-8859-1", "WINDOWS-1252", "KOI8-R", "ISO-8859-7", "CP437"}) {
        SCOPED_TRACE(name);
        iconv_t decode = ::iconv_open("UTF-8", name), encode = ::iconv_open(name, "UTF-8");
        ASSERT_NE(decode, reinterpret_cast<iconv_t>(-1));
        // The first call resets the converter's state before each conversion. The output is sized
        // at four bytes per input byte plus 16, so a single call can convert the whole input. The
        // output is then cut down to what was written. The lambda returns true only when iconv
        // reports no error and no irreversible conversion.
        auto run = [](iconv_t cd, const std::string& in, std::string& out) {
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.assign(in.size() * 4 + 16, '\0');
            char* src = const_cast<char*>(in.data());
            char* dst = out.data();
            std::size_t srcLeft = in.size(), dstLeft = out.size();
            const std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            out.resize(out.size() - dstLeft);
            return r == 0;
        };
        for (int round = 0; round < 300; ++round) {
            // Between 1 and 40 bytes, each of any value, including bytes an encoding may leave
            // undefined.
            std::string bytes(1 + random() % 40, '\0');
            for (char& c : bytes) c = static_cast<char>(random() % 256);
            std::string viaIconv, back, viaTable;
            // A string counts as exactly decodable only when it decodes, encodes again and comes
            // back identical. DecodeExactly must give the same verdict and, on success, the same
            // UTF-8 text.
            const bool expected = run(decode, bytes, viaIconv) && run(encode, viaIconv, back) && back == bytes;
            ASSERT_EQ(DecodeExactly(bytes, name, viaTable), expected);
            if (expected) ASSERT_EQ(viaTable, viaIconv);
        }
        ::iconv_close(decode);
        ::iconv_close(encode);
    }
}
