// The moving-camera subset: which records it holds, when frames draw it,
// and that still frames never show a trace of it.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gl/HeadlessGL.h"
#include "survey/SurveyDocument.h"
#include "tests/view/ViewGLFixture.h"
#include "view/PointSubset.h"
#include "view/ViewState.h"

namespace oxv {
namespace {

// Window positions of the points `draw` would rasterise (feedback mode).
template <typename Draw>
std::vector<std::array<float, 2>> FeedbackPoints(Draw draw)
{
    // An overflow means the capture lost points, so a short count fails here instead of passing as
    // a smaller subset.
    test::Feedback fb = test::Capture(draw, 1'500'000);
    EXPECT_FALSE(fb.overflow) << "feedback overflow";
    return std::move(fb.pointPositions);
}

// Every test draws into the fixture's 320 by 240 frame and reads back points or pixels from it.
class SubsetGlTest : public test::ViewGLFixture<320, 240> {
protected:
    // Record i at (i mod 200, i div 200) in steps of 0.2 m, all in the
    // opening view up to 25000 records; a point's position names its record.
    void OpenGrid(int32_t count, int32_t budget)
    {
        // Column i mod 200 and row i div 200, 200 units apart; z cycles over seven heights, so the
        // points do not all lie in one plane.
        test::WriteSurvey(dir.File("g.oxv"), PointFileLayout{}, count, [](int32_t i, PointRecord& r) {
            r.SetXyz((i % 200) * 200, (i / 200) * 200, (i % 7) * 100);
            r.SetColor(255, 255, 255);
        });
        ASSERT_TRUE(test::Load(doc, dir.File("g.oxv")));
        // The budget is set before OnInitialUpdate, which compiles the lists from it; later
        // changes go through SetPointBudget, as the tests below do.
        view.m_subset.budget = budget;
        OnInitialUpdate(view, &doc);
    }

    std::set<int32_t> RecordsInSubset()
    {
        std::set<int32_t> records;
        const auto points = FeedbackPoints([&] {
            // One grid step a unit, 200 by 600 of them over the viewport.
            glViewport(0, 0, kW, kH);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // With the 0.005 scale, one grid step is one ortho unit and each cell's centre is
            // mid-pixel. Record 401 (column 1, row 2) lands at x 2.4 and y 1.0. Then 2.4 * 200 /
            // 320 = 1.5 and 1.0 * 600 / 240 = 2.5, which truncate back to column 1 and row 2. The
            // depth range takes in every z.
            glOrtho(-0.5, 199.5, -0.5, 599.5, -1e6, 1e6);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glScaled(0.005, 0.005, 0.005);
            // Only the subset's lists are called, as consecutive names from listBase, so the set
            // holds exactly what the subset compiled.
            for (int32_t j = 0; j < view.m_subset.listCount; ++j) glCallList(view.m_subset.listBase + static_cast<unsigned>(j));
        });
        for (const auto& [x, y] : points)
            records.insert(static_cast<int32_t>(y * 600 / kH) * 200 + static_cast<int32_t>(x * 200 / kW));
        // Two points in one cell would collapse into one record, leaving the set smaller than the
        // point count.
        EXPECT_EQ(records.size(), points.size()) << "no record twice";
        return records;
    }

