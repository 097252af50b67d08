// The editor's document as the transformation passes see it: bytes, byte
// offsets mapped to the widget's positions, edits made in place, and the
// widget following the bytes lazily but never behind a question or the user.

#include "support/editorfixture.h"

#include "platform/ui/textpositions.h"
#include "transform/transformdocument.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using namespace qbtest;

namespace {

std::string U8(const char* text) { return std::string(text); }

// Types characters one key press each, as a keyboard layout that has them would.
void TypeText(QWidget* widget, const QString& text) {
    for (const uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

struct TChange {
    int Position, Removed, Added;
};

}  // namespace

class TEditorDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void SelectionsMapOverTextTheUserTypedInAnyScript() {
        TProgramFolder folder;
        TWindow w(folder);
        qb::TEditorDocument& doc = *w->Document;
        doc.SetText("abc\ndef");
        doc.SyncEditor();
        QCOMPARE(w->Memo2->textCursor().position(), 0);
        // Two-, three- and four-byte characters (the last one is two UTF-16 units).
        TypeText(w->Memo2, QString::fromUtf8("é€"));
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("😀"));
        QApplication::sendEvent(w->Memo2, &commit);
        QCOMPARE(DocumentText(w), U8("é€😀abc\ndef"));
        QVERIFY(w->Modified);

        const std::size_t def = doc.Find("def", 0);
        QCOMPARE(def, std::size_t(2 + 3 + 4 + 4));
        doc.Select(def, 3);
        QCOMPARE(w->Memo2->textCursor().selectedText(), QString("def"));
        doc.ReplaceSelection("xyz€");
        QCOMPARE(DocumentText(w), U8("é€😀abc\nxyz€"));
        QCOMPARE(w->Memo2->toPlainText(), QString::fromUtf8("é€😀abc\nxyz€"));
        QCOMPARE(doc.SelectionStart(), DocumentText(w).size());  // the caret after the new text
        QCOMPARE(w->Memo2->textCursor().position(), w->Memo2->toPlainText().size());

        doc.Select(2, 3);
        QCOMPARE(w->Memo2->textCursor().selectedText(), QString::fromUtf8("€"));
        doc.Select(5, 4);
        QCOMPARE(w->Memo2->textCursor().selectedText(), QString::fromUtf8("😀"));

        // The user moves the caret to the start of the second line; a new
        // selection length keeps the user's start.
        QTest::keyClick(w->Memo2, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->Memo2, Qt::Key_Home);
        QCOMPARE(w->Memo2->textCursor().position(), 1 + 1 + 2 + 3 + 1);
        QCOMPARE(doc.SelectionStart(), std::size_t(2 + 3 + 4 + 3 + 1));
        doc.SetSelectionLength(3);
        QCOMPARE(w->Memo2->textCursor().selectedText(), QString("xyz"));
        QCOMPARE(doc.SelectionLength(), std::size_t(3));
    }

