// oxvtool record: a whole playback run (or a first-person flight, or a
// flyover of the finished survey through a producer's shots) recorded as
// numbered PNG frames without a window, through the viewer's own engine,
// drawing and capture, with the settings the Parameter dialog would make.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tools/oxvtool/SurveyOpening.h"
#include "tools/oxvtool/ColorOption.h"
#include "tools/oxvtool/Commands.h"
#include "tools/oxvtool/FrameRateOption.h"
#include "tools/oxvtool/LevelsOption.h"
#include "tools/oxvtool/NumberOption.h"
#include "tools/oxvtool/RecordProgressReport.h"
#include "tools/oxvtool/RecordTemporaries.h"
#include "tools/oxvtool/SettingsOption.h"
#include "tools/oxvtool/SizeOption.h"
#include "tools/oxvtool/TrajectoryOption.h"
#include "settings/ProgramFiles.h"
#include "gl/HeadlessGL.h"
#include "playback/FpvCamera.h"
#include "playback/FrameRecording.h"
#include "recorder/HeadlessRecorder.h"
#include "tools/oxvtool/VideoWriter.h"
#include "settings/IniProfile.h"
#include "playback/PlaybackParameters.h"
#include "camera/CameraShots.h"
#include "playback/RecordFrames.h"
#include "base/FileReading.h"
#include "image/TextStamp.h"
#include "survey/SurveyDocument.h"

namespace oxv::tool {

namespace {

// The same wording serves the parse-time validator and CheckOptions, which puts the option's name
// in front of it.
constexpr const char* kFramesWants = "wants A:B, whole frame numbers with A <= B (either may be left out)";

// --frames: a range oxv::ParseFrameRange takes.
CLI::Validator FrameRangeOption()
{
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to show; the range is parsed again in CheckOptions to keep its value.
    return CLI::Validator(
        [](const std::string& text) -> std::string { return oxv::ParseFrameRange(text) ? "" : kFramesWants; }, "A:B");
}

// --size by name: the video sizes a producer is asked for.
const std::map<std::string, std::string>& NamedSizes()
{
    // Built once, on the first call; "4k" and "2160p" both stand for 3840x2160.
    static const std::map<std::string, std::string> sizes = {
        {"720p", "1280x720"}, {"1080p", "1920x1080"}, {"4k", "3840x2160"}, {"2160p", "3840x2160"}};
    return sizes;
}

// A name in any letter case ("4K" too) as its WxH; anything else as it is.
std::string SizeText(const std::string& text)
{
    // Only a lowered copy is looked up, so "1080P" finds "1080p" while text that names no size
    // goes back unchanged.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto named = NamedSizes().find(lower);
    return named == NamedSizes().end() ? text : named->second;
}

// Checks --size as it is parsed; the width and height found here are dropped, and CheckOptions
// parses the text again into Settings.
CLI::Validator RecordSizeOption()
{
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            int w = 0, h = 0;
            return ParseSize(SizeText(text), kMaxFrameSide, w, h)
                       ? ""
                       : "wants WIDTHxHEIGHT with sides 1 to " + std::to_string(kMaxFrameSide) + ", or 720p, 1080p, 4k";
        },
        "WxH|720p|1080p|4k");
}

// Shared by the --fps validator and CheckOptions.
constexpr const char* kFpsWants = "wants frames a second: a whole number (24), a fraction (30000/1001) or a decimal "
                                  "(29.97 = 2997/100), above 0 and at most 1000";

// Playback never steps a timeline's last frame and shows the one before it
// only as the end hold.
constexpr int32_t kFramesPastSpanAtRate = 2;

// Checks --fps at parse time; CheckOptions parses it again to keep the FrameRate.
CLI::Validator FrameRateValidator()
{
    return CLI::Validator(
        [](const std::string& text) -> std::string { return ParseFrameRate(text) ? "" : kFpsWants; }, "R");
}

// The command line's values as given; the optional members tell "not given" from a value, so
// ApplyRecordParameters overrides only what was given and the document's own values stay for the
// rest.
struct RecordOptions {
    std::string survey;
    std::string trajectory;
    std::string out;
    // Also shown as the default in the help, through capture_default_str.
    std::string size = "1280x720";
    std::optional<double> speed;
    std::optional<int> period;
    // Empty when --fps was not given; the frame period then comes from --period or the document.
    std::string fps;
    // Each 0 or 1, as SwitchOption allows.
    std::optional<int> track, autoCamera;
    std::optional<double> nearDistance, farDistance, cameraSpeed, panRate;
    // The defaults are read from a default RecordViewOptions, so they stay in step with the
    // recorder's own.
    int colorMode = oxv::RecordViewOptions{}.colorMode;
    int pointSize = oxv::RecordViewOptions{}.pointSize;
    bool grid = false;
    bool scannerPath = false;
    bool antialias = false;
    std::string levels;
    bool legend = false;
    std::string ini;
    std::string fpv;
    bool timings = false;
    std::string frames;
    bool listFrames = false;
    bool listWork = false;
    std::string video;
    // Checked as 0 to 51 when parsed.
    int crf = 20;
    std::string codec = "h264";
    std::string pixFmt = "yuv420p";
    bool draft = false;
    std::string burnIn;
    // Given, even empty, it counts as a burn-in request in CheckOptions, which then wants --video.
    std::optional<std::string> caption;
    std::string progress = "auto";
    // When not given, CheckOptions takes DefaultProgressInterval for the chosen style.
    std::optional<double> progressInterval;
    std::string shots;
    bool flyover = false;
};

