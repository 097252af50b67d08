#pragma once
// Timing and shell helpers of the command-line benchmarks: best of a few
// warm runs, and other programs' output counted through a shell.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace qbbench {

// The best of `repeats` runs in ms, after one run that warms the cache.
inline double BestMs(const std::function<void()>& run, int repeats) {
    run();
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// text in single quotes, for a shell command.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The lines a shell command prints; -1 when it cannot be started.
inline long CountLines(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        lines += c == '\n';
    pclose(pipe);
    return lines;
}

}  // namespace qbbench
