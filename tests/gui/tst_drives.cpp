// The drive box over a provider of the test's own: entry texts, switching
// the folder list between drives, and falling back when a drive fails.

#include "support/fixture.h"

#include "discovery/drives.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/drivebox.h"

#include "tests/common/fakedrives.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <filesystem>

using namespace qbtest;
namespace fs = std::filesystem;

namespace {

using qbtest::TFakeDrive;
using qbtest::TFakeDrives;

// The user picks entry index in the drive box.
void Pick(TWindow& w, int index) {
    w->ComboBox1->setCurrentIndex(index);
    emit w->ComboBox1->activated(index);
}

std::string NoSlash(const std::string& folder) { return folder.substr(0, folder.find_last_not_of('/') + 1); }

}  // namespace

class TDrivesTest : public QObject {
    Q_OBJECT
private slots:
    void EntriesShowRootLabelAndKind() {
        TProgramFolder folder;
        const std::string r = folder.Root;
        TFakeDrives drives({{"/", "SYSTEM", qb::TDriveKind::Fixed},
                            {r + "cd", std::nullopt, qb::TDriveKind::CdRom},
                            {r + "net", "BACKUP", qb::TDriveKind::Remote},
                            {r + "stick", "STICK", qb::TDriveKind::Removable},
                            {r + "ram", std::nullopt, qb::TDriveKind::RamDisk},
                            {r + "odd", "x", qb::TDriveKind::Unknown},
                            {r + "noroot", std::nullopt, qb::TDriveKind::NoRootDir}});
        TWindow w(folder, true, {}, &drives);

        const std::string nine(9, ' ');
        const QStringList expected = {
            QString::fromStdString("/" + nine + " SYSTEM"),
            QString::fromStdString(r + "cd" + nine + " (CD-ROM)"),
            QString::fromStdString(r + "net" + nine + " BACKUP (remote)"),
            QString::fromStdString(r + "stick" + nine + " STICK (removable)"),
            QString::fromStdString(r + "ram" + nine + " (RAM)"),
            QString::fromStdString(r + "odd" + nine + " x"),
            QString::fromStdString(r + "noroot" + nine),
        };
        QStringList entries;
        for (int i = 0; i < w->ComboBox1->count(); ++i) entries << w->ComboBox1->itemText(i);
        QCOMPARE(entries, expected);
        QVERIFY(w->DriveRoots && w->DriveLabels);
        QCOMPARE(w->DriveRoots->at(2), r + "net");
        QCOMPARE(*w->DriveLabels, (std::vector<std::string>{"SYSTEM", "", "BACKUP", "STICK", "", "x", ""}));
        QCOMPARE(w->ComboBox1->currentIndex(), -1);
        QCOMPARE(w->LastDriveIndex, -1);
    }

    void NoDrivesLeaveTheBoxEmpty() {
        TProgramFolder folder;
        TFakeDrives drives({});
        TWindow w(folder, true, {}, &drives);
        QCOMPARE(w->ComboBox1->count(), 0);
        QVERIFY(!w->DriveRoots);
        Pick(w, -1);  // nothing to pick: nothing happens
        QCOMPARE(w->LastDriveIndex, -1);
        QVERIFY(w.Prompts.Asked.empty());
    }

    void OpeningTheBoxDoesNotRebuildIt() {
        TProgramFolder folder;
        TFakeDrives drives({TFakeDrive{"/", "SYSTEM"}});
        TWindow w(folder, true, {}, &drives);
        drives.Drives.push_back({folder.Root, "NEW"});  // attached after start-up
        w->ComboBox1->showPopup();
        w->ComboBox1DropDown();
        w->ComboBox1->hidePopup();
        QCOMPARE(w->ComboBox1->count(), 1);
        QCOMPARE(drives.ListCalls, 1);
    }

