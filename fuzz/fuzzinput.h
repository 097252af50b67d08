#pragma once
// Reading a fuzzer's input line by line.

#include <cstddef>
#include <string_view>

namespace qbfuzz {

// The input up to the next line feed, which is taken off with it.
inline std::string_view NextLine(std::string_view& input) {
    const std::size_t nl = input.find('\n');
    const std::string_view line = input.substr(0, nl);
    input.remove_prefix(nl == input.npos ? input.size() : nl + 1);
    return line;
}

}  // namespace qbfuzz
