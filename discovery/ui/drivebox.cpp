// The drive box: mounted volumes, switching the folder list between them.

#include "app/ui/tmainform.h"
#include "discovery/drives.h"

namespace qb {

void TMainForm::BuildDriveList() {}
void TMainForm::ComboBox1Change() {}
void TMainForm::ComboBox1DropDown() {}

}  // namespace qb