// What the options make of the run, once they are checked together.
struct Settings {
    // Replaced by the parsed --size in CheckOptions, and halved there for --draft.
    int width = 1280, height = 720;
    std::optional<FrameRate> rate;  // --fps; the frame period's whole milliseconds without it
    // Handed to HeadlessRecorder: CheckOptions fills the display switches and --frames,
    // CheckInputs the shots, and the model path is set just before each recorder is built.
    oxv::RecordViewOptions view;
    oxv::VideoCodec codec = oxv::VideoCodec::H264;
    // True only for yuv444p.
    bool fullChroma = false;
    // The encoder preset; --draft replaces it with "ultrafast".
    std::string preset = "veryfast";
    bool stampTime = false, stampFrame = false;
    std::string caption;
    // Set by --frames; a ranged run skips the warning about other frames in the folder.
    bool ranged = false;
    bool flyover = false;
    ProgressStyle progress = ProgressStyle::Bar;
    // Replaced in CheckOptions by --progress-interval or the style's default.
    double progressInterval = 0.25;
};

// Writes the message to standard error and returns false, so a check can end with `return
// Fail(...)`.
bool Fail(const std::string& message)
{
    std::cerr << "oxvtool: " << message << "\n";
    return false;
}

// The int-returning form for the run: reports the message and gives kWorkFailed as the exit
// status.
int Failed(const std::string& message)
{
    Fail(message);
    return kWorkFailed;
}

// The playback camera's options that shots would override, as given.
std::string TrackingCameraOptions(const RecordOptions& o)
{
    // Joins the names of the given options with ", ", for example "--track, --near"; empty when
    // none was given.
    std::string given;
    const auto add = [&given](bool set, const char* name) {
        // The separator goes only between names, never before the first.
        if (set) given += (given.empty() ? "" : ", ") + std::string(name);
    };
    add(o.track.has_value(), "--track");
    add(o.autoCamera.has_value(), "--auto");
    add(o.nearDistance.has_value(), "--near");
    add(o.farDistance.has_value(), "--far");
    add(o.cameraSpeed.has_value(), "--camera-speed");
    add(o.panRate.has_value(), "--pan-rate");
    return given;
}

// Shots choose the camera alone; a flyover has no replay to time.
bool CheckShotOptions(const RecordOptions& o, const Settings& s)
{
    // This comes before the early return for no shots, which would otherwise let a flyover without
    // shots pass.
    if (o.flyover && o.shots.empty()) return Fail("--flyover wants --shots FILE: the camera's moves over the survey");
    if (o.shots.empty()) return true;
    if (!o.fpv.empty()) return Fail("--shots and --fpv both choose the camera: give one of them");
    const std::string camera = TrackingCameraOptions(o);
    if (!camera.empty())
        return Fail("--shots sets the camera, which " + camera + " would move during the replay: leave them out");
    // Reads the parsed --burn-in from Settings, so this must run after CheckOptions has filled
    // stampTime.
    if (o.flyover && o.speed) return Fail("--flyover plays no replay: --speed has nothing to set");
    if (o.flyover && s.stampTime)
        return Fail("--burn-in time: a flyover has no survey time (frame and --caption can be written)");
    return true;
}

// The checks that need more than one option, before anything is read or
// written; each option's own value was checked as it was parsed.
bool CheckOptions(const RecordOptions& o, Settings& s)
{
    // Each Fail here makes RunRecord return kUsageError.
    if (o.survey.empty()) return Fail("record wants a SURVEY");
    // The listing modes draw nothing, so they need neither --out nor --video.
    const bool listing = o.listFrames || o.listWork;
    if (o.out.empty() && o.video.empty() && !listing) return Fail("record wants --out DIR or --video FILE");
    // Parses straight into the Settings' width and height.
    if (!ParseSize(SizeText(o.size), kMaxFrameSide, s.width, s.height))
        return Fail("--size wants WIDTHxHEIGHT with sides 1 to " + std::to_string(kMaxFrameSide));
    if (o.draft) {
        // Half the size, even, for the encoder's sake; the fastest preset.
        s.width = std::max(2, s.width / 4 * 2);
        s.height = std::max(2, s.height / 4 * 2);
        s.preset = "ultrafast";
    }
    // Both set the frame period, so only one may be given.
    if (o.period && !o.fps.empty()) return Fail("--fps and --period both set the frame period: give one of them");
    if (!o.fps.empty()) {
        // Already checked by FrameRateValidator; parsed again here to keep the value.
        s.rate = ParseFrameRate(o.fps);
        if (!s.rate) return Fail(std::string("--fps ") + kFpsWants);
    }
    s.view.colorMode = o.colorMode;
    s.view.pointSize = o.pointSize;
    s.view.grid = o.grid;
    s.view.scannerPath = o.scannerPath;
    s.view.timings = o.timings;
    s.view.antialias = o.antialias;
    s.view.legend = o.legend;
    // Only when given; otherwise the view keeps its own levels.
    if (!o.levels.empty()) {
        double black = 0.0, white = 0.0;
        if (!ParseLevels(o.levels, black, white)) return Fail("--levels must be BLACK,WHITE with BLACK below WHITE");
        s.view.levels = std::make_pair(black, white);
    }
    // Anything but "h265" is H.264; IsMember lets only the two through.
    s.codec = o.codec == "h265" ? oxv::VideoCodec::H265 : oxv::VideoCodec::H264;
    s.fullChroma = o.pixFmt == "yuv444p";
    // Splits --burn-in at commas; `at <= size` lets a trailing comma give an empty item, which
    // fails. "time,frame": the comma at 4 gives "time", at becomes 5, the missing comma clamps to
    // 10 and gives "frame", and at 11 ends the loop.
    for (size_t at = 0; !o.burnIn.empty() && at <= o.burnIn.size();) {
        // find gives npos past the last comma; clamping to the size makes the last item run to the
        // end.
        const size_t comma = std::min(o.burnIn.find(',', at), o.burnIn.size());
        const std::string item = o.burnIn.substr(at, comma - at);
        if (item == "time")
            s.stampTime = true;
        else if (item == "frame")
            s.stampFrame = true;
        else
            return Fail("--burn-in wants time, frame or both (time,frame)");
        at = comma + 1;
    }
    if (o.caption) s.caption = *o.caption;
    // The stamps go only into encoded frames, drawn in RecordVideo's frame sink.
    const bool stamped = s.stampTime || s.stampFrame || o.caption;
    if (stamped && o.video.empty())
        return Fail("--burn-in and --caption write into --video frames only; PNG frames stay as the viewer writes them");
    // Checked only for an encoding run, so a size or crf the encoder refuses stops the run before
    // the survey is read.
    if (!o.video.empty() && !listing) {
        oxv::VideoFormat format{s.width, s.height, 1, o.crf};
        format.codec = s.codec;
        format.fullChroma = s.fullChroma;
        const std::string problem = oxv::VideoFormatProblem(format);
        if (!problem.empty()) return Fail(problem);
        std::error_code ec;
        // The error_code form gives false for a path that does not exist yet, so a new file name
        // passes.
        if (std::filesystem::is_directory(o.video, ec)) return Fail("--video wants a file, not the folder " + o.video);
    }
    // Parsed again to keep the range; ranged marks a part of a split run.
    if (!o.frames.empty()) {
        const auto range = oxv::ParseFrameRange(o.frames);
        if (!range) return Fail(std::string("--frames ") + kFramesWants);
        s.view.frames = *range;
        s.ranged = true;
    }
    // After the burn-in items are parsed, since CheckShotOptions reads stampTime.
    if (!CheckShotOptions(o, s)) return false;
    s.flyover = o.flyover;
    // "auto" becomes a bar only when standard error is a terminal.
    if (!ParseProgressStyle(o.progress, isatty(STDERR_FILENO) != 0, s.progress))
        return Fail("--progress wants auto, bar, lines or none");
    // An interval of 0 given by the user is kept.
    s.progressInterval = o.progressInterval.value_or(DefaultProgressInterval(s.progress));
    return true;
}

