// Speed of the loader's byte filter and line-break handling on 50 MB.
// Run: ./build/bin/bench/bench_loadfilter [folder for the temporary file]

#include "editor/documentloader.h"
#include "editor/documentsaver.h"
#include "editor/linebreaks.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

using namespace qb;

namespace {

// Every generator produces exactly this many bytes (50 × 2^20 = 52,428,800), and Report divides by
// the same figure, so each MB/s line refers to the same amount of input.
constexpr std::size_t Size = 50u << 20;

// Best of five runs, in milliseconds.
double BestMs(const std::function<void()>& run) {
    // The starting value is far above any real run, so the first run always replaces it.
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
        // The target lies 20 to 99 bytes past the current end, and whole words are appended until
        // it is reached, so a line can overshoot by up to one word before its break.
        std::size_t lineEnd = text.size() + 20 + random() % 80;
        while (text.size() < lineEnd) text += words[random() % 7];
        text += lineBreak;
    }
    // Trimming to exactly Size can cut a word, or in the CR LF text separate a CR from its LF at
    // the very end.
    text.resize(Size);
    return text;
}

// The same markup, a third of its words holding letters beyond ASCII (two-,
// three- and four-byte characters).
std::string MakeUtf8Text() {
    std::mt19937 random(3);
    const std::string ascii[] = {"<p>", "text ", "class=\"a\" ", "</div>", "\tindent ", "lorem ", "ipsum "};
    const std::string other[] = {"caf\xC3\xA9 ", "na\xC3\xAFve ", "Stra\xC3\x9F" "e ", "\xE2\x80\x94 ",
                                 "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x98\x80 ", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 "};
    std::string text;
    text.reserve(Size + 200);
    while (text.size() < Size) {
        std::size_t lineEnd = text.size() + 20 + random() % 80;
        while (text.size() < lineEnd) text += random() % 3 == 0 ? other[random() % 7] : ascii[random() % 7];
        text += '\n';
    }
    // Popping continues while the last byte is a continuation byte or a lead byte, so the text
    // ends on an ASCII byte. This can drop a complete trailing multi-byte character as well as a
    // cut one, leaving the text a few bytes under Size.
    while (text.size() > Size || (text.back() & 0xC0) == 0x80 || static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();  // end on a whole character
    return text;
}

// Runs a shell command and returns its best time of five, in milliseconds.
double CommandMs(const std::string& command) {
    return BestMs([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    });
}

// The same markup in Latin-1, a third of its words with accented letters,
// and what it is in UTF-8.
std::pair<std::string, std::string> MakeLatin1Text() {
    std::mt19937 random(4);
    const std::string ascii[] = {"<p>", "text ", "class=\"a\" ", "</div>", "\tindent ", "lorem ", "ipsum "};
    const std::string other[] = {"caf\xE9 ", "na\xEFve ", "Stra\xDF" "e ", "\xA9 2024 ", "gar\xE7on ", "\xBD ", "\xC0 "};
    std::string latin1;
    latin1.reserve(Size + 200);
    while (latin1.size() < Size) {
        std::size_t lineEnd = latin1.size() + 20 + random() % 80;
        while (latin1.size() < lineEnd) latin1 += random() % 3 == 0 ? other[random() % 7] : ascii[random() % 7];
        latin1 += '\n';
    }
    // Latin-1 has one byte per character, so this cut cannot split a character.
    latin1.resize(Size);
    std::string utf8;
    // In the worst case every byte is 0x80 or above and becomes two bytes, hence twice Size.
    utf8.reserve(Size * 2);
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // The lead byte carries the top two bits and the continuation byte the low six; for
            // example 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return {latin1, utf8};
}

std::string MakeBinary() {
    std::mt19937 random(2);
    std::string bytes(Size, '\0');
    // The 32-bit generator output is narrowed to its low byte, so all 256 byte values occur.
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

void Report(const char* what, double ms) {
    // Throughput is Size in 2^20-byte units over seconds; for example 100 ms for 50 units prints
    // 500 MB/s.
    std::printf("%-48s %8.1f ms  %7.0f MB/s\n", what, ms, (Size / 1048576.0) / (ms / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    // All four inputs are built before any timing, so generation stays out of the measurements.
    const std::string lf = MakeText("\n"), crlf = MakeText("\r\n"), binary = MakeBinary(), utf8 = MakeUtf8Text();
    std::string text;
    // The capacity is reserved once and clear() keeps it, so the timed appends do not reallocate
    // the output.
    text.reserve(Size);
    for (auto [name, bytes] : {std::pair{"filter, 4096-byte blocks, LF text", &lf},
                               std::pair{"filter, 4096-byte blocks, CR LF text", &crlf},
                               std::pair{"filter, 4096-byte blocks, UTF-8 text", &utf8},
                               std::pair{"filter, 4096-byte blocks, random bytes", &binary}}) {
        Report(name, BestMs([&] {
                   text.clear();
                   TLoadFilter filter;
                   // The last piece may be shorter, because substr clamps at the end. Block
                   // boundaries can fall inside a CR LF pair or a multi-byte character, so
                   // successive Append calls on one filter must handle input that spans them.
                   for (std::size_t at = 0; at < bytes->size(); at += LoadBlockSize)
                       filter.Append(std::string_view(*bytes).substr(at, LoadBlockSize), text);
               }));
    }

    // UTF-8 validation side by side with iconv checking the same file.
    const std::string utf8Path = folder + "/bench_loadfilter_utf8." + std::to_string(::getpid()) + ".txt";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the first load. The pid in the name keeps concurrent runs apart.
    std::ofstream(utf8Path, std::ios::binary) << utf8;
    TLoadResult utf8Loaded;
    const double load = BestMs([&] { utf8Loaded = LoadDocumentFile(utf8Path); });
    Report("LoadDocumentFile, UTF-8 file in the page cache", load);
    // The iconv time includes starting the shell and the process, and the output is discarded.
    const double iconv = CommandMs("iconv -f UTF-8 -t UTF-8 " + utf8Path + " > /dev/null");
    Report("iconv -f UTF-8 -t UTF-8, same file", iconv);
    std::printf("%-48s %8.2f x iconv (goal: at most 0.5)\n", "LoadDocumentFile / iconv", load / iconv);
    // The file is removed before the result check, so a failed check does not leave it behind.
    std::remove(utf8Path.c_str());
    // A nonzero exit marks wrong output even though the timings have already been printed.
    if (utf8Loaded.NeededReplacement || utf8Loaded.Text != utf8) return 1;

    // A Latin-1 file read with --encoding=latin1, side by side with iconv
    // converting the same file to UTF-8.
    const auto [latin1, latin1AsUtf8] = MakeLatin1Text();
    const std::string latin1Path = folder + "/bench_loadfilter_latin1." + std::to_string(::getpid()) + ".txt";
    std::ofstream(latin1Path, std::ios::binary) << latin1;
    TLoadResult latin1Loaded;
    const double blocks = BestMs([&] { latin1Loaded = LoadDocumentFile(latin1Path, "latin1"); });
    Report("LoadDocumentFile, Latin-1 file, latin1 named", blocks);
    if (latin1Loaded.NeededReplacement || latin1Loaded.Text != latin1AsUtf8) return 1;
    // The string lives outside the lambda, so all five calls receive the same object.
    std::string oldBytes;
    const double whole = BestMs([&] {
        // The file is reopened on each run so each read starts at offset zero.
        const int fd = ::open(latin1Path.c_str(), O_RDONLY | O_CLOEXEC);
        latin1Loaded = LoadDocumentFrom(fd, oldBytes, "latin1");
        ::close(fd);
    });
    Report("LoadDocumentFrom (the batch command's read)", whole);
    if (latin1Loaded.NeededReplacement || latin1Loaded.Text != latin1AsUtf8) return 1;
    const double iconvLatin1 = CommandMs("iconv -f latin1 -t utf-8 " + latin1Path + " > /dev/null");
    Report("iconv -f latin1 -t utf-8, same file", iconvLatin1);
    std::printf("%-48s %8.2f x iconv (goal: at most 1.5)\n", "LoadDocumentFile / iconv", blocks / iconvLatin1);
    std::printf("%-48s %8.2f x iconv\n", "LoadDocumentFrom / iconv", whole / iconvLatin1);
    // Saving with the style and encoding the loader detected should write back the original
    // Latin-1 bytes, which the comparison below checks byte for byte.
    const TTextForm latin1Form{latin1Loaded.Style, latin1Loaded.Encoding};
    Report("SaveDocumentText, Latin-1 (with fsync)",
           BestMs([&] { SaveDocumentText(latin1Path, latin1Loaded.Text, latin1Form); }));
    std::ifstream savedLatin1(latin1Path, std::ios::binary);
    const bool sameLatin1 = std::string(std::istreambuf_iterator<char>(savedLatin1), {}) == latin1;
    std::remove(latin1Path.c_str());
    if (!sameLatin1) return 1;

    const std::string path = folder + "/bench_loadfilter." + std::to_string(::getpid()) + ".txt";
    std::ofstream(path, std::ios::binary) << crlf;
    TLoadResult loaded;
    Report("LoadDocumentFile, CR LF file in the page cache", BestMs([&] { loaded = LoadDocumentFile(path); }));
    std::string written;
    // Only the last run's output is kept; at the end it must equal the original CR LF bytes for
    // the exit status to be 0.
    Report("ApplyLineBreakStyle to CR LF", BestMs([&] { written = ApplyLineBreakStyle(loaded.Text, loaded.Style); }));
    // Each run overwrites the temporary file with the loaded text in its detected line-break
    // style.
    Report("SaveDocumentText, CR LF (with fsync)", BestMs([&] { SaveDocumentText(path, loaded.Text, loaded.Style); }));
    std::remove(path.c_str());
    return written == crlf ? 0 : 1;
}
