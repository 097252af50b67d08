#pragma once
// The program's texts are UTF-8 byte strings; Qt's are QString.

#include <QString>

#include <string_view>

namespace qb {

inline QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace qb
