/*
 * Tests of the document loader on real files in a temporary folder: LoadDocumentFile for a whole
 * file, TDocumentReader for the same work one block at a time, and TLoadFilter for the
 * byte-to-text step alone. The cases are built around 4096-byte blocks, and they check the
 * normalised text, the number of reads, the line-break style, whether bytes had to be replaced,
 * and the error kind and text. Each test writes its bytes with WriteBytes before loading, so every
 * case starts from a file holding exactly those bytes.
 */
#include "editor/documentloader.h"

#include "editor_testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>

using namespace qb;
using qbtest::TTempFolder;

namespace {

// One load expectation: Text is the file after replacement and line-break normalisation, Reads the
// read calls the loader must make, and Style the style the loader must report.
struct TLoadCase {
    const char* Name;
    std::string Bytes;
    std::string Text;
    int Reads;
    TLineBreakStyle Style;
};

std::string Plain(std::size_t n) { return std::string(n, 'a'); }

// The whole file normalised at once, to compare with the block-wise loader.
std::string NormaliseWhole(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

TEST(DocumentLoader, BlocksLineBreaksAndStyle) {
    using S = TLineBreakStyle;
    // Reads includes the read that finds the end. An empty file takes one read, while exactly 4096
    // bytes take a full read and then an empty one, two in all. Style follows the first break
    // only, as the mixed cases show.
    const TLoadCase cases[] = {
        {"empty file", "", "", 1, S::None},
        {"exactly one block", Plain(4096), Plain(4096), 2, S::None},
        {"CR LF across the block end", Plain(4095) + "\r\nb", Plain(4095) + "\nb", 2, S::CRLF},
        {"block of 4096 ending in CR", Plain(4095) + "\r", Plain(4095) + "\n", 2, S::CR},
        // The carried CR is read again, so the second read is a full block.
        {"CR carried into a full block", Plain(4095) + "\r" + Plain(4095), Plain(4095) + "\n" + Plain(4095), 3,
         S::CR},
        {"only CRs over two blocks", std::string(8192, '\r'), std::string(8192, '\n'), 3, S::CR},
        {"lone LF", "a\nb\n", "a\nb\n", 1, S::LF},
        {"lone CR", "a\rb\r", "a\nb\n", 1, S::CR},
        {"CR LF", "a\r\nb\r\n", "a\nb\n", 1, S::CRLF},
        {"mixed, LF first", "a\nb\r\nc\rd", "a\nb\nc\nd", 1, S::LF},
        {"mixed, CR LF first", "a\r\nb\nc\r", "a\nb\nc\n", 1, S::CRLF},
        {"CR then CR LF", "a\r\r\nb", "a\n\nb", 1, S::CR},
        {"LF then CR", "\n\r", "\n\n", 1, S::LF},
        {"first break in the second block", Plain(5000) + "\r\n", Plain(5000) + "\n", 2, S::CRLF},
    };
    TTempFolder dir;
    // All cases share one path; WriteBytes truncates it, so nothing of the previous case is left
    // in the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / "f.txt";
        qbtest::WriteBytes(path, c.Bytes);
        TLoadResult r = LoadDocumentFile(path);
        ASSERT_TRUE(r) << r.SystemMessage;
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.ReadCount, c.Reads);
        EXPECT_EQ(r.Style, c.Style);
        EXPECT_FALSE(r.NeededReplacement);
        // A successful load has no error text at all.
        EXPECT_EQ(LoadErrorText(r, path), "");
    }
}

