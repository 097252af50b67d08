/*
 * Checks that the folder-prefix test matches only whole path components, and that a scoped flag
 * sets a bool for its own lifetime and puts the earlier value back when the scope ends, including
 * when an exception leaves it.
 */
#include "platform/pathprefix.h"
#include "platform/scopedflag.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qb;

TEST(PathPrefix, WholeFolderNamesOnly) {
    // Trailing slashes on either side are ignored, "/" holds every absolute path but no relative
    // one, and an empty folder holds nothing.
    const struct {
        const char* Path;
        const char* Folder;
        bool Expected;
    } cases[] = {
        {"/media/usb", "/media/usb", true},   {"/media/usb/a/b", "/media/usb", true},
        {"/media/usb2", "/media/usb", false}, {"/media", "/media/usb", false},
        {"/media/usb/", "/media/usb", true},  {"/media/usb", "/media/usb//", true},
        {"/anything", "/", true},             {"/", "/", true},
        {"/dev/shm", "/dev", true},           {"/device", "/dev", false},
        {"relative/x", "/", false},           {"/x", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAtOrUnder(c.Path, c.Folder), c.Expected) << c.Path << " under " << c.Folder;
    EXPECT_EQ(WithoutTrailingSlashes("/a/b//"), "/a/b");
    // Stripping every slash would leave nothing, so the root stays "/".
    EXPECT_EQ(WithoutTrailingSlashes("///"), "/");
}

TEST(ScopedFlag, GivesBackTheEarlierValueHoweverTheScopeEnds) {
    bool flag = false;
    {
        const TScopedFlag set(flag);
        EXPECT_TRUE(flag);
        {
            const TScopedFlag nested(flag);  // an inner run sees the outer one
            // Was() gives the value from before this flag set it, so nested code can tell that an
            // outer scope already holds the flag.
            EXPECT_TRUE(nested.Was());
        }
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    // The flag is restored during stack unwinding as well.
    try {
        const TScopedFlag set(flag);
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);
    flag = true;
    {
        // The second argument is the value held for the scope, here clearing a flag that was set.
        const TScopedFlag cleared(flag, false);
        EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(flag);
}
