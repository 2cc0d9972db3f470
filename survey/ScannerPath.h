#pragma once

#include <memory>

#include "survey/PointFile.h"
#include "survey/SurveyTypes.h"

namespace oxv {

// Consecutive scanner path nodes lie more than this far apart (metres).
inline constexpr double kScannerPathSpacing = 0.3;

// Whether a distance whose square (in square metres) this is lies beyond
// the spacing: the same answer as comparing its rounded square root.
[[nodiscard]] bool BeyondScannerPathSpacing(double squaredMetres);

// Nodes the thinned pose track has; 0 without a pose channel or with fewer
// than two records.
int32_t CountScannerPathNodes(const PointImage& image);

// The path in one exact-size array, node 0's key holding the count; null
// where CountScannerPathNodes gives 0.
// With `progress` (reported along its one walk over the records), a
// stopped build also gives null, as does a `gate` that says the records will
// not come.
std::unique_ptr<PathNode[]> MakeScannerPath(const PointImage& image, const StageProgress& progress = {},
                                            const RecordGate& gate = {});

}  // namespace oxv
