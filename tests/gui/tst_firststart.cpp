// The window as a user first meets it: whatever the settings file holds
// (nothing, no file at all, a splitter or window size that does not fit),
// and at desktop fonts from normal to twice as large, every control is on
// screen with its caption or its picture, and no two controls overlap.

#include "support/desktop.h"
#include "support/fixture.h"

#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace qbtest;

namespace {

QString Describe(const QWidget* w) {
    QString text;
    QDebug(&text) << w->objectName() << w->geometry();
    return text;
}

// The width a button needs for its caption and picture. A push button's
// size hint is no measure: the style makes it at least 80 pixels wide.
int CaptionWidth(const QAbstractButton* b) {
    if (!qobject_cast<const QPushButton*>(b)) return b->sizeHint().width();
    const QStyle* style = b->style();
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return b->fontMetrics().horizontalAdvance(b->text()) + icon + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

// What a control must show to be of use: a caption that fits, or (for a
// button whose caption was dropped) its whole picture.
std::optional<QString> Unreadable(const QWidget* w) {
    if (w->width() <= 0 || w->height() <= 0) return "has no size";
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) {
            if (b->icon().isNull()) return "shows neither caption nor picture";
            if (w->width() < b->iconSize().width() + 4 || w->height() < b->iconSize().height() + 2)
                return "is too small for its picture";
        } else if (w->width() < CaptionWidth(b) || w->height() < b->fontMetrics().height()) {
            return "cuts its caption \"" + b->text() + "\"";
        }
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (!l->text().isEmpty() && (w->width() < l->sizeHint().width() || w->height() < l->fontMetrics().height()))
            return "cuts its text \"" + l->text() + "\"";
    }
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)) {
        if (w->height() < w->fontMetrics().height() + 2) return "is lower than a line of text";
        if (w->width() < 3 * w->fontMetrics().averageCharWidth()) return "is too narrow to type in";
    }
    return std::nullopt;
}

}  // namespace

class TFirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void EveryControlIsVisible_data() {
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QString>("settings");
        const struct {
            const char* Name;
            bool HasFile;
            const char* Text;
        } files[] = {
            {"no settings file", false, ""},
            {"empty settings file", true, ""},  // what the launcher creates on first start
            {"section only", true, "[Main]\n"},
            {"tiny splitter", true, "[Main]\nWindowState=0\nWidth=700\nHeight=500\nSplitBarPosition=12\n"},
            {"collapsed left pane", true, "[Main]\nSplitBarPosition=0\n"},
            {"splitter beyond the window", true, "[Main]\nWindowState=0\nWidth=700\nHeight=500\nSplitBarPosition=5000\n"},
            {"window below the minimum", true, "[Main]\nWindowState=0\nWidth=120\nHeight=90\n"},
            {"path box shown", true, "[Main]\nProcessFilenames=1\nWindowState=0\nWidth=1\nHeight=1\n"},
        };
        for (double scale : {1.0, 1.25, 1.5, 2.0})
            for (const auto& f : files)
                QTest::addRow("%s, font x%.2f", f.Name, scale) << scale << f.HasFile << QString(f.Text);
    }
    void EveryControlIsVisible() {
        QFETCH(double, fontScale);
        QFETCH(bool, hasFile);
        QFETCH(QString, settings);
        TStartedWindow started(fontScale, hasFile, settings);
        QVERIFY(started.Exposed);
        TWindow& w = *started.Window;

        const QRect client = w->centralWidget()->rect();
        const QList<QFrame*> panes{w->Panel1, w->Panel3};
        for (QFrame* pane : panes) QVERIFY2(client.contains(pane->geometry()), qPrintable(Describe(pane)));
        for (QFrame* pane : {w->Panel4, w->Panel5})
            QVERIFY2(w->Panel3->rect().contains(pane->geometry()), qPrintable(Describe(pane)));

        const QList<QList<QWidget*>> byPane{
            {w->ComboBox1, w->DirectoryListBox1, w->Label1, w->Label2, w->Label3, w->Edit1, w->SpeedButton4,
             w->CheckBox4, w->ListBox1},
            {w->CheckBox1, w->Edit2, w->Label4, w->Edit3, w->CheckBox2, w->Edit4, w->Label5, w->Edit5, w->CheckBox5,
             w->CheckBox6, w->CheckBox3, w->BitBtn2, w->BitBtn1, w->BitBtn4, w->BitBtn3, w->BitBtn5},
            {w->Edit7, w->Label6, w->SpeedButton1, w->SpeedButton2, w->CheckBox7, w->CheckBox8, w->SpeedButton5,
             w->SpeedButton3, w->Memo2},
        };
        for (const QList<QWidget*>& controls : byPane) {
            QList<QWidget*> shown;
            for (QWidget* c : controls) {
                // The file label is there to be covered by the path box.
                if (!c->isVisible() || (c == w->Label6 && w->Edit7->isVisible())) continue;
                const QString name = Describe(c);
                QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(name + " sticks out of its pane"));
                if (std::optional<QString> fault = Unreadable(c)) QFAIL(qPrintable(name + " " + *fault));
                shown << c;
            }
            for (int i = 0; i < shown.size(); ++i)
                for (int j = i + 1; j < shown.size(); ++j)
                    QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                             qPrintable(Describe(shown[i]) + " overlaps " + Describe(shown[j])));
        }
        // The label of the current folder and the file list have room to show something.
        QVERIFY(w->ListBox1->height() >= 3 * w->ListBox1->fontMetrics().height());
        QVERIFY(w->Memo2->height() >= 3 * w->Memo2->fontMetrics().height());
        // None of these stores the window's place: it lies on the screen, also
        // where the font makes the designed minimum larger than the screen,
        // and so does its normal size when it is maximized.
        const QRect area = w->screen()->availableGeometry();
        const QString where = QString("window %1,%2 %3x%4, minimum %5x%6, screen %7x%8")
                                  .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                                  .arg(w->minimumWidth()).arg(w->minimumHeight())
                                  .arg(area.width()).arg(area.height());
        QVERIFY2(area.contains(w->frameGeometry()), qPrintable(where));
        QVERIFY2(area.contains(w->normalGeometry()) || w->normalGeometry().isEmpty(), qPrintable(where));
        QVERIFY2(w->minimumWidth() <= area.width() && w->minimumHeight() <= area.height(), qPrintable(where));
    }

    // Ctrl+A and Ctrl+V are the window's commands also in a text box; the
    // boxes and the manual name the keys that paste and select all there,
    // and those keys do.
    void TextBoxesNameTheirPasteKeys() {
        TProgramFolder folder;
        TWindow w(folder);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form.get()));
        for (QLineEdit* box : {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5, w->Edit7})
            QVERIFY2(box->toolTip().contains("Shift+Insert") && box->toolTip().contains("Ctrl+V"),
                     qPrintable(box->objectName()));

        QApplication::clipboard()->setText("pasted");
        w->Memo2->setFocus();
        QTest::keyClick(w->Memo2, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w->Memo2->toPlainText(), QString("pasted"));
        w->Edit2->setFocus();
        QTest::keyClick(w->Edit2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->Edit2->text(), QString());  // View File ran instead
        QTest::keyClick(w->Edit2, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w->Edit2->text(), QString("pasted"));

        // The manual's list of keys says the same.
        QFile manual(qEnvironmentVariable("QB_SOURCE_DIR") + "/help/quillbatch.html");
        QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(manual.fileName()));
        const QString html = QString::fromUtf8(manual.readAll());
        const QString keys = html.mid(html.indexOf("id=\"keys\""));
        const QString keysTable = keys.left(keys.indexOf("</table>"));
        QVERIFY(keysTable.contains("<kbd>Shift</kbd>+<kbd>Insert</kbd></td><td>Paste"));
        QVERIFY(keysTable.contains("right-click menu"));
        QVERIFY(keysTable.contains("it does not paste there"));
        QVERIFY(keysTable.contains("it does not select all there"));
    }
};

// A desktop large enough for the window's minimum size at twice the font.
int main(int argc, char** argv) { return RunOnDesktop<TFirstStartTest>(argc, argv, 2560, 1600); }

#include "tst_firststart.moc"
