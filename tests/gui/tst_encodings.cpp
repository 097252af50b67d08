// Files in other encodings in the real window: loaded in the encoding they
// declare or the one chosen under Format, edited, saved back in it byte for
// byte; a character the encoding cannot hold refused; the choice kept in
// settings.ini.

#include "support/editorfixture.h"

#include "editor/ui/encodingmenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

using namespace qbtest;

namespace {

// The user types text at the end of the editor's text.
void TypeAtEnd(TWindow& w, const char* utf8) {
    w->Document->SyncEditor();
    QTextCursor cursor = w->Memo2->textCursor();
    cursor.movePosition(QTextCursor::End);
    w->Memo2->setTextCursor(cursor);
    w->Memo2->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
    QApplication::sendEvent(w->Memo2, &key);
}

void SaveQuietly(TWindow& w) {
    w->CheckBox3->setChecked(false);
    qb::TMainForm::RunCommand(w->Save);
}

QAction* MenuChoice(TWindow& w, const QString& captionStart) {
    for (QAction* action : w->EncodingMenu->Menu()->actions())
        if (action->text().startsWith(captionStart)) return action;
    return nullptr;
}

}  // namespace

class TEncodingsTest : public QObject {
    Q_OBJECT
private slots:
    // A declared Latin-1 page: shown as text, edited by a Transform and by
    // typing, saved in Latin-1 with every other byte as it was.
    void DeclaredLatin1IsEditedAndSavedInLatin1() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "page.htm";
        const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n";
        ListFiles(w, {{path, meta + "<p>Caf\xE9 old \xA9 \xBD</p>\r\n"}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
        QCOMPARE(ShownText(w), meta.substr(0, meta.size() - 2) + "\n<p>Caf\xC3\xA9 old \xC2\xA9 \xC2\xBD</p>\n");
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("ISO-8859-1"));
        QVERIFY(w->EncodingMenu->Label()->toolTip().contains("declared"));

        w->CheckBox1->setChecked(true);
        w->Edit2->setText("old");
        w->Edit3->setText(QString::fromUtf8("n\xC3\xA9w"));
        w->CheckBox3->setChecked(false);
        qb::TMainForm::RunCommand(w->Transform);
        TypeAtEnd(w, "\xC3\xBC");
        SaveQuietly(w);
        QCOMPARE(ReadFile(path), meta + "<p>Caf\xE9 n\xE9w \xA9 \xBD</p>\r\n\xFC");
        QVERIFY(!w->Modified);
        w.CloseQuietly();
    }

    // Not UTF-8 and nothing declared: read-only with None, and the window
    // says what would open it; the encoding chosen under Format opens it.
    void UndeclaredFileOpensInTheChosenEncoding() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "old.txt";
        ListFiles(w, {{path, "na\xEFve\n"}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(w->ReadOnlyMode);
        QVERIFY(w->CheckBox7->toolTip().contains("Format > Encoding of Undeclared Files would open it"));
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("Encoding?"));

        QAction* latin1 = MenuChoice(w, "Western (ISO-8859-1");
        QVERIFY(latin1);
        latin1->trigger();
        QCOMPARE(w->EncodingMenu->Named(), std::string("ISO-8859-1"));
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
        QCOMPARE(ShownText(w), std::string("na\xC3\xAFve\n"));
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("ISO-8859-1"));
        QVERIFY(w->CheckBox7->toolTip().isEmpty());
        TypeAtEnd(w, "\xC3\xA9");
        SaveQuietly(w);
        QCOMPARE(ReadFile(path), std::string("na\xEFve\n\xE9"));

