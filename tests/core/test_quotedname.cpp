#include "platform/quotedname.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qb;

namespace {

struct TNameCase {
    const char* Name;
    const char* Shell;  // as `ls --quoting-style=shell-escape` prints it
    const char* Diff;   // as git writes it in a diff header
};

// Names the shell and diff readers get wrong unquoted, and ordinary names
// (spaces, quotes, UTF-8) that print as they are.
const TNameCase NameCases[] = {
    {"plain.htm", "plain.htm", "plain.htm"},
    {"a b", "a b", "a b"},
    {"it's", "it's", "it's"},
    {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
    {"q\"x", "q\"x", "\"q\\\"x\""},
    {"a\\b", "a\\b", "\"a\\\\b\""},
    {"a\nb", "'a'$'\\n''b'", "\"a\\nb\""},
    {"a\tb", "'a'$'\\t''b'", "\"a\\tb\""},
    {"a\033b", "'a'$'\\033''b'", "\"a\\033b\""},
    {"a\xff" "b", "'a'$'\\377''b'", "\"a\\377b\""},
    {"it's\nx", "'it'\\''s'$'\\n''x'", "\"it's\\nx\""},
    {"\nlead", "''$'\\n''lead'", "\"\\nlead\""},
    {"end\n\n", "'end'$'\\n\\n'", "\"end\\n\\n\""},
    {"\a\b\f\r\v\x7f", "''$'\\a\\b\\f\\r\\v\\177'", "\"\\a\\b\\f\\r\\v\\177\""},
    {"a\\b\nc", "'a\\b'$'\\n''c'", "\"a\\\\b\\nc\""},
    {"a$b ~\n", "'a$b ~'$'\\n'", "\"a$b ~\\n\""},
    // A C1 control, and UTF-8 that is not: a lone continuation byte, a
    // sequence cut short, a surrogate; each of its bytes escaped.
    {"x\xc2\x85y", "'x'$'\\302\\205''y'", "\"x\\302\\205y\""},
    {"\xc3\xa9\x9f", "'\xc3\xa9'$'\\237'", "\"\xc3\xa9\\237\""},
    {"\xe2\x82", "''$'\\342\\202'", "\"\\342\\202\""},
    {"z\xed\xa0\x80", "'z'$'\\355\\240\\200'", "\"z\\355\\240\\200\""},
};

TEST(QuotedName, QuotesOnlyNamesWithControlsOrBytesNotUtf8) {
    for (const TNameCase& c : NameCases) {
        EXPECT_EQ(QuotedName(c.Name), c.Shell) << c.Name;
        EXPECT_EQ(DiffQuotedPath(c.Name), c.Diff) << c.Name;
    }
}

// bash reads a quoted name back as the name: every control character and
// every byte that is not UTF-8 by itself, among ordinary characters, and
// after a single quote.
TEST(QuotedName, BashReadsTheNameBack) {
    std::vector<std::string> names;
    auto add = [&](const std::string& character) {
        names.push_back(character);
        names.push_back("a'" + character + "b c");
        names.push_back("it's" + character);
    };
    for (int b = 1; b < 256; ++b)
        if (b < 0x20 || b >= 0x7F) add(std::string(1, static_cast<char>(b)));
    for (int b = 0x80; b < 0xA0; ++b) add("\xc2" + std::string(1, static_cast<char>(b)));
    for (const TNameCase& c : NameCases)
        if (std::string_view(c.Shell) != c.Name) names.push_back(c.Name);

    const std::filesystem::path script = std::filesystem::temp_directory_path() / ("qb-quotedname-" + std::to_string(getpid()) + ".sh");
    {
        std::ofstream out(script, std::ios::binary);
        for (const std::string& name : names) out << "printf '%s\\0' " << QuotedName(name) << '\n';
    }
    std::string read;
    FILE* bash = popen(("bash '" + script.string() + "'").c_str(), "r");
    ASSERT_NE(bash, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, bash)) > 0;) read.append(buf, n);
    EXPECT_EQ(pclose(bash), 0);
    std::filesystem::remove(script);

    std::size_t at = 0;
    for (const std::string& name : names) {
        const std::size_t end = read.find('\0', at);
        ASSERT_NE(end, std::string::npos) << "nothing read back for " << QuotedName(name);
        EXPECT_EQ(read.substr(at, end - at), name) << QuotedName(name);
        at = end + 1;
    }
}

}  // namespace
