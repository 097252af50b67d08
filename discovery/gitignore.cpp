#include "discovery/gitignore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace qb {

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// The NUL-ended field at pos, pos moved past it.
std::string_view NextField(const std::string& text, std::size_t& pos) {
    const std::size_t end = text.find('\0', pos);
    const std::string_view field(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    return field;
}

}  // namespace

std::string TGitIgnore::Start(const std::string& folder) {
    FWalkPrefix = WithSlash(folder);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return "cannot read folder " + folder;
    std::string top;
    if (!RunForOutput({"git", "rev-parse", "--show-toplevel"}, folder, top) || top.empty())
        return "not in a git work tree (or git is not installed): " + folder;
    if (top.back() == '\n') top.pop_back();
    const std::string realFolder = WithSlash(real);
    const std::string topFolder = WithSlash(top);
    if (!realFolder.starts_with(topFolder)) return "cannot place " + folder + " in its git work tree " + top;
    FBase = realFolder.substr(topFolder.size());

    // Every tracked path with its mode; a submodule's is 160000. --format
    // (git 2.38 and later) writes a fraction of what --stage does.
    const bool formatted = RunForOutput({"git", "ls-files", "-z", "--format=%(objectmode) %(path)"}, top, FIndex);
    if (!formatted && !RunForOutput({"git", "ls-files", "-z", "-s"}, top, FIndex))
        return "git cannot read the index of " + top;
    // Each folder with the names of its tracked files. The index is sorted by
    // path, so each folder's names come in order, and a folder's own folders
    // need adding only when the folder changes.
    std::string_view lastFolder;
    std::vector<std::string_view>* names = nullptr;
    for (std::size_t pos = 0; pos < FIndex.size();) {
        const std::string_view record = NextField(FIndex, pos);
        const std::size_t start = formatted ? record.find(' ') : record.find('\t');
        if (start == std::string_view::npos) continue;
        const std::string_view path = record.substr(start + 1);
        if (record.starts_with("160000 ")) FSubmodules.push_back(std::string(path) + "/");
        const std::size_t slash = path.rfind('/');
        const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (!names || folder != lastFolder) {
            for (std::size_t at = path.find('/'); at < slash; at = path.find('/', at + 1)) FTracked[path.substr(0, at)];
            names = &FTracked[folder];
            lastFolder = folder;
        }
        names->push_back(path.substr(slash + 1));  // npos + 1: the whole path
    }
    FCheck = std::make_unique<TChildProcess>();
    if (std::string problem = FCheck->Start({"git", "check-ignore", "--no-index", "--stdin", "-z", "-v", "-n"}, top);
        !problem.empty())
        return problem;
    return std::string();
}

bool TGitIgnore::Tracked(std::string_view path, bool folder) const {
    // A folder holds tracked files when the index names it; a submodule is
    // one entry of the index, and a folder on the disk.
    if (folder && FTracked.contains(path)) return true;
    const std::size_t slash = path.rfind('/');
    const auto names = FTracked.find(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    return names != FTracked.end() &&
           std::binary_search(names->second.begin(), names->second.end(), path.substr(slash + 1));
}

// Git's rules of this tree do not reach into a submodule (another repository,
// with its own) nor into a repository's own folder.
bool TGitIgnore::NotAsked(std::string_view relativeFolder) const {
    for (const std::string& submodule : FSubmodules)
        if (relativeFolder.starts_with(submodule)) return true;
    return relativeFolder.starts_with(".git/") || relativeFolder.find("/.git/") != std::string_view::npos;
}

long TGitIgnore::Ask(std::string_view path, bool folder) {
    if (!path.starts_with(FWalkPrefix)) throw std::runtime_error("a path outside the tree was asked about: " + std::string(path));
    const std::string relative = FBase + std::string(path.substr(FWalkPrefix.size()));
    // A folder's own name counts for it: .git itself is not asked about.
    const std::string within = folder ? relative + "/" : relative.substr(0, relative.rfind('/') + 1);
    if (Tracked(relative, folder) || NotAsked(within)) return -1;
    // A path that begins with ":" would be read as pathspec magic.
    if (relative[0] == ':') FRequest += "./";
    FRequest.append(relative).push_back('\0');
    return FAsked++;
}

void TGitIgnore::Send() {
    if (FRequest.empty()) return;
    if (!FCheck->Send(FRequest, FAnswer)) throw std::runtime_error("git check-ignore stopped answering");
    FRequest.clear();
    Receive(false);
}

// Per path: the source of the rule, its line, the rule, the path; the rule
// is empty when none matched and begins with "!" when the last match lets
// the path back in.
void TGitIgnore::Receive(bool wait) {
    if (!FCheck->Receive(FAnswer, wait)) throw std::runtime_error("git check-ignore stopped answering");
    std::size_t pos = 0;
    for (;;) {
        std::size_t fieldEnd[4];
        std::size_t at = pos;
        int fields = 0;
        for (; fields < 4; ++fields) {
            fieldEnd[fields] = FAnswer.find('\0', at);
            if (fieldEnd[fields] == std::string::npos) break;
            at = fieldEnd[fields] + 1;
        }
        if (fields < 4) break;
        const std::string_view rule(FAnswer.data() + fieldEnd[1] + 1, fieldEnd[2] - fieldEnd[1] - 1);
        FIgnored.push_back(!rule.empty() && rule[0] != '!');
        pos = at;
    }
    FAnswer.erase(0, pos);
}

bool TGitIgnore::Answered(long ticket) { return ticket < 0 || ticket < static_cast<long>(FIgnored.size()); }

bool TGitIgnore::IsIgnored(long ticket) {
    if (ticket < 0) return false;
    Send();
    while (!Answered(ticket)) Receive(true);
    return FIgnored[static_cast<std::size_t>(ticket)];
}

void TGitIgnore::Hold(std::string_view path, long ticket) { FHeld.emplace_back(path, ticket); }

void TGitIgnore::Release(const TFoundFileProc& onFound, bool all) {
    if (all) Send();
    while (!FHeld.empty()) {
        auto& [path, ticket] = FHeld.front();
        if (!all && !Answered(ticket)) break;
        if (!IsIgnored(ticket)) onFound(path);
        FHeld.pop_front();
    }
}

}  // namespace qb
