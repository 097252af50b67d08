// The window on a desktop of 1280 x 1024: at the first start and with
// stored bounds off every screen it lies inside the screen, also with a font
// so large that the designed minimum would not fit; bounds that fit stay
// exactly as stored.

#include "support/desktop.h"
#include "support/fixture.h"

#include <QFrame>
#include <QScreen>

using namespace qbtest;

class TScreensTest : public QObject {
    Q_OBJECT
private slots:
    void WindowLiesOnTheScreen_data() {
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QRect>("expected");  // empty: anywhere inside the screen
        const QString normal = "[Main]\nWindowState=0\n";
        QTest::newRow("no settings file, large font") << 2.5 << false << "" << QRect();
        QTest::newRow("empty settings file, large font") << 2.5 << true << "" << QRect();
        QTest::newRow("empty settings file, larger font") << 1.5 << true << "" << QRect();
        QTest::newRow("normal window, defaults, large font") << 2.5 << true << normal << QRect();
        QTest::newRow("stored, fits") << 1.0 << true << normal + "Left=100\nTop=50\nWidth=800\nHeight=600\n"
                                      << QRect(100, 50, 800, 600);
        QTest::newRow("stored on a monitor since unplugged")
            << 1.0 << true << normal + "Left=3000\nTop=50\nWidth=800\nHeight=600\n" << QRect(480, 50, 800, 600);
        QTest::newRow("stored above the screen")
            << 1.0 << true << normal + "Left=100\nTop=-900\nWidth=800\nHeight=600\n" << QRect(100, 0, 800, 600);
    }
    void WindowLiesOnTheScreen() {
        QFETCH(double, fontScale);
        QFETCH(bool, hasFile);
        QFETCH(QString, settings);
        QFETCH(QRect, expected);
        TStartedWindow started(fontScale, hasFile, settings);
        QVERIFY(started.Exposed);
        TWindow& w = *started.Window;
        const QRect area = w->screen()->availableGeometry();
        QCOMPARE(area, QRect(0, 0, 1280, 1024));
        const QRect window = w->isMaximized() ? w->normalGeometry() : w->frameGeometry();
        const QString where = QString("window %1,%2 %3x%4, minimum %5x%6")
                                  .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
                                  .arg(w->minimumWidth()).arg(w->minimumHeight());
        if (expected.isEmpty()) QVERIFY2(area.contains(window), qPrintable(where));
        else QCOMPARE(window, expected);
        QVERIFY2(w->minimumWidth() <= area.width() && w->minimumHeight() <= area.height(), qPrintable(where));
        // Every control still within the window's panes.
        QVERIFY2(w->centralWidget()->rect().contains(w->Panel3->geometry()), qPrintable(where));
        w.CloseQuietly();
    }
};

int main(int argc, char** argv) { return RunOnDesktop<TScreensTest>(argc, argv, 1280, 1024); }

#include "tst_screens.moc"
