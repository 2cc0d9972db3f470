/*
 * Shares how many bytes have been read between the reading thread and the passes behind it, under
 * one mutex, with a condition variable that wakes every waiter on each change.
 */
#include "survey/RecordArrival.h"

namespace oxv {

void RecordArrival::Arrived(size_t bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes = bytes;
    }
    m_changed.notify_all();
}

void RecordArrival::Ended()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool RecordArrival::WaitFor(size_t bytes) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait also ends when the read ends, so the result checks again whether the bytes really
    // came.
    m_changed.wait(lock, [&] { return m_bytes >= bytes || m_ended; });
    return m_bytes >= bytes;
}

RecordGate RecordArrival::GateFor(const PointImage& image) const
{
    return [this, &image](int32_t end) {
        // A record count becomes bytes: the header plus `end` whole records, with a negative end
        // taken as zero.
        return WaitFor(kPointHeaderSize + image.RecordBytes() * static_cast<size_t>(end < 0 ? 0 : end));
    };
}

}  // namespace oxv
