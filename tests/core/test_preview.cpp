// The preview of a run: line blocks between two texts, the changed
// characters in them, and what the run would do file by file, on real files.

#include "transform/linediff.h"
#include "transform/preview.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace qb;

// The new text rebuilt from the old one and the blocks: the blocks are a
// correct edit script exactly when this gives the new text.
std::string Apply(std::string_view oldText, std::string_view newText) {
    const auto a = SplitLines(oldText), b = SplitLines(newText);
    std::string out;
    std::size_t at = 0;
    for (const TLineBlock& block : DiffLines(a, b)) {
        EXPECT_GE(block.OldStart, at);
        EXPECT_TRUE(block.OldCount > 0 || block.NewCount > 0);
        for (; at < block.OldStart; ++at) out += a[at];
        for (std::size_t n = 0; n < block.NewCount; ++n) out += b[block.NewStart + n];
        at = block.OldStart + block.OldCount;
    }
    for (; at < a.size(); ++at) out += a[at];
    return out;
}

TEST(LineDiff, BlocksRebuildTheNewText) {
    std::string many, manyChanged;  // more differences than the search takes on
    for (int i = 0; i < 3000; ++i) {
        many += "line " + std::to_string(i) + "\n";
        manyChanged += "line " + std::to_string(i) + (i % 2 ? " x\n" : "\n");
    }
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"", "a\n"}, {"a\n", ""}, {"a", "a\n"}, {"a\nb\nc\n", "a\nB\nc\n"},
        {"a\nb\nc\nd\n", "a\nc\nd\ne\n"}, {"x\ny\n", "y\nx\n"}, {"a\rb\r", "a\rc\r"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "0\n1\n2\n3\nfour\n5\n6\n7\n8\n9\n10"}, {many, manyChanged}};
    for (const auto& [a, b] : cases) EXPECT_EQ(Apply(a, b), b) << a << " -> " << b;
    EXPECT_EQ(DiffLines(SplitLines("a\nb\nc\n"), SplitLines("a\nX\nc\n")).size(), 1u);
}

TEST(LineDiff, ChangedCharactersAreMarked) {
    auto changes = ChangedLines("keep\nthe old word\nkeep\n", "keep\nthe new word\nkeep\n");
    ASSERT_EQ(changes.size(), 1u);
    const TLineChange& c = changes[0];
    EXPECT_EQ(c.OldLine, 1u);
    EXPECT_EQ(c.Before, "the old word\n");
    EXPECT_EQ(c.After, "the new word\n");
    EXPECT_EQ(c.Before.substr(c.BeforeMark, c.BeforeMarkLength), "old");
    EXPECT_EQ(c.After.substr(c.AfterMark, c.AfterMarkLength), "new");
    EXPECT_EQ(c.OldOffset, 5u);
    // Lines changed in place are one change each; a block that changed the
    // number of lines is one change.
    changes = ChangedLines("a old\nb old\nkeep\n", "a new\nb new\nkeep\n");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].OldLine, 1u);
    EXPECT_EQ(changes[1].OldOffset, 6u);
    EXPECT_EQ(changes[1].Before, "b old\n");
    changes = ChangedLines("a old\nkeep\n", "a\nnew\nkeep\n");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].After, "a\nnew\n");
    // A mark never splits a UTF-8 character: "é" and "è" share their first byte.
    changes = ChangedLines("\xc3\xa9\n", "\xc3\xa8\n");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].BeforeMark, 0u);
    EXPECT_EQ(changes[0].BeforeMarkLength, 2u);
}

class RunPreview : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Dir.empty());
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        qbtest::WriteBytes(Folder / name, bytes);
        return Folder / name;
    }
    static std::string Read(const std::string& path) { return qbtest::ReadBytes(path); }
    // The folder the preview reads beneath, held open as a run holds it.
    const TTreeRoot& Root() {
        if (!FRoot.IsOpen()) EXPECT_EQ(FRoot.Open(Dir), "");
        return FRoot;
    }
    qbtest::TTempFolder Folder;
    std::string Dir = Folder.Path();
    TTreeRoot FRoot;
};