// The files the options name, as far as they can be checked before the
// run; the shots are read whole here.
bool CheckInputs(const RecordOptions& o, Settings& s)
{
    // The error_code form makes a missing or unreadable path fail this check instead of throwing.
    if (!o.fpv.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.fpv, ec)) return Fail("--fpv wants a folder: " + o.fpv);
    }
    // The shot file is read whole here, so its errors are reported before the survey is loaded.
    if (!o.shots.empty()) {
        oxv::CameraShots shots;
        std::string error;
        if (!oxv::ReadCameraShotsFile(o.shots, shots, error)) return Fail("--shots " + error);
        // A flyover always has shots here, since CheckShotOptions wants --shots with --flyover;
        // RunRecord relies on that when it dereferences them.
        s.view.shots = std::move(shots);
    }
    return true;
}

// A flyover's frame period: --fps, --period, or the document's own.
double FlyoverPeriodSeconds(const oxv::SurveyDocument& doc, const RecordOptions& o, const Settings& s, int& periodMs)
{
    // With --fps the exact period is returned for the frames, and periodMs gets the timer's whole
    // milliseconds for the video format.
    if (s.rate) {
        periodMs = oxv::PlaybackTimerPeriodMs(s.rate->Period());
        return s.rate->Period();
    }
    // --period or the document's interval, at least 1 ms; 40 ms gives 0.04 s.
    periodMs = std::max(o.period.value_or(oxv::DialogValuesFromDocument(doc).m_nIntervalMs), 1);
    return periodMs / 1000.0;
}

// Why there is nothing to play, in the words `info` uses: a survey with
// time stamps that give no timeline says why.
std::string NoTimelineMessage(const oxv::SurveyDocument& doc)
{
    // The timeline's own problem, when it states one, is reported as the cause.
    if (!doc.TimelineProblem().empty()) return "the survey has no timeline: " + doc.TimelineProblem();
    return "the survey has no time channel: there is nothing to play";
}

