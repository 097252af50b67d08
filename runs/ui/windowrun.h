#pragma once
// The run journal of the window. A run is one All, one Transform, Next or
// Previous step, or one save by the user; a run nested in another (the save
// a step makes when it loads the next file) belongs to the outer one. The
// journal is opened at the first file a run replaces, so that a run that
// writes nothing leaves nothing; when it cannot be written the user is asked
// once per run whether to go on without it.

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
    void Close();
    std::string KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) override;
    void SaveFailed(const std::string& path, bool restored) override;
    void Renamed(const std::string& from, const std::string& to);
    // For a save on another thread, which must not ask: the journal is begun
    // here (asking if it cannot be), and keep is what that save keeps its old
    // file with, or null when the run goes on without a journal. False when
    // the save must be made here: outside a run, or the user would not go on
    // without the journal. A failure of the journal on that thread fails the
    // save; made again here, it asks as any save does. The window thread
    // leaves the journal alone while such a save is in hand.
    bool ForOtherThread(IKeepOldFile*& keep);
    bool Enabled = true;  // the journal is kept at all

private:
    enum class TState { NotStarted, Journal, Without, Refused };
    TState Start();
    // Asks once per run; the answer holds for the rest of the run.
    TState Failed(const std::string& failure);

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
    int FDepth = 0;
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

}  // namespace qb
