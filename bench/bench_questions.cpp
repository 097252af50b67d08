// Replace with a question at every occurrence, all answered Yes, in the real
// window (offscreen) over UTF-8 files of growing size with one occurrence per
// 250 bytes (20,000 in 5 MB): the time per question must not grow with the
// text, or a long file would take a scan of the whole text per question.
//
//   ./build/bin/bench/bench_questions [folder for the temporary files, default /tmp] [MB]

#include "bench/benchwindow.h"
#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"
#include "platform/ui/tapplication.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringListModel>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace qb;

namespace {

constexpr std::size_t Unit = 250;  // bytes per occurrence

// Lines of words, a third of them beyond ASCII (emoji among them), and
// "f\xC3\xB6\xC3\xB6" (five bytes, three characters) once per unit.
std::string MakeText(std::size_t bytes) {
    std::mt19937 random(5);
    const char* const words[] = {"lorem ", "ipsum ", "<p>", "caf\xC3\xA9 ", "\xE2\x80\x94 ", "\xF0\x9F\x98\x80 ",
                                 "dolor ", "</p>", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 "};
    std::string text;
    while (text.size() < bytes) {
        const std::size_t end = text.size() + Unit - 6;
        text += "f\xC3\xB6\xC3\xB6 ";
        while (text.size() < end) {
            text += words[random() % 9];
            if (random() % 12 == 0) text += '\n';
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const std::string base = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/qb-bench-questions";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base + "/data");
    if (!qbbench::MakeProgramFolder(base + "/prog")) return 1;
    qbbench::TBenchWindow window(base + "/prog", base + "/data");
    TMainForm& form = *window;
    window.Prompts.Fallback = AnswerYes;

    std::printf("Replace with a question at each occurrence, every answer Yes; UTF-8 text\n\n");
    std::printf("%8s %10s %10s %14s %12s\n", "MB", "questions", "ms", "us/question", "ms per MB");
    int failures = 0;
    std::vector<std::size_t> sizes = {1, 2, 5};
    if (argc > 2) sizes = {std::stoul(argv[2])};  // one size only, e.g. under a profiler
    for (std::size_t mb : sizes) {
        const std::string path = base + "/data/f" + std::to_string(mb) + ".txt";
        const std::string text = MakeText(mb * 1000000);
        std::ofstream(path, std::ios::binary) << text;
        form.FileList->Add(path);
        const int index = form.FileList->GetCount() - 1;
        auto* rows = new QStringListModel(&form);
        QStringList list;
        for (int i = 0; i <= index; ++i) list << QString::number(i + 1);
        rows->setStringList(list);
        form.ListBox1->setModel(rows);
        form.ListBox1->SetItemIndex(index);

        form.CheckBox1->setChecked(true);
        form.Edit2->setText(QString::fromUtf8("f\xC3\xB6\xC3\xB6"));
        form.Edit3->setText(QString::fromUtf8("b\xC3\xA4r\xF0\x9F\x8D\x95"));
        form.CheckBox3->setChecked(true);
        const std::size_t asked = window.Prompts.Asked.size();
        QElapsedTimer t;
        t.start();
        TMainForm::RunCommand(form.Transform);
        const double ms = t.nsecsElapsed() / 1e6;
        const std::size_t questions = window.Prompts.Asked.size() - asked;
        std::printf("%8zu %10zu %10.0f %14.1f %12.0f\n", mb, questions, ms, 1000.0 * ms / questions, ms / mb);
        std::size_t occurrences = 0;
        for (std::size_t p = 0; (p = text.find("f\xC3\xB6\xC3\xB6", p)) != std::string::npos; ++p) ++occurrences;
        if (questions != occurrences) ++failures;
        form.CheckBox3->setChecked(false);
        form.Modified = false;  // nothing to save
    }
    if (failures) std::printf("WRONG NUMBER OF QUESTIONS\n");
    std::filesystem::remove_all(base);
    return failures ? 1 : 0;
}