// The Parameter dialog's OK: the document's values, the options over them,
// Video Recording on into `folder`; the timeline is rebuilt.
bool ApplyRecordParameters(oxv::SurveyDocument& doc, const RecordOptions& o, const Settings& s,
                           const std::string& folder, int& periodMs)
{
    // A survey without a timeline cannot be played; the message says why.
    if (!doc.m_pTimeline) return Fail(NoTimelineMessage(doc));
    // Starts from the document's values so that every option left out keeps the dialog's setting.
    oxv::PlaybackDialogValues values = oxv::DialogValuesFromDocument(doc);
    if (o.speed) values.m_dSpeedPercent = *o.speed;
    if (o.period) values.m_nIntervalMs = *o.period;
    oxv::PlaybackParams& p = values.params;
    // Only the given camera options override; CheckShotOptions has already refused them with
    // --shots.
    if (o.track) p.trackVehicle = *o.track;
    if (o.autoCamera) p.autoCamera = *o.autoCamera;
    if (o.nearDistance) p.nearDistance = *o.nearDistance;
    if (o.farDistance) p.farDistance = *o.farDistance;
    if (o.cameraSpeed) p.cameraSpeed = *o.cameraSpeed;
    if (o.panRate) p.panRate = *o.panRate;
    // Video Recording on, into the run's folder, as the dialog would set it.
    p.recordVideo = 1;
    p.outputFolder = folder;
    oxv::MemoryProfile scratch;  // the settings file named by --ini is only read
    if (s.rate) {
        // A standard rate's period is no whole number of milliseconds: the
        // timeline takes it exactly, and each frame covers speed / R of
        // measurement time. The timer's whole milliseconds are not used here.
        // Two frames past the span, so that the moving pictures reach the
        // last record and the video's length agrees with the span to a frame.
        const double period = s.rate->Period();
        // Checked with the exact period, as the timeline will take it, before the timeline is
        // rebuilt.
        const std::string reason = oxv::RefuseReasonForPeriod(doc, values.m_dSpeedPercent, period);
        if (!reason.empty()) return Fail(reason);
        // A null timeline after a reported success also fails the run.
        if (!oxv::ApplyPlaybackValues(doc, scratch, values, period, kFramesPastSpanAtRate) || !doc.m_pTimeline)
            return Fail("the timeline could not be built with these settings");
        // The timer's whole milliseconds, kept for the video format and the printed ffmpeg rate.
        periodMs = oxv::PlaybackTimerPeriodMs(period);
        return true;
    }
    // Without --fps the dialog's own checks and apply step are used, with whole milliseconds.
    const std::string reason = oxv::RefuseReason(doc, values.m_dSpeedPercent, values.m_nIntervalMs);
    if (!reason.empty()) return Fail(reason);
    // The timeline's own problem is added to the message when it states one.
    if (!oxv::ApplyPlaybackDialog(doc, scratch, values) || !doc.m_pTimeline)
        return Fail(doc.TimelineProblem().empty() ? "the timeline could not be built with these settings"
                                                  : "the timeline could not be built with these settings: " +
                                                        doc.TimelineProblem());
    // The period in whole milliseconds, as the dialog holds it.
    periodMs = values.m_nIntervalMs;
    return true;
}

// Wraps text in single quotes for a POSIX shell; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so "it's" becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The folder as a glob pattern matches only itself.
std::string GlobEscape(const std::string& text)
{
    // Puts a backslash before * ? [ ] and \, so a folder named "run[1]" becomes "run\[1\]" and
    // matches only itself.
    std::string escaped;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The frames skip a number before the last one, which ffmpeg's numbered
// pattern would stop at; a glob takes them all in name order.
std::string FfmpegCommand(const std::string& folder, const std::string& rate, int w, int h)
{
    // Only the folder is escaped, so the img*.png part still globs; the whole pattern is
    // shell-quoted so the shell leaves the glob to ffmpeg.
    std::string cmd = "ffmpeg -framerate " + rate + " -pattern_type glob -i " +
                      ShellQuote(GlobEscape(folder) + "/img*.png");
    // yuv420p halves the chroma in both directions, so an odd side is padded up by one pixel:
    // 1281x720 becomes 1282x720.
    if (w % 2 || h % 2) cmd += " -vf 'pad=ceil(iw/2)*2:ceil(ih/2)*2'";
    // The video goes into the frames' own folder.
    return cmd + " -c:v libx264 -pix_fmt yuv420p " + ShellQuote(folder + "/video.mp4");
}

void PrintTimings(const oxv::RecordOutcome& outcome, int w, int h)
{
    const oxv::RecordTimings& t = outcome.timings;
    const double seconds = outcome.seconds;
    // Reported only when the run stepped ticks before the --frames range without drawing them.
    if (outcome.fastForwardTicks > 0)
        std::printf("%lld ticks before the range stepped without drawing: %.4f ms per tick\n",
                    static_cast<long long>(outcome.fastForwardTicks),
                    outcome.fastForwardSeconds / static_cast<double>(outcome.fastForwardTicks) * 1000.0);
    // No frames drawn: nothing more to report, and no division by zero below.
    if (t.frames <= 0) return;
    const double n = static_cast<double>(t.frames);
    // Per-frame milliseconds of the three stages; 10 + 5 + 25 ms gives 40 ms, printed below as 25
    // frames per second.
    const double frameMs = (t.drawSeconds + t.readBackSeconds + t.encodeSeconds) / n * 1000.0;
    // The run's own rate: the comparison encodes and the second read-back
    // of this mode are left out.
    std::printf("%lld frames of %dx%d: %.2f frames per second (%.2f s in all with the comparison encodes)\n",
                static_cast<long long>(t.frames), w, h, 1000.0 / frameMs, seconds);
    std::printf("  drawing    %8.2f ms per frame\n", t.drawSeconds / n * 1000.0);
    std::printf("  read-back  %8.2f ms per frame\n", t.readBackSeconds / n * 1000.0);
    std::printf("  encoding   %8.2f ms per frame\n", t.encodeSeconds / n * 1000.0);
    std::printf("  sum        %8.2f ms per frame\n", frameMs);
    if (t.defaultBytes <= 0) return;  // a video run has no PNG encodes to compare
    std::printf("  encoder on the same frames: frames' setting %.2f ms, %.0f bytes; libpng defaults %.2f ms, %.0f bytes "
                "(size %.3fx, %.2fx faster)\n",
                t.encodeSeconds / n * 1000.0, t.frameBytes / n, t.defaultEncodeSeconds / n * 1000.0, t.defaultBytes / n,
                t.defaultBytes > 0 ? t.frameBytes / t.defaultBytes : 0.0,
                t.encodeSeconds > 0 ? t.defaultEncodeSeconds / t.encodeSeconds : 0.0);
}

// Frames left in the folder by another run would be taken by the glob too.
void WarnAboutOtherFrames(const std::string& folder, const std::vector<std::string>& written)
{
    // The written files as full paths, compared with folder + "/" + name below.
    const std::set<std::string> ours(written.begin(), written.end());
    int others = 0;
    std::error_code ec;
    // With an error_code, a folder that cannot be read gives an empty iteration and no warning.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Counts names that start with "img", end with ".png" and are longer than those seven
        // letters, and were not written by this run.
        if (name.rfind("img", 0) == 0 && name.size() > 7 && name.compare(name.size() - 4, 4, ".png") == 0 &&
            !ours.count(folder + "/" + name))
            ++others;
    }
    if (others > 0)
        std::cerr << "oxvtool: note: " << folder << " holds " << others
                  << " more img*.png files from elsewhere; the video would take them too\n";
}