        // A UTF-8 file is still UTF-8 whatever is chosen.
        const std::string utf8 = folder.DataDir + "new.txt";
        ListFiles(w, {{utf8, "na\xC3\xAFve\n"}});
        QVERIFY(w->LoadDocument(w->FileList->GetCount() - 1));
        QCOMPARE(ShownText(w), std::string("na\xC3\xAFve\n"));
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("UTF-8"));
        w.CloseQuietly();
    }

    // Choosing an encoding shows its effect at once on the file shown, when
    // that file was read-only for want of it; a file open in its encoding
    // stays as it is.
    void ChoosingAnEncodingReloadsAFileReadOnlyForWantOfIt() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "old.txt";
        const std::string bytes = "caf\x81\xE9\n";  // 0x81 is no character of Windows-1252
        ListFiles(w, {{path, bytes}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(w->ReadOnlyMode);

        // Nothing declared: the choice is taken at once, but this one does not fit either.
        MenuChoice(w, "Western (Windows-1252")->trigger();
        QVERIFY(w->ReadOnlyMode);
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("Encoding?"));
        QVERIFY(w->CheckBox7->toolTip().contains("not windows-1252 text"));

        // Not text in the one chosen before: the next choice is taken at once too.
        MenuChoice(w, "Cyrillic (KOI8-R")->trigger();
        QVERIFY(!w->ReadOnlyMode);
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("KOI8-R"));
        QCOMPARE(ShownText(w), std::string("caf\xE2\x94\x82\xD0\x98\n"));  // │ И
        QVERIFY(w->CheckBox7->toolTip().isEmpty());

        // Open in its encoding: another choice leaves it as it is, until it is loaded again.
        MenuChoice(w, "None")->trigger();
        QVERIFY(!w->ReadOnlyMode);
        QCOMPARE(w->EncodingMenu->Label()->text(), QString("KOI8-R"));
        QCOMPARE(ShownText(w), std::string("caf\xE2\x94\x82\xD0\x98\n"));
        QCOMPARE(ReadFile(path), bytes);
        w.CloseQuietly();
    }

    // A character the file's encoding cannot hold: the save is refused with
    // the character and the encoding named, and the file stays as it was.
    void CharacterTheEncodingCannotHoldIsNotWritten() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "gr.xml";
        const std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>\n<a>\xE1\xE2</a>\n";
        ListFiles(w, {{path, bytes}});
        QVERIFY(w->LoadDocument(0));
        QVERIFY(!w->ReadOnlyMode);
        TypeAtEnd(w, "\xC3\xBC");
        w.Prompts.Asked.clear();
        w.Prompts.Queue({qb::AnswerNo});
        SaveQuietly(w);
        QCOMPARE(w.Prompts.Asked.size(), size_t(1));
        QCOMPARE(w.Prompts.Asked[0].Text, std::string("'\xC3\xBC' cannot be written in ISO-8859-7\n\n"
                                                      "Do you want to save this file with another name?"));
        QCOMPARE(w.Prompts.Asked[0].Style, int(qb::StyleErrorYesNo));
        QCOMPARE(ReadFile(path), bytes);
        QVERIFY(w->Modified);  // the text is still the user's
        w.CloseQuietly();
    }

    // The choice is kept in settings.ini after the other keys, and read back.
    void ChoiceIsKeptInTheSettings() {
        TProgramFolder folder;
        const std::string settings = folder.ConfigDir + "/quillbatch/settings.ini";
        WriteFile(settings, "[Main]\n");
        {
            TWindow w(folder);
            QVERIFY(MenuChoice(w, "None")->isChecked());
            MenuChoice(w, "Korean")->trigger();
            w.CloseQuietly();
        }
        const std::string written = ReadFile(settings);
        QVERIFY2(written.find("\nPreserveCase=0\nEncoding=EUC-KR\n") != std::string::npos, written.c_str());
        WriteFile(settings, "[Main]\nEncoding=windows-1252\n");
        {
            TWindow w(folder);
            QCOMPARE(w->EncodingMenu->Named(), std::string("windows-1252"));
            QVERIFY(MenuChoice(w, "Western (Windows-1252)")->isChecked());
            w.CloseQuietly();
        }
        WriteFile(settings, "[Main]\nEncoding=no-such-encoding\n");
        TWindow w(folder);
        QCOMPARE(w->EncodingMenu->Named(), std::string());
        QVERIFY(MenuChoice(w, "None")->isChecked());
        w.CloseQuietly();
    }
};

QTEST_MAIN(TEncodingsTest)
#include "tst_encodings.moc"
