// quillbatch-batch with -E, -i, -w, --every and --preserve-case: the files on
// disk in every line-break style, the summary, and patterns that fail.

#include "batchfixture.h"

#include <chrono>

using namespace qbclitest;

namespace {

// One parametrized case: the arguments, the tree before and after the run, and the expected tail
// of the summary line.
struct TPatternCase {
    const char* Name;
    std::vector<std::string> Args;
    TFiles Before, After;
    std::string Summary;  // the last line of standard output, after "N files scanned, "
};

// Lets the test framework print a case by its name rather than dumping every field of it.
void PrintTo(const TPatternCase& c, std::ostream* os) { *os << c.Name; }

class BatchPatterns : public BatchCommand, public testing::WithParamInterface<TPatternCase> {};

// The whole tree is compared after the run, so a stray temporary file or an unexpected rename
// fails the case as surely as wrong contents would.
TEST_P(BatchPatterns, FilesOnDiskAndSummary) {
    const TPatternCase& c = GetParam();
    Put(c.Before);
    TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Tree(), c.After);
    // rfind takes the last "files scanned, ", so an earlier line that contains the same words does
    // not count; 15 is the length of that text, so the rest of the summary line is compared with
    // the case's Summary.
    const std::size_t last = run.Out.rfind("files scanned, ");
    ASSERT_NE(last, std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.substr(last + 15), c.Summary + "\n");
}

// The restart rule in numbers: with a replaced by b, "aa aaa" becomes "ba bab". Each a that comes
// straight after a replaced one is skipped, one in "aa" and one in "aaa", so the summary reports 2
// occurrences.
const std::string Passed = " right after an edit passed over (--every replaces them)";

// The last argument names each generated test after its case's Name.
INSTANTIATE_TEST_SUITE_P(Cases, BatchPatterns, testing::Values(
    // "\n" of a pattern is any line break; what is written keeps the file's style.
    TPatternCase{"LineBreakStyles", {"-E", "--replace", "(\\w+)\\n", "--with", "[$1]\n"},
                 {{"lf.htm", "one\ntwo\n"}, {"crlf.htm", "one\r\ntwo\r\n"}, {"cr.htm", "one\rtwo\r"}},
                 {{"lf.htm", "[one]\n[two]\n"}, {"crlf.htm", "[one]\r\n[two]\r\n"}, {"cr.htm", "[one]\r[two]\r"}},
                 "3 changed, 0 renamed, 0 skipped as read-only, 0 failed"},
    TPatternCase{"AcrossLines", {"--regex", "--replace", "e\\n(t)", "--with", "e ${1}"},
                 {{"crlf.htm", "one\r\ntwo\r\n"}, {"cr.htm", "one\rtwo\r"}},
                 {{"crlf.htm", "one two\r\n"}, {"cr.htm", "one two\r"}},
                 "2 changed, 0 renamed, 0 skipped as read-only, 0 failed"},
    TPatternCase{"IgnoreCaseAndWords", {"-i", "-w", "--replace", "\xC3\xA9t\xC3\xA9", "--with", "summer"},
                 {{"a.htm", "\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9s \xC3\x89t\xC3\xA9\n"}},
                 {{"a.htm", "summer \xC3\xA9t\xC3\xA9s summer\n"}},
                 "1 changed, 0 renamed, 0 skipped as read-only, 0 failed"},
    TPatternCase{"RestartRuleCountsWhatItPassesOver", {"--replace", "a", "--with", "b"},
                 {{"a.htm", "aa aaa\n"}, {"b.htm", "a\n"}}, {{"a.htm", "ba bab\n"}, {"b.htm", "b\n"}},
                 "2 changed, 0 renamed, 0 skipped as read-only, 0 failed, 2 occurrences" + Passed},
    TPatternCase{"Every", {"--every", "--replace", "a", "--with", "b"},
                 {{"a.htm", "aa aaa\n"}}, {{"a.htm", "bb bbb\n"}},
                 "1 changed, 0 renamed, 0 skipped as read-only, 0 failed"},
    TPatternCase{"PreserveCase", {"--preserve-case", "--replace", "color", "--with", "colour"},
                 {{"a.htm", "Color COLOR color\n"}}, {{"a.htm", "Colour COLOUR colour\n"}},
                 "1 changed, 0 renamed, 0 skipped as read-only, 0 failed"},
    TPatternCase{"InsertAfterPatternAndNames",
                 {"-E", "--insert", "!", "--after", "\\d+", "--replace", "^(\\w+)-(\\d+)", "--with", "$2-$1",
                  "--names"},
                 {{"report-2024.htm", "report-2024 a1\n"}}, {{"2024!-report.htm", "2024!-report a1!\n"}},
                 "1 changed, 1 renamed, 0 skipped as read-only, 0 failed"}),
    [](const testing::TestParamInfo<TPatternCase>& info) { return std::string(info.param.Name); });

