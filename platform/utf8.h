#pragma once
// UTF-8 as the program counts it. A character is one well-formed UTF-8
// sequence (shortest form, no surrogates, at most U+10FFFF); a byte that is
// not part of one is a character of its own. Offsets stay byte offsets; only
// distances are counted in characters, a line break ("\n") as two, since the
// user's line breaks are counted as the pair CR LF.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qb {

// Length of the well-formed sequence at the start of bytes (1 for ASCII), or
// 0 when the first byte does not begin one. With partial set, a sequence cut
// short by the end of bytes whose bytes so far are right gives its full
// length with *partial true; otherwise such a sequence gives 0.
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
