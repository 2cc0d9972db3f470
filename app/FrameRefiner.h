#pragma once

#include <wx/event.h>

#include "view/RefinedFrame.h"

class COxvellView;
class wxIdleEvent;
class wxWindow;

namespace oxv {

// The view window's still frames of a large survey, drawn in steps on idle
// events: after a drag or a wheel move, Zoom to Extent, a standard view, a
// paint. Input comes in between the steps, and what moves the camera or
// draws another frame ends the refinement (RepaintNow draws the subset of a
// moving camera in one go). Small surveys, whose whole frame costs less
// than about a step, are drawn in one go as before.
class FrameRefiner final : public wxEvtHandler {
public:
    explicit FrameRefiner(COxvellView& view);
    ~FrameRefiner() override;

    // Steps run on this window's idle events (a window that outlives them).
    void AttachIdleSource(wxWindow* window);

    // Whether the frame the view would paint now is to be drawn in steps.
    [[nodiscard]] bool Wanted();
    // Begins the frame afresh and draws its first step now; with `showAtOnce`
    // the picture so far goes on screen at once.
    void Start(bool showAtOnce);
    // The frame under way begins again at its next step: a resize of the
    // window may take the back buffer's contents, even one that ends at the
    // size it began with.
    void Restart()
    {
        if (m_frame.Active()) m_frame.Start();
    }
    // Nothing more is drawn of the frame under way.
    void Abandon() { m_frame.Stop(); }
    [[nodiscard]] bool Active() const { return m_frame.Active(); }
    [[nodiscard]] int32_t ListsDrawn() const { return m_frame.ListsDrawn(); }
    // The picture so far, again on screen (a paint while refining).
    void ShowSoFar();

    // Tests and benches: the step's time, and the point lists from which on
    // a frame is drawn in steps.
    void SetBudget(RefineBudget budget) { m_frame.SetBudget(budget); }
    void SetMinimumLists(int32_t lists) { m_minimumLists = lists; }

    // About 70 ms of points here: less than that is drawn in one go.
    static constexpr int32_t kMinimumLists = 100;

private:
    void OnIdle(wxIdleEvent& event);
    // One step; true while more are to come.
    bool Step();

    COxvellView& m_view;
    wxWindow* m_idleSource = nullptr;
    RefinedFrame m_frame;
    int32_t m_minimumLists = kMinimumLists;
};

}  // namespace oxv
