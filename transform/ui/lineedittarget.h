#pragma once
// The path box as a text the transformation passes can edit.

#include "transform/texttarget.h"

#include <string>

class QLineEdit;

namespace qb {

class TLineEditTarget : public ITextTarget {
public:
    explicit TLineEditTarget(QLineEdit* edit) : FEdit(edit) {}
    std::string_view Text() override;
    void Select(std::size_t start, std::size_t length) override;
    void SetSelectionLength(std::size_t length) override;
    void ReplaceSelection(std::string_view text) override;
    void SetText(std::string_view text) override;

private:
    QLineEdit* FEdit;
    std::string FBytes;     // the box's text as bytes, read afresh by Text()
    std::size_t FSelStart = 0;
};

}  // namespace qb
