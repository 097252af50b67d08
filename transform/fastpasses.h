#pragma once
// The text passes without questions, in time linear in the text: used when
// every answer is Yes. The result is exactly what the passes give on any
// other target answering Yes.

#include "transform/transformoptions.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

struct TTextPassesResult {
    std::string Text;
    std::size_t Edits = 0;                  // accepted edits
    std::size_t Caret = std::string::npos;  // caret after the last edit; npos when none
    std::size_t PassedOver = 0;  // occurrences right after an edit the restart rule passed over
};

// The Replace pass, then the Insert pass, as enabled in options; the other
// fields of options are the caller's business, but for how occurrences are
// found. Throws as TransformPass.
TTextPassesResult ApplyTextPassesFast(std::string_view text, const TTransformOptions& options);

}  // namespace qb
