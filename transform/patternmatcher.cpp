/*
 * Compiles a pattern with PCRE2 in UTF mode with Unicode properties, matches it under match and
 * depth limits, and builds the added text from literal pieces and group references.
 * MakePatternMatcher creates a TPatternMatcher and calls Make, which compiles the pattern, tries
 * the JIT, creates match data sized for the pattern and a match context carrying the limits, then
 * splits the added text into pieces. Find leaves the match's offsets in TMatch, and Added reads
 * them back to join the pieces, adapting the result to the matched text's case when asked. All
 * calls to Find on one matcher share its match data. QuotedPattern turns an exact text into a
 * pattern for the options that need PCRE2.
 */
#include "transform/patternmatcher.h"

#include "transform/casing.h"

// pcre2.h needs this width before it is included to pick the 8-bit functions that take UTF-8
// bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>

namespace qb {

namespace {

// Far beyond what a sound pattern needs on any line of text, reached within
// a second or two by one that backtracks without end.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint32_t DepthLimit = 250'000;

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    // A negative result means an unknown code or a buffer too small, so the number itself is shown
    // instead.
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

// The added text cut into literal pieces and group references.
struct TPiece {
    std::string Literal;
    int Group = -1;  // >= 0: the text of this group instead
};

// A '$' takes a group number ("$1", "${1}"), a group name ("${name}") or a
// second '$'; anything else is refused rather than guessed at.
bool ParseAdded(std::string_view added, const pcre2_code* code, std::vector<TPiece>& pieces, std::string& error) {
    // The capture count bounds numeric references, and "$0" always passes because the check is
    // group > groups.
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // Each reference closes the current piece and opens a new one, so the last piece never has a
    // group: "a$1b" gives {"a", 1} and {"b", -1}.
    pieces.emplace_back();
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (added[i] != '$') {
            pieces.back().Literal += added[i];
            continue;
        }
        const std::size_t at = i++;
        auto bad = [&](const std::string& why) {
            error = "bad replacement '" + std::string(added) + "': " + why + " at offset " + std::to_string(at);
            return false;
        };
        if (i < added.size() && added[i] == '$') {
            pieces.back().Literal += '$';
            continue;
        }
        std::string name;
        if (i < added.size() && added[i] == '{') {
            const std::size_t close = added.find('}', i);
            if (close == std::string_view::npos) return bad("'${' without '}'");
            // "${}" leaves name empty and is refused below. Setting i to the '}' lets the loop's
            // ++i step past it.
            name = added.substr(i + 1, close - i - 1);
            i = close;
        } else {
            while (i < added.size() && std::isdigit(static_cast<unsigned char>(added[i]))) name += added[i++];
            // Steps back from the first non-digit so the loop's ++i lands on it. With no digit, as
            // in "$x", name stays empty and the text is refused.
            --i;
        }
        if (name.empty()) return bad("'$' must be followed by a group number, {NUMBER}, {NAME} or '$'");
        long group;
        if (std::isdigit(static_cast<unsigned char>(name[0]))) {
            // More than five digits is refused before stol, so stol cannot overflow: "$123456" has
            // no group.
            if (name.size() > 5 || name.find_first_not_of("0123456789") != std::string::npos)
                return bad("no group '" + name + "'");
            group = std::stol(name);
            if (group > static_cast<long>(groups)) return bad("no group " + name + " in the pattern");
        } else {
            // The result is negative when no group has that name.
            group = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
            if (group < 0) return bad("no group named '" + name + "' in the pattern");
        }
        pieces.back().Group = static_cast<int>(group);
        pieces.emplace_back();
    }
    return true;
}

class TPatternMatcher : public TMatcher {
public:
    ~TPatternMatcher() override {
        pcre2_match_data_free(FData);
        pcre2_match_context_free(FContext);
        pcre2_code_free(FCode);
    }

