/*
 * Exercises SurveyDocument::LoadPointFile against files written into a scratch folder: a good
 * 4000-record survey made in SetUp, copies of its bytes damaged in chosen ways, folders, devices,
 * and a sparse file too large to allocate. Each load reports to a LoadObserver, and the tests
 * check the status, the messages shown, the progress stages and fractions, and which document
 * members are set afterwards. Most tests load the good file first, so a failed or cancelled load
 * must also clear what an earlier load left. ExpectEmpty is the shared check for that cleared
 * state.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>

#include "survey/PlaybackSettings.h"
#include "survey/ScannerPath.h"
#include "survey/Statistics.h"
#include "survey/SurveyDocument.h"
#include "tests/support/SurveyFixture.h"

namespace oxv {
namespace {

// BeginWait counts up and EndWait counts down, so waits is back at zero only when every wait the
// load opened was closed; messages keeps each text shown, in order.
class RecordingObserver final : public LoadObserver {
public:
    void BeginWait() override { ++waits; }
    void EndWait() override { --waits; }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    int waits = 0;
    std::vector<std::string> messages;
};

class SurveyDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WriteSurvey(dir.File("good.oxv"), PointFileLayout{}, 4000,
                          [](int32_t i, PointRecord& r) { test::SteadyFlight(i, r); });
        good = test::ReadBytes(dir.File("good.oxv"));
    }

    // Clears the messages first so each check sees only what this load showed.
    LoadStatus Open(const std::string& name)
    {
        observer.messages.clear();
        return doc.LoadPointFile(dir.File(name), profile, observer);
    }

    // The six valid flags are summed, so any single one left set fails the check;
    // m_pPlaybackParams is not covered here, and the tests that expect it cleared check it
    // themselves.
    void ExpectEmpty()
    {
        EXPECT_EQ(doc.m_pPoints, nullptr);
        EXPECT_EQ(doc.m_pScannerPath, nullptr);
        EXPECT_EQ(doc.m_pCameraPath, nullptr);
        EXPECT_EQ(doc.m_pTimeline, nullptr);
        EXPECT_EQ(doc.m_xStat.valid + doc.m_yStat.valid + doc.m_zStat.valid + doc.m_timeStat.valid +
                      doc.m_ampStat.valid + doc.m_rangeStat.valid,
                  0);
    }

    test::ScratchDir dir;
    std::vector<uint8_t> good;
    SurveyDocument doc;
    MemoryProfile profile;
    RecordingObserver observer;
};

TEST_F(SurveyDocumentTest, LoadBuildsEverythingFromDefaults)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(observer.waits, 0) << "the wait cursor ends with the load";
    ASSERT_NE(doc.m_pTimeline, nullptr);
    // 9.9975 / 0.0333 is about 300.2, and the fraction of a frame is dropped.
    EXPECT_EQ(doc.m_pTimeline->frames, 300);  // 9.9975 s / 0.0333
    EXPECT_EQ(doc.m_pTimeline->interval, 0.0333);
    ASSERT_NE(doc.m_pPlaybackParams, nullptr);
    EXPECT_EQ(doc.m_pPlaybackParams->farDistance, 300.0);
    ASSERT_NE(doc.m_pScannerPath, nullptr);
    // 4000 / 4 = 1000; the progress test's memcmp treats this first key as the node count.
    EXPECT_EQ(doc.m_pScannerPath[0].key, 1000);  // a node every fourth record
    Pose pose{};
    EXPECT_EQ(doc.InterpolatePoseAt(10, pose), 1);
}

TEST_F(SurveyDocumentTest, StoredSettingsShapeTheTimeline)
{
    PlaybackTimeline stored;
    stored.step = 0.2;  // 5x speed at 25 frames per second
    stored.interval = 0.04;
    // Settings saved in the profile replace the defaults on the next load.
    ASSERT_TRUE(SaveTimelineSettings(profile, stored));
    PlaybackParams params;
    params.outputFolder = "/tmp/frames";
    params.recordVideo = 1;
    ASSERT_TRUE(SavePlaybackParams(profile, params));

    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    // 9.9975 s / 0.2 s a frame is 49.98, which truncates to 49 frames.
    EXPECT_EQ(doc.m_pTimeline->frames, 49);
    EXPECT_DOUBLE_EQ(doc.m_pTimeline->step, 0.2);
    EXPECT_EQ(doc.m_pPlaybackParams->outputFolder, "/tmp/frames");
    EXPECT_EQ(doc.m_pPlaybackParams->recordVideo, 1);
}

TEST_F(SurveyDocumentTest, FailedLoadsLeaveTheDocumentEmptyWithTheirMessage)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 0x55;
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // Inserts commas every three digits from the right, e.g. "1234567": i = 7 gives "1234,567", i
    // = 4 gives "1,234,567", and i = 1 stops the loop.
    const auto grouped = [](size_t n) {
        std::string digits = std::to_string(n);
        for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
        return digits;
    };
    const std::string size = grouped(good.size());
    const std::string cutSize = grouped(good.size() - 1);
    const Case cases[] = {
        {"bad magic", badMagic, "not a point file (first bytes 55 77 66 55)"},
        {"records cut short", truncated, "truncated: " + cutSize + " of " + size + " bytes"},
        {"too short for a magic", {0x88, 0x77}, "not a point file (2 bytes)"},
        {"empty file", {}, "not a point file (empty)"},
    };
    // The message names the file and says why under the usual first line.
    for (const Case& c : cases) {
        // Loading the good file first makes each failure have to clear a filled document, not
        // merely leave a fresh one empty.
        ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
        test::WriteBytes(dir.File("bad.oxv"), c.bytes);
        EXPECT_EQ(Open("bad.oxv"), LoadStatus::FormatError) << c.name;
        EXPECT_EQ(observer.messages, std::vector<std::string>{"File format error\n" + dir.File("bad.oxv") + ": " + c.reason})
            << c.name;
        EXPECT_EQ(doc.LoadProblem(), c.reason);
        ExpectEmpty();
        EXPECT_EQ(doc.m_pPlaybackParams, nullptr) << c.name;
        // With nothing loaded, the pose lookup must report 0.
        EXPECT_EQ(doc.InterpolatePoseAt(0, *std::make_unique<Pose>()), 0);
    }
}

// Two records five million seconds apart ask for 150 million frames at the
// default 0.0333 s: the survey opens, and says why it cannot be played.
TEST_F(SurveyDocumentTest, ATimelineOverTheFrameCapIsMissingWithItsReason)
{
    // Times of 0 and 2e9 stamps; at 400 stamps a second that is 5e6 s, and 5e6 / 0.0333 is
    // 150,150,150.15 frames, over the cap of 2^27 = 134,217,728.
    test::WriteSurvey(dir.File("long.oxv"), PointFileLayout{}, 2, [](int32_t i, PointRecord& r) {
        test::SteadyFlight(i, r);
        r.SetTime(i * 400.0 * 5e6);
    });
    ASSERT_EQ(Open("long.oxv"), LoadStatus::Ok);
    EXPECT_EQ(doc.m_pTimeline, nullptr);
    EXPECT_EQ(doc.TimelineProblem(),
              "the survey's 5e+06 s at 0.0333 s a frame make 150,150,150 frames, more than the 134,217,728 playback "
              "can hold");
    // A good load afterwards clears the earlier timeline problem to an empty string.
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    EXPECT_NE(doc.m_pTimeline, nullptr);
    EXPECT_EQ(doc.TimelineProblem(), "");
}

TEST_F(SurveyDocumentTest, UnopenableFileChangesNothing)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    // CannotOpen keeps the previous document whole and shows no message.
    EXPECT_EQ(Open("missing.oxv"), LoadStatus::CannotOpen);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_NE(doc.m_pPoints, nullptr);
    EXPECT_NE(doc.m_pTimeline, nullptr);
}

TEST_F(SurveyDocumentTest, FoldersAndDevicesAreNotOpened)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    std::filesystem::create_directory(dir.File("folder.oxv"));
    EXPECT_EQ(Open("folder.oxv"), LoadStatus::CannotOpen);
    // A character device is refused like a folder.
    EXPECT_EQ(doc.LoadPointFile("/dev/zero", profile, observer), LoadStatus::CannotOpen);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_NE(doc.m_pPoints, nullptr);
}

TEST_F(SurveyDocumentTest, CancelledLoadIsEmptyAndSilent)
{
    class Canceller final : public LoadObserver {
        // Refuses at the first Progress report, whatever the stage.
        bool Progress(double) override { return false; }
    } canceller;
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    EXPECT_EQ(doc.LoadPointFile(dir.File("good.oxv"), profile, canceller), LoadStatus::Cancelled);
    ExpectEmpty();
}

// Answers Progress with false once the load has entered `stop`, and keeps
// what it heard.
class StageObserver final : public LoadObserver {
public:
    // Without a stop stage Progress always answers true and the load runs to the end.
    explicit StageObserver(std::optional<LoadStage> stop = std::nullopt) : m_stop(stop) {}
    void Stage(LoadStage stage) override
    {
        stages.push_back(stage);
        m_current = stage;
    }
    bool Progress(double fraction) override
    {
        fractions.push_back(fraction);
        // Progress reports that come before any Stage call count as Read, since m_current starts
        // there.
        return !(m_stop && m_current == *m_stop);
    }
    std::vector<LoadStage> stages;
    std::vector<double> fractions;

private:
    std::optional<LoadStage> m_stop;
    LoadStage m_current = LoadStage::Read;
};

TEST_F(SurveyDocumentTest, ProgressRisesThroughEveryStageToOne)
{
    // More records than one progress chunk, so the passes report on the way.
    test::WriteSurvey(dir.File("big.oxv"), PointFileLayout{}, kProgressChunk + 5000,
                      [](int32_t i, PointRecord& r) { test::SteadyFlight(i, r); });
    StageObserver heard;
    ASSERT_EQ(doc.LoadPointFile(dir.File("big.oxv"), profile, heard), LoadStatus::Ok);
    EXPECT_EQ(heard.stages, (std::vector<LoadStage>{LoadStage::Read, LoadStage::Timeline, LoadStage::ValueRanges,
                                                    LoadStage::ScannerPath}));
    ASSERT_FALSE(heard.fractions.empty());
    // Fractions must never fall, even where one stage hands over to the next.
    EXPECT_TRUE(std::is_sorted(heard.fractions.begin(), heard.fractions.end()));
    EXPECT_GE(heard.fractions.front(), 0.0);
    EXPECT_DOUBLE_EQ(heard.fractions.back(), 1.0);
    // The value ranges and the scanner path walk behind the read and are
    // done with it; the read and the timeline report on their way.
    EXPECT_GT(heard.fractions.size(), 6u) << "reports inside the stages, not only at their ends";
    EXPECT_NE(doc.m_pTimeline, nullptr);
    // The file is read in two chunks with the passes following: their
    // results are those of the same passes over the whole image.
    const SurveyStatistics after = ComputeStatistics(*doc.m_pPoints);
    // Compares the document's stats with a single pass over the loaded image, so chunked reading
    // must give the same minima and maxima.
    EXPECT_EQ(std::make_tuple(doc.m_xStat.min, doc.m_xStat.max, doc.m_timeStat.min, doc.m_timeStat.max,
                              doc.m_rangeStat.min, doc.m_rangeStat.max, doc.m_ampStat.max),
              std::make_tuple(after.x.min, after.x.max, after.time.min, after.time.max, after.range.min,
                              after.range.max, after.amplitude.max));
    const std::unique_ptr<PathNode[]> path = MakeScannerPath(*doc.m_pPoints);
    ASSERT_NE(doc.m_pScannerPath, nullptr);
    ASSERT_EQ(doc.m_pScannerPath[0].key, path[0].key);
    // Byte comparison over path[0].key nodes of both paths.
    EXPECT_EQ(std::memcmp(doc.m_pScannerPath.get(), path.get(), sizeof(PathNode) * static_cast<size_t>(path[0].key)), 0);
}

TEST_F(SurveyDocumentTest, CancelAtEachStageLeavesTheDocumentEmpty)
{
    // Cancels in each stage in turn, from the first to the last.
    for (LoadStage stop : {LoadStage::Read, LoadStage::Timeline, LoadStage::ValueRanges, LoadStage::ScannerPath}) {
        SCOPED_TRACE(static_cast<int>(stop));
        ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
        StageObserver canceller(stop);
        EXPECT_EQ(doc.LoadPointFile(dir.File("good.oxv"), profile, canceller), LoadStatus::Cancelled);
        ExpectEmpty();
        EXPECT_EQ(doc.m_pPlaybackParams, nullptr);
        // The last stage heard is the one cancelled in, so no later stage started.
        EXPECT_EQ(canceller.stages.back(), stop) << "no stage runs after the cancel";
        // The document opens again as if nothing happened.
        EXPECT_EQ(Open("good.oxv"), LoadStatus::Ok);
        EXPECT_NE(doc.m_pScannerPath, nullptr);
    }
}

TEST_F(SurveyDocumentTest, RebuildingFromTheDocumentsOwnParameters)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    doc.m_pPlaybackParams->outputFolder = "/frames";
    // The document's own params are passed back in, and BuildTimeline must keep them intact while
    // it replaces the timeline; speed 2 doubles the step, and 9.9975 / 0.0666 is about 150.1, so
    // 150 frames.
    ASSERT_EQ(doc.BuildTimeline(doc.m_pPlaybackParams.get(), 2.0, 0.0333), 1);
    EXPECT_EQ(doc.m_pPlaybackParams->outputFolder, "/frames");
    EXPECT_EQ(doc.m_pTimeline->frames, 150);
}

TEST_F(SurveyDocumentTest, NewDocumentFreesEverything)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    doc.NewDocument();
    ExpectEmpty();
    EXPECT_EQ(doc.m_pPlaybackParams, nullptr);
}

TEST_F(SurveyDocumentTest, ImageInMemoryOutlivesChangesToTheFile)
{
    ASSERT_EQ(Open("good.oxv"), LoadStatus::Ok);
    const int32_t x = doc.m_pPoints->Xyz(3999)[0];
    // Overwrites every byte and deletes the file; the record read before must still read the same.
    test::WriteBytes(dir.File("good.oxv"), std::vector<uint8_t>(good.size(), 0xEE));
    std::filesystem::remove(dir.File("good.oxv"));
    EXPECT_EQ(doc.m_pPoints->Xyz(3999)[0], x);
}

#if !defined(OXV_SANITIZED)
// Runs in the EXPECT_EXIT child, so the address limit it sets stays out of the rest of the tests;
// it returns 0 only when the status, the single message and the empty points all hold.
int OpenUnderAddressLimit(const std::string& path)
{
    // 2 << 30 bytes is 2 GiB as both soft and hard limit, too little for an 8 GiB block.
    const rlimit limit{uint64_t{2} << 30, uint64_t{2} << 30};
    setrlimit(RLIMIT_AS, &limit);
    RecordingObserver seen;
    SurveyDocument fresh;
    MemoryProfile none;
    const LoadStatus status = fresh.LoadPointFile(path, none, seen);
    const bool ok = status == LoadStatus::NotEnoughMemory && seen.messages.size() == 1 &&
                    seen.messages[0] == "Not enough memory\n" + path + ": no block of 8,589,934,592 bytes to read it into" &&
                    fresh.m_pPoints == nullptr;
    return ok ? 0 : 1;
}

// A sparse file larger than the address space the process may have: the
// block cannot be allocated. The sanitizers reserve address space of their
// own, so this runs in the plain build only.
TEST_F(SurveyDocumentTest, HugeFileIsNotEnoughMemory)
{
    const std::string huge = dir.File("huge.oxv");
    // Only the first 268 bytes come from the good file; resize_file extends it to 8 << 30 =
    // 8,589,934,592 bytes, the figure the expected message names.
    test::WriteBytes(huge, std::vector<uint8_t>(good.begin(), good.begin() + 268));
    std::filesystem::resize_file(huge, uint64_t{8} << 30);
    EXPECT_EXIT(std::exit(OpenUnderAddressLimit(huge)), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace oxv
