#pragma once
// Reading a user's file into the editor: 4096-byte blocks, in the file's own
// encoding, control characters the editor cannot show turned into "?", every
// line break made "\n".

#include "editor/documentdecoder.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// Reads one file block by block, so that the window can handle its events
// between two blocks. Only regular files are read: a FIFO or a device could
// block the program or has no end.
class TDocumentReader {
public:
    TDocumentReader() = default;
    ~TDocumentReader();
    TDocumentReader(const TDocumentReader&) = delete;
    TDocumentReader& operator=(const TDocumentReader&) = delete;

    // False when the file cannot be opened or is no regular file; *error (when
    // given) then receives the system's reason.
    bool Open(const std::string& path, std::string* error);
    // Reads the regular file fd is open on; the reader closes it.
    void OpenFd(int fd);
    // The encoding of files that are not UTF-8 and declare nothing (empty:
    // such files stay read-only); set before the first read.
    void SetNamedEncoding(const std::string& name) {
        Named = name;
        Decoder = TDocumentDecoder(Named);
    }
    // One read of up to 4096 bytes; appends its text. False when reading is
    // over: the read was shorter than a block (end of file) or failed (nothing
    // appended, ReadFailed() becomes true). A full block ending with CR leaves
    // that CR for the next read, so a CR LF pair is never split; one ending
    // inside a UTF-8 character leaves that character's bytes the same way.
    bool ReadBlock(std::string& appendTo);
    void Close();

    bool IsOpen() const { return Fd >= 0; }
    bool NeededReplacement() const { return Decoder.NeededReplacement(); }
    TLineBreakStyle Style() const { return Decoder.Style(); }
    const TDocumentDecoder& Decoding() const { return Decoder; }
    bool ReadFailed() const { return Errno != 0; }
    int ReadErrno() const { return Errno; }
    int ReadCount() const { return Reads; }
    long long Size() const { return FileSize; }  // at opening; to reserve the text

private:
    int Fd = -1;
    long long Offset = 0;
    long long FileSize = 0;
    int Reads = 0;
    bool Finished = false;
    int Errno = 0;  // of a failed read
    std::string Named;
    TDocumentDecoder Decoder;
};

enum class TLoadError { None, CannotOpen, ReadFailed };

struct TLoadResult {
    TLoadError Error = TLoadError::None;
    std::string SystemMessage;  // the system's reason for a failure
    std::string Text;           // "\n" line breaks; what was read before a failure
    TLineBreakStyle Style = TLineBreakStyle::None;
    bool NeededReplacement = false;
    TTextEncoding Encoding;
    TEncodingProblem EncodingProblem = TEncodingProblem::None;
    std::string RefusedEncoding;  // the name behind EncodingProblem Unknown or Stateful
    int ReadCount = 0;
    explicit operator bool() const { return Error == TLoadError::None; }
};

// Reads a whole file at once, for work without a window. A read that fails
// partway makes the result a failure: a text cut short must not be saved back.
TLoadResult LoadDocumentFile(const std::string& path, const std::string& namedEncoding = std::string());

// Reads the whole file behind fd, from its start, for work without a window;
// bytes receives the file's bytes as read (the run journal keeps them).
// namedEncoding: as for SetNamedEncoding.
TLoadResult LoadDocumentFrom(int fd, std::string& bytes, const std::string& namedEncoding = std::string());

// "Cannot open file <path>", "Cannot read file <path>", or "" on success.
std::string LoadErrorText(const TLoadResult& result, const std::string& path);

}  // namespace qb
