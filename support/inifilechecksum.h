#pragma once
// The salted checksum that guards data.ini against edits.

#include "platform/inifile.h"

#include <string>
#include <string_view>

namespace qb {

// Salt used for data.ini.
inline constexpr std::string_view DataIniSalt = "zq7w#_4318Rtq9Mv02!ux";

// Digest over every key=value line (in file order) except those whose key is
// excludedKey, each line salted and digested, then the digests salted and
// digested once more. Empty when no file is given.
std::string IniChecksum(const TIniFile* iniFile, std::string_view excludedKey, std::string_view salt);

// The text of a data.ini made of iniText (which ends with a line break and
// whose last section is [Prog]) with its Check line added.
std::string SignDataIni(const std::string& iniText);

// True when path holds a data.ini whose [Prog] Check the checksum reproduces.
// Never throws; a missing or unreadable file is simply not valid.
bool DataIniIsValid(const TIniFile& ini);

}  // namespace qb
