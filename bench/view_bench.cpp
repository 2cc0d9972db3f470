// What display lists cost here: compiling a survey's points into the view's
// lists, then one 1280x720 frame replayed from them, beside the same points
// drawn from one vertex buffer in the same run; and the resident memory the
// lists add per point.
//
//   view_bench [--records N[,N...]] [--data DIR] [--reps K]
//   view_bench --survey FILE --table [--reps K]
//   view_bench --survey FILE --refine [--reps K]
//
// The second form prints the scoreboard rows for one survey: compile
// against the same GL calls in a bare loop, the frame against the vertex
// buffer, and the process's peak resident memory after open and compile
// against file size + lists (run it once per survey, in its own process,
// so the peak is that survey's).
//
// The third prints the rows of the still frame drawn in steps (RefinedFrame
// with the window's budget): its longest step, which bounds how long a
// press waits, and the steps' total against the frame drawn in one go, in
// wall-clock time (a headless target has no front buffer: the pictures the
// window shows between steps are not in these figures); a press after a
// release is answered by that longest step plus the subset's frame, at the
// opening camera and with the whole survey in view (Zoom to Extent). Before them, the
// first compile runs as the window's does while the camera moves, and the
// rows say how long a camera move waits at worst for its frame.
//
// Defaults: 1,000,000 and 5,000,000 records, surveys cached in DIR
// (bench-data), median of K = 5 runs. Other arguments are ignored, so the
// same options can be given to every bench of scripts/bench.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "gl/HeadlessGL.h"
#include "survey/PointFileWriter.h"
#include "base/Profile.h"
#include "survey/SurveyDocument.h"
#include "view/PointReadout.h"
#include "view/PointSubset.h"
#include "view/RefinedFrame.h"
#include "view/ViewFit.h"
#include "view/ViewState.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Points scattered over 100 m x 100 m around the origin, all in the
// opening view, with colour, amplitude and a gentle height.
std::string EnsureSurvey(const std::string& dir, int32_t records)
{
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/view-" + std::to_string(records) + ".oxv";
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "generating %s\n", path.c_str());
    oxv::PointFileLayout layout;
    oxv::PointFileWriter writer(path, layout, records);
    oxv::PointRecord r(layout);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    };
    for (int32_t i = 0; i < records; ++i) {
        const int32_t x = static_cast<int32_t>(next() % 100000) - 50000;
        const int32_t y = static_cast<int32_t>(next() % 100000) - 50000;
        const int32_t z = static_cast<int32_t>(next() % 3000);
        r.SetXyz(x, y, z);
        r.SetOrigin(x, 0, 120000);
        const uint32_t c = next();
        r.SetColor(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16));
        r.SetAmplitude(static_cast<uint8_t>(c >> 24));
        r.SetTime(i * 0.004);
        r.SetPose(oxv::Pose{{0, 0, 90000, x, 0, 120000}});
        writer.Write(r);
    }
    if (!writer.Finish()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The process's peak resident set so far (VmHWM).
double PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
    return 0.0;
}

