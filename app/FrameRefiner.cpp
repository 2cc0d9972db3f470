/*
 * Draws a still frame in steps on the canvas's idle events. Start resets the RefinedFrame and
 * draws one step at once, then each idle event draws one more and asks for another while steps
 * remain. Step stops the frame as soon as it is no longer wanted or the context cannot be made
 * current.
 */
#include "app/FrameRefiner.h"

#include <wx/window.h>

#include "app/OxvellView.h"

namespace oxv {

FrameRefiner::FrameRefiner(COxvellView& view) : m_view(view) {}

FrameRefiner::~FrameRefiner()
{
    AttachIdleSource(nullptr);
}

void FrameRefiner::AttachIdleSource(wxWindow* window)
{
    // Unbinding the previous window first keeps at most one idle binding; null only detaches.
    if (m_idleSource) m_idleSource->Unbind(wxEVT_IDLE, &FrameRefiner::OnIdle, this);
    m_idleSource = window;
    if (m_idleSource) m_idleSource->Bind(wxEVT_IDLE, &FrameRefiner::OnIdle, this);
}

bool FrameRefiner::Wanted()
{
    RunHost& host = m_view.Runner();
    // A run's frames may be recorded: they are drawn whole, in one go.
    if (host.Running() || m_view.InCompileBreak()) return false;
    ViewState& view = host.View();
    ShowRunState(view, host.Run(), host.Fpv());
    // Below m_minimumLists point lists (100 by default) the frame is drawn whole instead.
    return view.m_nPointListCount >= m_minimumLists && RefinedFrame::Refinable(view, m_view.Survey());
}

void FrameRefiner::Start(bool showAtOnce)
{
    m_frame.Start();
    if (Step() && showAtOnce) ShowSoFar();
}

void FrameRefiner::ShowSoFar()
{
    if (const SurveyDocument* doc = m_view.Survey(); doc && m_frame.Active() && m_view.ReadyToDraw())
        m_frame.Show(m_view.State(), *doc, m_view.Runner().Target());
}

bool FrameRefiner::Step()
{
    if (!m_frame.Active()) return false;
    if (!Wanted() || !m_view.ReadyToDraw()) {
        m_frame.Stop();
        return false;
    }
    RunHost& host = m_view.Runner();
    switch (m_frame.Advance(host.View(), m_view.Survey(), host.Target())) {
    case RefineStep::Drawing: return true;
    case RefineStep::Finished: m_view.UpdateStatusLine(); return false;
    case RefineStep::Stopped: return false;
    }
    return false;
}

void FrameRefiner::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // RequestMore keeps idle events coming without other input until Step reports the frame
    // finished or stopped.
    if (Step()) event.RequestMore();
}

}  // namespace oxv
