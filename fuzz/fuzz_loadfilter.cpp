// The loader's filter against the plain filter of the tests, on any bytes,
// fed whole and in pieces whose sizes the first byte chooses.

#include "editor/documentloader.h"
#include "tests/common/textreference.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 37;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool replaced = false;
    const std::string expected = qbref::LoadFilter(bytes, replaced);

    qb::TLoadFilter whole;
    std::string text;
    whole.Append(bytes, text);
    whole.Finish(text);
    if (text != expected || whole.NeededReplacement() != replaced) std::abort();

    qb::TLoadFilter pieces;
    text.clear();
    for (size_t at = 0; at < bytes.size(); at += piece) pieces.Append(bytes.substr(at, piece), text);
    pieces.Finish(text);
    if (text != expected || pieces.NeededReplacement() != replaced) std::abort();
    return 0;
}