// Each reason to pass a file over, and a file that changes, in one run that
// writes and renames nothing.
TEST_F(RunPreview, FilesPassedOverAndChangedFiles) {
    TTransformOptions options;
    options.ReplaceEnabled = true;
    options.ReplaceText = "old";
    options.WithText = "new";
    const std::string text = Put("a.htm", "old\r\nline\r\nold");
    const std::string binary = Put("b.htm", std::string("old\0", 4));
    fs::create_hard_link(text, Dir + "/link.htm");
    const std::string locked = Put("locked.htm", "old");
    chmod(locked.c_str(), 0444);

    TRunPreview preview(options, TPreviewDetail::Bytes, Root());
    TFilePreview a = preview.Preview(text);
    EXPECT_TRUE(a.TextChanged);
    EXPECT_EQ(a.Edits, 2u);
    EXPECT_EQ(a.OldBytes, "old\r\nline\r\nold");
    EXPECT_EQ(a.NewBytes, "new\r\nline\r\nnew");
    EXPECT_EQ(preview.Preview(binary).PassedOver, TPassOver::ReadOnly);
    TFilePreview link = preview.Preview(Dir + "/link.htm");
    EXPECT_EQ(link.PassedOver, TPassOver::SameFile);
    EXPECT_EQ(link.Reason, text);
    EXPECT_EQ(preview.Preview(Dir + "/missing.htm").PassedOver, TPassOver::CannotOpen);
    TFilePreview l = preview.Preview(locked);
    EXPECT_EQ(l.PassedOver, TPassOver::CannotSave);
    EXPECT_FALSE(l.TextChanged);

    EXPECT_EQ(preview.Summary().Files, 5u);
    EXPECT_EQ(preview.Summary().Changed, 1u);
    EXPECT_EQ(preview.Summary().Edits, 2u);
    EXPECT_EQ(preview.Summary().PassedOver, 4u);
    EXPECT_EQ(Read(text), "old\r\nline\r\nold");
}

// A name an earlier rename of the run takes is taken for the later files
// even before it exists; one it frees is free although it still exists.
TEST_F(RunPreview, RenamesSeeTheNamesEarlierRenamesTookAndFreed) {
    auto names = [](const char* from, const char* to) {
        TTransformOptions options;
        options.ReplaceEnabled = true;
        options.ReplaceText = from;
        options.WithText = to;
        options.ProcessNames = options.NamesOnly = true;
        return options;
    };
    const std::string a = Put("A.htm", "x"), ab = Put("AB.htm", "x");
    TRunPreview freedFirst(names("A", "AB"), TPreviewDetail::Lines, Root());
    EXPECT_EQ(freedFirst.Preview(ab).NewPath, Dir + "/ABB.htm");
    EXPECT_EQ(freedFirst.Preview(a).NewPath, Dir + "/AB.htm");
    EXPECT_EQ(freedFirst.Summary().Renamed, 2u);

    TRunPreview takenOnDisk(names("A", "AB"), TPreviewDetail::Lines, Root());
    TFilePreview first = takenOnDisk.Preview(a);
    EXPECT_EQ(first.NewPath, "");
    EXPECT_EQ(first.RenameTarget, ab);
    EXPECT_EQ(first.RenameProblem, "File exists");

    const std::string one = Put("ax.htm", "x"), two = Put("xa.htm", "x");
    TRunPreview takenByRun(names("x", ""), TPreviewDetail::Lines, Root());
    EXPECT_EQ(takenByRun.Preview(one).NewPath, Dir + "/a.htm");
    const TFilePreview second = takenByRun.Preview(two);
    EXPECT_EQ(second.RenameTarget, Dir + "/a.htm");
    EXPECT_EQ(second.RenameProblem, "File exists");
    EXPECT_TRUE(fs::exists(one));  // nothing moved
}

}  // namespace
