// One frame of the view, the axis indicator and the depth pick.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <functional>

#include "gl/GlTarget.h"
#include "survey/SurveyDocument.h"
#include "view/ViewState.h"

namespace oxv {

namespace {

// Clip distances in metres for gluPerspective; the far-to-near ratio (20000 here) sets how finely
// the depth buffer separates points, and PickPoint's unprojected depth rests on that.
constexpr double kNearPlane = 0.5;
constexpr double kFarPlane = 10000.0;
// Records and path nodes hold millimetres; every point and path list is drawn under glScaled by
// this, so the scene is in the camera's metres.
constexpr double kMmToMetre = 0.001;
// Letter width and height, in units of the arrow's length; each letter sits in a square just past
// the tip at x = 1.
constexpr double kLetterSize = 0.1;

// A unit shaft along local x from the origin, with two barbs running from the tip back to x = 0.9,
// 0.05 either side in the xy plane.
void Arrow()
{
    glPushMatrix();
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(1.0, 0.0, 0.0);
    glVertex3d(1.0, 0.0, 0.0);
    glVertex3d(0.9, -0.05, 0.0);
    glVertex3d(1.0, 0.0, 0.0);
    glVertex3d(0.9, 0.05, 0.0);
    glEnd();
    glPopMatrix();
}

// A strip through the square's corners: top edge, diagonal, bottom edge, in local coordinates;
// DrawAxes draws it after turning local x onto world y.
void LetterN()
{
    const double s = kLetterSize;
    glPushMatrix();
    glBegin(GL_LINE_STRIP);
    glVertex3d(1.0, s / 2, 0.0);
    glVertex3d(1.0 + s, s / 2, 0.0);
    glVertex3d(1.0, -s / 2, 0.0);
    glVertex3d(1.0 + s, -s / 2, 0.0);
    glEnd();
    glPopMatrix();
}

// Three sides of the square as one strip, open towards local -y, plus a middle bar from the far
// side's centre.
void LetterE()
{
    const double s = kLetterSize;
    glPushMatrix();
    glBegin(GL_LINE_STRIP);
    glVertex3d(1.0 + s, -s / 2, 0.0);
    glVertex3d(1.0 + s, s / 2, 0.0);
    glVertex3d(1.0, s / 2, 0.0);
    glVertex3d(1.0, -s / 2, 0.0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3d(1.0 + s / 2, -0.3 * s, 0.0);
    glVertex3d(1.0 + s / 2, s / 2, 0.0);
    glEnd();
    glPopMatrix();
}

// Expects lo <= hi; otherwise hi is returned.
int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Every record, or during playback those revealed so far; a pick frame
// stops where pickGoesOn says so.
void DrawPointLists(ViewState& view, const SurveyDocument& doc, bool playing, FrameKind kind)
{
    // Playback's count never calls lists past the ones owned (their names
    // may belong to someone else) and never reads past the records.
    const int32_t reached = std::max(view.m_scene.revealedRecord, 0);
    // Example: revealedRecord 25,000 gives 2 whole lists (records 0 to 19,999), and DrawPointRange
    // below draws 20,000 to 24,999 one by one.
    const int32_t whole = playing ? ClampInt(reached / kPointsPerList, 0, view.m_nPointListCount)
                                  : view.m_nPointListCount;
    // Only pick frames with a hook set ask; the check runs before list 0 and then every
    // kListsBetweenPickChecks lists, and stopping leaves lastFramePoints at the 0 DrawScenePoints
    // set.
    const bool checked = kind == FrameKind::Pick && view.hooks.pickGoesOn;
    for (int32_t j = 0; j < whole; ++j) {
        if (checked && j % kListsBetweenPickChecks == 0 && !view.hooks.pickGoesOn()) return;
        glCallList(view.m_nPointListBase + static_cast<GLuint>(j));
    }
    // Only during playback short of the last list; DrawPointRange clamps `reached` to the records
    // present.
    if (whole != view.m_nPointListCount) DrawPointRange(view, doc, whole * kPointsPerList, reached);
    const int32_t records = doc.m_pPoints ? doc.m_pPoints->Records() : 0;
    // A revealed index past the end counts only the records that exist.
    view.m_subset.lastFramePoints = playing ? std::min(reached, records) : records;
}

}  // namespace

// The rotations accumulate: the second turns about the already-rotated frame, so local x ends
// along world z; the line width of 3 is not restored here, and the grid and paths set their own.
void DrawAxes()
{
    glPushMatrix();
    glLineWidth(3.0f);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    Arrow();
    LetterE();
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);  // local x along world y
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    Arrow();
    LetterN();
    glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);  // local x along world z
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    Arrow();
    glPopMatrix();
}

