#include "discovery/tfilelistchunk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qb {

// Path bytes, packed one after another into blocks that are never moved or
// freed before Clear; so a slot can point straight at its bytes.
class TFileListChunk::TPathArena {
public:
    const char* Store(std::string_view bytes) {
        if (bytes.empty())
            return "";
        if (bytes.size() > FLeft) {
            if (bytes.size() > MaxBlockSize / 8) {
                // A very long path gets a block of its own, so the current
                // block's free room is not thrown away for it.
                FBlocks.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
                return Copy(FBlocks.back().get(), bytes);
            }
            NewBlock();
        }
        char* at = FFree;
        FFree += bytes.size();
        FLeft -= bytes.size();
        return Copy(at, bytes);
    }

private:
    // Small lists stay small; long ones waste at most one block's free tail.
    static constexpr size_t FirstBlockSize = 4 * 1024;
    static constexpr size_t MaxBlockSize = 256 * 1024;

    static const char* Copy(char* to, std::string_view bytes) {
        std::memcpy(to, bytes.data(), bytes.size());
        return to;
    }

    void NewBlock() {
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(FBlockSize));
        FFree = FBlocks.back().get();
        FLeft = FBlockSize;
        FBlockSize = std::min(FBlockSize * 2, MaxBlockSize);
    }

    std::vector<std::unique_ptr<char[]>> FBlocks;
    char* FFree = nullptr;
    size_t FLeft = 0;
    size_t FBlockSize = FirstBlockSize;
};

// Chunk number -> chunk, in pages that never move, so Get and Put reach any
// entry in constant time while the worker keeps appending chunks.
class TFileListChunk::TChunkIndex {
public:
    // Makes room for chunk number n; may throw, changes nothing visible.
    void Reserve(int32_t n) {
        auto& page = FPages[n / PageSize];
        if (!page)
            page = std::make_unique<TFileListChunk*[]>(PageSize);
    }
    void Set(int32_t n, TFileListChunk* chunk) { FPages[n / PageSize][n % PageSize] = chunk; }
    TFileListChunk* At(int32_t n) const { return FPages[n / PageSize][n % PageSize]; }

private:
    static constexpr int32_t PageSize = 1024;
    static constexpr int32_t PageCount =
        std::numeric_limits<int32_t>::max() / ChunkCapacity / PageSize + 1;
    std::unique_ptr<TFileListChunk*[]> FPages[PageCount];
};

TFileListChunk::TFileListChunk() = default;

TFileListChunk::~TFileListChunk() { Clear(); }

void TFileListChunk::Clear() {
    // Unlinked one by one: a long chain must not recurse in the destructors.
    TFileListChunk* next = FNext.exchange(nullptr);
    while (next) {
        TFileListChunk* after = next->FNext.exchange(nullptr);
        delete next;
        next = after;
    }
    FItems.reset();
    FCount.store(0, std::memory_order_release);
    FTotal.store(0, std::memory_order_release);
    FTail = this;
    FArena.reset();
    FPutArena.reset();
    FIndex.reset();
}

void TFileListChunk::Add(std::string_view path) {
    const int32_t total = FTotal.load(std::memory_order_relaxed);
    if (total == std::numeric_limits<int32_t>::max())
        throw std::length_error("File list is full");
    if (path.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Path too long");
    if (!FIndex) {
        auto arena = std::make_unique<TPathArena>();
        auto index = std::make_unique<TChunkIndex>();
        index->Reserve(0);
        index->Set(0, this);
        FArena = std::move(arena);
        FIndex = std::move(index);
    }

    TFileListChunk* chunk = FTail;
    int32_t count = chunk->FCount.load(std::memory_order_relaxed);
    if (count == ChunkCapacity) {
        const int32_t number = total / ChunkCapacity;
        FIndex->Reserve(number);
        auto next = std::make_unique<TFileListChunk>();
        FIndex->Set(number, next.get());
        chunk->FNext.store(next.get(), std::memory_order_release);
        FTail = chunk = next.release();
        count = 0;
    }
    if (!chunk->FItems)
        chunk->FItems = std::make_unique_for_overwrite<TSlot[]>(ChunkCapacity);

    // The entry is written whole before the counts that make it visible.
    chunk->FItems[count] = TSlot{FArena->Store(path), static_cast<uint32_t>(path.size())};
    chunk->FCount.store(count + 1, std::memory_order_release);
    FTotal.store(total + 1, std::memory_order_release);
}

TFileListChunk::TSlot& TFileListChunk::SlotAt(int32_t index) const {
    return FIndex->At(index / ChunkCapacity)->FItems[index % ChunkCapacity];
}

std::string_view TFileListChunk::Get(int32_t index) const {
    if (index < 0 || index >= GetCount())
        throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
    const TSlot& slot = SlotAt(index);
    return {slot.Data, slot.Size};
}

void TFileListChunk::Put(int32_t index, std::string_view path) {
    if (index < 0 || index >= GetCount())
        return;
    if (path.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Path too long");
    if (!FPutArena)
        FPutArena = std::make_unique<TPathArena>();
    SlotAt(index) = TSlot{FPutArena->Store(path), static_cast<uint32_t>(path.size())};
}

int32_t TFileListChunk::GetCount() const { return FTotal.load(std::memory_order_acquire); }

int32_t TFileListChunk::IndexOf(std::string_view path) const {
    // Only the entries published when the search starts are looked at.
    const int32_t total = GetCount();
    int32_t base = 0;
    for (const TFileListChunk* chunk = this; chunk && base < total;
         chunk = chunk->FNext.load(std::memory_order_acquire), base += ChunkCapacity) {
        const int32_t used = std::min(total - base, ChunkCapacity);
        for (int32_t i = 0; i < used; ++i) {
            const TSlot& slot = chunk->FItems[i];
            if (std::string_view(slot.Data, slot.Size) == path)
                return base + i;
        }
    }
    return -1;
}

}  // namespace qb
