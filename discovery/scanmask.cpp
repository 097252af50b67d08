#include "discovery/scanmask.h"

namespace qb {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

void AddChar(std::array<uint64_t, 4>& set, unsigned char c) {
    set[c >> 6] |= uint64_t{1} << (c & 63);
}

// Letters match without case, so every letter brings its other case along.
void AddCaseTwins(std::array<uint64_t, 4>& set) {
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        const unsigned char upper = static_cast<unsigned char>(c);
        const unsigned char lower = static_cast<unsigned char>(c | 0x20);
        const bool either = ((set[upper >> 6] >> (upper & 63)) & 1) || ((set[lower >> 6] >> (lower & 63)) & 1);
        if (either) {
            AddChar(set, upper);
            AddChar(set, lower);
        }
    }
}

}  // namespace

TScanMask TScanMask::Compile(std::string_view mask) {
    TScanMask result;
    if (mask.empty())
        return result;
    int starRuns = 0;
    size_t i = 0;
    while (i < mask.size()) {
        TElement element;
        const unsigned char c = static_cast<unsigned char>(mask[i]);
        if (c == '*') {
            if (++starRuns > MaxStarRuns)
                return TScanMask();
            // "*" and "?" right after a "*" add nothing to it.
            while (i < mask.size() && (mask[i] == '*' || mask[i] == '?'))
                ++i;
            element.Star = true;
            result.FElements.push_back(element);
            continue;
        }
        if (c == '?') {
            element.Accept.fill(~uint64_t{0});
            ++i;
        } else if (c == '[') {
            size_t first = i + 1;
            const bool negate = first < mask.size() && mask[first] == '!';
            if (negate)
                ++first;
            const size_t close = mask.find(']', first);
            if (close == std::string_view::npos || close == first || mask[first] == '-')
                return TScanMask();
            for (size_t k = first; k < close;) {
                const unsigned char lo = static_cast<unsigned char>(mask[k]);
                if (k + 2 < close && mask[k + 1] == '-') {
                    // A reversed range holds no characters.
                    const unsigned char hi = static_cast<unsigned char>(mask[k + 2]);
                    for (unsigned ch = lo; ch <= hi; ++ch)
                        AddChar(element.Accept, static_cast<unsigned char>(ch));
                    k += 3;
                } else {
                    AddChar(element.Accept, lo);
                    ++k;
                }
            }
            AddCaseTwins(element.Accept);
            if (negate)
                for (auto& word : element.Accept)
                    word = ~word;
            i = close + 1;
        } else {
            AddChar(element.Accept, c);
            if (IsAsciiLetter(c))
                AddChar(element.Accept, static_cast<unsigned char>(c ^ 0x20));
            ++i;
        }
        result.FElements.push_back(element);
    }
    result.FValid = true;
    return result;
}

bool TScanMask::Matches(std::string_view name) const {
    if (!FValid)
        return false;
    // Every element but "*" takes exactly one character, so going back to the
    // last "*" and letting it take one character more is all the backtracking
    // needed: earlier "*" never have to give up anything.
    const size_t count = FElements.size();
    size_t e = 0;
    size_t n = 0;
    bool afterStar = false;
    size_t starElement = 0;  // element after the last "*" passed
    size_t starName = 0;     // where that "*" stopped taking characters
    while (n < name.size()) {
        if (e < count && FElements[e].Star) {
            afterStar = true;
            starElement = ++e;
            starName = n;
        } else if (e < count && FElements[e].Accepts(static_cast<unsigned char>(name[n]))) {
            ++e;
            ++n;
        } else if (afterStar) {
            e = starElement;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (e < count && FElements[e].Star)
        ++e;
    return e == count;
}

bool MatchesScanMask(std::string_view mask, std::string_view name) {
    return TScanMask::Compile(mask).Matches(name);
}

}  // namespace qb
