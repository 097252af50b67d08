#pragma once
// UTF-8 as the program counts it. A character is one well-formed UTF-8
// sequence (shortest form, no surrogates, at most U+10FFFF); a byte that is
// not part of one is a character of its own. Offsets stay byte offsets; only
// distances are counted in characters, a line break ("\n") as two, since the
// user's line breaks are counted as the pair CR LF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qb {

// What a first byte says of its sequence: its length (0: it begins none) and
// the range of the second byte, which rules out overlong forms, surrogates
// and values above U+10FFFF.
struct TUtf8Lead {
    unsigned char Length, Low, High;
};

inline constexpr std::array<TUtf8Lead, 256> Utf8Leads = [] {
    std::array<TUtf8Lead, 256> leads{};
    for (unsigned c = 0; c < 0x80; ++c) leads[c] = {1, 0, 0};
    for (unsigned c = 0xC2; c < 0xE0; ++c) leads[c] = {2, 0x80, 0xBF};
    for (unsigned c = 0xE0; c < 0xF0; ++c) leads[c] = {3, 0x80, 0xBF};
    for (unsigned c = 0xF0; c < 0xF5; ++c) leads[c] = {4, 0x80, 0xBF};
    leads[0xE0].Low = 0xA0;   // overlong
    leads[0xED].High = 0x9F;  // surrogates
    leads[0xF0].Low = 0x90;   // overlong
    leads[0xF4].High = 0x8F;  // beyond U+10FFFF
    return leads;
}();

// Length of the well-formed sequence at p, of which avail bytes are there (at
// least one), or 0 when p does not begin one. With partial set, a sequence
// cut short by the end whose bytes so far are right gives its full length
// with *partial true; otherwise such a sequence gives 0.
inline int Utf8SequenceAt(const unsigned char* p, std::size_t avail, bool* partial) {
    const TUtf8Lead lead = Utf8Leads[p[0]];
    const std::size_t length = lead.Length;
    if (length <= 1) return static_cast<int>(length);
    const std::size_t have = avail < length ? avail : length;
    if (have >= 2 && (p[1] < lead.Low || p[1] > lead.High)) return 0;
    for (std::size_t k = 2; k < have; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    if (have < length) {
        if (!partial) return 0;
        *partial = true;
    }
    return static_cast<int>(length);
}

// The same over the start of bytes.
int Utf8SequenceLength(std::string_view bytes, bool* partial = nullptr);

// Bytes at the end of bytes that begin a well-formed sequence the end cuts
// short (0 to 3).
std::size_t Utf8IncompleteTail(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

// One character of a text: a code point, or for a byte that begins no
// well-formed sequence, RawByteBase + that byte.
struct TUtf8Char {
    std::uint32_t Value;
    int Length;  // bytes
};
inline constexpr std::uint32_t RawByteBase = 0x110000;
TUtf8Char DecodeUtf8(std::string_view bytes);  // bytes must not be empty

// How characters are counted: as UTF-8 characters, or a byte each (names that
// are not valid UTF-8 keep byte handling).
enum class TCharCount { Characters, Bytes };

// Length of text in counting units: one per character, two per line break.
std::size_t CountUnits(std::string_view text, TCharCount count);

// Walks units counting units forward from byte offset from. Pos is where it
// stops: never inside a character, and just after a line break when only
// half of one was left. Left is what remains when the text ended first.
struct TSkip {
    std::size_t Pos;
    std::size_t Left;
};
TSkip SkipUnits(std::string_view text, std::size_t from, std::size_t units, TCharCount count);

}  // namespace qb