bool BeginSceneFrame(ViewState& view, const SurveyDocument* doc, GlTarget& target, FrameKind kind)
{
    if (!doc) return false;
    const int w = target.Width();
    const int h = target.Height();
    if (w <= 0 || h <= 0) return false;  // nothing to see, and the aspect would divide by zero
    // Counted only once the frame will draw, so a begin that draws nothing does not make a
    // RefinedFrame start over.
    ++view.m_framesBegun;
    const bool paint = kind == FrameKind::Paint;
    const bool playing = view.m_scene.playing != 0;

    glMatrixMode(GL_PROJECTION);
    glViewport(0, 0, w, h);
    glLoadIdentity();
    gluPerspective(view.m_camera.fovY, static_cast<double>(w) / static_cast<double>(h), kNearPlane, kFarPlane);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    OrbitCamera& camera = view.m_camera;
    // Without the hook, first-person mode falls back to the orbit look-at.
    if (view.m_scene.firstPerson && view.hooks.computeFpvLookAt)
        view.hooks.computeFpvLookAt(view, *doc);
    else
        ComputeLookAt(camera);
    gluLookAt(camera.lookEye[0], camera.lookEye[1], camera.lookEye[2], camera.lookCenter[0], camera.lookCenter[1],
              camera.lookCenter[2], camera.lookUp[0], camera.lookUp[1], camera.lookUp[2]);

    // The pure camera transform, kept for the pick.
    glGetDoublev(GL_MODELVIEW_MATRIX, view.m_modelviewMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, view.m_projectionMatrix);
    // Taken before any glScaled or axis rotation, so PickPoint's unproject gives metres in the
    // local frame, which NearestRecord then multiplies by 1000.
    glGetIntegerv(GL_VIEWPORT, view.m_viewport);

    glEnable(GL_LINE_SMOOTH);
    // EndSceneFrame disables point smoothing under the same condition.
    if (view.m_bAntiAlias) glEnable(GL_POINT_SMOOTH);
    glLineWidth(1.0f);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);

    // Pick frames draw neither vehicle nor axes, so neither can be picked.
    if (paint) {
        if (playing) {
            if (view.hooks.drawVehicle) view.hooks.drawVehicle(view);
        } else {
            DrawAxes();
        }
    }

    // The grid follows the orbit target; line smoothing is off while it draws and back on after.
    if (view.m_nGridList != 0 && view.m_bShowGrid) {
        glDisable(GL_LINE_SMOOTH);
        glPushMatrix();
        glLineWidth(1.0f);
        glTranslated(camera.target[0], camera.target[1], camera.target[2]);
        glCallList(view.m_nGridList);
        glPopMatrix();
        glEnable(GL_LINE_SMOOTH);
    }
    return true;
}

// The do-while draws at least one list once j < last, asking goOn only after each. Example: first
// 3, end 10, goOn false at once: list 3 is drawn and 4 returned, which RefinedFrame keeps as its
// next list. With nothing to draw, the clamped first comes back.
int32_t DrawPointListRun(const ViewState& view, int32_t first, int32_t end, const std::function<bool()>& goOn)
{
    int32_t j = std::max(first, 0);
    const int32_t last = std::min(end, view.m_nPointListCount);
    if (j >= last || view.m_nPointListBase == 0) return j;
    glPushMatrix();
    // Point size clamped to 1 to 5 pixels whatever m_nPointSize holds.
    glPointSize(static_cast<float>(std::clamp(view.m_nPointSize, 1, 5)));
    if (view.m_bAntiAlias) glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glScaled(kMmToMetre, kMmToMetre, kMmToMetre);
    do {
        glCallList(view.m_nPointListBase + static_cast<GLuint>(j++));
    } while (j < last && goOn());
    glPopMatrix();
    return j;
}

