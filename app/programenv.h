#pragma once
// Where the program finds its own files and keeps the user's settings.

#include "support/programinfo.h"

#include <optional>
#include <string>

namespace qb {

// Program-wide values, set while the main window is created and kept for the
// whole run.
struct TProgramEnvironment {
    std::string DataIniPath;
    std::string BugReportTemplatePath;
    std::string SuggestionTemplatePath;
    std::string GenericName;
    std::string SettingsIniPath;
    TProgramInfo ProgramInfo;
};

extern TProgramEnvironment ProgramEnvironment;

// Full path of the running executable, links resolved; empty when unknown.
std::string ExecutablePath();
// Folder part of a path including the trailing "/" ("" when there is none).
std::string ExtractFolder(const std::string& path);
// File name without folder and without its last extension ("Tool.beta.x" -> "Tool.beta").
std::string NameWithoutExtension(const std::string& path);
// The per-user configuration folder ($XDG_CONFIG_HOME, else $HOME/.config),
// created when missing; nullopt when there is none.
std::optional<std::string> GetAppDataFolder();

// Reads [Prog] Name, Version, Homepage, SupportEmail, GeneralEmail.
// Leaves info unchanged when the file does not exist or cannot be read.
void ReadProgramInfoFrom(const std::string& dataIniPath, TProgramInfo& info);

}  // namespace qb
