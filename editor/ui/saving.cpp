// Saving the editor's text.

#include "app/ui/tmainform.h"

namespace qb {

void TMainForm::Memo2Change() {}
void TMainForm::SaveExecute() {}
void TMainForm::SpeedButton1Click() {}
void TMainForm::SaveAsExecute() {}

}  // namespace qb
