/*
 * Turns press, move and release on the splitter into the window's Panel2 handlers, each run
 * through Guarded; a move counts only while a drag is under way.
 */
#include "app/ui/splittermouse.h"

#include "app/ui/tmainform.h"

#include <QMouseEvent>

namespace qb {

TSplitterMouse::TSplitterMouse(TMainForm* form) : QObject(form), FForm(form) {}

bool TSplitterMouse::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    TMainForm* form = FForm;
    if (type == QEvent::MouseButtonPress)
        TMainForm::Guarded([&] { form->Panel2MouseDown(at.x(), at.y()); });
    else if (type == QEvent::MouseButtonRelease)
        TMainForm::Guarded([&] { form->Panel2MouseUp(at.x(), at.y()); });
    else if (form->LayoutState.Dragging)
        TMainForm::Guarded([&] { form->Panel2MouseMove(at.x(), at.y()); });
    // All three mouse event types are consumed, even an ignored move, so the splitter frame itself
    // never acts on them.
    return true;
}

}  // namespace qb
