/*
 * Checks that ApplyLineBreakStyle rewrites each LF as the style's break and leaves the text as is
 * for None and LF. Other control characters are untouched, and text without breaks, the empty
 * string included, is copied unchanged. LineBreakName gives the label used in traces.
 */
#include "editor/linebreaks.h"

#include <gtest/gtest.h>

using namespace qb;

TEST(LineBreaks, EachStyleConvertsEveryBreak) {
    using S = TLineBreakStyle;
    const struct {
        std::string Text;
        S Style;
        std::string Bytes;
    } cases[] = {
        {"a\nb\n", S::None, "a\nb\n"},
        {"a\nb\n", S::LF, "a\nb\n"},
        {"a\nb\n", S::CRLF, "a\r\nb\r\n"},
        {"a\nb\n", S::CR, "a\rb\r"},
        {"\n\nx\n\n", S::CRLF, "\r\n\r\nx\r\n\r\n"},
        {"\n\nx\n\n", S::CR, "\r\rx\r\r"},
        {"no break", S::CRLF, "no break"},
        {"", S::CRLF, ""},
        {"tab\tvt\v?", S::CRLF, "tab\tvt\v?"},
    };
    for (const auto& c : cases) {
        // The trace shows the style name and the quoted input, so a failing row can be identified.
        SCOPED_TRACE(testing::Message() << LineBreakName(c.Style) << " " << testing::PrintToString(c.Text));
        EXPECT_EQ(ApplyLineBreakStyle(c.Text, c.Style), c.Bytes);
    }
    // Long lines are copied whole; the last one has no break.
    const std::string line(10000, 'x');
    EXPECT_EQ(ApplyLineBreakStyle(line + "\n" + line, S::CRLF), line + "\r\n" + line);
}

TEST(LineBreaks, Names) {
    EXPECT_STREQ(LineBreakName(TLineBreakStyle::None), "None");
    EXPECT_STREQ(LineBreakName(TLineBreakStyle::LF), "LF");
    EXPECT_STREQ(LineBreakName(TLineBreakStyle::CRLF), "CRLF");
    EXPECT_STREQ(LineBreakName(TLineBreakStyle::CR), "CR");
}
