// Remembering the window's options, texts, font, geometry and folder.

#include "app/ui/tmainform.h"

namespace qb {

void TMainForm::FormShow() {
    ReadProgramInfo();
    FormResize();
    if (!AutoScanSuppressed) RunCommand(Scan);
    UpdateCaption();
    AutoScanSuppressed = false;
}

void TMainForm::FormHide() {}

}  // namespace qb
