// The program's message boxes show their text as it is: file names may hold
// "<b>", "&" or "<br>" and must not be taken for markup.

#include "support/fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qbtest;

namespace {

struct TShownBox {
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
};

// What the box's own label shows; then closes the box with its first button.
TShownBox TakeBox(QMessageBox* box) {
    // The label is found by its object name "qt_msgbox_label". If no such label exists, the text
    // comes back empty and the format stays AutoText, so the checks in the tests fail instead of
    // dereferencing null.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    TShownBox shown{label ? label->text() : QString(), label ? label->textFormat() : Qt::AutoText};
    // Clicking ends the box's own event loop, so the code under test, waiting in it, returns.
    // Which answer is given does not matter to these tests.
    box->buttons().front()->click();
    return shown;
}

// Runs whenever a message box is up while the code under test waits in it.
void OnEveryBox(QObject* owner, const std::function<void(QMessageBox*)>& handle) {
    // The timer's parent is owner, a local object in each test, so polling stops when that test
    // returns.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [handle] {
        // Every 10 ms the active modal widget is checked and only a message box is handled. A file
        // dialog that is active at that moment is left alone, and each box is taken once because
        // handling it closes it.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) handle(box);
    });
    timer->start(10);
}

}  // namespace

class TMessageBoxesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a box style with text holding markup-like pieces (tags, "<br>", "&amp;", a
    // heading). The title "Title <b>" also carries a tag.
    void QuestionsShowFileNamesAsTheyAre_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("rename question") << int(qb::StyleYesNo)
                                         << "Rename file /w/<b>a</b>.htm to /w/<i>b.htm?";
        QTest::newRow("All question") << int(qb::StyleYesNoCancel)
                                      << "Transform all files? First: /w/a<br>b &amp; c.htm";
        QTest::newRow("error") << int(qb::StyleError) << "Cannot open file /w/<font color=red>x</font>";
        QTest::newRow("error with a choice") << int(qb::StyleErrorYesNo) << "<h1>big</h1>\n\nSave another way?";
    }
    void QuestionsShowFileNamesAsTheyAre() {
        QFETCH(int, style);
        QFETCH(QString, text);
        QObject owner;
        std::vector<TShownBox> shown;
        OnEveryBox(&owner, [&](QMessageBox* box) { shown.push_back(TakeBox(box)); });
        // Ask takes a std::string, so the text goes in as UTF-8. Ask blocks in the box until the
        // polling timer clicks it.
        const std::string bytes = text.toStdString();
        qb::TMessageBoxPrompts().Ask(bytes, "Title <b>", style);
        QCOMPARE(int(shown.size()), 1);
        // PlainText together with the unchanged text means "<b>" or "&amp;" is shown literally
        // rather than rendered.
        QCOMPARE(shown[0].Format, Qt::PlainText);
        QCOMPARE(shown[0].Text, text);
    }

    void SaveDialogWarningShowsTheFolderAsItIs() {
        TProgramFolder folder;
        // DataDir holds no folder of this name, so the dialog must warn, and the warning must
        // quote "<b>gone</b>" verbatim.
        const QString missing = QString::fromStdString(folder.DataDir) + "<b>gone</b>";
        QObject owner;
        std::vector<TShownBox> shown;
        OnEveryBox(&owner, [&](QMessageBox* box) { shown.push_back(TakeBox(box)); });
        // This fires once the save dialog's loop runs. Save on a missing folder brings up the
        // dialog's warning, which the polling timer closes while click() waits; reject() then lets
        // GetSaveFileName return.
        QTimer::singleShot(0, &owner, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(missing + "/x.txt");
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Save));
            buttons->button(QDialogButtonBox::Save)->click();  // waits in the warning
            dialog->reject();
        });
        QWidget parent;
        qb::TDesktopDialogs().GetSaveFileName(
            &parent, {"Save", QString::fromStdString(folder.DataDir), {"All files (*)"}});
        QCOMPARE(int(shown.size()), 1);
        QCOMPARE(shown[0].Format, Qt::PlainText);
        // The warning is expected to begin with the folder path followed by a line break.
        QVERIFY2(shown[0].Text.startsWith(missing + "\n"), qPrintable(shown[0].Text));
    }
};

QTEST_MAIN(TMessageBoxesTest)
#include "tst_messageboxes.moc"
