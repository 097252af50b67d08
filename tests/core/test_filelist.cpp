/*
 * Tests TFileListChunk, a growable list of paths kept in chunks: counting, reading by index,
 * replacing with Put, searching with IndexOf and clearing, plus behaviour while one thread appends
 * and another reads or replaces. An out-of-range Get throws ERangeError; an out-of-range Put does
 * nothing. The threaded tests check that a reader never sees a half-written entry and that
 * concurrent Put and Add leave each other's paths intact.
 */
#include "discovery/tfilelistchunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace qb;

namespace {

// Each index gives a distinct path, so any read can be checked against PathNo of the same index.
std::string PathNo(int i) { return "/data/web/site/page" + std::to_string(i) + ".htm"; }

void Fill(TFileListChunk& list, int count) {
    for (int i = 0; i < count; ++i)
        list.Add(PathNo(i));
}

}  // namespace

// On an empty list every Get throws, IndexOf finds nothing even for the empty path, and Put at 0
// adds no entry.
TEST(FileList, EmptyStore) {
    TFileListChunk list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_THROW(list.Get(0), ERangeError);
    EXPECT_EQ(list.IndexOf("/a.htm"), -1);
    EXPECT_EQ(list.IndexOf(""), -1);
    list.Put(0, "/a.htm");
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_THROW(list.Get(0), ERangeError);
}

// 1024 entries fill the first chunk exactly; the 1025th starts a second one, and earlier entries
// must read back unchanged.
TEST(FileList, ChunkBoundary) {
    TFileListChunk list;
    Fill(list, 1024);
    EXPECT_EQ(list.GetCount(), 1024);
    EXPECT_EQ(list.Get(1023), PathNo(1023));
    EXPECT_THROW(list.Get(1024), ERangeError);

    list.Add(PathNo(1024));
    EXPECT_EQ(list.GetCount(), 1025);
    EXPECT_EQ(list.Get(1023), PathNo(1023));
    EXPECT_EQ(list.Get(1024), PathNo(1024));
    EXPECT_EQ(list.Get(0), PathNo(0));
    EXPECT_THROW(list.Get(1025), ERangeError);
    EXPECT_THROW(list.Get(-1), ERangeError);
}

TEST(FileList, EntriesSurviveGrowthUnchanged) {
    // Many chunks, paths of all lengths (also empty and longer than an arena
    // block), read back in full after the list has grown past them.
    TFileListChunk list;
    std::vector<std::string> paths;
    // Every 997th index (0, 997, 1994, ...) gets 100000 + i copies of one letter, and index 7 is
    // emptied, so IndexOf("") must return 7 even though index 0 also holds a non-PathNo path.
    for (int i = 0; i < 5000; ++i) {
        std::string path = PathNo(i);
        if (i % 997 == 0)
            path = std::string(100000 + i, 'a' + i % 26);
        if (i == 7)
            path.clear();
        paths.push_back(path);
        list.Add(path);
    }
    ASSERT_EQ(list.GetCount(), 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(list.Get(i), paths[i]) << i;
    EXPECT_EQ(list.IndexOf(""), 7);
}

// Matching is exact and case-sensitive and returns the lowest index, as the duplicate at 3 and
// 2000 shows.
TEST(FileList, IndexOfFindsFirstExactMatch) {
    TFileListChunk list;
    Fill(list, 2500);
    EXPECT_EQ(list.IndexOf(PathNo(1500)), 1500);
    EXPECT_EQ(list.IndexOf(PathNo(2499)), 2499);
    EXPECT_EQ(list.IndexOf(PathNo(2500)), -1);
    EXPECT_EQ(list.IndexOf(PathNo(15)), 15);  // a prefix of later paths

    list.Put(3, "/dup.htm");
    list.Put(2000, "/dup.htm");
    EXPECT_EQ(list.IndexOf("/dup.htm"), 3);

    list.Put(1800, "C:/Docs/a.htm");
    EXPECT_EQ(list.IndexOf("c:/docs/a.htm"), -1);
    EXPECT_EQ(list.IndexOf("C:/Docs/a.htm"), 1800);
}

TEST(FileList, PutReplacesInPlaceAndNeverAppends) {
    TFileListChunk list;
    Fill(list, 1030);
    list.Put(1025, "/renamed.htm");
    EXPECT_EQ(list.Get(1025), "/renamed.htm");
    EXPECT_EQ(list.Get(1024), PathNo(1024));
    EXPECT_EQ(list.Get(1026), PathNo(1026));

    // Put below zero or at or past the count changes nothing and never extends the list.
    for (int bad : {-1, 1030, 1031, 5000}) {
        list.Put(bad, "/x.htm");
        EXPECT_EQ(list.GetCount(), 1030) << bad;
    }
    EXPECT_EQ(list.IndexOf("/x.htm"), -1);

    // A view into the list itself is a valid source for Put and Add.
    list.Put(0, list.Get(1025));
    list.Add(list.Get(1));
    EXPECT_EQ(list.Get(0), "/renamed.htm");
    EXPECT_EQ(list.Get(1030), PathNo(1));
}

TEST(FileList, ClearEmptiesAndTheListStaysUsable) {
    TFileListChunk list;
    Fill(list, 3000);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_THROW(list.Get(0), ERangeError);
    EXPECT_EQ(list.IndexOf(PathNo(0)), -1);

    list.Add("/again.htm");
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(0), "/again.htm");
    EXPECT_EQ(list.IndexOf("/again.htm"), 0);
    Fill(list, 2000);  // chunks come back after a Clear
    EXPECT_EQ(list.Get(2000), PathNo(1999));
}

