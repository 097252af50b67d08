#pragma once
// The text passes without questions, in time linear in the text: used when
// every answer is Yes. The result is exactly what the passes give on any
// other target answering Yes.

#include "transform/transformoptions.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct TTextPassesResult {
    std::string Text;
    std::size_t Edits = 0;                  // accepted edits
    std::size_t Caret = std::string::npos;  // caret after the last edit; npos when none
    std::size_t PassedOver = 0;  // occurrences right after an edit the restart rule passed over
};

// One edit of the passes as a whole, in the text given: bytes [Start, Start +
// Removed) became Inserted. An insertion made in or right after the text a
// replacement put in is part of that edit.
struct TTextEdit {
    std::size_t Start = 0, Removed = 0;
    std::string Inserted;
};

// The Replace pass, then the Insert pass, as enabled in options; the other
// fields of options are the caller's business, but for how occurrences are
// found. With edits set, each edit is recorded there, in order. Throws as
// TransformPass.
TTextPassesResult ApplyTextPassesFast(std::string_view text, const TTransformOptions& options,
                                      std::vector<TTextEdit>* edits = nullptr);

}  // namespace qb
