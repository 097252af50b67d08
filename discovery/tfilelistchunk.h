#pragma once
// The list of scanned paths: a chain of 1024-slot chunks that only grows at
// its end, so entries never move while the list is being filled.
//
// Threads: one worker may Add while the window thread calls GetCount, Get,
// IndexOf and Put (a file renamed during a scan). An entry becomes visible
// (counted) only after it is complete. Clear is for the window thread while
// no worker appends.
//
// Memory: the path bytes live in large blocks owned by the list, and a slot is
// a pointer and a length, so a path costs its bytes plus 16 bytes. Add and Put
// have blocks of their own, so the two threads never write the same memory:
// Put touches only its own blocks and slots that are already visible, which
// the worker never reads again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace qb {

// Raised by Get for an index outside 0 .. GetCount() - 1.
class ERangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class TFileListChunk {
public:
    static constexpr int32_t ChunkCapacity = 1024;

    TFileListChunk();
    ~TFileListChunk();
    TFileListChunk(const TFileListChunk&) = delete;
    TFileListChunk& operator=(const TFileListChunk&) = delete;

    // Empties the list and releases every chunk but the head and all path bytes.
    void Clear();
    // Appends a copy of the path. path may point into this list (Get of another index).
    void Add(std::string_view path);
    // The stored path. The view stays valid until Clear, or Put of the same index.
    std::string_view Get(int32_t index) const;
    // Replaces the path at index; an index outside the list is ignored. The old
    // bytes stay allocated until Clear, so views handed out earlier stay readable.
    // Safe while a worker Adds, as long as only one thread calls Put.
    void Put(int32_t index, std::string_view path);
    // Total number of paths; constant time.
    int32_t GetCount() const;
    // Index of the first entry equal to path (same bytes, case matters), or -1.
    int32_t IndexOf(std::string_view path) const;

private:
    struct TSlot {
        const char* Data;
        uint32_t Size;
    };
    class TPathArena;
    class TChunkIndex;

    TSlot& SlotAt(int32_t index) const;

    // The chunk itself, as every chunk of the chain has it.
    std::unique_ptr<TSlot[]> FItems;             // null until the chunk's first Add
    std::atomic<int32_t> FCount{0};              // slots in use
    std::atomic<TFileListChunk*> FNext{nullptr}; // owned; only a full chunk has one

    // Whole-list state, used on the head chunk only.
    std::atomic<int32_t> FTotal{0};        // published after the entry is complete
    TFileListChunk* FTail = this;          // chunk that takes the next Add
    std::unique_ptr<TPathArena> FArena;    // bytes of the paths stored by Add
    std::unique_ptr<TPathArena> FPutArena; // bytes of the paths stored by Put
    std::unique_ptr<TChunkIndex> FIndex;   // chunk by number, for Get and Put
};

}  // namespace qb
