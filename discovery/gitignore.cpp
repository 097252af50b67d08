#include "discovery/gitignore.h"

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

    // "MODE OBJECT STAGE\tPATH": every tracked path, and the submodules (mode 160000).
    std::string index;
    if (!RunForOutput({"git", "ls-files", "-z", "-s"}, top, index)) return "git cannot read the index of " + top;
    for (std::size_t pos = 0; pos < index.size();) {
        const std::string_view record = NextField(index, pos);
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string path(record.substr(tab + 1));
        if (record.starts_with("160000 ")) FSubmodules.push_back(path + "/");
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            FTrackedFolders.emplace(path, 0, slash);
        FTrackedFiles.insert(path);
    }
    FCheck = std::make_unique<TChildProcess>();
    if (std::string problem = FCheck->Start({"git", "check-ignore", "--no-index", "--stdin", "-z", "-v", "-n"}, top);
        !problem.empty())
        return problem;
    return std::string();
}

bool TGitIgnore::Tracked(const std::string& path, bool folder) const {
    // A submodule is one entry of the index, and a folder on the disk.
    return FTrackedFiles.contains(path) || (folder && FTrackedFolders.contains(path));
}

// Git's rules of this tree do not reach into a submodule (another repository,
// with its own) nor into a repository's own folder.
bool TGitIgnore::NotAsked(std::string_view relativeFolder) const {
    for (const std::string& submodule : FSubmodules)
        if (relativeFolder.starts_with(submodule)) return true;
    return relativeFolder.starts_with(".git/") || relativeFolder.find("/.git/") != std::string_view::npos;
}

void TGitIgnore::Mark(std::string_view folderPath, std::vector<TEntry>& entries) {
    if (!folderPath.starts_with(FWalkPrefix))
        throw std::runtime_error("a folder outside the tree was asked about: " + std::string(folderPath));
    const std::string folder = FBase + std::string(folderPath.substr(FWalkPrefix.size()));
    if (NotAsked(folder)) return;
    FRequest.clear();
    std::vector<TEntry*> asked;
    for (TEntry& entry : entries) {
        const std::string path = folder + std::string(entry.Name);
        if (Tracked(path, entry.Folder)) continue;
        // A path that begins with ":" would be read as pathspec magic.
        if (path[0] == ':') FRequest += "./";
        FRequest.append(path).push_back('\0');
        asked.push_back(&entry);
    }
    if (asked.empty()) return;
    // Per path: the source of the rule, its line, the rule, the path; the
    // rule is empty when none matched and begins with "!" when the last
    // match lets the path back in.
    FAnswer.clear();
    if (!FCheck->Exchange(FRequest, 4 * asked.size(), FAnswer))
        throw std::runtime_error("git check-ignore stopped answering");
    std::size_t pos = 0;
    for (TEntry* entry : asked) {
        NextField(FAnswer, pos);
        NextField(FAnswer, pos);
        const std::string_view rule = NextField(FAnswer, pos);
        NextField(FAnswer, pos);
        entry->Ignored = !rule.empty() && rule[0] != '!';
    }
}

}  // namespace qb
