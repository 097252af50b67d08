// Makes the manual's picture of the Preview All window: a small site in a
// temporary folder, the real window offscreen, the preview grabbed to a PNG.
//
//   screenshot_preview OUTPUT.png

#include "support/fixture.h"

#include "app/ui/tpreviewform.h"
#include "discovery/ui/filelistview.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv) {
    // Exactly one argument, the output file, is required; anything else prints the usage and exits
    // with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // This must be set before QApplication is constructed so the offscreen platform is picked and
    // no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qbtest::TProgramFolder folder;
    qbtest::TWindow w(folder);
    const std::pair<const char*, const char*> pages[] = {
        {"index.htm", "<title>Old Mill Bakery</title>\n<p>Welcome to the Old Mill Bakery.</p>\n"
                      "<p>Open daily.</p>\n<footer>&copy; 2023 Old Mill Bakery</footer>\n"},
        {"Old-Menu.htm", "<title>Menu - Old Mill Bakery</title>\n<h1>Our bread</h1>\n"},
        {"contact.htm", "<title>Contact</title>\n<p>Write to the Old Mill Bakery.</p>\n"},
        {"about.htm", "<title>About us</title>\n<p>Since 1952.</p>\n"},
        {"logo.htm", "GIF89a\x01\x00\x01\x00\x80\x00\x00Old Mill"},
    };
    // Each page is written to the data folder and added to the file list in the order given.
    for (const auto& [name, text] : pages) {
        qbtest::WriteFile(folder.DataDir + name, text);
        w->FileList->Add(folder.DataDir + name);
    }
    // The list model is given one row for each of the five files listed above.
    w->ListBox1Model->SetRowCount(5);
    w->CheckBox1->setChecked(true);
    w->Edit2->setText("Old");
    w->Edit3->setText("New");
    w->CheckBox2->setChecked(true);
    w->Edit4->setText(" & Caf\u00e9");
    w->Edit5->setText("Bakery");
    w->CheckBox3->setChecked(false);
    w->SetProcessNames(true);
    qb::TMainForm::RunCommand(w->PreviewAll);
    qb::TPreviewForm* preview = w->PreviewWindow;
    // Waits up to ten seconds for the preview to finish; on timeout it exits with 1 and saves no
    // picture.
    if (!QTest::qWaitFor([&] { return preview->Finished(); }, 10000)) return 1;
    preview->Tree->expandAll();
    preview->resize(760, 420);
    QTest::qWait(100);
    // The exit code is 0 only if the grabbed image was saved to the path in argv[1].
    const bool saved = preview->grab().save(QString::fromLocal8Bit(argv[1]));
    w.CloseQuietly();
    return saved ? 0 : 1;
}
