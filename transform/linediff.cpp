#include "transform/linediff.h"

#include <algorithm>
#include <cstdint>

namespace qb {

namespace {

// Beyond this many differing lines the shortest script costs more than it
// is worth (its search grows with the square of their number).
constexpr std::ptrdiff_t MaxDifferences = 1000;

using TLines = std::vector<std::string_view>;

// Myers' greedy search between a[0, n) and b[0, m), keeping every round's
// furthest reach to walk the script back. False when it would take more
// than MaxDifferences.
bool ShortestScript(const TLines& a, std::size_t a0, std::ptrdiff_t n, const TLines& b, std::size_t b0,
                    std::ptrdiff_t m, std::vector<TLineBlock>& out) {
    const std::ptrdiff_t maxD = std::min(n + m, MaxDifferences);
    const std::ptrdiff_t offset = maxD + 1;
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
    std::vector<std::vector<std::ptrdiff_t>> trace;
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= maxD && found < 0; ++d) {
        trace.push_back(v);
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                                   ? v[offset + k + 1]
                                   : v[offset + k - 1] + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && a[a0 + x] == b[b0 + y]) ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return false;
    trace.push_back(v);
    // Walk back: each round added one line taken away or put in.
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> steps;  // (x, y) before each edit, reversed
    std::vector<bool> isInsert;
    std::ptrdiff_t x = n, y = m;
    for (std::ptrdiff_t d = found; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& pv = trace[static_cast<std::size_t>(d)];
        std::ptrdiff_t k = x - y;
        bool down = k == -d || (k != d && pv[offset + k - 1] < pv[offset + k + 1]);
        std::ptrdiff_t pk = down ? k + 1 : k - 1;
        std::ptrdiff_t px = pv[offset + pk], py = px - pk;
        steps.emplace_back(px, py);
        isInsert.push_back(down);
        x = px;
        y = py;
    }
    // Forward again, joining neighbouring edits into blocks.
    for (std::size_t i = steps.size(); i-- > 0;) {
        auto [px, py] = steps[i];
        std::size_t oldAt = a0 + static_cast<std::size_t>(px), newAt = b0 + static_cast<std::size_t>(py);
        if (out.empty() || out.back().OldStart + out.back().OldCount != oldAt ||
            out.back().NewStart + out.back().NewCount != newAt)
            out.push_back({oldAt, 0, newAt, 0});
        if (isInsert[i])
            ++out.back().NewCount;
        else
            ++out.back().OldCount;
    }
    return true;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::vector<TLineBlock> DiffLines(const TLines& a, const TLines& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const auto n = static_cast<std::ptrdiff_t>(a.size() - head - tail);
    const auto m = static_cast<std::ptrdiff_t>(b.size() - head - tail);
    std::vector<TLineBlock> blocks;
    if (n == 0 && m == 0) return blocks;
    if (!ShortestScript(a, head, n, b, head, m, blocks)) {
        blocks.clear();
        blocks.push_back({head, static_cast<std::size_t>(n), head, static_cast<std::size_t>(m)});
    }
    return blocks;
}

}  // namespace qb
