#pragma once
// A save of the editor's text that goes on on a thread of its own while the
// caller goes on with other work: All writes one file while it loads and
// transforms the next. One save at a time is in hand; the caller waits for
// it before anything that could see its result or depend on it.

#include "editor/documentsaver.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qb {

class TDescriptorCloser;

struct TBehindSave {
    std::string Path;
    std::string Text;  // with "\n" line breaks
    TTextForm Form;  // line breaks and encoding
    IKeepOldFile* Keep = nullptr;  // used on the saving thread only while the save is in hand
    TWriteResult Result;           // once waited for
    TDocumentPlace Place;          // where Path was read from, when it holds it
};

class TSaveBehind {
public:
    TSaveBehind();
    ~TSaveBehind();  // waits for the save in hand
    TSaveBehind(const TSaveBehind&) = delete;
    TSaveBehind& operator=(const TSaveBehind&) = delete;

    // Begins the save. One still in hand is waited for first and its result
    // is lost: callers wait for each save themselves.
    // Written as SaveDocumentText does, with the flush left to the caller.
    // Without a thread of its own (the system gives none) it saves here.
    void Start(TBehindSave save);
    // A save was started and not yet waited for.
    bool Busy() const { return FBusy; }
    // Waits for the save in hand and hands it back with its result.
    TBehindSave Wait();

private:
    enum class TStage { Idle, Pending, Done };
    static constexpr int SpinMicroseconds = 300;

    void Run();
    void Save();
    bool SpinUntil(TStage stage) const;

    std::unique_ptr<TDescriptorCloser> FCloser;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FChanged;
    TBehindSave FSave;
    bool FBusy = false;  // the caller's view: started, not yet waited for
    std::atomic<TStage> FStage{TStage::Idle};
    bool FQuit = false;
};

}  // namespace qb