void DrawSubsetFrom(const ViewState& view, int32_t record)
{
    const PointSubset& subset = view.m_subset;
    // The step guard also keeps perList from being zero below.
    if (subset.listBase == 0 || subset.step <= 0) return;
    glPushMatrix();
    glPointSize(static_cast<float>(std::clamp(view.m_nPointSize, 1, 5)));
    if (view.m_bAntiAlias) glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glScaled(kMmToMetre, kMmToMetre, kMmToMetre);
    // Subset list j holds records from j x step x kPointsPerList on.
    const int64_t perList = int64_t{subset.step} * kPointsPerList;
    // Example: step 4 gives perList 40,000; record 90,000 starts at subset list 2, whose records
    // run from 80,000, so the list holding 90,000 is drawn too.
    for (auto j = static_cast<int32_t>(std::max<int64_t>(record, 0) / perList); j < subset.listCount; ++j)
        glCallList(subset.listBase + static_cast<GLuint>(j));
    glPopMatrix();
}

void DrawScenePoints(ViewState& view, const SurveyDocument& doc, FrameKind kind)
{
    const bool playing = view.m_scene.playing != 0;
    const bool subset = DrawsSubset(view, kind);
    // Set before drawing, so OnDrawFrame can restore the earlier values for a pick frame.
    view.m_subset.lastFrameSubset = subset ? 1 : 0;
    view.m_subset.lastFramePoints = 0;
    // With neither lists nor subset the frame has no points and lastFramePoints stays 0.
    if (view.m_nPointListBase == 0 && !subset) return;
    glPushMatrix();
    glPointSize(static_cast<float>(std::clamp(view.m_nPointSize, 1, 5)));
    if (view.m_bAntiAlias) glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glScaled(kMmToMetre, kMmToMetre, kMmToMetre);
    if (subset) {
        for (int32_t j = 0; j < view.m_subset.listCount; ++j) glCallList(view.m_subset.listBase + static_cast<GLuint>(j));
        view.m_subset.lastFramePoints = view.m_subset.points;
    } else {
        DrawPointLists(view, doc, playing, kind);
    }
    // Beams only during playback, in the same millimetre frame as the points.
    if (playing) {
        glLineWidth(1.0f);
        glCallList(view.m_nBeamList);
    }
    glPopMatrix();
}

void DrawScenePaths(const ViewState& view, const SurveyDocument& doc)
{
    const bool playing = view.m_scene.playing != 0;
    if (view.m_nScannerPathList != 0 && view.m_bShowScannerPath) {
        glPushMatrix();
        glLineWidth(1.0f);
        glScaled(kMmToMetre, kMmToMetre, kMmToMetre);
        glColor3d(0.0, 0.0, 1.0);
        // During playback the path is drawn in immediate mode up to the revealed record; otherwise
        // the compiled list draws it whole.
        if (playing) {
            // Only as far as the vehicle has flown.
            if (doc.m_pScannerPath) DrawScannerPathUpTo(doc.m_pScannerPath.get(), std::max(view.m_scene.revealedRecord, 0));
        } else {
            glCallList(view.m_nScannerPathList);
        }
        glPopMatrix();
    }

    if (view.m_nCameraPathList != 0 && view.m_bShowCameraPath) {
        glPushMatrix();
        glLineWidth(2.0f);
        glScaled(kMmToMetre, kMmToMetre, kMmToMetre);
        glColor3d(0.0, 1.0, 1.0);
        glCallList(view.m_nCameraPathList);
        glPopMatrix();
    }
}

// captureFrame runs for pick frames too, over the whole client area; it reads before the overlay
// is drawn, so a recorded frame never holds the overlay, and only painted frames swap.
void EndSceneFrame(ViewState& view, const SurveyDocument& doc, GlTarget& target, FrameKind kind)
{
    const bool paint = kind == FrameKind::Paint;
    DrawScenePaths(view, doc);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    if (view.m_bAntiAlias) glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
    glFlush();

    const int w = target.Width();
    const int h = target.Height();
    if (view.hooks.captureFrame) view.hooks.captureFrame(view, target, 0, 0, w, h);
    if (paint && view.hooks.drawOverlay) view.hooks.drawOverlay(view, target);
    if (paint) target.SwapBuffers();
}