// A pattern that backtracks without end fails its file within seconds; the
// file stays as it was and the run goes on.
TEST_F(BatchCommand, RunawayPatternFailsOnlyItsFile) {
    // Thirty a's followed by b give the nested quantifier an exponential number of ways to split
    // the run of a's before $ fails. In fine.htm, "aa" sits just before the line end, so it
    // becomes "cx\n".
    Put({{"runaway.htm", std::string(30, 'a') + "b\n"}, {"fine.htm", "caa\n"}});
    // A steady clock, so that a change to the wall clock cannot make the run look shorter or
    // longer than it was.
    const auto start = std::chrono::steady_clock::now();
    TRun run = Run({"-E", "--replace", "(a+)+$", "--with", "x"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Status 1 means that some file failed, as opposed to 2 for a run stopped before any file and
    // 3 for --diff with changes.
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("cannot transform " + Dir + "/runaway.htm: the pattern gave up"), std::string::npos)
        << run.Err;
    // The runaway file keeps its bytes and the other file is still rewritten: the failure stays
    // with one file.
    EXPECT_EQ(Tree(), (TFiles{{"runaway.htm", std::string(30, 'a') + "b\n"}, {"fine.htm", "cx\n"}}));
    EXPECT_NE(run.Out.find("1 changed, 0 renamed, 0 skipped as read-only, 1 failed"), std::string::npos) << run.Out;

    // The same limit holds when --diff computes the change instead of writing it.
    TRun diff = Run({"-E", "--replace", "(a+)+$", "--with", "x", "--diff"});
    EXPECT_EQ(diff.Status, 1);
    EXPECT_NE(diff.Err.find("cannot transform " + Dir + "/runaway.htm"), std::string::npos) << diff.Err;

    // The same in a name, seen by --diff.
    Put({{std::string(30, 'a') + "b.htm", ""}});
    // The extra leading a+ in this pattern still backtracks without end on the file's name, which
    // is all that --names-only transforms.
    TRun names = Run({"-E", "--replace", "a+(a+)+$", "--with", "x", "--names-only", "--diff"});
    EXPECT_EQ(names.Status, 1);
    EXPECT_NE(names.Err.find("cannot transform " + Dir + "/" + std::string(30, 'a') + "b.htm"), std::string::npos)
        << names.Err;
}

// A bad pattern or a bad "$" stops the run before any file.
TEST_F(BatchCommand, BadPatternStopsTheRun) {
    // The contents hold "a(" and "$x", so the plain run below has something literal to match.
    const TFiles before{{"a.htm", "a(b) $x\n"}};
    Put(before);
    struct {
        std::vector<std::string> Args;
        std::string Message;
    } const cases[] = {
        {{"-E", "--replace", "a(", "--with", "x"}, "bad pattern 'a(': missing closing parenthesis at offset 2"},
        {{"-E", "--insert", "$x", "--after", "a"}, "bad replacement '$x':"},
        {{"-E", "--replace", "(a)", "--with", "$2"}, "no group 2"},
    };
    // Each bad case exits with 2, prints nothing on standard output and leaves the tree as it was.
    for (const auto& c : cases) {
        TRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Tree(), before);
    }
    // The same texts without -E are plain.
    TRun plain = Run({"--replace", "a(b) $x", "--with", "$1"});
    // Without -E, "a(b) $x" matches literally and "$1" is written as it stands, so "a(b) $x\n"
    // becomes "$1\n".
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "$1\n"}}));
}

// --diff counts what the restart rule passes over as the run does.
TEST_F(BatchCommand, DiffCountsWhatTheRestartRulePassesOver) {
    // "aa" gives one edit and one passed-over a, and --diff reports that count on standard error,
    // in the same words the run uses.
    Put({{"a.htm", "aa\n"}});
    TRun diff = Run({"--replace", "a", "--with", "b", "--diff"});
    EXPECT_EQ(diff.Status, 3);
    EXPECT_NE(diff.Err.find("1 would change (1 edits), 0 would be renamed, 0 passed over, 1 occurrence" + Passed),
              std::string::npos)
        << diff.Err;
    // With --every, no passed-over note appears and the hunk shows both a's replaced.
    TRun every = Run({"--replace", "a", "--with", "b", "--diff", "--every"});
    EXPECT_EQ(every.Err.find("passed over ("), std::string::npos) << every.Err;
    EXPECT_NE(every.Out.find("+bb\n"), std::string::npos) << every.Out;
}

}  // namespace
