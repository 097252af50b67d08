/*
 * Shows a one-line progress note on standard error, only when it is a terminal: Due lets Scanning
 * and Working redraw it at most once per 100 ms, and Clear, also run on destruction, erases it.
 */
#include "app/batch/batchprogress.h"

#include <cstdio>
#include <unistd.h>

namespace qb {

namespace {
constexpr std::chrono::milliseconds Interval(100);
}

TBatchProgress::TBatchProgress() : FEnabled(isatty(STDERR_FILENO) == 1) {}

TBatchProgress::~TBatchProgress() { Clear(); }

bool TBatchProgress::Due() {
    if (!FEnabled) return false;
    auto now = std::chrono::steady_clock::now();
    if (now < FNext) return false;
    FNext = now + Interval;
    return true;
}

void TBatchProgress::Scanning(std::size_t found) {
    if (!Due()) return;
    // The carriage return redraws over the old note, and the erase-to-end sequence removes
    // leftover characters when the new text is shorter.
    std::fprintf(stderr, "\rscanning: %zu files\033[K", found);
    std::fflush(stderr);
    FShown = true;
}

void TBatchProgress::Working(std::size_t done, std::size_t total) {
    if (!Due()) return;
    std::fprintf(stderr, "\r%zu of %zu files\033[K", done, total);
    std::fflush(stderr);
    FShown = true;
}

void TBatchProgress::Clear() {
    if (!FShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    FShown = false;
}

}  // namespace qb
