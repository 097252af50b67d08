#pragma once
// Reading a user's file into the editor: 4096-byte blocks, control characters
// the editor cannot show turned into "?", every line break made "\n".

#include "editor/linebreaks.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

inline constexpr std::size_t LoadBlockSize = 4096;

// Turns the bytes of a file, fed in file order and in pieces of any size, into
// editor text. Printable ASCII, TAB, LF, VT and CR stay, and so does every
// well-formed UTF-8 sequence but the C1 controls and U+2028/U+2029. Any other
// byte becomes "?", and so does each of those characters; either sets the
// replacement mark. CR LF, lone CR and lone LF each become one "\n". The
// first line break of the file decides its style.
class TLoadFilter {
public:
    void Append(std::string_view bytes, std::string& text);
    // The end of the file: a character the last piece began is cut short.
    void Finish(std::string& text);
    bool NeededReplacement() const { return Replaced; }
    TLineBreakStyle Style() const { return BreakStyle; }

private:
    void DetectStyle(std::string_view bytes);
    void Convert(std::string_view bytes, std::string& text, bool final);

    bool Replaced = false;
    TLineBreakStyle BreakStyle = TLineBreakStyle::None;
    bool StyleOpen = true;       // the first line break is not settled yet
    unsigned char Previous = 0;  // last byte of the previous piece
    char Pending[4] = {};        // a character the previous piece ended inside
    std::size_t PendingLength = 0;
};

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
    // One read of up to 4096 bytes; appends its text. False when reading is
    // over: the read was shorter than a block (end of file) or failed (nothing
    // appended, ReadFailed() becomes true). A full block ending with CR leaves
    // that CR for the next read, so a CR LF pair is never split; one ending
    // inside a UTF-8 character leaves that character's bytes the same way.
    bool ReadBlock(std::string& appendTo);
    void Close();

    bool IsOpen() const { return Fd >= 0; }
    bool NeededReplacement() const { return Filter.NeededReplacement(); }
    TLineBreakStyle Style() const { return Filter.Style(); }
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
    TLoadFilter Filter;
};

enum class TLoadError { None, CannotOpen, ReadFailed };

struct TLoadResult {
    TLoadError Error = TLoadError::None;
    std::string SystemMessage;  // the system's reason for a failure
    std::string Text;           // "\n" line breaks; what was read before a failure
    TLineBreakStyle Style = TLineBreakStyle::None;
    bool NeededReplacement = false;
    int ReadCount = 0;
    explicit operator bool() const { return Error == TLoadError::None; }
};

// Reads a whole file at once, for work without a window. A read that fails
// partway makes the result a failure: a text cut short must not be saved back.
TLoadResult LoadDocumentFile(const std::string& path);

// Reads the whole file behind fd, from its start, for work without a window;
// bytes receives the file's bytes as read (the run journal keeps them).
TLoadResult LoadDocumentFrom(int fd, std::string& bytes);

// "Cannot open file <path>", "Cannot read file <path>", or "" on success.
std::string LoadErrorText(const TLoadResult& result, const std::string& path);

}  // namespace qb
