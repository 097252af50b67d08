// Loading a 50 MB text file into the real editor (offscreen) against giving
// the same widget the whole text in one setPlainText call, with the longest
// time the window went without handling events and the peak memory; and
// saving the same 50 MB against cp. The load counts until the widget shows
// the whole text: LoadDocument returns once the file is read, and the widget
// catches up in steps after that.
// Run: ./build/bin/bench/bench_load [folder for the temporary files, default /tmp] [ascii|utf8] [line [MB...]]
// "utf8" gives a third of the words letters beyond ASCII. "line" times
// instead files that are one line (as minified HTML, CSS and JavaScript
// are) of 5, 10 and 50 MB (or the sizes given), with word wrap off and on,
// and does not save.

#include "app/ui/tmainform.h"
#include "bench/benchwindow.h"
#include "discovery/ui/filelistview.h"
#include "editor/ui/editordocument.h"
#include "platform/inifile.h"
#include "platform/ui/tapplication.h"
#include "platform/ui/textpositions.h"
#include "support/inifilechecksum.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <time.h>
#include <vector>

using namespace qb;

namespace {

constexpr std::size_t Size = 50u << 20;

// Lines of 60 to 80 bytes of words, LF line breaks; or all of it one line,
// ending without a line break.
std::string MakeText(bool utf8, std::size_t size = Size, bool oneLine = false) {
    std::mt19937 random(7);
    const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                 "elit", "sed", "do", "eiusmod", "tempor", "<p>", "</div>", "class=\"a\""};
    const char* const others[] = {"caf\xC3\xA9", "na\xC3\xAFve", "Stra\xC3\x9F" "e", "\xE2\x80\x94",
                                  "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82"};
    std::string text;
    text.reserve(size + 100);
    while (text.size() < size) {
        const std::size_t end = text.size() + 60 + random() % 21;
        while (text.size() < end) {
            text += utf8 && random() % 3 == 0 ? others[random() % 7] : words[random() % 15];
            text += ' ';
        }
        if (!oneLine) text.back() = '\n';
    }
    text.resize(size - 1);
    while (static_cast<unsigned char>(text.back()) >= 0x80) text.pop_back();  // no character cut in two
    text += oneLine ? ';' : '\n';
    return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A size of /proc/self/status ("VmHWM:", "VmRSS:"), in MB.
double StatusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Peak resident size since the last reset, and resident size now, in MB.
double PeakMb() { return StatusMb("VmHWM:"); }
double ResidentMb() { return StatusMb("VmRSS:"); }

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double ThreadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The longest time between two ticks of a 1 ms timer: how long the window
// went without handling its events, as wall time and as the processor time
// the window's thread spent in between (the work it did without looking at
// its events; wall time also counts other programs running on the machine).
class TGapMeter {
public:
    TGapMeter() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        FLongest = FSecond = 0;
        FLongestCpu = 0;
        FLast.start();
        FLastCpu = ThreadCpuMs();
        FTimer.start();
    }
    void Stop() {
        Tick();
        FTimer.stop();
    }
    qint64 Longest() const { return FLongest; }
    // The longest but one: how often events were handled apart from the
    // longest gap (one step the widget cannot split, with large lines).
    qint64 Second() const { return FSecond; }
    double LongestCpu() const { return FLongestCpu; }

private:
    void Tick() {
        const qint64 gap = FLast.restart();
        if (gap > FLongest) {
            FSecond = FLongest;
            FLongest = gap;
        } else {
            FSecond = std::max(FSecond, gap);
        }
        const double cpu = ThreadCpuMs();
        FLongestCpu = std::max(FLongestCpu, cpu - FLastCpu);
        FLastCpu = cpu;
    }
    QTimer FTimer;
    QElapsedTimer FLast;
    double FLastCpu = 0;
    qint64 FLongest = 0, FSecond = 0;
    double FLongestCpu = 0;
};

struct TLoadFigures {
    double ReturnedMs, ShownMs, PeakMb;
    qint64 GapMs;
    double GapCpuMs;
    qint64 SecondGapMs;
    double GrowthMb;  // the peak less the resident size before
    double CpuMs;     // processor time of the window's thread until shown
};

// Figures of show(): returned is when it returned, shown when the widget
// shows the whole text, painted.
template <class F>
TLoadFigures Measure(TGapMeter& gaps, F show) {
    const double before = ResidentMb();
    const double cpu = ThreadCpuMs();
    ResetPeak();
    QElapsedTimer t;
    gaps.Start();
    t.start();
    double returned = 0;
    show([&] { returned = t.nsecsElapsed() / 1e6; });
    QApplication::processEvents();
    const double shown = t.nsecsElapsed() / 1e6;
    gaps.Stop();
    const double peak = PeakMb();
    return {returned, shown, peak, gaps.Longest(), gaps.LongestCpu(), gaps.Second(), peak - before,
            ThreadCpuMs() - cpu};
}

