// Patterns, ignoring case, whole words, every occurrence and the case of the
// occurrence kept, through the streaming passes and the passes that ask.
// Expected texts of patterns are perl's s///g on the same input.

#include "transform/fastpasses.h"
#include "transform/matcher.h"
#include "transform/patternmatcher.h"
#include "transform_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

using namespace qb;

namespace {

// Bit flags combined in a case's Flags; Insert selects the insert pass, which places Added after
// each match of Searched, in place of the replace pass.
enum TFlag : unsigned { Regex = 1, IgnoreCase = 2, WholeWord = 4, Every = 8, PreserveCase = 16, Insert = 32 };

struct TMatchCase {
    const char* Name;
    unsigned Flags;
    std::string Searched, Added, Text, Expected;
    // The number of occurrences the restart rule skipped; it is zero for cases where nothing is
    // passed over.
    std::size_t PassedOver = 0;
};

TTransformOptions OptionsOf(const TMatchCase& c) {
    // InsertOptions takes what is inserted first and what it goes after second, so the arguments
    // appear in the opposite order to ReplaceOptions.
    TTransformOptions o = c.Flags & Insert ? InsertOptions(c.Added, c.Searched) : ReplaceOptions(c.Searched, c.Added);
    o.Regex = c.Flags & Regex;
    o.IgnoreCase = c.Flags & IgnoreCase;
    o.WholeWord = c.Flags & WholeWord;
    o.Every = c.Flags & Every;
    o.PreserveCase = c.Flags & PreserveCase;
    return o;
}

// Without Every, an exact search skips an occurrence that directly follows a replacement. In
// "RestartRulePassesOver", "aa aaa" becomes "ba bab": the second 'a' of each run is passed over,
// for a count of 2. Patterns take every match regardless of Every.
const TMatchCase MatchCases[] = {
    {"Captures", Regex, "(\\w+)@(\\w+)", "$2 at ${1}", "joe@site, ann@host", "site at joe, host at ann"},
    {"NamedGroups", Regex, "(?<y>\\d{4})-(?<m>\\d\\d)", "${m}/${y}", "2024-05 and 1999-12", "05/2024 and 12/1999"},
    {"Dollar", Regex, "\\$(\\d+)", "$$$1.00", "cost $5 or $12", "cost $5.00 or $12.00"},
    {"UnicodeWordCharacters", Regex, "(\\w+)", "<$1>", "naïve Ωμέγα 42_x", "<naïve> <Ωμέγα> <42_x>"},
    {"EmptyMatchesEverywhere", Regex, "x*", "-", "abc", "-a-b-c-"},
    {"EmptyMatchRightAfterAMatch", Regex, "b*", "-", "abc", "-a--c-"},
    {"EmptyMatchInUtf8", Regex, "", ".", "éω", ".é.ω."},
    {"LineBreakInPattern", Regex, "a\\nb", "X", "a\nb\na\nb", "X\nX"},
    {"DotStopsAtALineBreak", Regex, "a.b", "X", "a\nb axb", "a\nb X"},
    {"DotAllFlag", Regex, "(?s)a.b", "X", "a\nb axb", "X X"},
    {"MultiLineAnchors", Regex, "(?m)^(\\w+)$", "[$1]", "one\ntwo\nthree", "[one]\n[two]\n[three]"},
    {"InsertAfterPattern", Regex | Insert, "\\d+", "!", "a1 b22", "a1! b22!"},
    {"InsertAtWordBoundaries", Regex | Insert, "\\b", "|", "ab cd", "|ab| |cd|"},
    {"IgnoreCaseNonAscii", IgnoreCase, "été", "summer", "Été ÉTÉ été ete", "summer summer summer ete"},
    {"IgnoreCaseGreek", IgnoreCase | Every, "ω", "o", "ΩωΩ", "ooo"},
    {"IgnoreCasePattern", Regex | IgnoreCase, "É+", "e", "éÉé x", "e x"},
    {"IgnoreCaseKeepsTheRestartRule", IgnoreCase, "a", "b", "AAa", "bAb", 1},
    {"WholeWords", WholeWord, "cat", "dog", "cat concat cat_ cat, écat caté 2cat Cat",
     "dog concat cat_ dog, écat caté 2cat Cat"},
    {"WholeWordPattern", Regex | WholeWord, "c\\w", "X", "ca cab écu cé", "X cab écu X"},
    {"RestartRulePassesOver", 0, "a", "b", "aa aaa", "ba bab", 2},
    {"EveryOccurrence", Every, "a", "b", "aa aaa", "bb bbb"},
    {"EveryInsert", Every | Insert, "ab", "X", "abab", "abXabX"},
    {"PatternsTakeEveryMatch", Regex, "a", "b", "aa aaa", "bb bbb"},
    {"PreserveCase", PreserveCase, "color", "colour", "Color COLOR color cOlOr", "Colour COLOUR colour colour"},
    {"PreserveCaseNonAscii", PreserveCase, "été", "hiver", "Été ÉTÉ été", "Hiver HIVER hiver"},
    {"PreserveCaseOfAPattern", Regex | PreserveCase, "n(\\w+)", "m$1", "Nut NUT nut", "Mut MUT mut"},
};

// Makes gtest print only the case's name, not its bytes, when a case fails.
void PrintTo(const TMatchCase& c, std::ostream* os) { *os << c.Name; }

class MatchedPasses : public testing::TestWithParam<TMatchCase> {};

// The streaming path, and every question answered Yes, give the expected text.
TEST_P(MatchedPasses, GiveTheExpectedTextWithAndWithoutQuestions) {
    const TMatchCase& c = GetParam();
    const TTransformOptions options = OptionsOf(c);
    ASSERT_EQ(MatchingProblem(options), "");
    const TTextPassesResult fast = ApplyTextPassesFast(c.Text, options);
    EXPECT_EQ(fast.Text, c.Expected);
    EXPECT_EQ(fast.PassedOver, c.PassedOver);

    TDocumentRun asked(c.Text);
    asked.Prompt.Otherwise = Always(AnswerYes);
    std::size_t passedOver = 0;
    // Passed-over counts from the confirming run come through this callback and are summed so they
    // can be compared with the fast result.
    asked.Context.OnPassedOver = [&](std::size_t n) { passedOver += n; };
    TTransformOptions confirmed = options;
    confirmed.Confirm = true;
    EXPECT_TRUE(asked.Run(confirmed));
    EXPECT_EQ(asked.Document.Text(), c.Expected);
    EXPECT_EQ(static_cast<std::size_t>(asked.Edits), fast.Edits);
    // Every question is answered Yes, so one question per edit means the confirming run asks about
    // exactly the matches the fast path replaces.
    EXPECT_EQ(asked.Prompt.Asked.size(), fast.Edits);
    EXPECT_EQ(passedOver, c.PassedOver);
    // The caret left by the fast path must match the selection start after the confirming run;
    // this is checked only when there was an edit.
    if (fast.Edits) EXPECT_EQ(fast.Caret, asked.Document.SelectionStart());
}

// Each test instance is named after its case, which works because every Name is made only of
// letters.
INSTANTIATE_TEST_SUITE_P(Cases, MatchedPasses, testing::ValuesIn(MatchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Declined matches stay; the next match is still found where it was.
TEST(MatchedPasses, FollowTheAnswers) {
    TDocumentRun run("a1 b2 c3");
    run.Prompt.Answers = {AnswerYes, AnswerNo, AnswerYes};
    TTransformOptions options = ReplaceOptions("(\\w)(\\d)", "$2$1");
    options.Regex = options.Confirm = true;
    EXPECT_TRUE(run.Run(options));
    // The declined "b2" stays, yet "c3" is still asked about and swapped, so declining does not
    // shift later matches.
    EXPECT_EQ(run.Document.Text(), "1a b2 3c");
    ASSERT_EQ(run.Prompt.Asked.size(), 3u);
}

// "^" of a name pattern is the start of the name, not of the path.
TEST(MatchedPasses, NamePassesMatchTheNameOnly) {
    TDocumentRun run("", "/t/report 2024.txt");
    // A stub rename that returns 0; the test reads the requested new path from Renames.
    run.Context.Rename = [](const std::string&, const std::string&, std::string&) { return 0; };
    TTransformOptions options = ReplaceOptions("^(\\w+) (\\d+)", "$2-$1");
    options.Regex = options.ProcessNames = options.NamesOnly = true;
    EXPECT_TRUE(run.Run(options));
    ASSERT_EQ(run.Renames.size(), 1u);
    // Only "report 2024" in the name matches "^", so the folder "/t/" stays as it was.
    EXPECT_EQ(run.Renames[0].second, "/t/2024-report.txt");
}

TEST(MatchingProblem, NamesWhatIsWrongAndWhere) {
    struct {
        std::string Searched, Added, Expected;
        bool WholeWord = false;
    } const cases[] = {
        {"a(", "x", "bad pattern 'a(': missing closing parenthesis at offset 2"},
        {"a", "$x", "offset 0"},
        {"(a)", "x$", "offset 1"},
        {"(a)", "${1", "'${' without '}'"},
        {"(a)", "$2", "no group 2"},
        {"(?<n>a)", "${m}", "no group named 'm'"},
        // Whole words: the pattern as typed is judged, not the group put around it.
        {"a(", "x", "bad pattern 'a(': missing closing parenthesis at offset 2", true},
        {"a)|(b", "x", "bad pattern 'a)|(b': ", true},
    };
    for (const auto& c : cases) {
        TTransformOptions options = ReplaceOptions(c.Searched, c.Added);
        options.Regex = true;
        options.WholeWord = c.WholeWord;
        // Each case checks only that the expected piece appears in the message: the offset of a
        // bad "$" reference, an unclosed "${", or a group number or name the pattern lacks. The
        // whole-word rows show that the message quotes the pattern as typed.
        EXPECT_NE(MatchingProblem(options).find(c.Expected), std::string::npos)
            << c.Searched << " / " << c.Added << ": " << MatchingProblem(options);
    }
    // Without --regex the texts are plain: no pattern, no "$" references.
    TTransformOptions plain = ReplaceOptions("a(", "$x");
    plain.IgnoreCase = true;
    EXPECT_EQ(MatchingProblem(plain), "");
    // With Regex off, "A(" matches "a(" ignoring case and is replaced by the literal "$x".
    EXPECT_EQ(ApplyTextPassesFast("A(b", plain).Text, "$xb");
}

// Catastrophic backtracking ends in an error within the limits, not a hang.
TEST(MatchedPasses, RunawayPatternFailsQuickly) {
    TTransformOptions options = ReplaceOptions("(a+)+$", "x");
    options.Regex = true;
    const auto start = std::chrono::steady_clock::now();
    // With the nested quantifiers and a trailing "b", "$" can never match, so backtracking grows
    // exponentially; the matcher must throw TMatchError instead of running on, well under 5
    // seconds.
    EXPECT_THROW(ApplyTextPassesFast(std::string(30, 'a') + "b", options), TMatchError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// An exact text, quoted into a pattern, matches as the exact-text engine does under --every.
TEST(MatchedPasses, QuotedTextAgreesWithTheExactEngine) {
    std::mt19937 random(11);
    const std::string alphabet[] = {"a", "b", "\n", "é", "$", ".", "\\", "(", "*", std::string(1, '\0')};
    auto word = [&](int maxLength) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(0, maxLength)(random); n > 0; --n)
            s += alphabet[std::uniform_int_distribution<int>(0, random() % 3 ? 2 : 9)(random)];
        return s;
    };
    for (int round = 0; round < 5000; ++round) {
        TTransformOptions exact = ReplaceOptions(word(3), word(3));
        exact.Every = true;
        // An empty search text is skipped, since there is nothing to quote or find.
        if (exact.ReplaceText.empty()) continue;
        TTransformOptions quoted = exact;
        quoted.Regex = true;
        quoted.ReplaceText = QuotedPattern(exact.ReplaceText);
        quoted.WithText.clear();
        // Each "$" in the replacement is doubled so the pattern engine writes it literally, just
        // as the exact engine does.
        for (char ch : exact.WithText) quoted.WithText += ch == '$' ? std::string("$$") : std::string(1, ch);
        const std::string text = word(16);
        SCOPED_TRACE("text '" + text + "' replace '" + exact.ReplaceText + "' with '" + exact.WithText + "'");
        const TTextPassesResult a = ApplyTextPassesFast(text, exact), b = ApplyTextPassesFast(text, quoted);
        ASSERT_EQ(a.Text, b.Text);
        ASSERT_EQ(a.Edits, b.Edits);
    }
}

// The count of occurrences passed over, against the restart rule done by
// hand; the matcher's path (case ignored, on a text with no capitals) keeps
// the rule and the count of the exact path.
TEST(MatchedPasses, PassedOverCountFollowsTheRestartRule) {
    std::mt19937 random(5);
    const std::string alphabet[] = {"a", "b", "\n", "\xC3\xA9"};
    auto word = [&](int minLength, int maxLength) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(minLength, maxLength)(random); n > 0; --n)
            s += alphabet[std::uniform_int_distribution<int>(0, 3)(random)];
        return s;
    };
    for (int round = 0; round < 5000; ++round) {
        const std::string search = word(1, 2), with = word(0, 2), text = word(0, 12);
        SCOPED_TRACE("text '" + text + "' replace '" + search + "' with '" + with + "'");
        std::string expected = text;
        std::size_t passedOver = 0;
        // This applies the restart rule by hand. After a replacement at p, an occurrence that
        // starts right after the inserted text counts as passed over. The search then resumes one
        // character beyond the replacement, counted in characters so a two-byte character is never
        // split. The loop stops if it cannot advance, as at the end of the text.
        for (std::size_t from = 0, p; (p = expected.find(search, from)) != std::string::npos;) {
            expected.replace(p, search.size(), with);
            if (expected.compare(p + with.size(), search.size(), search) == 0) ++passedOver;
            from = SkipUnits(expected, p, CountUnits(with, TCharCount::Characters) + 1, TCharCount::Characters).Pos;
            if (from <= p) break;
        }
        TTransformOptions options = ReplaceOptions(search, with);
        const TTextPassesResult plain = ApplyTextPassesFast(text, options);
        ASSERT_EQ(plain.Text, expected);
        ASSERT_EQ(plain.PassedOver, passedOver);
        // The text has no capital letters, so ignoring case must not change the result; this
        // checks that the matcher path keeps the same restart rule and passed-over count as the
        // exact path.
        options.IgnoreCase = true;
        const TTextPassesResult caseless = ApplyTextPassesFast(text, options);
        ASSERT_EQ(caseless.Text, expected);
        ASSERT_EQ(caseless.PassedOver, passedOver);
    }
}

}  // namespace
