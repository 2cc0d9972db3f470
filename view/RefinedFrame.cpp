#include "view/RefinedFrame.h"

#include <GL/gl.h>

#include "gl/GlTarget.h"
#include "survey/SurveyDocument.h"
#include "view/ViewState.h"

namespace oxv {

bool RefinedFrame::Refinable(const ViewState& view, const SurveyDocument* doc)
{
    return doc && !view.m_scene.playing && !view.m_scene.firstPerson && view.m_nPointListBase != 0 &&
           view.m_nPointListCount > 0 && !DrawsSubset(view, FrameKind::Paint);
}

void RefinedFrame::Start()
{
    m_active = true;
    m_begun = false;
    m_showDue = false;
}

bool RefinedFrame::Stale(const ViewState& view, const GlTarget& target) const
{
    return !m_begun || view.m_framesBegun != m_frame || view.m_nPointListBase != m_listBase ||
           view.m_nPointListCount != m_listCount || target.Width() != m_width || target.Height() != m_height;
}

RefineStep RefinedFrame::Advance(ViewState& view, const SurveyDocument* doc, GlTarget& target)
{
    if (!m_active) return RefineStep::Stopped;
    if (!Refinable(view, doc)) {
        m_active = false;
        return RefineStep::Stopped;
    }
    // Putting the picture up is a step of its own, so input waits for the
    // lists of one step or for one showing, never for both.
    if (m_showDue && !Stale(view, target)) {
        Show(view, *doc, target);
        return RefineStep::Drawing;
    }
    const Clock::time_point start = Clock::now();
    if (Stale(view, target)) {
        if (!BeginSceneFrame(view, doc, target, FrameKind::Paint)) {
            m_active = false;
            return RefineStep::Stopped;
        }
        m_begun = true;
        m_frame = view.m_framesBegun;
        m_listBase = view.m_nPointListBase;
        m_listCount = view.m_nPointListCount;
        m_width = target.Width();
        m_height = target.Height();
        m_nextList = 0;
        m_steps = 0;
        m_lastShow = start;
    }
    ++m_steps;
    const auto budget = std::chrono::duration<double>(m_budget.stepSeconds);
    m_nextList = DrawPointListRun(view, m_nextList, m_listCount, [&] { return Clock::now() - start < budget; });
    if (m_nextList < m_listCount) {
        // The step's time is the time its lists take, not only their queueing.
        glFinish();
        m_showDue = target.HasFrontBuffer() &&
                    Clock::now() - m_lastShow >= std::chrono::duration<double>(m_budget.showSeconds);
        return RefineStep::Drawing;
    }
    // The screen shows every point from here on, as after OnDrawFrame.
    view.m_subset.lastFrameSubset = false;
    view.m_subset.lastFramePoints = doc->m_pPoints ? doc->m_pPoints->Records() : 0;
    EndSceneFrame(view, *doc, target, FrameKind::Paint);
    m_active = false;
    m_begun = false;
    return RefineStep::Finished;
}

void RefinedFrame::Show(ViewState& view, const SurveyDocument& doc, GlTarget& target)
{
    m_lastShow = Clock::now();
    m_showDue = false;
    if (!m_active || !m_begun || !target.HasFrontBuffer() || Stale(view, target)) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The back buffer as it is, copied pixel for pixel: nothing on the way
    // may change a fragment.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glPixelZoom(1.0f, 1.0f);
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_FRONT);
    glRasterPos2i(-1, -1);
    glCopyPixels(0, 0, m_width, m_height, GL_COLOR);

    // Over it, under what is drawn, the subset's share of the records still
    // to come, and the paths and the overlay the last step adds; none of it
    // reaches the depth buffer, which the next step goes on from.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view.m_projectionMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m_modelviewMatrix);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    DrawSubsetFrom(view, m_nextList * kPointsPerList);
    DrawScenePaths(view, doc);
    glDisable(GL_DEPTH_TEST);
    if (view.hooks.drawOverlay) view.hooks.drawOverlay(view, target);
    glFlush();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace oxv
