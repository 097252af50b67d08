// quillbatch-batch over files in other encodings: what they declare, what
// --encoding names for the rest, and the files that stay as they are.

#include "batchfixture.h"

using namespace qbclitest;

namespace {

// An empty subclass, so these tests share BatchCommand's setup under a suite name of their own.
class BatchEncoding : public BatchCommand {};

// Makes a file declare ISO-8859-1 in its own first bytes.
const std::string Latin1Meta = "<meta charset=\"iso-8859-1\">";

TEST_F(BatchEncoding, EachFileIsWrittenInItsOwnEncodingAndTheOthersAreNamed) {
    // Seven ways a file can state or lack an encoding: a meta charset, an http-equiv Content-Type,
    // a UTF-16LE byte order mark, an XML declaration, none at all, a declaration its bytes break,
    // and a NUL byte.
    Put({{"declared.htm", Latin1Meta + "caf\xE9 @\n"},
         {"quotes.htm", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\x93@\x94\r\n"},
         {"utf16.htm", std::string("\xFF\xFE@\0\r\0\n\0", 8)},
         {"greek.htm", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>\n\xE1 @\n"},
         {"undeclared.htm", "caf\xE9 @\n"},
         {"liar.htm", "<meta charset=\"euc-kr\">\xC7\x41 @\n"},
         {"nul.htm", Latin1Meta + std::string("@\0", 2)}});
    TFiles expected = Tree();
    // The replacement is given in UTF-8; each file must receive it in its own encoding, e.g. one
    // byte 0xFC in ISO-8859-1 and windows-1252, the pair FC 00 in UTF-16LE.
    const std::vector<std::string> args{"--no-journal", "--replace", "@", "--with", "\xC3\xBC"};  // ü

    TRun run = Run(args);
    // Status 1 comes from greek.htm alone: the others either change or are skipped as read-only.
    EXPECT_EQ(run.Status, 1) << run.Err;
    expected["declared.htm"] = Latin1Meta + "caf\xE9 \xFC\n";
    expected["quotes.htm"] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\x93\xFC\x94\r\n";
    expected["utf16.htm"] = std::string("\xFF\xFE\xFC\0\r\0\n\0", 8);
    EXPECT_EQ(Tree(), expected);  // the others untouched, byte for byte
    // ISO-8859-7 has no ü, so that file fails and keeps its bytes.
    EXPECT_NE(run.Err.find("cannot save " + Dir + "/greek.htm: '\xC3\xBC' cannot be written in ISO-8859-7"),
              std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("read-only: " + Dir +
                           "/undeclared.htm (not UTF-8 and declares no encoding; --encoding=NAME would open it)"),
              std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("read-only: " + Dir + "/liar.htm (bytes that are not EUC-KR text"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("read-only: " + Dir + "/nul.htm\n"), std::string::npos) << run.Out;
    // 3 changed (declared, quotes, utf16), 3 read-only (undeclared, liar, nul) and 1 failed
    // (greek).
    EXPECT_NE(run.Out.find("3 changed, 0 renamed, 3 skipped as read-only, 1 failed"), std::string::npos) << run.Out;

    // The named encoding opens the undeclared file and nothing else.
    TRun named = Run({"--no-journal", "--encoding=latin1", "--replace", "caf\xC3\xA9", "--with", "tea"});
    EXPECT_EQ(named.Status, 0) << named.Err;
    // The pattern is UTF-8 "café"; matching happens on decoded text, so Latin-1 0xE9 matches it.
    expected["undeclared.htm"] = "tea @\n";
    // declared.htm also holds "café", as Latin-1 by its own declaration, so it changes too.
    expected["declared.htm"] = Latin1Meta + "tea \xFC\n";
    EXPECT_EQ(Tree(), expected);
}

TEST_F(BatchEncoding, AnUnknownEncodingIsRefusedBeforeAnyFile) {
    Put({{"a.htm", "caf\xE9 x\n"}});
    const TFiles before = Tree();
    // An empty name is refused the same way as an unknown one.
    for (const char* name : {"--encoding=no-such-encoding", "--encoding="}) {
        TRun run = Run({"--no-journal", name, "--replace", "x", "--with", "y"});
        // Status 2, with no output and an unchanged tree, shows the check comes before any file is
        // read.
        EXPECT_EQ(run.Status, 2) << name;
        EXPECT_NE(run.Err.find("unknown encoding"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << name;
        EXPECT_EQ(Tree(), before) << name;
    }
}

TEST_F(BatchEncoding, AStatefulEncodingIsRefusedBeforeAnyFileAndLeavesItsFilesReadOnly) {
    Put({{"a.htm", "caf\xE9 x\n"}, {"jp.htm", "<meta charset=\"ISO-2022-JP\">\x1B$BF|\x1B(B x\n"}});
    const TFiles before = Tree();
    // Each of these is refused by name as a stateful encoding.
    for (const char* name : {"--encoding=ISO-2022-JP", "--encoding=utf-7", "--encoding=IBM930"}) {
        TRun run = Run({"--no-journal", name, "--replace", "x", "--with", "y"});
        EXPECT_EQ(run.Status, 2) << name;
        EXPECT_NE(run.Err.find("cannot be used: a stateful encoding"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << name;
        EXPECT_EQ(Tree(), before) << name;
    }
    // Declared by the file itself: the file is left as it is, and says why.
    TRun run = Run({"--no-journal", "--encoding=latin1", "--replace", "x", "--with", "y"});
    // The named Latin-1 does not override jp.htm's own declaration.
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Tree().at("jp.htm"), before.at("jp.htm"));
    EXPECT_EQ(Tree().at("a.htm"), "caf\xE9 y\n");
    EXPECT_NE(run.Out.find("read-only: " + Dir + "/jp.htm (in 'ISO-2022-JP', a stateful encoding"), std::string::npos)
        << run.Out;
}

TEST_F(BatchEncoding, DiffShowsTheTextInUtf8AndSaysSo) {
    Put({{"latin.htm", Latin1Meta + "\ncaf\xE9 x\n"}, {"plain.htm", "x\n"}});
    const TFiles before = Tree();
    TRun diff = Run({"--no-journal", "--diff", "--replace", "x", "--with", "\xC3\xBC"});
    // --diff exits with 3 here and must leave every file as it was.
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_EQ(Tree(), before);
    EXPECT_NE(diff.Out.find("-caf\xC3\xA9 x\n+caf\xC3\xA9 \xC3\xBC\n"), std::string::npos) << diff.Out;
    EXPECT_NE(diff.Err.find(Dir + "/latin.htm is in ISO-8859-1: the diff shows its text in UTF-8"),
              std::string::npos) << diff.Err;
    // plain.htm is already UTF-8, so no notice is printed for it.
    EXPECT_EQ(diff.Err.find("plain.htm is in"), std::string::npos) << diff.Err;

    // A character the file cannot hold: --diff and --dry-run see the refusal coming.
    TRun euro = Run({"--no-journal", "--dry-run", "--replace", "x", "--with", "\xE2\x82\xAC"});  // €
    // The refusal shows up with status 1 under --dry-run, even though nothing is written.
    EXPECT_EQ(euro.Status, 1) << euro.Err;
    EXPECT_NE(euro.Err.find("latin.htm: '\xE2\x82\xAC' cannot be written in ISO-8859-1"), std::string::npos)
        << euro.Err;
    EXPECT_EQ(Tree(), before);
}

}  // namespace
