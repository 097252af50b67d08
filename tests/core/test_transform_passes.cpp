/*
 * Checks the text passes, Replace first and then Insert, through the whole engine and on their
 * own. Table cases run each option set once without questions and once with every question
 * answered Yes, and demand the same text, edit count and caret from both. Scripted answers check
 * where each question lands after a declined occurrence, and cancels show which earlier edits
 * survive. A reference pass over character units, with each line break counted as CR LF, serves as
 * oracle for random texts fed to the fast pass and to the question-driven passes on a string
 * target. TStreamTarget is compared with TStringTarget under random edits.
 */
#include "transform/fastpasses.h"
#include "transform/streamtarget.h"
#include "transform/textpasses.h"
#include "transform_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qb;

namespace {

struct TPassCase {
    const char* Name;
    TTransformOptions Options;
    std::string Text;
    std::string Expected;
    // Whether at least one edit is expected.
    bool Modified;
};

// Both passes on: Replace s by r first, then Insert i after each a.
TTransformOptions Both(std::string s, std::string r, std::string i, std::string a) {
    TTransformOptions options = ReplaceOptions(std::move(s), std::move(r));
    options.InsertEnabled = true;
    options.InsertText = std::move(i);
    options.AfterText = std::move(a);
    return options;
}

// After an edit at p the search resumes at p plus the length of the new or inserted text plus one
// unit. "aa" with a->b resumes at 0+1+1=2 and ends as "ba". "abab" minus "ab" resumes at 0+0+1=1
// and misses the remaining "ab". "abb" with "Xa" inserted after "ab" becomes "abXab" and resumes
// at 3, finding the "ab" the insert produced.
const TPassCase PassCases[] = {
    {"skips the byte after a replacement", ReplaceOptions("a", "b"), "aa", "ba", true},
    {"separated occurrences", ReplaceOptions("a", "b"), "a a", "b b", true},
    {"around another byte", ReplaceOptions("a", "b"), "aXa", "bXb", true},
    {"growth ends", ReplaceOptions("a", "aa"), "aXa", "aaXaa", true},
    {"case counts", ReplaceOptions("A", "b"), "a", "a", false},
    {"empty search text", ReplaceOptions("", "b"), "abc", "abc", false},
    {"removal resumes one byte on", ReplaceOptions("ab", ""), "abab", "ab", true},
    {"removal between spaces", ReplaceOptions("ab", ""), "ab ab", " ", true},
    {"same text still an edit", ReplaceOptions("a", "a"), "xa", "xa", true},
    {"across lines", ReplaceOptions("ab", "c"), "ab\nab\n", "c\nc\n", true},
    {"nothing found", ReplaceOptions("q", "b"), "abc", "abc", false},
    {"empty document", ReplaceOptions("a", "b"), "", "", false},
    {"insert after each", InsertOptions("X", "a"), "aa", "aXaX", true},
    {"insert across its own text", InsertOptions("Xa", "ab"), "abb", "abXabXa", true},
    {"insert after empty text", InsertOptions("X", ""), "abc", "abc", false},
    {"insert at the very end", InsertOptions("!", "c"), "abc", "abc!", true},
    {"replace then insert", Both("a", "b", "!", "b"), "ab", "b!b!", true},
    {"both off", TTransformOptions{}, "abc", "abc", false},
    // Distances count characters, and a line break as two.
    {"skips the character after a two-byte replacement", ReplaceOptions("a", "\xC3\xA9"), "a a",
     "\xC3\xA9 \xC3\xA9", true},
    {"two-byte characters searched", ReplaceOptions("\xC3\xA9", "e"), "\xC3\xA9\xC3\xA9 \xC3\xA9",
     "e\xC3\xA9 e", true},
    {"a line break in the new text counts two", ReplaceOptions("a", "\n\n"), "aa", "\n\na", true},
};

// Lets failure messages name the case instead of dumping its fields.
void PrintTo(const TPassCase& c, std::ostream* os) { *os << c.Name; }

class TextPasses : public testing::TestWithParam<TPassCase> {};

// Without questions the engine takes its streaming path; with every question
// answered Yes it edits the target occurrence by occurrence. Both must agree.
TEST_P(TextPasses, GiveTheSameResultWithAndWithoutQuestions) {
    const TPassCase& c = GetParam();
    // Built with only a text, the run starts on "/t/file.txt", which the last check expects
    // unchanged.
    TDocumentRun quiet(c.Text);
    EXPECT_TRUE(quiet.Run(c.Options));
    EXPECT_EQ(quiet.Document.Text(), c.Expected);
    EXPECT_EQ(quiet.Edits > 0, c.Modified);
    EXPECT_TRUE(quiet.Prompt.Asked.empty());

    TDocumentRun asked(c.Text);
    asked.Prompt.Otherwise = Always(AnswerYes);
    TTransformOptions options = c.Options;
    options.Confirm = true;
    EXPECT_TRUE(asked.Run(options));
    EXPECT_EQ(asked.Document.Text(), c.Expected);
    // With every answer Yes, each question is one edit, so edits and questions match.
    EXPECT_EQ(asked.Edits, static_cast<int>(asked.Prompt.Asked.size()));
    EXPECT_EQ(asked.Edits > 0, c.Modified);

    // The streaming path and the question-driven path must leave the caret at the same place, the
    // latter with nothing selected.
    EXPECT_EQ(SelectionOf(quiet.Document), SelectionOf(asked.Document));
    EXPECT_EQ(asked.Document.SelectionLength(), 0u);
    EXPECT_FALSE(quiet.AbortRequested || asked.AbortRequested);
    EXPECT_EQ(quiet.Path.Text(), "/t/file.txt");  // names are left alone
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPasses, testing::ValuesIn(PassCases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Answers are scripted; each question records the selection it was asked about.
struct TAnswerCase {
    const char* Name;
    TTransformOptions Options;
    std::string Text;
    std::vector<TAnswer> Answers;
    std::vector<std::string> AskedAt;  // selection in the editor per question
    std::string Expected;
    // Accepted occurrences, which can be fewer than the questions.
    int Edits;
};

// Declined occurrences resume by the same rule, counted over the text left in place. In "x
// foo\nfoo y" the first foo is at unit 2, so the search resumes at 2+4+1=7, the second foo,
// because the line break counts two units; that question reports bytes, 6+3. With
// "ab"->"\xE2\x86\x92" the decline resumes at 0+1+1=2 and finds "ab" at 3, which a count of three
// bytes would pass over.
const TAnswerCase AnswerCases[] = {
    // Declined: the search still resumes past where the replacement would end.
    {"declined longer replacement hides the next", ReplaceOptions("ab", "abcdef"), "ab ab",
     {AnswerNo}, {"0+2"}, "ab ab", 0},
    {"declined removal offers the overlap", ReplaceOptions("aa", ""), "aaa",
     {AnswerNo, AnswerNo}, {"0+2", "1+2"}, "aaa", 0},
    {"declined then accepted", ReplaceOptions("aa", ""), "aaa",
     {AnswerNo, AnswerYes}, {"0+2", "1+2"}, "a", 1},
    {"declined insert skips its length", InsertOptions("XY", "a"), "aaaa",
     {AnswerNo, AnswerYes}, {"0+1", "3+1"}, "aaaaXY", 1},
    {"insert resumes inside its own text", InsertOptions("Xa", "ab"), "abb",
     {AnswerYes, AnswerNo}, {"0+2", "3+2"}, "abXab", 1},
    // A declined occurrence: the distance is counted over the text it left.
    {"declined skip crosses a line break as two", ReplaceOptions("foo", "foo1"), "x foo\nfoo y",
     {AnswerNo, AnswerNo}, {"2+3", "6+3"}, "x foo\nfoo y", 0},
    {"declined skip over two-byte characters", ReplaceOptions("\xC3\xA9", "e"), "\xC3\xA9\xC3\xA9",
     {AnswerNo}, {"0+2"}, "\xC3\xA9\xC3\xA9", 0},
    {"declined skip over a four-byte character", ReplaceOptions("\xF0\x9F\x98\x80", ""),
     "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {AnswerNo, AnswerNo}, {"0+4", "4+4"},
     "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 0},
    {"a three-byte replacement counts one", ReplaceOptions("ab", "\xE2\x86\x92"), "ab ab",
     {AnswerNo, AnswerYes}, {"0+2", "3+2"}, "ab \xE2\x86\x92", 1},
};

void PrintTo(const TAnswerCase& c, std::ostream* os) { *os << c.Name; }

class AnsweredPasses : public testing::TestWithParam<TAnswerCase> {};

TEST_P(AnsweredPasses, FollowTheAnswers) {
    const TAnswerCase& c = GetParam();
    TDocumentRun run(c.Text);
    // The scripted answers go to the questions in order.
    run.Prompt.Answers.assign(c.Answers.begin(), c.Answers.end());
    // Each question records the document selection as start+length.
    run.Prompt.Look = [&run] { return SelectionOf(run.Document); };
    TTransformOptions options = c.Options;
    options.Confirm = true;
    EXPECT_TRUE(run.Run(options));
    EXPECT_EQ(run.Document.Text(), c.Expected);
    EXPECT_EQ(run.Edits, c.Edits);
    ASSERT_EQ(run.Prompt.Asked.size(), c.AskedAt.size());
    for (std::size_t i = 0; i < c.AskedAt.size(); ++i) {
        EXPECT_EQ(run.Prompt.Asked[i].Seen, c.AskedAt[i]) << "question " << i;
        EXPECT_EQ(run.Prompt.Asked[i].Text,
                  options.ReplaceEnabled ? "Replace this occurance?" : "Insert into this occurance?");
        EXPECT_EQ(run.Prompt.Asked[i].Title, "Confirmation");
        EXPECT_EQ(run.Prompt.Asked[i].Style, 35);
    }
    EXPECT_EQ(run.Document.SelectionLength(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsweredPasses, testing::ValuesIn(AnswerCases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(TransformDocument, CancelKeepsEarlierEditsAndStopsTheRun) {
    TDocumentRun run("a a a");
    TTransformOptions options = Both("a", "b", "!", "b");
    options.Confirm = true;
    options.ProcessNames = true;  // the name must not be reached either
    run.Path.SetText("/t/a.txt");
    // Yes turns the first a into b, and Cancel at the a at 2 ends the Replace pass, so neither the
    // Insert pass nor the name pass runs and Run returns false.
    run.Prompt.Answers = {AnswerYes, AnswerCancel};
    run.Prompt.Look = [&run] { return SelectionOf(run.Document); };

    EXPECT_FALSE(run.Run(options));
    EXPECT_EQ(run.Document.Text(), "b a a");
    EXPECT_EQ(run.Edits, 1);
    EXPECT_TRUE(run.AbortRequested);
    ASSERT_EQ(run.Prompt.Asked.size(), 2u);
    EXPECT_EQ(run.Prompt.Asked[1].Seen, "2+1");
    EXPECT_EQ(SelectionOf(run.Document), "2+0");  // caret left at the cancelled occurrence
    EXPECT_EQ(run.Path.Text(), "/t/a.txt");
    EXPECT_TRUE(run.Renames.empty());
}

TEST(TransformDocument, CancelInTheInsertPassKeepsTheReplacements) {
    TDocumentRun run("ab ab");
    TTransformOptions options = Both("a", "c", "!", "b");
    options.Confirm = true;
    // Replace accepts both a's, giving "cb cb"; Insert accepts the b at 1, giving "cb! cb", and is
    // cancelled at the next b, leaving three edits.
    run.Prompt.Answers = {AnswerYes, AnswerYes, AnswerYes, AnswerCancel};
    EXPECT_FALSE(run.Run(options));
    EXPECT_EQ(run.Document.Text(), "cb! cb");
    EXPECT_EQ(run.Edits, 3);
    EXPECT_TRUE(run.AbortRequested);
    EXPECT_EQ(run.Prompt.Asked.back().Text, "Insert into this occurance?");
}

TEST(TransformDocument, ReadOnlyOrNamesOnlyLeaveTheTextAlone) {
    struct {
        // Options per row, and whether the text pass should edit "xax".
        bool ReadOnly, ProcessNames, NamesOnly;
        bool TextEdited;
    } cases[] = {
        {true, false, false, false},
        {false, true, true, false},
        {false, false, true, true},  // "only" means nothing without names
        {false, true, false, true},
    };
    for (auto c : cases) {
        TDocumentRun run("xax", "/t/q.txt");
        TTransformOptions options = ReplaceOptions("a", "b");
        options.ReadOnly = c.ReadOnly;
        options.ProcessNames = c.ProcessNames;
        options.NamesOnly = c.NamesOnly;
        // Selects the "a" so the check below can show the selection collapsed.
        run.Document.Select(1, 1);
        EXPECT_TRUE(run.Run(options));
        EXPECT_EQ(run.Document.Text(), c.TextEdited ? "xbx" : "xax")
            << c.ReadOnly << c.ProcessNames << c.NamesOnly;
        EXPECT_EQ(run.Document.SelectionLength(), 0u);  // also when the passes did not run
        EXPECT_EQ(run.Edits, c.TextEdited ? 1 : 0);
        EXPECT_TRUE(run.Prompt.Asked.empty());
    }
}

// Straight from the rules: the text as the user's characters, one unit each,
// with every line break the pair CR LF, and offsets counted in those units.
std::u32string Units(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Each step decodes one character and advances by its byte length; a newline gets a '\r'
        // unit in front, so it counts as two units.
        const TUtf8Char c = DecodeUtf8(std::string_view(utf8).substr(i));
        if (c.Value == '\n') out += U'\r';
        out += static_cast<char32_t>(c.Value);
        i += static_cast<std::size_t>(c.Length);
    }
    return out;
}

// Reverses Units: '\r' units are dropped, undoing the CR that Units added, and each code point is
// encoded in one to four bytes by its range; the random texts hold no bare CR, so the round trip
// is exact.
std::string Utf8(const std::u32string& units) {
    std::string out;
    for (char32_t c : units) {
        if (c == U'\r') continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Code points from 0x10000 on take four bytes: three bits in the lead byte and six in
            // each of the others.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The oracle for the passes.
std::string ReferencePass(const std::string& utf8, const std::string& searchUtf8, const std::string& addedUtf8,
                          bool insert, std::size_t& edits) {
    // Working on units makes finds and skips count characters, with line breaks as two.
    std::u32string text = Units(utf8);
    const std::u32string search = Units(searchUtf8), added = Units(addedUtf8);
    // An empty search text changes nothing and adds no edits.
    if (search.empty()) return utf8;
    for (std::size_t from = 0;;) {
        std::size_t p = text.find(search, from);
        if (p == std::u32string::npos) return Utf8(text);
        if (insert)
            text.insert(p + search.size(), added);
        else
            text.replace(p, search.size(), added);
        ++edits;
        // The resume point is measured from the occurrence start in both modes. For Insert the
        // count starts at the occurrence, not behind it, so search "ab" with added "Xa" resumes at
        // 0+2+1=3, inside the inserted text. edits keeps growing across both calls.
        from = p + added.size() + 1;
    }
}

TEST(FastPasses, AgreeWithThePassesOnAStringAndWithTheRules) {
    // A fixed seed makes the 40000 rounds the same on every run, so a failure reproduces.
    std::mt19937 random(20240611);
    // ASCII, two-, three- and four-byte characters, and line breaks.
    const char* const alphabet[] = {"a", "b", "X", "\xC3\xA9", "\xE2\x86\x92", "\xF0\x9F\x98\x80", "\n"};
    auto word = [&](int maxLength) {
        std::string s;
        // Lengths run from 0 to maxLength, so empty search and insert texts occur too.
        for (int n = std::uniform_int_distribution<int>(0, maxLength)(random); n > 0; --n)
            s += alphabet[std::uniform_int_distribution<int>(0, random() % 3 ? 2 : 6)(random)];
        return s;
    };
    for (int round = 0; round < 40000; ++round) {
        TTransformOptions options;
        // Each pass is on in about three rounds out of four.
        options.ReplaceEnabled = random() % 4 != 0;
        options.ReplaceText = word(3);
        options.WithText = word(3);
        options.InsertEnabled = random() % 4 != 0;
        options.InsertText = word(3);
        options.AfterText = word(3);
        const std::string text = word(14);
        SCOPED_TRACE("text '" + text + "' replace " + std::to_string(options.ReplaceEnabled) + " '" +
                     options.ReplaceText + "'->'" + options.WithText + "' insert " +
                     std::to_string(options.InsertEnabled) + " '" + options.InsertText +
                     "' after '" + options.AfterText + "'");

        // The fast pass edits the whole string in one go, without questions.
        TTextPassesResult fast = ApplyTextPassesFast(text, options);

        TStringTarget target(text);
        // The per-occurrence passes run on a plain string target with every question answered Yes,
        // so their question count must equal the reference edit count.
        TScriptedPrompt yes;
        yes.Otherwise = Always(AnswerYes);
        if (options.ReplaceEnabled)
            ReplacePass(target, 0, options.ReplaceText, options.WithText, &yes, nullptr);
        if (options.InsertEnabled)
            InsertPass(target, 0, options.InsertText, options.AfterText, &yes, nullptr);

        // Counts over both reference passes, matching the fast pass's combined count.
        std::size_t edits = 0;
        std::string expected = text;
        if (options.ReplaceEnabled)
            expected = ReferencePass(expected, options.ReplaceText, options.WithText, false, edits);
        if (options.InsertEnabled)
            expected = ReferencePass(expected, options.AfterText, options.InsertText, true, edits);

        ASSERT_EQ(fast.Text, expected);
        ASSERT_EQ(target.Text(), expected);
        ASSERT_EQ(fast.Edits, edits);
        ASSERT_EQ(yes.Asked.size(), edits);
        // The caret the fast pass reports must equal the target's selection start, and must be
        // npos when nothing was edited.
        if (edits) ASSERT_EQ(fast.Caret, target.SelectionStart());
        else ASSERT_EQ(fast.Caret, std::string::npos);
    }
}

// Any sequence of edits, also edits the passes never make (behind the last
// one, across the seam), reads back as on a plain string.
TEST(StreamTarget, BehavesAsAStringTarget) {
    std::mt19937 random(7);
    // Uniform over 0 through n inclusive.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    auto word = [&](std::size_t maxLength) {
        std::string s(pick(maxLength), ' ');
        for (char& ch : s) ch = "ab"[pick(1)];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string text = word(20);
        // Both targets start on the same text and get the same operations.
        TStreamTarget stream(text);
        TStringTarget plain(text);
        for (int step = 0; step < 12; ++step) {
            std::string what = word(3);
            // Drawn up to size+1, so positions at the end and one past it are exercised.
            std::size_t from = pick(plain.Text().size() + 1);
            ASSERT_EQ(stream.Find(what, from), plain.Find(what, from)) << text << " step " << step;
            ASSERT_EQ(stream.Length(), plain.Length());
            std::size_t start = pick(plain.Text().size() + 1), length = pick(4);
            stream.Select(start, length);
            plain.Select(start, length);
            ASSERT_EQ(stream.SelectionLength(), plain.SelectionLength());
            std::string added = word(3);
            stream.ReplaceSelection(added);
            plain.ReplaceSelection(added);
            ASSERT_EQ(stream.SelectionStart(), plain.SelectionStart());
        }
        ASSERT_EQ(stream.Text(), plain.Text()) << text;
    }
}

TEST(FastPasses, HandleLongerTexts) {
    // Many seams between produced and unread text, with occurrences across them.
    std::string text, expected;
    // Each "abb " becomes "abXabXa " with two edits, as in the "insert across its own text" case,
    // so 3000 chunks give 6000 edits.
    for (int i = 0; i < 3000; ++i) {
        text += "abb ";
        expected += "abXabXa ";
    }
    TTextPassesResult result = ApplyTextPassesFast(text, InsertOptions("Xa", "ab"));
    EXPECT_EQ(result.Text, expected);
    EXPECT_EQ(result.Edits, 6000u);
}

}  // namespace
