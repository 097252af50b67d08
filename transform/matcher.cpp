#include "transform/matcher.h"

#include "transform/patternmatcher.h"

namespace qb {

namespace {

// Exact text, every occurrence: no need for PCRE2.
class TExactMatcher : public TMatcher {
public:
    TExactMatcher(std::string_view searched, std::string_view added) : FSearched(searched), FAdded(added) {}

    bool Find(std::string_view subject, std::size_t from, bool, TMatch& match) const override {
        if (FSearched.empty() || from > subject.size()) return false;
        const std::size_t p = subject.find(FSearched, from);
        if (p == std::string_view::npos) return false;
        match.Start = p;
        match.End = p + FSearched.size();
        return true;
    }

    std::string Added(std::string_view, const TMatch&) const override { return FAdded; }

private:
    std::string FSearched, FAdded;
};

// Neither preceded nor followed by a letter of any script, a digit or "_".
std::string WholeWords(const std::string& pattern) {
    return "(?<![\\p{L}\\p{Nd}_])(?:" + pattern + ")(?![\\p{L}\\p{Nd}_])";
}

}  // namespace

bool PlainMatching(const TTransformOptions& options) {
    return !options.Regex && !options.IgnoreCase && !options.WholeWord && !options.Every && !options.PreserveCase;
}

std::unique_ptr<TMatcher> MakeMatcher(const TTransformOptions& options, std::string_view searched,
                                      std::string_view added, std::string& error) {
    std::unique_ptr<TMatcher> matcher;
    if (!options.Regex && !options.IgnoreCase && !options.WholeWord && !options.PreserveCase) {
        matcher = std::make_unique<TExactMatcher>(searched, added);
    } else {
        TPatternRequest request;
        request.Pattern = options.Regex ? std::string(searched) : QuotedPattern(searched);
        request.Caseless = options.IgnoreCase || options.PreserveCase;
        request.Expand = options.Regex;
        request.PreserveCase = options.PreserveCase;
        if (options.WholeWord) {
            // The pattern must stand on its own: "a)|(b" would close the
            // group put around it and leave half of it unbounded, and an
            // error must name the pattern as typed, at its own offsets.
            if (!MakePatternMatcher(request, added, error)) return nullptr;
            request.Pattern = WholeWords(request.Pattern);
        }
        matcher = MakePatternMatcher(request, added, error);
        if (!matcher) return nullptr;
    }
    // Patterns are replaced as everywhere else: every match, left to right.
    matcher->Every = options.Every || options.Regex;
    return matcher;
}

std::string MatchingProblem(const TTransformOptions& options) {
    if (PlainMatching(options)) return std::string();
    std::string error;
    if (options.ReplaceEnabled && !MakeMatcher(options, options.ReplaceText, options.WithText, error)) return error;
    if (options.InsertEnabled && !MakeMatcher(options, options.AfterText, options.InsertText, error)) return error;
    return std::string();
}

}  // namespace qb