double Seconds(const std::function<void()>& run)
{
    // Processor time of the whole process (llvmpipe's threads included):
    // on a shared machine wall time says more about the neighbours.
    const auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    const double t0 = cpu();
    run();
    return cpu() - t0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The same points and colours as the lists, in one interleaved buffer:
// float RGB and int32 xyz per point, drawn with one glDrawArrays.
struct VertexBuffer {
    GLuint name = 0;
    GLsizei count = 0;
};
struct Vertex {
    float rgb[3];
    int32_t xyz[3];
};

VertexBuffer MakeVertexBuffer(const oxv::ViewState& view, const oxv::PointImage& image)
{
    const int32_t n = image.Records();
    std::vector<Vertex> vertices(static_cast<size_t>(n));
    const auto level = [&](uint8_t c) {
        return static_cast<float>(std::clamp(c * view.m_dRgbScale + view.m_dRgbOffset, 0.0, 1.0));
    };
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* c = image.ColorBytes(static_cast<size_t>(k));
        const int32_t* p = image.Xyz(static_cast<size_t>(k));
        vertices[static_cast<size_t>(k)] = Vertex{{level(c[0]), level(c[1]), level(c[2])}, {p[0], p[1], p[2]}};
    }
    VertexBuffer vb;
    glGenBuffers(1, &vb.name);
    glBindBuffer(GL_ARRAY_BUFFER, vb.name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    vb.count = n;
    return vb;
}

// The floor for compiling: the point lists' own GL calls (Original
// colours, 10000 records a list) in a plain loop over the records, with no
// colour-mode dispatch, no channel accessors and nothing else compiled.
double BareLoopCompile(const oxv::ViewState& view, const oxv::PointImage& image)
{
    const int32_t n = image.Records();
    const int32_t lists = n / oxv::kPointsPerList + 1;
    const double scale = view.m_dRgbScale, offset = view.m_dRgbOffset;
    GLuint base = 0;
    const double seconds = Seconds([&] {
        base = glGenLists(lists);
        for (int32_t j = 0; j < lists; ++j) {
            const int32_t first = j * oxv::kPointsPerList;
            const int32_t end = std::min(n, first + oxv::kPointsPerList);
            glNewList(base + static_cast<GLuint>(j), GL_COMPILE);
            glBegin(GL_POINTS);
            for (int32_t k = first; k < end; ++k) {
                const uint8_t* c = image.ColorBytes(static_cast<size_t>(k));
                glColor3d(c[0] * scale + offset, c[1] * scale + offset, c[2] * scale + offset);
                const int32_t* p = image.Xyz(static_cast<size_t>(k));
                glVertex3i(p[0], p[1], p[2]);
            }
            glEnd();
            glEndList();
        }
        glFinish();
    });
    glDeleteLists(base, lists);  // they live only while they are timed
    return seconds;
}

// The survey at `path` into `doc`, or the bench ends saying why.
void OpenOrExit(const std::string& path, oxv::SurveyDocument& doc)
{
    oxv::MemoryProfile profile;
    oxv::LoadObserver quiet;
    if (doc.LoadPointFile(path, profile, quiet) != oxv::LoadStatus::Ok) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
}

void RunSurvey(const std::string& path, int reps, oxv::HeadlessGL& gl, bool table)
{
    // The program with its libraries and GL context, before any survey.
    const double startup = ResidentBytes();
    oxv::SurveyDocument doc;
    OpenOrExit(path, doc);
    const int32_t records = doc.m_pPoints->Records();
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    oxv::ViewState view;
    oxv::InitViewState(view);

    const double before = ResidentBytes();
    std::vector<double> compile;
    compile.push_back(Seconds([&] {
        oxv::OnInitialUpdate(view, &doc);
        glFinish();
    }));
    const double afterCompile = ResidentBytes();
    const double peak = PeakResidentBytes();
    // Then both compiles in turn from the same state (no lists, Mesa's
    // memory already grown once), so neither pays the other's page faults.
    std::vector<double> bare, rebuild;
    for (int i = 0; i < reps; ++i) {
        oxv::DeleteDisplayLists(view);
        bare.push_back(BareLoopCompile(view, *doc.m_pPoints));
        rebuild.push_back(Seconds([&] {
            (void)oxv::BuildDisplayLists(view, &doc);
            glFinish();
        }));
    }

    std::vector<double> listFrames;
    oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);  // warm-up: llvmpipe starts its threads
    for (int i = 0; i < reps; ++i)
        listFrames.push_back(Seconds([&] {
            oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
            glFinish();  // the whole frame rendered, not only queued
        }));
    const double afterFrames = ResidentBytes();

    // The status bar's readout on a resting cursor: the hidden pick frame,
    // then the record nearest the picked position.
    std::vector<double> picks;
    for (int i = 0; i < reps; ++i)
        picks.push_back(Seconds([&] {
            double point[3];
            if (oxv::PickPoint(view, &doc, gl, kWidth / 2, kHeight / 2, point))
                (void)oxv::NearestRecord(*doc.m_pPoints, point, oxv::kReadoutRadius);
        }));

    const VertexBuffer vb = MakeVertexBuffer(view, *doc.m_pPoints);
    std::vector<double> bufferFrames;
    // The view's frame with its point lists left out, and the buffer drawn
    // under the frame's own camera transform before the swap.
    const auto bufferFrame = [&] {
        const unsigned lists = view.m_nPointListBase;
        view.m_nPointListBase = 0;
        const auto capture = view.hooks.captureFrame;
        view.hooks.captureFrame = [&](oxv::ViewState& v, oxv::GlTarget&, int, int, int, int) {
            glEnable(GL_DEPTH_TEST);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixd(v.m_modelviewMatrix);
            glPointSize(static_cast<float>(v.m_nPointSize));
            glScaled(0.001, 0.001, 0.001);
            glBindBuffer(GL_ARRAY_BUFFER, vb.name);
            glEnableClientState(GL_COLOR_ARRAY);
            glEnableClientState(GL_VERTEX_ARRAY);
            glColorPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, rgb)));
            glVertexPointer(3, GL_INT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, xyz)));
            glDrawArrays(GL_POINTS, 0, vb.count);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDisable(GL_DEPTH_TEST);
        };
        oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
        glFinish();
        view.hooks.captureFrame = capture;
        view.m_nPointListBase = lists;
    };
    bufferFrame();
    for (int i = 0; i < reps; ++i) bufferFrames.push_back(Seconds(bufferFrame));
    // A level key and a colour-mode change as the window takes them: the
    // preview (the subset in the new colours) as soon as it is compiled,
    // then the final picture once the lists are. Each from a still frame.
    struct Answer {
        double preview = 0;  // seconds to the preview shown
        double final = 0;    // seconds to the final picture shown
    };
    const auto answer = [&](const std::function<void()>& change) {
        Answer a;
        const auto start = std::chrono::steady_clock::now();
        const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        view.hooks.subsetReady = [&] {
            oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
            glFinish();
            a.preview = since();
        };
        change();
        oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
        glFinish();
        a.final = since();
        view.hooks.subsetReady = nullptr;
        return a;
    };
    const auto best = [](const std::vector<Answer>& runs) {
        Answer b{1e9, 1e9};
        for (const Answer& a : runs) b = {std::min(b.preview, a.preview), std::min(b.final, a.final)};
        return b;
    };
    std::vector<Answer> levelAnswers, colorAnswers;
    view.m_subset.budget = oxv::kDefaultPointBudget;
    for (int i = 0; i < reps; ++i) {
        // The white level starts at the top: down first, then back up.
        const oxv::LevelKey key = i % 2 ? oxv::LevelKey::PageUp : oxv::LevelKey::PageDown;
        bool taken = false;
        const Answer a = answer([&] { taken = oxv::OnLevelKey(view, &doc, key); });
        if (taken) levelAnswers.push_back(a);
    }
    for (int i = 0; i < reps; ++i) {
        const int32_t mode = i % 2 ? oxv::kColorOriginal : oxv::kColorHeight;
        colorAnswers.push_back(answer([&] { oxv::SetColorMode(view, &doc, mode); }));
    }
    // The first frame of a drag after the cursor rested: with the status
    // bar hidden it is the subset's frame; shown, at worst the press comes
    // just as the readout's pick frame begins, and the pick gives way at its
    // next check (the window looks at the mouse once a millisecond).
    std::vector<double> dragFrames, dragAfterReadout;
    const auto dragFrame = [&] {
        view.m_subset.moving = true;
        oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
        glFinish();
        view.m_subset.moving = false;
    };
    for (int i = 0; i < reps; ++i) {
        dragFrames.push_back(Seconds(dragFrame));
        // The press comes with the first point list; the window sees it
        // at its first look a millisecond on.
        std::optional<std::chrono::steady_clock::time_point> pressed;
        view.hooks.pickGoesOn = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!pressed) pressed = now;
            return now - *pressed < std::chrono::milliseconds(1);
        };
        dragAfterReadout.push_back(Seconds([&] {
            double point[3];
            if (oxv::PickPoint(view, &doc, gl, kWidth / 2, kHeight / 2, point))
                (void)oxv::NearestRecord(*doc.m_pPoints, point, oxv::kReadoutRadius);
            dragFrame();
        }));
        view.hooks.pickGoesOn = nullptr;
    }
    if (view.m_nColorMode != oxv::kColorOriginal) oxv::SetColorMode(view, &doc, oxv::kColorOriginal);

    glDeleteBuffers(1, &vb.name);
    oxv::DeleteDisplayLists(view);

    double listMs = Median(listFrames) * 1000, bufferMs = Median(bufferFrames) * 1000;
    if (table) {
        namespace b = oxv::bench;
        // Best of the runs: on a shared machine the neighbours only add time.
        const double c = *std::min_element(rebuild.begin(), rebuild.end());
        const double floor = *std::min_element(bare.begin(), bare.end());
        listMs = *std::min_element(listFrames.begin(), listFrames.end()) * 1000;
        bufferMs = *std::min_element(bufferFrames.begin(), bufferFrames.end()) * 1000;
        b::Row("display-list compile", records, b::Format("%.2f s", c), b::Format("%.2f s bare loop", floor),
               c / floor, "<= 1.20", c / floor <= 1.20);
        b::Row("1280x720 frame from lists", records, b::Format("%.0f ms", listMs), b::Format("%.0f ms one VBO", bufferMs),
               listMs / bufferMs, "<= 1.10", listMs / bufferMs <= 1.10);
        // Above what the program holds before any survey (libraries, GL).
        const double lists = afterCompile - before;
        const double grown = peak - startup;
        const double aim = fileBytes + 40.0 * records;
        b::Row("peak RSS after open+compile", records,
               b::Format("%.0f MiB = file+%.1f B/pt", grown / 1048576.0, (grown - fileBytes) / records),
               b::Format("%.0f MiB file+lists", (fileBytes + lists) / 1048576.0), grown / (fileBytes + lists),
               "<= file+40 B/pt", grown <= aim);
        const double pickMs = *std::min_element(picks.begin(), picks.end()) * 1000;
        b::Row("hover readout (pick + record)", records, b::Format("%.0f ms", pickMs), b::Format("%.0f ms frame", listMs),
               pickMs / listMs, "<= 200 ms", pickMs <= 200.0);
        const double compileMs = c * 1000;
        for (const auto& [name, runs] : {std::pair{"level key: preview, final", &levelAnswers},
                                         std::pair{"colour mode: preview, final", &colorAnswers}}) {
            const Answer a = best(*runs);
            b::Row(name, records, b::Format("%.0f ms, %.2f s", a.preview * 1000, a.final),
                   b::Format("%.2f s compile", c), a.final * 1000 / compileMs, "preview <= 300 ms",
                   a.preview * 1000 <= 300.0);
        }
        const double hiddenMs = *std::min_element(dragFrames.begin(), dragFrames.end()) * 1000;
        const double shownMs = *std::min_element(dragAfterReadout.begin(), dragAfterReadout.end()) * 1000;
        b::Row("drag frame after rest, bar shown", records, b::Format("%.0f ms", shownMs),
               b::Format("%.0f ms bar hidden", hiddenMs), shownMs / hiddenMs, "<= 1.10", shownMs / hiddenMs <= 1.10);
        b::Row("  program before the survey", records, b::Format("%.0f MiB", startup / 1048576.0), "", 0.0, "", false);
        b::Row("  of which lists (Mesa's copy)", records, b::Format("%.1f B/pt", lists / records),
               b::Format("%.0f B/pt in the file", fileBytes / records), lists / fileBytes, "", false);
        return;
    }
    std::printf("%10d  %8.3f s  %8.3f s  %9.1f ms  %9.1f ms  %5.2f  %7.1f B  %7.1f B  %7.1f ms\n", records,
                compile.front(), Median(rebuild), listMs, bufferMs, listMs / bufferMs, (afterCompile - before) / records,
                (afterFrames - before) / records, Median(picks) * 1000);
    std::fflush(stdout);
}

