// Replace without questions over a large text: how the cost grows with the
// text, and how it compares with sed doing the same replacement.
//
//   ./build/bin/bench/bench_replace
//
// The text has one 3-byte word "old" per 20 bytes (500,000 in 10 MB), each
// between separators, so the engine's restart rule and sed's /g give the same
// result; the bench checks that they do.

#include "transform/fastpasses.h"
#include "transform/transformdocument.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t Unit = 20;         // bytes per occurrence
constexpr std::size_t PerMB = 1000000 / Unit;
constexpr int Rounds = 5;

// "old" followed by 17 bytes of lower-case filler that never holds "old",
// starting and ending with a separator; a line break every fourth unit.
std::string MakeText(std::size_t units) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter(0, 31);
    std::string text;
    text.reserve(units * Unit);
    for (std::size_t i = 0; i < units; ++i) {
        text += "old";
        text += i % 4 == 3 ? '\n' : ' ';
        std::string filler;
        do {
            filler.clear();
            for (int k = 0; k < 15; ++k) {
                int c = letter(random);
                filler += c < 26 ? char('a' + c) : ' ';
            }
        } while (filler.find("old") != std::string::npos);
        text += filler;
        text += ' ';
    }
    return text;
}

double BestMs(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < Rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

qb::TTransformOptions ReplaceOldByNewx() {
    qb::TTransformOptions options;
    options.ReplaceEnabled = true;
    options.ReplaceText = "old";
    options.WithText = "newx";
    return options;
}

// Runs sed -e 's/old/newx/g' input > output with LC_ALL=C (sed's fastest setting).
void RunSed(const std::string& input, const char* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0) env.emplace_back(*e);
    env.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"sed", "-e", "s/old/newx/g", input.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "sed", &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0) {
        std::perror("sed");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sed failed\n");
        std::exit(1);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main() {
    const qb::TTransformOptions options = ReplaceOldByNewx();
    std::printf("Replace 'old' by 'newx', no questions, best of %d runs\n\n", Rounds);
    std::printf("%6s %12s %10s %10s\n", "MB", "occurrences", "ms", "ms per MB");
    for (std::size_t mb : {1, 2, 4, 8, 10}) {
        const std::string text = MakeText(mb * PerMB);
        std::size_t size = 0;
        double ms = BestMs([&] { size = qb::ApplyTextPassesFast(text, options).Text.size(); });
        if (size != text.size() + mb * PerMB) {
            std::fprintf(stderr, "wrong result size at %zu MB\n", mb);
            return 1;
        }
        std::printf("%6zu %12zu %10.1f %10.2f\n", mb, mb * PerMB, ms, ms / double(mb));
    }

    const std::string text = MakeText(10 * PerMB);
    char dir[] = "/tmp/qbbenchXXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string input = std::string(dir) + "/text.txt";
    const std::string sedOut = std::string(dir) + "/sed.txt";
    std::ofstream(input, std::ios::binary) << text;

    RunSed(input, sedOut.c_str());
    const bool same = ReadFile(sedOut) == qb::ApplyTextPassesFast(text, options).Text;
    double sedMs = BestMs([&] { RunSed(input, "/dev/null"); });
    double engineMs = BestMs([&] { qb::ApplyTextPassesFast(text, options); });
    std::printf("\n10 MB: engine %.1f ms, sed -e 's/old/newx/g' %.1f ms (process, output to /dev/null)\n",
                engineMs, sedMs);
    std::printf("engine / sed = %.2f; same output as sed: %s\n", engineMs / sedMs, same ? "yes" : "NO");

    // The whole entry the window and the headless command use, on a string document.
    struct TNoPrompt : qb::IPromptService {
        qb::TAnswer Ask(std::string_view, std::string_view, int) override { return qb::AnswerCancel; }
    } noPrompt;
    double documentMs = BestMs([&] {
        qb::TStringTarget document(text), path("/tmp/text.txt");
        qb::TTransformContext context{document, path, noPrompt, {}, {}, {}};
        qb::TransformDocument(options, context);
    });
    std::printf("10 MB through TransformDocument on a TStringTarget (with its copies): %.1f ms\n",
                documentMs);
    std::remove(input.c_str());
    std::remove(sedOut.c_str());
    rmdir(dir);
    return same ? 0 : 1;
}
