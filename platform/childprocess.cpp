/*
 * Runs another program with a pipe to its standard input and one from its standard output. Start
 * spawns it and keeps the write end, made non-blocking, in FIn and the read end in FOut; the other
 * methods need a successful Start. Send polls both pipes and drains output while input fills.
 * Finish closes the input, reads to end of file and reaps the process; the destructor does the
 * same without reading.
 */
#include "platform/childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qb {

namespace {

// A program that ends early must not end us with SIGPIPE when we write to
// it: the signal is held back on this thread while it writes, and one it
// raised is taken away before it is let through again.
class TSigPipeHeld {
public:
    // Blocking only delays delivery; the previous mask is kept in FBefore so the destructor
    // restores exactly it.
    TSigPipeHeld() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &FPipe, &FBefore);
    }
    ~TSigPipeHeld() {
        const timespec none{0, 0};
        // A zero timeout makes each call take one pending SIGPIPE without waiting; the loop ends
        // when none is pending, so nothing is delivered once the mask is restored.
        while (sigtimedwait(&FPipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &FBefore, nullptr);
    }

private:
    sigset_t FPipe, FBefore;
};

}  // namespace

TChildProcess::~TChildProcess() {
    CloseInput();
    if (FOut >= 0) ::close(FOut);
    // Both pipes are closed before waiting: the program sees end of file on its input, and its
    // writes to its output fail instead of blocking, so waitpid can return.
    Wait();
}

std::string TChildProcess::Start(const std::vector<std::string>& args, const std::string& folder) {
    int in[2], out[2];
    // O_CLOEXEC keeps the program from inheriting the other pipe ends; were it to keep in[1], its
    // standard input would never reach end of file.
    if (::pipe2(in, O_CLOEXEC) != 0) return std::strerror(errno);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        return std::strerror(error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    FIn = in[1];
    FOut = out[0];
    // A write takes what fits and returns, so that Send can read between writes.
    ::fcntl(FIn, F_SETFL, ::fcntl(FIn, F_GETFL) | O_NONBLOCK);
    // The pipes stay assigned even on failure, and the destructor closes them.
    if (error != 0) {
        FPid = -1;
        return args[0] + ": " + std::strerror(error);
    }
    return std::string();
}

bool TChildProcess::Send(const std::string& bytes, std::string& output) {
    if (FIn < 0 || FOut < 0) return false;
    const TSigPipeHeld held;
    for (std::size_t written = 0; written < bytes.size();) {
        pollfd fds[2] = {{FIn, POLLOUT, 0}, {FOut, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // POLLHUP means the program closed its output: Receive still reads what is left, and end
        // of file then makes Send fail.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!Receive(output, false)) return false;
        }
        if (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = ::write(FIn, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
            if (n > 0) written += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool TChildProcess::Receive(std::string& output, bool wait) {
    if (FOut < 0) return false;
    for (;;) {
        pollfd fd{FOut, POLLIN, 0};
        const int ready = ::poll(&fd, 1, wait ? -1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        // ready is 0 only without wait: true with nothing appended; a poll error gives false.
        if (ready <= 0) return ready == 0;  // nothing yet, when not waiting
        char buffer[65536];
        const ssize_t n = ::read(FOut, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the program ended
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool TChildProcess::Finish(std::string& output) {
    CloseInput();
    if (FOut >= 0) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(FOut, buffer, sizeof buffer);
            if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
        ::close(FOut);
        FOut = -1;
    }
    return Wait() == 0;
}

void TChildProcess::CloseInput() {
    if (FIn >= 0) ::close(FIn);
    FIn = -1;
}

int TChildProcess::Wait() {
    if (FPid < 0) return -1;
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    // A program killed by a signal, or no program at all, gives -1, which Finish treats like any
    // nonzero status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunForOutput(const std::vector<std::string>& args, const std::string& folder, std::string& output) {
    TChildProcess child;
    return child.Start(args, folder).empty() && child.Finish(output);
}

}  // namespace qb
