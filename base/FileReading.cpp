/*
 * Reads a whole regular file into one ImageBlock, in chunks of up to 64 MiB so that a caller can
 * report progress or cancel between them, and gives a reason when a path cannot be opened.
 * ChunkedFileRead::Open checks that the file is regular, measures it by seeking to its end and
 * allocates the block at that size. Each ReadChunk call then fills one more chunk until the reader
 * is done, and TakeBlock hands the filled block over. ReadWholeFile runs that sequence with a
 * progress callback, whose false return cancels the read.
 */
#include "base/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/NumberText.h"

namespace oxv {

namespace {

// Large enough that the system call overhead vanishes, small enough that a
// progress report comes several times a second.
constexpr size_t kReadChunk = size_t{64} << 20;

// Owns a POSIX descriptor and closes it unless Release moves it out, so no early return in Open or
// CannotOpenReason leaks it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Empty means a regular file. Folders get the system's EISDIR text, and every other kind left
// over, character or block, is called a device.
std::string FileKindProblem(mode_t mode)
{
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "a named pipe, not a file";
    if (S_ISSOCK(mode)) return "a socket, not a file";
    return "a device, not a file";
}

}  // namespace

std::string CannotOpenReason(const std::string& path)
{
    // Same flags as Open, so a named pipe does not block here either.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return std::strerror(errno);
    struct stat info;
    if (fstat(fd.Get(), &info) != 0) return std::strerror(errno);
    return FileKindProblem(info.st_mode);
}

ChunkedFileRead::~ChunkedFileRead()
{
    if (m_fd >= 0) close(m_fd);
}

LoadStatus ChunkedFileRead::Open(const std::string& path, std::string* why)
{
    // The reason is written only when the caller asked for one.
    const auto failed = [why](LoadStatus outcome, std::string reason) {
        if (why) *why = std::move(reason);
        return outcome;
    };
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may
    // never come; on a regular file the flag changes nothing.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return LoadStatus::CannotOpen;
    // Folders, pipes and devices have no size to read in one block.
    struct stat info;
    // A folder, pipe or device comes back as CannotOpen without a reason; CannotOpenReason can
    // tell which.
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return LoadStatus::CannotOpen;
    // The size comes from seeking to the end, and the descriptor is then put back at the start for
    // reading.
    const off_t end = lseek(fd.Get(), 0, SEEK_END);
    if (end < 0 || lseek(fd.Get(), 0, SEEK_SET) != 0) return failed(LoadStatus::ReadError, std::strerror(errno));
    const size_t size = static_cast<size_t>(end);
    if (!ImageBlock::Allocate(size, m_block))
        return failed(LoadStatus::NotEnoughMemory, "no block of " + GroupedDigits(size) + " bytes to read it into");
    // A reader opened again gives up its previous descriptor only once the new file has passed
    // every check.
    if (m_fd >= 0) close(m_fd);
    m_fd = fd.Release();
    m_bytesIn = 0;
    return LoadStatus::Ok;
}

LoadStatus ChunkedFileRead::ReadChunk(std::string* why)
{
    const auto failed = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return LoadStatus::ReadError;
    };
    const size_t size = m_block.Size();
    for (;;) {
        if (Done()) return LoadStatus::Ok;
        // A 150 MiB file reads as 64, 64 and 22 MiB over three calls.
        const size_t want = std::min(kReadChunk, size - m_bytesIn);
        const ssize_t got = read(m_fd, m_block.Data() + m_bytesIn, want);
        // A read interrupted by a signal before any byte arrived is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed(std::strerror(errno));
        // Shrunk while being read: what it said it held is not there.
        if (got == 0)
            return failed("the file ended after " + GroupedDigits(m_bytesIn) + " of " + GroupedDigits(size) + " bytes");
        m_bytesIn += static_cast<size_t>(got);
        // One read per call, even a short one, so control and progress go back to the caller
        // often.
        return LoadStatus::Ok;
    }
}

ImageBlock ChunkedFileRead::TakeBlock()
{
    // The count is reset so the reader no longer claims bytes it has handed over.
    m_bytesIn = 0;
    return std::move(m_block);
}

LoadStatus ReadWholeFile(const std::string& path, ImageBlock& block, const ReadProgress& progress, std::string* why)
{
    // Emptied first, so a caller whose read fails or is cancelled holds no partial data.
    block = ImageBlock();
    ChunkedFileRead reader;
    if (const LoadStatus opened = reader.Open(path, why); opened != LoadStatus::Ok) return opened;
    while (!reader.Done()) {
        if (const LoadStatus read = reader.ReadChunk(why); read != LoadStatus::Ok) return read;
        // With 128 of 150 MiB in, the callback gets about 0.85.
        if (progress && !progress(static_cast<double>(reader.BytesIn()) / static_cast<double>(reader.Size())))
            return LoadStatus::Cancelled;
    }
    block = reader.TakeBlock();
    return LoadStatus::Ok;
}

}  // namespace oxv
