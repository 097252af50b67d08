// The INI reader and writer on any bytes: the text comes back unchanged, values
// keep their cap, and a write changes its own key and nothing else.

#include "platform/inifile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qb::TIniFile ini = qb::TIniFile::FromText(text);
    Check(ini.ToText() == text);
    for (const auto& section : ini.Sections())
        for (const auto& key : section.Keys) {
            Check(key.Value.size() <= qb::TIniFile::MaxValueLength);
            Check(ini.ReadString(section.Name, key.Name, "-") == key.Value);
            ini.ReadInteger(section.Name, key.Name, 0);
        }

    const qb::TIniFile before = ini;
    ini.WriteString("Main", "FuzzKey", "written");
    const qb::TIniFile after = qb::TIniFile::FromText(ini.ToText());
    Check(after.ReadString("Main", "FuzzKey", "") == "written");
    for (const auto& section : before.Sections())
        for (const auto& key : section.Keys)
            if (!qb::SameTextAscii(section.Name, "Main") || !qb::SameTextAscii(key.Name, "FuzzKey"))
                Check(after.ReadString(section.Name, key.Name, "-") == key.Value);
    return 0;
}
