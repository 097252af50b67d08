/*
 * Path helpers on plain '/' strings, the global ProgramEnvironment, and reading program facts from
 * an INI file. GetAppDataFolder picks an absolute $XDG_CONFIG_HOME, else $HOME/.config, and
 * creates it if missing. ReadProgramInfoFrom fills TProgramInfo from the [Prog] section.
 */
#include "app/programenv.h"

#include "platform/inifile.h"
#include "platform/safefile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

TProgramEnvironment ProgramEnvironment;

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so its count is the length; a failure returns -1 and gives an
    // empty string.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ExtractFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b.txt" gives "/a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameWithoutExtension(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // A name without a dot comes back whole; ".hidden" gives "".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::optional<std::string> GetAppDataFolder() {
    std::string folder;
    // A relative XDG value is ignored in favour of $HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    else
        return std::nullopt;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Only the last folder level is created. A folder that appears between the check and mkdir is
    // accepted.
    if (!DirectoryExists(folder) && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    return folder;
}

void ReadProgramInfoFrom(const std::string& dataIniPath, TProgramInfo& info) {
    if (dataIniPath.empty() || !FileExists(dataIniPath)) return;
    std::optional<TIniFile> ini = TIniFile::Load(dataIniPath);
    if (!ini) return;
    // Each missing key overwrites the field with an empty string; the info is left unchanged only
    // when the file is missing or fails to load.
    info.Name = ini->ReadString("Prog", "Name", "");
    info.Version = ini->ReadString("Prog", "Version", "");
    info.Homepage = ini->ReadString("Prog", "Homepage", "");
    info.SupportEmail = ini->ReadString("Prog", "SupportEmail", "");
    info.GeneralEmail = ini->ReadString("Prog", "GeneralEmail", "");
}

}  // namespace qb