TEST(DocumentLoader, ReplacesBytesTheEditorCannotShow) {
    // Bytes count as signed: 127 is above 32 and stays, 128 and up do not.
    const unsigned replaced[] = {0, 1, 8, 12, 14, 27, 31, 128, 160, 200, 255};
    const unsigned kept[] = {9, 11, 32, '?', 126, 127};
    TTempFolder dir;
    const std::string path = dir / "f.bin";
    // Alone, and inside a long line where plain runs are copied in bulk.
    const std::string before(37, 'a'), after(40, 'z');
    for (unsigned b : replaced) {
        SCOPED_TRACE(b);
        // 37 bytes before and 40 after, with the replaced byte as the only byte that is not plain.
        qbtest::WriteBytes(path, before + static_cast<char>(b) + after);
        TLoadResult r = LoadDocumentFile(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.Text, before + "?" + after);
        EXPECT_TRUE(r.NeededReplacement);
    }
    for (unsigned b : kept) {
        SCOPED_TRACE(b);
        // The byte is also the file's last byte, so its handling at the end of the file is checked
        // as well.
        const std::string bytes = before + static_cast<char>(b) + after + static_cast<char>(b);
        qbtest::WriteBytes(path, bytes);
        TLoadResult r = LoadDocumentFile(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.Text, bytes);
        EXPECT_FALSE(r.NeededReplacement);
    }

    // Every byte value once: 156 are replaced (0-8, 12, 14-31, 128-255), plus the "?" itself.
    std::string all;
    for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
    qbtest::WriteBytes(path, all);
    TLoadResult r = LoadDocumentFile(path);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.NeededReplacement);
    EXPECT_EQ(r.Text.size(), 256u);  // LF then CR: two breaks, nothing merged
    EXPECT_EQ(std::count(r.Text.begin(), r.Text.end(), '?'), 157);
    EXPECT_EQ(r.Text.find('\r'), std::string::npos);
    // Bytes 9 to 13 are TAB, LF, VT, 12 and CR: TAB, LF and VT stay, 12 becomes "?", and CR
    // becomes LF, because the next byte is 14 and not LF.
    EXPECT_EQ(r.Text.substr(9, 5), "\t\n\v?\n");
}

TEST(DocumentLoader, BlockWiseEqualsWholeFile) {
    // Line breaks everywhere, and CR LF pairs on the block ends in particular.
    std::mt19937 random(7);
    std::string bytes(3 * 4096 + 100, 'x');
    // CR appears twice in the alphabet, so CRs, and CR LF pairs among them, are frequent.
    const char alphabet[] = {'a', '\r', '\n', '\r'};
    for (char& c : bytes) c = alphabet[random() % 4];
    // Each CR is followed by an LF across a position 4095 apart, the first across the end of the
    // first 4096-byte block.
    for (std::size_t end : {4095u, 8190u, 12285u}) {
        bytes[end] = '\r';
        bytes[end + 1] = '\n';
    }
    TTempFolder dir;
    const std::string path = dir / "f.txt";
    qbtest::WriteBytes(path, bytes);
    TLoadResult whole = LoadDocumentFile(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.Text, NormaliseWhole(bytes));

    // The filter alone, one byte at a time, gives the same text and style.
    TLoadFilter filter;
    std::string text;
    // Fed one byte at a time, every CR LF pair is split across two Append calls, the hardest case
    // for the filter.
    for (char c : bytes) filter.Append(std::string_view(&c, 1), text);
    EXPECT_EQ(text, whole.Text);
    EXPECT_EQ(filter.Style(), whole.Style);

    TLoadFilter split;
    text.clear();
    // A pair split between two pieces must still count as one break and set the style to CRLF.
    split.Append("a\r", text);
    split.Append("\nb", text);
    EXPECT_EQ(text, "a\nb");
    EXPECT_EQ(split.Style(), TLineBreakStyle::CRLF);
}

