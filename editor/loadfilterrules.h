#pragma once
// What the load filter keeps as text, shared by its UTF-8 reading and its
// reading of single-byte encodings through a table.

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>

namespace qb::loadfilter {

// Of the ASCII bytes, 32 and above stay, and of the control characters only
// TAB, LF, VT and CR.
constexpr bool KeptByte(unsigned c) {
    return (c >= 32 && c < 128) || c == 9 || c == 10 || c == 11 || c == 13;
}

// A well-formed sequence that is still no text: the C1 controls (U+0080 to
// U+009F, among them NEL, U+0085) and the line and paragraph separators
// (U+2028, U+2029), which the editor widget would show as line breaks.
inline bool NotText(const unsigned char* p, int length) {
    if (length == 2) return p[0] == 0xC2 && p[1] < 0xA0;
    return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

// Why a byte or character was replaced: it is no text, or no character of
// the file's encoding at all; an ASCII control character is no text in any
// encoding.
constexpr unsigned char NotTextMark = 1, NotEncodedMark = 2, ControlMark = 4;

struct TByteTables {
    std::array<char, 256> Out{};            // what the byte becomes in the text
    std::array<unsigned char, 256> Bad{};   // the mark of a byte that had to be replaced
};

// For UTF-8: ASCII bytes as the rules say, CR made LF; every other byte
// forms no character on its own.
constexpr TByteTables MakeTables() {
    TByteTables t;
    for (unsigned c = 0; c < 256; ++c) {
        t.Out[c] = KeptByte(c) ? static_cast<char>(c) : '?';
        t.Bad[c] = KeptByte(c) ? 0 : (c < 0x80 ? NotTextMark | ControlMark : NotEncodedMark);
    }
    t.Out['\r'] = '\n';
    return t;
}

inline constexpr TByteTables Tables = MakeTables();

// A bit for each of the 16 bytes at p that is not plain text a copy can
// take: controls but TAB, LF and VT, CR (for its LF), and every byte from
// 128 up. 0: all 16 are plain ASCII.
inline unsigned NotPlainBytes(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Taken as signed, the bytes below 32 are the controls and 128-255 together.
    const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(9)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(10)),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(11))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(kept, _mm_cmplt_epi8(v, _mm_set1_epi8(32)))));
#else
    unsigned mask = 0;
    for (std::size_t k = 0; k < 16; ++k)
        if (p[k] >= 0x80 || !KeptByte(p[k]) || p[k] == '\r') mask |= 1u << k;
    return mask;
#endif
}

}  // namespace qb::loadfilter
