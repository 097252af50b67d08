/*
 * Drives the transform engine over a document's path with name processing on, and checks what the
 * path box shows, what is asked and what happens on disk. Only the part after the last slash is
 * searched, and each accepted occurrence counts as one edit. A changed name ends in a rename
 * question. The parameterized cases decline that rename, so no file has to exist, while the Rename
 * fixture works on real files in a fresh temporary folder.
 */
#include "transform_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Name passes whose rename is declined, so no file needs to exist: the
// question shows the path box as the passes left it.
struct TNameCase {
    const char* Name;
    // The passes to run; the test turns on Confirm, ProcessNames and NamesOnly on top of them.
    TTransformOptions Options;
    // Starting path; the document text is always "x", and NamesOnly keeps it out of the passes.
    std::string Path;
    std::string Offered;  // the path box when the rename is asked; empty: not asked
};

// Builds options with both passes on: Replace s by r, then Insert i after each a.
TTransformOptions ReplaceThenInsert(std::string s, std::string r, std::string i, std::string a) {
    TTransformOptions options = ReplaceOptions(std::move(s), std::move(r));
    options.InsertEnabled = true;
    options.InsertText = std::move(i);
    options.AfterText = std::move(a);
    return options;
}

// In the first case only "a.x.txt" is searched: the x at name offset 2 becomes y, the search
// resumes at 2+1+1=4, and the x of "txt" at 5 becomes y too, while "/dir.x/" stays as it was.
const TNameCase NameCases[] = {
    {"folders are never searched", ReplaceOptions("x", "y"), "/dir.x/a.x.txt", "/dir.x/a.y.tyt"},
    {"a path without a slash from its start", ReplaceOptions("x", "y"), "x.x", "y.y"},
    {"case only is a change", ReplaceOptions("A", "a"), "/t/A.txt", "/t/a.txt"},
    {"insert into the name", InsertOptions("-1", "name"), "/t/name/name.txt", "/t/name/name-1.txt"},
    // The Insert pass starts after the slash the Replace pass put into the name.
    {"start recomputed per pass", ReplaceThenInsert("a", "b/a", "X", "b"), "/t/a.txt", "/t/b/a.txt"},
    {"no change, no question", ReplaceOptions("q", "y"), "/t/a.txt", ""},
};

class NamePasses : public testing::TestWithParam<TNameCase> {};

