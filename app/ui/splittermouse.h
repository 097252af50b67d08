#pragma once
// Hands the splitter's mouse events to the window's Panel2 handlers.

#include <QObject>

namespace qb {

class TMainForm;

// Install on Panel2. A move is passed on only while a drag is under way; Qt
// keeps sending the moves to the splitter while a button is held, also when
// the pointer has left it.
class TSplitterMouse : public QObject {
public:
    explicit TSplitterMouse(TMainForm* form);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm* FForm;
};

}  // namespace qb
