// Trees as they are: a repository's own folder left alone, names left out
// by --exclude and by git's ignore rules, and file lists from other tools
// (--files-from). Repositories are made by git in the test.

#include "batchfixture.h"

#include <cstdio>

using namespace qbclitest;
namespace fs = std::filesystem;

namespace {

// A shell command's status and output (standard error included).
TRun Shell(const std::string& command) {
    TRun run;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.Out.append(buf, n);
    const int status = pclose(p);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Names each ended by a NUL, as find -print0 writes them.
std::string Nul(std::initializer_list<std::string> names) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    return list;
}

std::string Quoted(const std::string& path) { return "'" + Replaced(path, "'", "'\\''") + "'"; }

class BatchTrees : public BatchCommand {
protected:
    void SetUp() override {
        BatchCommand::SetUp();
        // Git's settings of this test only: the user's excludes file among them.
        const std::string global = Root + "/gitconfig";
        std::ofstream(global) << "[user]\n\tname = Test\n\temail = test@example.org\n[core]\n\texcludesFile = "
                              << Root << "/global-ignore\n[init]\n\tdefaultBranch = main\n";
        setenv("GIT_CONFIG_GLOBAL", global.c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }
    void TearDown() override {
        unsetenv("GIT_CONFIG_GLOBAL");
        unsetenv("GIT_CONFIG_NOSYSTEM");
        BatchCommand::TearDown();
    }

    std::string Printed;  // the output of the last WouldChange
    TRun Git(const std::string& args) { return Shell("git -C " + Quoted(Dir) + " " + args); }

    // The files the run would change, below the folder, sorted.
    std::vector<std::string> WouldChange(std::vector<std::string> args, std::optional<std::string> input = {}) {
        args.insert(args.end(), {"--replace=x", "--with=y", "--dry-run"});
        args.push_back(Dir);
        TSpawn spawn(args);
        spawn.Input = std::move(input);
        const TRun run = Spawn(spawn);
        EXPECT_EQ(run.Status, 0) << run.Err;
        Printed = run.Out;
        // As printed, without the folder (a name with a line feed stays quoted).
        std::vector<std::string> files;
        for (const std::string& line : SortedLines(run.Out))
            if (line.starts_with("would change: "))
                files.push_back(Replaced(line.substr(std::string("would change: ").size()), Dir + "/", ""));
        std::sort(files.begin(), files.end());
        return files;
    }
};

// The files of every test below the folder: each holds an "x".
const TFiles Site{{"index.htm", "x"}, {"docs/guide.htm", "x"}, {"docs/old/page.htm.bak", "x"},
                  {"node_modules/lib/a.js", "x"}, {"src/node_modules/b.js", "x"}, {"notes.txt", "x"}};

TEST_F(BatchTrees, RepositoryLeftWholeUnlessAsked) {
    Put({{"page.htm", "the core of the page\n"}, {"notes.txt", "core notes\n"}});
    ASSERT_EQ(Git("init -q").Status, 0);
    ASSERT_EQ(Git("add page.htm").Status, 0);
    ASSERT_EQ(Git("commit -q -m first").Status, 0);  // notes.txt stays untracked
    ASSERT_EQ(Git("pack-refs --all").Status, 0);     // a packed-refs file too
    Put({{".hg/hgrc", "[ui]\ncore = 1\n"}, {"lib/.svn/entries", "core\n"}});
    const TFiles before = TreeOf(Dir + "/.git");
    ASSERT_TRUE(before.contains("config") && before.contains("description") && before.contains("packed-refs"));
    const std::string copy = CopyTree("copy");

    // "core" is in .git/config, "e" in nearly every file the repository has.
    // The diff shows what the run will do: the work tree's files only.
    TRun run = Run({"--mask=*", "--subfolders", "--replace=e", "--with=E", "--diff"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    std::vector<std::string> headers;
    for (const std::string& line : SortedLines(run.Out))
        if (line.starts_with("+++ ")) headers.push_back(line);
    EXPECT_EQ(headers, std::vector<std::string>({"+++ b/notes.txt", "+++ b/page.htm"}));
    run = Run({"--mask=*", "--subfolders", "--replace=e", "--with=E"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(TreeOf(Dir + "/.git"), before);
    const TFiles after = Tree();
    EXPECT_EQ(after.at("page.htm"), "thE corE of thE pagE\n");
    EXPECT_EQ(after.at("notes.txt"), "corE notEs\n");
    EXPECT_EQ(after.at(".hg/hgrc"), "[ui]\ncore = 1\n");
    EXPECT_EQ(after.at("lib/.svn/entries"), "core\n");
    const TRun fsck = Git("fsck --strict");
    EXPECT_EQ(fsck.Status, 0) << fsck.Out;

    // Asked for, the repository's files are edited like any other.
    run = Spawn(TSpawn({"--mask=config", "--subfolders", "--include-vcs", "--replace=bare", "--with=BARE", copy}));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(TreeOf(copy + "/.git").at("config"), before.at("config"));
}

// Every file of a tree with rules of each kind: the files --gitignore leaves
// are exactly those git check-ignore does not name.
TEST_F(BatchTrees, GitIgnoreAgreesWithGitCheckIgnore) {
    Put({{"keep.htm", "x"}, {"debug.log", "x"}, {"important.log", "x"}, {"build/out.htm", "x"},
         {"build/tracked.htm", "x"}, {"docs/a.htm", "x"}, {"docs/draft.htm", "x"}, {"docs/deep/draft.htm", "x"},
         {"docs/sub/keep.tmp", "x"}, {"docs/deep/other.tmp", "x"}, {"cache/x.bin", "x"}, {"with blank.htm", "x"}, {"a[1].htm", "x"},
         {":colon.htm", "x"}, {"local/only.htm", "x"}, {"mine.bak", "x"}, {"docs/mine.bak", "x"},
         {"tracked.log", "x"}, {"untracked.htm", "x"}});
    Put({{".gitignore", "*.log\n!important.log\nbuild/\n/cache\n"},
         {"docs/.gitignore", "draft.htm\n*.tmp\n!sub/keep.tmp\n"}});
    std::ofstream(Root + "/global-ignore") << "*.bak\n";
    ASSERT_EQ(Git("init -q").Status, 0);
    std::ofstream(Dir + "/.git/info/exclude", std::ios::app) << "local/\n";
    // Tracked files under rules that would ignore them are not ignored.
    ASSERT_EQ(Git("add keep.htm .gitignore docs/.gitignore docs/a.htm").Status, 0);
    ASSERT_EQ(Git("add -f build/tracked.htm tracked.log").Status, 0);
    ASSERT_EQ(Git("commit -q -m first").Status, 0);

    std::vector<std::string> all;
    std::string request;
    for (const auto& [name, bytes] : Tree())
        if (!name.starts_with(".git/") && bytes.find('x') != std::string::npos) {
            all.push_back(name);
            request += name + '\0';
        }
    std::ofstream(Root + "/request") << request;
    const TRun check = Shell("cd " + Quoted(Dir) + " && git check-ignore --stdin -z < " + Quoted(Root + "/request"));
    ASSERT_LE(check.Status, 1) << check.Out;
    std::set<std::string> ignored;
    for (size_t start = 0, end; (end = check.Out.find('\0', start)) != std::string::npos; start = end + 1)
        ignored.insert(check.Out.substr(start, end - start));
    std::vector<std::string> expected;
    for (const std::string& name : all)
        if (!ignored.contains(name)) expected.push_back(name);
    // The fixture covers both sides of every kind of rule.
    for (const char* name : {"debug.log", "build/out.htm", "cache/x.bin", "docs/draft.htm", "docs/deep/draft.htm",
                             "docs/deep/other.tmp", "local/only.htm", "mine.bak", "docs/mine.bak"})
        EXPECT_TRUE(ignored.contains(name)) << name;
    for (const char* name : {"important.log", "build/tracked.htm", "tracked.log", "docs/sub/keep.tmp",
                             "with blank.htm", "a[1].htm", ":colon.htm", "untracked.htm"})
        EXPECT_FALSE(ignored.contains(name)) << name;

    EXPECT_EQ(WouldChange({"--mask=*", "--subfolders", "--gitignore"}), expected);
    // From a subfolder of the work tree, the same rules.
    std::vector<std::string> belowDocs;
    for (const std::string& name : expected)
        if (name.starts_with("docs/")) belowDocs.push_back(name.substr(5));
    const TRun sub = Spawn(TSpawn({"--mask=*", "--subfolders", "--gitignore", "--replace=x", "--with=y",
                                   "--dry-run", Dir + "/docs"}));
    EXPECT_EQ(sub.Status, 0) << sub.Err;
    std::vector<std::string> subFiles;
    for (const std::string& line : SortedLines(sub.Out))
        if (line.starts_with("would change: ")) subFiles.push_back(line.substr(14 + Dir.size() + 6));
    EXPECT_EQ(subFiles, belowDocs);
}

TEST_F(BatchTrees, GitIgnoreOutsideAWorkTreeDoesNothing) {
    Put({{"a.htm", "x"}});
    const TRun run = Run({"--gitignore", "--replace=x", "--with=y"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("not in a git work tree"), std::string::npos) << run.Err;
    EXPECT_EQ(Tree().at("a.htm"), "x");
}

TEST_F(BatchTrees, ExcludeLeavesOutFilesAndFolders) {
    Put(Site);
    EXPECT_EQ(WouldChange({"--mask=*", "--subfolders", "--exclude=node_modules", "--exclude=*.BAK"}),
              std::vector<std::string>({"docs/guide.htm", "index.htm", "notes.txt"}));
    const TRun bad = Run({"--exclude=[a", "--replace=x", "--with=y"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("invalid mask '[a' of --exclude"), std::string::npos) << bad.Err;
}

struct TListCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string List;  // "{D}" standing for the folder
    std::vector<std::string> Expected;
};

void PrintTo(const TListCase& c, std::ostream* os) { *os << c.Name; }

class BatchFilesFrom : public BatchTrees, public testing::WithParamInterface<TListCase> {};

// The list is given both as a file and on standard input: the same files.
TEST_P(BatchFilesFrom, OnlyTheListedFiles) {
    const TListCase& c = GetParam();
    Put(Site);
    Put({{"with blank.htm", "x"}, {"line\nfeed.htm", "x"}, {".git/config", "x"}});
    const std::string list = Replaced(c.List, "{D}", Dir);
    std::ofstream(Root + "/list", std::ios::binary) << list;
    std::vector<std::string> fromFile = c.Args;
    fromFile.push_back("--files-from=" + Root + "/list");
    EXPECT_EQ(WouldChange(fromFile), c.Expected) << Printed;
    std::vector<std::string> fromInput = c.Args;
    fromInput.push_back("--files-from=-");
    EXPECT_EQ(WouldChange(fromInput, list), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchFilesFrom, testing::Values(
    // The folder is not scanned: only what is listed, whatever the mask's default.
    TListCase{"Lines", {}, "index.htm\nnotes.txt\n", {"index.htm", "notes.txt"}},
    TListCase{"LastLineOpenBlankKept", {}, "docs/guide.htm\nwith blank.htm", {"docs/guide.htm", "with blank.htm"}},
    // As find . -print0 writes them, with a line feed in a name.
    TListCase{"NulWithLineFeed", {"-0"}, Nul({"./line\nfeed.htm", "./with blank.htm"}),
              {"'line'$'\\n''feed.htm'", "with blank.htm"}},
    TListCase{"AbsoluteBeneath", {"--null"}, Nul({"{D}/index.htm", "{D}//docs/./guide.htm"}),
              {"docs/guide.htm", "index.htm"}},
    // A mask given filters; --exclude and version-control folders as in a scan.
    TListCase{"MaskGiven", {"--mask=*.htm"}, "index.htm\nnotes.txt\ndocs/old/page.htm.bak\n", {"index.htm"}},
    TListCase{"ExcludeAndRepository", {"--exclude=node_modules"},
              "src/node_modules/b.js\n.git/config\nnotes.txt\n", {"notes.txt"}},
    TListCase{"RepositoryAskedFor", {"--include-vcs"}, ".git/config\n", {".git/config"}}),
    [](const testing::TestParamInfo<TListCase>& info) { return std::string(info.param.Name); });

// Names that are no file to edit are each named; the others are done. A
// folder's first names are looked up one by one, later ones in the folder's
// listing: both ways are taken, with few and with many names before them.
TEST_F(BatchTrees, FilesFromNamesWhatItCannotTake) {
    for (const int before : {1, 12}) {
        SCOPED_TRACE(before);
        fs::remove_all(Dir);
        TFiles files{{"folder/b.htm", "x"}, {"untouched.htm", "x"}}, after{{"folder/b.htm", "x"}, {"untouched.htm", "x"}};
        std::string list;
        for (int i = 0; i < before; ++i) {
            const std::string name = "a" + std::to_string(i) + ".htm";
            files[name] = "x";
            after[name] = "y";
            list += name + "\n";
        }
        Put(files);
        ASSERT_EQ(mkfifo((Dir + "/pipe.htm").c_str(), 0644), 0);
        fs::create_symlink("untouched.htm", Dir + "/link.htm");
        after["link.htm"] = "-> untouched.htm";
        after["untouched.htm"] = "y";  // through the link
        list += "missing.htm\nfolder\npipe.htm\nlink.htm\n../a0.htm\n/etc/hostname\n";
        TSpawn spawn({"--files-from=-", "--replace=x", "--with=y", Dir});
        spawn.Input = list;
        const TRun run = Spawn(spawn);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(SortedLines(run.Err),
                  std::vector<std::string>({"quillbatch-batch: ../a0.htm: a listed name must not go up with \"..\"",
                                            "quillbatch-batch: /etc/hostname: not beneath " + Dir,
                                            "quillbatch-batch: folder: not a regular file",
                                            "quillbatch-batch: missing.htm: No such file or directory",
                                            "quillbatch-batch: pipe.htm: not a regular file"}));
        TFiles tree = Tree();
        tree.erase("pipe.htm");
        EXPECT_EQ(tree, after);
    }
}

struct TUsageCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Error;
};

void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.Name; }

class BatchTreeUsage : public BatchTrees, public testing::WithParamInterface<TUsageCase> {};

TEST_P(BatchTreeUsage, RefusedBeforeAnyFile) {
    const TUsageCase& c = GetParam();
    Put({{"a.htm", "x"}});
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--replace=x", "--with=y"});
    const TRun run = Run(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
    EXPECT_EQ(Tree().at("a.htm"), "x");
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchTreeUsage, testing::Values(
    TUsageCase{"NullAlone", {"-0"}, "--null (-0) goes with --files-from only"},
    TUsageCase{"WithSubfolders", {"--files-from=-", "--subfolders"}, "--subfolders does not go with --files-from"},
    TUsageCase{"WithGitIgnore", {"--files-from=-", "--gitignore"}, "--gitignore does not go with --files-from"},
    TUsageCase{"ListMissing", {"--files-from=/nonexistent/list"}, "cannot read the file list /nonexistent/list"}),
    [](const testing::TestParamInfo<TUsageCase>& info) { return std::string(info.param.Name); });

}  // namespace
