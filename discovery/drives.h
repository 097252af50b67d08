#pragma once
// placeholder until the drive list lands
#include <optional>
#include <string>
#include <vector>
namespace qb {
class IDriveProvider { public: virtual ~IDriveProvider() = default; };
}