    size_t PointsIn(FrameKind kind)
    {
        // Counts the points a whole frame of that kind rasterises, from whichever lists the frame
        // chooses.
        return FeedbackPoints([&] { OnDrawFrame(view, &doc, *gl, kind); }).size();
    }
};

TEST_F(SubsetGlTest, HoldsEveryKthRecordInTheListsOwn)
{
    struct Case {
        // step is the k of every kth record, and 0 means no subset; points is the subset's size
        // and lists the number of lists holding it.
        int32_t records, budget, step, points, lists;
    };
    // Both cases fit records over budget rounded up. 25000 / 10000 = 2.5 gives step 3, which keeps
    // records 0, 3, ..., 24999: 8334 of them. 100000 / 30000 gives step 4 and 25000 points. A
    // budget at or above the record count, or 0, builds no subset.
    for (const Case& c : {Case{25000, 10000, 3, 8334, 1}, Case{100000, 30000, 4, 25000, 3}, Case{25000, 25000, 0, 0, 0},
                          Case{25000, 0, 0, 0, 0}}) {
        OpenGrid(c.records, c.budget);
        EXPECT_EQ(view.m_subset.step, c.step) << c.records << "/" << c.budget;
        EXPECT_EQ(view.m_subset.points, c.points);
        EXPECT_EQ(view.m_subset.listCount, c.lists);
        // A list base of 0 stands for no subset lists.
        EXPECT_EQ(view.m_subset.listBase != 0, c.lists > 0);
        // The full point lists are compiled the same whatever the budget.
        EXPECT_EQ(view.m_nPointListCount, c.records / kPointsPerList + 1) << "the point lists as always";
        if (c.lists == 0) continue;
        std::set<int32_t> expected;
        for (int32_t k = 0; k < c.records; k += c.step) expected.insert(k);
        EXPECT_EQ(RecordsInSubset(), expected);
        // A clean GL error state after compiling and calling the lists shows each list was ended.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "every list closed";
    }
    const unsigned base = view.m_subset.listBase;
    OpenGrid(100000, 30000);
    DeleteDisplayLists(view);
    EXPECT_EQ(view.m_subset.listBase, 0u);
    EXPECT_EQ(view.m_subset.listCount, 0);
    EXPECT_FALSE(glIsList(base)) << "deleted with the point lists";
}

TEST_F(SubsetGlTest, OnlyMovingOrbitPaintsDrawIt)
{
    OpenGrid(25000, 10000);
    // A subset exists, but with moving false the paint still uses the full point lists.
    EXPECT_EQ(PointsIn(FrameKind::Paint), 25000u) << "a still camera";
    view.m_subset.moving = true;
    EXPECT_EQ(PointsIn(FrameKind::Paint), 8334u);
    EXPECT_EQ(view.m_subset.lastFrameSubset, 1);
    EXPECT_EQ(view.m_subset.lastFramePoints, 8334);
    // A pick frame draws every record and leaves lastFrameSubset as the last paint set it.
    EXPECT_EQ(PointsIn(FrameKind::Pick), 25000u);
    EXPECT_EQ(view.m_subset.lastFrameSubset, 1) << "a pick's hidden frame is not what the screen shows";
    // While playing, the reveal limit sets the count: 15000 of the full records, not the subset,
    // even though moving is still true.
    view.m_scene.playing = true;
    view.m_scene.revealedRecord = 15000;
    EXPECT_EQ(PointsIn(FrameKind::Paint), 15000u) << "playback and so recording";
    EXPECT_EQ(view.m_subset.lastFrameSubset, 0);
    view.m_scene.playing = false;
    view.m_scene.firstPerson = true;
    EXPECT_EQ(PointsIn(FrameKind::Paint), 25000u) << "the flight";
    view.m_scene.firstPerson = false;
    EXPECT_EQ(view.m_subset.lastFramePoints, 25000);

    // A new budget changes the subset alone.
    const unsigned lists = view.m_nPointListBase;
    // Only the subset is rebuilt and the point lists keep their base; 25000 / 5000 gives step 5
    // and exactly 5000 points.
    SetPointBudget(view, &doc, 5000);
    EXPECT_EQ(view.m_nPointListBase, lists);
    EXPECT_EQ(PointsIn(FrameKind::Paint), 5000u);
    // Budget 0 removes the subset lists, and moving frames fall back to every point.
    SetPointBudget(view, &doc, 0);
    EXPECT_EQ(view.m_subset.listBase, 0u);
    EXPECT_EQ(PointsIn(FrameKind::Paint), 25000u) << "off";
}

TEST_F(SubsetGlTest, RebuiltInTheNewColorsWithThePointLists)
{
    // A flat patch: Original gives (0, 255, 196), Height red.
    test::WritePatches(dir.File("s.oxv"), {{-10, -10, 20, 0, 102, 255, 178, 200, 120}});
    ASSERT_TRUE(test::Load(doc, dir.File("s.oxv")));
    view.m_subset.budget = 2000;
    OnInitialUpdate(view, &doc);
    view.m_subset.moving = true;
    // Counts the pixels whose red and green equal the given pair, whatever their blue.
    const auto count = [](const std::vector<unsigned char>& rgb, int r, int g) {
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] == r && rgb[i + 1] == g ? 1 : 0;
        return n;
    };
    // moving is set, so these pixels come from the subset.
    std::vector<unsigned char> rgb = Paint();
    EXPECT_GT(count(rgb, 0, 255), 500);
    SetColorMode(view, &doc, kColorHeight);
    rgb = Paint();
    EXPECT_EQ(view.m_subset.lastFrameSubset, 1);
    // The subset was compiled again in Height colours, so none of its pixels keeps the green of
    // Original.
    EXPECT_EQ(count(rgb, 0, 255), 0) << "no point keeps the old colour";
    EXPECT_GT(count(rgb, 255, 0), 500);
    SetColorMode(view, &doc, kColorOriginal);
    ASSERT_TRUE(OnLevelKey(view, &doc, LevelKey::PageDown));  // white 0.95: 178 -> 138
    rgb = Paint();
    int levelled = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        levelled += rgb[i] == 0 && rgb[i + 1] == 255 && std::abs(rgb[i + 2] - 138) <= 1 ? 1 : 0;
    EXPECT_GT(levelled, 500);
}

TEST_F(SubsetGlTest, StillFrameAfterMovingFramesIsTheNeverMovedFrame)
{
    test::WritePatches(dir.File("s.oxv"), {{-30, -20, 40, 0, 200, 120, 40, 9, 300}, {0, 0, 15, 8, 40, 90, 250, 3, 200}});
    ASSERT_TRUE(test::Load(doc, dir.File("s.oxv")));
    view.m_bShowGrid = true;
    view.m_bShowScannerPath = true;
    // The copy is taken before either view compiles, so each view compiles its own lists and the
    // copy has no subset.
    ViewState never = view;  // no budget: today's view
    OnInitialUpdate(never, &doc);
    view.m_subset.budget = 10000;
    OnInitialUpdate(view, &doc);
    ASSERT_NE(view.m_subset.listBase, 0u);

    view.m_subset.moving = true;
    // The moving frames run before the still frame, so any state they leave behind would show in
    // it.
    for (int i = 0; i < 3; ++i) {
        RotateCameraWorld(0.0, 0.0, 5.0, view.m_camera);
        Paint();
    }
    const auto moving = Paint();
    view.m_subset.moving = false;
    const auto still = Paint();
    EXPECT_NE(moving, still) << "the moving frame drew fewer points";
    // Same camera, full lists only: the still frame must match it pixel for pixel.
    never.m_camera = view.m_camera;
    OnDrawFrame(never, &doc, *gl, FrameKind::Paint);
    EXPECT_EQ(gl->ReadRgb(), still);
    DeleteDisplayLists(never);
}

TEST_F(SubsetGlTest, ThePreviewShowsWhileThePointListsCompile)
{
    // Most of these lie outside the opening view: the frames' own count says
    // what they drew.
    const int32_t records = 3 * kListsBetweenYields * kPointsPerList;
    // Paints one frame and returns how many points it drew, whichever lists it used.
    const auto drawn = [&] {
        OnDrawFrame(view, &doc, *gl, FrameKind::Paint);
        return view.m_subset.lastFramePoints;
    };
    int ready = 0, between = 0;
    std::string status;
    // Fires once, after the subset is compiled and before any point list exists. The paint then
    // draws the 60000 subset points (480000 / 60000 gives step 8), although the camera is still.
    view.hooks.subsetReady = [&] {
        ++ready;
        EXPECT_EQ(view.m_nPointListBase, 0u);
        EXPECT_EQ(drawn(), 60000);
        status = PreviewText(view, &doc);
    };
    // Called at each break in compiling; returning true lets the compile go on.
    view.hooks.betweenListChunks = [&] {
        ++between;
        if (ready) {
            EXPECT_EQ(drawn(), 60000);
            EXPECT_EQ(view.m_subset.lastFrameSubset, 1);
        }
        return true;
    };
    OpenGrid(records, 60000);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(status, "Preview: 0.06 M of 0.48 M points");
    EXPECT_EQ(between, 3) << "the point lists' breaks; 6 subset lists need none";
    EXPECT_EQ(PreviewText(view, &doc), "") << "complete";
    EXPECT_EQ(drawn(), records);
    EXPECT_EQ(view.m_subset.lastFrameSubset, 0);
    // The hooks capture this test's locals by reference, so they are cleared before those locals
    // go out of scope.
    view.hooks = {};
}

// A colour change or a level key compiles the subset again before it can
// stand in: until then the frames show the points as they were, never none.
TEST_F(SubsetGlTest, ANewColorModeKeepsThePointsOnScreenUntilThePreviewStandsIn)
{
    // 480,000 records: 24 subset lists (one break) then 49 point lists.
    const int32_t records = 3 * kListsBetweenYields * kPointsPerList;
    // A budget of 250000 gives step 2 and 240000 subset points.
    OpenGrid(records, 250000);
    std::vector<int64_t> beforePreview, afterPreview;
    bool ready = false;
    // Each frame's count is filed by whether the new subset was ready when the frame was drawn.
    const auto drawn = [&] {
        OnDrawFrame(view, &doc, *gl, FrameKind::Paint);
        (ready ? afterPreview : beforePreview).push_back(view.m_subset.lastFramePoints);
    };
    view.hooks.subsetReady = [&] {
        ready = true;
        drawn();
    };
    view.hooks.betweenListChunks = [&] {
        drawn();
        return true;
    };
    SetColorMode(view, &doc, kColorHeight);
    // Exactly one frame comes before the new subset is ready: the one at the subset compile's
    // single break. It shows all records from the old point lists, not an empty screen.
    EXPECT_EQ(beforePreview, std::vector<int64_t>{records});
    ASSERT_FALSE(afterPreview.empty());
    // From then on, frames show the new subset until the new point lists are done.
    for (const int64_t points : afterPreview) EXPECT_EQ(points, 240000);
    view.hooks = {};
    OnDrawFrame(view, &doc, *gl, FrameKind::Paint);
    EXPECT_EQ(view.m_subset.lastFramePoints, records) << "the new point lists";
    int taken = 0;
    DeleteDisplayLists(view);
    // No name below 1000 may stay taken after the delete, whether it belonged to the subset, the
    // new point lists or the lists the colour change replaced.
    for (GLuint name = 1; name < 1000; ++name) taken += glIsList(name) ? 1 : 0;
    EXPECT_EQ(taken, 0) << "the previous lists are gone with the rest";
}

// Point lists that would not fit in the memory left are never compiled:
// the subset stands in for them in every orbit frame, cut to what fits, and
// the status line says why.
TEST_F(SubsetGlTest, ListsThatWouldNotFitLeaveTheSubsetInTheirPlace)
{
    const int32_t records = 25000;  // 900,000 bytes of lists at 36 a point
    // Headroom of the lists' 900000 bytes plus the reserve is just enough; one byte less is not.
    constexpr int64_t kEnough = 900'000 + kListCompileReserveBytes;
    const std::string why = "not enough memory for the display lists of all 25,000 points";
    struct Case {
        const char* name;
        // nullopt stands for memory that cannot be measured.
        std::optional<int64_t> headroom;
        int32_t budget;
        bool fullLists;
        int32_t subsetPoints;  // 0: none
    };
    const Case cases[] = {
        {"unknown memory is tried", std::nullopt, 5000, true, 5000},
        {"just enough", kEnough, 5000, true, 5000},
        {"one byte short: the budget's subset", kEnough - 1, 5000, false, 5000},
        {"room for 2000: a smaller subset", kListCompileReserveBytes + 144'000, 5000, false, SubsetPoints(records, 13)},
        {"budget off: the default's, cut to fit", kListCompileReserveBytes + 144'000, 0, false, SubsetPoints(records, 13)},
        {"no room for any", kListCompileReserveBytes + 71, 5000, false, 0},
        {"less than the reserve", 1'000'000, 5000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook is read while OpenGrid compiles, so capturing c by reference lasts as long as
        // it is needed.
        view.hooks.memoryHeadroom = [&c] { return c.headroom; };
        OpenGrid(records, c.budget);
        // The full lists exist exactly when no memory problem is recorded.
        EXPECT_EQ(view.m_nPointListBase != 0, c.fullLists);
        EXPECT_EQ(view.m_subset.memoryProblem.empty(), c.fullLists);
        if (c.fullLists) {
            EXPECT_EQ(PointsIn(FrameKind::Paint), static_cast<size_t>(records));
            EXPECT_EQ(PreviewText(view, &doc), "");
            continue;
        }
        EXPECT_EQ(view.m_subset.points, c.subsetPoints);
        // Without point lists, even a still frame draws the subset, and so does a pick.
        EXPECT_EQ(PointsIn(FrameKind::Paint), static_cast<size_t>(c.subsetPoints)) << "a still frame";
        EXPECT_EQ(PointsIn(FrameKind::Pick), static_cast<size_t>(c.subsetPoints));
        const std::string status = PreviewText(view, &doc);
        EXPECT_NE(status.find(why), std::string::npos) << status;
        // rfind from position 0 only matches at the start, so this checks the prefix. It is
        // Preview when some subset is shown and No points shown otherwise.
        EXPECT_EQ(status.rfind(c.subsetPoints > 0 ? "Preview: " : "No points shown: ", 0), 0u) << status;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // A new budget within what fits follows it; the point lists stay out.
    view.hooks.memoryHeadroom = [] { return std::optional<int64_t>(kEnough - 1); };
    OpenGrid(records, 5000);
    // Lowering the budget resizes the subset, while the memory check made in OpenGrid still keeps
    // the point lists out.
    SetPointBudget(view, &doc, 2500);
    EXPECT_EQ(view.m_nPointListBase, 0u);
    EXPECT_EQ(PointsIn(FrameKind::Paint), 2500u);
    view.hooks = {};
}

// A window that closes while the lists compile gives the compile up at its
// next break, in the subset or in the point lists: nothing half made is left
// to draw, and no list name stays taken.
TEST_F(SubsetGlTest, ACompileGivenUpLeavesNoListsBehind)
{
    // 480,000 records: 24 subset lists (one break) then 49 point lists.
    const int32_t records = 3 * kListsBetweenYields * kPointsPerList;
    OpenGrid(records, 250000);
    ASSERT_EQ(view.m_subset.listCount, 24);
    // 1 gives up at the first break, inside the subset's 24 lists. 2 lets that break pass and
    // gives up at the first break of the point lists.
    for (const int giveUpAt : {1, 2}) {
        SCOPED_TRACE(giveUpAt == 1 ? "in the subset" : "in the point lists");
        int calls = 0;
        // ++calls < giveUpAt is true only for the calls before number giveUpAt, so that call
        // returns false and ends the compile.
        view.hooks.betweenListChunks = [&] { return ++calls < giveUpAt; };
        EXPECT_FALSE(BuildDisplayLists(view, &doc));
        EXPECT_EQ(calls, giveUpAt);
        EXPECT_EQ(view.m_nPointListBase, 0u);
        EXPECT_EQ(view.m_nPointListCount, 0);
        // A give-up inside the subset drops it; a give-up inside the point lists keeps the
        // finished subset.
        EXPECT_EQ(view.m_subset.listBase, giveUpAt == 1 ? 0u : view.m_subset.listBase);
        EXPECT_EQ(view.m_subset.listCount, giveUpAt == 1 ? 0 : 24);
        // A frame drawn after a give-up must raise no GL error from the lists that are missing.
        OnDrawFrame(view, &doc, *gl, FrameKind::Paint);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        DeleteDisplayLists(view);
        int taken = 0;
        for (GLuint name = 1; name < 1000; ++name) taken += glIsList(name) ? 1 : 0;
        EXPECT_EQ(taken, 0);
    }
    view.hooks = {};
}

}  // namespace
}  // namespace oxv
