// The Scan command of the real window (offscreen) against find(1), and how
// long the window goes without handling an event while it scans.
//
//   bench_scan [TREE]    TREE defaults to /tmp/qb-bench-tree, the tree that
//                        bench_walk generates (run bench_walk once first).

#include "bench/benchwindow.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "platform/inifile.h"
#include "platform/ui/services.h"
#include "platform/ui/tapplication.h"
#include "support/inifilechecksum.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Number of timed runs after each warm-up, for the plain Scans and also for the probed ones.
constexpr int Repeats = 5;
// The marker file bench_walk writes at the tree's top. Only its presence is checked here, not its
// text.
constexpr const char* StampName = ".qb-bench-tree";

double Ms(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One warm-up run, then the best of five.
double BestMs(const std::function<void()>& run) {
    run();
    // Starting this high means the first timed run always becomes the best.
    double best = 1e300;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = TClock::now();
        run();
        best = std::min(best, Ms(TClock::now() - start));
    }
    return best;
}

// Each embedded quote becomes '\'' (close, escaped quote, reopen). For example, it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Counts newline bytes, so a last line without one is not counted. The command's exit status is
// ignored; -1 only means popen failed.
long CountLines(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;) lines += c == '\n';
    pclose(pipe);
    return lines;
}

// If the file cannot be read, the three fields stay empty and the result is just two blanks.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct TScanFigures {
    double Ms = 0;
    // Stays 0 without the probe, because no ticks are recorded and the closing gap is skipped.
    double LongestGapMs = 0;
    // Without ticks, this is the whole time from start to the command's return.
    double LastGapMs = 0;  // the command's closing steps, after its loop has ended
    int Ticks = 0;
};

