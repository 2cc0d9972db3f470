/*
 * Starts the value-range pass and the scanner-path pass on their own threads as soon as this is
 * built, both gated on one shared arrival count so that each reads only records already in; the
 * Finish calls collect their results.
 */
#include "survey/OpenPasses.h"

#include "survey/ScannerPath.h"

namespace oxv {

OpenPasses::OpenPasses(const PointImage& image, size_t bytesIn)
    : m_statistics([this, &image](const StageProgress& progress) -> std::optional<SurveyStatistics> {
          SurveyStatistics statistics;
          if (!ComputeStatistics(image, statistics, progress, m_arrival.GateFor(image))) return std::nullopt;
          return statistics;
      }),
      m_scannerPath([this, &image](const StageProgress& progress) {
          return MakeScannerPath(image, progress, m_arrival.GateFor(image));
      })
{
    m_arrival.Arrived(bytesIn);
}

// Ended runs before the member passes are destroyed, so a pass blocked waiting for bytes that will
// never come gives up and the passes' destructors can return.
OpenPasses::~OpenPasses() { m_arrival.Ended(); }

std::optional<SurveyStatistics> OpenPasses::FinishStatistics(const StageProgress& progress)
{
    return m_statistics.Finish(progress);
}

std::unique_ptr<PathNode[]> OpenPasses::FinishScannerPath(const StageProgress& progress)
{
    return m_scannerPath.Finish(progress);
}

}  // namespace oxv
