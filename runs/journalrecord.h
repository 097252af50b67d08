#pragma once
// The manifest's format, shared by the journal that writes it and the reader
// (see runs/runjournal.h for its lines).

#include "runs/runjournal.h"

#include <string>
#include <string_view>

namespace qb {

inline constexpr const char* ManifestName = "manifest";
inline constexpr std::string_view ManifestMagic = "quillbatch-run 2";
// Runs of the first version: no checksums, MD5 hashes.
inline constexpr std::string_view ManifestMagicUnchecked = "quillbatch-run 1";
inline constexpr std::string_view JournalHashKind = "xxh3-128";

// One whole record: text, its checksum and the line break.
std::string JournalRecord(std::string_view text);

}  // namespace qb
