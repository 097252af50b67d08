#pragma once
// File names as the program prints them. A name may hold any byte but "/" and
// NUL, so a line feed in a name could forge lines of the output, or hunks of
// a diff. Such names are quoted; every other name prints as it is.

#include <string>
#include <string_view>

namespace qb {

// The name itself, unless it holds a control character (C0, DEL or C1) or a
// byte that is not UTF-8; then the whole name quoted as
// `ls --quoting-style=shell-escape` does: 'a'$'\n''b'. The shell reads it back
// as the name.
std::string QuotedName(std::string_view name);

// A path of a diff header as git writes it, which GNU patch reads: when it
// holds a control character, a byte that is not UTF-8, '"' or '\', in double
// quotes with C escapes ("a/x\ty", "a/\377"); otherwise the path itself. Other
// UTF-8 is left as it is (git's core.quotePath off).
std::string DiffQuotedPath(std::string_view path);

}  // namespace qb
