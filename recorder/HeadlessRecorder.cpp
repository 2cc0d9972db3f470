/*
 * Drives a whole recording without a window by acting as the engine's host. Timer starts and kills
 * only edit a map, and each Record method loops, delivering ticks back to back while its timer id
 * remains there. Each paint works out from the engine's state which file number it would write.
 * Numbers outside the options' range are stepped without drawing, and skipped hold ticks only turn
 * the rotors. Frames go to PNG files through the inherited capturer, or to the sink with a repeat
 * count once one is set. Counts, timings and the first write error gather in the outcome, which
 * each Record method resets and Finish hands back.
 */
#include "recorder/HeadlessRecorder.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "gl/GlTarget.h"
#include "image/PngImageWriter.h"
#include "playback/FpvCamera.h"
#include "playback/FrameRecording.h"
#include "view/ColorLegend.h"

namespace oxv {

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A file that cannot be stat'ed counts as 0 bytes.
double FileBytes(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

}  // namespace

HeadlessRecorder::HeadlessRecorder(const SurveyDocument& doc, GlTarget& target, const RecordViewOptions& options)
    : RunHost(target), m_doc(doc), m_options(options)
{
    // The window loads its helicopter when its context is made, before any
    // survey is shown.
    SetUpGl(options.modelPath);
    ViewState& view = View();
    view.m_nColorMode = options.colorMode;
    view.m_nPointSize = options.pointSize;
    view.m_bShowGrid = options.grid;
    view.m_bShowScannerPath = options.scannerPath;
    view.m_bAntiAlias = options.antialias;
    // A flyover's frames are no run's: their files are numbered here.
    view.hooks.captureFrame = [this, capture = view.hooks.captureFrame](ViewState& v, GlTarget& drawn, int left,
                                                                        int top, int right, int bottom) {
        // This wraps whatever capture hook the view had. During a flyover m_flyoverNumber is set,
        // and the frame is written straight to that number's file in m_flyoverFolder, passing over
        // the wrapped hook.
        if (m_flyoverNumber >= 0)
            CaptureFrame(drawn, right - left, bottom - top, FrameFileName(m_flyoverFolder, m_flyoverNumber));
        else if (capture)
            capture(v, drawn, left, top, right, bottom);
    };
    if (options.levels) {
        const auto [black, white] = *options.levels;
        view.m_dBlackLevel = black;
        view.m_dWhiteLevel = white;
        // Maps black to 0 and white to 1. With black 0.1 and white 0.9, the offset is -0.125 and
        // the scale is 1/0.8/255.
        view.m_dRgbOffset = -black / (white - black);
        view.m_dRgbScale = 1.0 / (white - black) / 255.0;
    }
    if (options.legend) {
        // Drawn into the frame before it is captured, where the window draws
        // it only after.
        view.hooks.captureFrame = [this, capture = view.hooks.captureFrame](ViewState& v, GlTarget& drawn, int left,
                                                                            int top, int right, int bottom) {
            // This hook is installed after the flyover wrapper, so it runs first. The legend is
            // already in the frame when either capture path reads it.
            if (const auto legend = LegendFor(v, &m_doc)) DrawColorLegend(*legend, right - left, bottom - top);
            if (capture) capture(v, drawn, left, top, right, bottom);
        };
    }
    OnInitialUpdate(view, &m_doc);
}

bool HeadlessRecorder::ListsFit()
{
    // Recorded frames draw every point: a subset in their place would be
    // another recording.
    if (View().m_subset.memoryProblem.empty()) return true;
    // The run is refused rather than recording a subset, and the reason becomes the outcome's
    // error.
    m_outcome.error = View().m_subset.memoryProblem;
    return false;
}

HeadlessRecorder::~HeadlessRecorder()
{
    (void)Target().MakeCurrent();
    // The context is made current first so the GL objects are released in it. A failure to make it
    // current is ignored.
    ReleaseGl();
}

// The Record loops test whether their id is still in the map to know the run continues, and they
// deliver the ticks themselves.
void HeadlessRecorder::StartTimer(int id, int periodMs) { m_timers[id] = periodMs; }

void HeadlessRecorder::KillTimer(int id) { m_timers.erase(id); }

void HeadlessRecorder::RepaintNow()
{
    // A skipped hold tick still turns the rotors, so later pictures show them as far on as a
    // painted tick would.
    if (m_skipPaint) {
        Heli().AdvanceRotors();
        return;
    }
    // A stopped orbit view records nothing: no need to draw it.
    if (!Running()) return;
    // The number this paint's file gets: playback's is known before drawing,
    // the first-person flight's is its node after the look-at steps it.
    const int32_t number = Run().m_nPlayState != kStopped ? Run().m_nFrame - 1 : Fpv().m_nFpvNode + 1;
    // Outside the range, the paint is replaced by its side effects only, so the later in-range
    // frames match those of a full run.
    if (!InRange(number)) {
        FastForwardPaint();
        return;
    }
    m_paintStart = Now();
    // Shots steer the camera only in playback; the first-person flight keeps its own camera.
    if (m_options.shots && Run().m_nPlayState != kStopped) SetShotView(ShotAt(*m_options.shots, PlaybackSeconds()));
    DrawFrame(&m_doc);
}

double HeadlessRecorder::PlaybackSeconds() const
{
    // The last step reached frame m_nFrame; the hold shows the one before its count.
    const PlaybackTimeline* timeline = m_doc.m_pTimeline.get();
    // m_nFrame can reach the frame count during the hold. With count 10 and frame 10, the result
    // is 9 steps of time.
    return timeline ? std::min(Run().m_nFrame, Run().m_nFrameCount - 1) * timeline->step : 0.0;
}

bool HeadlessRecorder::Ranged() const
{
    // A range of ":" or "0:" counts as no range, so it brings no fast-forward timing and no early
    // stop.
    return m_options.frames.first > 0 || m_options.frames.end != FrameRange{}.end;
}

// What drawing the paint would have changed for later frames, without the
// drawing: the rotors' turn in playback, the next node in first person.
void HeadlessRecorder::FastForwardPaint()
{
    // Tick reads this after OnTimer to count the tick as fast-forwarded.
    m_fastForwarded = true;
    if (Run().m_nPlayState != kStopped)
        Heli().AdvanceRotors();
    else
        ComputeFpvLookAt(Fpv(), View().m_camera, m_doc, *this);
}

void HeadlessRecorder::Tick(int timerId)
{
    m_fastForwarded = false;
    // The clock is read only when a range makes fast-forward time worth reporting.
    const double t0 = Ranged() ? Now() : 0.0;
    OnTimer(Run(), View().m_camera, m_doc, *this, timerId);
    if (m_fastForwarded) {
        m_outcome.fastForwardTicks += 1;
        m_outcome.fastForwardSeconds += Now() - t0;
    }
}

// Every drawn frame's own step compiles its list afresh: a frame left out
// needs none.
bool HeadlessRecorder::DrawsNextFrame() const
{
    // Answers for the number the coming step will write, as PlaybackNumberAfterStep gives it, not
    // for the current frame.
    return InRange(PlaybackNumberAfterStep(Run().m_nFrame, Run().m_nFrameCount));
}

void HeadlessRecorder::CaptureFrame(GlTarget& target, int w, int h, const std::string& path)
{
    RecordTimings& t = m_outcome.timings;
    double readBack = 0.0, drawn = 0.0;
    if (m_options.timings) {
        // glFinish makes the draw time include GL work still queued, not just its submission.
        glFinish();
        drawn = Now();
        t.drawSeconds += drawn - m_paintStart;
        // The frame read once more on its own, to tell read-back from encoding.
        const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
        m_timingPixels.resize(rowBytes * static_cast<size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(static_cast<GLenum>(target.ReadBuffer()));
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, m_timingPixels.data());
        readBack = Now() - drawn;
        t.readBackSeconds += readBack;
    }
    if (m_sink) {
        SinkFrame(target, w, h, readBack);
        return;
    }
    const double c0 = Now();
    const bool written = Capturer().Capture(target, w, h, path);
    // errno is saved at once, before later calls can change it, so the reason reported is the
    // write's own.
    const int why = errno;
    const double captured = Now() - c0;
    if (!written) {
        // The viewer loses such a frame silently; a recording tool stops,
        // saying why (a full disk, a folder gone).
        if (m_writeError.empty()) m_writeError = "cannot write " + path + ": " + std::strerror(why);
        return;
    }
    ++m_framesDrawn;
    // Consecutive writes of the same path, as every-tick hold rewrites make, are listed once.
    if (m_outcome.files.empty() || m_outcome.files.back() != path) m_outcome.files.push_back(path);
    if (m_options.timings) {
        t.frames += 1;
        // Capture includes its own read-back, so the separately timed read-back is subtracted to
        // leave the encoding time, clamped at zero.
        t.encodeSeconds += std::max(captured - readBack, 0.0);
        t.frameBytes += FileBytes(path);
        // A second encoding of the same pixels with default settings is written beside the frame,
        // measured and deleted, for comparison only.
        const std::string probe = path + ".libpng-default.png";
        const double d0 = Now();
        (void)WritePngRgbBottomUp(probe, w, h, m_timingPixels.data(), (static_cast<size_t>(w) * 3 + 3) / 4 * 4, PngEncoding{});
        t.defaultEncodeSeconds += Now() - d0;
        t.defaultBytes += FileBytes(probe);
        unlink(probe.c_str());
    }
    Report();
}

void HeadlessRecorder::SinkFrame(GlTarget& target, int w, int h, double readBack)
{
    const bool playback = Run().m_nPlayState != kStopped;
    // The viewer shows the hold's picture on all its ticks but the last.
    const bool holdPicture = playback && Run().m_nFrame >= Run().m_nFrameCount;
    // With hold 4 and everyHoldTick off, the hold's single picture is handed over for 3 periods.
    const int repeat = holdPicture && !m_options.everyHoldTick && m_holdTicks >= 2 ? m_holdTicks - 1 : 1;
    m_stamp = {};
    m_stamp.playback = playback;
    if (playback) {
        // Playback's number is the frame before m_nFrame, the flyover's is its counter, and the
        // flight's is its current node.
        m_stamp.number = Run().m_nFrame - 1;
        m_stamp.surveySeconds = PlaybackSeconds();
    } else if (m_flyoverNumber >= 0) {
        m_stamp.number = m_flyoverNumber;
    } else {
        m_stamp.number = Fpv().m_nFpvNode;
    }
    const double c0 = Now();
    const uint8_t* rows = Capturer().ReadBack(target, w, h);
    // This is the default message for a null read-back; the sink may overwrite it with its own
    // reason.
    std::string error = "no frame to read back";
    if (!rows || !m_sink(rows, Capturer().RowBytes(), w, h, repeat, error)) {
        if (m_writeError.empty()) m_writeError = error;
        return;
    }
    const double sunk = Now() - c0;
    ++m_framesDrawn;
    // Counts periods, not pictures, so a held picture adds its repeat count.
    m_outcome.sunkFrames += repeat;
    if (m_options.timings) {
        m_outcome.timings.frames += 1;
        m_outcome.timings.encodeSeconds += std::max(sunk - readBack, 0.0);
    }
    Report();
}

void HeadlessRecorder::Report()
{
    if (!m_progress) return;
    RecordProgress p;
    p.framesDrawn = m_framesDrawn;
    // Expected is raised to drawn so progress never reports more frames drawn than expected.
    p.framesExpected = std::max(m_framesExpected, m_framesDrawn);
    p.elapsedSeconds = Now() - m_runStart;
    m_progress(p);
}

RecordOutcome HeadlessRecorder::Finish()
{
    m_outcome.seconds = Now() - m_runStart;
    // A write error clears ok even when the loop ended normally.
    if (!m_writeError.empty()) {
        m_outcome.ok = false;
        m_outcome.error = m_writeError;
    }
    // The progress callback and skip flag are cleared so nothing outlives the run. The outcome is
    // moved out, and each Record method resets it first.
    m_progress = {};
    m_skipPaint = false;
    return std::move(m_outcome);
}

RecordOutcome HeadlessRecorder::RecordPlayback(const RecordProgressFn& progress)
{
    m_outcome = {};
    m_writeError.clear();
    m_framesDrawn = 0;
    m_runStart = Now();
    if (!m_doc.m_pPoints || !m_doc.m_pTimeline) {
        m_outcome.error = "the survey has no timeline to play (no time channel)";
        return Finish();
    }
    if (!ListsFit()) return Finish();
    const PlaybackParams* params = m_doc.m_pPlaybackParams.get();
    if (!params || !params->recordVideo || !params->outputFolder) {
        m_outcome.error = "Video Recording is off or has no output folder";
        return Finish();
    }
    m_progress = progress;

    // The engine starts through this recorder as its host, so its timer lands in m_timers, where
    // the loop below looks for it.
    StartPlayback(Run(), View().m_camera, m_doc, *this);
    const int32_t frames = Run().m_nFrameCount;
    const int32_t hold = Run().m_nHoldTicks;
    m_holdTicks = hold;
    // Pictures drawn: one per stepped frame before the hold, and the hold's last.
    m_framesExpected =
        static_cast<int64_t>(NumbersInRange(PlaybackFileNumbers(frames, hold), m_options.frames).size());
    // A safety bound of every frame, the hold and a margin of 4: frames 100 with hold 3 gives 107.
    // Reaching it stops playback and fails the run.
    const int64_t tickLimit = int64_t{frames} + std::max(hold, 1) + 4;

    m_outcome.ok = true;
    // The loop ends when the engine kills its timer at the end of playback, or early on a write
    // error.
    while (m_timers.count(kPlaybackTimerId) && m_writeError.empty()) {
        if (m_outcome.ticks >= tickLimit) {
            StopPlayback(Run(), *this);
            m_outcome.ok = false;
            m_outcome.error = "playback did not come to its end";
            break;
        }
        // Once the next step would write a number at or past the range's end, the loop stops
        // before stepping. The stop after the loop ends playback.
        if (Ranged() && Run().m_nPlayState == kPlaying &&
            PlaybackNumberAfterStep(Run().m_nFrame, Run().m_nFrameCount) >= m_options.frames.end)
            break;
        // Predict the tick from the engine's rules: a hold tick, and whether
        // its picture is the one the hold ends with.
        const bool holdTick = Run().m_nPlayState == kPlaying && Run().m_nFrame + 1 >= Run().m_nFrameCount - 1;
        const int32_t holdLeft = Run().m_nHoldTicks - 1;
        const bool lastPicture = holdLeft == 1;
        // The tick is painted unless everyHoldTick is off, it is a hold tick, and m_nHoldTicks is
        // neither 1 nor 2. A skipped paint turns the rotors only.
        m_skipPaint = !m_options.everyHoldTick && holdTick && !lastPicture && holdLeft != 0;
        Tick(kPlaybackTimerId);
        m_skipPaint = false;
        ++m_outcome.ticks;
    }
    // Playback is still running after a range stop or a write error, so it is stopped here to
    // leave the engine and its timer idle.
    if (m_timers.count(kPlaybackTimerId)) StopPlayback(Run(), *this);
    return Finish();
}

RecordOutcome HeadlessRecorder::RecordFpv(const std::string& folder, const RecordProgressFn& progress)
{
    m_outcome = {};
    m_writeError.clear();
    m_framesDrawn = 0;
    m_runStart = Now();
    const int32_t nodes = PathNodeCount(m_doc.m_pCameraPath.get());
    if (!m_doc.m_pPoints || nodes <= 0) {
        m_outcome.error = "the survey has no camera path";
        return Finish();
    }
    if (!ListsFit()) return Finish();
    // What the view does when told of the imported path: its list is built,
    // which enables the command.
    OnCameraPathChanged(View(), &m_doc);
    if (!GetFpvCommandState(Fpv(), View().m_nCameraPathList != 0).enabled) {
        m_outcome.error = "the camera path could not be drawn";
        return Finish();
    }
    SetFpvFolder(folder);
    m_progress = progress;
    // Counted over 1 .. nodes-1, the numbers the flight writes, filtered by the range.
    m_framesExpected = static_cast<int64_t>(NumbersInRange(FpvFileNumbers(nodes), m_options.frames).size());
    // The loop below runs only while this call has left kFpvTimerId in m_timers.
    ToggleFpvMode(Fpv(), View().m_camera, *this);
    m_outcome.ok = true;
    // One tick per node plus a margin of 4; reaching it fails the run.
    const int64_t tickLimit = int64_t{nodes} + 4;
    while (m_timers.count(kFpvTimerId) && m_writeError.empty()) {
        if (m_outcome.ticks >= tickLimit) {
            m_outcome.ok = false;
            m_outcome.error = "the first-person flight did not come to its end";
            break;
        }
        // A paint writes node+1, so the run stops once that number reaches the range's end.
        if (Ranged() && Fpv().m_nFpvNode + 1 >= m_options.frames.end) break;
        Tick(kFpvTimerId);
        ++m_outcome.ticks;
    }
    // Toggled off only if still on, since the flight may have ended the mode itself.
    if (Fpv().m_bFpvMode) ToggleFpvMode(Fpv(), View().m_camera, *this);
    SetFpvFolder({});
    return Finish();
}

RecordOutcome HeadlessRecorder::RecordFlyover(const std::string& folder, double periodSeconds,
                                              const RecordProgressFn& progress)
{
    m_outcome = {};
    m_writeError.clear();
    m_framesDrawn = 0;
    m_runStart = Now();
    if (!m_options.shots || m_options.shots->keys.empty() || !(periodSeconds > 0.0)) {
        m_outcome.error = "a flyover needs shots and a frame period";
        return Finish();
    }
    if (!m_doc.m_pPoints) {
        m_outcome.error = "the survey has no points";
        return Finish();
    }
    if (!ListsFit()) return Finish();
    const int32_t frames = FlyoverFrameCount(ShotsEnd(*m_options.shots), periodSeconds);
    // Checked before any drawing, so a saturated count also fails here.
    if (frames > kMaxFlyoverFrames) {
        m_outcome.error = "the flyover would be " + std::to_string(frames) + " frames, more than " +
                          std::to_string(kMaxFlyoverFrames);
        return Finish();
    }
    const int32_t first = std::max(m_options.frames.first, 0);
    // The range is clamped to the flyover's own frames; an empty or inverted result draws nothing.
    const int32_t end = std::min(m_options.frames.end, frames);
    m_progress = progress;
    m_framesExpected = std::max(end - first, 0);
    m_flyoverFolder = folder;
    m_outcome.ok = true;
    // No timers are used here. Each number sets the shot camera to its time, and m_flyoverNumber
    // routes the capture hook to that number's file.
    for (int32_t number = first; number < end && m_writeError.empty(); ++number) {
        SetShotView(ShotAt(*m_options.shots, FlyoverSeconds(number, periodSeconds)));
        m_flyoverNumber = number;
        m_paintStart = Now();
        DrawFrame(&m_doc);
        ++m_outcome.ticks;
    }
    // Reset so later playback or flight paints use the view's own capture path and camera.
    m_flyoverNumber = -1;
    SetShotView(std::nullopt);
    return Finish();
}

}  // namespace oxv
