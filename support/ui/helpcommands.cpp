// Help, home page, About box and the feedback mails.

#include "app/ui/tmainform.h"
#include "platform/safefile.h"
#include "support/feedback.h"
#include "support/getsystemversion.h"
#include "support/ui/taboutform.h"

namespace qb {

void TMainForm::HelpExecute() { Shell().Open(HelpFilePath); }

void TMainForm::Visittheprogramwebpage1Click() { Shell().Open(ProgramEnvironment.ProgramInfo.Homepage); }

void TMainForm::AboutExecute() {
    // The layout scale makes the box match the main window's sizing; exec() blocks until the box
    // closes.
    TAboutForm box(Shell(), ProgramEnvironment.ProgramInfo, LayoutState.Scale, this);
    box.exec();
}

void TMainForm::Reportbug1Click() {
    const TProgramEnvironment& env = ProgramEnvironment;
    std::vector<std::string> lines;
    // lines stays empty when the template file is absent.
    if (FileExists(env.BugReportTemplatePath)) lines = ReadTemplateLines(env.BugReportTemplatePath);
    // Only the bug report is given the system description; the feedback mail below gets the
    // template lines alone.
    Shell().Open(BugReportUrl(env.ProgramInfo, std::move(lines), GetSystemVersion()));
}

void TMainForm::SendFeedback1Click() {
    const TProgramEnvironment& env = ProgramEnvironment;
    std::vector<std::string> lines;
    if (FileExists(env.SuggestionTemplatePath)) lines = ReadTemplateLines(env.SuggestionTemplatePath);
    // lines is passed as it is here, while the bug report moves its copy.
    Shell().Open(FeedbackUrl(env.ProgramInfo, lines));
}

}  // namespace qb
