/*
 * Reads a file's bytes and turns them into editor text through TDocumentDecoder, either block by
 * block with TDocumentReader or all at once. Open checks that the path is a regular file both
 * before and after opening it. ReadBlock then reads at a tracked offset, trims a full block so
 * that a CR or a UTF-8 character is not split, and feeds the decoder; when the decoder asks for
 * the file again, the offset goes back to zero. LoadDocumentFile drives a reader to the end,
 * LoadDocumentFrom gathers every byte first and decodes once, and both copy the decoder's findings
 * into a TLoadResult.
 */
#include "editor/documentloader.h"

#include "platform/utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

// Reads until the buffer is full or the file ends; -errno on a read error.
long long ReadFull(int fd, char* buffer, std::size_t size, long long offset) {
    // pread reads at offset plus got and leaves the descriptor's file position unused; short reads
    // are repeated until the buffer is full, so a result below size means the file ended.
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

}  // namespace

TDocumentReader::~TDocumentReader() { Close(); }

bool TDocumentReader::Open(const std::string& path, std::string* error) {
    Close();
    Offset = 0;
    FileSize = 0;
    Reads = 0;
    Finished = false;
    Errno = 0;
    // Each file gets a fresh decoder, since its mode, BOM count and raw bytes would otherwise
    // carry over from the file before.
    Decoder = TDocumentDecoder(Named);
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
    // The descriptor itself is checked again, because the path may have been replaced by something
    // else between stat and open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("Not a regular file");
    }
    int flags = ::fcntl(fd, F_GETFL);
    // Reads block again now that the file is known to be regular; if F_GETFL fails, the flags are
    // left as they are.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Fd = fd;
    FileSize = static_cast<long long>(st.st_size);
    Decoder.ExpectSize(static_cast<std::size_t>(FileSize));
    return true;
}

void TDocumentReader::OpenFd(int fd) {
    Close();
    Offset = 0;
    Reads = 0;
    Finished = false;
    Errno = 0;
    Decoder = TDocumentDecoder(Named);
    struct stat st;
    FileSize = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    Decoder.ExpectSize(static_cast<std::size_t>(FileSize));
    Fd = fd;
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
    // Only a full block can have more bytes after it, so only then is its end trimmed. A full
    // block ending in CR is used less that byte, and Offset moves only by used, so the next read
    // starts at that CR.
    if (used == LoadBlockSize) {
        if (block[used - 1] == '\r') --used;
        else used -= Utf8IncompleteTail(std::string_view(block, used));
    }
    // A false Append means the decoder has already removed its text; true is returned so that the
    // caller's loop keeps reading, now from offset zero.
    if (!Decoder.Append(std::string_view(block, used), appendTo)) {
        Offset = 0;  // the file again, in the encoding the user named
        return true;
    }
    Offset += static_cast<long long>(used);
    // A short read is the end. A file whose size is an exact number of blocks ends with a read of
    // zero bytes, which Append ignores and Finish completes.
    if (n < static_cast<long long>(LoadBlockSize)) {
        // Finish can also send the file round again, so the offset is reset here in the same way.
        if (!Decoder.Finish(appendTo)) {
            Offset = 0;
            return true;
        }
        Finished = true;
    }
    return !Finished;
}

void TDocumentReader::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

namespace {

void TakeDecoding(const TDocumentDecoder& decoder, TLoadResult& result) {
    result.Style = decoder.Style();
    result.NeededReplacement = decoder.NeededReplacement();
    result.Encoding = decoder.Encoding();
    result.EncodingProblem = decoder.Problem();
    result.RefusedEncoding = decoder.RefusedName();
}

}  // namespace

TLoadResult LoadDocumentFile(const std::string& path, const std::string& namedEncoding) {
    TLoadResult result;
    TDocumentReader reader;
    reader.SetNamedEncoding(namedEncoding);
    if (!reader.Open(path, &result.SystemMessage)) {
        result.Error = TLoadError::CannotOpen;
        return result;
    }
    try {
        // The file's size at opening is reserved, so that appending blocks rarely needs the text
        // to regrow.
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
    // This is taken after a failure as well, so the result still reports the line breaks and
    // encoding seen so far.
    TakeDecoding(reader.Decoding(), result);
    result.ReadCount = reader.ReadCount();
    return result;
}

TLoadResult LoadDocumentFrom(int fd, std::string& bytes, const std::string& namedEncoding) {
    TLoadResult result;
    auto failed = [&](const char* message) {
        result.Error = TLoadError::ReadFailed;
        result.SystemMessage = message;
        return result;
    };
    try {
        struct stat st;
        bytes.clear();
        // A failed fstat or a size of zero only skips the reservation; the loop reads to the end
        // either way.
        if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
        char block[65536];
        for (long long at = 0;;) {
            const long long n = ReadFull(fd, block, sizeof block, at);
            if (n < 0) return failed(std::strerror(static_cast<int>(-n)));
            bytes.append(block, static_cast<std::size_t>(n));
            at += n;
            if (n < static_cast<long long>(sizeof block)) break;
        }
        TDocumentDecoder decoder(namedEncoding);
        result.Text.reserve(bytes.size());
        // DecodeAll restarts on its own when the named encoding is taken, so nothing here needs
        // resetting.
        decoder.DecodeAll(bytes, result.Text);
        TakeDecoding(decoder, result);
        // The whole file was decoded in one pass, so one read is reported whatever the number of
        // blocks.
        result.ReadCount = 1;
    } catch (const std::bad_alloc&) {
        return failed("Out of memory");
    } catch (const std::length_error&) {
        return failed("Out of memory");
    }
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
