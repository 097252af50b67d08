// Help, home page, About box and the feedback mails.

#include "app/ui/tmainform.h"

namespace qb {

void TMainForm::HelpExecute() {}
void TMainForm::Visittheprogramwebpage1Click() {}
void TMainForm::AboutExecute() {}
void TMainForm::Reportbug1Click() {}
void TMainForm::SendFeedback1Click() {}

}  // namespace qb
