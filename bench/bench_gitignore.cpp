// The listing of --gitignore against git's own listing of what it does not
// ignore, on the git repository of bench/bench_trees.sh.
//
//   bench_gitignore [REPO]   REPO defaults to /tmp/qb-bench-trees/repo
//
// Timed, best of 5 after a warm-up, warm cache: `git ls-files -co
// --exclude-standard > /dev/null` through the shell, and the walk of the
// scan with the mask "*" and git's rules (TGitIgnore started afresh each
// time: git rev-parse, git ls-files -s, git check-ignore), every found path
// added to a TFileListChunk. The walk without the rules, and find, for
// scale. Fails when the walk and git do not list the same number of files.

#include "bench/benchtiming.h"
#include "discovery/folderwalk.h"
#include "discovery/gitignore.h"
#include "discovery/tfilelistchunk.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int Repeats = 5;

int32_t Walk(const std::string& repo, bool gitIgnore) {
    qb::TFileListChunk list;
    const std::atomic<bool> stop{false};
    qb::TWalkRules rules;
    qb::TGitIgnore ignore;
    if (gitIgnore) {
        if (const std::string problem = ignore.Start(repo); !problem.empty()) throw std::runtime_error(problem);
        rules.Ignore = &ignore;
    }
    qb::WalkFolder(repo, true, qb::TScanMask::Compile("*"), stop, [&](std::string_view path) { list.Add(path); }, {},
                   rules);
    return list.GetCount();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string repo = argc > 1 ? argv[1] : "/tmp/qb-bench-trees/repo";
    const std::string git = "git -C " + qbbench::Quoted(repo) + " ls-files -co --exclude-standard";
    const long gitCount = qbbench::CountLines(git);
    if (gitCount <= 0) {
        std::fprintf(stderr, "%s is no git repository with files; run bench/bench_trees.sh once first\n", repo.c_str());
        return 1;
    }
    const int32_t walkCount = Walk(repo, true);
    if (walkCount != gitCount) {
        std::fprintf(stderr, "the walk lists %d files, git %ld\n", walkCount, gitCount);
        return 1;
    }
    const std::string find = "find " + qbbench::Quoted(repo) + " -type f > /dev/null";
    const double gitMs = qbbench::BestMs([&] { std::system((git + " > /dev/null").c_str()); }, Repeats);
    const double ignoreMs = qbbench::BestMs([&] { Walk(repo, true); }, Repeats);
    const double plainMs = qbbench::BestMs([&] { Walk(repo, false); }, Repeats);
    const double findMs = qbbench::BestMs([&] { std::system(find.c_str()); }, Repeats);

    std::printf("Listing of %s: %ld files git does not ignore; best of %d, warm cache\n", repo.c_str(), gitCount,
                Repeats);
    std::printf("  %-52s %9.1f ms\n", "git ls-files -co --exclude-standard > /dev/null", gitMs);
    std::printf("  %-52s %9.1f ms  %5.2f x git (goal <= 1.50)\n", "walk, mask \"*\", git's rules (TGitIgnore)", ignoreMs,
                ignoreMs / gitMs);
    std::printf("  %-52s %9.1f ms  (every file, .git left out)\n", "walk, mask \"*\", no rules", plainMs);
    std::printf("  %-52s %9.1f ms\n", "find -type f > /dev/null (for scale)", findMs);
    return 0;
}