    void EachReplacementChangesOnlyItsOwnPlace() {
        TProgramFolder folder;
        TWindow w(folder);
        qb::TEditorDocument& doc = *w->Document;
        std::string text, expected;
        for (int i = 0; i < 40; ++i) {
            text += "line " + std::to_string(i) + " old\n";
            expected += "line " + std::to_string(i) + " new!\n";
        }
        doc.SetText(text);
        doc.SyncEditor();
        w->Modified = false;
        std::vector<TChange> changes;
        connect(w->Memo2->document(), &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) { changes.push_back({position, removed, added}); });
        std::vector<int> places;
        for (std::size_t at = doc.Find("old", 0); at != qb::ITextTarget::npos; at = doc.Find("old", at + 4)) {
            places.push_back(static_cast<int>(at));
            doc.Select(at, 3);
            doc.ReplaceSelection("new!");
        }
        QCOMPARE(DocumentText(w), expected);
        QCOMPARE(w->Memo2->toPlainText().toStdString(), expected);
        QVERIFY(w->Modified);
        QCOMPARE(changes.size(), places.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            QCOMPARE(changes[i].Position, places[i]);
            QCOMPARE(changes[i].Removed, 3);
            QCOMPARE(changes[i].Added, 4);
        }
    }

    void QuestionsAreAskedOverTheTextAsItIs() {
        TProgramFolder folder;
        TWindow w(folder);
        w->Document->SetText("a-a\na-bb a");
        w->Modified = false;
        std::vector<std::string> seen;
        w.Prompts.OnAsk = [&](const qb::TAskedQuestion&) {
            QCOMPARE(w->Memo2->toPlainText().toStdString(), DocumentText(w));
            seen.push_back(w->Memo2->textCursor().selectedText().toStdString() + "@" +
                           std::to_string(w->Memo2->textCursor().selectionStart()));
        };
        w.Prompts.Queue({qb::AnswerYes, qb::AnswerNo, qb::AnswerYes, qb::AnswerYes, qb::AnswerNo});
        qb::TTransformOptions options;
        options.ReplaceEnabled = true;
        options.ReplaceText = "a";
        options.WithText = "bb";
        options.InsertEnabled = true;
        options.InsertText = "!";
        options.AfterText = "bb";
        options.Confirm = true;
        qb::TStringTarget path("/x/y.txt");
        int edits = 0;
        qb::TTransformContext context{*w->Document, path, w->Prompts(), [&] { ++edits; }, [] {}, {}};
        QVERIFY(qb::TransformDocument(options, context));

        // The same run over a plain string with the same answers.
        qb::TStringTarget reference("a-a\na-bb a");
        qb::TScriptedPrompts prompts;
        prompts.Queue({qb::AnswerYes, qb::AnswerNo, qb::AnswerYes, qb::AnswerYes, qb::AnswerNo});
        std::vector<std::string> referenceSeen;
        prompts.OnAsk = [&](const qb::TAskedQuestion&) {
            referenceSeen.push_back(
                std::string(reference.Text().substr(reference.SelectionStart(), reference.SelectionLength())) + "@" +
                std::to_string(reference.SelectionStart()));
        };
        qb::TStringTarget referencePath("/x/y.txt");
        int referenceEdits = 0;
        qb::TTransformContext referenceContext{reference, referencePath, prompts, [&] { ++referenceEdits; },
                                               [] {}, {}};
        QVERIFY(qb::TransformDocument(options, referenceContext));

        QCOMPARE(DocumentText(w), std::string(reference.Text()));
        QCOMPARE(ShownText(w), std::string(reference.Text()));
        QCOMPARE(seen, referenceSeen);
        // The No at "a-a" skips three characters, the line break counting two: the
        // "a" after it is still offered.
        QCOMPARE(seen.size(), std::size_t(8));
        QCOMPARE(edits, referenceEdits);
        QVERIFY(w->Modified);
    }

    void TheWidgetFollowsLazilyButNeverBehindTheUser() {
        TProgramFolder folder;
        TWindow w(folder);
        qb::TEditorDocument& doc = *w->Document;
        doc.SetText("first");
        doc.SyncEditor();
        doc.SetText("second text");
        QCOMPARE(w->Memo2->toPlainText(), QString("first"));  // not yet
        QVERIFY(!doc.EditorInSync());
        QTRY_VERIFY(doc.EditorInSync());
        QCOMPARE(w->Memo2->toPlainText(), QString("second text"));

        // A key reaches the widget only after it shows the text.
        doc.SetText("third");
        QTest::keyClick(w->Memo2, Qt::Key_End);
        QCOMPARE(w->Memo2->toPlainText(), QString("third"));
        QCOMPARE(w->Memo2->textCursor().position(), 5);
        QTest::keyClicks(w->Memo2, "!");
        QCOMPARE(DocumentText(w), std::string("third!"));

        // A loaded file waits for the view's delay too: All loads thousands of
        // files between two repaints, and the widget must not lay out each.
        doc.ViewDelayMs = 60000;
        ListFiles(w, {{folder.DataDir + "a.txt", "loaded\n"}});
        QVERIFY(w->LoadDocument(0));
        QApplication::processEvents();
        QVERIFY(!doc.EditorInSync());
        QCOMPARE(w->Memo2->toPlainText(), QString("third!"));
        doc.SyncEditor();
        QCOMPARE(w->Memo2->toPlainText(), QString("loaded\n"));
        doc.ViewDelayMs = 50;
        doc.SetText("third!");

        // Setting the same text again is no change.
        w->Modified = false;
        doc.SetText("third!");
        QVERIFY(!w->Modified);
        doc.SetText("fourth");
        QVERIFY(w->Modified);
    }

    void ALargeTextIsShownInPiecesWithEventsHandledBetween() {
        TProgramFolder folder;
        TWindow w(folder);
        qb::TEditorDocument& doc = *w->Document;
        doc.ViewStepMs = 1;
        std::string text;
        for (int i = 0; text.size() < 3'000'000; ++i) text += "line " + std::to_string(i) + " of a large text\n";
        const int total = static_cast<int>(text.size());
        bool sawPart = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            const int shown = w->Memo2->document()->characterCount() - 1;
            if (shown > 0 && shown < total) sawPart = true;
        });
        tick.start(1);
        doc.SetText(text);
        QTRY_VERIFY_WITH_TIMEOUT(doc.EditorInSync(), 60000);
        tick.stop();
        QVERIFY(sawPart);
        QCOMPARE(w->Memo2->toPlainText().toStdString(), text);
        QCOMPARE(w->Memo2->textCursor().position(), 0);
        // Filling the widget is nothing the user can undo; typing is.
        QVERIFY(!w->Memo2->document()->isUndoAvailable());
        QTest::keyClicks(w->Memo2, "x");
        QVERIFY(w->Memo2->document()->isUndoAvailable());
        QCOMPARE(DocumentText(w), "x" + text);
    }

    // The widget lays a line out again, whole, each time text is added to it:
    // a long line (a minified file) must reach it in one insertion, whether
    // it comes from a file read in blocks or from the program, and whatever
    // its characters.
    void EachLineReachesTheWidgetInOneInsertion() {
        auto line = [](std::size_t size, const char* word) {
            std::string text;
            while (text.size() < size) text += word;
            return text;
        };
        const std::string ascii = line(400'000, "a{color:red} ");
        const std::string utf8 = line(400'000, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ");
        struct TCase {
            const char* Name;
            std::string Text;
            bool FromFile;
        };
        const TCase cases[] = {
            {"one ASCII line", ascii, false},
            {"one ASCII line from a file", ascii, true},
            {"one UTF-8 line with a byte-order mark, from a file", "\xEF\xBB\xBF" + utf8, true},
            {"long lines among short ones, from a file", "short\n" + ascii + "\n" + line(300'000, "x\n") + utf8 + "\n", true},
            {"long lines among short ones", "\n" + utf8 + "\n" + line(300'000, "x\n") + ascii, false},
        };
        for (const TCase& c : cases) {
            TProgramFolder folder;
            TWindow w(folder);
            qb::TEditorDocument& doc = *w->Document;
            doc.ViewStepMs = 1;  // pieces as small as they get
            QTextDocument* shown = w->Memo2->document();
            std::vector<int> ends;  // where each insertion ended
            connect(shown, &QTextDocument::contentsChange, this, [&](int position, int, int added) {
                if (added > 0 && !shown->isEmpty()) ends.push_back(position + added);
            });
            if (c.FromFile) {
                ListFiles(w, {{folder.DataDir + "min.js", c.Text}});
                QVERIFY2(w->LoadDocument(0), c.Name);
            } else {
                doc.SetText(c.Text);
            }
            QTRY_VERIFY_WITH_TIMEOUT(doc.EditorInSync(), 60000);
            // A file's byte-order mark is kept out of its text.
            const std::string text = c.FromFile && c.Text.starts_with("\xEF\xBB\xBF") ? c.Text.substr(3) : c.Text;
            QVERIFY2(w->Memo2->toPlainText() == qb::FromBytes(text), c.Name);
            QVERIFY2(DocumentText(w) == text, c.Name);
            QVERIFY2(!ends.empty(), c.Name);
            const int length = shown->characterCount() - 1;
            for (const int end : ends)
                QVERIFY2(end >= length || shown->characterAt(end - 1) == QChar::ParagraphSeparator,
                         (std::string(c.Name) + ": a line was cut at " + std::to_string(end)).c_str());
        }
    }
};

QTEST_MAIN(TEditorDocumentTest)
#include "tst_editor_document.moc"
