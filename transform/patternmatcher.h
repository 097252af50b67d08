#pragma once
// The PCRE2 matcher: UTF mode with Unicode properties, its JIT when there is
// one, and limits that make a runaway pattern fail instead of hanging.

#include "transform/matcher.h"

namespace qb {

struct TPatternRequest {
    std::string Pattern;          // PCRE2 syntax; exact texts come quoted
    bool Caseless = false;
    bool Expand = false;          // "$1", "${name}" and "$$" in the added text
    bool PreserveCase = false;
};

// Null with error set when the pattern or the added text is not valid.
std::unique_ptr<TMatcher> MakePatternMatcher(const TPatternRequest& request, std::string_view added,
                                             std::string& error);

// text as a pattern that matches exactly it.
std::string QuotedPattern(std::string_view text);

}  // namespace qb
