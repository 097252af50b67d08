// The Format menu's ways of finding occurrences, through the real window:
// each item changes what All writes, the questions offer each match, Preview
// All shows what All then writes, and a pattern that cannot be used is
// marked in its box and refused before any file is touched.

#include "support/runfolder.h"

#include "app/ui/tpreviewform.h"
#include "editor/ui/editordocument.h"

#include <QAction>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace qbtest;

namespace {

enum TItem : unsigned { Regex = 1, IgnoreCase = 2, WholeWords = 4, Every = 8, PreserveCase = 16 };

// Sets the menu's items as the user would, by clicking those that differ.
void SetItems(TWindow& w, unsigned items) {
    auto set = [](QAction* item, bool on) {
        if (item->isChecked() != on) item->trigger();
    };
    set(w->RegularExpressions1, items & Regex);
    set(w->MatchCase1, !(items & IgnoreCase));
    set(w->WholeWords1, items & WholeWords);
    set(w->EveryOccurrence1, items & Every);
    set(w->PreserveCase1, items & PreserveCase);
}

bool Marked(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(Qt::red); }

}  // namespace

class TPatternsTest : public QObject {
    Q_OBJECT
private slots:
    void ItemsChangeWhatAllWrites() {
        struct {
            const char* Name;
            unsigned Items;
            const char *Replace, *With, *Before, *After;
        } const cases[] = {
            {"plain: the restart rule", 0, "a", "b", "aaaa", "baba"},
            {"every occurrence", Every, "a", "b", "aaaa", "bbbb"},
            {"captures, CR LF kept", Regex, "(\\w+)@(?<host>\\w+)", "${host} at $1 $$",
             "me@here\r\nyou@there\r\n", "here at me $\r\nthere at you $\r\n"},
            {"a line break is \\n", Regex, "a\\nb", "ab", "a\r\nb\r\na\r\n", "ab\r\na\r\n"},
            {"case ignored, not ASCII", IgnoreCase, "öl", "oil", "Öl öl ÖL", "oil oil oil"},
            {"whole words", WholeWords, "cat", "dog", "cat concat cat_ écat cat", "dog concat cat_ écat dog"},
            {"preserve case", PreserveCase, "color", "colour", "color Color COLOR cOLoR",
             "colour Colour COLOUR colour"},
        };
        for (const auto& c : cases) {
            TRunFolder run;
            TWindow w(run.Folder);
            run.Put(w, {{"a.txt", c.Before}, {"last.txt", "unchanged"}});
            SetEdit(w, c.Replace, c.With, false);
            SetItems(w, c.Items);
            qb::TMainForm::RunCommand(w->TransformAll);
            QVERIFY2(w.Prompts.Asked.empty(), c.Name);
            QVERIFY2(ReadFile(run.Files + "a.txt") == c.After, (std::string(c.Name) + ": " + ReadFile(run.Files + "a.txt")).c_str());
            w.CloseQuietly();
        }
    }

