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

    // Writes request whole while reading what the program answers, until the
    // answer holds `fields` NUL-terminated fields (appended to answer, NULs
    // included). Both are done together: a long request must not wait for
    // room in a pipe the program cannot empty while its answers wait for us.
    // False when the program ended or a pipe broke first.
    bool Exchange(const std::string& request, std::size_t fields, std::string& answer);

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
