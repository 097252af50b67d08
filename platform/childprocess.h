#pragma once
// Another program run beside this one with pipes to its standard input and
// output: what git tells us about a tree comes from git itself. Its standard
// error goes where ours goes, so that its own complaints reach the user.

#include <string>
#include <sys/types.h>
#include <vector>

namespace qb {

class TChildProcess {
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();  // closes its input and waits for it

    // Starts args[0] (looked up in PATH) in folder. "" or why not.
    std::string Start(const std::vector<std::string>& args, const std::string& folder);

    // Writes bytes whole. While the program's input is full, what it has
    // written is read into output meanwhile: it may be waiting for room for
    // its answers before it reads on. False when the program ended or a pipe
    // broke.
    bool Send(const std::string& bytes, std::string& output);
    // Reads what the program has written into output; with wait, waits for
    // at least one byte. False when the program ended or a pipe broke.
    bool Receive(std::string& output, bool wait);

    // Closes the input, reads the whole output and waits; true when the
    // program ended with status 0.
    bool Finish(std::string& output);

private:
    void CloseInput();
    int Wait();

    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
};

// Runs a program to its end and gives its output; false when it could not be
// started or did not end with status 0.
bool RunForOutput(const std::vector<std::string>& args, const std::string& folder, std::string& output);

}  // namespace qb
