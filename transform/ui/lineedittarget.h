#pragma once
// The path box as a text the transformation passes can edit. The box shows a
// path; the passes see the path's bytes, which need not be valid UTF-8.

#include "transform/texttarget.h"

#include <functional>
#include <string>

class QLineEdit;

namespace qb {

class TLineEditTarget : public ITextTarget {
public:
    // bytesOf: the path the box's text stands for; show: puts a path into the box.
    TLineEditTarget(QLineEdit* edit, std::function<std::string()> bytesOf,
                    std::function<void(const std::string&)> show)
        : FEdit(edit), FBytesOf(std::move(bytesOf)), FShow(std::move(show)) {}
    std::string_view Text() override;
    void Select(std::size_t start, std::size_t length) override;
    void SetSelectionLength(std::size_t length) override;
    void ReplaceSelection(std::string_view text) override;
    void SetText(std::string_view text) override;

private:
    QLineEdit* FEdit;
    std::function<std::string()> FBytesOf;
    std::function<void(const std::string&)> FShow;
    std::string FBytes;  // the box's path, read afresh by Text()
    std::size_t FSelStart = 0;
    std::size_t FSelLength = 0;
};

}  // namespace qb
