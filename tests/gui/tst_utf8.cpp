// UTF-8 text in the real window: what the editor shows, what a save writes
// back, the occurrence shown at a question, and a whole run over a folder of
// UTF-8, Latin-1 and binary files.

#include "support/editorfixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

using namespace qbtest;
using qb::AnswerNo;
using qb::AnswerYes;

namespace {

void SetReplace(TWindow& w, const char* search, const char* with, bool confirm) {
    w->CheckBox1->setChecked(true);
    w->Edit2->setText(QString::fromUtf8(search));
    w->Edit3->setText(QString::fromUtf8(with));
    w->CheckBox2->setChecked(false);
    w->CheckBox3->setChecked(confirm);
}

void SaveQuietly(TWindow& w) {
    w->CheckBox3->setChecked(false);
    qb::TMainForm::RunCommand(w->Save);
}

}  // namespace

class TUtf8Test : public QObject {
    Q_OBJECT
private slots:
    void EditorShowsCharactersAndRefusesOtherBytes() {
        struct {
            const char* Bytes;
            const char* Shown;
            bool ReadOnly;
        } const cases[] = {
            {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\n", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\n", false},
            {"\xEF\xBB\xBFtext\r\n", "text\n", false},  // the byte-order mark is the file's, not text
            {"Caf\xE9\n", "Caf?\n", true},
            {"a\xE2\x80\xA8z", "a?z", true},
        };
        TProgramFolder folder;
        TWindow w(folder);
        for (const auto& c : cases) {
            const std::string path = folder.DataDir + "f.txt";
            ListFiles(w, {{path, c.Bytes}});
            QVERIFY(w->LoadDocument(w->FileList->GetCount() - 1));
            QCOMPARE(ShownText(w), std::string(c.Shown));
            QCOMPARE(w->ReadOnlyMode, c.ReadOnly);
        }
        w.CloseQuietly();
    }

