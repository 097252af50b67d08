// The mask matcher against the plain matcher of the tests, on any bytes.
//
// Input: the mask up to the first line feed, then the name.

#include "discovery/scanmask.h"
#include "tests/common/textreference.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nl = input.find('\n');
    if (nl == input.npos || nl > 64 || input.size() - nl > 200) return 0;  // keep the plain matcher quick
    const std::string_view mask = input.substr(0, nl), name = input.substr(nl + 1);
    if (qb::MatchesScanMask(mask, name) != qbref::MaskMatches(mask, name)) std::abort();
    return 0;
}
