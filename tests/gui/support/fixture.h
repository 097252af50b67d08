#pragma once
// A program folder in a temporary place (data.ini, templates, help), a
// settings folder of its own, and the real main window over scripted
// prompts, dialogs and shell.

#include "app/ui/tmainform.h"
#include "platform/ui/services.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace qbtest {

// Writes a valid data.ini (checksum included) with the given extra [Prog] lines.
void WriteDataIni(const std::string& path, const std::string& name = "Quillbatch",
                  const std::string& version = "1.0", const std::string& extraProgLines = "");
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

struct TProgramFolder {
    TProgramFolder();
    QTemporaryDir Dir;
    std::string Root;        // ends with "/"
    std::string ProgramDir;  // Root + "prog/"
    std::string ConfigDir;   // Root + "config"
    std::string DataDir;     // Root + "data/": a place for the user's files
    std::string ExePath() const { return ProgramDir + "quillbatch"; }
};

struct TWindow {
    // drives: null for the machine's mounted volumes.
    explicit TWindow(TProgramFolder& folder, bool show = true, const std::string& startFolder = {},
                     qb::IDriveProvider* drives = nullptr);
    ~TWindow();
    qb::TScriptedPrompts Prompts;
    qb::TScriptedDialogs Dialogs;
    qb::TRecordingShell Shell;
    std::unique_ptr<qb::TMainForm> Form;
    qb::TMainForm* operator->() { return Form.get(); }
    // Closes without questions (for the end of a test).
    void CloseQuietly();
};

}  // namespace qbtest
