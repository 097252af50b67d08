/*
 * Builds the mailto: links for the bug report, the feedback mail and the About box's support note.
 * Each one shares the head MailUrl writes: the recipient shown as program name plus a role, then
 * the subject with the program's name and version added to its end. The body is the template lines
 * from SplitTemplateLines or ReadTemplateLines, each ended by an encoded CR LF in MailBody.
 */
#include "support/feedback.h"

#include <fstream>

namespace qb {

namespace {

constexpr std::string_view LineEnd = "%0d%0a";

std::string MailUrl(std::string_view recipientName, std::string_view email, std::string_view subjectKey,
                    std::string_view subject, const TProgramInfo& info) {
    std::string url = "mailto:";
    // Gives e.g. "mailto:NAME Support <ADDRESS>?subject=Bug report for NAME VERSION"; the subject
    // text passed in ends with a blank so that the program's name follows it.
    url.append(info.Name).append(" ").append(recipientName).append(" <").append(email);
    url.append(">?").append(subjectKey).append("=").append(subject);
    url.append(info.Name).append(" ").append(info.Version);
    return url;
}

}  // namespace

std::vector<std::string> SplitTemplateLines(std::string_view bytes) {
    // Without a zero byte, find gives npos and substr keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(bytes.substr(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines, not three.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // After a final break start equals the size, so "a\n" gives just "a"; empty input gives no
    // lines.
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

std::vector<std::string> ReadTemplateLines(const std::string& path) {
    try {
        std::ifstream f(path, std::ios::binary);
        if (!f) return {};
        std::string bytes;
        char block[4096];
        // The last read of a short tail fails yet sets gcount, so that tail is still appended
        // before the loop stops at gcount 0.
        while (f.read(block, sizeof block) || f.gcount() > 0)
            bytes.append(block, static_cast<size_t>(f.gcount()));
        if (f.bad()) return {};  // e.g. a folder: opens, but cannot be read
        return SplitTemplateLines(bytes);
    } catch (...) {
        return {};
    }
}

// The last line gets a line end too; no lines gives an empty body.
std::string MailBody(const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) body.append(line).append(LineEnd);
    return body;
}

std::string BugReportUrl(const TProgramInfo& info, std::vector<std::string> templateLines,
                         std::string_view osDescription) {
    // templateLines is taken by value so the block can be appended without changing the caller's
    // lines.
    if (!osDescription.empty()) {
        templateLines.insert(templateLines.end(),
                             {"", "", "---", "Operating system: " + std::string(osDescription)});
    }
    return MailUrl("Support", info.SupportEmail, "subject", "Bug report for ", info) + "&body=" +
           MailBody(templateLines);
}

std::string FeedbackUrl(const TProgramInfo& info, const std::vector<std::string>& lines) {
    return MailUrl("General", info.GeneralEmail, "subject", "Suggestion about ", info) + "&body=" +
           MailBody(lines);
}

std::string SupportNoteUrl(const TProgramInfo& info) {
    return MailUrl("Support", info.SupportEmail, "Subject", "A note about ", info);
}

}  // namespace qb