double WallSeconds(const std::function<void()>& run)
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One paint frame of the view, rendered to the end rather than only queued.
void DrawWholeFrame(oxv::ViewState& view, const oxv::SurveyDocument& doc, oxv::HeadlessGL& gl)
{
    oxv::OnDrawFrame(view, &doc, gl, oxv::FrameKind::Paint);
    glFinish();
}

struct CompileBreaks {
    double compile = 0;     // seconds, the whole compile with its breaks
    double longestGap = 0;  // seconds of compiling between two breaks, once the preview is there
    std::vector<double> frames;  // the preview frames drawn in breaks
};

// The first compile as the window runs it while the camera moves: from the
// moment the preview is there, every fourth break (some 12 a second) draws
// a frame of it, as a drag served in the break would. A press waits at
// worst for the compiling between two breaks, then for its frame.
CompileBreaks CompileServingCameraMoves(oxv::ViewState& view, const oxv::SurveyDocument& doc, oxv::HeadlessGL& gl)
{
    using Clock = std::chrono::steady_clock;
    // The window's default: without a budget there is no preview to move.
    view.m_subset.budget = oxv::kDefaultPointBudget;
    CompileBreaks breaks;
    bool previewReady = false;
    int served = 0;
    Clock::time_point breakEnded;
    view.hooks.subsetReady = [&] {
        previewReady = true;
        breakEnded = Clock::now();
    };
    view.hooks.betweenListChunks = [&] {
        if (!previewReady) return true;
        breaks.longestGap =
            std::max(breaks.longestGap, std::chrono::duration<double>(Clock::now() - breakEnded).count());
        if (served++ % 4 == 0)
            breaks.frames.push_back(WallSeconds([&] { DrawWholeFrame(view, doc, gl); }));
        breakEnded = Clock::now();
        return true;
    };
    breaks.compile = WallSeconds([&] {
        oxv::OnInitialUpdate(view, &doc);
        glFinish();
    });
    view.hooks.subsetReady = nullptr;
    view.hooks.betweenListChunks = nullptr;
    return breaks;
}

