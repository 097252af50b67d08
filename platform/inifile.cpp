/*
 * Keeps an INI text as its lines, each with its own line end, beside an index of sections and keys
 * that records the line each came from. ToText joins the lines, so text read by FromText comes
 * back byte for byte until a write; WriteString rewrites or inserts lines, and InsertLine shifts
 * every recorded index to match. Names compare case-insensitively in ASCII; a repeated key keeps
 * its first value, and a repeated section header continues the first section of that name.
 */
#include "platform/inifile.h"

#include "platform/safefile.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace qb {

// Only A to Z are folded: bytes outside ASCII must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Example: blanks around "abc" in double quotes give abc; a value opened with a double quote and
// closed with a single one keeps both; the cap counts bytes after unquoting.
std::string TIniFile::CleanValue(std::string_view raw) {
    std::string_view v = TrimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > MaxValueLength) v = v.substr(0, MaxValueLength);
    return std::string(v);
}

std::optional<long long> TIniFile::ParseInteger(std::string_view text) {
    std::string_view t = TrimBlanks(text);
    // Hex takes up to eight digits as 32 bits with sign: 0xFFFFFFFF gives -1, 0x80000000 gives
    // -2147483648. A bare 0x is too short here and then fails as decimal.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        unsigned long long v = 0;
        auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    }
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    long long v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    v = neg ? -v : v;
    // The sign is applied before the range check, so -2147483648 passes while 2147483648 fails.
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
}

namespace {

std::string_view LineEnd(std::string_view line) {
    if (line.ends_with("\r\n")) return "\r\n";
    if (line.ends_with('\n')) return "\n";
    return "";
}

// The line without its line end and the blanks around it.
std::string_view Content(std::string_view line) {
    return TrimBlanks(line.substr(0, line.size() - LineEnd(line).size()));
}

}  // namespace

TIniFile TIniFile::FromText(std::string_view text) {
    TIniFile ini;
    TSection* current = nullptr;
    // Lines split after each line feed, so the last piece may lack one; comments starting with
    // ';', lines before any section header and lines without '=' stay text only.
    for (size_t pos = 0; pos < text.size();) {
        const size_t nl = text.find('\n', pos);
        const size_t next = nl == text.npos ? text.size() : nl + 1;
        const std::string_view line = text.substr(pos, next - pos);
        pos = next;
        ini.FLines.emplace_back(line);
        const size_t lineNo = ini.FLines.size() - 1;
        const std::string_view t = Content(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // A header without ']' takes the rest of the line as its name.
            std::string_view name = TrimBlanks(t.substr(1, close == t.npos ? t.npos : close - 1));
            current = ini.FindSection(name);
            if (!current) {
                ini.FSections.push_back({std::string(name), {}, lineNo});
                current = &ini.FSections.back();
            }
            continue;
        }
        size_t eq = t.find('=');
        if (eq == t.npos || !current) continue;
        std::string_view key = TrimBlanks(t.substr(0, eq));
        if (key.empty()) continue;
        // LastLine follows key lines only: a key added later goes after the last key line of any
        // block of this section, or after its first header when it has none.
        current->LastLine = lineNo;
        bool seen = false;
        for (const TKey& k : current->Keys)
            if (SameTextAscii(k.Name, key)) seen = true;
        if (!seen) current->Keys.push_back({std::string(key), CleanValue(t.substr(eq + 1)), lineNo});
    }
    return ini;
}

std::optional<TIniFile> TIniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return FromText(ss.str());
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
    for (const TSection& s : FSections)
        if (SameTextAscii(s.Name, name)) return &s;
    return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
    for (TSection& s : FSections)
        if (SameTextAscii(s.Name, name)) return &s;
    return nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const TSection* s = FindSection(section);
    if (!s) return false;
    for (const TKey& k : s->Keys)
        if (SameTextAscii(k.Name, key)) return true;
    return false;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    if (const TSection* s = FindSection(section))
        for (const TKey& k : s->Keys)
            if (SameTextAscii(k.Name, key)) return k.Value;
    return std::string(def);
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                long long def) const {
    // A missing key and a value that is not an integer both give def.
    if (!ValueExists(section, key)) return def;
    return ParseInteger(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer is true; a word such as yes gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Gives the line end for a line inserted after index after, matching that line's. Example: with
// lines a=1 ending in CRLF and b=2 without an end, after 1 appends CRLF to b=2 and returns CRLF;
// past the last line it gives a line feed.
std::string TIniFile::NewLineEndAfter(size_t after) {
    if (after >= FLines.size()) return "\n";
    std::string& line = FLines[after];
    std::string_view end = LineEnd(line);
    if (end.empty()) {
        end = after > 0 ? LineEnd(FLines[after - 1]) : "\n";
        line += end;  // the last line had none: the new one goes below it
    }
    return std::string(end);
}

void TIniFile::InsertLine(size_t at, std::string line) {
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    for (TSection& s : FSections) {
        // Indices equal to at move too, because the new line takes that position.
        if (s.LastLine >= at) ++s.LastLine;
        for (TKey& k : s.Keys)
            if (k.Line >= at) ++k.Line;
    }
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TSection* s = FindSection(section);
    if (!s) {
        // With no lines, NewLineEndAfter(0) is past the end and gives a line feed.
        const size_t last = FLines.empty() ? 0 : FLines.size() - 1;
        const std::string end = NewLineEndAfter(last);
        if (!FLines.empty() && !Content(FLines.back()).empty()) FLines.push_back(end);  // keep sections apart
        FLines.push_back("[" + std::string(section) + "]" + end);
        FSections.push_back({std::string(section), {}, FLines.size() - 1});
        s = &FSections.back();
    }
    for (TKey& k : s->Keys)
        if (SameTextAscii(k.Name, key)) {
            k.Value = std::string(value);
            std::string& line = FLines[k.Line];
            // The stored name's spelling is kept; the rest of the old line, blanks and quotes
            // included, is replaced.
            line = k.Name + "=" + k.Value + std::string(LineEnd(line));
            return;
        }
    const size_t at = s->LastLine + 1;
    // The line end is taken from the old LastLine before InsertLine runs, because the argument is
    // built before the call.
    InsertLine(at, std::string(key) + "=" + std::string(value) + NewLineEndAfter(s->LastLine));
    s->Keys.push_back({std::string(key), std::string(value), at});
    s->LastLine = at;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::ToText() const {
    std::string out;
    for (const std::string& line : FLines) out += line;
    return out;
}

std::string TIniFile::Save(const std::string& path) const {
    return WriteFileAtomically(path, ToText());
}

}  // namespace qb