    // A Transform and the user's typing change a few characters; everything
    // else, the byte-order mark and the CR LF line breaks included, is saved
    // as it was read.
    void SaveKeepsEveryByteNotChanged() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "page.htm";
        const std::string before =
            "\xEF\xBB\xBF<p>Caf\xC3\xA9 \xF0\x9F\x98\x80 old</p>\r\n\t\xE2\x82\xAC" "5 \xC3\x9F old\r\n";
        ListFiles(w, {{path, before}});
        w->ListBox1->SetItemIndex(0);
        SetReplace(w, "old", "n\xC3\xA9w", false);
        qb::TMainForm::RunCommand(w->Transform);
        // The user types a character after the euro sign.
        w->Document->SyncEditor();
        QTextCursor cursor = w->Memo2->textCursor();
        cursor.setPosition(w->Memo2->toPlainText().indexOf(QString::fromUtf8("\xE2\x82\xAC")) + 1);
        w->Memo2->setTextCursor(cursor);
        w->Memo2->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xC3\xB1"));
        QApplication::sendEvent(w->Memo2, &key);
        SaveQuietly(w);
        QCOMPARE(ReadFile(path), std::string("\xEF\xBB\xBF<p>Caf\xC3\xA9 \xF0\x9F\x98\x80 n\xC3\xA9w</p>\r\n\t"
                                             "\xE2\x82\xAC\xC3\xB1" "5 \xC3\x9F n\xC3\xA9w\r\n"));
        w.CloseQuietly();
    }

    // At each question the editor shows exactly the occurrence selected,
    // also after emoji (two UTF-16 units each) and earlier replacements.
    void QuestionShowsTheOccurrence() {
        TProgramFolder folder;
        TWindow w(folder);
        const std::string path = folder.DataDir + "e.txt";
        ListFiles(w, {{path, "\xF0\x9F\x98\x80 f\xC3\xB6\xC3\xB6 \xF0\x9F\x98\x80\xF0\x9F\x98\x80 f\xC3\xB6\xC3\xB6\n"
                             "\xC3\xA9 f\xC3\xB6\xC3\xB6\n"}});
        w->ListBox1->SetItemIndex(0);
        SetReplace(w, "f\xC3\xB6\xC3\xB6", "\xF0\x9F\x8D\x95", true);
        QStringList selected;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion& q) {
            if (q.Text == "Replace this occurance?") selected << w->Memo2->textCursor().selectedText();
        };
        w.Prompts.Queue({AnswerYes, AnswerNo, AnswerYes});
        qb::TMainForm::RunCommand(w->Transform);
        const QString foo = QString::fromUtf8("f\xC3\xB6\xC3\xB6");
        QCOMPARE(selected, (QStringList{foo, foo, foo}));
        QCOMPARE(DocumentText(w), std::string("\xF0\x9F\x98\x80 \xF0\x9F\x8D\x95 \xF0\x9F\x98\x80\xF0\x9F\x98\x80 "
                                              "f\xC3\xB6\xC3\xB6\n\xC3\xA9 \xF0\x9F\x8D\x95\n"));
        QCOMPARE(ShownText(w), DocumentText(w));
        w.CloseQuietly();
    }

    // A declined occurrence: the search resumes len("f\xC3\xB6\xC3\xB6" "1") + 1
    // characters on, the line break counting two, in files of every style.
    void DeclinedSkipCountsALineBreakAsTwo() {
        TProgramFolder folder;
        TWindow w(folder);
        for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
            const std::string path = folder.DataDir + "s.txt";
            ListFiles(w, {{path, std::string("x f\xC3\xB6\xC3\xB6") + lineBreak + "f\xC3\xB6\xC3\xB6 y"}});
            w->ListBox1->SetItemIndex(w->FileList->GetCount() - 1);
            SetReplace(w, "f\xC3\xB6\xC3\xB6", "f\xC3\xB6\xC3\xB6" "1", true);
            w.Prompts.Asked.clear();
            w.Prompts.Queue({AnswerNo, AnswerNo});
            qb::TMainForm::RunCommand(w->Transform);
            QCOMPARE(w.Prompts.Asked.size(), size_t(2));
            QCOMPARE(w->Modified, false);
        }
        w.CloseQuietly();
    }

    // All over a scanned folder: UTF-8 files are edited, Latin-1 and binary
    // files are passed over untouched, names with accents are matched.
    void AllOverMixedFolder() {
        TProgramFolder folder;
        const std::string d = folder.DataDir;
        struct {
            std::string Name, Before, After;
        } const files[] = {
            {"caf\xC3\xA9.htm", "Caf\xC3\xA9 \xE2\x80\x94 caf\xC3\xA9\n", "Caf\xC3\xA9 \xE2\x80\x94 th\xC3\xA9\n"},
            {"r\xC3\xA9sum\xC3\xA9.html", "caf\xC3\xA9\r\ncaf\xC3\xA9\r\n", "th\xC3\xA9\r\nth\xC3\xA9\r\n"},
            {"latin1.htm", "caf\xE9 caf\xC3\xA9\n", "caf\xE9 caf\xC3\xA9\n"},
            {"binary.htm", std::string("caf\xC3\xA9\0\x01", 7), std::string("caf\xC3\xA9\0\x01", 7)},
            {"other.txt", "caf\xC3\xA9", "caf\xC3\xA9"},
        };
        for (const auto& f : files) WriteFile(d + f.Name, f.Before);
        TWindow w(folder);
        w->Edit1->setText("*.htm*");
        SetReplace(w, "caf\xC3\xA9", "th\xC3\xA9", false);
        qb::TMainForm::RunCommand(w->Scan);
        QCOMPARE(w->FileList->GetCount(), 4);
        qb::TMainForm::RunCommand(w->TransformAll);
        SaveQuietly(w);
        for (const auto& f : files) QCOMPARE(ReadFile(d + f.Name), f.After);
        w.CloseQuietly();
    }
};

QTEST_MAIN(TUtf8Test)
#include "tst_utf8.moc"