    bool Make(const TPatternRequest& request, std::string_view added, std::string& error) {
        FPreserveCase = request.PreserveCase;
        // Invalid UTF-8 in a subject is matched around instead of failing the match.
        uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
        if (request.Caseless) options |= PCRE2_CASELESS;
        pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compile, PCRE2_NEWLINE_LF);  // the text in memory has "\n" breaks only
        int code = 0;
        PCRE2_SIZE offset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(request.Pattern.data()), request.Pattern.size(), options,
                              &code, &offset, compile);
        pcre2_compile_context_free(compile);
        if (!FCode) {
            error = "bad pattern '" + request.Pattern + "': " + ErrorText(code) + " at offset " + std::to_string(offset);
            return false;
        }
        pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE);  // without a JIT the interpreter does the same work
        // Sized for the pattern, so the ovector has room for every group.
        FData = pcre2_match_data_create_from_pattern(FCode, nullptr);
        FContext = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(FContext, MatchLimit);
        pcre2_set_depth_limit(FContext, DepthLimit);
        // Without Expand the whole added text is one literal piece, so a '$' in it stays as typed.
        if (!request.Expand) {
            FPieces.push_back({std::string(added), -1});
            return true;
        }
        return ParseAdded(added, FCode, FPieces, error);
    }

    bool Find(std::string_view subject, std::size_t from, bool notEmptyAtFrom, TMatch& match) const override {
        // An offset beyond the subject would make PCRE2 report an error, which the code below
        // would throw.
        if (from > subject.size()) return false;
        const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                                   notEmptyAtFrom ? PCRE2_NOTEMPTY_ATSTART : 0, FData, FContext);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
            rc == PCRE2_ERROR_JIT_STACKLIMIT)
            throw TMatchError("the pattern gave up on this text (" + ErrorText(rc) +
                              "): it backtracks too much; make it more specific");
        if (rc < 0) throw TMatchError("the pattern failed on this text: " + ErrorText(rc));
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FData);
        match.Start = ov[0];
        match.End = ov[1] < ov[0] ? ov[0] : ov[1];  // \K may leave the start past the end
        // rc is one more than the highest group that took part, so groups after it are left out
        // here and Added treats them as unset.
        match.Groups.assign(ov, ov + 2 * static_cast<std::size_t>(rc));
        return true;
    }

    std::string Added(std::string_view subject, const TMatch& match) const override {
        std::string out;
        for (const TPiece& piece : FPieces) {
            out += piece.Literal;
            // Group n's offsets are at 2n and 2n + 1: group 1 uses entries 2 and 3. A group past
            // the stored offsets adds nothing.
            const std::size_t g = static_cast<std::size_t>(piece.Group) * 2;
            if (piece.Group >= 0 && g + 1 < match.Groups.size() && match.Groups[g] != PCRE2_UNSET)
                out += subject.substr(match.Groups[g], match.Groups[g + 1] - match.Groups[g]);
        }
        if (!FPreserveCase) return out;
        // InCaseOf is given the matched text and the built text.
        return InCaseOf(subject.substr(match.Start, match.End - match.Start), out);
    }

private:
    pcre2_code* FCode = nullptr;
    pcre2_match_data* FData = nullptr;  // one matcher serves one pass on one thread
    pcre2_match_context* FContext = nullptr;
    std::vector<TPiece> FPieces;
    bool FPreserveCase = false;
};

}  // namespace

std::unique_ptr<TMatcher> MakePatternMatcher(const TPatternRequest& request, std::string_view added,
                                             std::string& error) {
    auto matcher = std::make_unique<TPatternMatcher>();
    if (!matcher->Make(request, added, error)) return nullptr;
    return matcher;
}

std::string QuotedPattern(std::string_view text) {
    // A backslash makes any ASCII sign literal; control characters (the line
    // break among them) go by number, every other byte stands for itself.
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up are copied unchanged, so multibyte UTF-8 characters stay whole.
        if (c >= 0x80 || std::isalnum(c)) {
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += '\\';
            out += ch;
        } else {
            // "a.b\n" becomes "a\.b\x{0a}": the letters are copied, the dot gets a backslash, and
            // the line break goes by its two hex digits, high nibble first.
            out += "\\x{";
            out += Hex[c >> 4];
            out += Hex[c & 15];
            out += '}';
        }
    }
    return out;
}

}  // namespace qb
