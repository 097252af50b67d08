#pragma once

#include <string>

namespace qb {

// What data.ini says about the program.
struct TProgramInfo {
    std::string Name;
    std::string Version;
    std::string Homepage;
    std::string SupportEmail;
    std::string GeneralEmail;
};

}  // namespace qb