// One Scan as the user starts it, until it has returned and the view has
// handled what the filled list asked of it. With probe on, a 1 ms timer notes
// when events are handled, and the longest stretch without one is reported.
TScanFigures RunScan(qb::TMainForm& form, bool probe) {
    std::vector<TClock::time_point> ticks;
    QTimer timer;
    // A precise timer keeps the 1 ms interval from being widened to a coarser timer slack.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    // The slot runs only when the event loop handles the timeout. That happens while the Scan
    // command itself processes events or in the processEvents call below, so each tick marks a
    // moment an event was handled.
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(TClock::now()); });
    // Reserving ahead means the slot rarely reallocates while the scan is being timed.
    ticks.reserve(4096);

    const auto start = TClock::now();
    if (probe) timer.start();
    qb::TMainForm::RunCommand(form.Scan);
    const auto returned = TClock::now();
    // Handles what the filled list posted before the end time is taken, so Ms covers it too.
    QApplication::processEvents();
    const auto end = TClock::now();
    timer.stop();

    TScanFigures figures;
    figures.Ms = Ms(end - start);
    figures.Ticks = static_cast<int>(ticks.size());
    // Gaps count from the start, so a command that handles no event until late shows that delay as
    // its first gap.
    TClock::time_point previous = start;
    for (const TClock::time_point& t : ticks) {
        figures.LongestGapMs = std::max(figures.LongestGapMs, Ms(t - previous));
        previous = t;
    }
    // The stretch from the last tick to the end counts only when probing. Without the probe there
    // are no ticks, and this line would report the whole run.
    if (probe) figures.LongestGapMs = std::max(figures.LongestGapMs, Ms(end - previous));
    // Searches backwards for the latest tick at or before the return. If there is none, the gap
    // runs from the start.
    const auto lastBeforeReturn = std::find_if(ticks.rbegin(), ticks.rend(), [&](auto t) { return t <= returned; });
    figures.LastGapMs = Ms(returned - (lastBeforeReturn == ticks.rend() ? start : *lastBeforeReturn));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, because Qt reads the platform name when the
    // application is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qb::TApplication app(argc, argv);
    const std::string tree = argc > 1 ? argv[1] : "/tmp/qb-bench-tree";
    if (!std::filesystem::exists(tree + "/" + StampName)) {
        std::fprintf(stderr, "%s is not a generated tree; run bench_walk first\n", tree.c_str());
        return 1;
    }
    const std::string loadBefore = LoadAverage();

    // The pattern is quoted so the shell passes it to find instead of expanding it; it is the same
    // mask the window gets below.
    const std::string find = "find " + Quoted(tree) + " -type f -name '*.htm*'";
    const long findCount = CountLines(find);
    const double findMs = BestMs([&] {
        // The output is discarded. A failing find is only reported, and its time still counts.
        if (std::system((find + " > /dev/null").c_str()) != 0) std::fprintf(stderr, "find failed\n");
    });

    // The temporary folder, and the data.ini written into it, are removed when programDir goes out
    // of scope at the end of main.
    QTemporaryDir programDir;
    const std::string program = programDir.path().toStdString();
    if (!qbbench::MakeProgramFolder(program)) return 1;
    qbbench::TBenchWindow window(program, program);
    qb::TMainForm& form = *window;
    const auto& prompts = window.Prompts;
    // The flag is raised only while the folder is set, and it is lowered before any timed Scan.
    form.AutoScanSuppressed = true;
    form.DirectoryListBox1->SetDirectory(tree);
    form.AutoScanSuppressed = false;
    form.Edit1->setText("*.htm*");
    form.CheckBox4->setChecked(true);

    // Only the wall time counts here, and it includes RunScan's processEvents. The figures RunScan
    // returns are dropped.
    const double scanMs = BestMs([&] { RunScan(form, false); });
    const int found = form.FileList->GetCount();
    // Any mismatch exits with 1 before the probed runs: the file count against find, the model's
    // rows against the count, or any question the prompts were asked.
    if (found != findCount || form.ListBox1Model->RowCount() != found || !prompts.Asked.empty()) {
        std::fprintf(stderr, "scan listed %d files (%d rows), find %ld\n", found, form.ListBox1Model->RowCount(),
                     findCount);
        return 1;
    }
    double probedMs = 1e300, gapLow = 1e300, gapHigh = 0, lastGapHigh = 0;
    int ticks = 0;
    // A probed warm-up run whose figures are dropped.
    RunScan(form, true);
    for (int i = 0; i < Repeats; ++i) {
        const TScanFigures f = RunScan(form, true);
        probedMs = std::min(probedMs, f.Ms);
        // The low and high ends of the per-run longest gap across the five runs; for the closing
        // gap and the ticks, the highest seen.
        gapLow = std::min(gapLow, f.LongestGapMs);
        gapHigh = std::max(gapHigh, f.LongestGapMs);
        lastGapHigh = std::max(lastGapHigh, f.LastGapMs);
        ticks = std::max(ticks, f.Ticks);
    }

    std::printf("\nScan command of the window (offscreen) on %s: %d files match \"*.htm*\"\n", tree.c_str(), found);
    std::printf("best of %d after one warm-up run; load average before %s, after %s\n", Repeats, loadBefore.c_str(),
                LoadAverage().c_str());
    std::printf("  %-46s %8.1f ms\n", "find -type f -name '*.htm*' > /dev/null", findMs);
    // The goal is only printed; the ratio is not checked against it.
    std::printf("  %-46s %8.1f ms  %5.2f x find  (goal <= 1.50)\n", "Scan command, list filled", scanMs,
                scanMs / findMs);
    std::printf("  %-46s %8.1f ms  %5.2f x find\n", "the same with a 1 ms timer running", probedMs,
                probedMs / findMs);
    std::printf("  %-46s %8.1f .. %.1f ms (per run, %d runs)\n", "longest time without handling an event",
                gapLow, gapHigh, Repeats);
    std::printf("  %-46s %8.1f ms at most\n", "  of it: last event in the loop to the return", lastGapHigh);
    return 0;
}