TLoadFigures TimeLoad(TMainForm& form, TGapMeter& gaps) {
    return Measure(gaps, [&](const auto& returned) {
        if (!form.LoadDocument(0)) std::printf("load failed\n");
        returned();
        while (!form.Document->EditorInSync()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

// The same widget given the whole text in one call.
TLoadFigures TimeSetPlainText(TMainForm& form, TGapMeter& gaps, const std::string& text, bool utf8) {
    TLoadFigures figures = Measure(gaps, [&](const auto&) {
        form.Memo2->setPlainText(utf8 ? QString::fromUtf8(text.data(), static_cast<int>(text.size()))
                                      : QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    });
    figures.ReturnedMs = figures.ShownMs;  // one call: it returns with the text shown
    return figures;
}

void ClearEditor(TMainForm& form) {
    form.Memo2->clear();
    form.Document->SetText("");
    form.Document->SyncEditor();
    form.Modified = false;
    QApplication::processEvents();
}

// Files that are one line: LoadDocument until shown against one setPlainText
// of the same text, word wrap off and on. The widget lays a line out in one
// step it cannot split (the longest gap of setPlainText shows how long); the
// window should handle its events every 100 ms apart from that step.
void TimeLongLines(TMainForm& form, TGapMeter& gaps, const std::string& path, bool utf8,
                   const std::vector<std::size_t>& sizes) {
    std::printf("%s files of one line (no line break); window %dx%d offscreen; memory: peak less the resident size "
                "before\n\n",
                utf8 ? "UTF-8" : "ASCII", form.width(), form.height());
    const char* const columns = "%-10s %8s %8s %6s %13s %6s %9s %9s %14s %14s %7s %7s %6s %8s\n";
    std::printf(columns, "", "load", "setPlain", "", "processor", "", "QString", "load", "load gaps",
                "setPlain gap", "load", "setPl.", "", "");
    std::printf(columns, "size wrap", "(ms)", "Text(ms)", "ratio", "load/setP(ms)", "ratio", "made (ms)",
                "returns", "1st/2nd (ms)", "wall/cpu (ms)", "(MB)", "(MB)", "ratio", "text ok");
    form.Memo2->setPlainText(QString(100000, u'x'));  // fonts and the first layout, before any timing
    ClearEditor(form);
    for (const std::size_t mb : sizes) {
        const std::string text = MakeText(utf8, mb << 20, true);
        WriteBytes(path, text);
        QElapsedTimer t;
        t.start();
        const QString expected = FromBytes(text);
        const double convertMs = t.nsecsElapsed() / 1e6;
        for (const bool wrap : {false, true}) {
            form.SetWordWrapMode(wrap);
            const TLoadFigures load = TimeLoad(form, gaps);
            const bool same = form.Document->Text() == text && form.Memo2->toPlainText() == expected;
            ClearEditor(form);
            const TLoadFigures whole = TimeSetPlainText(form, gaps, text, utf8);
            ClearEditor(form);
            std::printf("%3zu MB %-3s %8.0f %8.0f %5.2fx %6.0f/%-6.0f %5.2fx %9.0f %9.0f %6lld/%-7lld %6lld/%-7.0f "
                        "%7.0f %7.0f %5.2fx %8s\n",
                        mb, wrap ? "on" : "off", load.ShownMs, whole.ShownMs, load.ShownMs / whole.ShownMs,
                        load.CpuMs, whole.CpuMs, load.CpuMs / whole.CpuMs, convertMs, load.ReturnedMs, static_cast<long long>(load.GapMs),
                        static_cast<long long>(load.SecondGapMs), static_cast<long long>(whole.GapMs),
                        whole.GapCpuMs, load.GrowthMb, whole.GrowthMb, load.GrowthMb / whole.GrowthMb,
                        same ? "yes" : "DIFFERS");
            std::fflush(stdout);
        }
    }
    std::printf("\ngoal: load <= 1.5 x setPlainText in time and memory; 2nd longest load gap <= 100 ms\n");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const std::string base = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/qb-bench-load";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base + "/data");
    if (!qbbench::MakeProgramFolder(base + "/prog")) return 1;

    const std::string path = base + "/data/large.txt";
    bool utf8 = false, oneLine = false;
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        utf8 = utf8 || arg == "utf8";
        oneLine = oneLine || arg == "line";
        if (std::isdigit(static_cast<unsigned char>(arg[0]))) sizes.push_back(std::stoul(arg));
    }
    if (sizes.empty()) sizes = {5, 10, 50};

    qbbench::TBenchWindow window(base + "/prog", base + "/data");
    TMainForm& form = *window;
    form.FileList->Add(path);
    auto* rows = new QStringListModel(QStringList{"1. " + QString::fromStdString(path)}, &form);
    form.ListBox1->setModel(rows);
    form.CheckBox3->setChecked(false);
    TGapMeter gaps;
    auto finish = [&] {
        form.Modified = false;
        window.Prompts.Fallback = AnswerNo;
        std::filesystem::remove_all(base);
        return 0;
    };
    if (oneLine) {
        TimeLongLines(form, gaps, path, utf8, sizes);
        return finish();
    }

    const std::string text = MakeText(utf8);
    WriteBytes(path, text);

    std::printf("50 MB %s file, %zu lines of 60-80 bytes; window %dx%d offscreen\n\n", utf8 ? "UTF-8" : "ASCII",
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), form.width(),
                form.height());

    // 1. LoadDocument until the widget shows the whole text.
    const TLoadFigures first = TimeLoad(form, gaps);
    ClearEditor(form);

    // 2. The same widget given the whole text in one call.
    const TLoadFigures whole = TimeSetPlainText(form, gaps, text, utf8);
    const double wholeMs = whole.ShownMs;
    ClearEditor(form);

    // 3. LoadDocument again, now that both have warmed up.
    const TLoadFigures second = TimeLoad(form, gaps);
    if (std::string(form.Document->Text()) != text) std::printf("LOADED TEXT DIFFERS\n");
    // 4. And once more over the 50 MB the widget shows: it is emptied first.
    const TLoadFigures third = TimeLoad(form, gaps);

    std::printf("%-46s %8s %8s %14s %7s\n", "", "returns", "shown", "longest gap", "peak");
    std::printf("%-46s %8s %8s %14s %7s\n", "", "(ms)", "(ms)", "wall/cpu (ms)", "(MB)");
    auto row = [](const char* what, const TLoadFigures& f) {
        std::printf("%-46s %8.0f %8.0f %8lld/%5.0f %7.0f\n", what, f.ReturnedMs, f.ShownMs,
                    static_cast<long long>(f.GapMs), f.GapCpuMs, f.PeakMb);
    };
    row("LoadDocument, first run", first);
    std::printf("%-46s %8s %8.0f %8lld/%5.0f %7.0f\n", utf8 ? "setPlainText of the whole text (+ fromUtf8)" : "setPlainText of the whole text (+ fromLatin1)", "",
                wholeMs, static_cast<long long>(whole.GapMs), whole.GapCpuMs, whole.PeakMb);
    row("LoadDocument, second run", second);
    row("LoadDocument over the same 50 MB shown", third);
    std::printf("\nshown / setPlainText: %.2f x, %.2f x, %.2f x; goal <= 1.5 x\n", first.ShownMs / wholeMs,
                second.ShownMs / wholeMs, third.ShownMs / wholeMs);
    std::printf("longest gap while loading: %lld ms wall, %.0f ms processor; goal <= 100 ms\n\n",
                static_cast<long long>(std::max({first.GapMs, second.GapMs, third.GapMs})),
                std::max({first.GapCpuMs, second.GapCpuMs, third.GapCpuMs}));

    // 5. Saving the 50 MB (fsync included) against cp of the file, and cp
    // with an fsync of the copy (coreutils' "sync FILE"); best of three.
    double saveMs = 1e9, cpMs = 1e9, cpSyncMs = 1e9;
    QElapsedTimer t;
    const std::string copy = base + "/data/copy.txt";
    auto timeCommand = [&](const std::string& command) {
        std::filesystem::remove(copy);
        t.start();
        if (std::system(command.c_str()) != 0) std::printf("%s failed\n", command.c_str());
        return t.nsecsElapsed() / 1e6;
    };
    for (int i = 0; i < 3; ++i) {
        form.Modified = true;
        t.start();
        form.SaveExecute();
        saveMs = std::min(saveMs, t.nsecsElapsed() / 1e6);
        if (form.Modified) std::printf("save failed\n");
        cpMs = std::min(cpMs, timeCommand("cp '" + path + "' '" + copy + "'"));
        cpSyncMs = std::min(cpSyncMs, timeCommand("cp '" + path + "' '" + copy + "' && sync '" + copy + "'"));
    }
    std::ifstream saved(path, std::ios::binary);
    const std::string savedBytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    if (savedBytes != text) std::printf("SAVED FILE DIFFERS\n");
    std::printf("%-46s %8.0f ms\n", "SaveExecute (temporary file, fsync, rename)", saveMs);
    std::printf("%-46s %8.0f ms\n", "cp of the file", cpMs);
    std::printf("%-46s %8.0f ms\n", "cp of the file, then sync of the copy", cpSyncMs);
    std::printf("save / cp: %.2f x; save / (cp + sync): %.2f x; goal <= 2 x cp\n", saveMs / cpMs,
                saveMs / cpSyncMs);

    return finish();
}
