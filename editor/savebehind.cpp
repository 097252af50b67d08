#include "editor/savebehind.h"

#include "platform/descriptorcloser.h"
#include "platform/inplacewrite.h"

#include <exception>
#include <system_error>

namespace qb {

TSaveBehind::TSaveBehind() : FCloser(std::make_unique<TDescriptorCloser>(1)) {}

TSaveBehind::~TSaveBehind() {
    if (FBusy) Wait();
    if (!FThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FQuit = true;
    }
    FChanged.notify_all();
    FThread.join();
}

// The old file is held until its replacement is in place and let go on the
// closer's thread: freeing its blocks then waits for the disk there.
void TSaveBehind::Save() {
    const int old = HoldFile(FSave.Path.c_str());
    try {
        FSave.Result = SaveDocumentText(FSave.Path, FSave.Text, FSave.Style, TFlush::Deferred, FSave.Keep);
    } catch (const std::exception& e) {  // no memory for the converted text: the old file is whole
        FSave.Result = WriteFailure(TWriteError::WriteFailed, e.what());
    }
    if (old >= 0) FCloser->Close(old);
}

void TSaveBehind::Start(TBehindSave save) {
    if (FBusy) Wait();
    FSave = std::move(save);
    FBusy = true;
    if (!FThread.joinable()) {
        try {
            FThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Save();
            FDone = true;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        FPending = true;
        FDone = false;
    }
    FChanged.notify_all();
}

TBehindSave TSaveBehind::Wait() {
    {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [&] { return FDone; });
        FDone = false;
    }
    FBusy = false;
    return std::move(FSave);
}

void TSaveBehind::Run() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FChanged.wait(lock, [&] { return FQuit || FPending; });
        if (!FPending) return;
        FPending = false;
        lock.unlock();
        Save();
        lock.lock();
        FDone = true;
        FChanged.notify_all();
    }
}

}  // namespace qb
