/*
 * Validates and decodes UTF-8 and counts or skips distances in characters, with a line break worth
 * two units. Every check goes through Utf8SequenceAt's lead table, so a byte that begins no
 * well-formed sequence is one character of its own, decoded as RawByteBase plus the byte.
 */
#include "platform/utf8.h"

namespace qb {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

int Utf8SequenceLength(std::string_view bytes, bool* partial) {
    if (partial) *partial = false;
    if (bytes.empty()) return 0;
    return Utf8SequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), partial);
}

std::size_t Utf8IncompleteTail(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // Looks back over at most three continuation bytes to the last byte that is not one; four or
    // more trailing continuation bytes, or a complete last sequence, give 0.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[n - back]);
        if (Continuation(c)) continue;
        bool partial = false;
        // Example: a text ending in E2 82 gives 2, since E2 begins a three-byte sequence, 82 lies
        // in its second-byte range, and only two bytes are there, so partial is set.
        return Utf8SequenceLength(bytes.substr(n - back), &partial) && partial ? back : 0;
    }
    return 0;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

TUtf8Char DecodeUtf8(std::string_view bytes) {
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    if (c < 0x80) return {c, 1};
    const int length = Utf8SequenceLength(bytes);
    if (length == 0) return {RawByteBase + c, 1};
    // The mask keeps the lead's payload bits: for E2 82 AC, length 3 gives 0x7F >> 3 = 0x0F, so 2,
    // then 0x82, then 0x20AC.
    std::uint32_t value = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    return {value, length};
}

std::size_t CountUnits(std::string_view text, TCharCount count) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // In Bytes mode every byte counts one, a line break included.
        if (c == '\n') units += count == TCharCount::Characters ? 2 : 1;
        else ++units;
        i += count == TCharCount::Bytes ? 1 : static_cast<std::size_t>(DecodeUtf8(text.substr(i)).Length);
    }
    return units;
}

TSkip SkipUnits(std::string_view text, std::size_t from, std::size_t units, TCharCount count) {
    std::size_t i = from;
    while (units > 0 && i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (count == TCharCount::Bytes) {
            ++i;
            --units;
        } else if (c == '\n') {
            ++i;
            // With one unit left the walk still steps past the whole line break and stops there
            // with nothing left.
            units = units >= 2 ? units - 2 : 0;
        } else {
            i += c < 0x80 ? 1 : static_cast<std::size_t>(DecodeUtf8(text.substr(i)).Length);
            --units;
        }
    }
    return {i, units};
}

}  // namespace qb
