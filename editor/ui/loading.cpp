// Loading a file of the list into the editor.

#include "app/ui/tmainform.h"

namespace qb {

bool TMainForm::LoadDocument(int) { return false; }
void TMainForm::LoadExecute() {}
void TMainForm::Edit7Change() {}
void TMainForm::ShowCurrentFileLabel() {}

}  // namespace qb
