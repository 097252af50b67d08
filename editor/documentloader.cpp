#include "editor/documentloader.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

// Bytes taken as signed values: 32 and above stay (so 127 stays, 128-255 do
// not), and of the control characters only TAB, LF, VT and CR.
constexpr bool KeptByte(unsigned c) {
    return (c >= 32 && c < 128) || c == 9 || c == 10 || c == 11 || c == 13;
}

struct TByteTables {
    std::array<char, 256> Out{};            // what the byte becomes in the text
    std::array<unsigned char, 256> Bad{};   // 1 when it had to be replaced
};

constexpr TByteTables MakeTables() {
    TByteTables t;
    for (unsigned c = 0; c < 256; ++c) {
        t.Out[c] = KeptByte(c) ? static_cast<char>(c) : '?';
        t.Bad[c] = KeptByte(c) ? 0 : 1;
    }
    t.Out['\r'] = '\n';
    return t;
}

constexpr TByteTables Tables = MakeTables();

// Reads until the buffer is full or the file ends; -errno on a read error.
long long ReadFull(int fd, char* buffer, std::size_t size, long long offset) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

// True when none of the 16 bytes at p needs more than a copy: no CR and no
// byte to replace. Taken as signed, the bytes below 32 are the control
// characters and 128-255 together.
bool PlainRun(const unsigned char* p) {
    typedef signed char TBytes16 __attribute__((vector_size(16)));
    TBytes16 v;
    std::memcpy(&v, p, sizeof v);
    TBytes16 special = (v < 32) & (v != 9) & (v != 10) & (v != 11);
    std::uint64_t half[2];
    std::memcpy(half, &special, sizeof half);
    return (half[0] | half[1]) == 0;
}

}  // namespace

void TLoadFilter::Append(std::string_view bytes, std::string& text) {
    if (bytes.empty()) return;
    if (StyleOpen) DetectStyle(bytes);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    unsigned char previous = Previous;
    unsigned char bad = 0;
    char out[LoadBlockSize];
    while (left > 0) {
        std::size_t n = left < sizeof out ? left : sizeof out;
        std::size_t i = 0, j = 0;
        while (i < n) {
            // Most text is long runs of plain bytes, copied 16 at a time. An
            // LF right after a CR is left to the byte loop, which drops it.
            if (n - i >= 16 && !(previous == '\r' && in[i] == '\n') && PlainRun(in + i)) {
                std::memcpy(out + j, in + i, 16);
                i += 16;
                j += 16;
                previous = in[i - 1];
                continue;
            }
            // Branch-free: every byte is stored, and the LF of a CR LF pair
            // is then overwritten because the position does not advance.
            for (std::size_t stop = n - i >= 16 ? i + 16 : n; i < stop; ++i) {
                unsigned char c = in[i];
                out[j] = Tables.Out[c];
                j += !(c == '\n' && previous == '\r');
                bad |= Tables.Bad[c];
                previous = c;
            }
        }
        text.append(out, j);
        in += n;
        left -= n;
    }
    Previous = previous;
    if (bad) Replaced = true;
}

void TLoadFilter::DetectStyle(std::string_view bytes) {
    if (BreakStyle == TLineBreakStyle::CR) {
        // The previous piece ended with the file's first CR.
        if (bytes[0] == '\n') BreakStyle = TLineBreakStyle::CRLF;
        StyleOpen = false;
        return;
    }
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\n') {
            BreakStyle = TLineBreakStyle::LF;
            StyleOpen = false;
            return;
        }
        if (bytes[k] == '\r') {
            BreakStyle = TLineBreakStyle::CR;
            if (k + 1 < bytes.size()) {
                if (bytes[k + 1] == '\n') BreakStyle = TLineBreakStyle::CRLF;
                StyleOpen = false;
            }
            return;
        }
    }
}

TDocumentReader::~TDocumentReader() { Close(); }

bool TDocumentReader::Open(const std::string& path, std::string* error) {
    Close();
    Offset = 0;
    FileSize = 0;
    Reads = 0;
    Finished = false;
    Errno = 0;
    Filter = TLoadFilter();
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        return false;
    };
    // Look before opening: opening a device can have effects of its own.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("Not a regular file");
    // Non-blocking, so that a FIFO swapped in meanwhile cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("Not a regular file");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Fd = fd;
    FileSize = static_cast<long long>(st.st_size);
    return true;
}

bool TDocumentReader::ReadBlock(std::string& appendTo) {
    if (Fd < 0 || Finished) return false;
    char block[LoadBlockSize];
    ++Reads;
    long long n = ReadFull(Fd, block, sizeof block, Offset);
    if (n < 0) {
        Errno = static_cast<int>(-n);
        Finished = true;
        return false;
    }
    std::size_t used = static_cast<std::size_t>(n);
    if (used == LoadBlockSize && block[used - 1] == '\r') --used;
    Filter.Append(std::string_view(block, used), appendTo);
    Offset += static_cast<long long>(used);
    if (n < static_cast<long long>(LoadBlockSize)) Finished = true;
    return !Finished;
}

void TDocumentReader::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

TLoadResult LoadDocumentFile(const std::string& path) {
    TLoadResult result;
    TDocumentReader reader;
    if (!reader.Open(path, &result.SystemMessage)) {
        result.Error = TLoadError::CannotOpen;
        return result;
    }
    try {
        result.Text.reserve(static_cast<std::size_t>(reader.Size()));
        while (reader.ReadBlock(result.Text)) {
        }
        if (reader.ReadFailed()) {
            result.Error = TLoadError::ReadFailed;
            result.SystemMessage = std::strerror(reader.ReadErrno());
        }
    } catch (const std::bad_alloc&) {
        result.Error = TLoadError::ReadFailed;
        result.SystemMessage = "Out of memory";
    } catch (const std::length_error&) {
        result.Error = TLoadError::ReadFailed;
        result.SystemMessage = "Out of memory";
    }
    result.Style = reader.Style();
    result.NeededReplacement = reader.NeededReplacement();
    result.ReadCount = reader.ReadCount();
    return result;
}

std::string LoadErrorText(const TLoadResult& result, const std::string& path) {
    switch (result.Error) {
    case TLoadError::CannotOpen: return "Cannot open file " + path;
    case TLoadError::ReadFailed: return "Cannot read file " + path;
    case TLoadError::None: break;
    }
    return std::string();
}

}  // namespace qb
