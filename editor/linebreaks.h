#pragma once
// Line-break styles of the user's files. The editor holds "\n" breaks; a file
// is written back with the style it had when it was read.

#include <string>
#include <string_view>

namespace qb {

// None: the text had no line break (it is written with "\n" like LF).
enum class TLineBreakStyle { None, LF, CRLF, CR };

// The bytes to write for an editor text: every "\n" becomes the style's break.
std::string ApplyLineBreakStyle(std::string_view lfText, TLineBreakStyle style);

// "None", "LF", "CRLF" or "CR".
const char* LineBreakName(TLineBreakStyle style);

}  // namespace qb
