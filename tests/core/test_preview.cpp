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

// Each edit is a change of its own, shown with a few characters of its line
// around it, however long the line.
TEST(TextChanges, OnePerEditWithABoundedStretchOfItsLine) {
    const std::string longLine = std::string(5000, 'x') + "old" + std::string(5000, 'y') + "\n";
    const std::string umlauts = "Gr\xc3\xb6\xc3\x9f" "er: \xc3\xb6l, \xc3\x96l, sch\xc3\xb6n.\n";  // Größer: öl, Öl, schön.
    const std::string u = "\xc3\xbc";                                                            // ü
    struct {
        const char* Name;
        std::string Text;
        std::vector<TTextEdit> Edits;
        std::vector<std::string> Shown;  // line|before|[removed]|{inserted}|after, "..." where cut
    } const cases[] = {
        {"three inserts on one line", umlauts,
         {{umlauts.find("\xc3\x9f"), 0, u}, {umlauts.find("l,"), 0, u}, {umlauts.find("n."), 0, u}},
         {"0|Gr\xc3\xb6||{" + u + "}|\xc3\x9f" "er: \xc3\xb6l, \xc3\x96l, sch\xc3\xb6n.",
          "0|Gr\xc3\xb6\xc3\x9f" "er: \xc3\xb6||{" + u + "}|l, \xc3\x96l, sch\xc3\xb6n.",
          "0|Gr\xc3\xb6\xc3\x9f" "er: \xc3\xb6l, \xc3\x96l, sch\xc3\xb6||{" + u + "}|n."}},
        {"a long line", longLine, {{5000, 3, "new"}},
         {"0|..." + std::string(30, 'x') + "|[old]|{new}|" + std::string(30, 'y') + "..."}},
        {"second line, its line break removed", "keep\nthe old\nword\n", {{12, 1, " "}},
         {"1|the old|[\n]|{ }|word"}},
        {"a long edit", "a" + std::string(200, 'b') + "c\n", {{0, 202, "z"}},
         {"0||[a" + std::string(29, 'b') + "..." + std::string(29, 'b') + "c]|{z}|"}},
    };
    for (const auto& c : cases) {
        const std::vector<TTextChange> changes = TextChanges(c.Text, c.Edits);
        std::vector<std::string> shown;
        for (const TTextChange& t : changes)
            shown.push_back(std::to_string(t.Line) + "|" + (t.MoreBefore ? "..." : "") + t.Before + "|" +
                            (t.Length ? "[" + t.Removed + "]" : "") + "|{" + t.Inserted + "}|" + t.After +
                            (t.MoreAfter ? "..." : ""));
        EXPECT_EQ(shown, c.Shown) << c.Name;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].Offset, c.Edits[i].Start) << c.Name;
            EXPECT_EQ(changes[i].Length, c.Edits[i].Removed) << c.Name;
        }
    }
    // Beyond the most shown, none.
    std::vector<TTextEdit> many(50, TTextEdit{0, 0, "x"});
    EXPECT_EQ(TextChanges("text", many, 20).size(), 20u);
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
    TRunPreview freedFirst(names("A", "AB"), TPreviewDetail::Changes, Root());
    EXPECT_EQ(freedFirst.Preview(ab).NewPath, Dir + "/ABB.htm");
    EXPECT_EQ(freedFirst.Preview(a).NewPath, Dir + "/AB.htm");
    EXPECT_EQ(freedFirst.Summary().Renamed, 2u);

    TRunPreview takenOnDisk(names("A", "AB"), TPreviewDetail::Changes, Root());
    TFilePreview first = takenOnDisk.Preview(a);
    EXPECT_EQ(first.NewPath, "");
    EXPECT_EQ(first.RenameTarget, ab);
    EXPECT_EQ(first.RenameProblem, "File exists");

    const std::string one = Put("ax.htm", "x"), two = Put("xa.htm", "x");
    TRunPreview takenByRun(names("x", ""), TPreviewDetail::Changes, Root());
    EXPECT_EQ(takenByRun.Preview(one).NewPath, Dir + "/a.htm");
    const TFilePreview second = takenByRun.Preview(two);
    EXPECT_EQ(second.RenameTarget, Dir + "/a.htm");
    EXPECT_EQ(second.RenameProblem, "File exists");
    EXPECT_TRUE(fs::exists(one));  // nothing moved
}

}  // namespace
