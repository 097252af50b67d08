#pragma once
// The real main window for a benchmark: offscreen, over a program folder
// with a valid data.ini, with scripted questions so that nothing waits for
// a user.

#include "app/ui/tmainform.h"
#include "platform/ui/services.h"
#include "support/inifilechecksum.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qbbench {

// A program folder as an installation has it (data.ini with its checksum),
// and a config folder beside it.
inline bool MakeProgramFolder(const std::string& folder) {
    std::filesystem::create_directories(folder + "/config");
    std::ofstream(folder + "/data.ini", std::ios::binary) << qb::SignDataIni("[Prog]\nName=Quillbatch\nVersion=1.0\n");
    return std::filesystem::exists(folder + "/data.ini");
}

struct TBenchWindow {
    qb::TScriptedPrompts Prompts;
    qb::TScriptedDialogs Dialogs;
    qb::TRecordingShell Shell;
    std::unique_ptr<qb::TMainForm> Form;

    // program: a folder made by MakeProgramFolder; start: the folder list's folder.
    TBenchWindow(const std::string& program, const std::string& start, bool show = true) {
        qb::TMainFormEnvironment env;
        env.Prompts = &Prompts;
        env.Dialogs = &Dialogs;
        env.Shell = &Shell;
        env.ExecutablePath = program + "/quillbatch";
        env.AppDataFolder = program + "/config";
        env.UseAppDataFolder = true;
        env.StartFolder = start;
        Form = std::make_unique<qb::TMainForm>(env);
        if (show) Form->show();
        QApplication::processEvents();
    }
    qb::TMainForm& operator*() { return *Form; }
};

}  // namespace qbbench
