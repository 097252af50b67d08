// Build tool: writes data.ini with the program information and its checksum.
// usage: mkdataini OUT NAME VERSION HOMEPAGE SUPPORT_EMAIL GENERAL_EMAIL

#include "platform/inifile.h"
#include "platform/safefile.h"
#include "support/inifilechecksum.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: mkdataini OUT NAME VERSION HOMEPAGE SUPPORT_EMAIL GENERAL_EMAIL\n");
        return 2;
    }
    qb::TIniFile ini;
    ini.WriteString("Prog", "Name", argv[2]);
    ini.WriteString("Prog", "Version", argv[3]);
    ini.WriteString("Prog", "Homepage", argv[4]);
    ini.WriteString("Prog", "SupportEmail", argv[5]);
    ini.WriteString("Prog", "GeneralEmail", argv[6]);
    std::string err = qb::WriteFileAtomically(argv[1], qb::SignDataIni(ini.ToText()));
    if (!err.empty()) {
        std::fprintf(stderr, "mkdataini: cannot write %s: %s\n", argv[1], err.c_str());
        return 1;
    }
    return 0;
}
