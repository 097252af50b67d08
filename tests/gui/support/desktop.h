#pragma once
// A test program's desktop: one offscreen screen of a given size, and the
// application font scaled for one case.

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

#include "support/fixture.h"

#include <memory>

namespace qbtest {

// The application font, scaled for one case and put back afterwards.
class TFontScale {
public:
    explicit TFontScale(double factor) : FSaved(QApplication::font()) {
        QFont f = FSaved;
        f.setPointSizeF(FSaved.pointSizeF() * factor);
        QApplication::setFont(f);
    }
    ~TFontScale() { QApplication::setFont(FSaved); }

private:
    QFont FSaved;
};

// The window as a user first sees it: the font scaled, a settings file
// with text (or none), the window shown and exposed.
struct TStartedWindow {
    TStartedWindow(double fontScale, bool hasSettingsFile, const QString& settings) : Font(fontScale) {
        if (hasSettingsFile) WriteFile(Folder.ConfigDir + "/quillbatch/settings.ini", settings.toStdString());
        Window = std::make_unique<TWindow>(Folder);
        Exposed = QTest::qWaitForWindowExposed(Window->Form.get());
        QApplication::processEvents();
    }
    TFontScale Font;
    TProgramFolder Folder;
    std::unique_ptr<TWindow> Window;
    bool Exposed = false;
};

// Runs the Qt Test object TTest on a desktop of one width x height screen.
template <class TTest>
int RunOnDesktop(int argc, char** argv, int width, int height) {
    QTemporaryDir dir;
    QFile config(dir.filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly)) return 2;
    config.write(QString(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace qbtest
