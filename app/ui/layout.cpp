// Laying the window out for its size and the splitter's position.

#include "app/ui/tmainform.h"

namespace qb {

void TMainForm::FormResize() {}
void TMainForm::Panel2MouseDown(int, int) {}
void TMainForm::Panel2MouseMove(int, int) {}
void TMainForm::Panel2MouseUp(int, int) {}

}  // namespace qb
