/*
 * Guards data.ini with a salted digest: IniChecksum digests each key=value line with the salt and
 * then the joined digests, SignDataIni appends the result as a Check line, and DataIniIsValid
 * recomputes it to compare with the stored value.
 */
#include "support/inifilechecksum.h"

#include "support/md5_shell.h"

namespace qb {

std::string IniChecksum(const TIniFile* iniFile, std::string_view excludedKey, std::string_view salt) {
    if (!iniFile) return {};
    std::string acc;
    for (const TIniFile::TSection& section : iniFile->Sections())
        for (const TIniFile::TKey& key : section.Keys) {
            std::string line = key.Name + "=" + key.Value;
            // Keys named excludedKey are skipped in every section, so the Check line never feeds
            // its own digest.
            if (line.substr(0, line.find('=')) == excludedKey) continue;
            acc += Md5Hex(line + std::string(salt));
        }
    return Md5Hex(acc + std::string(salt));
}

std::string SignDataIni(const std::string& iniText) {
    const TIniFile ini = TIniFile::FromText(iniText);
    return iniText + "Check=" + IniChecksum(&ini, "Check", DataIniSalt) + "\n";
}

bool DataIniIsValid(const TIniFile& ini) {
    std::string stored = ini.ReadString("Prog", "Check", "");
    return !stored.empty() && IniChecksum(&ini, "Check", DataIniSalt) == stored;
}

}  // namespace qb
