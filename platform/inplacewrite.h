#pragma once
// The in-place path of WriteFileSafely (platform/safefile.h), and the small
// pieces both of its paths share. Not for other callers: they want
// WriteFileSafely, which decides when a file must be rewritten in place.

#include "platform/safefile.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace qb {

TWriteResult WriteFailure(TWriteError error, int err,
                          TInPlaceOutcome inPlace = TInPlaceOutcome::NotInPlace);
TWriteResult WriteFailure(TWriteError error, const char* message,
                          TInPlaceOutcome inPlace = TInPlaceOutcome::NotInPlace);

// Writes all bytes at offset; false with errno set when it could not.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Rewrites the regular file target with bytes. Every block the new bytes need
// is reserved before the first byte changes, and the old bytes stay in memory
// until the write is done; any failure puts them back, so the file is left
// exactly as it was (LeftUnchanged), or says that it could not be
// (NotRestored: only when even the rewrite into reserved blocks failed).
// The file is name in folder, opened without following a link, and only
// while it is still the file old describes.
TWriteResult RewriteInPlace(int folder, const std::string& name, const struct stat& old, std::string_view bytes,
                            TFlush flush);

}  // namespace qb
