#pragma once
// quillbatch-batch run as a program on real folders: a child process with its
// standard output and error, a temporary folder to run it on, and patch to
// apply a diff to a copy of it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qbclitest {

namespace fs = std::filesystem;
using namespace std::string_literals;

using TFiles = std::map<std::string, std::string>;  // path below the folder -> bytes

struct TRun {
    int Status = -1;  // exit status, -1 when ended by a signal
    int Signal = 0;
    std::string Out, Err;
};

struct TSpawn {
    explicit TSpawn(std::vector<std::string> args, std::string workDir = {})
        : Args(std::move(args)), WorkDir(std::move(workDir)) {}

    std::vector<std::string> Args;
    std::string WorkDir;           // empty: the test's own
    long FileSizeLimit = -1;       // RLIMIT_FSIZE for the child; -1: unchanged
    long AddressSpaceLimit = -1;   // RLIMIT_AS for the child; -1: unchanged
    uid_t User = 0;                // another user (and group) for the child; 0: unchanged
    std::vector<std::string> Prefix;  // a command that runs the program (e.g. a tracer)
    // Given on standard input (a pipe, written whole before the output is
    // read: keep it below the pipe's 64 KB); unset: the test's own input.
    std::optional<std::string> Input;
    // Called whenever standard output grew; may signal the child.
    std::function<void(pid_t, const std::string& out)> OnOutput;
};

inline TRun Spawn(const TSpawn& spawn) {
    std::vector<std::string> args = spawn.Prefix;
    args.push_back(QB_BATCH_EXE);
    args.insert(args.end(), spawn.Args.begin(), spawn.Args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2], in[2] = {-1, -1};
    if (spawn.Input && pipe2(in, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (spawn.Input) dup2(in[0], 0);
        if (!spawn.WorkDir.empty() && chdir(spawn.WorkDir.c_str()) != 0) _exit(126);
        if (spawn.FileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
            rlimit limit{static_cast<rlim_t>(spawn.FileSizeLimit), static_cast<rlim_t>(spawn.FileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (spawn.AddressSpaceLimit >= 0) {
            rlimit limit{static_cast<rlim_t>(spawn.AddressSpaceLimit), static_cast<rlim_t>(spawn.AddressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (spawn.User != 0 && (setgroups(0, nullptr) != 0 || setgid(spawn.User) != 0 || setuid(spawn.User) != 0))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (spawn.Input) {
        close(in[0]);
        EXPECT_EQ(write(in[1], spawn.Input->data(), spawn.Input->size()), static_cast<ssize_t>(spawn.Input->size()));
        close(in[1]);
    }
    TRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.Out, &run.Err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buf, static_cast<size_t>(n));
            if (i == 0 && spawn.OnOutput) spawn.OnOutput(pid, run.Out);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
    return run;
}

inline std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
        text.replace(p, from.size(), to);
    return text;
}

class BatchCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qb-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        Dir = Root + "/tree";
        fs::create_directory(Dir);
        // The run journal of the runs, beside the tree rather than in the user's home.
        setenv("XDG_STATE_HOME", (Root + "/state").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        fs::remove_all(Root);
    }

    void Put(const TFiles& files) {
        for (const auto& [name, bytes] : files) {
            fs::path p = fs::path(Dir) / name;
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << bytes;
        }
    }

    // Every entry below the folder: files with their bytes, links as "-> target".
    TFiles Tree() const {
        TFiles files;
        for (const auto& e : fs::recursive_directory_iterator(Dir)) {
            // Lexically: fs::relative would follow a link to the name it leads to.
            std::string name = e.path().lexically_relative(Dir).string();
            if (e.is_symlink())
                files[name] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                files[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    }

    TRun Run(std::vector<std::string> args, bool withFolder = true) {
        if (withFolder) args.push_back(Dir);
        return Spawn(TSpawn(args));
    }

    // A second copy of the tree, beside it.
    std::string CopyTree(const std::string& name) {
        const std::string copy = Root + "/" + name;
        fs::copy(Dir, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return copy;
    }

    static TFiles TreeOf(const std::string& dir) {
        TFiles files;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    // patch -p1 in dir with the diff on its standard input.
    static TRun Patch(const std::string& dir, const std::string& diff) {
        const std::string file = dir + "/../patch.diff";
        std::ofstream(file, std::ios::binary) << diff;
        TRun run;
        std::string command = "cd '" + dir + "' && patch -p1 --batch --quiet < '" + file + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.Out.append(buf, n);
        int status = pclose(p);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Expected output lines, "{D}" standing for the folder.
    std::vector<std::string> Lines(const std::vector<std::string>& lines) const {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(Replaced(l, "{D}", Dir));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string Root, Dir;
};

}  // namespace qbclitest
