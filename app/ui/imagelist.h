#pragma once
#include <QIcon>

namespace qb {
// The 16 x 16 pictures shared by the commands and menus (index 0 to 16);
// -1 gives no picture.
QIcon ImageListIcon(int index);
// The program's own icon (window, About box, desktop entry).
QIcon ProgramIcon();
}  // namespace qb
