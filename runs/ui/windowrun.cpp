#include "runs/ui/windowrun.h"

#include <system_error>

namespace qb {

TWindowRun::~TWindowRun() {
    if (FJournal) FJournal->Finish();
    if (FRemover.joinable()) FRemover.join();
}

void TWindowRun::Open() {
    ++FDepth;
    if (FPhase == TPhase::Idle) FPhase = TPhase::Running;
}

void TWindowRun::OpenSave(const std::string& path) {
    Open();
    if (FPhase != TPhase::Waiting || path != FAwaited) return;
    FPhase = TPhase::Saving;
    FSaveDepth = FDepth;
}

void TWindowRun::Close(const std::string& unsaved) {
    if (FPhase == TPhase::Saving && FDepth == FSaveDepth) {
        EndRun();  // its file is saved: the run is whole
        FPhase = TPhase::Running;
    }
    if (--FDepth > 0) return;
    FDepth = 0;
    // A run whose journal the user would not go without leaves the save to
    // a run of its own, which asks again.
    const bool wait = !unsaved.empty() && FState != TState::Refused;
    if (FPhase == TPhase::Waiting) {
        if (wait && unsaved == FAwaited) return;  // the step did nothing that ends the wait
        EndRun();
    } else if (!wait) {
        EndRun();
    }
    FAwaited = wait ? unsaved : std::string();
    FPhase = wait ? TPhase::Waiting : TPhase::Idle;
}

void TWindowRun::EndWaiting() {
    if (FPhase != TPhase::Waiting) return;
    EndRun();
    FAwaited.clear();
    FPhase = FDepth > 0 ? TPhase::Running : TPhase::Idle;
}

void TWindowRun::EndRun() {
    if (FJournal) {
        FJournal->Finish(TRunJournal::TDropped::RemovedLater);
        RemoveDroppedRuns();
    }
    FJournal.reset();
    FState = TState::NotStarted;
}

// One remover at a time; what a running one misses, the next one removes.
void TWindowRun::RemoveDroppedRuns() {
    if (FRemoving.load()) return;
    if (FRemover.joinable()) FRemover.join();
    FRemoving = true;
    try {
        FRemover = std::thread([this, folder = FJournal->Folder()] {
            qb::RemoveDroppedRuns(folder);
            FRemoving = false;
        });
    } catch (const std::system_error&) {
        qb::RemoveDroppedRuns(FJournal->Folder());
        FRemoving = false;
    }
}

TWindowRun::TState TWindowRun::Failed(const std::string& failure) {
    if (FState == TState::Without || FState == TState::Refused) return FState;
    FState = FPrompts.Ask(failure + "\n\nGo on without the run journal? This run then cannot be undone.",
                          "Run journal", StyleErrorYesNo) == AnswerYes
                 ? TState::Without
                 : TState::Refused;
    return FState;
}

TWindowRun::TState TWindowRun::Start() {
    // Anything but the awaited save ends the waiting run: what follows is a run of its own.
    if (FPhase == TPhase::Waiting) EndWaiting();
    if (!Enabled) return TState::Without;
    if (FState != TState::NotStarted) return FState;
    auto journal = std::make_unique<TRunJournal>();
    if (std::string failure = journal->Begin("window", "All, a step or a save in the window"); !failure.empty())
        return Failed(failure);
    FJournal = std::move(journal);
    return FState = TState::Journal;
}

std::string TWindowRun::KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) {
    // A save outside any run is a run of its own.
    const TWindowRunScope run(*this);
    TState state = Start();
    std::string failure;
    if (state == TState::Journal) {
        failure = FJournal->KeepOld(old, newBytes, replacing);
        if (failure.empty()) return failure;
        state = Failed(failure);
    }
    if (state == TState::Without) return std::string();
    return failure.empty() ? "the run journal cannot be written" : failure;
}

void TWindowRun::SaveFailed(const std::string& path, bool restored) {
    if (FJournal) FJournal->SaveFailed(path, restored);
}

bool TWindowRun::ForOtherThread(IKeepOldFile*& keep) {
    // A save of its own (only its scope is open) would end its run before
    // the thread is done, and so would the save a waiting run ends with.
    if (FDepth <= 1 || FPhase == TPhase::Saving) return false;
    const TState state = Start();
    keep = state == TState::Journal ? &FQuietKeep : nullptr;
    return state != TState::Refused;
}

std::string TWindowRun::TQuietKeep::KeepOld(const TOldFile& old, std::string_view newBytes, bool replacing) {
    return FRun.FJournal->KeepOld(old, newBytes, replacing);
}

void TWindowRun::TQuietKeep::SaveFailed(const std::string& path, bool restored) {
    FRun.FJournal->SaveFailed(path, restored);
}

void TWindowRun::Renamed(const std::string& from, const std::string& to) {
    if (FDepth > 0 && Start() == TState::Journal) FJournal->Renamed(from, to);
}

}  // namespace qb
