#pragma once
// A drive list of the test's own making, for the core and the window tests.

#include "discovery/drives.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qbtest {

struct TFakeDrive {
    std::string Root;
    std::optional<std::string> Label;
    qb::TDriveKind Kind = qb::TDriveKind::Fixed;
};

class TFakeDrives : public qb::IDriveProvider {
public:
    explicit TFakeDrives(std::vector<TFakeDrive> drives) : Drives(std::move(drives)) {}
    std::vector<std::string> ListRoots() override {
        ++ListCalls;
        std::vector<std::string> roots;
        for (const TFakeDrive& d : Drives) roots.push_back(d.Root);
        return roots;
    }
    std::optional<std::string> VolumeLabel(const std::string& root) override { return Find(root).Label; }
    qb::TDriveKind Kind(const std::string& root) override { return Find(root).Kind; }

    std::vector<TFakeDrive> Drives;
    int ListCalls = 0;  // how often the list was asked for

private:
    const TFakeDrive& Find(const std::string& root) const {
        for (const TFakeDrive& d : Drives)
            if (d.Root == root) return d;
        throw std::logic_error("unknown root " + root);
    }
};

}  // namespace qbtest
