#pragma once
// MD5 (RFC 1321) as 32 lowercase hexadecimal digits.

#include <string>
#include <string_view>

namespace qb {

std::string Md5Hex(std::string_view text);

}  // namespace qb
