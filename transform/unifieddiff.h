#pragma once
// A file's preview as `diff -u` prints it, for `patch -p1` to apply: lines
// are what patch takes for lines (ended by LF, so a file with CR line breaks
// is one line), a last line without LF is marked "\ No newline at end of
// file", a rename comes as git's "rename from"/"rename to" lines, and a name
// that needs it is quoted as git quotes it (see platform/quotedname.h).

#include <string>
#include <string_view>

namespace qb {

struct TDiffColors {
    std::string_view Header, Hunk, Removed, Added, Reset;
};
inline constexpr TDiffColors NoColors{};
inline constexpr TDiffColors TerminalColors{"\033[1m", "\033[36m", "\033[31m", "\033[32m", "\033[m"};

// oldName, newName: paths relative to the folder (without "a/" and "b/").
// Text hunks only when the bytes differ. Appends to out.
void AppendUnifiedDiff(std::string& out, std::string_view oldName, std::string_view newName,
                       std::string_view oldBytes, std::string_view newBytes, const TDiffColors& colors,
                       std::size_t context = 3);

}  // namespace qb
