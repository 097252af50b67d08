#pragma once
#include <string>
#include <string_view>
namespace qb {
enum class TLineBreakStyle { None, LF, CRLF, CR };
}
