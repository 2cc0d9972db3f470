#include "survey/ScannerPath.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace oxv {

namespace {

// The largest square whose rounded root is not beyond the spacing. The
// rounded root never falls as its argument grows, so a square is beyond
// this exactly when its root is beyond the spacing.
double LargestSquareWithin()
{
    double square = kScannerPathSpacing * kScannerPathSpacing;
    while (std::sqrt(square) > kScannerPathSpacing) square = std::nextafter(square, 0.0);
    while (std::sqrt(std::nextafter(square, 1.0)) <= kScannerPathSpacing) square = std::nextafter(square, 1.0);
    return square;
}

const double kLargestSquareWithin = LargestSquareWithin();

// Walks the pose track, calling keep(i) for every record that becomes a node
// after record 0. Distances run from the last kept node, not the previous record.
// -1 when `progress` (reported as base + share x fraction walked) or `gate`
// stops it.
template <typename Keep>
int32_t ThinPoseTrack(const PointImage& image, Keep keep, const StageProgress& progress = {}, double base = 0.0,
                      double share = 1.0, const RecordGate& gate = {})
{
    const int32_t n = image.Records();
    if (gate && !gate(std::min(n, kProgressChunk))) return -1;
    const int32_t* last = image.PoseWords(0);
    int32_t count = 1;
    for (int32_t i = 1; i < n; ++i) {
        if (i % kProgressChunk == 0) {
            if (progress && !progress(base + share * i / n)) return -1;
            if (gate && !gate(static_cast<int32_t>(std::min<int64_t>(n, int64_t{i} + kProgressChunk)))) return -1;
        }
        const int32_t* cur = image.PoseWords(static_cast<size_t>(i));
        const double dx = (static_cast<double>(last[kPosX]) - cur[kPosX]) / 1000.0;
        const double dy = (static_cast<double>(last[kPosY]) - cur[kPosY]) / 1000.0;
        const double dz = (static_cast<double>(last[kPosZ]) - cur[kPosZ]) / 1000.0;
        if (BeyondScannerPathSpacing(dx * dx + dy * dy + dz * dz)) {
            last = cur;
            keep(i, cur);
            ++count;
        }
    }
    return count;
}

bool HasScannerPath(const PointImage& image) { return image.HasPose() && image.RecordCount() >= 2; }

void WriteNode(PathNode& node, int32_t key, const int32_t* pose)
{
    node = PathNode{key, pose[kRoll], pose[kPitch], pose[kHeading], pose[kPosX], pose[kPosY], pose[kPosZ]};
}

}  // namespace

bool BeyondScannerPathSpacing(double squaredMetres)
{
    // Comparing squares spares a square root for every record of the walk.
    return squaredMetres > kLargestSquareWithin;
}

int32_t CountScannerPathNodes(const PointImage& image)
{
    if (!HasScannerPath(image)) return 0;
    return ThinPoseTrack(image, [](int32_t, const int32_t*) {});
}

std::unique_ptr<PathNode[]> MakeScannerPath(const PointImage& image, const StageProgress& progress,
                                            const RecordGate& gate)
{
    if (!HasScannerPath(image)) return nullptr;
    // One walk keeps the nodes' record numbers, a small fraction of the
    // records; the exact-size path is then filled from those alone instead
    // of walking every record a second time.
    std::vector<int32_t> kept;
    try {
        if (ThinPoseTrack(image, [&](int32_t i, const int32_t*) { kept.push_back(i); }, progress, 0.0, 1.0, gate) < 0)
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const size_t count = kept.size() + 1;
    std::unique_ptr<PathNode[]> path(new (std::nothrow) PathNode[count]);
    if (!path) return nullptr;
    WriteNode(path[0], static_cast<int32_t>(count), image.PoseWords(0));
    for (size_t k = 0; k < kept.size(); ++k)
        WriteNode(path[k + 1], kept[k], image.PoseWords(static_cast<size_t>(kept[k])));
    return path;
}

}  // namespace oxv
