// A text shown with "?" in place of bytes that are not text is never saved
// over its file, under any of its names, even with read-only switched off by
// hand; Save As writes it, as shown, to another file.

#include "support/editorfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

using namespace qbtest;
using qb::AnswerNo;
using qb::AnswerYes;

namespace {

void TypeAtTheEnd(TWindow& w, const QString& text) {
    w->Document->SyncEditor();
    w->Memo2->moveCursor(QTextCursor::End);
    w->Memo2->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w->Memo2, &key);
}

}  // namespace

class TLossySaveTest : public QObject {
    Q_OBJECT
private slots:
    void SubstitutesNeverReplaceTheFilesBytes() {
        const std::string binary("bin\0\x01\xFF text", 11);
        struct {
            const char* Name;
            std::string Bytes;
            bool SaveThroughLink;  // the path box names a hard link to the file
        } const cases[] = {
            {"binary", binary, false},
            {"Latin-1", "caf\xE9\n", false},
            {"binary through another name", binary, true},
        };
        for (const auto& c : cases) {
            TProgramFolder folder;
            TWindow w(folder);
            const std::string path = folder.DataDir + "f.htm";
            ListFiles(w, {{path, c.Bytes}});
            QVERIFY(w->LoadDocument(0));
            QVERIFY2(w->ReadOnlyMode, c.Name);
            w->SetReadOnlyMode(false);  // the user unticks "Read only"
            TypeAtTheEnd(w, "!");
            const std::string shown = DocumentText(w);
            std::string target = path;
            if (c.SaveThroughLink) {
                target = folder.DataDir + "link.htm";
                QCOMPARE(::link(path.c_str(), target.c_str()), 0);
                w->Edit7->setText(QString::fromStdString(target));
            }
            // Save: refused with the reason, and the offer of another name.
            w->CheckBox3->setChecked(false);
            w.Prompts.Queue({AnswerNo});
            qb::TMainForm::RunCommand(w->Save);
            QCOMPARE(ReadFile(path), c.Bytes);
            QVERIFY(w->Modified);
            QCOMPARE(w.Prompts.Asked.back().Title, std::string("Error"));
            QCOMPARE(w.Prompts.Asked.back().Style, 20);
            QCOMPARE(w.Prompts.Asked.back().Text,
                     "Cannot save over " + target + ": the editor does not hold this file's own bytes (what is "
                     "not text is shown as \"?\"), and saving would destroy them. Under another name the text "
                     "is written as shown.\n\nDo you want to save this file with another name?");
            // Yes: Save As writes the text as shown to the new file.
            const std::string copy = folder.DataDir + "copy.htm";
            w.Dialogs.SaveAnswers = {QString::fromStdString(copy)};
            w.Prompts.Queue({AnswerYes});
            qb::TMainForm::RunCommand(w->Save);
            QCOMPARE(ReadFile(path), c.Bytes);
            QCOMPARE(ReadFile(copy), shown);
            QCOMPARE(w->CurrentFile, copy);
            w.CloseQuietly();
        }
    }

    // A file that loads as text is saved as always.
    void TextFilesSaveAsBefore() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "t.htm";
        ListFiles(w, {{path, "caf\xC3\xA9\n"}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
        TypeAtTheEnd(w, "!");
        w->CheckBox3->setChecked(false);
        qb::TMainForm::RunCommand(w->Save);
        QCOMPARE(ReadFile(path), std::string("caf\xC3\xA9\n!"));
        QVERIFY(w.Prompts.Asked.empty());
        w.CloseQuietly();
    }
};

QTEST_MAIN(TLossySaveTest)
#include "tst_lossy_save.moc"