TEST_P(NamePasses, EditTheNameAndOfferTheRename) {
    const TNameCase& c = GetParam();
    TDocumentRun run("x", c.Path);
    TTransformOptions options = c.Options;
    options.Confirm = true;
    options.ProcessNames = true;
    options.NamesOnly = true;
    // Every question records the path box as it stands when asked, so the rename question's Seen
    // is the offered path.
    run.Prompt.Look = [&run] { return std::string(run.Path.Text()); };
    // Yes to every occurrence, No to the rename: the question shows the changed path.
    run.Prompt.Otherwise = [](const std::string& text) {
        return text.starts_with("Rename file ") ? AnswerNo : AnswerYes;
    };
    EXPECT_TRUE(run.Run(options));
    EXPECT_EQ(run.Document.Text(), "x");
    EXPECT_EQ(run.Path.Text(), c.Path);  // declined: back to the old path
    const TQuestion* rename = nullptr;
    for (const TQuestion& q : run.Prompt.Asked)
        if (q.Text.starts_with("Rename file ")) rename = &q;
    if (c.Offered.empty()) {
        EXPECT_EQ(rename, nullptr);
        return;
    }
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->Text, "Rename file " + c.Path + " to " + c.Offered + "?");
    EXPECT_EQ(rename->Title, "Confirmation");
    EXPECT_EQ(rename->Style, 35);
    EXPECT_EQ(rename->Seen, c.Offered);
    // Every question before the rename was an occurrence answered Yes and counted as one edit, so
    // there is one question more than there are edits, and the rename is the last question.
    EXPECT_EQ(run.Edits + 1, static_cast<int>(run.Prompt.Asked.size()));
    EXPECT_EQ(&run.Prompt.Asked.back(), rename);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamePasses, testing::ValuesIn(NameCases),
                         [](const auto& info) {
                             // Parameter names may only hold letters, digits and underscores, so
                             // every other character becomes '_'; the unsigned char cast keeps
                             // isalnum defined for bytes above 127.
                             std::string name;
                             for (char ch : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Selections print as start+length: "/dir.x/" takes 7 bytes, so the x of "a.x" is at 9; once it is
// y, the x of "txt" is at 12.
TEST(NamePasses, OccurrenceIsShownSelectedInThePathBox) {
    TDocumentRun run("", "/dir.x/a.x.txt");
    TTransformOptions options = ReplaceOptions("x", "y");
    options.Confirm = true;
    options.ProcessNames = true;
    run.Prompt.Answers = {AnswerYes, AnswerNo, AnswerCancel};
    run.Prompt.Look = [&run] { return std::string(run.Path.Text()) + " " + SelectionOf(run.Path); };

    EXPECT_FALSE(run.Run(options));
    ASSERT_EQ(run.Prompt.Asked.size(), 3u);
    EXPECT_EQ(run.Prompt.Asked[0].Seen, "/dir.x/a.x.txt 9+1");
    EXPECT_EQ(run.Prompt.Asked[1].Seen, "/dir.x/a.y.txt 12+1");
    EXPECT_EQ(run.Prompt.Asked[2].Text, "Rename file /dir.x/a.x.txt to /dir.x/a.y.txt?");
    // Cancel at the rename: back to the old name, run aborted.
    EXPECT_EQ(run.Path.Text(), "/dir.x/a.x.txt");
    EXPECT_TRUE(run.AbortRequested);
    // Only the accepted occurrence counts; cancelling the rename does not take it back.
    EXPECT_EQ(run.Edits, 1);
}

// The first answer accepts an edit of the name and the second cancels; the run must then end on
// the original path, aborted and returning false.
TEST(NamePasses, CancelInANamePassRestoresThePath) {
    TDocumentRun run("", "/t/aa.txt");
    TTransformOptions options = ReplaceOptions("a", "b");
    options.Confirm = true;
    options.ProcessNames = true;
    run.Prompt.Answers = {AnswerYes, AnswerCancel};
    EXPECT_FALSE(run.Run(options));
    EXPECT_EQ(run.Path.Text(), "/t/aa.txt");
    EXPECT_TRUE(run.AbortRequested);
    EXPECT_EQ(run.Prompt.Asked.size(), 2u);  // no rename question
    EXPECT_GE(run.PathChanges, 2);           // the edit and the way back both notify
}

// A name in UTF-8 is edited in characters; one that is not UTF-8 byte by
// byte. Declining "\xC3\xA9" -> "e" skips two units: in characters that
// passes over the next "\xC3\xA9", in bytes it stops right before it.
TEST(NamePasses, CountCharactersUnlessTheNameIsNotUtf8) {
    struct {
        std::string Path;
        std::vector<std::string> AskedAt;
    } const cases[] = {
        {"/t/\xC3\xA9\xC3\xA9.txt", {"3+2"}},
        {"/t/\xFF\xC3\xA9\xC3\xA9.txt", {"4+2", "6+2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // With "/t/" taking three bytes, the first "\xC3\xA9" is selected at 3 in the first path
        // and at 4 behind the "\xFF" in the second; only the second path is asked again, at 6,
        // where the next "\xC3\xA9" starts.
        TDocumentRun run("", c.Path);
        TTransformOptions options = ReplaceOptions("\xC3\xA9", "e");
        options.Confirm = true;
        options.ProcessNames = true;
        run.Prompt.Look = [&run] { return SelectionOf(run.Path); };
        // Every occurrence is declined, so the name never changes, no rename is offered, and Run
        // succeeds with the path as given.
        run.Prompt.Otherwise = Always(AnswerNo);
        EXPECT_TRUE(run.Run(options));
        std::vector<std::string> asked;
        for (const TQuestion& q : run.Prompt.Asked) asked.push_back(q.Seen);
        EXPECT_EQ(asked, c.AskedAt);
        EXPECT_EQ(run.Path.Text(), c.Path);
    }
}

// Renames on real files in a fresh folder.
class Rename : public testing::Test {
protected:
    // mkdtemp fills in the six X characters in place, hence the writable copy; a null result stops
    // the test before any run.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qbrenameXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern + "/";
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Write(const std::string& name, const std::string& content) {
        // Binary mode keeps the content byte for byte.
        std::ofstream(Dir + name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(Dir + name, std::ios::binary);
        // A file that cannot be opened reads as "<missing>", which no test content equals.
        if (!in) return "<missing>";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) { return fs::exists(Dir + name); }

    // Replace search by with in the name of file name, without questions unless answers are given.
    bool RenameRun(TDocumentRun& run, const std::string& search, const std::string& with,
                   std::vector<TAnswer> answers = {}) {
        TTransformOptions options = ReplaceOptions(search, with);
        options.ProcessNames = true;
        options.Confirm = !answers.empty();
        run.Prompt.Answers.assign(answers.begin(), answers.end());
        return run.Run(options);
    }

    std::string Dir;
};

// Runs once without questions and once with every question answered Yes; both must rename the file
// and edit the text alike.
TEST_F(Rename, MovesTheFileAndReportsIt) {
    for (bool confirm : {false, true}) {
        Write("a.txt", "content");
        TDocumentRun run("a", Dir + "a.txt");
        std::vector<TAnswer> answers;
        if (confirm) answers = {AnswerYes, AnswerYes, AnswerYes};  // text, name, rename
        EXPECT_TRUE(RenameRun(run, "a", "b", answers));
        EXPECT_EQ(Read("b.txt"), "content");
        EXPECT_FALSE(Exists("a.txt"));
        EXPECT_EQ(run.Path.Text(), Dir + "b.txt");
        ASSERT_EQ(run.Renames.size(), 1u);
        EXPECT_EQ(run.Renames[0], std::make_pair(Dir + "a.txt", Dir + "b.txt"));
        EXPECT_EQ(run.Document.Text(), "b");  // the text passes ran as well
        fs::remove(Dir + "b.txt");
    }
}

TEST_F(Rename, Utf8NamesAreEditedAndRenamed) {
    // "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.htm": every "\xC3\xA9" becomes "\xE2\x82\xAC" (three bytes).
    Write("caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.htm", "x");
    TDocumentRun run("", Dir + "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.htm");
    // No answers means no questions: each of the three "\xC3\xA9" is replaced, the name growing by
    // one byte each time, and the file moves to the new name.
    EXPECT_TRUE(RenameRun(run, "\xC3\xA9", "\xE2\x82\xAC"));
    const std::string renamed = "caf\xE2\x82\xAC r\xE2\x82\xACsum\xE2\x82\xAC.htm";
    EXPECT_EQ(Read(renamed), "x");
    EXPECT_EQ(run.Path.Text(), Dir + renamed);
    ASSERT_EQ(run.Renames.size(), 1u);
    EXPECT_EQ(run.Renames[0].second, Dir + renamed);
}

TEST_F(Rename, NoKeepsTheFileAndRestoresThePath) {
    Write("a.txt", "content");
    TDocumentRun run("", Dir + "a.txt");
    // The document is empty, so the Yes goes to the name occurrence and the No to the rename.
    EXPECT_TRUE(RenameRun(run, "a", "b", {AnswerYes, AnswerNo}));
    EXPECT_EQ(Read("a.txt"), "content");
    EXPECT_FALSE(Exists("b.txt"));
    EXPECT_EQ(run.Path.Text(), Dir + "a.txt");
    EXPECT_TRUE(run.Renames.empty());
    EXPECT_FALSE(run.AbortRequested);
    EXPECT_EQ(run.Edits, 1);  // the accepted name edit still counts
}

TEST_F(Rename, CancelKeepsTheFileAndAborts) {
    Write("a.txt", "content");
    TDocumentRun run("", Dir + "a.txt");
    EXPECT_FALSE(RenameRun(run, "a", "b", {AnswerYes, AnswerCancel}));
    EXPECT_EQ(Read("a.txt"), "content");
    EXPECT_FALSE(Exists("b.txt"));
    EXPECT_EQ(run.Path.Text(), Dir + "a.txt");
    EXPECT_TRUE(run.AbortRequested);
}

TEST_F(Rename, NeverReplacesAnExistingFile) {
    Write("a.txt", "old");
    Write("b.txt", "existing");
    TDocumentRun run("", Dir + "a.txt");
    // No question is asked without Confirm, yet the refused rename is still reported through the
    // prompt as its only entry; Run returns true and the path goes back.
    EXPECT_TRUE(RenameRun(run, "a", "b"));
    EXPECT_EQ(Read("a.txt"), "old");
    EXPECT_EQ(Read("b.txt"), "existing");
    EXPECT_EQ(run.Path.Text(), Dir + "a.txt");
    EXPECT_TRUE(run.Renames.empty());
    ASSERT_EQ(run.Prompt.Asked.size(), 1u);
    EXPECT_EQ(run.Prompt.Asked[0].Text, "Cannot rename file " + Dir + "a.txt to " + Dir + "b.txt");
    EXPECT_EQ(run.Prompt.Asked[0].Title, "Error");
    EXPECT_EQ(run.Prompt.Asked[0].Style, 16);
}

TEST_F(Rename, SlashInTheNameMovesIntoAnExistingFolder) {
    Write("a.txt", "content");
    fs::create_directory(Dir + "sub");
    TDocumentRun run("", Dir + "a.txt");
    // Replacing "a." by "sub/a." puts a slash into the name, so the new path points into sub; sub
    // exists, so the file moves and nothing is asked.
    EXPECT_TRUE(RenameRun(run, "a.", "sub/a."));
    EXPECT_EQ(Read("sub/a.txt"), "content");
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_EQ(run.Path.Text(), Dir + "sub/a.txt");
    ASSERT_EQ(run.Renames.size(), 1u);
    EXPECT_TRUE(run.Prompt.Asked.empty());
}

TEST_F(Rename, FailsIntoAMissingFolder) {
    Write("a.txt", "content");
    TDocumentRun run("", Dir + "a.txt");
    // nosuch is never created, so the move fails and is reported with the full target path, and
    // Run still returns true.
    EXPECT_TRUE(RenameRun(run, "a.", "nosuch/a."));
    EXPECT_EQ(Read("a.txt"), "content");
    EXPECT_FALSE(Exists("nosuch"));
    EXPECT_EQ(run.Path.Text(), Dir + "a.txt");
    EXPECT_TRUE(run.Renames.empty());
    ASSERT_EQ(run.Prompt.Asked.size(), 1u);
    EXPECT_EQ(run.Prompt.Asked[0].Text,
              "Cannot rename file " + Dir + "a.txt to " + Dir + "nosuch/a.txt");
}

TEST_F(Rename, NamesOnlyAndReadOnlyStillRename) {
    // kind 0 sets NamesOnly and kind 1 sets ReadOnly; either way the document stays "a" while the
    // file is renamed.
    for (int kind = 0; kind < 2; ++kind) {
        Write("a.txt", "a");
        TDocumentRun run("a", Dir + "a.txt");
        TTransformOptions options = ReplaceOptions("a", "b");
        options.ProcessNames = true;
        options.NamesOnly = kind == 0;
        options.ReadOnly = kind == 1;
        EXPECT_TRUE(run.Run(options));
        EXPECT_EQ(run.Document.Text(), "a");
        EXPECT_EQ(Read("b.txt"), "a");
        EXPECT_EQ(run.Path.Text(), Dir + "b.txt");
        EXPECT_EQ(run.Renames.size(), 1u);
        fs::remove(Dir + "b.txt");
    }
}

}  // namespace