    void QuestionsOfferEachMatch() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, {{"a.txt", "foo bar fooo"}});
        SetEdit(w, "o+", "0", false);
        w->CheckBox3->setChecked(true);
        SetItems(w, Regex);
        std::vector<std::string> selected;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) {
            const std::size_t start = w->Document->SelectionStart(), length = w->Document->SelectionLength();
            selected.push_back(std::string(w->Document->Text().substr(start, length)));
        };
        w.Prompts.Queue({qb::AnswerNo, qb::AnswerYes});
        qb::TMainForm::RunCommand(w->Transform);
        QCOMPARE(selected, (std::vector<std::string>{"oo", "ooo"}));
        QCOMPARE(std::string(w->Document->Text()), std::string("foo bar f0"));
        w.CloseQuietly();
    }

    void PreviewShowsWhatAllWrites() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, {{"a.txt", "aaaa\nxa\n"}, {"b.txt", "aa"}, {"last.txt", "none"}});
        SetEdit(w, "a", "b", false);
        // The restart rule's passes-over are counted.
        qb::TMainForm::RunCommand(w->PreviewAll);
        qb::TPreviewForm* preview = w->PreviewWindow;
        QVERIFY(preview);
        QTRY_VERIFY(preview->Finished());
        QCOMPARE(preview->SummaryLabel->text(),
                 QString("2 files would change, 4 edits, 0 renamed, 0 passed over, 3 occurrences right after an "
                         "edit passed over (Every Occurrence in the Format menu replaces them)"));
        preview->close();

        // With a pattern the same engine runs in the preview and in All.
        SetEdit(w, "(?i)A(?=\\n|$)", "Z", false);
        SetItems(w, Regex);
        qb::TMainForm::RunCommand(w->PreviewAll);
        preview = w->PreviewWindow;
        QTRY_VERIFY(preview->Finished());
        QCOMPARE(preview->SummaryLabel->text(), QString("2 files would change, 3 edits, 0 renamed, 0 passed over"));
        preview->AllButton->click();
        QCOMPARE(ReadFile(run.Files + "a.txt"), std::string("aaaZ\nxZ\n"));
        QCOMPARE(ReadFile(run.Files + "b.txt"), std::string("aZ"));
        w.CloseQuietly();
    }

    void UnusablePatternIsMarkedAndRefused() {
        TRunFolder run;
        TWindow w(run.Folder);
        run.Put(w, {{"a.txt", "a(b"}, {"last.txt", "none"}});
        const QString plainTip = w->Edit2->toolTip();
        SetEdit(w, "a(", "x", false);
        QVERIFY(!Marked(w->Edit2));  // exact text: nothing wrong with it
        SetItems(w, Regex);
        QVERIFY(Marked(w->Edit2));
        QVERIFY(w->Edit2->toolTip().contains("missing closing parenthesis at offset 2"));
        QVERIFY(!Marked(w->Edit3));

        // Every command that would run it refuses, before any file.
        for (QAction* command : {w->Transform, w->TransformNext, w->TransformPrev, w->TransformAll, w->PreviewAll}) {
            w.Prompts.Asked.clear();
            qb::TMainForm::RunCommand(command);
            QCOMPARE(w.Prompts.Asked.size(), std::size_t(1));
            QVERIFY(w.Prompts.Asked[0].Text.starts_with("Cannot transform: bad pattern 'a(': missing closing"));
            QCOMPARE(w.Prompts.Asked[0].Title, std::string("Error"));
        }
        QVERIFY(!w->PreviewWindow);
        QCOMPARE(w->CurrentFile, std::string());
        QCOMPARE(ReadFile(run.Files + "a.txt"), std::string("a(b"));

        // A valid pattern with a bad reference marks the With box instead;
        // the Insert boxes are judged the same way.
        w->Edit2->setText("(a)");
        w->Edit3->setText("$2");
        QVERIFY(!Marked(w->Edit2));
        QCOMPARE(w->Edit2->toolTip(), plainTip);
        QVERIFY(Marked(w->Edit3));
        QVERIFY(w->Edit3->toolTip().contains("no group 2"));
        w->Edit5->setText("[");
        QVERIFY(Marked(w->Edit5));
        QVERIFY(!Marked(w->Edit4));

        // Turned off, the texts are plain again and the run goes.
        SetItems(w, 0);
        for (QLineEdit* box : {w->Edit2, w->Edit3, w->Edit4, w->Edit5}) QVERIFY(!Marked(box));
        w->Edit2->setText("a(");
        w->Edit3->setText("$2");
        qb::TMainForm::RunCommand(w->TransformAll);
        QCOMPARE(ReadFile(run.Files + "a.txt"), std::string("$2b"));
        w.CloseQuietly();
    }

    void RunawayPatternStopsAllAtItsFile() {
        TRunFolder run;
        TWindow w(run.Folder);
        // The first line matches at once; the second makes the pattern give up.
        const std::string runaway = "aaa\n" + std::string(30, 'a') + "b";
        run.Put(w, {{"first.txt", "aaa"}, {"runaway.txt", runaway}, {"after.txt", "aaa"}});
        SetEdit(w, "(?m)(a+)+$", "x", false);
        SetItems(w, Regex);
        for (bool confirm : {false, true}) {
            w->CheckBox3->setChecked(confirm);
            w.Prompts.Asked.clear();
            w->LastIndex = 0;  // the first file was done: the run starts at the runaway file
            // "Start over from the first file?": no, go on; with questions the
            // first line's match is replaced before the pattern gives up.
            w.Prompts.Queue({qb::AnswerNo});
            if (confirm) w.Prompts.Queue({qb::AnswerYes});
            qb::TMainForm::RunCommand(w->TransformAll);
            QVERIFY(!w.Prompts.Asked.empty());
            const qb::TAskedQuestion& box = w.Prompts.Asked.back();
            QVERIFY2(box.Text.starts_with("Cannot transform " + run.Files + "runaway.txt: the pattern gave up"),
                     box.Text.c_str());
            QCOMPARE(box.Title, std::string("Error"));
            QCOMPARE(w->CurrentFile, run.Files + "runaway.txt");
            QCOMPARE(std::string(w->Document->Text()), runaway);
            QVERIFY(!w->Modified);
            QCOMPARE(ReadFile(run.Files + "after.txt"), std::string("aaa"));  // the run stopped there
        }
        w.CloseQuietly();
    }
};

QTEST_MAIN(TPatternsTest)
#include "tst_patterns.moc"
