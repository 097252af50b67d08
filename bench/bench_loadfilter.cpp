// Speed of the loader's byte filter and line-break handling on 50 MB.
// Run: ./build/bin/bench/bench_loadfilter [folder for the temporary file]

#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "editor/linebreaks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

using namespace qb;

namespace {

constexpr std::size_t Size = 50u << 20;

// Best of five runs, in milliseconds.
double BestMs(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Markup-like lines of 20 to 100 characters.
std::string MakeText(const char* lineBreak) {
    std::mt19937 random(1);
    const std::string words[] = {"<p>", "text ", "class=\"a\" ", "</div>", "\tindent ", "lorem ", "ipsum "};
    std::string text;
    text.reserve(Size + 200);
    while (text.size() < Size) {
        std::size_t lineEnd = text.size() + 20 + random() % 80;
        while (text.size() < lineEnd) text += words[random() % 7];
        text += lineBreak;
    }
    text.resize(Size);
    return text;
}

std::string MakeBinary() {
    std::mt19937 random(2);
    std::string bytes(Size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

void Report(const char* what, double ms) {
    std::printf("%-48s %8.1f ms  %7.0f MB/s\n", what, ms, (Size / 1048576.0) / (ms / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string lf = MakeText("\n"), crlf = MakeText("\r\n"), binary = MakeBinary();
    std::string text;
    text.reserve(Size);
    for (auto [name, bytes] : {std::pair{"filter, 4096-byte blocks, LF text", &lf},
                               std::pair{"filter, 4096-byte blocks, CR LF text", &crlf},
                               std::pair{"filter, 4096-byte blocks, random bytes", &binary}}) {
        Report(name, BestMs([&] {
                   text.clear();
                   TLoadFilter filter;
                   for (std::size_t at = 0; at < bytes->size(); at += LoadBlockSize)
                       filter.Append(std::string_view(*bytes).substr(at, LoadBlockSize), text);
               }));
    }

    const std::string path = folder + "/bench_loadfilter." + std::to_string(::getpid()) + ".txt";
    std::ofstream(path, std::ios::binary) << crlf;
    TLoadResult loaded;
    Report("LoadDocumentFile, CR LF file in the page cache", BestMs([&] { loaded = LoadDocumentFile(path); }));
    std::string written;
    Report("ApplyLineBreakStyle to CR LF", BestMs([&] { written = ApplyLineBreakStyle(loaded.Text, loaded.Style); }));
    Report("SaveDocumentText, CR LF (with fsync)", BestMs([&] { SaveDocumentText(path, loaded.Text, loaded.Style); }));
    std::remove(path.c_str());
    return written == crlf ? 0 : 1;
}
