// Help, the home page, the feedback and bug-report mails, and the About box.

#include "support/fixture.h"

#include "support/getsystemversion.h"
#include "support/ui/taboutform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

using namespace qbtest;

namespace {

const std::string BugReportStart =
    "mailto:Quillbatch Support <support@example.org>?subject=Bug report for Quillbatch 1.0&body=";
const std::string FeedbackStart =
    "mailto:Quillbatch General <hello@example.org>?subject=Suggestion about Quillbatch 1.0&body=";

struct TAboutRun {
    bool Shown = false;
    bool ClosedByAction = false;
    // Result stays -1 when no box appeared or when the box was closed without a result being set.
    int Result = -1;
};

// Opens the About box through its command and runs action on it while it is
// up. A box the action leaves open is closed afterwards, so a failing test
// cannot hang in the modal loop.
TAboutRun RunAbout(TWindow& w, const std::function<void(qb::TAboutForm*)>& action) {
    TAboutRun run;
    // The timer is started before the command is triggered because the About box runs a modal loop
    // inside trigger(), and the timer fires from within that loop.
    QTimer poll;
    poll.setInterval(10);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<qb::TAboutForm*>(QApplication::activeModalWidget());
        if (!box) {
            // Polling stops after 300 ticks of 10 ms, roughly three seconds, and leaves Shown
            // false so the test fails instead of waiting.
            if (++tries > 300) poll.stop();
            return;
        }
        // The timer is stopped before the action runs so the action runs at most once.
        poll.stop();
        run.Shown = true;
        action(box);
        // This is read before the forced close below, so ClosedByAction reflects only what the
        // action itself did.
        run.ClosedByAction = !box->isVisible();
        run.Result = box->result();
        // Rejecting an open box ends its modal loop, which lets trigger() return.
        if (box->isVisible()) box->done(QDialog::Rejected);
    });
    poll.start();
    w->About->trigger();
    // run was filled by the timer lambda while trigger() was inside the modal loop.
    return run;
}

// Key events go to the focused widget, as a real key press would, or to the box itself when
// nothing in it has focus.
QWidget* KeyTarget(qb::TAboutForm* box) { return box->focusWidget() ? box->focusWidget() : box; }

std::string OsBlock() {
    const std::string os = qb::GetSystemVersion();
    // Line breaks are encoded as %0d%0a: two breaks, a rule of three dashes, then the system line.
    // For example, "X" becomes "%0d%0a%0d%0a---%0d%0aOperating system: X%0d%0a". An empty version
    // adds nothing.
    return os.empty() ? "" : "%0d%0a%0d%0a---%0d%0aOperating system: " + os + "%0d%0a";
}

}  // namespace

class TSupportTest : public QObject {
    Q_OBJECT
private slots:
    // ShellUrl turns local paths into file URLs and leaves composed addresses as written.
    void ShellAddresses() {
        // Paths go byte for byte (also when not UTF-8); addresses as they are composed.
        QCOMPARE(qb::ShellUrl("/tmp/a b.htm").toLocalFile(), QString("/tmp/a b.htm"));
        // The lone byte \xe9 is not valid UTF-8 and must come out percent-encoded as that same
        // byte, %E9.
        QCOMPARE(qb::ShellUrl("/tmp/caf\xe9.htm").toEncoded(), QByteArray("file:///tmp/caf%E9.htm"));
        QCOMPARE(qb::ShellUrl("https://example.org/qb").toString(), QString("https://example.org/qb"));
        // A mailto address with spaces, angle brackets and encoded breaks must still parse with
        // its scheme intact.
        QCOMPARE(qb::ShellUrl("mailto:Q Support <s@example.org>?subject=Bug report&body=A%0d%0a").scheme(),
                 QString("mailto"));
    }

