// Names that hold line feeds, tabs or bytes that are not UTF-8: quoted in
// every line that names a file, so that a name cannot forge a line of the
// output or a hunk of a diff; and --diff still applies with patch.

#include "batchfixture.h"

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

struct TNameCase {
    const char* Name;
    std::vector<std::string> Args;
    TFiles Before;
    std::vector<std::string> Out;  // "{D}" standing for the folder
};

void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.Name; }

class BatchNames : public BatchCommand, public testing::WithParamInterface<TNameCase> {};

TEST_P(BatchNames, OneQuotedLinePerFile) {
    const TNameCase& c = GetParam();
    Put(c.Before);
    TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(SortedLines(run.Out), Lines(c.Out)) << run.Out;
}

const std::vector<std::string> ReplaceOld{"--replace", "old", "--with", "new"};

INSTANTIATE_TEST_SUITE_P(Cases, BatchNames, testing::Values(
    // The line feed would otherwise print a "changed:" line of a file that is not there.
    TNameCase{"LineFeed", ReplaceOld,
              {{"a\nchanged: forged.htm", "old\n"}, {"plain name.htm", "old\n"}},
              {"changed: '{D}/a'$'\\n''changed: forged.htm'", "changed: {D}/plain name.htm",
               "2 files scanned, 2 changed, 0 renamed, 0 skipped as read-only, 0 failed"}},
    TNameCase{"RenamedWithTab", {"--replace", "old", "--with", "new", "--names"},
              {{"old\tone.htm", "old\n"}},
              {"renamed: '{D}/old'$'\\t''one.htm' -> '{D}/new'$'\\t''one.htm'", "changed: '{D}/new'$'\\t''one.htm'",
               "1 files scanned, 1 changed, 1 renamed, 0 skipped as read-only, 0 failed"}},
    TNameCase{"ReadOnlyNotUtf8", ReplaceOld,
              {{"bin\xff.htm", std::string("old\0", 4)}},
              {"read-only: '{D}/bin'$'\\377''.htm'",
               "1 files scanned, 0 changed, 0 renamed, 1 skipped as read-only, 0 failed"}}),
    [](const testing::TestParamInfo<TNameCase>& info) { return std::string(info.param.Name); });

// A second name of a file: both names quoted, whichever the run met first.
TEST_F(BatchNames, SameFileNamesBothQuoted) {
    Put({{"one\n.htm", "old\n"}});
    fs::create_hard_link(Dir + "/one\n.htm", Dir + "/two\n.htm");
    TRun run = Run(ReplaceOld);
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string one = "'" + Dir + "/one'$'\\n''.htm'", two = "'" + Dir + "/two'$'\\n''.htm'";
    const std::string summary = "2 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 0 failed, "
                                "1 skipped as links to files already done";
    const std::vector<std::string> firstOne{"changed: " + one, "same file as " + one + ": " + two, summary};
    const std::vector<std::string> firstTwo{"changed: " + two, "same file as " + two + ": " + one, summary};
    const std::vector<std::string> lines = SortedLines(run.Out);
    EXPECT_TRUE(lines == Lines(firstOne) || lines == Lines(firstTwo)) << run.Out;
}

// patch reads the quoted headers back: the patched copy is what the run
// writes, renames included; an ordinary name's header is as it always was.
TEST_F(BatchNames, DiffOfQuotedNamesApplies) {
    const std::vector<std::string> args{"--replace", "old", "--with", "new", "--names", "--subfolders"};
    Put({{"line\nfeed.htm", "old\n"},
         {"tab\there.htm", "a\nold\n"},
         {"old\nname.htm", "keep\n"},
         {"sub/plain.htm", "old\n"},
         {"bin\n.htm", std::string("old\0", 4)}});
    const std::string copy = CopyTree("copy");

    TRun diff = Run([&] { auto a = args; a.push_back("--diff"); return a; }());
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_NE(diff.Out.find("diff --git \"a/line\\nfeed.htm\" \"b/line\\nfeed.htm\"\n"
                            "--- \"a/line\\nfeed.htm\"\n+++ \"b/line\\nfeed.htm\"\n@@ -1 +1 @@\n-old\n+new\n"),
              std::string::npos)
        << diff.Out;
    EXPECT_NE(diff.Out.find("rename from \"old\\nname.htm\"\nrename to \"new\\nname.htm\"\n"), std::string::npos)
        << diff.Out;
    EXPECT_NE(diff.Out.find("diff --git a/sub/plain.htm b/sub/plain.htm\n--- a/sub/plain.htm\n+++ b/sub/plain.htm\n"),
              std::string::npos)
        << diff.Out;
    EXPECT_NE(diff.Err.find("read-only '" + Dir + "/bin'$'\\n''.htm': "), std::string::npos) << diff.Err;

    ASSERT_EQ(Run(args).Status, 0);
    TRun patched = Patch(copy, diff.Out);
    ASSERT_EQ(patched.Status, 0) << patched.Out << diff.Out;
    EXPECT_EQ(TreeOf(copy), TreeOf(Dir)) << diff.Out;
}

}  // namespace
