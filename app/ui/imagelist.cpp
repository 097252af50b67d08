#include "app/ui/imagelist.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyle>

// The pictures of resources/quillbatch.qrc (the program icon) are compiled into
// a static library, and the linker leaves their object out because nothing
// names it. Naming it here, beside the one that uses it, keeps it in
// and registers it before main() runs.
static bool InitProgramResources() {
    Q_INIT_RESOURCE(quillbatch);
    return true;
}
static const bool ProgramResourcesReady = InitProgramResources();

namespace qb {

QIcon ImageListIcon(int index) {
    static const QStyle::StandardPixmap pictures[17] = {
        QStyle::SP_DialogSaveButton,     // 0 save
        QStyle::SP_DriveFDIcon,          // 1 save as
        QStyle::SP_DialogCloseButton,    // 2 exit
        QStyle::SP_DirIcon,              // 3
        QStyle::SP_BrowserReload,        // 4 scan
        QStyle::SP_DirOpenIcon,          // 5
        QStyle::SP_FileIcon,             // 6
        QStyle::SP_FileDialogContentsView,  // 7 view file
        QStyle::SP_ArrowRight,           // 8 transform
        QStyle::SP_MediaSeekBackward,    // 9 previous
        QStyle::SP_MediaSeekForward,     // 10 next
        QStyle::SP_MediaSkipForward,     // 11 all
        QStyle::SP_DialogHelpButton,     // 12 help
        QStyle::SP_BrowserStop,          // 13 abort
        QStyle::SP_DriveNetIcon,         // 14 home page
        QStyle::SP_FileDialogDetailedView,  // 15 font
        QStyle::SP_MessageBoxInformation,   // 16 mail
    };
    if (index < 0 || index > 16) return {};
    return QApplication::style()->standardIcon(pictures[index]);
}

QIcon ProgramIcon() {
    QIcon icon(":/icons/quillbatch.png");
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    // Drawn when the picture is not built in: a quill over a stack of pages.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 90), 1));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(QColor(250 - i * 20, 250 - i * 20, 255));
        p.drawRect(4 + i * 3, 8 - i * 3, 18, 22);
    }
    p.setPen(QPen(QColor(30, 90, 160), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(12, 26, 29, 3);
    return QIcon(pm);
}

}  // namespace qb
