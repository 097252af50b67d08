// quillbatch-batch --diff: a unified diff of the run that writes nothing, and
// that patch turns into exactly what the run writes.

#include "batchfixture.h"

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

class BatchDiff : public BatchCommand {};

// Every line-break style, files without a last line break, a file whose
// breaks the save evens out, edits across lines, and files the run leaves
// alone: the patched copy equals the tree after the real run.
TEST_F(BatchDiff, PatchOfTheDiffGivesWhatTheRunWrites) {
    const std::vector<std::string> args{"--replace", "old", "--with", "new", "--insert", "!", "--after", "end\n",
                                        "--subfolders"};
    Put({{"lf.htm", "first old line\nsecond\nthird\nfourth\nfifth\nsixth\nseventh\neighth old\nend\n"},
         {"crlf.htm", "one old\r\ntwo\r\nend\r\nlast old"},
         {"cr.htm", "old\rmiddle\rend\rlast\r"},
         {"mixed.htm", "a old\r\nb\nc\rend"},
         {"nobreak.htm", "only old text"},
         {"gone.htm", "old\n"},  // the text becomes shorter than a line
         {"sub/deep.htm", "x\n\nold\n\nend\n\ny\n"},
         {"same.htm", "nothing to do\n"},
         {"binary.htm", std::string("old\0old\n", 8)},
         {"utf8.htm", "\xc3\xa9t\xc3\xa9 old \xe2\x82\xac\n"}});
    const TFiles before = Tree();
    const std::string copy = CopyTree("copy");

    TRun diff = Run([&] { auto a = args; a.push_back("--diff"); return a; }());
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_EQ(Tree(), before) << "--diff wrote something";
    EXPECT_NE(diff.Out.find("\\ No newline at end of file\n"), std::string::npos) << diff.Out;
    EXPECT_NE(diff.Err.find("read-only " + Dir + "/binary.htm"), std::string::npos) << diff.Err;
    EXPECT_EQ(diff.Out.find("same.htm"), std::string::npos) << diff.Out;
    EXPECT_EQ(diff.Out.find("\033["), std::string::npos) << "coloured although not a terminal";

    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ASSERT_NE(Tree(), before);

    TRun patched = Patch(copy, diff.Out);
    ASSERT_EQ(patched.Status, 0) << patched.Out << diff.Out;
    EXPECT_EQ(TreeOf(copy), Tree()) << diff.Out;
}

// Renames come as git's lines, relative to the folder; patch moves the
// files too.
TEST_F(BatchDiff, RenamesAreNamedRelativeToTheFolder) {
    Put({{"old.htm", "old\n"}, {"sub/old-name.htm", "keep\n"}});
    const std::string copy = CopyTree("copy");
    TRun diff = Run({"--replace", "old", "--with", "new", "--names", "--subfolders", "--diff"});
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_NE(diff.Out.find("diff --git a/sub/old-name.htm b/sub/new-name.htm\n"
                            "rename from sub/old-name.htm\nrename to sub/new-name.htm\n"),
              std::string::npos)
        << diff.Out;
    EXPECT_NE(diff.Out.find("--- a/old.htm\n+++ b/new.htm\n@@ -1 +1 @@\n-old\n+new\n"), std::string::npos)
        << diff.Out;
    ASSERT_EQ(Run({"--replace", "old", "--with", "new", "--names", "--subfolders"}).Status, 0);
    TRun patched = Patch(copy, diff.Out);
    ASSERT_EQ(patched.Status, 0) << patched.Out;
    EXPECT_EQ(TreeOf(copy), Tree()) << diff.Out;
}

struct TExitCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    bool Colored;
};

class BatchDiffExit : public BatchDiff, public testing::WithParamInterface<TExitCase> {};

TEST_P(BatchDiffExit, StatusAndColour) {
    Put({{"a.htm", "old\n"}});
    TRun run = Run(GetParam().Args);
    EXPECT_EQ(run.Status, GetParam().Status) << run.Err;
    EXPECT_EQ(run.Out.find("\033[31m-old\033[m\n") != std::string::npos, GetParam().Colored) << run.Out;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "old\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchDiffExit,
    testing::Values(TExitCase{"WouldChange", {"--replace", "old", "--with", "new", "--diff"}, 3, false},
                    TExitCase{"NothingToChange", {"--replace", "absent", "--with", "new", "--diff"}, 0, false},
                    TExitCase{"ColorAlways", {"--replace", "old", "--with", "new", "--diff", "--color=always"}, 3, true},
                    TExitCase{"ColorNever", {"--replace", "old", "--with", "new", "--diff", "--color=never"}, 3, false},
                    TExitCase{"BadColor", {"--replace", "old", "--with", "new", "--diff", "--color=red"}, 2, false}),
    [](const testing::TestParamInfo<TExitCase>& info) { return std::string(info.param.Name); });

}  // namespace
