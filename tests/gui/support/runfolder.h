#pragma once
// A folder of files in the window's list for the tests of runs (All, the
// steps, their undo), the transformation bar set up, and the folder's files
// as one value to compare.

#include "support/fixture.h"

#include "discovery/ui/filelistview.h"

#include <QCheckBox>
#include <QLineEdit>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qbtest {

using TTree = std::map<std::string, std::string>;  // name -> bytes (and mode)

inline TTree Snapshot(const std::string& dir) {
    namespace fs = std::filesystem;
    TTree tree;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string path = e.path().string();
        tree[e.path().filename().string()] =
            ReadFile(path) + " mode " + std::to_string(int(fs::status(path).permissions()));
    }
    return tree;
}

struct TRunFolder {
    TRunFolder() {
        Files = Folder.DataDir + "files/";
        std::filesystem::create_directories(Files);
    }
    // Files in the list in this order.
    void Put(TWindow& w, const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, bytes] : files) {
            WriteFile(Files + name, bytes);
            w->FileList->Add(Files + name);
        }
        w->ListBox1Model->SetRowCount(static_cast<int>(files.size()));
    }
    TProgramFolder Folder;
    std::string Files;
};

// Replace on, no questions; names: the file names are transformed too.
inline void SetEdit(TWindow& w, const char* replace, const char* with, bool names) {
    w->CheckBox1->setChecked(true);
    w->Edit2->setText(replace);
    w->Edit3->setText(with);
    w->CheckBox3->setChecked(false);
    w->SetProcessNames(names);
}

}  // namespace qbtest
