// A still frame drawn in steps ends exactly as the frame drawn in one go,
// whatever else is drawn in between.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/view/ViewGLFixture.h"
#include "view/RefinedFrame.h"
#include "view/ViewState.h"

namespace oxv {
namespace {

class RefinedFrameTest : public test::ViewGLFixture<320, 240> {
protected:
    // Patches that overlap at one height in other colours: which record a
    // pixel shows depends on the order the lists are called in. 98,000
    // records, 10 point lists.
    void OpenOverlaps()
    {
        test::WritePatches(dir.File("o.oxv"), {{-30, -20, 40, 0, 200, 120, 40, 9, 200},
                                               {-10, -10, 30, 0, 40, 90, 250, 3, 180},
                                               {0, 0, 15, 0, 250, 250, 250, 7, 160}});
        ASSERT_TRUE(test::Load(doc, dir.File("o.oxv")));
        view.m_subset.budget = 20000;
        OnInitialUpdate(view, &doc);
        ASSERT_EQ(view.m_nPointListCount, 10);
    }

    // One list a step: the most steps a frame can take.
    RefinedFrame frame{RefineBudget{0.0, 1e9}};
};

TEST_F(RefinedFrameTest, StepByStepEndsWithTheOneGoFrame)
{
    OpenOverlaps();
    struct Case {
        const char* name;
        bool antiAlias;
        int pointSize;
        bool extras;  // grid and scanner path
    };
    for (const Case& c : {Case{"plain", false, 1, false}, Case{"round points, grid, path", true, 3, true}}) {
        SCOPED_TRACE(c.name);
        view.m_bAntiAlias = c.antiAlias;
        view.m_nPointSize = c.pointSize;
        view.m_bShowGrid = view.m_bShowScannerPath = c.extras;
        const std::vector<unsigned char> oneGo = Paint();

        int captures = 0;
        view.hooks.captureFrame = [&](ViewState&, GlTarget&, int, int, int, int) { ++captures; };
        view.m_subset.lastFrameSubset = true;  // as after a moving camera
        ASSERT_TRUE(RefinedFrame::Refinable(view, &doc));
        frame.Start();
        std::vector<unsigned char> partial;
        RefineStep step;
        while ((step = frame.Advance(view, &doc, *gl)) == RefineStep::Drawing)
            if (frame.ListsDrawn() == 3) partial = gl->ReadRgb();
        view.hooks = {};
        EXPECT_EQ(step, RefineStep::Finished);
        EXPECT_FALSE(frame.Active());
        EXPECT_EQ(frame.Steps(), 10);
        EXPECT_EQ(captures, 1) << "a recording hook sees the whole frame only";
        EXPECT_NE(partial, oneGo) << "the steps drew the picture bit by bit";
        EXPECT_EQ(gl->ReadRgb(), oneGo);
        EXPECT_FALSE(view.m_subset.lastFrameSubset);
        EXPECT_EQ(view.m_subset.lastFramePoints, 98000);
        EXPECT_EQ(frame.Advance(view, &doc, *gl), RefineStep::Stopped) << "nothing more once finished";
    }
}

TEST_F(RefinedFrameTest, AnotherFrameInBetweenBeginsItAgainAndAMovingCameraStopsIt)
{
    OpenOverlaps();
    const std::vector<unsigned char> oneGo = Paint();
    frame.Start();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(frame.Advance(view, &doc, *gl), RefineStep::Drawing);
    // A hover pick's hidden frame, then a frame of the moving camera.
    double point[3];
    (void)PickPoint(view, &doc, *gl, 160, 120, point);
    view.m_subset.moving = true;
    Paint();
    view.m_subset.moving = false;
    RefineStep step = frame.Advance(view, &doc, *gl);
    EXPECT_EQ(frame.ListsDrawn(), 1) << "begun again on its own back buffer";
    while (step == RefineStep::Drawing) step = frame.Advance(view, &doc, *gl);
    EXPECT_EQ(step, RefineStep::Finished);
    EXPECT_EQ(gl->ReadRgb(), oneGo);

    // A camera that starts moving makes it the subset's turn: nothing more
    // of the still frame is drawn.
    frame.Start();
    ASSERT_EQ(frame.Advance(view, &doc, *gl), RefineStep::Drawing);
    view.m_subset.moving = true;
    const uint64_t begun = view.m_framesBegun;
    EXPECT_EQ(frame.Advance(view, &doc, *gl), RefineStep::Stopped);
    EXPECT_FALSE(frame.Active());
    EXPECT_EQ(view.m_framesBegun, begun);
}

}  // namespace
}  // namespace oxv
