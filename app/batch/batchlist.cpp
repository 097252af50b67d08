/*
 * Builds the list of files for a run, in one of two ways. Without --files-from, WalkFolder walks
 * the folder under the run's rules: version-control folders, excludes and, when asked, what git
 * ignores. With --files-from, names are read from a file or standard input, and TListedNames.Take
 * checks each one: it is joined to the folder, confirmed beneath the root, left out by the same
 * rules and mask as the walk, and checked for its kind before onFound gets it. Problems with a
 * single name or folder go to onFailure, while a returned string means no list could be made.
 */
#include "app/batch/batchlist.h"

#include "app/batch/listedkinds.h"
#include "discovery/gitignore.h"
#include "platform/quotedname.h"
#include "platform/readfile.h"
#include "platform/treeaccess.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace qb {

namespace {

// Each --exclude mask is compiled once here; ParseBatchCommandLine has already refused any invalid
// one.
TWalkRules RulesOf(const TBatchOptions& options) {
    TWalkRules rules;
    rules.IncludeVcsFolders = options.IncludeVcs;
    for (const std::string& mask : options.Excludes) rules.Excludes.push_back(TScanMask::Compile(mask));
    return rules;
}

// The whole list: a file, or standard input for "-".
bool ReadList(const std::string& name, std::string& text) {
    // Standard input is read to its end in 64 KiB chunks. An interrupted read is retried, and any
    // other error returns false with errno left for the caller's message.
    if (name == "-") {
        char buffer[65536];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    return ReadFileBytes(name, text);
}

// The parts of a listed name: "." and empty parts dropped (find prints
// "./a/b"), false for ".." (a way out of the folder, or through a link).
bool NameParts(std::string_view name, std::vector<std::string_view>& parts) {
    parts.clear();
    // The loop also runs when start equals the size, so a trailing slash gives one more empty
    // part, which is dropped: "./a//b/" gives "a" and "b". A name made only of "." and slashes
    // leaves no parts and returns false.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return !parts.empty();
}

class TListedNames {
public:
    TListedNames(const TBatchOptions& options, const TFoundFileProc& onFound, const TListFailureProc& onFailure)
        : FOptions(options), FRules(RulesOf(options)), FMask(TScanMask::Compile(options.Mask)),
          FOnFound(onFound), FOnFailure(onFailure), FKinds(*options.Root) {
        FFolder = options.Folder;
        if (FFolder.back() != '/') FFolder.push_back('/');
    }

    void Take(std::string_view name) {
        std::vector<std::string_view> parts;
        if (!NameParts(name, parts)) return Fail("a listed name must not go up with \"..\"", name);
        // Absolute names start from "/" and others from the folder. Each part is appended with a
        // slash and the last slash is removed, so folder "site/" with "./a/b" gives "site/a/b".
        std::string path = name[0] == '/' ? "/" : FFolder;
        for (std::string_view part : parts) path.append(part).push_back('/');
        path.pop_back();
        std::string beneath;
        // An empty beneath is the folder itself, which is refused like a path outside it.
        if (!FOptions.Root->Beneath(path, beneath) || beneath.empty())
            return Fail("not beneath " + QuotedName(FOptions.Folder), name);
        // A name the rules leave out is dropped silently, as the walk would drop it, not reported
        // as a failure.
        if (LeftOut(beneath)) return;
        if (std::string problem = FKinds.Problem(beneath); !problem.empty()) return Fail(problem, name);
        FOnFound(path);
    }

private:
    // By the run's rules, as the walk would leave it out: a folder of
    // version control or an excluded name on the way, a name the mask does
    // not match when one was given.
    bool LeftOut(std::string_view beneath) const {
        std::vector<std::string_view> parts;
        NameParts(beneath, parts);
        for (std::string_view part : parts)
            if (FRules.LeavesOut(part)) return true;
        // The mask is matched against the last part only, the file's own name, and only when
        // --mask was given, so listed names are not filtered by the default mask.
        return FOptions.MaskGiven && !FMask.Matches(parts.back());
    }

    // The false flag marks this as a failure of a listed file, not of a folder.
    void Fail(const std::string& reason, std::string_view name) { FOnFailure(QuotedName(name) + ": " + reason, false); }

    const TBatchOptions& FOptions;
    const TWalkRules FRules;
    const TScanMask FMask;
    std::string FFolder;  // with a trailing "/"
    // These are references to the caller's function objects; a TListedNames lives only inside
    // ListNamedFiles, which its callers outlive.
    const TFoundFileProc& FOnFound;
    const TListFailureProc& FOnFailure;
    TListedKinds FKinds;
};

std::string ListNamedFiles(const TBatchOptions& options, const std::atomic<bool>& stop,
                           const TFoundFileProc& onFound, const TListFailureProc& onFailure) {
    std::string text;
    if (!ReadList(options.FilesFrom, text))
        return "cannot read the file list " + QuotedName(options.FilesFrom) + ": " + std::strerror(errno);
    const char end = options.NulSeparated ? '\0' : '\n';
    TListedNames names(options, onFound, onFailure);
    // The stop flag is checked before each name, so an interrupt ends the list between names. Two
    // separators in a row give an empty entry, which is skipped, and a last name with no separator
    // after it is still taken.
    for (std::size_t start = 0; start < text.size() && !stop.load(std::memory_order_acquire);) {
        std::size_t last = text.find(end, start);
        if (last == std::string::npos) last = text.size();
        if (last > start) names.Take(std::string_view(text).substr(start, last - start));
        start = last + 1;
    }
    return std::string();
}

}  // namespace

std::string ListBatchFiles(const TBatchOptions& options, const std::atomic<bool>& stop,
                           const TFoundFileProc& onFound, const TListFailureProc& onFailure) {
    // A list replaces the walk entirely; --subfolders and --gitignore beside it were refused while
    // parsing.
    if (!options.FilesFrom.empty()) return ListNamedFiles(options, stop, onFound, onFailure);
    TWalkRules rules = RulesOf(options);
    TGitIgnore ignore;
    if (options.GitIgnore) {
        // A failure to start git's ignore check ends the run before the walk. rules.Ignore points
        // at the local object, which lives until the walk returns.
        if (std::string problem = ignore.Start(options.Folder); !problem.empty()) return problem;
        rules.Ignore = &ignore;
    }
    try {
        WalkFolder(
            options.Folder, options.Subfolders, TScanMask::Compile(options.Mask), stop, onFound,
            [&](std::string_view folder, int error) {
                // Folder failures carry true, so they are counted apart from files.
                onFailure("cannot read folder " + QuotedName(folder) + ": " + std::strerror(error), true);
            },
            rules);
    } catch (const std::runtime_error& error) {
        // A runtime_error thrown by the walk becomes the no-list result rather than escaping to
        // the caller.
        return error.what();
    }
    return std::string();
}

}  // namespace qb
