#include "platform/quotedname.h"

#include "platform/utf8.h"

namespace qb {

namespace {

// A character of a name: its bytes, and whether it prints escaped.
struct TNameChar {
    std::string_view Bytes;
    bool Escaped;
};

// A byte that begins no well-formed sequence is a character of its own, so
// that it is escaped alone, as ls does.
TNameChar NameCharAt(std::string_view rest) {
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    const int length = Utf8SequenceAt(p, rest.size(), nullptr);
    if (length == 0) return {rest.substr(0, 1), true};
    if (length == 1) return {rest.substr(0, 1), p[0] < 0x20 || p[0] == 0x7F};
    return {rest.substr(0, static_cast<std::size_t>(length)), p[0] == 0xC2 && p[1] < 0xA0};  // C1: U+0080..U+009F
}

template <typename F>
void ForEachChar(std::string_view name, F&& f) {
    while (!name.empty()) {
        const TNameChar c = NameCharAt(name);
        f(c);
        name.remove_prefix(c.Bytes.size());
    }
}

bool AnyEscaped(std::string_view name) {
    bool any = false;
    ForEachChar(name, [&](const TNameChar& c) { any = any || c.Escaped; });
    return any;
}

// The C escape of a byte, which ls and git share: a letter where C has one, else three octal digits.
void AppendEscaped(std::string& out, std::string_view bytes) {
    static constexpr std::string_view Letters = "\a\b\t\n\v\f\r", Names = "abtnvfr";
    for (const char ch : bytes) {
        out += '\\';
        if (const std::size_t k = Letters.find(ch); k != std::string_view::npos) {
            out += Names[k];
            continue;
        }
        const auto b = static_cast<unsigned char>(ch);
        out += static_cast<char>('0' + (b >> 6));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
    }
}

}  // namespace

std::string QuotedName(std::string_view name) {
    if (!AnyEscaped(name)) return std::string(name);
    // In single quotes; a run of escaped characters goes into one $'...'
    // between them, a single quote as '\''.
    std::string out = "'";
    bool inEscapes = false;
    ForEachChar(name, [&](const TNameChar& c) {
        if (c.Escaped) {
            if (!inEscapes) out += "'$'";
            inEscapes = true;
            AppendEscaped(out, c.Bytes);
            return;
        }
        if (c.Bytes == "'") {
            out += "'\\''";
        } else {
            if (inEscapes) out += "''";
            out += c.Bytes;
        }
        inEscapes = false;
    });
    out += '\'';
    return out;
}

std::string DiffQuotedPath(std::string_view path) {
    const bool plain = path.find_first_of("\"\\") == std::string_view::npos && !AnyEscaped(path);
    if (plain) return std::string(path);
    std::string out = "\"";
    ForEachChar(path, [&](const TNameChar& c) {
        if (c.Escaped) {
            AppendEscaped(out, c.Bytes);
            return;
        }
        if (c.Bytes == "\"" || c.Bytes == "\\") out += '\\';
        out += c.Bytes;
    });
    out += '"';
    return out;
}

}  // namespace qb