struct StillFrameTimes {
    double oneGo = 0;    // seconds, best of the runs
    double longest = 0;  // seconds, the longest step, median of the runs
    double total = 0;    // seconds, all steps, best of the runs
    double steps = 0;    // median of the runs
    double moving = 0;   // seconds, the subset's frame, best of the runs
};

// The still frame at the view's camera in one go and in steps, and the
// subset's frame a press answers with once the step under way has ended.
StillFrameTimes TimeStillFrame(oxv::ViewState& view, const oxv::SurveyDocument& doc, oxv::HeadlessGL& gl, int reps)
{
    std::vector<double> oneGo, longest, total, steps, moving;
    for (int i = 0; i < reps; ++i) {
        oneGo.push_back(WallSeconds([&] { DrawWholeFrame(view, doc, gl); }));
        oxv::RefinedFrame frame;
        frame.Start();
        double slowest = 0, sum = 0;
        oxv::RefineStep step = oxv::RefineStep::Drawing;
        while (step == oxv::RefineStep::Drawing) {
            const double s = WallSeconds([&] {
                step = frame.Advance(view, &doc, gl);
                glFinish();
            });
            slowest = std::max(slowest, s);
            sum += s;
        }
        longest.push_back(slowest);
        total.push_back(sum);
        steps.push_back(frame.Steps());
    }
    view.m_subset.moving = true;
    for (int i = 0; i < reps; ++i)
        moving.push_back(WallSeconds([&] { DrawWholeFrame(view, doc, gl); }));
    view.m_subset.moving = false;
    StillFrameTimes t;
    t.oneGo = *std::min_element(oneGo.begin(), oneGo.end());
    t.longest = Median(longest);
    t.total = *std::min_element(total.begin(), total.end());
    t.steps = Median(steps);
    t.moving = *std::min_element(moving.begin(), moving.end());
    return t;
}

