// quillbatch-batch working on several files at once: the files on disk, what
// it prints and its exit status are those of a run that takes one file after
// another, also where files meet (links, renames onto one name, a rename
// freeing the name another file is renamed to).

#include "batchfixture.h"

using namespace qbclitest;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void Link(const std::string& target, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::create_symlink(target, path);
}

// Edits, read-only files, files that cannot be opened or saved, and files
// listed under a second name, in four folders.
void MixedTree(const std::string& dir) {
    for (int i = 0; i < 240; ++i) {
        const std::string folder = dir + "/d" + std::to_string(i / 60) + "/";
        const std::string name = "f" + std::to_string(i) + ".htm";
        auto other = [&](int j) { return "f" + std::to_string(j) + ".htm"; };
        switch (i % 12) {
        case 0: Write(folder + name, "word\x01 not text"); break;
        case 1: Link("missing.htm", folder + name); break;
        case 2: Link(other(i + 2), folder + name); break;
        case 3: Write(folder + name, "word\r\nword\r\n"); break;
        case 5: fs::create_hard_link(folder + other(i - 1), folder + name); break;
        case 6: Link(other(i + 1), folder + name); break;
        case 8:
            Write(folder + name, "word");
            fs::permissions(folder + name, fs::perms::owner_read | fs::perms::group_read);
            break;
        case 9: Write(folder + name, "nothing to find"); break;
        case 11: {
            const int j = (i + 53) % 240;  // a plain file of the next folder
            Link("../d" + std::to_string(j / 60) + "/" + other(j), folder + name);
            break;
        }
        default: Write(folder + name, "word and word " + std::to_string(i));
        }
    }
}

// Text of a length that varies with k, so that of two files the one listed
// first is often the slower one to load: a run that let the other one go
// ahead would show it.
std::string Padding(int k) { return std::string(static_cast<std::size_t>(k % 3) * 40000, '.'); }

// Pairs of files renamed to one name (the first listed wins), links to files
// that are renamed away, and dangling links to a name a rename then makes.
void RenameTree(const std::string& dir) {
    for (int k = 0; k < 60; ++k) {
        const std::string n = std::to_string(k);
        Write(dir + "/pX" + n + ".htm", "X" + n + Padding(k));
        Write(dir + "/Xp" + n + ".htm", "XX" + n + Padding(k + 1));
        Write(dir + "/q" + n + "X.htm", "q");
        Write(dir + "/n" + n + ".htm", "X");
        Link("pX" + n + ".htm", dir + "/s" + n + ".htm");
        Link("p" + n + ".htm", dir + "/t" + n + ".htm");
    }
}

// Chains: "ko.htm" wants the name of "koo.htm", which wants that of
// "koooo.htm": whether a rename finds its name taken depends on which of the
// two files went first.
void ChainTree(const std::string& dir) {
    for (int k = 0; k < 60; ++k) {
        int i = 0;
        for (const char* os : {"o", "oo", "ooo", "oooo"})
            Write(dir + "/k" + std::to_string(k) + os + ".htm", os + Padding(k + i++));
    }
}

struct TJobsCase {
    const char* Name;
    void (*Make)(const std::string& dir);
    std::vector<std::string> Args;
};

void PrintTo(const TJobsCase& c, std::ostream* os) { *os << c.Name; }

class BatchJobs : public BatchCommand, public testing::WithParamInterface<TJobsCase> {
protected:
    TRun RunWithJobs(int jobs) {
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        GetParam().Make(Dir);
        std::vector<std::string> args = GetParam().Args;
        args.push_back("--jobs=" + std::to_string(jobs));
        return Run(args);
    }
};

TEST_P(BatchJobs, SameFilesAndOutputAsOneJob) {
    const TRun alone = RunWithJobs(1);
    const TFiles treeAlone = Tree();
    ASSERT_TRUE(alone.Status == 0 || alone.Status == 1) << alone.Err;
    ASSERT_NE(alone.Out.find(" files scanned, "), std::string::npos) << alone.Out;

    for (int jobs : {2, 3, 8}) {
        SCOPED_TRACE("--jobs=" + std::to_string(jobs));
        // Each run over a tree made anew in the same way, so the scan lists
        // the files in the same order.
        const TRun together = RunWithJobs(jobs);
        EXPECT_EQ(together.Status, alone.Status);
        EXPECT_EQ(together.Out, alone.Out);
        EXPECT_EQ(together.Err, alone.Err);
        EXPECT_EQ(Tree(), treeAlone);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchJobs, testing::Values(
    TJobsCase{"EditsLinksReadOnlyAndFailures", MixedTree, {"--insert", "!", "--after", "word", "--subfolders"}},
    TJobsCase{"RenamesOntoOneName", RenameTree, {"--replace", "X", "--with", "", "--names"}},
    TJobsCase{"RenamesOntoOneNameForeseen", RenameTree, {"--replace", "X", "--with", "", "--names", "--dry-run"}},
    TJobsCase{"RenameChains", ChainTree, {"--replace", "o", "--with", "oo", "--names-only"}}),
    [](const testing::TestParamInfo<TJobsCase>& info) { return std::string(info.param.Name); });

}  // namespace
