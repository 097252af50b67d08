#pragma once
// Whether the names of a file list are regular files, found the way a scan
// finds them: through the folder that holds them, held open while the names
// of one folder follow each other (as find and git list them). A folder's
// first names are looked up one by one; from the eighth on, the folder's
// listing is read once and gives the kind of each further name, as it gives
// a scan the kinds of all. Nothing is opened: opening some devices acts (a
// watchdog starts counting).

#include "platform/treeaccess.h"

#include <string>
#include <unordered_map>

namespace qb {

class TListedKinds {
public:
    explicit TListedKinds(const TTreeRoot& root) : FRoot(root) {}

    // "" when the file at beneath (a path beneath the root) is a regular file
    // or a link to one, else why not.
    std::string Problem(const std::string& beneath);

private:
    static constexpr int ListingFrom = 8;  // names of one folder

    void ReadListing();
    std::string LookUp(const char* name) const;

    const TTreeRoot& FRoot;
    TUniqueFd FHeld;
    std::string FHeldPath;
    int FNames = 0;  // asked about in the held folder
    bool FListed = false;
    std::unordered_map<std::string, unsigned char> FListing;  // name -> d_type
};

}  // namespace qb
