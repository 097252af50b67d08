/*
 * Tests ShortenPath, which takes a path, a width and a measuring callback and returns a shorter
 * form of the path that fits the width. The recorded calls show the order in which forms are
 * tried. First comes the whole path. Then each leading folder in turn is replaced by "/...". Then
 * ".../name" is tried, and finally the bare name is returned without being measured. The table
 * checks which form is returned at each width, including widths where nothing fits. The last test
 * shows that fitting follows the callback's widths, not byte counts.
 */
#include "support/shortenpath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qb;

namespace {

// Each byte counts as one unit, so a form fits when its byte length is at most the width; for
// example "/.../index.htm" is 14 bytes, so it fits width 14 but not 13.
int OnePixelPerByte(std::string_view s) {
    return static_cast<int>(s.size());
}

}  // namespace

TEST(ShortenPath, TriesFormsInOrder) {
    std::vector<std::string> measured;
    // Returning 1000 for every string means no form ever fits, so every candidate gets measured
    // and the recorded list is the full trial order; the result shows that the bare name is still
    // returned when even it is too wide.
    const auto recording = [&](std::string_view s) {
        measured.emplace_back(s);
        return 1000;
    };
    EXPECT_EQ(ShortenPath("/data/web/site/index.htm", 10, recording), "index.htm");
    EXPECT_EQ(measured, (std::vector<std::string>{"/data/web/site/index.htm", "/.../web/site/index.htm",
                                                  "/.../site/index.htm", "/.../index.htm", ".../index.htm"}));
}

TEST(ShortenPath, FirstFormThatFits) {
    const struct {
        std::string Path;
        int Width;
        std::string Expected;
    } cases[] = {
        {"/data/web/site/index.htm", 24, "/data/web/site/index.htm"},
        {"/data/web/site/index.htm", 23, "/.../web/site/index.htm"},
        {"/data/web/site/index.htm", 22, "/.../site/index.htm"},
        {"/data/web/site/index.htm", 19, "/.../site/index.htm"},
        {"/data/web/site/index.htm", 18, "/.../index.htm"},
        {"/data/web/site/index.htm", 13, ".../index.htm"},
        {"/data/web/site/index.htm", 12, "index.htm"},
        {"/data/web/site/index.htm", 0, "index.htm"},  // too wide, but nothing shorter
        {"/data/index.htm", 14, "/.../index.htm"},
        {"/data/index.htm", 13, ".../index.htm"},
        {"/index.htm", 9, "index.htm"},
        {"/index.htm", 3, "index.htm"},
        {"ab/cd/efgh/x.txt", 15, ".../efgh/x.txt"},  // ".../cd/efgh/x.txt" is wider than the path
        {"ab/cd/efgh/x.txt", 13, ".../x.txt"},
        {"ab/cd/efgh/x.txt", 8, "x.txt"},
        {"/a//b/c.txt", 10, "/.../c.txt"},
        {"index.htm", 3, "index.htm"},
        {"", 0, ""},
        // Folders: the current folder has no slash at the end, except the root.
        {"/home/user/projects", 15, "/.../projects"},
        {"/home/user/projects", 12, ".../projects"},
        {"/home/user/projects", 11, "projects"},
        {"/", 0, "/"},
        {"/home/user/", 10, "/.../user/"},
        {"/home/user/", 9, ".../user/"},
        {"/home/user/", 1, "user/"},
    };
    // Worked example for width 22: the full path is 24 and "/.../web/site/index.htm" is 23, so
    // both are too wide, while "/.../site/index.htm" is 19 and is the first form that fits.
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPath(c.Path, c.Width, OnePixelPerByte), c.Expected) << c.Path << " in " << c.Width;
}

TEST(ShortenPath, MeasuresWithTheGivenFont) {
    // A font whose dots are wide: the folder form no longer fits where its byte count would.
    const auto wideDots = [](std::string_view s) {
        int w = 0;
        // Dots weigh 5 each, so "/.../cd/x" measures 21 even though it has only 9 bytes; at width
        // 7 every form down to ".../x" (17) is too wide and only "x" remains.
        for (char c : s) w += c == '.' ? 5 : 1;
        return w;
    };
    EXPECT_EQ(ShortenPath("/ab/cd/x", 8, wideDots), "/ab/cd/x");
    EXPECT_EQ(ShortenPath("/ab/cd/x", 7, wideDots), "x");
    EXPECT_EQ(ShortenPath("/ab/cd/x", 20, wideDots), "/ab/cd/x");
    EXPECT_EQ(ShortenPath("/abcdefghijklmnopqrstuvwxyz/cd/x", 22, wideDots), "/.../cd/x");
}
