// The options the command's --help names are the options its documents
// name: the manual's option table, the manual page and docs/batch.md. A new
// option cannot be left out of one of them unnoticed.

#include "batchfixture.h"

#include <fstream>
#include <regex>
#include <set>

using namespace qbclitest;

namespace {

std::string Source(const std::string& path) {
    std::ifstream in(std::string(QB_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "--name" for each option line of --help ("  -E, --regex ...", "      --mask=MASK ...").
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    const std::regex line("^  (?:-[A-Za-z0-9], )?    ?(--[a-z0-9-]+)|^  -[A-Za-z0-9], (--[a-z0-9-]+)");
    std::istringstream in(help);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) options.insert(m[1].matched ? m[1].str() : m[2].str());
    }
    return options;
}

}  // namespace

TEST_F(BatchCommand, EveryOptionOfTheHelpIsDocumented) {
    const TRun help = Run({"--help"}, false);
    ASSERT_EQ(help.Status, 0) << help.Err;
    const std::set<std::string> options = HelpOptions(help.Out);
    // Tab completion takes every line that begins with a dash for an option:
    // a description's line must not begin with one.
    std::istringstream lines(help.Out);
    for (std::string l; std::getline(lines, l);) {
        const std::size_t first = l.find_first_not_of(' ');
        if (first != std::string::npos && l[first] == '-')
            EXPECT_TRUE(first == 2 || first == 6) << "a description's line begins with an option: " << l;
    }
    // The parse itself: a handful that every version has.
    for (const char* known : {"--mask", "--regex", "--jobs", "--color", "--help", "--version"})
        ASSERT_TRUE(options.count(known)) << known << " not found in --help:\n" << help.Out;

    std::string manual = Source("help/quillbatch.html");
    const std::size_t table = manual.find("<h2 id=\"batch\">");
    ASSERT_NE(table, std::string::npos);
    manual = manual.substr(table, manual.find("</table>", table) - table);
    const std::string page = Source("man/quillbatch-batch.1"), batch = Source("docs/batch.md");
    ASSERT_FALSE(page.empty() || batch.empty());
    // The whole option, not the start of a longer one ("--names" in "--names-only").
    auto names = [](const std::string& text, const std::string& option) {
        return std::regex_search(text, std::regex(option + "(?![a-z0-9-]|\\\\-)"));
    };
    for (const std::string& o : options) {
        EXPECT_TRUE(names(manual, o)) << o << " is not in the manual's option table";
        EXPECT_TRUE(names(page, std::regex_replace(o, std::regex("-"), "\\\\-"))) << o << " is not in the manual page";
        EXPECT_TRUE(names(batch, o)) << o << " is not in docs/batch.md";
    }
}
