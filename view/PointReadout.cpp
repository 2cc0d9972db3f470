#include "view/PointReadout.h"

#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

#include "survey/PointFile.h"
#include "view/StatusLine.h"

namespace oxv {

namespace {

struct Nearest {
    double squared;  // millimetres squared
    std::optional<int32_t> record;
};

// Of equal distances the later record wins, as one pass from the start has it.
Nearest NearestIn(const PointImage& image, int32_t first, int32_t end, const double p[3], double squaredLimit)
{
    Nearest best{squaredLimit, std::nullopt};
    for (int32_t k = first; k < end; ++k) {
        const int32_t* xyz = image.Xyz(static_cast<size_t>(k));
        const double dx = xyz[0] - p[0], dy = xyz[1] - p[1], dz = xyz[2] - p[2];
        const double d = dx * dx + dy * dy + dz * dz;
        if (d <= best.squared) best = {d, k};
    }
    return best;
}

// Below this a second thread costs more than it saves.
constexpr int32_t kRecordsWorthAThread = 1'000'000;

}  // namespace

std::optional<int32_t> NearestRecord(const PointImage& image, const double point[3], double within)
{
    if (!(within >= 0.0) || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return std::nullopt;
    // In millimetres, as the records hold them.
    const double p[3] = {point[0] * 1000.0, point[1] * 1000.0, point[2] * 1000.0};
    const double limit = within * 1000.0 * within * 1000.0;
    const int32_t n = image.Records();
    if (n < kRecordsWorthAThread) return NearestIn(image, 0, n, p, limit).record;
    // The pass is bound by memory reads; the second core's share of them
    // brings the readout within a resting cursor's patience.
    const int32_t half = n / 2;
    Nearest later;
    std::thread second;
    try {
        second = std::thread([&] { later = NearestIn(image, half, n, p, limit); });
    } catch (const std::system_error&) {
        // No thread to be had: one pass answers the same, only later.
        return NearestIn(image, 0, n, p, limit).record;
    }
    const Nearest earlier = NearestIn(image, 0, half, p, limit);
    second.join();
    if (later.record && later.squared <= earlier.squared) return later.record;
    return earlier.record;
}

std::string PointReadout(const PointImage& image, int32_t record)
{
    if (record < 0 || record >= image.Records()) return {};
    const size_t k = static_cast<size_t>(record);
    char text[160];
    std::string line = "record " + GroupThousands(record);
    const int32_t* xyz = image.Xyz(k);
    std::snprintf(text, sizeof text, " | x %.3f y %.3f z %.3f m", xyz[0] / 1000.0, xyz[1] / 1000.0, xyz[2] / 1000.0);
    line += text;
    if (image.HasColor()) {
        const uint8_t* c = image.ColorBytes(k);
        std::snprintf(text, sizeof text, " | colour %d %d %d", c[0], c[1], c[2]);
        line += text;
    }
    if (image.HasAmplitude()) line += " | amplitude " + std::to_string(image.Amplitude(k));
    if (image.HasTime()) {
        // The channel counts 1/400 s.
        std::snprintf(text, sizeof text, " | time %.4f s", image.Time(k) / 400.0);
        line += text;
    }
    if (image.HasOrigin()) {
        const int32_t* o = image.OriginXyz(k);
        const double dx = (static_cast<double>(xyz[0]) - o[0]) / 1000.0;
        const double dy = (static_cast<double>(xyz[1]) - o[1]) / 1000.0;
        const double dz = (static_cast<double>(xyz[2]) - o[2]) / 1000.0;
        std::snprintf(text, sizeof text, " | range %.3f m", std::sqrt(dx * dx + dy * dy + dz * dz));
        line += text;
    }
    return line;
}

}  // namespace oxv
