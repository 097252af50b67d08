#include "discovery/scanmask.h"

#include <gtest/gtest.h>

#include "tests/common/textreference.h"

#include <random>
#include <string>

using namespace qb;

namespace {

struct TMaskCase {
    const char* Mask;
    const char* Name;
    bool Match;
};

std::string StarRuns(int runs) {
    std::string mask;
    for (int i = 0; i < runs; ++i)
        mask += "*?a";  // "*?" is one run; the "a" keeps runs apart
    return mask;
}

}  // namespace

TEST(ScanMask, MatchesByTheMaskRules) {
    const TMaskCase cases[] = {
        // The default mask.
        {"*.htm*", "index.htm", true},
        {"*.htm*", "INDEX.HTML", true},
        {"*.htm*", "page.htm.bak", true},
        {"*.htm*", "a.b.htm", true},
        {"*.htm*", "page.phtml", false},
        {"*.htm*", "index.asp", false},
        {"*.htm*", ".htm", true},
        {"*.HTM*", "a.htm", true},
        {"*.HTM*", "b.Html", true},
        // "*" runs, possibly empty; several in a row are one.
        {"*.*", "readme.txt", true},
        {"*.*", "readme", false},
        {"*.*", ".", true},
        {"*", "anything at all", true},
        {"a**b", "ab", true},
        {"a**b", "axxb", true},
        {"a*b*c", "abbbbc", true},
        {"a*b*c", "acb", false},
        {"*ab", "aab", true},  // the first fit of "a" must be given up
        {"*aab", "aaab", true},
        {"*a?c", "abcabc", true},
        {"*a?c", "abcab", false},
        // "?" is exactly one character, of any kind.
        {"a?c", "abc", true},
        {"a?c", "a.c", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"???", "ab", false},
        // "?" right after "*" adds nothing.
        {"*?", "", true},
        {"a*?", "a", true},
        {"a*??", "a", true},
        {"a*?b", "ab", true},
        {"*?.htm", ".htm", true},
        // Sets, ranges and "!".
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[0-9][0-9]", "42", true},
        {"[0-9][0-9]", "4a", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "bx", false},
        {"[!a-c]x", "x", false},
        {"[a-]", "-", true},
        {"[a-c-e]", "-", true},
        {"[a-c-e]", "d", false},
        {"[c-a]", "b", false},
        {"[[]", "[", true},
        {"[*?]", "?", true},
        {"[*?]", "x", false},
        // Letters without case, in sets and ranges too; nothing else folds.
        {"[a-c]", "B", true},
        {"[A-C]", "b", true},
        {"[!a-c]", "B", false},
        {"[X]", "x", true},
        {"ABC", "abc", true},
        {"[@]", "`", false},
        {"\xC4", "\xE4", false},
        {"\xC4", "\xC4", true},
        // Separators are ordinary characters; the mask is one pattern.
        {"*.htm;*.txt", "a.htm", false},
        {"*.htm;*.txt", "a.txt", false},
        {"*.htm;*.txt", "a.htm;b.txt", true},
        {"*.htm,*.txt", "x.htm,y.txt", true},
        // The end of the mask is the end of the name.
        {"a.htm", "a.htm.bak", false},
        {"a.htm", "a.ht", false},
        {"a.htm", "xa.htm", false},
    };
    for (const TMaskCase& c : cases)
        EXPECT_EQ(MatchesScanMask(c.Mask, c.Name), c.Match) << '"' << c.Mask << "\" vs \"" << c.Name << '"';
}

// Names and masks are UTF-8: "?" and sets take one character, whatever its
// length in bytes; only a-z and A-Z have a case.
TEST(ScanMask, CharactersAreUtf8) {
    const TMaskCase cases[] = {
        {"r?sum?.htm", "r\xC3\xA9sum\xC3\xA9.htm", true},
        {"r??sum?.htm", "r\xC3\xA9sum\xC3\xA9.htm", false},  // a "?" per byte would match
        {"?.txt", "\xF0\x9F\x98\x80.txt", true},             // four bytes, one character
        {"*\xE2\x82\xAC?", "price\xE2\x82\xAC\xC3\xA9", true},
        {"[\xC3\xA9\xC3\xA8]t\xC3\xA9", "\xC3\xA8t\xC3\xA9", true},
        {"[\xC3\xA9\xC3\xA8]t\xC3\xA9", "\xC3\xAAt\xC3\xA9", false},
        {"[!\xC3\xA9]x", "\xC3\xA8x", true},
        {"[!\xC3\xA9]x", "\xC3\xA9x", false},
        {"[\xC3\xA0-\xC3\xAF].txt", "\xC3\xA9.txt", true},                  // range of code points
        {"[\xC3\xA0-\xC3\xAF].txt", "\xC3\xB0.txt", false},
        {"[\xCE\xB1-\xCF\x89]", "\xCE\xBB", true},                          // Greek, beyond U+00FF
        {"[\xCE\xB1-\xCF\x89]", "\xCE\x9B", false},                         // capital lambda: exact case
        {"[a-\xF0\x9F\x98\x80]", "\xE2\x82\xAC", true},                    // a range across both tables
        {"\xC3\xA9*", "\xC3\x89.txt", false},                                 // no case beyond ASCII
        {"caf?", "caf\xE9", true},                                               // a stray byte is one character
        {"caf\xC3\xA9", "caf\xE9", false},
        {"caf[!\xC3\xA9]", "caf\xE9", true},
    };
    for (const TMaskCase& c : cases)
        EXPECT_EQ(MatchesScanMask(c.Mask, c.Name), c.Match) << '"' << c.Mask << "\" vs \"" << c.Name << '"';
}

