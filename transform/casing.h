#pragma once
// The case of a replaced occurrence, kept in what replaces it (--preserve-case).
// Letters are told and changed by Unicode's simple case mappings.

#include <string>
#include <string_view>

namespace qb {

// added in the form of occurrence when that is all lower case, all upper case
// (two letters or more) or capitalised; otherwise added as it is.
std::string InCaseOf(std::string_view occurrence, std::string_view added);

}  // namespace qb
