#pragma once
// The program's own description, read from data.ini at start.

#include <string>

namespace qb {

struct TProgramInfo {
    std::string Name;
    std::string Version;
    std::string Homepage;
    std::string SupportEmail;
    std::string GeneralEmail;
};

}  // namespace qb
