// What All puts on the disk when it ends, and how: only the file system of
// the files it saved, off the window thread, and nothing when it saved
// nothing. This program's own sync() and syncfs() stand in for the system's
// calls (they are found before the C library's) and record each call.

#include "support/fixture.h"

#include "discovery/ui/filelistview.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace qbtest;
using namespace std::chrono_literals;

namespace {

struct TSyncfsCall {
    std::thread::id Thread;
    dev_t Device = 0;
    bool ReleasedByWindow = false;  // the window thread handled a timer while it waited
};

struct TSyncRecord {
    std::mutex Mutex;
    std::condition_variable Changed;
    int SyncCalls = 0;
    std::vector<TSyncfsCall> SyncfsCalls;
    bool Waiting = false;  // a syncfs() waits for the window thread
    bool Release = false;
    bool Fail = false;  // the disk reports an error

    void Reset(bool fail) {
        std::lock_guard lock(Mutex);
        SyncCalls = 0;
        SyncfsCalls.clear();
        Waiting = Release = false;
        Fail = fail;
    }
} Record;

}  // namespace

extern "C" void sync() noexcept {
    std::lock_guard lock(Record.Mutex);
    ++Record.SyncCalls;
}

// Waits (at most a few seconds) until a timer on the window thread lets it
// go on: that only happens while the window keeps handling its events.
extern "C" int syncfs(int fd) noexcept {
    struct stat st = {};
    ::fstat(fd, &st);
    {
        std::unique_lock lock(Record.Mutex);
        Record.Waiting = true;
        const bool released = Record.Changed.wait_for(lock, 5s, [] { return Record.Release; });
        Record.Waiting = false;
        Record.SyncfsCalls.push_back({std::this_thread::get_id(), st.st_dev, released});
        if (Record.Fail) {
            errno = EIO;
            return -1;
        }
    }
    using TSyncfs = int (*)(int);
    static const auto real = reinterpret_cast<TSyncfs>(::dlsym(RTLD_NEXT, "syncfs"));
    return real ? real(fd) : 0;
}

class TAllSyncTest : public QObject {
    Q_OBJECT
private slots:
    void OnlyWhatAllWroteOffTheWindowThread_data() {
        QTest::addColumn<QString>("replace");
        QTest::addColumn<int>("written");  // files saved during All (the last stays in the editor)
        QTest::addColumn<bool>("diskError");
        QTest::newRow("nothing written") << "none" << 0 << false;
        QTest::newRow("files written") << "x" << 2 << false;
        QTest::newRow("disk error") << "x" << 2 << true;
    }
    void OnlyWhatAllWroteOffTheWindowThread() {
        QFETCH(QString, replace);
        QFETCH(int, written);
        QFETCH(bool, diskError);
        TProgramFolder folder;
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            paths.push_back(folder.DataDir + "f" + std::to_string(i) + ".htm");
            WriteFile(paths.back(), "x\n");
        }
        TWindow w(folder);
        w->CheckBox1->setChecked(true);
        w->Edit2->setText(replace);
        w->Edit3->setText("y");
        w->CheckBox3->setChecked(false);
        for (const std::string& p : paths) w->FileList->Add(p);
        w->ListBox1Model->SetRowCount(3);

        Record.Reset(diskError);
        QTimer releaser;
        connect(&releaser, &QTimer::timeout, [] {
            std::lock_guard lock(Record.Mutex);
            if (!Record.Waiting) return;
            Record.Release = true;
            Record.Changed.notify_all();
        });
        releaser.start(5);
        qb::TMainForm::RunCommand(w->TransformAll);
        releaser.stop();

        int savedFiles = 0;
        for (const std::string& p : paths) savedFiles += ReadFile(p) == "y\n";
        QCOMPARE(savedFiles, written);
        std::lock_guard lock(Record.Mutex);
        QCOMPARE(Record.SyncCalls, 0);  // never every file system
        if (written == 0) {
            QVERIFY(Record.SyncfsCalls.empty());
            return;
        }
        struct stat data = {};
        QCOMPARE(::stat(folder.DataDir.c_str(), &data), 0);
        QCOMPARE(Record.SyncfsCalls.size(), size_t(1));  // one file system
        const TSyncfsCall& call = Record.SyncfsCalls[0];
        QCOMPARE(call.Device, data.st_dev);
        QVERIFY(call.Thread != std::this_thread::get_id());
        QVERIFY(call.ReleasedByWindow);
        // A disk error is told; otherwise All ends without a word.
        if (!diskError) {
            QVERIFY(w.Prompts.Asked.empty());
            return;
        }
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, std::string("Cannot put the saved files on the disk: Input/output error"));
        QCOMPARE(w.Prompts.Asked[0].Title, std::string("Error"));
        QCOMPARE(w.Prompts.Asked[0].Style, 16);
    }
};

QTEST_MAIN(TAllSyncTest)
#include "tst_allsync.moc"