    void SwitchingFollowsTheFolderList() {
        TProgramFolder folder;
        const std::string volA = folder.Root + "volA", volB = folder.Root + "volB";
        WriteFile(volA + "/a.htm", "");
        WriteFile(volA + "/sub/s.htm", "");
        WriteFile(volB + "/b.htm", "");
        fs::create_directories(volB + "/later");
        TFakeDrives drives({{"/", std::nullopt}, {volA, std::nullopt}, {volB, std::nullopt},
                            {folder.Root + "gone", std::nullopt, qb::TDriveKind::CdRom}});
        TWindow w(folder, true, {}, &drives);
        const std::string start = NoSlash(folder.DataDir);
        auto folderShown = [&] { return w->DirectoryListBox1->Directory(); };
        auto markList = [&] {  // a list no scan would produce
            w->FileList->Clear();
            w->FileList->Add("marker");
        };
        auto listIsMarker = [&] { return w->FileList->GetCount() == 1 && w->FileList->Get(0) == "marker"; };

        // A drive that cannot be entered as the first pick: the box stays on it.
        markList();
        Pick(w, 3);
        QCOMPARE(w->ComboBox1->currentIndex(), 3);
        QCOMPARE(w->LastDriveIndex, -1);
        QCOMPARE(folderShown(), start);
        QVERIFY(listIsMarker());

        // The drive the folder list is on: nothing changes, no scan.
        Pick(w, 0);
        QCOMPARE(w->LastDriveIndex, 0);
        QCOMPARE(folderShown(), start);
        QVERIFY(listIsMarker());

        // Another drive: its root, shown and scanned.
        Pick(w, 1);
        QCOMPARE(w->LastDriveIndex, 1);
        QCOMPARE(folderShown(), volA);
        QVERIFY(w->Label2->text().endsWith("volA"));
        QCOMPARE(w->FileList->GetCount(), 2);
        QCOMPARE(w->FileList->IndexOf(volA + "/sub/s.htm") >= 0, true);

        // Back to a drive: the folder last shown on it.
        w->DirectoryListBox1->SetDirectory(volA + "/sub");
        Pick(w, 2);
        QCOMPARE(folderShown(), volB);
        Pick(w, 1);
        QCOMPARE(folderShown(), volA + "/sub");
        QCOMPARE(w->LastDriveIndex, 1);

        // A failing drive after a good one: the box goes back, the folder stays.
        Pick(w, 3);
        QCOMPARE(w->ComboBox1->currentIndex(), 1);
        QCOMPARE(w->LastDriveIndex, 1);
        QCOMPARE(folderShown(), volA + "/sub");

        // The current drive, seen from one of its folders: nothing changes.
        markList();
        Pick(w, 1);
        QCOMPARE(folderShown(), volA + "/sub");
        QVERIFY(listIsMarker());

        // "/" holds the others, but its own last folder is where the program started.
        Pick(w, 0);
        QCOMPARE(folderShown(), start);
        QCOMPARE(w->FileList->IndexOf(volA + "/a.htm"), -1);

        // A last folder that has gone since: the drive's root.
        Pick(w, 2);
        w->DirectoryListBox1->SetDirectory(volB + "/later");
        Pick(w, 0);
        fs::remove_all(volB + "/later");
        Pick(w, 2);
        QCOMPARE(folderShown(), volB);
        QCOMPARE(w->LastDriveIndex, 2);

        // Selecting by program runs nothing.
        w->ComboBox1->setCurrentIndex(1);
        QCOMPARE(folderShown(), volB);
        QCOMPARE(w->LastDriveIndex, 2);
        QVERIFY(w.Prompts.Asked.empty());
    }

    void FolderLiesOnTheLongestRootAboveIt() {
        const std::vector<std::string> roots = {"/", "/mnt", "/mnt/usb/", "/media/cd"};
        const std::pair<const char*, int> cases[] = {
            {"/", 0}, {"/home/user", 0}, {"/mnt", 1}, {"/mnt/other", 1}, {"/mnt/usb", 2},
            {"/mnt/usb/a/b", 2}, {"/mnt/usbx", 1}, {"/media/cd", 3}, {"/media/cdrom", 0}, {"/media", 0}};
        for (auto [folder, drive] : cases) QCOMPARE(qb::DriveOfFolder(roots, folder), drive);
        QCOMPARE(qb::DriveOfFolder({"/mnt/usb"}, "/home"), -1);
    }
};

QTEST_MAIN(TDrivesTest)
#include "tst_drives.moc"
