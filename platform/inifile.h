#pragma once
// Windows-style INI files: [sections] of key=value lines, read and written by
// the profile-file rules (names without case, trimmed and unquoted values,
// 2047-character cap, decimal and 0x integers).
//
// The file's lines are kept as they were read: a write changes only the line
// of its own key (or adds one), so comments, other sections and lines the
// reader passes over come back byte for byte.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class TIniFile {
public:
    struct TKey {
        std::string Name;
        std::string Value;  // as read: trimmed, unquoted, capped
        size_t Line = 0;    // index of the line that holds it
    };
    struct TSection {
        std::string Name;
        std::vector<TKey> Keys;
        size_t LastLine = 0;  // its header or last key line: new keys go after it
    };

    TIniFile() = default;
    // Parses text with LF or CR LF line ends.
    static TIniFile FromText(std::string_view text);
    // Reads a file; std::nullopt when it cannot be opened or read.
    static std::optional<TIniFile> Load(const std::string& path);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Replaces the key's value in place, or adds the key at the end of its
    // section, adding the section at the end of the file when it is missing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Sections and their keys in file order, as the reader presents them.
    const std::vector<TSection>& Sections() const { return FSections; }

    std::string ToText() const;
    // Writes the whole file in one go (temporary file, then rename).
    // Returns an error text, empty on success.
    std::string Save(const std::string& path) const;

    static constexpr size_t MaxValueLength = 2047;
    static std::string CleanValue(std::string_view raw);
    static std::optional<long long> ParseInteger(std::string_view text);

private:
    const TSection* FindSection(std::string_view name) const;
    TSection* FindSection(std::string_view name);
    // Inserts a line before index at, moving the line numbers behind it.
    void InsertLine(size_t at, std::string line);
    // The line end for a line added after line index after ("\n" when none).
    std::string NewLineEndAfter(size_t after);
    std::vector<TSection> FSections;
    std::vector<std::string> FLines;  // each with its own line end; the last may have none
};

bool SameTextAscii(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view s);

}  // namespace qb
