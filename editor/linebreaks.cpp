/*
 * Turns editor text with "\n" breaks into the bytes for a file's line-break style, and names each
 * style. LF and None return the text as it is, CR swaps each LF in place, and CRLF builds the
 * output at its final size.
 */
#include "editor/linebreaks.h"

#include <algorithm>
#include <cstring>

namespace qb {

std::string ApplyLineBreakStyle(std::string_view lfText, TLineBreakStyle style) {
    if (style != TLineBreakStyle::CRLF && style != TLineBreakStyle::CR) return std::string(lfText);
    if (style == TLineBreakStyle::CR) {
        std::string out(lfText);
        std::replace(out.begin(), out.end(), '\n', '\r');
        return out;
    }
    const std::size_t breaks = static_cast<std::size_t>(std::count(lfText.begin(), lfText.end(), '\n'));
    // One extra byte per break, all prefilled with CR, so each break only writes its LF; "a\nb" (3
    // bytes, 1 break) becomes 'a', CR, LF, 'b'.
    std::string out(lfText.size() + breaks, '\r');
    // Copy whole lines at a time; texts are megabytes and lines are short.
    // The CR before each LF is already in place.
    char* to = out.data();
    const char* p = lfText.data();
    const char* end = p + lfText.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!nl) nl = end;
        std::memcpy(to, p, static_cast<std::size_t>(nl - p));
        to += nl - p;
        if (nl == end) break;
        // to[0] keeps the CR from the fill; only the LF after it is written.
        to[1] = '\n';
        to += 2;
        p = nl + 1;
    }
    return out;
}

const char* LineBreakName(TLineBreakStyle style) {
    switch (style) {
    case TLineBreakStyle::LF: return "LF";
    case TLineBreakStyle::CRLF: return "CRLF";
    case TLineBreakStyle::CR: return "CR";
    case TLineBreakStyle::None: break;
    }
    return "None";
}

}  // namespace qb
