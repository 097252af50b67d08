#include "app/batch/batchpool.h"

#include "transform/runfileset.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace qb {

namespace {

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// How one run of several jobs stays the run of one job:
//
// - Files are begun in the order of the list, and each file takes a turn, in
//   that order, in which the run looks up whether it met the file before
//   (the file set is only touched there). A file that is not renamed gives
//   the turn on at once and is loaded, transformed and saved beside the
//   others: its work touches nothing but the file itself.
// - A file that is renamed keeps the turn until it is done. A rename changes
//   the folder for the files after it (a name taken or freed, a link that
//   now leads somewhere else), so they must see it as one job would, and it
//   must see every rename before it: of two files renamed to one name, the
//   first in the list wins and the second finds the name taken.
// - So does a symbolic link in a run that renames: the name it leads to may
//   be made or freed by the rename of a file after it.
// - Results are handed on in the order of the list; a window of slots bounds
//   how far the jobs may run ahead of that.
class TBatchPool {
public:
    TBatchPool(const TBatchOptions& options, const TFileListChunk& list, const std::atomic<bool>& stop)
        : FOptions(options), FList(list), FStop(stop), FCount(list.GetCount()),
          FRenames(options.Transform.ProcessNames && !options.DryRun) {}

    int32_t RunAlone(const TListedFileProc& onDone);
    int32_t RunJobs(int jobs, const TListedFileProc& onDone);

private:
    static constexpr int32_t Window = 256;

    class TTurn;

    void Work();
    bool Claim(int32_t& index);
    void Process(int32_t index, TListedFile& result);
    void WaitTurn(int32_t index);
    void PassTurn(int32_t index);
    bool Stopping() const { return FStop.load(std::memory_order_acquire); }

    const TBatchOptions& FOptions;
    const TFileListChunk& FList;
    const std::atomic<bool>& FStop;
    const int32_t FCount;
    const bool FRenames;  // files may be renamed: the folders change as the run goes
    TRunFileSet FMet;

    std::mutex FLock;
    std::condition_variable FTurnChanged, FResultReady, FSlotFree;
    int32_t FTurnOf = 0;     // the file whose turn it is
    int32_t FClaimed = 0;    // files begun
    int32_t FHandedOn = 0;   // files handed to onDone
    int FRunning = 0;        // jobs still working
    std::vector<TListedFile> FSlots;  // file i in slot i % Window
    std::vector<char> FReady;
};

// The turn of one file, given on when the file is done with it (at the
// latest when the file is done).
class TBatchPool::TTurn {
public:
    TTurn(TBatchPool& pool, int32_t index) : FPool(pool), FIndex(index) { FPool.WaitTurn(FIndex); }
    ~TTurn() { Pass(); }
    TTurn(const TTurn&) = delete;
    TTurn& operator=(const TTurn&) = delete;
    void Pass() {
        if (FHeld) FPool.PassTurn(FIndex);
        FHeld = false;
    }

private:
    TBatchPool& FPool;
    int32_t FIndex;
    bool FHeld = true;
};

void TBatchPool::WaitTurn(int32_t index) {
    std::unique_lock<std::mutex> lock(FLock);
    FTurnChanged.wait(lock, [&] { return FTurnOf == index; });
}

void TBatchPool::PassTurn(int32_t index) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FTurnOf = index + 1;
    }
    FTurnChanged.notify_all();
}

void TBatchPool::Process(int32_t index, TListedFile& result) {
    const std::string path(FList.Get(index));
    result.SameFileAs.clear();
    TTurn turn(*this, index);
    GuardFileWork(path, result.Outcome, [&] {
        if (const std::string* first = FMet.EarlierName(path)) {
            result.SameFileAs = *first;
            return;
        }
        if (!FRenames || (!IsLink(path) && EditedName(FOptions, path).empty())) turn.Pass();
        TransformBatchFile(FOptions, path, result.Outcome);
    });
}

int32_t TBatchPool::RunAlone(const TListedFileProc& onDone) {
    TListedFile result;
    int32_t done = 0;
    for (; done < FCount && !Stopping(); ++done) {
        Process(done, result);
        onDone(done, result);
    }
    return done;
}

bool TBatchPool::Claim(int32_t& index) {
    std::unique_lock<std::mutex> lock(FLock);
    FSlotFree.wait(lock, [&] { return Stopping() || FClaimed >= FCount || FClaimed < FHandedOn + Window; });
    if (Stopping() || FClaimed >= FCount) return false;
    index = FClaimed++;
    return true;
}

void TBatchPool::Work() {
    for (int32_t index; Claim(index);) {
        Process(index, FSlots[static_cast<std::size_t>(index % Window)]);
        std::lock_guard<std::mutex> lock(FLock);
        FReady[static_cast<std::size_t>(index % Window)] = 1;
        if (index == FHandedOn) FResultReady.notify_one();
    }
    std::lock_guard<std::mutex> lock(FLock);
    if (--FRunning == 0) FResultReady.notify_one();
}

int32_t TBatchPool::RunJobs(int jobs, const TListedFileProc& onDone) {
    FSlots.resize(static_cast<std::size_t>(Window));
    FReady.assign(static_cast<std::size_t>(Window), 0);
    FRunning = jobs;
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back([this] { Work(); });

    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        const std::size_t slot = static_cast<std::size_t>(FHandedOn % Window);
        FResultReady.wait(lock, [&] { return FReady[slot] != 0 || FRunning == 0; });
        // Every file begun is finished before its job ends: nothing ready
        // once all jobs ended means the run is over.
        if (FReady[slot] == 0) break;
        lock.unlock();
        onDone(FHandedOn, FSlots[slot]);
        lock.lock();
        FReady[slot] = 0;
        ++FHandedOn;
        FSlotFree.notify_all();
    }
    lock.unlock();
    for (std::thread& t : threads) t.join();
    return FHandedOn;
}

}  // namespace

int32_t RunBatchFiles(const TBatchOptions& options, const TFileListChunk& list, int jobs,
                      const std::atomic<bool>& stop, const TListedFileProc& onDone) {
    TBatchPool pool(options, list, stop);
    jobs = std::min(jobs, static_cast<int>(std::min<int32_t>(list.GetCount(), 1024)));
    return jobs <= 1 ? pool.RunAlone(onDone) : pool.RunJobs(jobs, onDone);
}

}  // namespace qb
