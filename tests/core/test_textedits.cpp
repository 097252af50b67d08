// The edits the passes report: put into the text given, in order, they make
// exactly the text the passes made, whatever the passes were; each is one
// occurrence (with what Insert put right after it).

#include "transform/fastpasses.h"

#include <gtest/gtest.h>

#include <random>

using namespace qb;

namespace {

// Rebuilds text from the edits: before each edit it copies the untouched gap, then appends
// Inserted, then skips Removed bytes of the original; for example "abc" with Start 1, Removed 1,
// Inserted "XY" gives "aXYc". The edits must be sorted by Start and must not overlap; otherwise
// the check fails and "(overlap)" is returned, which can never equal the passes' text.
std::string Applied(std::string_view text, const std::vector<TTextEdit>& edits) {
    std::string out;
    std::size_t at = 0;
    for (const TTextEdit& e : edits) {
        EXPECT_GE(e.Start, at) << "edits out of order or overlapping";
        if (e.Start < at) return "(overlap)";
        out.append(text.substr(at, e.Start - at));
        out += e.Inserted;
        at = e.Start + e.Removed;
    }
    out.append(text.substr(at));
    return out;
}

// A null replace or insert argument turns that pass off; any null string becomes empty, so the
// options never hold a null pointer.
TTransformOptions Options(const char* replace, const char* with, const char* insert, const char* after) {
    TTransformOptions o;
    o.ReplaceEnabled = replace != nullptr;
    o.ReplaceText = replace ? replace : "";
    o.WithText = with ? with : "";
    o.InsertEnabled = insert != nullptr;
    o.InsertText = insert ? insert : "";
    o.AfterText = after ? after : "";
    return o;
}

}  // namespace

TEST(TextEdits, OneEditPerOccurrence) {
    struct {
        const char* Name;
        TTransformOptions Options;
        std::string Text;
        // Each Start is a byte offset into the original text, not into the text after earlier
        // edits, because Applied reads positions from the original.
        std::vector<std::pair<std::size_t, std::string>> Edits;  // start, inserted
    } const cases[] = {
        {"three inserts on one line", Options("ß", "üß", nullptr, nullptr), "Größer: ßa, ßb.",
         {{4, "üß"}, {10, "üß"}, {15, "üß"}}},
        {"insert after a replacement joins it", Options("old", "new", "!", "new"), "old new",
         {{0, "new!"}, {7, "!"}}},
        {"insert apart from replacements", Options("a", "b", "X", "c"), "a c a", {{0, "b"}, {3, "X"}, {4, "b"}}},
        {"the restart rule", Options("a", "b", nullptr, nullptr), "aaaa", {{0, "b"}, {2, "b"}}},
    };
    for (const auto& c : cases) {
        std::vector<TTextEdit> edits;
        // Passing the vector asks the passes to report their edits alongside the result; the edits
        // are then checked both against the expected list and by replaying them.
        const TTextPassesResult r = ApplyTextPassesFast(c.Text, c.Options, &edits);
        ASSERT_EQ(edits.size(), c.Edits.size()) << c.Name;
        for (std::size_t i = 0; i < edits.size(); ++i) {
            EXPECT_EQ(edits[i].Start, c.Edits[i].first) << c.Name << " #" << i;
            EXPECT_EQ(edits[i].Inserted, c.Edits[i].second) << c.Name << " #" << i;
        }
        EXPECT_EQ(Applied(c.Text, edits), r.Text) << c.Name;
    }
}

// Random texts and passes, plain and with patterns: the edits always give
// the passes' text.
TEST(TextEdits, AlwaysGiveThePassesText) {
    // A fixed seed makes every round reproducible; the pieces include a line break and a two-byte
    // character, so edits fall next to multi-byte text.
    std::mt19937 random(7);
    const std::string pieces[] = {"a", "b", "ab", "\n", "é", "x"};
    auto word = [&](int most) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(0, most)(random); n > 0; --n)
            s += pieces[std::uniform_int_distribution<int>(0, 5)(random)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = word(30), find = word(3), with = word(3), insert = word(3), after = word(3);
        // The value of which cycles through replace only (0), insert only (1) and both (2); Every,
        // IgnoreCase and Regex switch on at different moduli, so the flag combinations vary across
        // the 3000 rounds.
        const int which = round % 3;
        TTransformOptions o = Options(which != 1 ? find.c_str() : nullptr, with.c_str(),
                                      which != 0 ? insert.c_str() : nullptr, after.c_str());
        o.Every = round % 4 == 1;
        o.IgnoreCase = round % 5 == 2;
        o.Regex = round % 7 == 3;
        std::vector<TTextEdit> edits;
        const TTextPassesResult r = ApplyTextPassesFast(text, o, &edits);
        ASSERT_EQ(Applied(text, edits), r.Text)
            << "text '" << text << "' replace '" << find << "' with '" << with << "' insert '" << insert
            << "' after '" << after << "' which " << which;
        // When the passes count no edits, the reported list must be empty as well, not a list of
        // no-op edits.
        if (r.Edits == 0) EXPECT_TRUE(edits.empty());
    }
}