// `where` names the camera in the press rows: the steps' rows are the
// opening camera's only, the step being bounded by time wherever it looks.
void PrintStillFrameRows(const StillFrameTimes& t, int32_t records, const char* where)
{
    namespace b = oxv::bench;
    const double oneGoMs = t.oneGo * 1000, longestMs = t.longest * 1000, totalMs = t.total * 1000;
    const double movingMs = t.moving * 1000, answerMs = longestMs + movingMs;
    if (!*where) {
        b::Row("still frame in steps: longest step", records, b::Format("%.0f ms", longestMs),
               b::Format("%.0f ms in one go", oneGoMs), longestMs / oneGoMs, "<= 100 ms", longestMs <= 100);
        b::Row("still frame in steps: all steps", records, b::Format("%.0f ms", totalMs),
               b::Format("%.0f ms in one go", oneGoMs), totalMs / oneGoMs, "<= 1.10", totalMs / oneGoMs <= 1.10);
        b::Row("  steps", records, b::Format("%.0f", t.steps), "", 0.0, "", false);
    }
    b::Row(std::string("press after release: answer") + where, records, b::Format("%.0f ms", answerMs),
           b::Format("%.0f ms in one go", oneGoMs), answerMs / oneGoMs, "<= 150 ms", answerMs <= 150);
    b::Row("  longest step it waits for", records, b::Format("%.0f ms", longestMs), "", 0.0, "", false);
    b::Row("  subset frame that answers", records, b::Format("%.0f ms", movingMs), "", 0.0, "", false);
}

