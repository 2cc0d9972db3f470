#pragma once

// The still frame of a large survey drawn in steps, so that a window can
// answer its input between them. The first step draws the frame's head and
// the first point lists into the back buffer; each further step calls as
// many lists as fit in the step's time; the last draws the frame's tail and
// swaps. The back buffer then holds exactly what OnDrawFrame draws in one
// go. Every so often a step of its own puts the picture so far on screen
// without a swap (copied to the front buffer, with the moving-camera subset
// standing in for the records not drawn yet), so each shows a fuller
// picture.

#include <chrono>
#include <cstdint>

namespace oxv {

class GlTarget;
class SurveyDocument;
struct ViewState;

struct RefineBudget {
    // Lists are called until a step has taken this long (at least one a step).
    double stepSeconds = 0.05;
    // The picture so far goes on screen at most this often.
    double showSeconds = 0.25;
};

enum class RefineStep {
    Drawing,   // more steps to come
    Finished,  // the whole frame is drawn and swapped
    Stopped,   // not drawing: never started, or the view no longer paints a still frame of point lists
};

class RefinedFrame {
public:
    explicit RefinedFrame(RefineBudget budget = {}) : m_budget(budget) {}

    // Whether the paint frame the view draws now is one drawn in steps: a
    // still orbit frame of the point lists, outside playback and the flight.
    [[nodiscard]] static bool Refinable(const ViewState& view, const SurveyDocument* doc);

    void SetBudget(RefineBudget budget) { m_budget = budget; }
    // The frame drawn afresh from the next step on.
    void Start();
    void Stop() { m_active = false; }
    [[nodiscard]] bool Active() const { return m_active; }

    // One step into `target` (current). Any other frame drawn into the
    // target since the last step (a pick, a repaint) took the back buffer:
    // the frame then begins again.
    RefineStep Advance(ViewState& view, const SurveyDocument* doc, GlTarget& target);
    // The picture so far on the target's front buffer, when it has one.
    void Show(ViewState& view, const SurveyDocument& doc, GlTarget& target);

    // Steps the current frame has taken, and its lists drawn so far.
    [[nodiscard]] int Steps() const { return m_steps; }
    [[nodiscard]] int32_t ListsDrawn() const { return m_nextList; }

private:
    using Clock = std::chrono::steady_clock;
    [[nodiscard]] bool Stale(const ViewState& view, const GlTarget& target) const;

    RefineBudget m_budget;
    bool m_active = false;
    bool m_begun = false;
    // What the frame was begun on: frame number, lists and size.
    uint64_t m_frame = 0;
    unsigned m_listBase = 0;
    int32_t m_listCount = 0;
    int m_width = 0;
    int m_height = 0;
    int32_t m_nextList = 0;
    int m_steps = 0;
    Clock::time_point m_lastShow;
    bool m_showDue = false;  // the next step puts the picture so far on screen
};

}  // namespace oxv