TEST(ScanMask, InvalidAndEmptyMasksMatchNothing) {
    const char* invalid[] = {"", "[abc", "a[", "[]", "[!]", "[-a]", "[!-a]", "*[*", "[]]"};
    for (const char* mask : invalid) {
        const TScanMask compiled = TScanMask::Compile(mask);
        EXPECT_FALSE(compiled.IsValid()) << '"' << mask << '"';
        for (const char* name : {"", "a", "abc", "[abc", "-", "]"})
            EXPECT_FALSE(compiled.Matches(name)) << '"' << mask << "\" vs \"" << name << '"';
    }
    EXPECT_FALSE(TScanMask().Matches("a"));
    EXPECT_TRUE(TScanMask::Compile("[a]]").IsValid());  // "]" after the set is a plain character
    EXPECT_TRUE(MatchesScanMask("[a]]", "a]"));
}

TEST(ScanMask, AtMostThirtyRunsOfStars) {
    const std::string thirty = StarRuns(30);
    const std::string thirtyOne = StarRuns(31);
    const std::string name(40, 'a');
    EXPECT_TRUE(TScanMask::Compile(thirty).IsValid());
    EXPECT_TRUE(MatchesScanMask(thirty, name));
    EXPECT_FALSE(TScanMask::Compile(thirtyOne).IsValid());
    EXPECT_FALSE(MatchesScanMask(thirtyOne, name));
    // Stars and "?" that directly follow a "*" belong to its run.
    EXPECT_TRUE(TScanMask::Compile(std::string(200, '*')).IsValid());
    EXPECT_TRUE(TScanMask::Compile("*?*??*a" + StarRuns(29)).IsValid());
    EXPECT_FALSE(TScanMask::Compile("*?*??*a" + StarRuns(30)).IsValid());
}

TEST(ScanMask, CompiledMaskIsReusable) {
    const TScanMask mask = TScanMask::Compile("*.htm*");
    ASSERT_TRUE(mask.IsValid());
    int matches = 0;
    for (const char* name : {"a.htm", "b.txt", "c.HTML", "d.htm", "e"})
        matches += mask.Matches(name);
    EXPECT_EQ(matches, 3);
    // Many stars against a long non-matching name must still end quickly.
    const TScanMask stars = TScanMask::Compile("*a*a*a*a*a*a*a*a*a*a*b");
    EXPECT_FALSE(stars.Matches(std::string(5000, 'a')));
}

// Random masks and names over a small alphabet of ASCII letters in both
// cases, accented letters, a stray byte and the mask's own characters,
// against the plain matcher.
TEST(ScanMask, AgreesWithThePlainMatcher) {
    const char* const maskAtoms[] = {"*", "?", "a", "B", "\xC3\xA9", "\xC3\x89", "[a-c]", "[!b]", "[\xC3\xA0-\xC3\xAF]",
                                     "[A\xF0\x9F\x98\x80]", ".", "\xFF"};
    const char* const nameAtoms[] = {"a", "A", "b", "B", "c", "\xC3\xA9", "\xC3\x89", "\xF0\x9F\x98\x80", ".", "\xFF"};
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        std::string mask, name;
        for (int k = random() % 6; k >= 0; --k) mask += maskAtoms[random() % std::size(maskAtoms)];
        for (int k = random() % 8; k > 0; --k) name += nameAtoms[random() % std::size(nameAtoms)];
        ASSERT_EQ(MatchesScanMask(mask, name), qbref::MaskMatches(mask, name)) << '"' << mask << "\" vs \"" << name << '"';
    }
}