void RunRefine(const std::string& path, int reps, oxv::HeadlessGL& gl)
{
    oxv::SurveyDocument doc;
    OpenOrExit(path, doc);
    const int32_t records = doc.m_pPoints->Records();
    oxv::ViewState view;
    oxv::InitViewState(view);
    const CompileBreaks breaks = CompileServingCameraMoves(view, doc, gl);
    DrawWholeFrame(view, doc, gl);  // warm-up: llvmpipe starts its threads

    PrintStillFrameRows(TimeStillFrame(view, doc, gl, reps), records, "");
    // Zoom to Extent puts every point on screen: the dearest frames.
    if (oxv::ZoomToExtent(view, &doc, static_cast<double>(kWidth) / kHeight))
        PrintStillFrameRows(TimeStillFrame(view, doc, gl, reps), records, ", all");
    oxv::DeleteDisplayLists(view);

    namespace b = oxv::bench;
    if (breaks.frames.empty()) return;
    const double gapMs = breaks.longestGap * 1000, frameMs = Median(breaks.frames) * 1000;
    b::Row("camera move during compile: wait", records, b::Format("%.0f ms", gapMs + frameMs),
           b::Format("%.2f s compile", breaks.compile), (gapMs + frameMs) / (breaks.compile * 1000), "<= 150 ms",
           gapMs + frameMs <= 150);
    b::Row("  longest compile between breaks", records, b::Format("%.0f ms", gapMs), "", 0.0, "", false);
    b::Row("  preview frame in a break", records, b::Format("%.0f ms", frameMs), "", 0.0, "", false);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int32_t> sizes{1'000'000, 5'000'000};
    std::string dir = "bench-data";
    std::string survey;
    bool table = false;
    bool refine = false;
    int reps = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc) {
            sizes.clear();
            for (char* p = argv[++i]; *p;) {
                char* end = nullptr;
                const long n = std::strtol(p, &end, 10);
                if (end == p || n < 0 || n > 100'000'000) {
                    std::fprintf(stderr, "--records: counts from 0 to 100000000, comma-separated\n");
                    return 2;
                }
                sizes.push_back(static_cast<int32_t>(n));
                p = *end == ',' ? end + 1 : end;
                if (*end != ',' && *end != '\0') return 2;
            }
        } else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
            dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--survey") && i + 1 < argc) {
            survey = argv[++i];
        } else if (!std::strcmp(argv[i], "--table")) {
            table = true;
        } else if (!std::strcmp(argv[i], "--refine")) {
            refine = true;
        } else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::string error;
    auto gl = oxv::HeadlessGL::Create(kWidth, kHeight, &error);
    if (!gl) {
        std::fprintf(stderr, "view_bench: %s\n", error.c_str());
        return 1;
    }
    oxv::SetupViewGl();
    if (refine) {
        if (!survey.empty())
            RunRefine(survey, reps, *gl);
        else
            for (int32_t n : sizes) RunRefine(EnsureSurvey(dir, n), reps, *gl);
        return 0;
    }
    if (!survey.empty()) {
        RunSurvey(survey, reps, *gl, table);
        return 0;
    }
    std::printf("Points in display lists against one vertex buffer, %dx%d, point size 1, median of %d\n", kWidth,
                kHeight, reps);
    std::printf("%10s  %10s  %10s  %12s  %12s  %5s  %9s  %9s  %9s\n", "points", "1st compile", "rebuild",
                "frame lists", "frame VBO", "ratio", "RSS/pt", "+frames", "readout");
    for (int32_t n : sizes) RunSurvey(EnsureSurvey(dir, n), reps, *gl, false);
    return 0;
}
