#pragma once
// Progress of a run on standard error, only when that is a terminal, redrawn
// at most ten times a second so that it never costs more than the work.

#include <chrono>
#include <cstddef>

namespace qb {

class TBatchProgress {
public:
    TBatchProgress();
    ~TBatchProgress();
    TBatchProgress(const TBatchProgress&) = delete;
    TBatchProgress& operator=(const TBatchProgress&) = delete;

    void Scanning(std::size_t found);
    void Working(std::size_t done, std::size_t total);
    // Takes the line away, before anything else is printed.
    void Clear();

private:
    bool Due();

    bool FEnabled;
    bool FShown = false;
    std::chrono::steady_clock::time_point FNext{};
};

}  // namespace qb