TEST(DocumentLoader, ReaderReportsEachBlockAsItGoes) {
    TTempFolder dir;
    const std::string marked = dir / "marked.txt";
    // 4096 plain bytes fill the first block, so the control byte and the LF fall into the second.
    qbtest::WriteBytes(marked, Plain(4096) + "\x01" + "\n");
    TDocumentReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(marked, &error)) << error;
    EXPECT_EQ(reader.Size(), 4098);
    std::string text;
    EXPECT_TRUE(reader.ReadBlock(text));
    EXPECT_EQ(text, Plain(4096));
    EXPECT_FALSE(reader.NeededReplacement());  // the window stays writable so far
    EXPECT_EQ(reader.Style(), TLineBreakStyle::None);
    EXPECT_FALSE(reader.ReadBlock(text));
    EXPECT_EQ(text, Plain(4096) + "?\n");
    EXPECT_TRUE(reader.NeededReplacement());
    EXPECT_EQ(reader.Style(), TLineBreakStyle::LF);
    EXPECT_FALSE(reader.ReadBlock(text));  // over: no further read
    // The second read returned only two bytes, which ended the file without a third read.
    EXPECT_EQ(reader.ReadCount(), 2);
    EXPECT_FALSE(reader.ReadFailed());

    // Opening the next file starts afresh.
    const std::string plain = dir / "plain.txt";
    qbtest::WriteBytes(plain, "x\r\n");
    // Opening again on the same reader drops the replacement flag, the style and the read count of
    // the previous file.
    ASSERT_TRUE(reader.Open(plain, &error)) << error;
    text.clear();
    EXPECT_FALSE(reader.ReadBlock(text));
    EXPECT_EQ(text, "x\n");
    EXPECT_FALSE(reader.NeededReplacement());
    EXPECT_EQ(reader.Style(), TLineBreakStyle::CRLF);
    EXPECT_EQ(reader.ReadCount(), 1);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.ReadBlock(text));
}

TEST(DocumentLoader, RefusesWhatIsNoRegularFile) {
    TTempFolder dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir / "link";
    // The link is relative and points to a folder, so it names a directory and not a regular file;
    // /dev/null is a device and "missing" does not exist.
    ASSERT_EQ(::symlink("folder", link.c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    // A FIFO without a writer would block a plain open for ever.
    for (const std::string& path : {fifo, dir / "folder", link, std::string("/dev/null"), dir / "missing"}) {
        SCOPED_TRACE(path);
        TDocumentReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(reader.IsOpen());
        TLoadResult r = LoadDocumentFile(path);
        EXPECT_EQ(r.Error, TLoadError::CannotOpen);
        EXPECT_EQ(LoadErrorText(r, path), "Cannot open file " + path);
        // A refused open makes no read at all.
        EXPECT_EQ(r.ReadCount, 0);
    }
}

TEST(DocumentLoader, UnreadableFileCannotBeOpened) {
    TTempFolder dir;
    // The folder stays searchable for other users, so only the file's own mode, 0, stands in the
    // way.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string path = dir / "secret.txt";
    qbtest::WriteBytes(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // As root the open would succeed despite mode 0, so the load runs as nobody in a child
    // process.
    std::string seen = qbtest::RunAsNobody([&] {
        TLoadResult r = LoadDocumentFile(path);
        // Both messages are joined into one string, because the child passes only text back.
        return LoadErrorText(r, path) + "|" + r.SystemMessage;
    });
    EXPECT_EQ(seen, "Cannot open file " + path + "|Permission denied");
}

TEST(DocumentLoader, FailedReadEndsReadingAndFailsTheLoad) {
    // Reading a process's memory at address 0 fails with an I/O error.
    const std::string path = "/proc/self/mem";
    TDocumentReader reader;
    std::string error;
    // Where this process may not open its own memory, the test is skipped.
    if (!reader.Open(path, &error)) GTEST_SKIP() << "cannot open " << path << ": " << error;
    std::string text = "before";
    EXPECT_FALSE(reader.ReadBlock(text));
    // A failed read appends nothing, so the text keeps what it held before.
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(reader.ReadFailed());
    EXPECT_EQ(reader.ReadCount(), 1);
    // After a failure the reader is over: a further ReadBlock makes no new read and the count
    // stays 1.
    EXPECT_FALSE(reader.ReadBlock(text));
    EXPECT_EQ(reader.ReadCount(), 1);

    // A text cut short must not pass for the file.
    TLoadResult r = LoadDocumentFile(path);
    EXPECT_EQ(r.Error, TLoadError::ReadFailed);
    EXPECT_FALSE(r);
    EXPECT_EQ(LoadErrorText(r, path), "Cannot read file " + path);
    EXPECT_FALSE(r.SystemMessage.empty());
}