void OnDrawFrame(ViewState& view, const SurveyDocument* doc, GlTarget& target, FrameKind kind)
{
    // What the last frame drew is what the screen shows: a pick's hidden
    // frame leaves it alone, or the full frame that should follow a moving
    // camera's subset would look as if it were already there.
    const PointSubset shown = view.m_subset;
    // A null document or empty target returns before anything is drawn, leaving the subset fields
    // as they were.
    if (!BeginSceneFrame(view, doc, target, kind)) return;
    DrawScenePoints(view, *doc, kind);
    if (kind != FrameKind::Paint) {
        view.m_subset.lastFrameSubset = shown.lastFrameSubset;
        view.m_subset.lastFramePoints = shown.lastFramePoints;
    }
    EndSceneFrame(view, *doc, target, kind);
}

bool PickPoint(ViewState& view, const SurveyDocument* doc, GlTarget& target, int x, int y, double point[3])
{
    if (!doc) return false;
    const int w = target.Width();
    const int h = target.Height();
    if (w <= 0 || h <= 0) return false;

    // The 5x5 square around the click, inside the client area (rows count
    // from the bottom); a client area smaller than the square reads what it has.
    const int side = 5;
    // Rows flip to GL's bottom-up order: h 600, y 100 gives row 498. Near an edge the square
    // shifts inward rather than shrinking: x 1 gives x0 0.
    int x0 = std::max(x - 2, 0);
    int y0 = std::max(h - y - 2, 0);
    if (x0 + side > w) x0 = std::max(w - side, 0);
    if (y0 + side > h) y0 = std::max(h - side, 0);
    // Only a client area narrower or lower than 5 pixels reads less than the square.
    const int readW = std::min(side, w), readH = std::min(side, h);

    // Only the square is read, so only the square is rasterised: the depths
    // there are the whole frame's, at a fraction of its cost.
    glScissor(x0, y0, readW, readH);
    glEnable(GL_SCISSOR_TEST);
    bool abandoned = false;
    // Kept by value: the wrapper makes a false answer sticky, so later checks stop without asking
    // again, and the caller's hook is put back after the frame.
    const std::function<bool()> goesOn = view.hooks.pickGoesOn;
    if (goesOn)
        view.hooks.pickGoesOn = [&] {
            abandoned = abandoned || !goesOn();
            return !abandoned;
        };
    OnDrawFrame(view, doc, target, FrameKind::Pick);
    view.hooks.pickGoesOn = goesOn;
    glDisable(GL_SCISSOR_TEST);
    // A partly drawn frame's depths are not the scene's, so an abandoned pick finds nothing.
    if (abandoned) return false;

    float depth[side * side];
    // Cells a small client area does not read stay at 1.0, counted as background.
    std::fill(std::begin(depth), std::end(depth), 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows land 5 floats apart even when fewer columns are read, matching the array's layout.
    glPixelStorei(GL_PACK_ROW_LENGTH, side);
    glReadPixels(x0, y0, readW, readH, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    float nearest = 1.0f;
    for (float d : depth)
        if (d < nearest) nearest = d;
    // The negated test also rejects a NaN depth.
    if (!(nearest < 1.0f)) return false;  // only cleared depth: background
    GLdouble wx = 0, wy = 0, wz = 0;
    // Unprojects at the square's centre pixel, which differs from the click when the square was
    // shifted at an edge, using the matrices this pick frame stored.
    if (gluUnProject(x0 + 2.0, y0 + 2.0, nearest, view.m_modelviewMatrix, view.m_projectionMatrix, view.m_viewport,
                     &wx, &wy, &wz) != GL_TRUE)
        return false;
    point[0] = wx;
    point[1] = wy;
    point[2] = wz;
    return true;
}

bool PickAndRecentre(ViewState& view, const SurveyDocument* doc, GlTarget& target, int x, int y)
{
    // Checked before any drawing; on any failure the camera is left unchanged.
    if (view.m_scene.firstPerson) return false;
    double point[3];
    if (!PickPoint(view, doc, target, x, y, point)) return false;
    SetCameraTarget(view.m_camera, point);
    return true;
}

}  // namespace oxv