// ERangeError can be caught as std::out_of_range and carries a non-empty message.
TEST(FileList, RangeErrorIsAnOutOfRange) {
    TFileListChunk list;
    list.Add("/a");
    try {
        list.Get(5);
        FAIL() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

// Each pass reads the done flag before the count: if the writer had already finished, that count
// is final, so the loop may end. The count must never fall below what was checked or rise above
// Total.
TEST(FileList, ReaderSeesOnlyCompleteEntriesWhileWorkerAppends) {
    constexpr int Total = 200000;
    TFileListChunk list;
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        for (int i = 0; i < Total; ++i)
            list.Add(PathNo(i));
        writerDone.store(true);
    });

    // Reads every entry as soon as it is counted, and rereads a sample of
    // old ones and the newest one on each pass.
    int checked = 0;
    int failures = 0;
    int passes = 0;
    while (checked < Total && failures == 0) {
        const bool done = writerDone.load();
        const int count = list.GetCount();
        ASSERT_GE(count, checked);
        ASSERT_LE(count, Total);
        for (; checked < count; ++checked)
            failures += list.Get(checked) != PathNo(checked);
        if (count > 0) {
            failures += list.Get(count - 1) != PathNo(count - 1);
            failures += list.Get(count / 2) != PathNo(count / 2);
            if (passes % 16 == 0)
                failures += list.IndexOf(PathNo(count - 1)) != count - 1;
        }
        ++passes;
        if (done && count == Total)
            break;
    }
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(checked, Total);
    EXPECT_EQ(list.GetCount(), Total);
}

TEST(FileList, PutWhileWorkerAppends) {
    // A rename during a scan: the window thread replaces entries, new ones and
    // old ones, while the worker keeps appending until it is told to stop.
    // Neither may spoil the other's paths.
    constexpr int Puts = 30000;
    TFileListChunk list;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
            list.Add(PathNo(i));
    });

    std::unordered_map<int, std::string> renamed;
    auto expected = [&](int index) {
        auto found = renamed.find(index);
        return found == renamed.end() ? PathNo(index) : found->second;
    };
    int failures = 0;
    // put advances three times per pass inside the inner loop, so the loop can end up to two puts
    // past Puts; a pass that sees an empty list retries until the writer has added something.
    for (int put = 0; put < Puts && failures == 0;) {
        const int count = list.GetCount();
        if (count == 0)
            continue;
        for (int index : {count - 1, count / 2, put % count}) {
            // Lengths from short to longer than a storage block of the list.
            const size_t length = put % 50 == 0 ? 40000 + put % 7 : put % 300;
            renamed[index] = "/renamed/" + std::to_string(put++) + std::string(length, 'r') + ".htm";
            list.Put(index, renamed[index]);
            failures += list.Get(index) != renamed[index];
        }
        // An older entry must still hold its last rename, or its PathNo if it was never renamed.
        const int older = std::max(count - 2, 0);
        failures += list.Get(older) != expected(older);
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(failures, 0);
    // Once the writer has stopped, every entry must be its last rename or its original path.
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(list.Get(i), expected(i)) << i;
}
