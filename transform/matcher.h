#pragma once
// How a pass finds what it edits and what it puts in, for the options beyond
// plain exact text: patterns (PCRE2), ignoring case, whole words, every
// occurrence, the case of the occurrence kept. The plain exact search of the
// default options keeps its own path (textpasses.cpp), which is faster.

#include "transform/transformoptions.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct TMatch {
    std::size_t Start = 0, End = 0;
    std::vector<std::size_t> Groups;  // start and end of each group; unset: npos
};

// A pattern that gave up on a text (match or depth limit): that file fails.
class TMatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMatcher {
public:
    virtual ~TMatcher() = default;
    // The first match at or after from in subject; with notEmptyAtFrom an
    // empty match at from does not count. Throws TMatchError.
    virtual bool Find(std::string_view subject, std::size_t from, bool notEmptyAtFrom, TMatch& match) const = 0;
    // What an edit of match puts in (its captures filled in, its case kept).
    virtual std::string Added(std::string_view subject, const TMatch& match) const = 0;
    // Every match, resuming at its end; otherwise the restart rule of the
    // exact search (see textpasses.h).
    bool Every = false;
};

// True when options ask for the plain exact search and nothing else.
bool PlainMatching(const TTransformOptions& options);

// The matcher for searched and added under options; null with error set
// (PCRE2's message and offset, or a bad "$" in added) when one cannot be made.
std::unique_ptr<TMatcher> MakeMatcher(const TTransformOptions& options, std::string_view searched,
                                      std::string_view added, std::string& error);

// The first error MakeMatcher would give for the passes options enable; empty: none.
std::string MatchingProblem(const TTransformOptions& options);

}  // namespace qb
