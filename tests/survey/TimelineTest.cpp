/*
 * Tests MakeTimeline, which turns a PointImage's record times, a speed and a frame interval into a
 * PlaybackTimeline with frame count, start and end times, step and per-frame record spans. It also
 * tests InterpolatePose, which blends two poses at a time between two others, and
 * InterpolatePoseAt, which gives a frame's pose. The images are built in memory from time stamps
 * alone, at 400 stamps a second, with the sensor's x equal to the stamp. SpansByPlainSearch is a
 * slow reference that the timeline's spans must match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "survey/SurveyDocument.h"
#include "tests/support/SurveyFixture.h"
#include "survey/Timeline.h"

namespace oxv {
namespace {

using test::ImageOf;

// Records with the given time stamps (1/400 s) and the sensor at x = time mm.
PointImage TimedImage(const std::vector<double>& times)
{
    // The cast to int32 for x truncates fractional stamps: 13.32 gives x = 13.
    return ImageOf(test::SurveyBytes(PointFileLayout{}, static_cast<int32_t>(times.size()), [&](int32_t i, PointRecord& r) {
        const double t = times[static_cast<size_t>(i)];
        r.SetTime(t);
        r.SetPose(Pose{{0, 0, 0, static_cast<int32_t>(t), 0, 0}});
    }));
}

std::vector<double> Every(double stepStamps, int count)
{
    std::vector<double> t;
    for (int i = 0; i < count; ++i) t.push_back(i * stepStamps);
    return t;
}

std::unique_ptr<PlaybackTimeline> Build(const PointImage& image, double speed, double interval)
{
    std::unique_ptr<PlaybackTimeline> timeline;
    // A wrong outcome fails the test, but the timeline is still returned, possibly null.
    EXPECT_EQ(MakeTimeline(image, speed, interval, timeline), TimelineOutcome::Built);
    return timeline;
}

TEST(Timeline, FrameCountFollowsSpeedAndInterval)
{
    // 4000 stamps is 10 s, and 10 / 0.0333 is about 300.3, so 300 frames.
    const PointImage image = TimedImage(Every(400, 11));  // 0 to 10 s
    auto realTime = Build(image, 1.0, 0.0333);
    EXPECT_EQ(realTime->frames, 300);
    EXPECT_EQ(realTime->t0, 0.0);
    EXPECT_EQ(realTime->t1, 10.0);
    // Speed 2 doubles the step to 0.0666: 10 / 0.0666 is about 150.2, so 150 frames.
    auto doubleSpeed = Build(image, 2.0, 0.0333);
    EXPECT_EQ(doubleSpeed->frames, 150);
    EXPECT_DOUBLE_EQ(doubleSpeed->step, 0.0666);
    EXPECT_EQ(Build(TimedImage({7}), 1.0, 0.0333)->frames, 0) << "a single record has no frames";
}

TEST(Timeline, SpansHoldTheRecordsOfEachFrame)
{
    const PointImage image = TimedImage(Every(1, 4000));  // a record every 1/400 s
    auto timeline = Build(image, 1.0, 0.0333);
    // Frame 0 covers 0 to 0.0333 s, stamps 0 to 13.32, and the last record at or before 13.32 is
    // record 13.
    EXPECT_EQ(timeline->spans[0].first, 0);
    EXPECT_EQ(timeline->spans[0].last, 13);
    for (int32_t j = 1; j < timeline->frames; ++j) {
        // The frame starts where the previous one ended (give or take a
        // rounding of the boundary time).
        EXPECT_NEAR(timeline->spans[j].first, timeline->spans[j - 1].last, 1) << j;
        EXPECT_GE(timeline->spans[j].last, timeline->spans[j].first) << j;
        // No span reaches the final record: the plain search caps last at n - 2.
        EXPECT_LE(timeline->spans[j].last, 4000 - 2);
    }
}

TEST(Timeline, RefusesFrameCountsThatCannotExist)
{
    struct Case {
        const char* name;
        std::vector<double> times;
        double speed, interval;
        // Cases that give no outcome expect Failed.
        TimelineOutcome outcome = TimelineOutcome::Failed;
    };
    // 1e12 stamps is 2.5e9 s, about 7.5e10 frames, past int32; the last case asks for 1.01 x 2^27
    // frames, just over the playback cap.
    const Case cases[] = {
        {"time runs backwards", {400, 0}, 1.0, 0.0333},
        {"zero interval", {0, 400}, 1.0, 0.0},
        {"negative speed", {0, 400}, -1.0, 0.0333},
        {"negative speed over backwards time", {400, 0}, -1.0, 0.0333},
        {"negative interval over backwards time", {400, 0}, 1.0, -0.0333},
        {"NaN speed", {0, 400}, std::nan(""), 0.0333},
        {"NaN time stamp", {0, std::nan("")}, 1.0, 0.0333},
        {"beyond int32 frames", {0, 1e12}, 1.0, 0.0333, TimelineOutcome::TooManyFrames},
        {"more frames than anyone could play", {0, 400.0 * 0.0333 * (1 << 27) * 1.01}, 1.0, 0.0333,
         TimelineOutcome::TooManyFrames},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PlaybackTimeline> timeline;
        EXPECT_EQ(MakeTimeline(TimedImage(c.times), c.speed, c.interval, timeline), c.outcome) << c.name;
        // A refused timeline leaves the output pointer null.
        EXPECT_EQ(timeline, nullptr) << c.name;
    }
}

TEST(Timeline, SpansStayInsideTheRecordsWhateverTheTimeStamps)
{
    // Times out of order, repeated, NaN, or starting backwards must still build, with every span
    // inside the records.
    const std::vector<double> cases[] = {
        {0, 800, 100, 400, 1200, 50, 1600},
        {0, 0, 0, 2000},
        {0, std::nan(""), 300, std::nan(""), 800},
        {400, 0, 1200},
    };
    for (const auto& times : cases) {
        const int32_t n = static_cast<int32_t>(times.size());
        auto timeline = Build(TimedImage(times), 1.0, 0.0333);
        ASSERT_NE(timeline, nullptr);
        for (int32_t j = 0; j < timeline->frames; ++j) {
            EXPECT_GE(timeline->spans[j].first, 0) << j;
            EXPECT_LT(timeline->spans[j].last, n) << j;
        }
    }
}

// The spans as two plain searches from the previous frame's start give
// them, for any time stamps: what a faster walk must reproduce exactly.
std::vector<FrameSpan> SpansByPlainSearch(const PointImage& image, const PlaybackTimeline& timeline)
{
    const int32_t n = image.Records();
    // Scans from s for the first record below n - 1 whose time in seconds passes limit and returns
    // the one before it, at least 0; a NaN time never compares greater, so it never stops the
    // scan, and with no stop the answer is n - 2.
    const auto lastAtOrBefore = [&](int32_t s, double limit) {
        for (int32_t k = std::max(s, 0); k < n - 1; ++k)
            if (image.Time(static_cast<size_t>(k)) / 400.0 > limit) return std::max(k - 1, 0);
        return std::max(n - 2, 0);
    };
    std::vector<FrameSpan> spans;
    int32_t s = 0;
    for (int32_t j = 0; j < timeline.frames; ++j) {
        // A frame starts at t0 plus whole steps; its span runs from the last record at or before
        // the start to the last at or before the start plus one step.
        const double T = j * timeline.step + timeline.t0;
        spans.push_back(FrameSpan{lastAtOrBefore(s, T), lastAtOrBefore(s, T + timeline.step)});
        // The next frame searches on from this frame's first record, not from 0.
        s = spans.back().first;
    }
    return spans;
}

TEST(Timeline, SpansAreThoseOfPlainSearchesWhateverTheTimeStamps)
{
    std::vector<double> wandering;
    uint32_t seed = 12345;
    double t = 0;
    for (int i = 0; i < 3000; ++i) {
        // A fixed seed keeps the sequence the same on each run; seed >> 24 is 0..255, so each
        // increment is -96..159, mostly forwards.
        seed = seed * 1664525u + 1013904223u;
        t += static_cast<double>(seed >> 24) - 96.0;  // mostly forwards, often back
        // Every 97th record, from index 5, has a NaN time.
        wandering.push_back(i % 97 == 5 ? std::nan("") : t);
    }
    // A last stamp well past the others keeps the span positive.
    wandering.push_back(t + 4000);
    const std::vector<double> cases[] = {
        Every(1, 4000),
        Every(0.3, 2000),
        {0, 800, 100, 400, 1200, 50, 1600},
        {0, 0, 0, 2000},
        {0, std::nan(""), 300, std::nan(""), 800},
        {0, 5000, 5000, 5000, 5001},
        {0, 13.32, 13.32, 26.64, 26.65, 39.96, 400},
        {0},
        {0, 400},
        wandering,
    };
    for (const auto& times : cases) {
        const PointImage image = TimedImage(times);
        // Each time set is checked at normal, faster and slower speeds.
        for (double speed : {1.0, 3.0, 0.25}) {
            auto timeline = Build(image, speed, 0.0333);
            ASSERT_NE(timeline, nullptr) << times.size();
            const std::vector<FrameSpan> expected = SpansByPlainSearch(image, *timeline);
            for (int32_t j = 0; j < timeline->frames; ++j) {
                ASSERT_EQ(timeline->spans[j].first, expected[static_cast<size_t>(j)].first) << times.size() << " " << j;
                ASSERT_EQ(timeline->spans[j].last, expected[static_cast<size_t>(j)].last) << times.size() << " " << j;
            }
        }
    }
}

TEST(InterpolatePose, HeadingTakesTheShortWayAcrossTheSeam)
{
    struct Case {
        int32_t a, b;
        double t;
        int32_t expected;
    };
    // A full turn is 360000 here: 179000 to -179000 differs by -358000, which wraps to +2000, so
    // halfway is 180000 and three quarters is 180500, left unwrapped; 100000 to -100000 wraps to
    // +160000, halfway 180000; -90000 to 90000 is exactly half a turn and goes the direct way,
    // through 0.
    const Case cases[] = {
        {10000, 30000, 0.5, 20000},     {179000, -179000, 0.5, 180000}, {-179000, 179000, 0.5, 180000},
        {100000, -100000, 0.5, 180000}, {179000, -179000, 0.75, 180500}, {-90000, 90000, 0.5, 0},
    };
    for (const Case& c : cases) {
        Pose out{};
        ASSERT_TRUE(InterpolatePose(out, Pose{{0, 0, c.a, 0, 0, 0}}, Pose{{0, 0, c.b, 0, 0, 0}}, c.t, 0.0, 1.0));
        EXPECT_EQ(out.v[kHeading], c.expected) << c.a << " -> " << c.b << " at " << c.t;
    }
}

TEST(InterpolatePose, InterpolatesPlainlyAndOnlyInsideTheInterval)
{
    const Pose a{{1000, -2000, 0, 0, 10, -10}};
    const Pose b{{3000, 2000, 0, 1001, 20, -20}};
    Pose out{{9, 9, 9, 9, 9, 9}};
    ASSERT_TRUE(InterpolatePose(out, a, b, 1.5, 1.0, 2.0));
    // t = 1.5 is halfway between 1 and 2: 1000 and 3000 give 2000, -2000 and 2000 give 0, 0 and
    // 1001 give 500.5, and -10 and -20 give -15.
    EXPECT_EQ(out.v[kRoll], 2000);
    EXPECT_EQ(out.v[kPitch], 0);
    EXPECT_EQ(out.v[kPosX], 500) << "500.5 truncates";
    EXPECT_EQ(out.v[kPosZ], -15);
    Pose untouched{{9, 9, 9, 9, 9, 9}};
    // Times outside [1, 2] return false and leave the output as it was.
    EXPECT_FALSE(InterpolatePose(untouched, a, b, 2.5, 1.0, 2.0));
    EXPECT_FALSE(InterpolatePose(untouched, a, b, 0.5, 1.0, 2.0));
    EXPECT_EQ(untouched.v[0], 9);
    ASSERT_TRUE(InterpolatePose(out, a, b, 1.0, 1.0, 1.0)) << "equal times take the earlier pose";
    EXPECT_EQ(out.v[kRoll], 1000);
}

TEST(InterpolatePose, AtFrameUsesTheFramesStartTime)
{
    const PointImage image = TimedImage(Every(4, 1001));  // x = stamp mm
    // 1001 records 4 stamps apart span 4000 stamps, 10 s, which at 0.1 s a frame is 100 frames;
    // frame 25 starts at 2.5 s, stamp 1000, so x is near 1000.
    auto timeline = Build(image, 1.0, 0.1);                // 100 frames of 0.1 s
    Pose pose{};
    ASSERT_TRUE(InterpolatePoseAt(image, *timeline, 25, pose));
    EXPECT_NEAR(pose.v[kPosX], 25 * 0.1 * 400, 1);
    EXPECT_FALSE(InterpolatePoseAt(image, *timeline, timeline->frames, pose));
    EXPECT_FALSE(InterpolatePoseAt(image, *timeline, -1, pose));
}

}  // namespace
}  // namespace oxv
