#include "runs/ui/windowundo.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

TUndoTarget WindowRunToUndo(const std::string& folder) {
    TUndoTarget target;
    const std::vector<std::string> runs = ListJournalRuns(folder);
    std::set<std::string> undone;  // by an undo that still stands
    bool newest = true;
    for (auto id = runs.rbegin(); id != runs.rend(); ++id) {
        TRunManifest run;
        if (!ReadRunManifest(folder, *id, run, target.Error)) return target;
        if (run.Entries.empty()) continue;  // cut short before it wrote anything
        const bool isUndo = run.Kind == "undo" && !run.Undoes.empty();
        if (isUndo && newest && !run.Ended) {
            ReadRunManifest(folder, run.Undoes, target.Run, target.Error);
            return target;
        }
        newest = false;
        // An undo taken back by a later one no longer counts as one.
        if (undone.count(*id)) continue;
        if (isUndo) {
            undone.insert(run.Undoes);
            continue;
        }
        target.Run = std::move(run);
        return target;
    }
    target.NoneLeft = true;
    target.Error = "There is no run to undo.";
    return target;
}

namespace {

// "put back" already says the first half of "restored, but not renamed back ...".
std::string Reason(std::string why) {
    constexpr std::string_view restored = "restored, but ";
    if (why.starts_with(restored)) why.erase(0, restored.size());
    return why;
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the undo did, file by file, named as the run left each file.
class TFileOutcomes {
public:
    explicit TFileOutcomes(const TRunManifest& run) {
        for (const TJournalEntry& e : run.Entries) FKnown.push_back(e.Kind == TJournalEntry::Save ? e.File.Path : e.To);
        // The longest first: a file's name may begin with another's and ": ".
        std::sort(FKnown.begin(), FKnown.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    }

    void Add(const std::string& path, const std::string& outcome, bool problem) {
        auto file = std::find_if(FFiles.begin(), FFiles.end(), [&](const TFile& f) { return f.Path == path; });
        if (file == FFiles.end()) file = FFiles.insert(FFiles.end(), TFile{path, {}, false});
        if (!outcome.empty() && std::find(file->Outcomes.begin(), file->Outcomes.end(), outcome) == file->Outcomes.end())
            file->Outcomes.push_back(outcome);
        file->Problem = file->Problem || problem;
    }

    // The undo's lines start with the file's path and then separator; one
    // about no file of the run (the journal's folder) stands on its own.
    void AddLine(const std::string& line, const std::string& separator, const std::string& prefix) {
        for (const std::string& path : FKnown)
            if (line.size() > path.size() && line.compare(0, path.size(), path) == 0 &&
                line.compare(path.size(), separator.size(), separator) == 0)
                return Add(path, prefix + Reason(line.substr(path.size() + separator.size())), true);
        Add(line, std::string(), true);
    }

    std::string Text(std::size_t shownWithout) const {
        std::string text;
        for (bool problems : {true, false}) {
            std::size_t shown = 0, more = 0;
            for (const TFile& file : FFiles) {
                if (file.Problem != problems) continue;
                if (!problems && shown == shownWithout) {
                    ++more;
                    continue;
                }
                ++shown;
                text += "\n" + file.Path;
                for (std::size_t i = 0; i < file.Outcomes.size(); ++i) text += (i ? "; " : ": ") + file.Outcomes[i];
            }
            if (more) text += "\nand " + Counted(more, "more file", "more files") + " undone";
        }
        return text;
    }

private:
    struct TFile {
        std::string Path;
        std::vector<std::string> Outcomes;
        bool Problem;
    };
    std::vector<std::string> FKnown;
    std::vector<TFile> FFiles;
};

// Without a problem, so many files are named in the box; the rest are counted.
constexpr std::size_t ShownWithoutProblem = 20;

}  // namespace

std::string UndoQuestion(const TRunManifest& run) {
    std::size_t saves = 0, renames = 0;
    for (const TJournalEntry& e : run.Entries) ++(e.Kind == TJournalEntry::Save ? saves : renames);
    return "Put back the " + Counted(saves, "saved file", "saved files") + " and " +
           Counted(renames, "renamed file", "renamed files") + " of the last run (" + run.Started + ")?";
}

std::string UndoSummary(const TUndoReport& report) {
    const std::set<std::string> restored(report.Restored.begin(), report.Restored.end());
    const std::set<std::pair<std::string, std::string>> renamed(report.RenamedBack.begin(), report.RenamedBack.end());
    return Counted(restored.size(), "file", "files") + " put back, " + std::to_string(renamed.size()) + " renamed back.";
}

std::string UndoProblemReport(const TRunManifest& run, const TUndoReport& report) {
    if (report.LeftAlone.empty() && report.Failures.empty() && report.NotRecorded.empty()) return std::string();
    TFileOutcomes files(run);
    for (const std::string& path : report.Restored) files.Add(path, "put back", false);
    for (const auto& [from, to] : report.RenamedBack) files.Add(from, "renamed back to " + to, false);
    // A rename left alone says so itself; the file's bytes may have been put back.
    for (const std::string& line : report.LeftAlone)
        files.AddLine(line, ": ", line.find(": not renamed back") != std::string::npos ? "" : "left alone: ");
    for (const std::string& line : report.Failures)
        files.AddLine(line, ": ", line.find(": restored, but ") != std::string::npos ? "" : "failed: ");
    for (const std::string& line : report.NotRecorded)
        files.AddLine(line, " (", "not kept in the undo's journal, so its undo cannot be undone (");
    return UndoSummary(report) + "\n" + files.Text(ShownWithoutProblem);
}

}  // namespace qb
