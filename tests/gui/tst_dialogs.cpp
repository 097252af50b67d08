// The desktop's save and font dialogs as the program opens them: the filter
// names as the program gives them, columns that can be read, and nothing
// left behind in the user's config folder.

#include "support/fixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <functional>

using namespace qbtest;

namespace {

// The user's config folder for this run; set before Qt looks it up.
QTemporaryDir* UserConfig = nullptr;

// Runs check on the modal dialog once it is up, then presses the button.
template <class D>
void WhenShown(QObject* context, std::function<void(D*)> check, QDialogButtonBox::StandardButton press) {
    // The zero-delay timer fires only once an event loop runs again, and the next one to run is
    // the dialog's own modal loop; so this must be queued before the call that opens the dialog,
    // and the check then sees that dialog.
    QTimer::singleShot(0, context, [=] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // A failed QVERIFY returns from this lambda, so the check and the button press below are
        // skipped.
        QVERIFY(dialog);
        check(dialog);
        // The template keyword is needed because the type of dialog depends on D.
        auto* buttons = dialog->template findChild<QDialogButtonBox*>();
        QVERIFY(buttons && buttons->button(press));
        buttons->button(press)->click();
    });
}

// The second name holds parentheses of its own; the test at the end of the save-dialog case
// expects only the last group to be dropped from the text shown, so "Text files (*.txt, *.html)
// (*.txt *.htm*)" appears as "Text files (*.txt, *.html)".
const QStringList WindowFilters{"All files (*)", "Text files (*.txt, *.html) (*.txt *.htm*)"};

// Lists every entry under folder, hidden ones and those in subfolders included, as paths relative
// to folder; sorting makes the comparison independent of the iteration order, e.g. {"quillbatch",
// "quillbatch/settings.ini"}.
QStringList Files(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace

class TDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Two files and one subfolder make the three rows waited for below; the long name widens the
    // name column's content hint.
    void SaveDialogShowsFilterNamesAndReadableColumns() {
        TProgramFolder folder;
        WriteFile(folder.DataDir + "a-page-with-a-rather-long-name.html", "<p>");
        WriteFile(folder.DataDir + "notes.txt", "n");
        std::filesystem::create_directories(folder.DataDir + "sub");
        QWidget parent;
        QStringList shownFilters;
        WhenShown<QFileDialog>(
            this,
            [&](QFileDialog* dialog) {
                auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
                QVERIFY(types);
                // The texts are kept and compared only after the dialog has closed, once
                // GetSaveFileName has returned.
                for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
                QCOMPARE(dialog->nameFilters(), WindowFilters);  // the patterns still filter

                auto* model = dialog->findChild<QFileSystemModel*>();
                auto* view = dialog->findChild<QTreeView*>("treeView");
                QVERIFY(model && view);
                const QModelIndex root = view->rootIndex();
                // The file-system model fills in its rows asynchronously; the size hints only
                // count rows already listed.
                QVERIFY(QTest::qWaitFor([&] { return model->rowCount(root) == 3; }));
                // Lets the view finish laying out its columns for the rows that just arrived.
                QApplication::processEvents();
                QHeaderView* header = view->header();
                const QAbstractItemView* contents = view;
                for (int c = 0; c < header->count(); ++c) {
                    if (header->isSectionHidden(c)) continue;
                    const QString name = model->headerData(c, Qt::Horizontal).toString();
                    // Each visible column must be at least as wide as its title and as its widest
                    // entry; the message names the column and both widths.
                    QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(name + " title cut"));
                    QVERIFY2(header->sectionSize(c) >= contents->sizeHintForColumn(c),
                             qPrintable(name + QString(" cut: %1 < %2").arg(header->sectionSize(c)).arg(contents->sizeHintForColumn(c))));
                }
                // The columns together must fit the viewport, so none needs horizontal scrolling
                // to be read.
                QVERIFY2(header->length() <= view->viewport()->width(),
                         qPrintable(QString("columns %1 wide in %2").arg(header->length()).arg(view->viewport()->width())));
            },
            QDialogButtonBox::Cancel);
        qb::TDesktopDialogs dialogs;
        const qb::TSaveDialogRequest request{"Save", QString::fromStdString(folder.DataDir), WindowFilters};
        // Cancel is pressed by the queued check, so no file name comes back.
        QVERIFY(!dialogs.GetSaveFileName(&parent, request));
        QCOMPARE(shownFilters, (QStringList{"All files", "Text files (*.txt, *.html)"}));
    }

    // Both dialogs, opened from the window; the config folder then holds the
    // program's settings file and nothing else.
    void NothingButTheSettingsFileInTheConfigFolder() {
        TProgramFolder folder;
        const QString config = UserConfig->path();
        // The settings file starts empty, so the final check can tell that the program wrote to
        // it.
        WriteFile(config.toStdString() + "/quillbatch/settings.ini", "");
        qb::TScriptedPrompts prompts;
        // Every question the form asks is answered Yes.
        prompts.Fallback = qb::AnswerYes;
        qb::TMainFormEnvironment env;
        env.Prompts = &prompts;
        env.ExecutablePath = folder.ExePath();
        env.StartFolder = folder.DataDir;
        {
            // The form lives only in this block; its destruction at the closing brace is the
            // program's exit.
            qb::TMainForm form(env);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTest::keyClicks(form.Memo2, "text");
            const QString target = QString::fromStdString(folder.DataDir + "saved.txt");
            // Queued before SaveAsExecute, which does not return until the modal dialog closes.
            WhenShown<QFileDialog>(this, [&](QFileDialog* d) { d->selectFile(target); }, QDialogButtonBox::Save);
            form.SaveAsExecute();
            QCOMPARE(ReadFile(target.toStdString()), std::string("text"));
            WhenShown<QFontDialog>(this, [](QFontDialog*) {}, QDialogButtonBox::Ok);
            form.ChangeFontExecute();
            // With nothing left unsaved, closing the form does not ask about the text.
            form.Modified = false;
            prompts.Fallback = qb::AnswerYes;  // "Exit the program?"
        }
        // Checked after the form is gone: no other file or folder was created in the config
        // folder.
        QCOMPARE(Files(config), (QStringList{"quillbatch", "quillbatch/settings.ini"}));
        QVERIFY(!ReadFile(config.toStdString() + "/quillbatch/settings.ini").empty());  // written at exit
    }
};

int main(int argc, char** argv) {
    QTemporaryDir config;
    UserConfig = &config;
    // Set before QApplication exists, so Qt's config location resolves into the temporary folder;
    // config is declared first and so is removed only after app is destroyed.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
