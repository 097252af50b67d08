#pragma once
// The mailto: links of the bug report, the feedback mail and the About box.
// They go to the desktop's mail program as they are: nothing is escaped.

#include "support/programinfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Lines of a mail template: breaks are CR LF, lone CR or lone LF; a break at
// the very end adds no line; a zero byte ends the text.
std::vector<std::string> SplitTemplateLines(std::string_view bytes);

// The lines of a template file; none when it is missing or cannot be read.
std::vector<std::string> ReadTemplateLines(const std::string& path);

// Every line followed by "%0d%0a".
std::string MailBody(const std::vector<std::string>& lines);

// Bug report to the support address; the template lines are followed by a
// "---" block naming the operating system unless osDescription is empty.
std::string BugReportUrl(const TProgramInfo& info, std::vector<std::string> templateLines,
                         std::string_view osDescription);

// Suggestion to the general address.
std::string FeedbackUrl(const TProgramInfo& info, const std::vector<std::string>& lines);

// The About box's support link: a subject, no body.
std::string SupportNoteUrl(const TProgramInfo& info);

}  // namespace qb
