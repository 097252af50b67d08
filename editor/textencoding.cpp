#include "editor/textencoding.h"

#include "platform/utf8.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qb {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = Lower(c);
    return lower;
}

// Lower case without "-", "_", "." and blanks: "ISO_8859-1" and "iso88591" compare equal.
std::string Folded(std::string_view name) {
    std::string folded;
    for (char c : name)
        if (c != '-' && c != '_' && c != '.' && !Blank(c)) folded += Lower(c);
    return folded;
}

// ---- declarations ---------------------------------------------------------------

struct TAttribute {
    std::string Name;  // lower case
    std::string Value;
};

// The attributes of a tag's inside ("version='1.0' encoding=latin1"), as
// HTML and XML write them: quoted with either mark, or unquoted up to a blank.
template <typename F>
void ForEachAttribute(std::string_view tag, F&& use) {
    std::size_t i = 0;
    const std::size_t n = tag.size();
    while (i < n) {
        while (i < n && (Blank(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t start = i;
        while (i < n && !Blank(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        TAttribute attribute{LowerCopy(tag.substr(start, i - start)), {}};
        while (i < n && Blank(tag[i])) ++i;
        if (i < n && tag[i] == '=') {
            ++i;
            while (i < n && Blank(tag[i])) ++i;
            if (i < n && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const std::size_t end = tag.find(quote, i);
                const std::size_t stop = end == std::string_view::npos ? n : end;
                attribute.Value.assign(tag.substr(i, stop - i));
                i = stop + 1;
            } else {
                const std::size_t begin = i;
                while (i < n && !Blank(tag[i])) ++i;
                attribute.Value.assign(tag.substr(begin, i - begin));
            }
        }
        if (attribute.Name.empty() && i == start) ++i;  // a stray character
        else if (!attribute.Name.empty()) use(attribute);
    }
}

std::string Trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && Blank(text[b])) ++b;
    while (e > b && Blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// "text/html; charset=euc-kr" -> "euc-kr".
std::string CharsetOfContent(std::string_view content) {
    const std::string lower = LowerCopy(content);
    for (std::size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at + 7)) {
        std::size_t i = at + 7;
        while (i < lower.size() && Blank(lower[i])) ++i;
        if (i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && Blank(lower[i])) ++i;
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) ++i;
        const std::size_t start = i;
        while (i < lower.size() && lower[i] != ';' && lower[i] != '"' && lower[i] != '\'' && !Blank(lower[i])) ++i;
        return std::string(content.substr(start, i - start));
    }
    return std::string();
}

std::string MetaCharset(std::string_view tag) {
    std::string charset, httpEquiv, content;
    ForEachAttribute(tag, [&](const TAttribute& a) {
        if (a.Name == "charset" && charset.empty()) charset = Trimmed(a.Value);
        else if (a.Name == "http-equiv") httpEquiv = LowerCopy(Trimmed(a.Value));
        else if (a.Name == "content") content = a.Value;
    });
    if (!charset.empty()) return charset;
    if (httpEquiv == "content-type") return CharsetOfContent(content);
    return std::string();
}

// ---- iconv ----------------------------------------------------------------------

class TConverter {
public:
    TConverter(const char* to, const char* from) : Cd(::iconv_open(to, from)) {}
    ~TConverter() {
        if (Valid()) ::iconv_close(Cd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    bool Valid() const { return Cd != reinterpret_cast<iconv_t>(-1); }
    // Of the last failed Run: EINVAL for a sequence cut short at the end.
    int Errno = 0;

    // Converts all of in, appending to out. Fails on a sequence that is not
    // text, one cut short at the end, or a conversion iconv itself calls not
    // reversible; *failedAt (when given) is then the input offset, as far as
    // iconv tells.
    bool Run(std::string_view in, std::string& out, std::size_t* failedAt = nullptr) {
        ::iconv(Cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = out.size();
        out.resize(used + in.size() + in.size() / 2 + 16);
        auto fail = [&](std::size_t at) {
            Errno = errno;
            out.resize(used);
            if (failedAt) *failedAt = at;
            return false;
        };
        bool flushing = false;
        for (;;) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t r = flushing ? ::iconv(Cd, nullptr, nullptr, &dst, &dstLeft)
                                           : ::iconv(Cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG) return fail(in.size() - srcLeft);
                out.resize(out.size() * 2 + 16);
                continue;
            }
            if (r != 0) {
                errno = EILSEQ;  // not reversible
                return fail(in.size() - srcLeft);
            }
            if (flushing) break;
            flushing = true;  // a shift state's end, for the encodings that have one
        }
        out.resize(used);
        return true;
    }

private:
    iconv_t Cd;
};

// Single-byte encodings are converted through their table: much faster than
// iconv both ways over every file. Null: not a single-byte encoding.
std::unique_ptr<TSingleByteTable> MakeByteTable(const std::string& name) {
    auto table = std::make_unique<TSingleByteTable>();
    TConverter decode("UTF-8", name.c_str()), encode(name.c_str(), "UTF-8");
    if (!decode.Valid() || !encode.Valid()) return nullptr;
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string text;
        if (!decode.Run(std::string_view(&byte, 1), text)) {
            // A byte that begins a longer sequence: no single-byte encoding.
            if (decode.Errno == EINVAL) return nullptr;
            continue;
        }
        if (text.empty() || text.size() > 4 || Utf8SequenceLength(text) != static_cast<int>(text.size()))
            return nullptr;  // no character of its own, or several
        std::string back;
        if (!encode.Run(text, back) || back.size() != 1 || back[0] != byte) continue;
        std::memcpy(table->Out[b].data(), text.data(), text.size());
        table->Length[b] = static_cast<unsigned char>(text.size());
    }
    table->AsciiKept = true;
    for (unsigned b = 0; b < 128; ++b)
        if (table->Length[b] != 1 || static_cast<unsigned char>(table->Out[b][0]) != b) table->AsciiKept = false;
    return table;
}

bool DecodeWithTable(const TSingleByteTable& table, std::string_view bytes, std::string& utf8) {
    // The exact size first: a string four times the file, filled with zeros
    // and cut back, would cost more than the conversion.
    // Runs of ASCII, the bulk of most text, go eight bytes at a time where
    // the encoding keeps ASCII as it is.
    constexpr std::uint64_t High = 0x8080808080808080ull;
    const char* in = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t size = 0;
    unsigned char fails = 0;
    std::size_t i = 0;
    auto word = [&](std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, in + at, 8);
        return v;
    };
    for (; i < n; ++i) {
        if (table.AsciiKept && i + 8 <= n && (word(i) & High) == 0) {
            size += 8;
            i += 7;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(in[i]);
        size += table.Length[c];
        fails |= table.Length[c] == 0;
    }
    if (fails) return false;
    const std::size_t start = utf8.size();
    utf8.resize(start + size + 8);  // room for the last whole copy
    char* out = utf8.data() + start;
    for (i = 0; i < n; ++i) {
        if (table.AsciiKept && i + 8 <= n && (word(i) & High) == 0) {
            std::memcpy(out, in + i, 8);
            out += 8;
            i += 7;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(in[i]);
        std::memcpy(out, table.Out[c].data(), 4);
        out += table.Length[c];
    }
    utf8.resize(start + size);
    return true;
}

// Whether an encoding keeps a state between characters: escape sequences or
// shifts that switch modes (ISO-2022-*, UTF-7, the EBCDIC code pages with
// SO and SI), a byte-order mark written first (UTF-16 with no byte order
// named), or characters that combine with the one before them on reading
// (CP1255, CP1258). In such an encoding an edit can change the bytes next to
// it, so none is used. Found by trying: each pair of characters the encoding
// can hold, written together, must be the two written apart, and read back
// as the same two characters.
bool ProbeStateful(const std::string& name) {
    static const char* const probes[] = {
        "a", "+", "-", "~", "{", "}", "\\", "\n", "\xC3\xA9", "\xC3\x9F", "\xE2\x82\xAC", "\xE2\x80\x9C",
        "\xCE\xB1", "\xD0\x96", "\xD7\xA9", "\xD6\xBC", "\xD7\x81", "\xD8\xB9", "\xE0\xB8\x81",
        "\xCC\x80", "\xCC\x81", "\xCC\xA3", "\xE6\x97\xA5", "\xE4\xB8\xAD", "\xED\x95\x9C",
        "\xE3\x82\xA2", "\xE3\x81\x82", "\xEF\xBD\xB1", "\xE0\xAE\x95", "\xE0\xAF\x8D", "\xE0\xAE\xBE",
        "\xE3\x81\x8B", "\xE3\x82\x9A", "\xC3\x8A", "\xCC\x84", "\xC3\xA6",
    };
    // The families that switch modes by escape sequences, by name as well:
    // a converter may fail on its own shifts (glibc's ISO-2022-CN-EXT ends
    // every character outside ASCII with an error) and leave nothing to try.
    const std::string folded = Folded(name);
    for (const char* family : {"iso2022", "csiso2022", "utf7", "csunicode11utf7", "hz"})
        if (folded.starts_with(family)) return true;
    TConverter decode("UTF-8", name.c_str()), encode(name.c_str(), "UTF-8");
    if (!decode.Valid() || !encode.Valid()) return false;
    // The characters the encoding holds (that come back from their bytes
    // written alone), with those bytes.
    std::vector<std::pair<std::string, std::string>> held;
    for (const char* probe : probes) {
        std::string bytes, read;
        if (encode.Run(probe, bytes) && decode.Run(bytes, read) && read == probe) held.emplace_back(probe, bytes);
    }
    for (const auto& [first, firstBytes] : held)
        for (const auto& [second, secondBytes] : held) {
            std::string together, read;
            if (!encode.Run(first + second, together) || together != firstBytes + secondBytes) return true;
            if (!decode.Run(together, read) || read != first + second) return true;
        }
    return false;
}

// The UTF-8 character that starts at or covers offset at.
std::string CharacterAt(std::string_view utf8, std::size_t at) {
    if (at >= utf8.size()) return std::string();
    while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
    const int length = Utf8SequenceLength(utf8.substr(at));
    return std::string(utf8.substr(at, length > 0 ? static_cast<std::size_t>(length) : 1));
}

}  // namespace

std::string TTextEncoding::Shown() const {
    std::string shown = IsUtf8() ? "UTF-8" : EncodingDisplayName(Name);
    if (!Bom.empty()) shown += " with BOM";
    return shown;
}

std::string DeclaredCharset(std::string_view head) {
    head = head.substr(0, DeclarationWindow);
    // The XML declaration is the document's very first thing when there is one.
    if (head.starts_with("<?xml")) {
        const std::size_t end = head.find("?>");
        std::string encoding;
        ForEachAttribute(head.substr(5, end == std::string_view::npos ? head.size() - 5 : end - 5),
                         [&](const TAttribute& a) {
                             if (a.Name == "encoding" && encoding.empty()) encoding = Trimmed(a.Value);
                         });
        if (!encoding.empty()) return encoding;
    }
    const std::string lower = LowerCopy(head);
    for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 5)) {
        const std::size_t inside = at + 5;
        if (inside < lower.size() && !Blank(lower[inside]) && lower[inside] != '/') continue;  // <metadata>
        const std::size_t end = lower.find('>', inside);
        if (end == std::string::npos) break;  // cut off by the window
        std::string charset = MetaCharset(head.substr(inside, end - inside));
        if (!charset.empty()) return charset;
    }
    return std::string();
}

bool SameEncodingName(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

bool IsUtf8Name(std::string_view name) {
    const std::string folded = Folded(name);
    return folded == "utf8";
}

TDeclaredEncoding DeclaredEncoding(std::string_view head) {
    TDeclaredEncoding found;
    TTextEncoding& e = found.Encoding;
    auto bom = [&](std::string_view mark, const char* name) {
        if (!head.starts_with(mark)) return false;
        e.Name = name;
        e.Bom.assign(mark);
        e.Source = TEncodingSource::Bom;
        found.Declared = true;
        return true;
    };
    if (bom("\xEF\xBB\xBF", "") || bom("\xFF\xFE", "UTF-16LE") || bom("\xFE\xFF", "UTF-16BE")) return found;
    const std::string charset = DeclaredCharset(head);
    if (charset.empty()) return found;
    found.Declared = true;
    e.Source = TEncodingSource::Declared;
    const std::string folded = Folded(charset);
    // A declaration read as ASCII cannot be right in saying UTF-16 or UTF-32
    // (browsers take it for UTF-8 as well).
    if (IsUtf8Name(charset) || folded.starts_with("utf16") || folded.starts_with("utf32") ||
        folded.starts_with("ucs2") || folded.starts_with("ucs4"))
        return found;
    found.Refused = EncodingRefusal(charset);
    if (found.Refused == TEncodingProblem::None) e.Name = charset;
    else found.RefusedName = charset;
    return found;
}

std::string EncodingDisplayName(std::string_view name) {
    const std::string f = Folded(name);
    static const std::map<std::string, std::string> names = {
        {"latin1", "ISO-8859-1"},  {"l1", "ISO-8859-1"},      {"latin2", "ISO-8859-2"},  {"l2", "ISO-8859-2"},
        {"latin3", "ISO-8859-3"},  {"latin4", "ISO-8859-4"},  {"latin5", "ISO-8859-9"},  {"latin6", "ISO-8859-10"},
        {"latin7", "ISO-8859-13"}, {"latin8", "ISO-8859-14"}, {"latin9", "ISO-8859-15"}, {"latin10", "ISO-8859-16"},
        {"greek", "ISO-8859-7"},   {"cyrillic", "ISO-8859-5"}, {"hebrew", "ISO-8859-8"}, {"arabic", "ISO-8859-6"},
        {"ascii", "US-ASCII"},     {"usascii", "US-ASCII"},   {"shiftjis", "Shift_JIS"}, {"sjis", "Shift_JIS"},
        {"big5", "Big5"},          {"koi8r", "KOI8-R"},       {"koi8u", "KOI8-U"},       {"utf16le", "UTF-16LE"},
        {"utf16be", "UTF-16BE"},   {"gbk", "GBK"},            {"gb2312", "GB2312"},      {"gb18030", "GB18030"},
    };
    if (auto it = names.find(f); it != names.end()) return it->second;
    auto digitsAfter = [&](std::string_view prefix) {
        if (!f.starts_with(prefix) || f.size() == prefix.size()) return std::string();
        for (char c : std::string_view(f).substr(prefix.size()))
            if (c < '0' || c > '9') return std::string();
        return f.substr(prefix.size());
    };
    if (std::string part = digitsAfter("iso8859"); !part.empty()) return "ISO-8859-" + part;
    for (const char* prefix : {"windows", "cp"})
        if (std::string part = digitsAfter(prefix); part.size() == 4 && part.starts_with("125"))
            return "windows-" + part;
    if (f.starts_with("euc") && f.size() == 5) return "EUC-" + std::string{Upper(f[3]), Upper(f[4])};
    std::string upper(name);
    for (char& c : upper) c = Upper(c);
    return upper;
}

bool EncodingKnown(const std::string& name) {
    if (name.empty()) return false;
    TConverter decode("UTF-8", name.c_str()), encode(name.c_str(), "UTF-8");
    return decode.Valid() && encode.Valid();
}

bool EncodingStateful(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, bool> found;
    const std::lock_guard<std::mutex> hold(lock);
    const auto [it, added] = found.try_emplace(Folded(name));
    if (added) it->second = ProbeStateful(name);
    return it->second;
}

TEncodingProblem EncodingRefusal(const std::string& name) {
    if (!EncodingKnown(name)) return TEncodingProblem::Unknown;
    return EncodingStateful(name) ? TEncodingProblem::Stateful : TEncodingProblem::None;
}

const TSingleByteTable* SingleByteTable(const std::string& name) {
    if (name.empty()) return nullptr;  // iconv would take the locale's encoding
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TSingleByteTable>> tables;
    const std::lock_guard<std::mutex> hold(lock);
    const auto [it, added] = tables.try_emplace(Folded(name));
    if (added) it->second = MakeByteTable(name);
    return it->second.get();
}

bool DecodeExactly(std::string_view bytes, const std::string& name, std::string& utf8) {
    utf8.clear();
    if (const TSingleByteTable* table = SingleByteTable(name)) return DecodeWithTable(*table, bytes, utf8);
    TConverter decode("UTF-8", name.c_str()), encode(name.c_str(), "UTF-8");
    if (!decode.Valid() || !encode.Valid()) return false;
    utf8.reserve(bytes.size() * 2);
    std::string back;
    back.reserve(bytes.size());
    if (decode.Run(bytes, utf8) && encode.Run(utf8, back) && back == bytes) return true;
    utf8.clear();
    return false;
}

bool EncodeExactly(std::string_view utf8, const std::string& name, std::string& bytes, std::string* badCharacter) {
    bytes.clear();
    TConverter encode(name.c_str(), "UTF-8");
    if (!encode.Valid()) return false;
    std::size_t failedAt = 0;
    if (encode.Run(utf8, bytes, &failedAt)) {
        // What is written must read back as this very text.
        std::string back;
        if (DecodeExactly(bytes, name, back) && back == utf8) return true;
        // Find the character that does not come back, one at a time.
        failedAt = utf8.size();
        for (std::size_t at = 0; at < utf8.size();) {
            const std::string one = CharacterAt(utf8, at);
            std::string alone;
            if (!encode.Run(one, alone) || !DecodeExactly(alone, name, back) || back != one) {
                failedAt = at;
                break;
            }
            at += one.size();
        }
    }
    bytes.clear();
    if (badCharacter) *badCharacter = CharacterAt(utf8, failedAt);
    return false;
}

const char* const StatefulText =
    "a stateful encoding (escape sequences, shifts or a mark of its own): an edit could change the bytes next to it";

std::string CannotWriteText(std::string_view character, std::string_view name) {
    return "'" + std::string(character) + "' cannot be written in " + EncodingDisplayName(name);
}

std::string EncodingProblemText(TEncodingProblem problem, const TTextEncoding& encoding,
                                std::string_view refusedName) {
    switch (problem) {
    case TEncodingProblem::Undeclared: return "not UTF-8 and declares no encoding";
    case TEncodingProblem::Invalid:
        return "bytes that are not " + encoding.Shown() + " text or do not convert back to themselves";
    case TEncodingProblem::Unknown:
        return "declares an encoding this system does not know: '" + std::string(refusedName) + "'";
    case TEncodingProblem::Stateful: return "in '" + std::string(refusedName) + "', " + StatefulText;
    case TEncodingProblem::None: break;
    }
    return std::string();
}

}  // namespace qb
