#include "discovery/scanmask.h"

#include "platform/utf8.h"

namespace qb {

namespace {

bool IsAsciiLetter(uint32_t c) { return c < 128 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

void AddChar(std::array<uint64_t, 4>& set, uint32_t c) { set[c >> 6] |= uint64_t{1} << (c & 63); }

// Letters match without case, so every letter brings its other case along.
void AddCaseTwins(std::array<uint64_t, 4>& set) {
    for (uint32_t c = 'A'; c <= 'Z'; ++c) {
        const uint32_t lower = c | 0x20;
        const bool either = ((set[c >> 6] >> (c & 63)) & 1) || ((set[lower >> 6] >> (lower & 63)) & 1);
        if (either) {
            AddChar(set, c);
            AddChar(set, lower);
        }
    }
}

// One character of a name or mask: ASCII without decoding.
inline TUtf8Char CharAt(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return {c, 1};
    return DecodeUtf8(text.substr(i));
}

}  // namespace

void TScanMask::AddRange(TElement& element, uint32_t low, uint32_t high) {
    // A reversed range holds no characters.
    for (uint32_t c = low; c <= high && c < 256; ++c) AddChar(element.Accept, c);
    if (high >= 256 && low <= high) element.Ranges.push_back({low < 256 ? 256 : low, high});
}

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
            result.FElements.push_back(std::move(element));
            continue;
        }
        if (c == '?') {
            element.Negate = true;  // not in the empty set: any character
            ++i;
        } else if (c == '[') {
            size_t first = i + 1;
            const bool negate = first < mask.size() && mask[first] == '!';
            if (negate)
                ++first;
            const size_t close = mask.find(']', first);
            if (close == std::string_view::npos || close == first || mask[first] == '-')
                return TScanMask();
            const std::string_view set = mask.substr(0, close);
            for (size_t k = first; k < close;) {
                const TUtf8Char low = CharAt(set, k);
                const size_t dash = k + static_cast<size_t>(low.Length);
                if (dash + 1 < close && mask[dash] == '-') {
                    const TUtf8Char high = CharAt(set, dash + 1);
                    AddRange(element, low.Value, high.Value);
                    k = dash + 1 + static_cast<size_t>(high.Length);
                } else {
                    AddRange(element, low.Value, low.Value);
                    k = dash;
                }
            }
            AddCaseTwins(element.Accept);
            element.Negate = negate;
            i = close + 1;
        } else {
            const TUtf8Char one = CharAt(mask, i);
            AddRange(element, one.Value, one.Value);
            if (IsAsciiLetter(one.Value))
                AddChar(element.Accept, one.Value ^ 0x20);
            i += static_cast<size_t>(one.Length);
        }
        result.FElements.push_back(std::move(element));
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
            continue;
        }
        const TUtf8Char c = CharAt(name, n);
        if (e < count && FElements[e].Accepts(c.Value)) {
            ++e;
            n += static_cast<size_t>(c.Length);
        } else if (afterStar) {
            e = starElement;
            starName += static_cast<size_t>(CharAt(name, starName).Length);
            n = starName;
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