    void AboutBoxShowsTheProgramInfo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("title");
        QTest::newRow("name and version") << "Quillbatch" << "1.0" << "Quillbatch 1.0";
        // The title is the name, a space, then the version, so an empty version leaves a trailing
        // space.
        QTest::newRow("empty version keeps the space") << "Quillbatch" << "" << "Quillbatch ";
        // Markup characters must appear literally, which the PlainText format check below
        // confirms.
        QTest::newRow("markup shown as text") << "<b>Q</b> & co" << "2" << "<b>Q</b> & co 2";
    }
    void AboutBoxShowsTheProgramInfo() {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, title);
        TProgramFolder folder;
        // data.ini in the program folder supplies the name and version that the window reads when
        // it is built.
        WriteDataIni(folder.ProgramDir + "data.ini", name.toStdString(), version.toStdString());
        TWindow w(folder);
        // Values are copied out inside the action because the box is gone once RunAbout returns.
        QString label1, label2, label3, label4, label7, caption, ok;
        bool isDefault = false;
        Qt::TextFormat format = Qt::AutoText;
        const TAboutRun run = RunAbout(w, [&](qb::TAboutForm* box) {
            label1 = box->Label1->text();
            label2 = box->Label2->text();
            label3 = box->Label3->text();
            label4 = box->Label4->text();
            label7 = box->Label7->text();
            caption = box->windowTitle();
            ok = box->BitBtn1->text();
            isDefault = box->BitBtn1->isDefault();
            format = box->Label1->textFormat();
        });
        QVERIFY(run.Shown);
        QCOMPARE(label1, title);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(label2, QString("Home page:"));
        QCOMPARE(label3, QString("https://example.org/qb"));
        QCOMPARE(label4, QString("Support:"));
        QCOMPARE(label7, QString("support@example.org"));
        QCOMPARE(caption, QString("About..."));
        QCOMPARE(ok, QString("OK"));
        QVERIFY(isDefault);

        // Filled afresh from the program information at every opening.
        qb::ProgramEnvironment.ProgramInfo.Version = "9.9";
        RunAbout(w, [&](qb::TAboutForm* box) { label1 = box->Label1->text(); });
        QCOMPARE(label1, name + " 9.9");
    }

    void AboutBoxIsFixedAndNothingIsClipped() {
        TProgramFolder folder;
        TWindow w(folder);
        // Expected sizes are the design size of 274 by 142 times this scale, rounded; at scale 1.5
        // that is 411 by 213.
        const double s = w->LayoutState.Scale;
        QSize size, minimum, maximum;
        Qt::WindowFlags flags;
        QStringList clipped;
        QString objectName;
        QList<QSize> iconSizes;
        RunAbout(w, [&](qb::TAboutForm* box) {
            objectName = box->objectName();
            iconSizes = box->windowIcon().availableSizes();
            size = box->size();
            minimum = box->minimumSize();
            maximum = box->maximumSize();
            flags = box->windowFlags();
            for (QLabel* l : {box->Label1, box->Label2, box->Label3, box->Label4, box->Label7}) {
                const QFontMetrics fm(l->font());
                // A label counts as clipped when its text is wider than the label or its font is
                // taller than it.
                if (fm.horizontalAdvance(l->text()) > l->width() || fm.height() > l->height())
                    clipped << l->objectName();
                if (!box->rect().contains(l->geometry())) clipped << l->objectName() + " outside";
            }
            const QPushButton* b = box->BitBtn1;
            // The button needs room for its text plus the width of its icon.
            if (QFontMetrics(b->font()).horizontalAdvance(b->text()) + b->iconSize().width() > b->width())
                clipped << "BitBtn1";
            // The button is also flagged when it overlaps the support label.
            if (!box->rect().contains(b->geometry()) || b->geometry().intersects(box->Label7->geometry()))
                clipped << "BitBtn1 placement";
        });
        QCOMPARE(objectName, QString("AboutForm"));
        QCOMPARE(size, QSize(qRound(274 * s), qRound(142 * s)));
        // A minimum and maximum equal to the size mean the box cannot be resized.
        QCOMPARE(minimum, size);
        QCOMPARE(maximum, size);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));
        // The program's own picture, built into the executable (not the drawn stand-in).
        QCOMPARE(iconSizes, QList<QSize>{QSize(64, 64)});
    }

    void AboutBoxKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
        // A letter has no binding, so the box must stay open and OK must not be clicked.
        QTest::newRow("a letter") << int(Qt::Key_A) << false;
    }
    void AboutBoxKeys() {
        QFETCH(int, key);
        QFETCH(bool, closes);
        TProgramFolder folder;
        TWindow w(folder);
        int okClicks = 0;
        const TAboutRun run = RunAbout(w, [&](qb::TAboutForm* box) {
            // This is connected inside the action because the button exists only while the box is
            // shown.
            QObject::connect(box->BitBtn1, &QPushButton::clicked, [&] { ++okClicks; });
            QTest::keyClick(KeyTarget(box), Qt::Key(key));
        });
        QVERIFY(run.Shown);
        QCOMPARE(run.ClosedByAction, closes);
        if (closes) {
            QCOMPARE(okClicks, 1);  // through the OK button, as a click on it
            QCOMPARE(run.Result, int(QDialog::Accepted));
        }
        // No key, including the closing ones, opens anything through the shell.
        QVERIFY(w.Shell.Opened.empty());
        // Esc in the box is not an abort request for the main window.
        QVERIFY(!w->AbortRequested);
    }

    void AboutBoxLinks_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("target");
        // The support label uses a capitalised Subject field and its own subject text, unlike the
        // bug-report and feedback mails.
        QTest::newRow("support address") << "Label7"
                                         << "mailto:Quillbatch Support <support@example.org>"
                                            "?Subject=A note about Quillbatch 1.0";
        QTest::newRow("home page") << "Label3" << "https://example.org/qb";
    }
    void AboutBoxLinks() {
        QFETCH(QString, label);
        QFETCH(QString, target);
        TProgramFolder folder;
        TWindow w(folder);
        bool hand = false;
        const TAboutRun run = RunAbout(w, [&](qb::TAboutForm* box) {
            auto* l = box->findChild<QLabel*>(label);
            // The pointing-hand cursor is how the label shows that it is a link.
            hand = l->cursor().shape() == Qt::PointingHandCursor;
            QTest::mouseClick(l, Qt::LeftButton);
            // Clicks elsewhere open nothing.
            QTest::mouseClick(box->Label1, Qt::LeftButton);
            QTest::mouseClick(box->Label2, Qt::LeftButton);
        });
        QVERIFY(run.Shown);
        QVERIFY(hand);
        // Exactly one opening is expected, from the clicked label; the clicks on Label1 and Label2
        // add none.
        QCOMPARE(w.Shell.Opened, std::vector<std::string>{target.toStdString()});
        QVERIFY(!run.ClosedByAction);  // the box stays open
    }

    void BugReportMail_data() {
        QTest::addColumn<QString>("setup");  // what becomes of the fixture's bugreport.txt
        QTest::addColumn<QString>("body");   // before the operating-system block
        // The fixture's template has two lines, and each line break becomes %0d%0a.
        QTest::newRow("fixture template") << "keep" << "What happened:%0d%0aSteps:%0d%0a";
        QTest::newRow("template removed") << "remove" << "";
        // A directory where the template should be gives an empty body, the same as a missing
        // file.
        QTest::newRow("a folder in its place") << "folder" << "";
        // & and % pass through as they are, and a final break is added although the file lacks
        // one: "a & b\n100% sure" becomes "a & b%0d%0a100% sure%0d%0a".
        QTest::newRow("& and % kept, no final break") << "special" << "a & b%0d%0a100% sure%0d%0a";
    }
    void BugReportMail() {
        QFETCH(QString, setup);
        QFETCH(QString, body);
        TProgramFolder folder;
        const std::string path = folder.ProgramDir + "bugreport.txt";
        // Every setup other than keep starts from a removed template, so the folder and special
        // rows build on this step.
        if (setup != "keep") std::filesystem::remove(path);
        if (setup == "folder") std::filesystem::create_directory(path);
        if (setup == "special") WriteFile(path, "a & b\n100% sure");
        TWindow w(folder);
        // On Linux the description always has at least the kernel part.
        QVERIFY(!qb::GetSystemVersion().empty());
        w->Reportbug1->trigger();
        QCOMPARE(w.Shell.Opened, std::vector<std::string>{BugReportStart + body.toStdString() + OsBlock()});
        // A missing or odd template never raises a question.
        QVERIFY(w.Prompts.Asked.empty());
    }

    void FeedbackMail_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("body");
        QTest::newRow("fixture template") << "keep" << "Idea:%0d%0a";
        QTest::newRow("template removed") << "remove" << "";
        // An empty file gives an empty body, the same as no file.
        QTest::newRow("empty template") << "empty" << "";
        // Lone carriage returns count as line breaks and the empty line between them is kept, so
        // "Want:\r\rNow:\r" yields three %0d%0a.
        QTest::newRow("blank lines count") << "blank" << "Want:%0d%0a%0d%0aNow:%0d%0a";
    }
    void FeedbackMail() {
        QFETCH(QString, setup);
        QFETCH(QString, body);
        TProgramFolder folder;
        const std::string path = folder.ProgramDir + "suggestion.txt";
        if (setup == "remove") std::filesystem::remove(path);
        if (setup == "empty") WriteFile(path, "");
        if (setup == "blank") WriteFile(path, "Want:\r\rNow:\r");
        TWindow w(folder);
        w->SendFeedback1->trigger();
        // No operating-system block here, only the template.
        QCOMPARE(w.Shell.Opened, std::vector<std::string>{FeedbackStart + body.toStdString()});
    }

    void HelpWithoutItsFileDoesNothing() {
        TProgramFolder folder;
        // The help folder without the manual inside it must leave Help disabled.
        std::filesystem::create_directories(folder.ProgramDir + "help");  // the folder alone is not enough
        TWindow w(folder);
        w->activateWindow();
        // The window must be active for the Ctrl+H shortcut below to reach it.
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        QVERIFY(!w->Help->isEnabled());
        QVERIFY(!w->Help1->isVisible());
        // Running the disabled command directly must also open nothing, not only the menu item and
        // the shortcut.
        qb::TMainForm::RunCommand(w->Help);
        w->Memo2->setFocus();
        QTest::keyClick(w->Memo2, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(w.Shell.Opened.empty());
    }

    void HelpOpensTheManual() {
        TProgramFolder folder;
        const std::string manual = folder.ProgramDir + "help/quillbatch.html";
        WriteFile(manual, "<html><body>Manual</body></html>");
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        QVERIFY(w->Help->isEnabled());
        QVERIFY(w->Help1->isVisible());
        w->Help1->trigger();
        w->Memo2->setFocus();
        QTest::keyClick(w->Memo2, Qt::Key_H, Qt::ControlModifier);
        // Two openings are expected, one from the menu item and one from Ctrl+H, both of the
        // manual's path as written.
        QCOMPARE(w.Shell.Opened, (std::vector<std::string>{manual, manual}));
    }

    void VisitHomepageOpensTheAddress() {
        TProgramFolder folder;
        TWindow w(folder);
        w->Visittheprogramwebpage1->trigger();
        QCOMPARE(w.Shell.Opened, std::vector<std::string>{"https://example.org/qb"});
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with each _data slot
// feeding rows to the slot of the same name.
QTEST_MAIN(TSupportTest)
#include "tst_support.moc"
