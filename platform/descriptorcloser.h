#pragma once
// Closes file descriptors on threads of their own. A file that a save
// replaced is freed when its last descriptor closes, and freeing waits for
// the disk (a discard of its blocks on a file system mounted with
// "discard"): a save that holds the old file open until it is done, and
// hands the descriptor here, leaves that wait off its own path.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qb {

class TDescriptorCloser {
public:
    // threads: how many close at once; none started means Close closes at once.
    explicit TDescriptorCloser(int threads);
    ~TDescriptorCloser();  // closes what is left
    TDescriptorCloser(const TDescriptorCloser&) = delete;
    TDescriptorCloser& operator=(const TDescriptorCloser&) = delete;

    void Close(int fd);

private:
    void Run();

    std::mutex FLock;
    std::condition_variable FWork;
    std::deque<int> FQueue;
    bool FDone = false;
    std::vector<std::thread> FThreads;
};

// An O_PATH descriptor of path (links followed), or -1: it holds the file
// without opening it, so a device a link leads to is never opened.
int HoldFile(const char* path);

}  // namespace qb
