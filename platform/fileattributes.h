#pragma once
// Extended attributes (ACLs among them, as system.posix_acl_access) carried
// from a file to the file that replaces it.

#include <string>

namespace qb {

// Gives the open file toFd exactly the extended attributes of the open file
// fromFd: each of them with its value, none other. False, with errno set, when
// one could not be read or given; a file system without extended attributes
// has none to give.
bool CopyExtendedAttributes(int fromFd, int toFd);

}  // namespace qb
