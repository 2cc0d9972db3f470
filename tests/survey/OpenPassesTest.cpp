/*
 * Checks the passes that compute statistics and the scanner path while a point file is still being
 * read. Each pass must give exactly what the whole-file functions give, and must not block when
 * the read stops short. RecordArrival, the wait on bytes that have come, is tested on its own with
 * a second thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "survey/OpenPasses.h"
#include "survey/RecordArrival.h"
#include "survey/ScannerPath.h"
#include "survey/Statistics.h"
#include "tests/support/SurveyFixture.h"

namespace oxv {
namespace {

// Ranges must match exactly, validity included; the label names the one that differs.
void ExpectSameRange(const ValueRange& a, const ValueRange& b, const char* what)
{
    EXPECT_EQ(a.valid, b.valid) << what;
    EXPECT_EQ(a.min, b.min) << what;
    EXPECT_EQ(a.max, b.max) << what;
}

void ExpectSameStatistics(const SurveyStatistics& a, const SurveyStatistics& b)
{
    ExpectSameRange(a.range, b.range, "range");
    ExpectSameRange(a.amplitude, b.amplitude, "amplitude");
    ExpectSameRange(a.x, b.x, "x");
    ExpectSameRange(a.y, b.y, "y");
    ExpectSameRange(a.z, b.z, "z");
    ExpectSameRange(a.time, b.time, "time");
}

// Node 0's key holds the node count, so that many whole nodes are compared byte for byte.
void ExpectSamePath(const PathNode* a, const PathNode* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a[0].key, b[0].key);
    EXPECT_EQ(std::memcmp(a, b, sizeof(PathNode) * static_cast<size_t>(a[0].key)), 0);
}

TEST(RecordArrival, WaitsAnswerByWhatCameBeforeTheEnd)
{
    RecordArrival arrival;
    // 100 bytes have already come, so this wait returns at once.
    arrival.Arrived(100);
    EXPECT_TRUE(arrival.WaitFor(100));
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        arrival.Arrived(300);
        arrival.Ended();
    });
    // Blocks until the thread reports 300 bytes, about 20 ms later.
    EXPECT_TRUE(arrival.WaitFor(250)) << "a waiter wakes when its bytes come";
    // The thread ends the read at 300, so a wait for 301 bytes has to give up and return false.
    EXPECT_FALSE(arrival.WaitFor(301)) << "bytes that never come end the wait";
    reader.join();
}

// More records than two gates' worth, with the sensor wandering so the
// scanner path keeps many nodes.
std::vector<uint8_t> WanderingSurvey()
{
    // The count is more than two progress chunks. y is computed in 64 bits because i * 7919 would
    // overflow int32 for large i.
    return test::SurveyBytes(PointFileLayout{}, 2 * kProgressChunk + 12345, [](int32_t i, PointRecord& r) {
        test::SteadyFlight(i, r, i % 7 == 0 ? 400 : 90);
        r.SetXyz(i * 3, static_cast<int32_t>((int64_t{i} * 7919) % 100000), -(i % 5000));
    });
}

TEST(OpenPasses, WalkingCloseBehindTheReadGivesExactlyThePassesAfterIt)
{
    const std::vector<uint8_t> file = WanderingSurvey();
    const PointImage whole = test::ImageOf(file);
    // What is not read yet holds bytes that would change every result, had a
    // pass looked at them too early.
    std::vector<uint8_t> block(file.size(), 0xA5);
    // Only the header is real at first; everything after it reads 0xA5 until it is copied in.
    std::memcpy(block.data(), file.data(), kPointHeaderSize);
    const PointImage reading(block.data(), block.size());
    OpenPasses passes(reading, kPointHeaderSize);
    const size_t piece = 3'000'001;
    // Bytes are copied into the block before Arrived announces them, so a pass never reads bytes
    // that are not there. The odd 3,000,001-byte pieces and short sleeps keep the passes running
    // close behind the read.
    for (size_t in = kPointHeaderSize; in < file.size();) {
        const size_t n = std::min(piece, file.size() - in);
        std::memcpy(block.data() + in, file.data() + in, n);
        in += n;
        passes.Arrived(in);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::optional<SurveyStatistics> statistics = passes.FinishStatistics({});
    ASSERT_TRUE(statistics.has_value());
    ExpectSameStatistics(*statistics, ComputeStatistics(whole));
    ExpectSamePath(passes.FinishScannerPath({}).get(), MakeScannerPath(whole).get());
}

TEST(OpenPasses, AReadThatEndsShortLetsThePassesGo)
{
    const std::vector<uint8_t> file = WanderingSurvey();
    // The image holds the whole file, but the passes are told that only the first third has come,
    // and nothing more ever arrives.
    const PointImage reading(file.data(), file.size());
    // Going out of scope must not wait for the two thirds that never come
    // (a hang here is the fault).
    { const OpenPasses passes(reading, file.size() / 3); }
    SUCCEED();
}

}  // namespace
}  // namespace oxv
