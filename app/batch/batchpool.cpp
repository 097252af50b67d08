#include "app/batch/batchpool.h"

#include "platform/descriptorcloser.h"
#include "runs/runfileset.h"

#include <algorithm>
#include <condition_variable>
#include <unistd.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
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
// - Files are begun one at a time in the order of the list, and beginning a
//   file is looking up whether the run met it before. The file set is only
//   touched there and where a file is finished, both under the lock. A file
//   that is not renamed is then loaded, transformed and saved beside the
//   others: its work touches nothing but the file.
// - A file that is renamed is worked on alone: no file after it is begun
//   until it is done. A rename changes the folder for the files after it (a
//   name taken or freed, a link that now leads somewhere else), so they must
//   see it as one job would, and it must see every rename before it: of two
//   files renamed to one name, the first in the list wins and the second
//   finds the name taken.
// - So is a symbolic link in a run that renames: the name it leads to may be
//   made or freed by the rename of a file after it.
// - Where nothing is renamed, a job begins a block of files of the list at
//   once, so that two jobs mostly work in different folders: two creates and
//   renames in one folder wait for each other's hold on it.
// - The file set learns of a rename once the file is done and before any
//   file after it is begun: a link listed later to the new name is then the
//   same file.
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
    static constexpr int32_t Window = 1024;
    static constexpr int32_t Block = 64;  // files a job begins at once when nothing is renamed
    // Results ready before the reporting thread is woken: a wake-up per file
    // would cost as much as the file.
    static constexpr int32_t WakeBatch = 16;

    enum class TStart { Done, Work, WorkAlone };

    TStart Begin(int32_t index, TListedFile& result);
    void Transform(TListedFile& result);
    void Finish(const TListedFile& result);
    void Work();
    bool Stopping() const { return FStop.load(std::memory_order_acquire); }
    static std::size_t SlotOf(int32_t index) { return static_cast<std::size_t>(index % Window); }

    const TBatchOptions& FOptions;
    const TFileListChunk& FList;
    const std::atomic<bool>& FStop;
    const int32_t FCount;
    const bool FRenames;  // files may be renamed: the folders change as the run goes
    TRunFileSet FMet;

    std::mutex FLock;
    std::condition_variable FMayBegin, FResultsReady;
    int32_t FBegun = 0;      // files begun
    int32_t FHandedOn = 0;   // files handed to onDone
    int32_t FReadyCount = 0; // results waiting to be handed on
    bool FAlone = false;     // a file is worked on alone
    int FRunning = 0;        // jobs still working
    std::vector<TListedFile> FSlots;  // file i in SlotOf(i)
    std::vector<char> FReady;
    TDescriptorCloser* FCloser = nullptr;
};

// The first step of a file, taken in the order of the list.
TBatchPool::TStart TBatchPool::Begin(int32_t index, TListedFile& result) {
    const std::string path(FList.Get(index));
    result.SameFileAs.clear();
    TStart start = TStart::Done;
    GuardFileWork(path, result.Outcome, [&] {
        if (const std::string* first = FMet.EarlierName(path)) {
            result.SameFileAs = *first;
            return;
        }
        start = FRenames && (IsLink(path) || !EditedName(FOptions, path).empty()) ? TStart::WorkAlone : TStart::Work;
    });
    return start;
}

void TBatchPool::Transform(TListedFile& result) {
    const std::string path = result.Outcome.Path;
    const int keep = FCloser ? HoldFile(path.c_str()) : -1;
    GuardFileWork(path, result.Outcome, [&] { TransformBatchFile(FOptions, path, result.Outcome); });
    if (keep < 0) return;
    if (result.Outcome.Changed) FCloser->Close(keep);
    else ::close(keep);
}

// The last step of a file worked on: the file set learns of its rename.
void TBatchPool::Finish(const TListedFile& result) {
    const TFileOutcome& outcome = result.Outcome;
    if (FRenames && !outcome.NewPath.empty()) FMet.Renamed(outcome.Path, outcome.NewPath);
}

int32_t TBatchPool::RunAlone(const TListedFileProc& onDone) {
    TListedFile result;
    int32_t done = 0;
    for (; done < FCount && !Stopping(); ++done) {
        if (Begin(done, result) != TStart::Done) {
            Transform(result);
            Finish(result);
        }
        onDone(done, result);
    }
    return done;
}

void TBatchPool::Work() {
    const int32_t block = FRenames ? 1 : Block;
    std::vector<TStart> starts(static_cast<std::size_t>(block));
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FMayBegin.wait(lock, [&] {
            return Stopping() || FBegun >= FCount || (!FAlone && FBegun + block <= FHandedOn + Window);
        });
        if (Stopping() || FBegun >= FCount) break;
        const int32_t first = FBegun;
        const int32_t end = std::min(FCount, first + block);
        FBegun = end;
        for (int32_t index = first; index < end; ++index)
            starts[static_cast<std::size_t>(index - first)] = Begin(index, FSlots[SlotOf(index)]);
        FAlone = starts[0] == TStart::WorkAlone;  // only ever in a block of one
        lock.unlock();
        for (int32_t index = first; index < end; ++index) {
            const TStart start = starts[static_cast<std::size_t>(index - first)];
            if (start != TStart::Done) Transform(FSlots[SlotOf(index)]);
            lock.lock();
            if (start != TStart::Done) Finish(FSlots[SlotOf(index)]);
            if (start == TStart::WorkAlone) {
                FAlone = false;
                FMayBegin.notify_all();
            }
            FReady[SlotOf(index)] = 1;
            ++FReadyCount;
            // Woken once the next result is there and either enough are, or
            // all files begun are done.
            if (FReady[SlotOf(FHandedOn)] != 0 && (FReadyCount >= WakeBatch || FReadyCount == FBegun - FHandedOn))
                FResultsReady.notify_one();
            if (index + 1 < end) lock.unlock();
        }
    }
    if (--FRunning == 0) FResultsReady.notify_one();
}

int32_t TBatchPool::RunJobs(int jobs, const TListedFileProc& onDone) {
    FSlots.resize(static_cast<std::size_t>(Window));
    FReady.assign(static_cast<std::size_t>(Window), 0);
    FRunning = jobs;
    TDescriptorCloser closer(jobs);
    FCloser = &closer;
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) {
        try {
            threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // The system gives no more threads: the run goes on with those it has.
            std::lock_guard<std::mutex> lock(FLock);
            FRunning -= jobs - j;
            break;
        }
    }
    if (threads.empty()) {
        FCloser = nullptr;
        return RunAlone(onDone);
    }

    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        const std::size_t slot = SlotOf(FHandedOn);
        FResultsReady.wait(lock, [&] { return FReady[slot] != 0 || FRunning == 0; });
        // Every file begun is finished before its job ends: nothing ready
        // once all jobs ended means the run is over.
        if (FReady[slot] == 0) break;
        lock.unlock();
        onDone(FHandedOn, FSlots[slot]);
        lock.lock();
        FReady[slot] = 0;
        --FReadyCount;
        ++FHandedOn;
        if (FBegun - FHandedOn >= Window - Block) FMayBegin.notify_all();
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
