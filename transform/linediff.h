#pragma once
// Which lines of a text an edit changed: the blocks of lines of the old text
// replaced by lines of the new one, for the preview and its unified diff.

#include <cstddef>
#include <string_view>
#include <vector>

namespace qb {

// The lines of text, each with its "\n"; the last one has none when the
// text does not end with a line break. An empty text has no line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Old lines [OldStart, OldStart + OldCount) became new lines
// [NewStart, NewStart + NewCount); 0-based, in order, never touching.
struct TLineBlock {
    std::size_t OldStart = 0, OldCount = 0;
    std::size_t NewStart = 0, NewCount = 0;
};

// A shortest edit script between the two line lists (Myers). Past a great
// many differences it gives up finding the shortest one and replaces the
// whole middle between the common first and last lines: still correct, and
// a text that different is not read line by line anyway.
std::vector<TLineBlock> DiffLines(const std::vector<std::string_view>& oldLines,
                                  const std::vector<std::string_view>& newLines);

}  // namespace qb
