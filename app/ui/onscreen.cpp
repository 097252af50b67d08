// The window on a screen: at the first start and whenever stored bounds
// would leave it where it cannot be reached (a monitor since unplugged, a
// large font at a small resolution), it is put inside the screen's free area;
// its minimum size never asks for more than that area.

#include "app/layout.h"
#include "app/ui/tmainform.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace qb {

namespace {

TRect R(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

QSize TMainForm::AvailableClientSize() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    // The frame the window manager puts around the window takes its share.
    return screen->availableGeometry().size() - (frameGeometry().size() - size());
}

void TMainForm::KeepOnScreen(bool storedBounds) {
    std::vector<TRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) areas.push_back(R(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) areas.push_back(R(screen->availableGeometry()));
    const QRect frame = frameGeometry();
    const TRect fit = WindowOnScreen(R(frame), areas.data(), static_cast<int>(areas.size()), storedBounds);
    if (fit.Left == frame.x() && fit.Top == frame.y() && fit.Width == frame.width() && fit.Height == frame.height())
        return;
    const QSize margins = frame.size() - size();
    resize(fit.Width - margins.width(), fit.Height - margins.height());
    move(fit.Left, fit.Top);
}

}  // namespace qb
