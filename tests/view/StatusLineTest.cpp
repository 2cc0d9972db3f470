/*
 * Checks the text the status line and the point readout produce. GroupThousands formats integers
 * with comma groups. StatusLine joins the record count, the colour mode (with its levels in
 * Original mode), the cursor position or readout, playback time and camera-path details, taken
 * from the view, playback and first-person state, the document and the extras. NearestRecord finds
 * the record within a radius of a 3D point, and PointReadout describes one record using only the
 * channels its survey has. Each survey is written to a scratch directory and loaded before the
 * text is compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "view/PointReadout.h"
#include "view/StatusLine.h"
#include "survey/SurveyDocument.h"
#include "tests/view/ViewFixture.h"

namespace oxv {
namespace {

TEST(StatusLine, ThousandsAreGrouped)
{
    // The cases cover zero, 999 and 1000 on either side of the first comma, a negative number
    // whose sign stays in front of the groups, and 100000 whose last group is all zeros.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {100000, "100,000"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(GroupThousands(n), text) << n;
}

TEST(StatusLine, SaysWhatTheViewShows)
{
    ViewState view;
    PlaybackState run;
    FpvState fpv;
    InitViewState(view);
    StatusExtras extras;
    EXPECT_EQ(StatusLine(view, run, fpv, nullptr, extras), "") << "nothing to say without a survey";
    SurveyDocument doc;
    // A default-constructed document with no survey loaded gives the same empty line as a null
    // pointer.
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras), "");

    test::ScratchDir dir;
    test::WritePatches(dir.File("s.oxv"), {{0, 0, 10, 0, 1, 2, 3, 4, 40}});  // 1,600 records
    ASSERT_TRUE(test::Load(doc, dir.File("s.oxv")));
    // In Original mode the line also carries the black and white levels, here 0.40 and 1.00 for
    // this view and survey.
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras), "1,600 records | Original black 0.40 white 1.00");

    view.m_nColorMode = kColorAmpBw;
    extras.cursor = std::array<double, 3>{12.345, -6.5, 100.0};
    // Other colour modes leave out the levels. The cursor prints with two decimals, so 12.345
    // shows as 12.35 and -6.5 as -6.50.
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras), "1,600 records | Amp BW | x 12.35 y -6.50 z 100.00");

    ASSERT_NE(doc.m_pTimeline, nullptr);
    run.m_nPlayState = kPlaying;
    run.m_nFrameCount = doc.m_pTimeline->frames;
    run.m_nFrame = 3;
    extras.cursor.reset();
    extras.recording = true;
    // The cursor is reset, so no position part appears. The time is the timeline's start plus
    // frame times step, to two decimals, followed by "frame N of M" and REC while recording. The
    // expected text is rebuilt with snprintf and only has to appear somewhere in the line.
    const std::string playing = StatusLine(view, run, fpv, &doc, extras);
    char expected[128];
    std::snprintf(expected, sizeof expected, "t %.2f s frame 3 of %d REC", doc.m_pTimeline->t0 + 3 * doc.m_pTimeline->step,
                  doc.m_pTimeline->frames);
    EXPECT_NE(playing.find(expected), std::string::npos) << playing;
    run.m_nPlayState = kPaused;
    extras.recording = false;
    EXPECT_NE(StatusLine(view, run, fpv, &doc, extras).find(" paused"), std::string::npos);
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras).find("REC"), std::string::npos);

    run.m_nPlayState = kStopped;
    // A unique_ptr to an array carries no length, so the "3 nodes" shown must come from the nodes
    // themselves; only the first node's key is set, to 3. Stopped playback drops the time part.
    doc.m_pCameraPath = std::make_unique<PathNode[]>(3);
    doc.m_pCameraPath[0].key = 3;
    extras.cameraPathCache = "/nav/cam_path.bin";
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras), "1,600 records | Amp BW | camera path 3 nodes, cache /nav/cam_path.bin");
}

TEST(StatusLine, ThePointUnderTheCursorIsToldWithEveryChannelItsSurveyHas)
{
    test::ScratchDir dir;
    // Records 1 m apart along x, every channel, times in 1/400 s.
    PointFileLayout layout;
    // Positions are in millimetres: i * 1000 is i metres, -2500 is -2.5 m and 12345 is 12.345 m.
    // The origin sits 100 m above each point, which the readout reports as the range. For record
    // 42 the time is (400000 + 4200) / 400 = 1010.5 s.
    test::WriteSurvey(dir.File("all.oxv"), layout, 100, [](int32_t i, PointRecord& r) {
        r.SetXyz(i * 1000, -2500, 12345);
        r.SetOrigin(i * 1000, -2500, 12345 + 100000);
        r.SetColor(static_cast<uint8_t>(i), 200, 30);
        r.SetAmplitude(static_cast<uint8_t>(i * 2));
        r.SetTime(400.0 * 1000.0 + i * 100.0);
    });
    SurveyDocument doc;
    ASSERT_TRUE(test::Load(doc, dir.File("all.oxv")));
    const PointImage& image = *doc.m_pPoints;

    // Record 42 lies at (42, -2.5, 12.345). The query is about 0.32 m from it and 0.72 m from
    // record 43, so 42 is the nearest within 2 m.
    const double near42[3] = {42.3, -2.4, 12.4};
    EXPECT_EQ(NearestRecord(image, near42, 2.0), 42);
    // Here y is 12.5 m away from every record, which is beyond the 2 m radius.
    const double far[3] = {42.3, 10.0, 12.4};
    EXPECT_EQ(NearestRecord(image, far, 2.0), std::nullopt) << "nothing drawn within reach";
    const double bad[3] = {NAN, 0, 0};
    EXPECT_EQ(NearestRecord(image, bad, 2.0), std::nullopt);

    // With a 0.1 m radius even the nearest record, 0.32 m away, falls outside.
    EXPECT_EQ(NearestRecord(image, near42, 0.1), std::nullopt) << "the radius bounds the search";
    // Record 42 reads: position to three decimals in metres, colour as stored, amplitude 2 * 42 =
    // 84, time 1010.5 s, and range 100 m from its origin.
    EXPECT_EQ(PointReadout(image, 42),
              "record 42 | x 42.000 y -2.500 z 12.345 m | colour 42 200 30 | amplitude 84 | time 1010.5000 s | "
              "range 100.000 m");
    // Index 100 is one past the last of 100 records; it and -1 give an empty readout.
    EXPECT_EQ(PointReadout(image, 100), "");
    EXPECT_EQ(PointReadout(image, -1), "");

    // The status line shows the readout in place of the bare position.
    ViewState view;
    PlaybackState run;
    FpvState fpv;
    InitViewState(view);
    view.m_nColorMode = kColorHeight;
    StatusExtras extras;
    extras.cursor = std::array<double, 3>{42.3, -2.4, 12.4};
    extras.cursorRecord = 42;
    // With a record under the cursor, its readout takes the place of the bare x y z.
    EXPECT_EQ(StatusLine(view, run, fpv, &doc, extras), "100 records | Height | " + PointReadout(image, 42));

    // Only the channels the survey has: position alone.
    PointFileLayout bare;
    // A channel index of -1 removes that channel from the layout, so the readout stops after z;
    // -500 mm prints as -0.500.
    bare.channels.origin = bare.channels.color = bare.channels.amplitude = bare.channels.time = bare.channels.pose = -1;
    test::WriteSurvey(dir.File("bare.oxv"), bare, 3, [](int32_t i, PointRecord& r) { r.SetXyz(i * 1000, 0, -500); });
    SurveyDocument plain;
    ASSERT_TRUE(test::Load(plain, dir.File("bare.oxv")));
    EXPECT_EQ(PointReadout(*plain.m_pPoints, 2), "record 2 | x 2.000 y 0.000 z -0.500 m");
}

// A large survey is searched in two halves at once; the answer is still the
// one pass's: the nearest record, and of equal distances the later one.
TEST(StatusLine, TheNearestRecordOfALargeSurveyIsTheOnePassAnswer)
{
    test::ScratchDir dir;
    constexpr int32_t kRecords = 1'200'000;
    constexpr int32_t kHalf = kRecords / 2;
    PointFileLayout layout;
    // Records kHalf - 1 and kHalf sit at 9.001 m and 9.002 m, on either side of the seam. Records
    // 10 and kHalf + 10 share (5, 0, 0). Every other record lies near (100 m, 100 m, 0), far from
    // all the queries.
    test::WriteSurvey(dir.File("large.oxv"), layout, kRecords, [](int32_t i, PointRecord& r) {
        // Two records at (5 m, 0, 0) on either side of the halves' seam,
        // one 1 mm closer to (9 m, 0, 0) in the first half.
        if (i == 10 || i == kHalf + 10)
            r.SetXyz(5000, 0, 0);
        else if (i == kHalf - 1)
            r.SetXyz(9001, 0, 0);
        else if (i == kHalf)
            r.SetXyz(9002, 0, 0);
        else
            r.SetXyz(100000 + i % 1000, 100000, 0);
    });
    SurveyDocument doc;
    ASSERT_TRUE(test::Load(doc, dir.File("large.oxv")));
    const PointImage& image = *doc.m_pPoints;
    const struct {
        double at[3];
        std::optional<int32_t> record;
    } cases[] = {
        {{5.0, 0.0, 0.0}, kHalf + 10},      // a tie across the seam: the later record
        {{9.0, 0.0, 0.0}, kHalf - 1},       // the first half's is nearer
        {{9.003, 0.0, 0.0}, kHalf},         // the second half's is nearer
        {{50.0, 50.0, 0.0}, std::nullopt},  // nothing within reach
    };
    // From 9.0 m the first-half record is 1 mm away and the second-half one 2 mm. From 9.003 m it
    // is the reverse.
    for (const auto& c : cases) EXPECT_EQ(NearestRecord(image, c.at, kReadoutRadius), c.record) << c.at[0];
}

}  // namespace
}  // namespace oxv
