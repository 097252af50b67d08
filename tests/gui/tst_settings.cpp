// settings.ini: what a start applies and what an exit writes, only when the
// file is there.

#include "support/fixture.h"

#include "runs/ui/windowrun.h"

#include "app/layout.h"
#include "discovery/ui/directorylistbox.h"
#include "editor/ui/encodingmenu.h"
#include "platform/inifile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <utility>
#include <vector>

using namespace qbtest;

namespace {

using TKeys = std::vector<std::pair<std::string, std::string>>;

std::string SettingsPath(const TProgramFolder& folder) { return folder.ConfigDir + "/quillbatch/settings.ini"; }

// Writes a settings file holding only a [Main] header followed by the given lines. Each line in
// mainKeys must end in a newline. An empty string leaves just the header, which is the "file with
// only its section" case.
void WriteSettings(const TProgramFolder& folder, const std::string& mainKeys) {
    WriteFile(SettingsPath(folder), "[Main]\n" + mainKeys);
}

// The keys of [Main] in file order, with their values as read.
TKeys MainKeys(const TProgramFolder& folder) {
    TKeys keys;
    std::optional<qb::TIniFile> ini = qb::TIniFile::Load(SettingsPath(folder));
    // A missing or unreadable file gives an empty list, so every later lookup reports "(missing)".
    if (!ini) return keys;
    // Every section named Main contributes, in file order, so the keys of a second [Main] would
    // follow those of the first.
    for (const auto& section : ini->Sections())
        if (section.Name == "Main")
            for (const auto& key : section.Keys) keys.emplace_back(key.Name, key.Value);
    return keys;
}

// Returns the first value stored under the name, or the marker "(missing)". The marker lets a
// comparison tell an absent key from an empty one.
std::string Value(const TKeys& keys, const std::string& name) {
    for (const auto& [k, v] : keys)
        if (k == name) return v;
    return "(missing)";
}

// Joins the pairs as name=value lines so a QCOMPARE failure prints the whole list. For example,
// {{"Mask","*"},{"With",""}} gives "Mask=*\nWith=\n".
std::string Text(const TKeys& keys) {
    std::string out;
    for (const auto& [k, v] : keys) out += k + "=" + v + "\n";
    return out;
}

// The 31 keys the exit writes, in the order it appends them when [Main] holds none of them. The
// tests compare written names against this list and count its entries.
const std::vector<std::string> KeyOrder{
    "Drive", "Path", "Mask", "Replace", "With", "Insert", "After", "ReplaceEnabled", "InsertEnabled",
    "ProcessFilenames", "ProcessFilenamesOnly", "WordWrap", "FontName", "FontSize", "FontCharset",
    "AskConfirmation", "IncludeSubfolders", "WindowState", "Width", "Height", "Left", "Top", "SplitBarPosition",
    "RunJournal", "RegularExpressions", "MatchCase", "WholeWords", "EveryOccurrence", "PreserveCase", "Encoding", "IncludeVcsFolders"};

// The window's outer bounds as "Left Top Width Height".
std::string Bounds(const QRect& r) {
    // The order matches StoredBounds so both sides compare as one string. A 900 x 700 frame at 30,
    // 40 gives "30 40 900 700".
    return std::to_string(r.left()) + " " + std::to_string(r.top()) + " " + std::to_string(r.width()) + " " +
           std::to_string(r.height());
}
// Reads the four stored bounds in the same order as Bounds. An absent key shows as "(missing)" in
// its slot, so the comparison fails visibly.
std::string StoredBounds(const TKeys& keys) {
    return Value(keys, "Left") + " " + Value(keys, "Top") + " " + Value(keys, "Width") + " " + Value(keys, "Height");
}

// Replaces the window's drive roots and the drive box's entries before the window is shown. This
// lets a test choose how many roots exist and how many of them the box lists. The entries are
// numbered labels, and only their count matters here.
void SetDrives(TWindow& w, const QStringList& roots, int entries) {
    w->DriveRoots = std::make_unique<std::vector<std::string>>();
    for (const QString& r : roots) w->DriveRoots->push_back(r.toStdString());
    w->ComboBox1->clear();
    for (int i = 0; i < entries; ++i) w->ComboBox1->addItem(QString("entry %1").arg(i));
    // With no entries the box is left at index -1, nothing selected, which the "nothing selected"
    // row of Drive relies on.
    w->ComboBox1->setCurrentIndex(entries > 0 ? 0 : -1);
}

}  // namespace

class TSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Without settings.ini the window keeps its design state. Neither the start nor the exit
    // creates the file, though the config folder itself is created.
    void WithoutFileNothingIsReadOrWritten() {
        TProgramFolder folder;
        {
            TWindow w(folder);
            QCOMPARE(w->Edit1->text(), QString("*.htm*"));  // the design state
            QVERIFY(w->CheckBox4->isChecked());
            // The splitter bar stays at its designed 141 pixels, multiplied by the layout scale.
            QCOMPARE(w->Panel2->x(), qRound(141 * w->LayoutState.Scale));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QVERIFY(!w->AutoScanSuppressed);
            w->Edit1->setText("*.txt");
            w->hide();  // hiding writes too, when there is a file
        }
        // Leaving the block destroyed the window, so this checks the exit path as well as the
        // start.
        QVERIFY(std::filesystem::is_directory(folder.ConfigDir + "/quillbatch"));
        QVERIFY(!std::filesystem::exists(SettingsPath(folder)));
    }

    // The file holds [Main] and no keys, so every key takes its read default. The exit then writes
    // all of them in KeyOrder.
    void FileWithOnlyItsSection() {
        TProgramFolder folder;
        WriteSettings(folder, "");
        TWindow w(folder, false);
        // The design family is read before the explicit show below, so it can be compared with
        // what an empty FontName leaves in place.
        const QString designFamily = w->Memo2->font().family();
        w->show();
        QVERIFY(w->windowState() & Qt::WindowMaximized);  // at once, not only once the platform has caught up
        // Lets pending layout and window-state events run before the controls are inspected.
        QApplication::processEvents();

        // An absent Mask reads as "*", not as the design "*.htm*" seen when there is no file.
        QCOMPARE(w->Edit1->text(), QString("*"));
        for (QLineEdit* e : {w->Edit2, w->Edit3, w->Edit4, w->Edit5}) QVERIFY(e->text().isEmpty());
        for (QCheckBox* c : {w->CheckBox1, w->CheckBox2, w->CheckBox6, w->CheckBox4}) QVERIFY(!c->isChecked());
        QVERIFY(!w->ProcessNames);
        // WordWrap reads true by default, and the check box mirrors the mode.
        QVERIFY(w->WordWrapMode && w->CheckBox8->isChecked());
        QVERIFY(w->CheckBox3->isChecked());
        QCOMPARE(w->Memo2->font().family(), designFamily);
        QCOMPARE(w->Memo2->font().pointSize(), 8);
        QCOMPARE(w->SettingsState.FontCharset, 1);
        // Absent Drive and Path both lead to the file system root.
        QCOMPARE(w->DirectoryListBox1->Directory(), std::string("/"));
        // Maximized; the bounds 200, 200, 450 x 400 are where it returns to
        // (no smaller than the window allows).
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        // The frame's extra size and the client inset convert the outer bounds 200, 200, 450 x 400
        // into the client geometry that normalGeometry reports. For example, a frame adding 10 x
        // 30 gives a 440 x 370 client, unless the minimum size is larger.
        const QSize frame = w->frameGeometry().size() - w->size();
        const QPoint inset = w->geometry().topLeft() - w->frameGeometry().topLeft();
        QCOMPARE(w->normalGeometry().topLeft(), QPoint(200, 200) + inset);
        const QSize applied = (QSize(450, 400) - frame).expandedTo(w->minimumSize());
        QCOMPARE(w->normalGeometry().size(), applied);
        // The splitter at a third of the window as shown, maximized, not of
        // the bounds it returns to.
        QVERIFY(w->width() > applied.width());
        // The default split is a third of the maximized central widget. A width of 1200 gives 400.
        const int split = w->centralWidget()->width() / 3;
        QCOMPARE(w->Panel2->x(), split);

        // At exit every key is added, in order.
        const std::string bounds = Bounds(w->frameGeometry());
        w.CloseQuietly();
        const TKeys keys = MainKeys(folder);
        std::vector<std::string> names;
        for (const auto& kv : keys) names.push_back(kv.first);
        QCOMPARE(names, KeyOrder);
        // Only the first 18 keys have values known in advance. WindowState "2" stands for
        // maximized here. The bounds and the splitter depend on the screen and are checked
        // separately below.
        const TKeys expected{{"Drive", "/"}, {"Path", "/"}, {"Mask", "*"}, {"Replace", ""}, {"With", ""},
                             {"Insert", ""}, {"After", ""}, {"ReplaceEnabled", "0"}, {"InsertEnabled", "0"},
                             {"ProcessFilenames", "0"}, {"ProcessFilenamesOnly", "0"}, {"WordWrap", "1"},
                             {"FontName", designFamily.toStdString()}, {"FontSize", "8"}, {"FontCharset", "1"},
                             {"AskConfirmation", "1"}, {"IncludeSubfolders", "0"}, {"WindowState", "2"}};
        // Compares only the leading expected.size() keys of what was written, in order.
        QCOMPARE(Text(TKeys(keys.begin(), keys.begin() + expected.size())), Text(expected));
        QCOMPARE(StoredBounds(keys), bounds);  // the maximized bounds
        QCOMPARE(Value(keys, "SplitBarPosition"), std::to_string(split));
    }

    // Every key stored with a non-default value is applied at start. After user changes, the exit
    // rewrites the same 31 keys in their stored order with the new values.
    void AllKeysRoundTrip() {
        TProgramFolder folder;
        // DataDir ends in a slash, so this names a folder directly inside it.
        const std::string sub = folder.DataDir + "sub";
        std::filesystem::create_directories(sub);
        // FontCharset is given in hexadecimal with a ninth bit set, to show that the reader
        // accepts the 0x form and keeps only the low byte.
        WriteSettings(folder, "Drive=/\nPath=" + sub +
                                  "\nMask=*.txt\nReplace=colour\nWith=color\nInsert=<br>\nAfter=</p>\n"
                                  "ReplaceEnabled=1\nInsertEnabled=1\nProcessFilenames=1\nProcessFilenamesOnly=1\n"
                                  "WordWrap=0\nFontName=DejaVu Sans Mono\nFontSize=11\nFontCharset=0x1CC\n"
                                  "AskConfirmation=0\nIncludeSubfolders=1\nWindowState=0\n"
                                  "Width=900\nHeight=700\nLeft=30\nTop=40\nSplitBarPosition=250\nRunJournal=0\n"
                                  "RegularExpressions=1\nMatchCase=0\nWholeWords=1\nEveryOccurrence=1\n"
                                  "PreserveCase=0\nEncoding=KOI8-R\nIncludeVcsFolders=1\n");
        TWindow w(folder);

        QCOMPARE(w->DirectoryListBox1->Directory(), sub);
        QCOMPARE(w->Edit1->text(), QString("*.txt"));
        QCOMPARE(w->Edit2->text(), QString("colour"));
        QCOMPARE(w->Edit3->text(), QString("color"));
        QCOMPARE(w->Edit4->text(), QString("<br>"));
        QCOMPARE(w->Edit5->text(), QString("</p>"));
        QVERIFY(w->CheckBox1->isChecked() && w->CheckBox2->isChecked());
        QVERIFY(w->ProcessNames && w->CheckBox5->isChecked() && w->CheckBox6->isEnabled());
        QVERIFY(w->CheckBox6->isChecked());
        QVERIFY(!w->WordWrapMode && !w->CheckBox8->isChecked() && !w->WordWrap1->isChecked());
        QCOMPARE(w->Memo2->font().family(), QString("DejaVu Sans Mono"));
        QCOMPARE(w->Memo2->font().pointSize(), 11);
        QCOMPARE(w->SettingsState.FontCharset, 0xCC);  // low 8 bits only
        QVERIFY(!w->CheckBox3->isChecked());
        QVERIFY(w->CheckBox4->isChecked());
        QCOMPARE(w->windowState(), Qt::WindowNoState);
        // The window's outer frame matches the stored Left, Top, Width and Height exactly.
        QCOMPARE(w->frameGeometry(), QRect(30, 40, 900, 700));
        QCOMPARE(w->Panel2->x(), 250);
        QCOMPARE(w->Panel1->width(), 250);  // laid out for it
        QVERIFY(!w->AutoScanSuppressed);
        // RunJournal=0 leaves the run journal disabled.
        QVERIFY(!w->RunJournal->Enabled);
        QVERIFY(w->RegularExpressions1->isChecked() && !w->MatchCase1->isChecked());
        QVERIFY(w->WholeWords1->isChecked() && w->EveryOccurrence1->isChecked() && !w->PreserveCase1->isChecked());
        QCOMPARE(w->EncodingMenu->Named(), std::string("KOI8-R"));
        QVERIFY(w->IncludeVcsFolders1->isChecked());

        // Changed by the user, then written back in place.
        w->Edit1->setText("*.md");
        w->CheckBox2->setChecked(false);
        w->IncludeVcsFolders1->setChecked(false);
        // After these two calls the exit is expected to write WordWrap=1 and ProcessFilenames=0,
        // while ProcessFilenamesOnly keeps its stored 1.
        w->SetWordWrapMode(true);
        w->SetProcessNames(false);
        // Moving the bar and then relaying the form makes 300 the position the exit stores as
        // SplitBarPosition.
        w->Panel2->move(300, 0);
        w->FormResize();
        // Triggering toggles the checkable actions: WholeWords goes from 1 to 0 and PreserveCase
        // from 0 to 1.
        w->WholeWords1->trigger();
        w->PreserveCase1->trigger();
        // Only the position changes, so Width and Height stay 900 and 700 while Left and Top
        // become 60 and 70.
        w->move(60, 70);
        QApplication::processEvents();
        w.CloseQuietly();
        // FontCharset comes back as 204, the decimal form of 0xCC, which is the low byte of 0x1CC
        // read at start.
        const TKeys expected{{"Drive", "/"}, {"Path", sub}, {"Mask", "*.md"}, {"Replace", "colour"},
                             {"With", "color"}, {"Insert", "<br>"}, {"After", "</p>"}, {"ReplaceEnabled", "1"},
                             {"InsertEnabled", "0"}, {"ProcessFilenames", "0"}, {"ProcessFilenamesOnly", "1"},
                             {"WordWrap", "1"}, {"FontName", "DejaVu Sans Mono"}, {"FontSize", "11"},
                             {"FontCharset", "204"}, {"AskConfirmation", "0"}, {"IncludeSubfolders", "1"},
                             {"WindowState", "0"}, {"Width", "900"}, {"Height", "700"}, {"Left", "60"},
                             {"Top", "70"}, {"SplitBarPosition", "300"}, {"RunJournal", "0"},
                             {"RegularExpressions", "1"}, {"MatchCase", "0"}, {"WholeWords", "0"},
                             {"EveryOccurrence", "1"}, {"PreserveCase", "1"}, {"Encoding", "KOI8-R"},
                             {"IncludeVcsFolders", "0"}};
        // Comparing the full text also checks that every key kept its place in the file.
        QCOMPARE(Text(MainKeys(folder)), Text(expected));
    }

    void StoredFolderThatVanished() {
        // The folder falls back to what is left of its path; every other key
        // is read, and the exit writes the user's settings back, not defaults.
        TProgramFolder folder;
        const std::string keys = "Mask=*.txt\nIncludeSubfolders=0\nWordWrap=0\nFontSize=20\n"
                                 "WindowState=0\nWidth=800\nHeight=600\nLeft=10\nTop=20\nSplitBarPosition=333\n";
        const std::string kept = folder.DataDir + "kept";
        std::filesystem::create_directories(kept);
        // Drive names the second root. The last two parts of Path do not exist, so kept, the
        // nearest existing ancestor, is the only folder that can be shown.
        WriteSettings(folder, "Drive=/media/usb\nPath=" + kept + "/gone/deeper\n" + keys);
        TWindow w(folder, false);
        // Two roots and two entries, so "/media/usb" can match index 1.
        SetDrives(w, {"/", "/media/usb"}, 2);
        w->show();
        QApplication::processEvents();

        QVERIFY(w.Prompts.Asked.empty());  // no message
        QCOMPARE(w->ComboBox1->currentIndex(), 1);
        QCOMPARE(w->DirectoryListBox1->Directory(), kept);
        QCOMPARE(w->Edit1->text(), QString("*.txt"));
        QVERIFY(!w->CheckBox4->isChecked());
        QVERIFY(!w->WordWrapMode);
        QCOMPARE(w->Memo2->font().pointSize(), 20);
        QCOMPARE(w->windowState(), Qt::WindowNoState);
        QCOMPARE(w->frameGeometry(), QRect(10, 20, 800, 600));
        QCOMPARE(w->Panel2->x(), 333);
        // The start finished as usual, and later folder changes work.
        QCOMPARE(w->windowTitle(), QString("Quillbatch 1.0"));
        QVERIFY(!w->AutoScanSuppressed);
        const std::string sub = folder.DataDir + "sub";
        std::filesystem::create_directories(sub);
        w->DirectoryListBox1->SetDirectory(sub);
        QCOMPARE(w->DirectoryListBox1->Directory(), sub);
        // Returns to kept so that the Path written at exit is the fallback folder, as checked
        // below.
        w->DirectoryListBox1->SetDirectory(kept);

        w.CloseQuietly();
        const TKeys written = MainKeys(folder);
        QCOMPARE(Value(written, "Path"), kept);
        // Parses the lines the test wrote, so each written value is compared with the stored text
        // as the reader itself sees it.
        const qb::TIniFile stored = qb::TIniFile::FromText("[Main]\n" + keys);
        for (const std::string key : {"Mask", "IncludeSubfolders", "WordWrap", "FontSize", "WindowState", "Width",
                                      "Height", "Left", "Top", "SplitBarPosition"})
            QCOMPARE(Value(written, key), stored.ReadString("Main", key, "(missing)"));
    }

    // Each row gives a path below the program root and the part of it expected to remain. An empty
    // shown means the root itself.
    void MissingFolderFallsBackToAnAncestor_data() {
        QTest::addColumn<QString>("stored");  // below the program folder's root
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole path gone") << "gone/a/b" << "";
        // A path naming a file falls back to the folder holding it.
        QTest::newRow("a file, not a folder") << "data/file.txt" << "data";
        // With a trailing slash, the last part is still dropped and its parent is used.
        QTest::newRow("trailing slash") << "data/gone/" << "data";
    }
    void MissingFolderFallsBackToAnAncestor() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TProgramFolder folder;
        // The data folder and this file are what the second and third rows fall back to.
        WriteFile(folder.DataDir + "file.txt", "x");
        WriteSettings(folder, "Path=" + folder.Root + stored.toStdString() + "\nMask=*.md\n");
        TWindow w(folder);
        // Root ends in a slash, which Directory() does not report. For example, "/tmp/p/" becomes
        // "/tmp/p".
        const std::string root = folder.Root.substr(0, folder.Root.size() - 1);
        QCOMPARE(w->DirectoryListBox1->Directory(), shown.isEmpty() ? root : root + "/" + shown.toStdString());
        // Keys after a broken Path are still read.
        QCOMPARE(w->Edit1->text(), QString("*.md"));
        // Nothing of the path is left: the root of the file system.
        qb::TDirectoryListBox box;
        // A bare list box, without a window, is enough to check the helper's last fallback.
        box.SetDirectory(qb::NearestExistingFolder("/qb-no-such-folder/x"));
        QCOMPARE(box.Directory(), std::string("/"));
    }

    // An exit rewrites only the program's own keys. Comments, stray lines, blank lines, other
    // sections and unknown keys keep their text and position.
    void LinesTheProgramDoesNotWriteAreKept() {
        TProgramFolder folder;
        // The text has a comment and a key before any section, an indented key with blanks around
        // it, a comment inside [Main], an unknown key, and a section after [Main].
        const std::string before = "; my notes\nStray=1\n\n[Other Tool]\n  colour = dark  \n\n"
                                   "[Main]\n; keep the mask\nMask=*.txt\nUnknownKey=x\n\n[Later]\nk=v\n";
        WriteFile(SettingsPath(folder), before);
        {
            TWindow w(folder);
            // The window is destroyed at the end of the block, which writes the file.
            w->Edit1->setText("*.md");
        }
        const std::string after = ReadFile(SettingsPath(folder));
        const std::string head = "; my notes\nStray=1\n\n[Other Tool]\n  colour = dark  \n\n[Main]\n; keep the mask\n";
        // Everything before the Mask line must be unchanged byte for byte, including the blanks in
        // "  colour = dark  ".
        QCOMPARE(after.substr(0, head.size()), head);
        // The program's keys: its own replaced in place, the new ones after the last key line.
        QVERIFY(after.find(head + "Mask=*.md\nUnknownKey=x\nDrive=") == 0);
        // The blank line and the [Later] section stay at the end of the file.
        QVERIFY(after.ends_with("\n\n[Later]\nk=v\n"));
        const TKeys keys = MainKeys(folder);
        // One unknown key plus the program's 31, with UnknownKey second because only Mask precedes
        // it.
        QCOMPARE(int(keys.size()), 1 + int(KeyOrder.size()));
        QCOMPARE(keys[1].first, std::string("UnknownKey"));
    }

    void Drive_data() {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<int>("entries");  // in the drive box
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("written");
        // Matching ignores case, and the exit writes the root as listed, in the list's case.
        QTest::newRow("stored in lower case") << QStringList{"/", "/MEDIA/USB"} << 2 << "/media/usb" << 1 << "/MEDIA/USB";
        QTest::newRow("drive not present") << QStringList{"/", "/media/usb"} << 2 << "/mnt/none" << 0 << "/";
        // With two roots matching, the later one is selected.
        QTest::newRow("several match: the last") << QStringList{"/", "/x", "/X"} << 3 << "/x" << 2 << "/X";
        // "/b" is the third root, but the box has only two entries, so the selection stays at
        // index 0.
        QTest::newRow("beyond the box's entries") << QStringList{"/", "/a", "/b"} << 2 << "/b" << 0 << "/";
        // With an empty box nothing is selected, and the exit writes "/".
        QTest::newRow("nothing selected") << QStringList{"/", "/a"} << 0 << "/a" << -1 << "/";
    }
    void Drive() {
        QFETCH(QStringList, roots);
        QFETCH(int, entries);
        QFETCH(QString, stored);
        QFETCH(int, selected);
        QFETCH(QString, written);
        TProgramFolder folder;
        WriteSettings(folder, "Drive=" + stored.toStdString() + "\n");
        TWindow w(folder, false);
        SetDrives(w, roots, entries);
        w->show();
        QApplication::processEvents();
        QCOMPARE(w->ComboBox1->currentIndex(), selected);
        w.CloseQuietly();
        // The written drive is the root at the selected index, or "/" when no index is selected.
        QCOMPARE(Value(MainKeys(folder), "Drive"), written.toStdString());
    }

    void FontName_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("family");  // empty: as designed
        QTest::newRow("empty") << "FontName=\n" << "";
        QTest::newRow("absent") << "" << "";
        // A 40-character name is cut to its first 31 characters.
        QTest::newRow("31 characters used") << "FontName=" + QString(40, 'F') + "\n" << QString(31, 'F');
    }
    void FontName() {
        QFETCH(QString, line);
        QFETCH(QString, family);
        TProgramFolder folder;
        // FontSize is present in every row, so the size is applied whether or not a name is.
        WriteSettings(folder, line.toStdString() + "FontSize=12\n");
        TWindow w(folder, false);
        const QString designFamily = w->Memo2->font().family();
        w->show();
        QApplication::processEvents();
        // An empty or absent name leaves the design family.
        QCOMPARE(w->Memo2->font().family(), family.isEmpty() ? designFamily : family);
        QCOMPARE(w->Memo2->font().pointSize(), 12);
    }

    void Booleans_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wordWrap");           // read default true
        QTest::addColumn<bool>("includeSubfolders");  // read default false
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("1") << "1" << true << true;
        // Any nonzero number reads as true, whatever the key's default.
        QTest::newRow("any other number") << "-7" << true << true;
        // Text that is not a number, and the empty value, fall back to each key's own default, so
        // the two keys differ.
        QTest::newRow("not a number") << "yes" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void Booleans() {
        QFETCH(QString, stored);
        QFETCH(bool, wordWrap);
        QFETCH(bool, includeSubfolders);
        TProgramFolder folder;
        const std::string v = stored.toStdString();
        WriteSettings(folder, "WordWrap=" + v + "\nIncludeSubfolders=" + v + "\n");
        TWindow w(folder);
        QCOMPARE(w->WordWrapMode, wordWrap);
        QCOMPARE(w->CheckBox8->isChecked(), wordWrap);
        QCOMPARE(w->CheckBox4->isChecked(), includeSubfolders);
        w.CloseQuietly();
        const TKeys keys = MainKeys(folder);
        // The exit writes each value as 1 or 0, whatever text was stored.
        QCOMPARE(Value(keys, "WordWrap"), std::string(wordWrap ? "1" : "0"));
        QCOMPARE(Value(keys, "IncludeSubfolders"), std::string(includeSubfolders ? "1" : "0"));
    }

    // Texts are written as typed but read back trimmed, with surrounding double quotes removed
    // too.
    void BlanksAroundTextsAreLost() {
        TProgramFolder folder;
        WriteSettings(folder, "");
        {
            TWindow w(folder);
            w->Edit2->setText("  a  ");
            w->Edit3->setText("\"b c\"");
        }
        const std::string text = ReadFile(SettingsPath(folder));
        QVERIFY(text.find("\nReplace=  a  \n") != std::string::npos);  // written as it was
        // A second window reads the file the first one wrote when its block ended.
        TWindow w(folder);
        QCOMPARE(w->Edit2->text(), QString("a"));
        QCOMPARE(w->Edit3->text(), QString("b c"));  // quotes taken off as well
    }

    // A stored position that would hide a pane (from a larger window, or a
    // pane collapsed by dragging) gives both panes room again at start.
    void StoredSplitterLeavesRoomForBothPanes_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("fromLeft");  // expected: the left pane as designed, else the right pane's minimum
        QTest::newRow("beyond the window") << 5000 << false;
        QTest::newRow("right pane collapsed") << 797 << false;
        QTest::newRow("left pane collapsed") << 0 << true;
        QTest::newRow("a few pixels") << 12 << true;
    }
    void StoredSplitterLeavesRoomForBothPanes() {
        QFETCH(int, stored);
        QFETCH(bool, fromLeft);
        TProgramFolder folder;
        WriteSettings(folder, "WindowState=0\nWidth=800\nHeight=600\nSplitBarPosition=" + std::to_string(stored) + "\n");
        TWindow w(folder);
        // The left pane's designed width is 141 and the right pane's minimum is 290, both scaled,
        // with a 3-pixel bar between them. With cw 800 and scale 1, expected is 141 or 800 - 3 -
        // 290 = 507.
        const double s = w->LayoutState.Scale;
        const int cw = w->centralWidget()->width();
        const int expected = fromLeft ? qb::Scaled(141, s) : cw - 3 - qb::Scaled(290, s);
        QCOMPARE(w->Panel2->x(), expected);
        QCOMPARE(w->Panel1->width(), expected);
        // The right pane takes what remains after the left pane and the 3-pixel bar.
        QCOMPARE(w->Panel3->width(), cw - expected - 3);
        // Only a drag collapses a pane.
        w->Panel2->move(stored, 0);
        // Releasing the mouse with the bar at the stored position snaps it to the edge: 0 for a
        // collapsed left pane, cw - 3 for a collapsed right one.
        w->Panel2MouseUp(0, 0);
        QCOMPARE(w->Panel2->x(), fromLeft ? 0 : cw - 3);
        // The bar is put back and the form relaid, so the exit stores the adjusted position rather
        // than the collapsed one.
        w->Panel2->move(expected, 0);
        w->FormResize();
        w.CloseQuietly();
        QCOMPARE(Value(MainKeys(folder), "SplitBarPosition"), std::to_string(expected));
    }
};

QTEST_MAIN(TSettingsTest)
#include "tst_settings.moc"
