#pragma once
// File-name masks of the scan: "*" any run, "?" one character, "[a-c!]" sets,
// letters a-z compared without case. The whole mask is one pattern: ";" and
// "," are ordinary characters. Characters are UTF-8 characters (a byte that
// is not part of one is a character of its own); only ASCII letters have a
// case here, every other character compares exactly.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qb {

class TScanMask {
public:
    // An unusable mask: matches nothing.
    TScanMask() = default;

    // Compiles once per scan. An empty mask, a "[" without "]", an empty set,
    // a set that starts with "-" (after an optional "!") and more than 30 runs
    // of "*" give an invalid mask.
    static TScanMask Compile(std::string_view mask);

    bool IsValid() const { return FValid; }
    // Whether the whole name matches; false for an invalid mask. Allocates nothing.
    bool Matches(std::string_view name) const;

    // A run is a "*" with the "*" and "?" that directly follow it.
    static constexpr int MaxStarRuns = 30;

private:
    // One element: a run of "*", or one character out of a set. The set is
    // a bitmap for the characters below U+0100 ("?" is every character, a
    // plain letter holds both cases) and ranges for the others.
    struct TRange {
        uint32_t Low, High;
    };
    struct TElement {
        bool Star = false;
        bool Negate = false;
        std::array<uint64_t, 4> Accept{};
        std::vector<TRange> Ranges;
        bool Accepts(uint32_t c) const {
            bool in;
            if (c < 256) {
                in = (Accept[c >> 6] >> (c & 63)) & 1;
            } else {
                in = false;
                for (const TRange& r : Ranges)
                    if (c >= r.Low && c <= r.High) in = true;
            }
            return in != Negate;
        }
    };

    static void AddRange(TElement& element, uint32_t low, uint32_t high);

    std::vector<TElement> FElements;
    bool FValid = false;
};

// Compiles and matches in one go; for single tests.
bool MatchesScanMask(std::string_view mask, std::string_view name);

}  // namespace qb
