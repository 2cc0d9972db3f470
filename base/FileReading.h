#pragma once

#include <functional>
#include <string>

#include "base/ImageBlock.h"
#include "base/LoadStatus.h"

namespace oxv {

// Called as the read goes on with the fraction read so far; false cancels.
using ReadProgress = std::function<bool(double)>;

// Why ReadWholeFile would find nothing to read at `path` (no such file, no
// permission, a folder, a pipe or a device), in words; empty when it is a
// regular file that opens. Never waits on a pipe.
std::string CannotOpenReason(const std::string& path);

// Reads one regular file into one block of exactly its size, a chunk at a
// time, so that a caller can put the bytes already in to work while the rest
// arrive. Bytes [0, BytesIn()) of Data() are final once ReadChunk returns.
class ChunkedFileRead {
public:
    ChunkedFileRead() = default;
    ~ChunkedFileRead();
    ChunkedFileRead(const ChunkedFileRead&) = delete;
    ChunkedFileRead& operator=(const ChunkedFileRead&) = delete;

    // Opens and sizes the file and allocates its block, reading nothing:
    // CannotOpen, ReadError or NotEnoughMemory as ReadWholeFile gives them.
    [[nodiscard]] LoadStatus Open(const std::string& path, std::string* why = nullptr);
    // Reads the next chunk; ReadError (with its reason) when the file fails
    // or turns out shorter than it was.
    [[nodiscard]] LoadStatus ReadChunk(std::string* why = nullptr);

    bool Done() const { return m_bytesIn == m_block.Size(); }
    size_t BytesIn() const { return m_bytesIn; }
    const uint8_t* Data() const { return m_block.Data(); }
    size_t Size() const { return m_block.Size(); }
    // The block, whole once Done(); the reader is empty afterwards.
    ImageBlock TakeBlock();

private:
    int m_fd = -1;
    ImageBlock m_block;
    size_t m_bytesIn = 0;
};

// Reads the whole file, sized by seeking to its end, into one block of
// exactly that size (never a FormatError). The block is left empty unless
// the outcome is Ok; a read error or a failed allocation puts its reason
// in words into `why`.
LoadStatus ReadWholeFile(const std::string& path, ImageBlock& block, const ReadProgress& progress = {},
                         std::string* why = nullptr);

}  // namespace oxv
