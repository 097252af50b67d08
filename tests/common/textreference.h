#pragma once
// Plain references for the loader's filter and the mask matcher, written
// straight from their rules and without the tricks that make the real ones
// fast. The tests and the fuzz targets compare the real ones with these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbref {

// One character of UTF-8 text, with a decoder of its own: the code point,
// or for a byte that begins no well-formed sequence, 0x110000 + that byte.
struct TChar {
    std::uint32_t Value;
    std::size_t Length;
};

inline TChar Decode(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1};
    const std::size_t n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 0;
    std::uint32_t cp = n == 4 ? c & 7 : n == 3 ? c & 15 : c & 31;
    bool ok = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        ok = (b & 0xC0) == 0x80;
        cp = (cp << 6) | (b & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return ok ? TChar{cp, n} : TChar{0x110000u + c, 1};
}

// The loader: ASCII controls but TAB, LF, VT and CR, bytes outside
// well-formed UTF-8, C1 controls and U+2028/U+2029 become "?" (one per
// character); then every line break becomes "\n".
inline std::string LoadFilter(std::string_view bytes, bool& replaced) {
    std::string text;
    replaced = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const TChar c = Decode(bytes, i);
        const bool kept = c.Value < 0x80 ? (c.Value >= 32 || c.Value == 9 || c.Value == 10 || c.Value == 11 ||
                                            c.Value == 13)
                                         : (c.Value >= 0xA0 && c.Value != 0x2028 && c.Value != 0x2029 &&
                                            c.Value < 0x110000);
        text += kept ? std::string(bytes.substr(i, c.Length)) : std::string("?");
        replaced |= !kept;
        i += c.Length;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i] == '\r' ? '\n' : text[i];
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// The mask: "*" any run ("*" and "?" right after it belong to it), "?" one
// character, "[...]" a set of characters and ranges ("!" first: not in it),
// anything else itself; only a-z and A-Z compare without case. Matched by
// dynamic programming over mask elements and name characters.
inline bool MaskMatches(std::string_view mask, std::string_view name) {
    struct TElement {
        int Kind;  // 0 star, 1 any, 2 set
        bool Negate = false;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges;
    };
    auto twin = [](std::uint32_t c) -> std::uint32_t {
        if (c >= 'a' && c <= 'z') return c - 32;
        if (c >= 'A' && c <= 'Z') return c + 32;
        return c;
    };
    std::vector<TElement> elements;
    int stars = 0;
    if (mask.empty()) return false;
    for (std::size_t i = 0; i < mask.size();) {
        if (mask[i] == '*') {
            if (++stars > 30) return false;
            while (i < mask.size() && (mask[i] == '*' || mask[i] == '?')) ++i;
            elements.push_back({0});
        } else if (mask[i] == '?') {
            elements.push_back({1});
            ++i;
        } else if (mask[i] == '[') {
            std::size_t first = i + 1;
            TElement set{2};
            if (first < mask.size() && mask[first] == '!') {
                set.Negate = true;
                ++first;
            }
            const std::size_t close = mask.find(']', first);
            if (close == std::string_view::npos || close == first || mask[first] == '-') return false;
            const std::string_view inside = mask.substr(0, close);
            for (std::size_t k = first; k < close;) {
                const TChar low = Decode(inside, k);
                const std::size_t after = k + low.Length;
                if (after + 1 < close && mask[after] == '-') {
                    const TChar high = Decode(inside, after + 1);
                    set.Ranges.push_back({low.Value, high.Value});
                    k = after + 1 + high.Length;
                } else {
                    set.Ranges.push_back({low.Value, low.Value});
                    k = after;
                }
            }
            elements.push_back(set);
            i = close + 1;
        } else {
            const TChar c = Decode(mask, i);
            elements.push_back({2, false, {{c.Value, c.Value}}});
            i += c.Length;
        }
    }
    std::vector<TChar> chars;
    for (std::size_t i = 0; i < name.size(); i += chars.back().Length) chars.push_back(Decode(name, i));
    auto accepts = [&](const TElement& e, std::uint32_t c) {
        if (e.Kind == 1) return true;
        bool in = false;
        for (const auto& [low, high] : e.Ranges)
            in |= (c >= low && c <= high) || (twin(c) != c && twin(c) >= low && twin(c) <= high);
        return in != e.Negate;
    };
    const std::size_t m = elements.size(), n = chars.size();
    // matches[i][j]: elements from i on match the characters from j on.
    std::vector<std::vector<char>> matches(m + 1, std::vector<char>(n + 1, 0));
    matches[m][n] = 1;
    for (std::size_t i = m; i-- > 0;)
        for (std::size_t j = n + 1; j-- > 0;) {
            if (elements[i].Kind == 0)
                matches[i][j] = matches[i + 1][j] || (j < n && matches[i][j + 1]);
            else
                matches[i][j] = j < n && accepts(elements[i], chars[j].Value) && matches[i + 1][j + 1];
        }
    return matches[0][0];
}

}  // namespace qbref
