#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "survey/BackgroundPass.h"
#include "survey/PointFile.h"
#include "survey/RecordArrival.h"
#include "survey/Statistics.h"
#include "survey/SurveyTypes.h"

namespace oxv {

// The open's two passes over the records that need nothing from each other
// or from the timeline: the value ranges and the scanner path. Each is
// walked on a thread of its own from the moment the header is in, close
// behind the read, so on two cores most of their work hides in the read's
// time. Their results are exactly those of the same passes after the read.
class OpenPasses {
public:
    // `image` (a view of the block being read, its header in) must outlive
    // the passes; `bytesIn` of it are in already.
    OpenPasses(const PointImage& image, size_t bytesIn);
    // Gives up waiting for bytes that have not come, stops the passes and
    // waits for them, so the block may go right after.
    ~OpenPasses();
    OpenPasses(const OpenPasses&) = delete;
    OpenPasses& operator=(const OpenPasses&) = delete;

    void Arrived(size_t bytes) { m_arrival.Arrived(bytes); }

    // Both wait for their pass once the whole image is in, passing on its
    // progress; a pass `progress` stops gives nothing.
    std::optional<SurveyStatistics> FinishStatistics(const StageProgress& progress);
    std::unique_ptr<PathNode[]> FinishScannerPath(const StageProgress& progress);

private:
    RecordArrival m_arrival;
    BackgroundPass<std::optional<SurveyStatistics>> m_statistics;
    BackgroundPass<std::unique_ptr<PathNode[]>> m_scannerPath;
};

}  // namespace oxv
