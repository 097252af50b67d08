#pragma once
// Feeding the load filter a file's bytes in pieces of random sizes, as blocks
// of a read would come.

#include "editor/loadfilter.h"

#include <random>
#include <string>
#include <string_view>

namespace qbtest {

// The text the filter makes of bytes fed in pieces of 1 to maxPiece bytes, then ended.
inline std::string FilterInPieces(qb::TLoadFilter& filter, std::string_view bytes, std::mt19937& random,
                                  std::size_t maxPiece) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t piece = 1 + random() % maxPiece;
        filter.Append(bytes.substr(at, piece), text);
        at += piece;
    }
    filter.Finish(text);
    return text;
}

}  // namespace qbtest
