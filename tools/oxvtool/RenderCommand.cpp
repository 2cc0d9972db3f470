// oxvtool render: the frame the viewer shows right after opening a survey,
// drawn by the viewer's own drawing code in an offscreen context.

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/oxvtool/SurveyOpening.h"
#include "tools/oxvtool/ColorOption.h"
#include "tools/oxvtool/LevelsOption.h"
#include "tools/oxvtool/Commands.h"
#include "tools/oxvtool/SizeOption.h"
#include "tools/oxvtool/TrajectoryOption.h"
#include "gl/HeadlessGL.h"
#include "image/PngImageWriter.h"
#include "base/FileReading.h"
#include "survey/SurveyDocument.h"
#include "view/ViewState.h"
#include "view/ColorLegend.h"
#include "view/PointSubset.h"
#include "view/ViewFit.h"

namespace oxv::tool {

namespace {

// Bounds each --orbit axis and the --zoom drag in pixels. Drag sends one move per pixel of its
// longer axis, so this also caps a drag at 100000 camera move events.
constexpr int kMaxDrag = 100000;
// Upper bound for --budget, checked by CLI::Range; it fits in int32_t.
constexpr int32_t kMaxBudget = 1'000'000'000;

// CLI11 fills these fields in AddRenderCommand, and RunRender reads them once. The size, orbit and
// levels strings are parsed only in RunRender, so a malformed value is reported there as
// kUsageError.
struct RenderOptions {
    std::string file;
    std::string trajectory;
    std::string out;
    std::string size = "1280x720";
    int colorMode = oxv::kColorOriginal;
    int pointSize = 1;
    bool antialias = false;
    bool grid = false;
    bool scannerPath = false;
    std::string levels;
    std::string orbit;
    int zoom = 0;
    bool fit = false;
    bool legend = false;
    int32_t budget = 0;  // 0: the still frame
    bool timings = false;
};

// Elapsed milliseconds as a double, measured on steady_clock so that wall-clock changes cannot
// skew the timings.
double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A frame of a moving camera needs the subset and the scene's other lists,
// not the point lists: only those are compiled when there is a subset.
void CompileLists(oxv::ViewState& view, const oxv::SurveyDocument& doc)
{
    // With no budget this is the viewer's full path: old lists are deleted, the camera is
    // targeted, and the point lists are compiled.
    if (view.m_subset.budget == 0) return oxv::OnInitialUpdate(view, &doc);
    (void)oxv::BuildPreviewLists(view, &doc);
    // No subset lists were made, so the still-frame path runs instead and the picture is not left
    // without points.
    if (view.m_subset.listBase == 0) return oxv::OnInitialUpdate(view, &doc);
    double centre[3];
    // BuildPreviewLists does not aim the camera, so this does what OnInitialUpdate does. Without a
    // data extent, the camera keeps its initial target.
    if (oxv::GetDataExtent(&doc, centre, nullptr)) oxv::SetCameraTarget(view.m_camera, centre);
}

// "AxB" with both parts whole numbers; false on anything else.
bool ParsePair(const std::string& text, char separator, long& a, long& b)
{
    // The separator may be neither first nor last, and only its first occurrence splits. "30,-12"
    // gives 30 and -12, while "30," and ",5" fail.
    const size_t at = text.find(separator);
    if (at == std::string::npos || at == 0 || at + 1 >= text.size()) return false;
    const std::string first = text.substr(0, at), second = text.substr(at + 1);
    char* end = nullptr;
    a = std::strtol(first.c_str(), &end, 10);
    // strtol must consume the whole part: "3x,4" fails here, and "1,2,3" fails on the second part.
    if (*end != '\0') return false;
    b = std::strtol(second.c_str(), &end, 10);
    return *end == '\0';
}

// A drag as the window delivers it: a press, one move per pixel along the
// way, a release.
void Drag(oxv::OrbitCamera& camera, int32_t pressType, int32_t releaseType, int w, int h, long dx, long dy)
{
    // The press is at the frame centre, and the moves below are offsets from that point.
    oxv::CameraInput input{pressType, 0, 0, w, h, w / 2, h / 2};
    oxv::CameraMouseEvent(input, camera);
    // The longer axis sets the step count, so each move advances at most one pixel on either axis.
    // For dx=10 and dy=-4 there are 10 moves, and move 5 lands at (w/2+5, h/2-2). For a zero drag
    // only the press and release are sent.
    const long steps = std::max(std::labs(dx), std::labs(dy));
    for (long i = 1; i <= steps; ++i) {
        input.type = oxv::kMouseMove;
        // Multiplying before dividing spreads the points evenly and makes the last move land
        // exactly on the full offset.
        input.x = static_cast<int32_t>(w / 2 + dx * i / steps);
        input.y = static_cast<int32_t>(h / 2 + dy * i / steps);
        oxv::CameraMouseEvent(input, camera);
    }
    // The release reuses the position of the last move, or of the press when there were no moves.
    input.type = releaseType;
    oxv::CameraMouseEvent(input, camera);
}

// Cheap option checks run before the survey is opened. The order after that is open, GL context,
// view settings, compile, camera moves, draw, read back, then PNG. The return value is the
// command's exit status.
int RunRender(const RenderOptions& options)
{
    int w = 0, h = 0;
    if (!ParseSize(options.size, kMaxFrameSide, w, h)) {
        std::cerr << "oxvtool: --size must be WxH with sides 1 to " << kMaxFrameSide << "\n";
        return kUsageError;
    }
    long orbitX = 0, orbitY = 0;
    // An empty --orbit means no drag. The bound is checked before Drag can loop over it.
    if (!options.orbit.empty() &&
        (!ParsePair(options.orbit, ',', orbitX, orbitY) || std::labs(orbitX) > kMaxDrag || std::labs(orbitY) > kMaxDrag)) {
        std::cerr << "oxvtool: --orbit must be DX,DY in pixels\n";
        return kUsageError;
    }
    // These defaults apply when --levels is absent.
    double black = 0.4, white = 1.0;
    if (!options.levels.empty() && !ParseLevels(options.levels, black, white)) {
        std::cerr << "oxvtool: --levels must be BLACK,WHITE with BLACK below WHITE\n";
        return kUsageError;
    }

    oxv::SurveyDocument doc;
    oxv::MemoryProfile profile;
    oxv::LoadObserver quiet;
    const auto openStart = std::chrono::steady_clock::now();
    const oxv::LoadStatus status = OpenSurveyOrExplain(doc, options.file, profile, quiet);
    // The trajectory is applied only after a successful open. Otherwise placed is true, so one
    // check below covers both failures, and openMs includes the trajectory.
    const bool placed = status != oxv::LoadStatus::Ok || ApplyTrajectoryOption(doc, options.trajectory);
    const double openMs = MsSince(openStart);
    if (status != oxv::LoadStatus::Ok || !placed) return kWorkFailed;

    std::string error;
    // The context is created before any of the gl calls below.
    auto gl = oxv::HeadlessGL::Create(static_cast<int>(w), static_cast<int>(h), &error);
    if (!gl) {
        std::cerr << "oxvtool: no OpenGL context: " << error << "\n";
        return kWorkFailed;
    }

    oxv::ViewState view;
    oxv::InitViewState(view);
    oxv::SetupViewGl();
    view.m_nColorMode = options.colorMode;
    view.m_dBlackLevel = black;
    view.m_dWhiteLevel = white;
    // EmitRange computes byte*rgbScale+rgbOffset, so a byte at 255*black maps to 0 and one at
    // 255*white maps to 1. With 0.4 and 1.0, byte 102 gives 102/153-0.667=0, and byte 255 gives 1.
    view.m_dRgbOffset = -black / (white - black);
    view.m_dRgbScale = 1.0 / (white - black) / 255.0;
    view.m_nPointSize = options.pointSize;
    view.m_bAntiAlias = options.antialias;
    view.m_bShowGrid = options.grid;
    view.m_bShowScannerPath = options.scannerPath;
    view.m_subset.budget = options.budget;
    // The moving flag is set exactly when a budget was given.
    view.m_subset.moving = options.budget > 0;
    const auto compileStart = std::chrono::steady_clock::now();
    CompileLists(view, doc);
    // glFinish makes compileMs include the driver work queued by list compilation, not only the
    // time for the calls to return.
    glFinish();
    const double compileMs = MsSince(compileStart);
    // The viewer would show a smaller subset in place of lists that do not
    // fit; a picture of other points than asked for is no answer here.
    if (!view.m_subset.memoryProblem.empty() &&
        (options.budget == 0 || view.m_subset.step != oxv::SubsetStep(doc.m_pPoints->Records(), options.budget))) {
        // The lists compiled so far are freed before this error return, as they are after
        // read-back on the success path.
        oxv::DeleteDisplayLists(view);
        std::cerr << "oxvtool: " << view.m_subset.memoryProblem << "\n";
        return kWorkFailed;
    }

    const int cw = static_cast<int>(w), ch = static_cast<int>(h);
    // A left-button drag, sent only when either axis is nonzero.
    if (orbitX != 0 || orbitY != 0) Drag(view.m_camera, oxv::kLeftPress, oxv::kLeftRelease, cw, ch, orbitX, orbitY);
    // Zoom to Extent from the orientation reached; a zoom drag then starts there.
    if (options.fit) (void)oxv::ZoomToExtent(view, &doc, static_cast<double>(cw) / ch);
    // A vertical right-button drag; per the help text, a positive value comes closer.
    if (options.zoom != 0) Drag(view.m_camera, oxv::kRightPress, oxv::kRightRelease, cw, ch, 0, options.zoom);

    const auto frameStart = std::chrono::steady_clock::now();
    // The legend is drawn after the scene so it lies on top. When LegendFor yields nothing, no
    // legend is drawn.
    oxv::OnDrawFrame(view, &doc, *gl, oxv::FrameKind::Paint);
    if (options.legend)
        if (const auto legend = oxv::LegendFor(view, &doc)) oxv::DrawColorLegend(*legend, cw, ch);
    glFinish();
    const double frameMs = MsSince(frameStart);
    // Taken after the first frame; the warm frame below draws the same view.
    const int64_t pointsDrawn = view.m_subset.lastFramePoints;
    // A process's first frame pays for the driver's threads and its shader
    // code being made; a window's frames after the first do not. The same
    // frame again tells what each further frame costs.
    double warmFrameMs = 0;
    // The warm frame repeats exactly the same drawing, legend included, so the two timings cover
    // the same work. Without --timings, warmFrameMs stays 0.
    if (options.timings) {
        const auto warmStart = std::chrono::steady_clock::now();
        oxv::OnDrawFrame(view, &doc, *gl, oxv::FrameKind::Paint);
        if (options.legend)
            if (const auto legend = oxv::LegendFor(view, &doc)) oxv::DrawColorLegend(*legend, cw, ch);
        glFinish();
        warmFrameMs = MsSince(warmStart);
    }
    const std::vector<unsigned char> rgb = gl->ReadRgb();
    // Deleting here, before either outcome below, frees the lists on both the failure and success
    // paths.
    oxv::DeleteDisplayLists(view);
    // A tightly packed RGB frame is expected: 1280x720 gives 2,764,800 bytes.
    if (rgb.size() != static_cast<size_t>(cw) * static_cast<size_t>(ch) * 3) {
        std::cerr << "oxvtool: cannot write " << options.out << ": the frame could not be read back\n";
        return kWorkFailed;
    }
    if (!oxv::WritePngRgb(options.out, cw, ch, rgb.data(), static_cast<size_t>(cw) * 3)) {
        std::cerr << "oxvtool: cannot write " << options.out << ": " << std::strerror(errno) << "\n";
        return kWorkFailed;
    }
    // The JSON is printed only after the PNG is written. ordered_json keeps the keys in the order
    // listed.
    if (options.timings)
        std::cout << nlohmann::ordered_json{{"open_ms", openMs},
                                            {"compile_ms", compileMs},
                                            {"frame_ms", frameMs},
                                            {"points_drawn", pointsDrawn},
                                            {"warm_frame_ms", warmFrameMs}}
                         .dump()
                  << "\n";
    return kSuccess;
}

}  // namespace

// The options live in a shared_ptr captured by the callback, so they outlive this function. CLI11
// stores the parsed values in them before the callback runs, and exitStatus must outlive parsing.
void AddRenderCommand(CLI::App& app, int& exitStatus)
{
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "Render the view of a survey right after opening it, as PNG");
    render->add_option("SURVEY", options->file, "survey (.oxv or .las)")->required();
    AddTrajectoryOption(render, options->trajectory);
    render->add_option("--out", options->out, "PNG file to write")->required();
    render->add_option("--size", options->size, "frame size WxH")->capture_default_str();
    // ColorModeOption turns the mode name into the integer stored in colorMode.
    render->add_option("--color", options->colorMode, "height|amp|ampbw|range|original (falls back to height)")
        ->transform(ColorModeOption());
    render->add_option("--point-size", options->pointSize, "point size in pixels")->check(CLI::Range(1, 5));
    render->add_flag("--antialias", options->antialias, "round, smoothed points");
    render->add_flag("--grid", options->grid, "show the 10 m grid");
    render->add_flag("--scanner-path", options->scannerPath, "show the scanner path");
    render->add_option("--levels", options->levels, "Original mode: BLACK,WHITE channel levels (0..1)");
    render->add_option("--orbit", options->orbit, "left drag of DX,DY pixels");
    // This is the same bound that RunRender applies to each --orbit axis.
    render->add_option("--zoom", options->zoom, "right drag of DY pixels (down comes closer)")
        ->check(CLI::Range(-kMaxDrag, kMaxDrag));
    render->add_flag("--fit", options->fit, "Zoom to Extent: the whole survey in the picture, after --orbit");
    render->add_flag("--legend", options->legend, "the colour bar with its minimum and maximum (not in Original mode)");
    // A budget of 0 means the still frame with full point lists; a positive budget takes the
    // subset path in CompileLists.
    render->add_option("--budget", options->budget,
                       "the frame of a moving camera: every k-th record, about N points (0: the still frame)")
        ->check(CLI::Range(0, kMaxBudget));
    render->add_flag("--timings", options->timings,
                     "print {\"open_ms\", \"compile_ms\", \"frame_ms\", \"points_drawn\", \"warm_frame_ms\"} as one JSON "
                     "object (frame_ms: the process's first frame; warm_frame_ms: the same frame drawn again)");
    // This runs only after parsing succeeds, and RunRender's result becomes the process exit
    // status.
    render->callback([options, &exitStatus] { exitStatus = RunRender(*options); });
}

}  // namespace oxv::tool
