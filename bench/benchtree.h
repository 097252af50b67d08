#pragma once
// What the window benchmarks over the tree of bench/bench_batch.sh share:
// where the tree is, fresh copies of it, sed's run on a copy, and the window
// set to replace "word" by "other" in its *.htm* files without questions.

#include "app/ui/tmainform.h"
#include "bench/benchwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace qbbench {

using TClock = std::chrono::steady_clock;
inline double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline const std::string TreeBase = "/tmp/qb-bench-batch";
inline const std::string Tree = TreeBase + "/tree";

inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// False, with a message, when bench_batch.sh has not made the tree yet.
inline bool TreeExists() {
    if (std::filesystem::exists(Tree + "/.complete")) return true;
    std::fprintf(stderr, "%s is missing; run bench/bench_batch.sh once first\n", Tree.c_str());
    return false;
}

// A fresh copy of the tree, written to the disk before the clock starts.
inline bool FreshCopy(const std::string& copy) {
    return Run("rm -rf '" + copy + "' && cp -a '" + Tree + "' '" + copy + "' && rm -f '" + copy +
               "/.complete' && sync");
}

// sed's run over a copy, in ms; negative when it failed.
inline double SedMs(const std::string& copy) {
    const auto start = TClock::now();
    if (!Run("find '" + copy + "' -name '*.htm*' -exec sed -i 's/word/other/g' {} +")) return -1;
    return Ms(TClock::now() - start);
}

inline void SetReplaceWordInTree(qb::TMainForm& form) {
    form.Edit1->setText("*.htm*");
    form.CheckBox4->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.Edit2->setText("word");
    form.Edit3->setText("other");
    form.CheckBox3->setChecked(false);
}

// The window of a benchmark over the tree: over a temporary program folder,
// set by SetReplaceWordInTree. Null, with a message, when the tree or the
// folder is missing. The rounds: the first argument, 3 by default.
struct TTreeWindow {
    QTemporaryDir ProgramDir;
    std::string Program = ProgramDir.path().toStdString();
    std::unique_ptr<TBenchWindow> Window;
    int Rounds = 3;

    TTreeWindow(int argc, char** argv, bool show = true) {
        if (argc > 1) Rounds = std::max(1, std::atoi(argv[1]));
        if (!TreeExists() || !MakeProgramFolder(Program)) return;
        Window = std::make_unique<TBenchWindow>(Program, Program, show);
        SetReplaceWordInTree(**Window);
    }
    explicit operator bool() const { return Window != nullptr; }
    qb::TMainForm& Form() { return **Window; }
};

}  // namespace qbbench
