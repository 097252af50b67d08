#pragma once
// The run journal of the window. A run is one All, one Transform, Next or
// Previous step, or one save by the user; a run nested in another belongs to
// the outer one. The journal is opened at the first file a run replaces, so
// that a run that writes nothing leaves nothing; when it cannot be written
// the user is asked once per run whether to go on without it.
//
// A step leaves the text of its last file unsaved in the editor, and that
// text is saved later: by the user, or by the load of the next file. The
// step's run waits for that save, so that a file's new text and its new name
// are one run and one undo takes both back. The phases of a run:
//   Idle    --Open-->                          Running
//   Running --outermost Close, nothing unsaved, or the journal refused-->
//                                              Idle (the run ends)
//   Running --outermost Close, FILE unsaved--> Waiting for FILE
//   Waiting --Open of a step or another save--> Waiting
//   Waiting --OpenSave of FILE-->              Saving
//   Waiting --any record (a save, a rename)--> Running: the waiting run ends
//                                              first, a new one takes it
//   Waiting --outermost Close, FILE unsaved--> Waiting (the step did nothing)
//   Waiting --outermost Close, else-->         as Running (the waiting run ends)
//   Waiting --EndWaiting (an undo)-->          Idle, or Running inside a scope
//   Saving  --Close of that save's scope-->    Running or Idle: the run ends,
//                                              its file saved (or declined)
// Beside the phase, FState says how far the current run's journal got.

#include "platform/prompt.h"
#include "runs/runjournal.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace qb {

class TWindowRun : public IKeepOldFile {
public:
    explicit TWindowRun(IPromptService& prompts) : FPrompts(prompts) {}
    ~TWindowRun() override;

    void Open();
    // The save of path's text: the run waiting for it takes it.
    void OpenSave(const std::string& path);
    // unsaved: the file whose text the editor holds unsaved when a step ends.
    void Close(const std::string& unsaved = std::string());
    // Ends a run that waits for its file's save, so that it can be undone as it is.
    void EndWaiting();
    std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) override;
    void SaveFailed(const std::string& path, bool restored) override;
    void Renamed(const std::string& from, const std::string& to);
    // For a save on another thread, which must not ask, called inside that
    // save's scope: the journal is begun here (asking if it cannot be), and
    // keep is what that save keeps its old file with, or null when the run
    // goes on without a journal. False when the save must be made here:
    // outside a step, for the run waiting for it, or the user would not go on
    // without the journal. A failure of the journal on that thread fails the
    // save; made again here, it asks as any save does. The window thread
    // leaves the journal alone while such a save is in hand.
    bool ForOtherThread(IKeepOldFile*& keep);
    bool Enabled = true;  // the journal is kept at all

private:
    enum class TPhase { Idle, Running, Waiting, Saving };
    enum class TState { NotStarted, Journal, Without, Refused };
    TState Start();
    // Asks once per run; the answer holds for the rest of the run.
    TState Failed(const std::string& failure);
    void EndRun();

    // Keeps old files in the journal; never asks.
    class TQuietKeep : public IKeepOldFile {
    public:
        explicit TQuietKeep(TWindowRun& run) : FRun(run) {}
        std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) override;
        void SaveFailed(const std::string& path, bool restored) override;

    private:
        TWindowRun& FRun;
    };

    // Removes the runs the journal dropped on a thread of its own: a run of
    // thousands of files takes a while to remove, and the user need not wait.
    void RemoveDroppedRuns();

    IPromptService& FPrompts;
    TQuietKeep FQuietKeep{*this};
    std::thread FRemover;
    std::atomic<bool> FRemoving{false};
    int FDepth = 0;      // scopes open
    TPhase FPhase = TPhase::Idle;
    std::string FAwaited;  // Waiting, Saving: the file whose save the run waits for
    int FSaveDepth = 0;    // Saving: the depth of that save's scope
    std::unique_ptr<TRunJournal> FJournal;
    TState FState = TState::NotStarted;
};

// One run of the window, from here to the end of the scope.
class TWindowRunScope {
public:
    explicit TWindowRunScope(TWindowRun& run) : FRun(run) { FRun.Open(); }
    ~TWindowRunScope() { FRun.Close(); }
    TWindowRunScope(const TWindowRunScope&) = delete;
    TWindowRunScope& operator=(const TWindowRunScope&) = delete;

private:
    TWindowRun& FRun;
};

// The save of one file's text by the window, from here to the end of the scope.
class TWindowSaveScope {
public:
    TWindowSaveScope(TWindowRun& run, const std::string& path) : FRun(run) { FRun.OpenSave(path); }
    ~TWindowSaveScope() { FRun.Close(); }
    TWindowSaveScope(const TWindowSaveScope&) = delete;
    TWindowSaveScope& operator=(const TWindowSaveScope&) = delete;

private:
    TWindowRun& FRun;
};

}  // namespace qb