// The files the run writes within --frames, in the order written.
oxv::PlaybackPlan RunPlan(const oxv::SurveyDocument& doc, const Settings& s, bool fpv, int32_t flyoverFrames)
{
    // The flyover's plan comes from its frame count; every plan is cut to --frames by PlanInRange.
    if (s.flyover) return oxv::PlanInRange(oxv::PlanFlyover(doc, flyoverFrames), s.view.frames);
    return oxv::PlanInRange(fpv ? oxv::PlanFpvFlight(doc) : oxv::PlanPlayback(doc), s.view.frames);
}

// A whole run that writes no frame is no recording: empty when it writes
// some. A --frames range that holds none is a part of a split run, which
// is fine.
std::string NothingToRecordReason(const oxv::SurveyDocument& doc, bool fpv)
{
    // The whole run's plan, not the --frames part, so an empty range in a split run is not
    // refused.
    const oxv::PlaybackPlan whole = fpv ? oxv::PlanFpvFlight(doc) : oxv::PlanPlayback(doc);
    if (!whole.numbers.empty()) return {};
    // For a first-person flight, the plan's frame count is given as the number of the path's
    // nodes.
    if (fpv)
        return "the camera path has " + std::to_string(whole.frames) +
               (whole.frames == 1 ? " node" : " nodes") + ": there is no frame to record";
    // Zero frames means the time stamps span less than one frame period.
    if (whole.frames <= 0)
        return "the playback timeline has no frames (the time stamps span less than a frame): there is no frame to "
               "record";
    return "the playback timeline has " + std::to_string(whole.frames) +
           (whole.frames == 1 ? " frame" : " frames") + " and the run writes none of them: there is no frame to record";
}

// The plan of a run for splitting it: its timeline frame count, then the
// numbers of the files it writes (within --frames), one a line; with the
// work, each number is followed by its frame's estimated work and the video
// frames its picture fills.
int ListFrames(const oxv::PlaybackPlan& plan, const Settings& s, bool work)
{
    // The first line is the timeline's frame count; the output is built whole and written once.
    std::string text = std::to_string(plan.frames) + "\n";
    for (size_t i = 0; i < plan.numbers.size(); ++i) {
        text += std::to_string(plan.numbers[i]);
        // points and pictures are read at the same index as numbers, one entry per written file.
        if (work)
            text += " " + std::to_string(oxv::FrameWork(plan.points[i], s.width, s.height)) + " " +
                    std::to_string(plan.pictures[i]);
        text += "\n";
    }
    std::cout << text;
    return kSuccess;
}

oxv::RecordOutcome Record(oxv::HeadlessRecorder& recorder, const RecordOptions& options, const Settings& s,
                          const oxv::PlaybackPlan& plan, const std::string& folder, double flyoverPeriod)
{
    // Each frame's estimated work, from its points and the frame size, weights the progress
    // report.
    std::vector<int64_t> work;
    for (int64_t points : plan.points) work.push_back(oxv::FrameWork(points, s.width, s.height));
    RecordProgressReport report(std::move(work), s.progress, s.progressInterval, stderr);
    auto show = [&report](const oxv::RecordProgress& p) { report.Show(p); };
    // A flyover takes the folder and its period and a first-person flight the folder; a playback
    // run takes neither, as its folder was set in the playback parameters.
    oxv::RecordOutcome outcome = s.flyover              ? recorder.RecordFlyover(folder, flyoverPeriod, show)
                                 : options.fpv.empty() ? recorder.RecordPlayback(show)
                                                       : recorder.RecordFpv(folder, show);
    // Finishes the progress display once the run ends, whether or not it succeeded.
    report.End();
    return outcome;
}

