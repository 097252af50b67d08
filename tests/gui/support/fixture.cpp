/*
 * Builds the fixture for the GUI tests: raw file helpers, a signed data.ini, a temporary program
 * folder with prog, config and data subfolders, and a TWindow that runs the real main form over
 * scripted prompts, dialogs and shell. The TProgramFolder must outlive its TWindow, because the
 * window is built from the folder's paths.
 */
#include "support/fixture.h"

#include "platform/inifile.h"
#include "support/inifilechecksum.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qbtest {

void WriteFile(const std::string& path, const std::string& bytes) {
    // Missing parent folders are created first; trunc and binary make the file hold exactly these
    // bytes.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void WriteDataIni(const std::string& path, const std::string& name, const std::string& version,
                  const std::string& extraProgLines) {
    // extraProgLines goes in before Name, so each of its lines must end with a newline.
    std::string text = "[Prog]\n" + extraProgLines + "Name=" + name + "\nVersion=" + version +
                       "\nHomepage=https://example.org/qb\nSupportEmail=support@example.org\n"
                       "GeneralEmail=hello@example.org\n";
    WriteFile(path, qb::SignDataIni(text));
}

TProgramFolder::TProgramFolder() {
    Root = Dir.path().toStdString() + "/";
    ProgramDir = Root + "prog/";
    ConfigDir = Root + "config";
    DataDir = Root + "data/";
    std::filesystem::create_directories(ProgramDir);
    std::filesystem::create_directories(ConfigDir);
    std::filesystem::create_directories(DataDir);
    WriteDataIni(ProgramDir + "data.ini");
    WriteFile(ProgramDir + "bugreport.txt", "What happened:\r\nSteps:\r\n");
    WriteFile(ProgramDir + "suggestion.txt", "Idea:\n");
    // The run journal of the window's saves, here rather than in the user's home.
    ::setenv("XDG_STATE_HOME", (Root + "state").c_str(), 1);
}

TWindow::TWindow(TProgramFolder& folder, bool show, const std::string& startFolder, qb::IDriveProvider* drives) {
    qb::TMainFormEnvironment env;
    env.Prompts = &Prompts;
    env.Dialogs = &Dialogs;
    env.Shell = &Shell;
    env.ExecutablePath = folder.ExePath();
    env.AppDataFolder = folder.ConfigDir;
    env.UseAppDataFolder = true;
    // An empty startFolder means the data folder.
    env.StartFolder = startFolder.empty() ? folder.DataDir : startFolder;
    env.Drives = drives;
    Form = std::make_unique<qb::TMainForm>(env);
    if (show) {
        Form->show();
        QApplication::processEvents();
    }
}

void TWindow::CloseQuietly() {
    if (!Form) return;
    // With no queued answers, No as the fallback and Modified cleared, closing asks nothing that
    // could block; the early return makes a second call, as from the destructor, do nothing.
    Prompts.Answers.clear();
    Prompts.Fallback = qb::AnswerNo;
    Form->Modified = false;
    Form.reset();
}

TWindow::~TWindow() { CloseQuietly(); }

}  // namespace qbtest
