/*
 * Works out, without drawing, which numbered frame files each recording mode writes, how many
 * points each file's frame draws and how many video periods its picture fills, and parses the
 * range string that selects some of them. Playback's count and end hold come from running the
 * engine's start on scratch state through a host whose calls do nothing. The filters and
 * PlaybackNumberAfterStep skip the same next-to-last number that PlaybackFileNumbers leaves out.
 */
#include "playback/RecordFrames.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "playback/PlaybackEngine.h"

namespace oxv {

namespace {

// Playback started on a scratch run only to read its frame count and hold.
class NoHost final : public PlaybackHost {
public:
    void StartTimer(int, int) override {}
    void KillTimer(int) override {}
    void RepaintNow() override {}
    void SetVehiclePose(const double*, const double*) override {}
    void CompileBeamList(const SurveyDocument&, const FrameSpan&) override {}
    void DeleteBeamList() override {}
};

// An empty side keeps the field's default (0, or the int32 maximum for the end). Otherwise the
// whole text must parse, so trailing characters or a value past int32 fail.
bool ParseSide(const std::string& text, int32_t& value)
{
    if (text.empty()) return true;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= 0;
}

}  // namespace

std::optional<FrameRange> ParseFrameRange(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    FrameRange range;
    // Only the first colon splits, so a second colon lands in the end text and fails the digit
    // check. "5:10" gives first 5 and end 10; ":" keeps the whole run.
    const std::string first = text.substr(0, colon), end = text.substr(colon + 1);
    // A sign would be taken by from_chars; only digits are numbers here.
    for (char c : first + end)
        if (c < '0' || c > '9') return std::nullopt;
    // first equal to end is accepted and gives a range that contains no number.
    if (!ParseSide(first, range.first) || !ParseSide(end, range.end) || range.first > range.end) return std::nullopt;
    return range;
}

std::vector<int32_t> PlaybackFileNumbers(int32_t frames, int32_t holdTicks)
{
    std::vector<int32_t> numbers;
    if (frames <= 0) return numbers;
    // Number frames-2 is never written because the step past it lands on the last frame. Frames 5
    // with hold 3 give 0, 1, 2, 4; frames 1 gives only 0.
    for (int32_t k = 0; k < frames - 2; ++k) numbers.push_back(k);
    if (holdTicks != 1) numbers.push_back(frames - 1);
    return numbers;
}

PlaybackPlan PlanPlayback(const SurveyDocument& doc)
{
    PlaybackPlan plan;
    if (!doc.m_pTimeline) return plan;
    PlaybackState run;
    OrbitCamera camera;
    NoHost host;
    StartPlayback(run, camera, doc, host);
    const int32_t frames = run.m_nFrameCount;
    const int32_t hold = run.m_nHoldTicks;
    plan.frames = frames;
    plan.numbers = PlaybackFileNumbers(frames, hold);
    const PlaybackTimeline& timeline = *doc.m_pTimeline;
    const int64_t records = doc.m_pPoints ? doc.m_pPoints->Records() : 0;
    // Playback reveals nothing without the measurement origin (no beams, no points).
    const bool reveals = doc.m_pPoints && doc.m_pPoints->HasOrigin();
    for (int32_t number : plan.numbers) {
        // A file is drawn after stepping its own frame; the end hold's after
        // the last frame stepped, the one before the last.
        const bool holdFile = number == frames - 1;
        // The hold file shows frame frames-2, clamped to the timeline's last span. With frames 5,
        // file 4 shows stepped frame 3. An empty timeline gives -1, which reveals no points.
        const int32_t stepped = std::min(holdFile ? std::max(frames - 2, 0) : number, timeline.frames - 1);
        const int64_t reached = reveals && stepped >= 0 ? timeline.spans[static_cast<size_t>(stepped)].last : 0;
        plan.points.push_back(std::clamp<int64_t>(reached, 0, records));
        // With hold 3 the hold picture fills 2 periods. Every other file, and any hold under 2,
        // fills one.
        plan.pictures.push_back(holdFile && hold >= 2 ? hold - 1 : 1);
    }
    return plan;
}

PlaybackPlan PlanFpvFlight(const SurveyDocument& doc)
{
    PlaybackPlan plan;
    plan.frames = PathNodeCount(doc.m_pCameraPath.get());
    plan.numbers = FpvFileNumbers(plan.frames);
    const int64_t records = doc.m_pPoints ? doc.m_pPoints->Records() : 0;
    plan.points.assign(plan.numbers.size(), records);
    plan.pictures.assign(plan.numbers.size(), 1);
    return plan;
}

int32_t FlyoverFrameCount(double endSeconds, double periodSeconds)
{
    // Zero, negative or NaN inputs give one frame. The 1e-6 keeps a frame that lands on the end
    // despite rounding: end 1.0 at period 0.3 gives floor(3.33) = 3 steps, so 4 frames.
    if (!(periodSeconds > 0.0) || !(endSeconds > 0.0)) return 1;
    const double steps = std::floor(endSeconds / periodSeconds + 1e-6);
    // A quotient at or past the int32 maximum, infinity included, saturates. Below it, steps + 1
    // cannot overflow.
    if (!(steps < static_cast<double>(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(steps) + 1;
}

std::vector<int32_t> FlyoverFileNumbers(int32_t frames)
{
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < frames; ++k) numbers.push_back(k);
    return numbers;
}

PlaybackPlan PlanFlyover(const SurveyDocument& doc, int32_t frames)
{
    PlaybackPlan plan;
    plan.frames = frames;
    plan.numbers = FlyoverFileNumbers(frames);
    const int64_t records = doc.m_pPoints ? doc.m_pPoints->Records() : 0;
    plan.points.assign(plan.numbers.size(), records);
    plan.pictures.assign(plan.numbers.size(), 1);
    return plan;
}

PlaybackPlan PlanInRange(const PlaybackPlan& plan, const FrameRange& range)
{
    PlaybackPlan in;
    in.frames = plan.frames;
    for (size_t i = 0; i < plan.numbers.size(); ++i) {
        // The three per-file lists are indexed together, so they must be of equal length. frames
        // stays the whole run's count.
        if (!range.Contains(plan.numbers[i])) continue;
        in.numbers.push_back(plan.numbers[i]);
        in.points.push_back(plan.points[i]);
        in.pictures.push_back(plan.pictures[i]);
    }
    return in;
}

int64_t FrameWork(int64_t points, int width, int height)
{
    // The multiplication is done in int64 so large sizes cannot overflow int. 1280x720 adds 921600
    // / 3 = 307200 points of work.
    return points + int64_t{width} * int64_t{height} / kPixelsPerPointOfWork;
}

std::vector<int32_t> FpvFileNumbers(int32_t nodes)
{
    std::vector<int32_t> numbers;
    for (int32_t k = 1; k < nodes; ++k) numbers.push_back(k);
    return numbers;
}

int32_t PlaybackNumberAfterStep(int32_t frame, int32_t frames)
{
    // With frames 5, frame 2 steps to 3 and writes 2, while frame 3 steps straight to 5 and writes
    // 4. Number 3 is never written.
    const int32_t next = frame + 1 >= frames - 1 ? frames : frame + 1;
    return next - 1;
}

std::vector<int32_t> NumbersInRange(const std::vector<int32_t>& numbers, const FrameRange& range)
{
    std::vector<int32_t> in;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(in),
                 [&range](int32_t n) { return range.Contains(n); });
    return in;
}

}  // namespace oxv