// "01:02:03.45": hours, minutes and seconds to the hundredth.
std::string SurveyClock(double seconds)
{
    // Negative times show as zero; 3723.456 s rounds to 372346 hundredths, which prints as
    // 01:02:03.46, and hours above 99 take more digits.
    const long long hundredths = std::llround(std::max(seconds, 0.0) * 100.0);
    // Large enough for the four fields at the widest a long long can print.
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

// The caption along the top left; the survey time and the frame's file
// number along the bottom left (the colour bar stands bottom right).
void BurnIn(const oxv::RgbPicture& picture, const Settings& s, const oxv::SunkFrameStamp& stamp)
{
    // Text size follows the picture's height; the margin is four text pixels.
    const int scale = oxv::StampScale(picture.height);
    const int margin = 4 * scale;
    if (!s.caption.empty()) oxv::StampText(picture, margin, margin, scale, s.caption);
    std::string line;
    // Survey time is written only on frames the stamp marks as playback; a frame number follows it
    // after two spaces.
    if (s.stampTime && stamp.playback) line = SurveyClock(stamp.surveySeconds);
    if (s.stampFrame) line += (line.empty() ? "" : "  ") + std::string("FRAME ") + std::to_string(stamp.number);
    // The bottom line sits one margin above the lower edge, measured by the text's height.
    if (!line.empty())
        oxv::StampText(picture, margin, picture.height - margin - oxv::TextHeight(scale), scale, line);
}

void NoteRemoved(const std::vector<std::string>& removed)
{
    // Tells which files left by a stopped run were removed.
    for (const std::string& name : removed) std::cerr << "oxvtool: removed " << name << ", left by a run that was stopped\n";
}

// The helicopter flies in a replay only; the first-person flight and a
// flyover draw none.
std::string FlownModelPath(const Settings& s, const RecordOptions& options)
{
    // An empty path tells the recorder to draw no helicopter, and also silences the missing-model
    // note.
    if (s.flyover || !options.fpv.empty()) return {};
    return oxv::ModelPathForExecutable(oxv::ExecutablePath());
}

// The frames go from the read-back straight into the encoder; the video
// gets its name only once it is whole.
int RecordVideo(oxv::SurveyDocument& doc, Settings& s, oxv::GlTarget& gl, const RecordOptions& options,
                const oxv::PlaybackPlan& plan, int periodMs, double flyoverPeriod)
{
    std::error_code ec;
    // The folder that holds the video; "out/run.mp4" gives out under the current folder, made
    // absolute.
    const std::filesystem::path videoFolder = std::filesystem::absolute(options.video, ec).parent_path();
    // Made when missing; the check after it catches both a failed make and a path that is not a
    // folder.
    std::filesystem::create_directories(videoFolder, ec);
    if (ec || !std::filesystem::is_directory(videoFolder, ec))
        return Failed("cannot make the folder " + videoFolder.string());
    // Leftovers of stopped runs go before this run's temporary file is armed.
    NoteRemoved(RemoveStaleVideoTemporaries(options.video));
    // Armed before the file exists: a signal never finds it unguarded.
    RemoveOnSignal(oxv::VideoTemporaryPath(options.video, getpid()));
    std::string error;
    // The whole-millisecond period, replaced by the exact fraction when --fps was given.
    oxv::VideoFormat format{s.width, s.height, periodMs, options.crf};
    if (s.rate) {
        format.rateNum = s.rate->num;
        format.rateDen = s.rate->den;
    }
    format.codec = s.codec;
    format.fullChroma = s.fullChroma;
    format.preset = s.preset;
    // Null on failure, with the reason in error.
    std::unique_ptr<oxv::VideoWriter> writer = oxv::VideoWriter::Open(options.video, format, error);
    if (!writer) return Failed(error);
    // Set before the recorder is built from s.view.
    s.view.modelPath = FlownModelPath(s, options);
    oxv::HeadlessRecorder recorder(doc, gl, s.view);
    // A missing helicopter model is only noted; the run goes on without it.
    if (!recorder.HelicopterLoaded() && !s.view.modelPath.empty())
        std::cerr << "oxvtool: no helicopter model at " << s.view.modelPath << "; recording without it\n";
    oxv::VideoWriter& video = *writer;
    // Unlike CheckOptions, this counts a caption only when it has text.
    const bool stamped = s.stampTime || s.stampFrame || !s.caption.empty();
    // Reused for every frame, so the copy is not allocated anew each time.
    std::vector<uint8_t> stampedRows;
    // Every read-back frame comes here with its rows bottom-up and how many video frames it fills;
    // without stamps the rows go to the encoder as they are.
    recorder.SetFrameSink([&](const uint8_t* rows, size_t rowBytes, int w, int h, int repeat, std::string& why) {
        if (!stamped) return video.AddFrameBottomUp(rows, rowBytes, repeat, why);
        // The read-back stays the capturer's: the text goes into a copy.
        stampedRows.assign(rows, rows + rowBytes * static_cast<size_t>(h));
        // The stamp describes the frame being sunk: its file number and survey time.
        BurnIn(oxv::RgbPicture{stampedRows.data(), rowBytes, w, h, true}, s, recorder.SinkStamp());
        return video.AddFrameBottomUp(stampedRows.data(), rowBytes, repeat, why);
    });
    // First-person frames are numbered within no folder here: the sink takes them.
    const oxv::RecordOutcome outcome = Record(recorder, options, s, plan, oxv::FpvVideoFolder(), flyoverPeriod);
    // Finish is reached only after the whole run recorded successfully.
    if (!outcome.ok) return Failed(outcome.error);
    // The signal guard is dropped once Finish has returned, whichever way it went.
    const bool finished = writer->Finish(error);
    ForgetOnSignal();
    if (!finished) return Failed(error);
    // The encoder's own frame count, which includes repeated frames.
    std::cerr << "oxvtool: " << writer->Frames() << " frames encoded into " << options.video << "\n";
    if (options.timings) PrintTimings(outcome, s.width, s.height);
    return kSuccess;
}

int RunRecord(const RecordOptions& options)
{
    Settings s;
    // Option errors give kUsageError; failures from here on give kWorkFailed.
    if (!CheckOptions(options, s)) return kUsageError;
    if (!CheckInputs(options, s)) return kWorkFailed;
    // The encoder's presence is checked only when frames will be encoded.
    if (!options.video.empty() && !options.listFrames && !options.listWork) {
        const std::string missing = oxv::VideoEncoderProblem(s.codec);
        if (!missing.empty()) return Failed(missing);
    }

    // The survey is loaded through this profile, so the settings file named by --ini gives the
    // starting values.
    const std::unique_ptr<oxv::Profile> profile = OpenNamedSettings(options.ini);
    if (!profile) return kWorkFailed;
    oxv::SurveyDocument doc;
    oxv::LoadObserver quiet;
    // Loaded with a quiet observer, so no load messages are printed.
    const oxv::LoadStatus status = doc.LoadPointFile(options.survey, *profile, quiet);
    if (status != oxv::LoadStatus::Ok) return Failed(OpenFailureText(status, options.survey, doc));
    if (!ApplyTrajectoryOption(doc, options.trajectory)) return kWorkFailed;

    std::error_code ec;
    // Without --out, the current folder; made absolute and normalized.
    std::filesystem::path outPath =
        std::filesystem::absolute(options.out.empty() ? std::string(".") : options.out, ec).lexically_normal();
    const bool video = !options.video.empty();
    // A video run writes no frame files; the folder only names them.
    if (video) outPath = std::filesystem::absolute(options.video, ec).parent_path();
    // Either absolute call may have set the error.
    if (ec) return Failed("bad --out " + options.out);
    std::string folder = outPath.string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A file in the way of the frame folder fails now, before any drawing.
    if (!options.listFrames && !video && std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
        return Failed(folder + " is not a folder");

    // Stays the first-person flight's timer period; replaced for a flyover and for a replay.
    int periodMs = oxv::kFpvTimerPeriodMs;
    double flyoverPeriod = 0.0;
    int32_t flyoverFrames = 0;
    if (s.flyover) {
        flyoverPeriod = FlyoverPeriodSeconds(doc, options, s, periodMs);
        // The frame count follows from the last keyframe's time and the period; it is capped
        // before anything is drawn.
        flyoverFrames = oxv::FlyoverFrameCount(oxv::ShotsEnd(*s.view.shots), flyoverPeriod);
        if (flyoverFrames > oxv::kMaxFlyoverFrames)
            return Failed("the flyover would be " + std::to_string(flyoverFrames) + " frames, more than " +
                          std::to_string(oxv::kMaxFlyoverFrames) + ": a shorter move or a lower frame rate");
    } else if (!options.fpv.empty()) {
        // A first-person flight needs a camera path from the folder; the timeline is left as
        // loaded.
        if (doc.ImportCameraPath(options.fpv) == oxv::CameraPathSource::None)
            return Failed("no camera path from " + options.fpv);
    } else if (!ApplyRecordParameters(doc, options, s, folder, periodMs)) {
        return kWorkFailed;
    }
    // The plan is made after the timeline or camera path is set, since it is read from them.
    const oxv::PlaybackPlan plan = RunPlan(doc, s, !options.fpv.empty(), flyoverFrames);
    // The listing modes return here, before an OpenGL context is made.
    if (options.listFrames || options.listWork) return ListFrames(plan, s, options.listWork);
    // A flyover is not checked here: its frame count comes from the shots, not from the document.
    if (!s.flyover) {
        const std::string nothing = NothingToRecordReason(doc, !options.fpv.empty());
        if (!nothing.empty()) return Failed(nothing);
    }

    std::string error;
    // An offscreen context at the frame size.
    auto gl = oxv::HeadlessGL::Create(s.width, s.height, &error);
    if (!gl) return Failed("no OpenGL context: " + error);
    if (video) return RecordVideo(doc, s, *gl, options, plan, periodMs, flyoverPeriod);
    // Frames go to the folder, which is made when missing.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return Failed("cannot make the folder " + folder);
    // Only leftovers within this run's --frames range are removed.
    NoteRemoved(RemoveStaleFrameTemporaries(folder, s.view.frames));

    s.view.modelPath = FlownModelPath(s, options);
    oxv::HeadlessRecorder recorder(doc, *gl, s.view);
    if (!recorder.HelicopterLoaded() && !s.view.modelPath.empty())
        std::cerr << "oxvtool: no helicopter model at " << s.view.modelPath << "; recording without it\n";
    // PNG frames are written into the folder by the recorder itself.
    const oxv::RecordOutcome outcome = Record(recorder, options, s, plan, folder, flyoverPeriod);
    if (!outcome.ok) return Failed(outcome.error);
    std::cerr << "oxvtool: " << outcome.files.size() << " frames written to " << folder << "\n";
    if (options.timings) PrintTimings(outcome, s.width, s.height);
    // A part of a split run shares its folder with the other parts.
    if (!s.ranged) WarnAboutOtherFrames(folder, outcome.files);
    // The exact --fps text, or "1000/" the period: 40 ms gives "1000/40", 25 frames a second.
    const std::string rate = s.rate ? s.rate->Text() : "1000/" + std::to_string(periodMs);
    // Printed to standard output, apart from the notes on standard error, so the command can be
    // captured.
    std::cout << FfmpegCommand(folder, rate, s.width, s.height) << "\n";
    return kSuccess;
}

}  // namespace

void AddRecordCommand(CLI::App& app, int& exitStatus)
{
    // Shared so the parsed values outlive this function: the callback holds them until the command
    // runs.
    auto o = std::make_shared<RecordOptions>();
    // A new validator for each option that takes a plain number.
    const auto number = [] { return NumberOption("wants a number"); };
    CLI::App* record = app.add_subcommand(
        "record",
        "Record a whole playback run (or, with --fpv, the first-person flight; with --flyover, a flyover through "
        "--shots) as numbered PNG frames");
    // The one required argument.
    record->add_option("SURVEY", o->survey, "survey (.oxv or .las)")->required();
    AddTrajectoryOption(record, o->trajectory);
    record->add_option("--out", o->out, "folder for img%06d.png (made when missing)");
    record->add_option("--size", o->size, "frame size WxH, or 720p (1280x720), 1080p (1920x1080), 4k (3840x2160)")
        ->capture_default_str()
        ->check(RecordSizeOption());
    // The value must pass the dialog's own speed check.
    record->add_option("--speed", o->speed, "playback speed in percent of measurement time")
        ->transform(NumberOption("wants a number greater than 0", [](double v) { return oxv::SpeedAllowsOk(v); }));
    // The Parameter dialog takes any period above 0 (oxv::IntervalAllowsOk); the timer wants an int.
    record->add_option("--period", o->period, "frame period in ms")
        ->transform(WholeNumberOption(1, INT_MAX, "wants whole milliseconds greater than 0"));
    // Replaces --period; CheckOptions refuses both together.
    record->add_option("--fps", o->fps,
                       "frames a second, R: 24, 25, 30000/1001, 30, 50, 60 or any fraction; each frame covers speed / R "
                       "of measurement time and the video plays at R (instead of --period)")
        ->check(FrameRateValidator());
    record->add_option("--track", o->track, "Track Vehicle 0|1")->check(SwitchOption());
    record->add_option("--auto", o->autoCamera, "Auto Camera 0|1")->check(SwitchOption());
    record->add_option("--near", o->nearDistance, "Auto Camera start distance in m")->transform(number());
    record->add_option("--far", o->farDistance, "Auto Camera end distance in m")->transform(number());
    record->add_option("--camera-speed", o->cameraSpeed, "Auto Camera zoom-out speed in m/s")
        ->transform(number());
    record->add_option("--pan-rate", o->panRate, "Auto Camera turn rate in degrees per second")
        ->transform(number());
    // Named modes become the view's colour mode number.
    record->add_option("--color", o->colorMode, "height|amp|ampbw|range|original (falls back to height)")
        ->transform(ColorModeOption());
    record->add_option("--point-size", o->pointSize, "point size in pixels, 1 to 5")
        ->transform(WholeNumberOption(1, 5, "wants 1 to 5"));
    record->add_flag("--grid", o->grid, "show the 10 m grid");
    record->add_flag("--scanner-path", o->scannerPath, "show the scanner path as far as flown");
    record->add_flag("--antialias", o->antialias, "round, smoothed points");
    record->add_option("--levels", o->levels, "Original mode: BLACK,WHITE channel levels (0..1)");
    record->add_flag("--legend", o->legend,
                     "the colour bar with its minimum and maximum in every frame (not in Original mode)");
    record->add_option("--ini", o->ini, "settings file whose playback parameters are the starting values");
    record->add_option("--fpv", o->fpv, "navigation folder: record the first-person flight along its camera path");
    record->add_flag("--timings", o->timings, "print drawing, read-back and encoding times per frame");
    // The range's end is excluded, so split runs can share their bounds.
    record->add_option("--frames", o->frames,
                       "A:B: only the files numbered A to B-1 of the whole run (either side may be left out)")
        ->check(FrameRangeOption());
    record->add_flag("--list-frames", o->listFrames,
                     "print the run's frame count, then the numbers of the files it writes, and draw nothing");
    record->add_option("--video", o->video,
                       "encode the frames straight into FILE: H.264 in MP4 (or Matroska for .mkv), no PNG files");
    record->add_flag("--list-work", o->listWork,
                     "as --list-frames, each number followed by its frame's estimated work (points drawn plus a "
                     "third of the pixels) and the video frames its picture fills");
    // Kept as text here; CheckOptions turns it into a ProgressStyle.
    record->add_option("--progress", o->progress,
                       "auto|bar|lines|none: a bar redrawn in place, or a line every few seconds for a log "
                       "(auto: a bar when standard error is a terminal)")
        ->capture_default_str()
        ->check(CLI::IsMember({"auto", "bar", "lines", "none"}));
    // Any value of 0 or more.
    record->add_option("--progress-interval", o->progressInterval,
                       "seconds between progress reports (0.25 for the bar, 5 for lines when not given)")
        ->transform(NumberOption("wants seconds, 0 or more", [](double v) { return v >= 0.0; }));
    // Checked as a whole number from 0 to 51.
    record->add_option("--crf", o->crf, "the video's constant quality, 0 (lossless) to 51; 20 when not given")
        ->transform(WholeNumberOption(0, 51, "wants 0 to 51"));
    record->add_option("--codec", o->codec, "h264|h265: the video's codec (libx264 or libx265)")
        ->capture_default_str()
        ->check(CLI::IsMember({"h264", "h265"}));
    record->add_option("--pix-fmt", o->pixFmt,
                       "yuv420p|yuv444p: the video's chroma; yuv444p keeps pixel-sized points' colours, in a larger "
                       "file that fewer players take")
        ->capture_default_str()
        ->check(CLI::IsMember({"yuv420p", "yuv444p"}));
    record->add_flag("--draft", o->draft, "a quick preview: half the size and the encoder's fastest preset");
    record->add_option("--burn-in", o->burnIn,
                       "time,frame: write the survey time and/or the frame number into the video's frames");
    record->add_option("--caption", o->caption, "write TEXT into the top left of the video's frames");
    // The file is read whole in CheckInputs, before the survey is loaded.
    record->add_option("--shots", o->shots,
                       "shot file, one keyframe a line: seconds, camera x y z, target x y z (metres in the survey's "
                       "local frame, as the status bar shows a point), vertical field of view in degrees. The camera "
                       "at each frame's replay time (survey seconds since the replay's start, as --burn-in time "
                       "shows it) moves through the keyframes instead of tracking the helicopter; not with --fpv, "
                       "--track, --auto, --near, --far, --camera-speed or --pan-rate");
    // Needs --shots, and refuses --speed and --burn-in time, as CheckShotOptions checks.
    record->add_flag("--flyover", o->flyover,
                     "with --shots: no replay; the finished survey, every point, with the camera moving through "
                     "the shots from 0 s to the last keyframe at the frame rate (--fps or --period)");
    // Runs after the command line is parsed; the run's status goes into exitStatus, which the
    // caller keeps.
    record->callback([o, &exitStatus] { exitStatus = RunRecord(*o); });
}

}  // namespace oxv::tool
