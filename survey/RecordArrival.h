#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "survey/PointFile.h"
#include "survey/SurveyTypes.h"

namespace oxv {

// How much of an image has been read so far, told by the reading thread to
// passes that walk its records on other threads close behind the read.
class RecordArrival {
public:
    // The first `bytes` of the image are in place and will not change.
    void Arrived(size_t bytes);
    // Nothing more will come: waits for bytes not in yet give up.
    void Ended();
    // Waits until the first `bytes` are in; false when the read ended short.
    [[nodiscard]] bool WaitFor(size_t bytes) const;
    // A gate for passes over `image`, which this arrival reports on.
    RecordGate GateFor(const PointImage& image) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    size_t m_bytes = 0;
    bool m_ended = false;
};

}  // namespace oxv
