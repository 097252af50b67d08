#pragma once
// Real files in a temporary folder, and a forked child for tests that need a
// resource limit or another user without touching the test process.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qbtest {

class TTempFolder {
public:
    TTempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qbeditor.XXXXXX").string();
        if (::mkdtemp(tmpl.data())) Dir = tmpl;
    }
    ~TTempFolder() {
        std::error_code ec;
        // Folders a test made read-only must be writable again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(Dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(Dir, ec);
    }
    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }
    // Names in the folder, to see that no temporary file was left behind.
    std::size_t EntryCount() const { return EntryCountOf(Dir); }
    static std::size_t EntryCountOf(const std::string& folder) {
        std::error_code ec;
        auto it = std::filesystem::directory_iterator(folder, ec);
        return ec ? 0 : static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator()));
    }

private:
    std::string Dir;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool RunningAsRoot() { return ::geteuid() == 0; }

constexpr uid_t NobodyId = 65534;

// Runs fn in a forked child and returns the text it returned; "child died"
// when it did not end normally.
inline std::string RunInChild(const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = fn();
        } catch (...) {  // must never unwind into the test runner's copy
            out = "exception";
        }
        ssize_t ignored = ::write(fds[1], out.data(), out.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "child died";
}

// Same, as an unprivileged user: root may write anywhere, so permission
// checks only show as somebody else. Other users run it as themselves.
inline std::string RunAsNobody(const std::function<std::string()>& fn) {
    return RunInChild([&]() -> std::string {
        if (RunningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0))
            return "cannot become nobody";
        return fn();
    });
}

}  // namespace qbtest
