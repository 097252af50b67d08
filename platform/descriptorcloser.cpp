/*
 * Closes descriptors on worker threads: Close queues up to MaxQueued and closes the rest on the
 * caller's thread, as it does all of them when no thread started. The destructor sets FDone and
 * joins, and Run returns only on an empty queue, so every queued descriptor is closed first.
 */
#include "platform/descriptorcloser.h"

#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace qb {

namespace {

// Descriptors waiting beyond this are closed by the caller: the queue must
// not hold the process's descriptors when the disk falls far behind.
constexpr std::size_t MaxQueued = 256;

}  // namespace

TDescriptorCloser::TDescriptorCloser(int threads) {
    for (int t = 0; t < threads; ++t) {
        try {
            // A thread that cannot be created leaves fewer workers.
            FThreads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

TDescriptorCloser::~TDescriptorCloser() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FDone = true;
    }
    FWork.notify_all();
    for (std::thread& t : FThreads) t.join();
}

void TDescriptorCloser::Close(int fd) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FThreads.empty() && FQueue.size() < MaxQueued) {
            FQueue.push_back(fd);
            FWork.notify_one();
            return;
        }
    }
    ::close(fd);
}

void TDescriptorCloser::Run() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWork.wait(lock, [&] { return FDone || !FQueue.empty(); });
        if (FQueue.empty()) return;
        const int fd = FQueue.front();
        FQueue.pop_front();
        // The lock is released around close so that callers of Close are not held up by a slow
        // one.
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

int HoldFile(const char* path) { return ::open(path, O_PATH | O_CLOEXEC); }

}  // namespace qb
