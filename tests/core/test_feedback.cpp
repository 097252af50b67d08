/*
 * Checks the helpers that turn a text template into mailto links: splitting raw bytes into lines,
 * reading a template file, and composing bug report, feedback and support note links from
 * TProgramInfo. Each body line ends with %0d%0a, a bug report adds a system section when an
 * operating system is given, and no character other than line breaks is escaped.
 */
#include "support/feedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// The bug report and support note links use the fourth field's address and "Support", and feedback
// uses the fifth's and "General".
const TProgramInfo Info{"Quillbatch", "1.0", "https://q.example/", "help@q.example", "hi@q.example"};
const std::string BugPrefix = "mailto:Quillbatch Support <help@q.example>?subject=Bug report for Quillbatch 1.0&body=";

class TemplateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep the folders of parallel runs and tests apart; removing
        // first clears what a killed run left behind.
        Dir = fs::temp_directory_path() /
              ("qb_feedback_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (Dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path Dir;
};

}  // namespace

// CR, LF and CRLF each end one line, while LF followed by CR is two breaks; a final break adds no
// empty line, a NUL ends the text, and spaces and tabs are kept.
TEST(SplitTemplateLines, BreaksAndEnd) {
    using L = std::vector<std::string>;
    const struct {
        std::string Bytes;
        L Expected;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\rB\nC\r\n\r\nD", {"A", "B", "C", "", "D"}},
        {"A\n\rB", {"A", "", "B"}},  // LF CR is two breaks
        {"A\r\r\n", {"A", ""}},
        {"\n", {""}},
        {"\r\n\n", {"", ""}},
        {"\n\nA", {"", "", "A"}},
        {std::string("A\nB\0C\nD", 7), {"A", "B"}},
        {std::string("\0A", 2), {}},
        {" x \t", {" x \t"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTemplateLines(c.Bytes), c.Expected) << '"' << c.Bytes << '"';
}

// A missing file and a folder both yield no lines, the same as an empty file.
TEST_F(TemplateFiles, ReadsLinesOrNothing) {
    EXPECT_EQ(ReadTemplateLines(Write("t.txt", "What happened:\r\n\r\nSteps:\n1.\n")),
              (std::vector<std::string>{"What happened:", "", "Steps:", "1."}));
    EXPECT_TRUE(ReadTemplateLines(Write("empty.txt", "")).empty());
    EXPECT_TRUE(ReadTemplateLines((Dir / "missing.txt").string()).empty());
    EXPECT_TRUE(ReadTemplateLines(Dir.string()).empty());  // a folder cannot be read as a file
}

TEST_F(TemplateFiles, FinalLineBreakMakesNoDifference) {
    const auto with = ReadTemplateLines(Write("with.txt", "A\r\nB\r\n"));
    const auto without = ReadTemplateLines(Write("without.txt", "A\r\nB"));
    EXPECT_EQ(BugReportUrl(Info, with, "D"), BugReportUrl(Info, without, "D"));
    EXPECT_EQ(FeedbackUrl(Info, with), FeedbackUrl(Info, without));
    EXPECT_EQ(FeedbackUrl(Info, with),
              "mailto:Quillbatch General <hi@q.example>?subject=Suggestion about Quillbatch 1.0&body=A%0d%0aB%0d%0a");
}

// For {"A","B"} and "D" the body is each line plus %0d%0a, two more breaks, "---", a break,
// "Operating system: D" and a final break. An empty OS drops the whole section, and no lines with
// no OS gives an empty body.
TEST(BugReportUrl, BodyIsTemplateThenSystem) {
    const struct {
        const char* What;
        std::vector<std::string> Lines;
        std::string Os;
        std::string Body;
    } cases[] = {
        {"template and system", {"A", "B"}, "D", "A%0d%0aB%0d%0a%0d%0a%0d%0a---%0d%0aOperating system: D%0d%0a"},
        {"no template", {}, "Debian 12, Linux 6.1 x86_64",
         "%0d%0a%0d%0a---%0d%0aOperating system: Debian 12, Linux 6.1 x86_64%0d%0a"},
        {"no system", {"A", "B"}, "", "A%0d%0aB%0d%0a"},
        {"empty lines count", {"", "A", ""}, "", "%0d%0aA%0d%0a%0d%0a"},
        {"nothing", {}, "", ""},
        {"nothing escaped", {"x & y?", "100% #1 <a@b>"}, "R&D %20",
         "x & y?%0d%0a100% #1 <a@b>%0d%0a%0d%0a%0d%0a---%0d%0aOperating system: R&D %20%0d%0a"},
    };
    for (const auto& c : cases) EXPECT_EQ(BugReportUrl(Info, c.Lines, c.Os), BugPrefix + c.Body) << c.What;
}

// SupportNoteUrl has no body and spells its key "Subject".
TEST(MailUrls, FeedbackAndSupportNote) {
    EXPECT_EQ(FeedbackUrl(Info, {"Idea:", "", "a&b"}),
              "mailto:Quillbatch General <hi@q.example>?subject=Suggestion about Quillbatch 1.0"
              "&body=Idea:%0d%0a%0d%0aa&b%0d%0a");
    EXPECT_EQ(FeedbackUrl(Info, {}),
              "mailto:Quillbatch General <hi@q.example>?subject=Suggestion about Quillbatch 1.0&body=");
    EXPECT_EQ(SupportNoteUrl(Info), "mailto:Quillbatch Support <help@q.example>?Subject=A note about Quillbatch 1.0");
}

// Empty fields leave their places blank, as in "mailto: Support <>", rather than failing.
TEST(MailUrls, EmptyProgramInfoStillComposes) {
    const TProgramInfo none;
    EXPECT_EQ(BugReportUrl(none, {}, ""), "mailto: Support <>?subject=Bug report for  &body=");
    EXPECT_EQ(FeedbackUrl(none, {"A"}), "mailto: General <>?subject=Suggestion about  &body=A%0d%0a");
    EXPECT_EQ(SupportNoteUrl(none), "mailto: Support <>?Subject=A note about  ");
}
