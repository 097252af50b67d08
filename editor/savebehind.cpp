#include "editor/savebehind.h"

#include "platform/descriptorcloser.h"
#include "platform/inplacewrite.h"

#include <chrono>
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
// closer's thread: freeing its blocks then waits for the disk there. A run
// journal keeps the old file by a link of its own, so nothing is freed.
void TSaveBehind::Save() {
    const int old = FSave.Keep ? -1 : HoldFile(FSave.Path.c_str());
    try {
        FSave.Result = FSave.Place.Holds(FSave.Path)
                           ? SaveDocumentTextAt(FSave.Place.Target(), FSave.Text, FSave.Form, TFlush::Deferred, FSave.Keep)
                           : SaveDocumentText(FSave.Path, FSave.Text, FSave.Form, TFlush::Deferred, FSave.Keep);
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
            FStage.store(TStage::Done);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStage.store(TStage::Pending, std::memory_order_release);
    }
    FChanged.notify_all();
}

TBehindSave TSaveBehind::Wait() {
    if (!SpinUntil(TStage::Done)) {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [&] { return FStage.load() == TStage::Done; });
    }
    FStage.store(TStage::Idle);
    FBusy = false;
    return std::move(FSave);
}

// All hands over a save about every hundred microseconds: the two threads
// look for each other's step for a short while before they sleep, as
// waking a sleeping thread takes about as long as a small file's save.
bool TSaveBehind::SpinUntil(TStage stage) const {
    // On one processor the other thread cannot move while this one looks.
    static const bool several = std::thread::hardware_concurrency() > 1;
    if (!several) return FStage.load(std::memory_order_acquire) == stage;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(SpinMicroseconds);
    for (int i = 1;; ++i) {
        if (FStage.load(std::memory_order_acquire) == stage) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= end) return false;
    }
}

void TSaveBehind::Run() {
    for (;;) {
        if (!SpinUntil(TStage::Pending)) {
            std::unique_lock<std::mutex> lock(FLock);
            FChanged.wait(lock, [&] { return FQuit || FStage.load() == TStage::Pending; });
            if (FStage.load() != TStage::Pending) return;
        }
        Save();
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStage.store(TStage::Done, std::memory_order_release);
        }
        FChanged.notify_all();
    }
}

}  // namespace qb
