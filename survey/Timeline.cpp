#include "survey/Timeline.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "base/NumericConversion.h"

namespace oxv {

namespace {

// First record from s (never below record 0: time stamps out of order must
// not send the next search before the image), below n - 1, whose time is
// later than `limit`; n - 1 when every examined record is at or before it.
// The record before it is the last at or before `limit`.
int32_t FirstRecordAfter(const PointImage& image, int32_t s, double limit)
{
    const int32_t n = image.Records();
    for (int32_t k = std::max(s, 0); k < n - 1; ++k)
        if (image.Time(static_cast<size_t>(k)) / 400.0 > limit) return k;
    return std::max(n - 1, 0);
}

bool FinitePositive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

TimelineOutcome FrameCountFromSpan(double t0, double t1, double speed, double interval, int32_t framesPastSpan,
                                   int32_t& frames)
{
    const double f = std::trunc((t1 - t0) / speed / interval) + std::max(framesPastSpan, 0);
    if (!(f >= 0.0)) return TimelineOutcome::Failed;
    if (f > static_cast<double>(kMaxTimelineFrames)) return TimelineOutcome::TooManyFrames;
    frames = static_cast<int32_t>(f);
    return TimelineOutcome::Built;
}

}  // namespace

TimelineOutcome MakeTimeline(const PointImage& image, double speed, double interval,
                             std::unique_ptr<PlaybackTimeline>& result, const StageProgress& progress,
                             int32_t framesPastSpan)
{
    const int32_t n = image.Records();
    if (!image.HasTime() || n <= 0) return TimelineOutcome::NoTime;
    // A negative speed over backwards time stamps would give a positive count
    // of frames walking backwards out of the image.
    if (!FinitePositive(speed) || !FinitePositive(interval) || !FinitePositive(speed * interval))
        return TimelineOutcome::Failed;
    std::unique_ptr<PlaybackTimeline> timeline(new (std::nothrow) PlaybackTimeline);
    if (!timeline) return TimelineOutcome::Failed;
    timeline->t0 = image.Time(0) / 400.0;
    timeline->t1 = image.Time(static_cast<size_t>(n - 1)) / 400.0;
    int32_t frames = 0;
    if (const TimelineOutcome count = FrameCountFromSpan(timeline->t0, timeline->t1, speed, interval, framesPastSpan, frames);
        count != TimelineOutcome::Built)
        return count;
    timeline->spans.reset(new (std::nothrow) FrameSpan[static_cast<size_t>(frames)]);
    if (!timeline->spans) return TimelineOutcome::Failed;
    timeline->frames = frames;
    timeline->step = speed * interval;
    timeline->interval = interval;

    int32_t s = 0;
    int32_t reported = 0;
    for (int32_t j = 0; j < frames; ++j) {
        if (progress && s - reported >= kProgressChunk) {
            reported = s;
            if (!progress(static_cast<double>(s) / n)) return TimelineOutcome::Stopped;
        }
        const double T = j * timeline->step + timeline->t0;
        FrameSpan& span = timeline->spans[static_cast<size_t>(j)];
        const int32_t after = FirstRecordAfter(image, s, T);
        span.first = std::max(after - 1, 0);
        // Every record the search passed over is at or before T, so at or
        // before T + step as well: the end's search goes on from where the
        // start's stopped instead of walking those records again.
        span.last = std::max(FirstRecordAfter(image, after, T + timeline->step) - 1, 0);
        s = span.first;
    }
    result = std::move(timeline);
    return TimelineOutcome::Built;
}

bool InterpolatePose(Pose& pose, const Pose& a, const Pose& b, double t, double ta, double tb)
{
    if (!(ta <= t && t <= tb)) return false;
    // Equal times leave 0/0; the earlier pose is the sound answer.
    const double d = tb > ta ? (t - ta) / (tb - ta) : 0.0;
    for (int i = 0; i < 6; ++i) pose.v[i] = TruncToInt32((1.0 - d) * a.v[i] + d * b.v[i]);
    double f = a.v[kHeading] / 1000.0;
    double g = b.v[kHeading] / 1000.0;
    if (f > 90.0 && g < -90.0) g += 360.0;
    if (f < -90.0 && g > 90.0) f += 360.0;
    pose.v[kHeading] = TruncToInt32(((1.0 - d) * f + d * g) * 1000.0);
    return true;
}

bool InterpolatePoseAt(const PointImage& image, const PlaybackTimeline& timeline, int32_t frame, Pose& pose)
{
    if (!image.HasPose() || frame < 0 || frame >= timeline.frames) return false;
    const int32_t c = timeline.spans[static_cast<size_t>(frame)].first;
    if (c < 0 || c + 1 >= image.Records()) return false;
    const size_t ic = static_cast<size_t>(c);
    const double ta = image.Time(ic) / 400.0;
    const double tb = image.Time(ic + 1) / 400.0;
    const double t = frame * timeline.step + timeline.t0;
    return InterpolatePose(pose, image.PoseAt(ic), image.PoseAt(ic + 1), t, ta, tb);
}

}  // namespace oxv
