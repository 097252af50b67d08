#pragma once
// File-name masks of the scan: "*" any run, "?" one character, "[a-c!]" sets,
// letters compared without case. The whole mask is one pattern: ";" and ","
// are ordinary characters.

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
    // One element: a run of "*", or one character out of a set of 256 bits
    // ("?" is the full set, a plain letter holds both cases).
    struct TElement {
        bool Star = false;
        std::array<uint64_t, 4> Accept{};
        bool Accepts(unsigned char c) const { return (Accept[c >> 6] >> (c & 63)) & 1; }
    };

    std::vector<TElement> FElements;
    bool FValid = false;
};

// Compiles and matches in one go; for single tests.
bool MatchesScanMask(std::string_view mask, std::string_view name);

}  // namespace qb
