/*
 * Exercises the shot-file text format and the camera move built from it. ParseCameraShots is fed
 * good and bad texts case by case, and its errors must name the failing line. FormatCameraShots
 * output must parse back to the same values, and ReadCameraShotsFile must report missing,
 * unreadable and bad files. ShotAt must pass exactly through every keyframe, hold still outside
 * the keys, ease at both ends and not overshoot between keys. ApplyShotView and ShotViewOfCamera
 * must turn a shot into the orbit camera's look-at block and back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "camera/CameraShots.h"

namespace oxv {
namespace {

// One parse case: the text handed to ParseCameraShots, plus either a piece its error must contain
// or, when errorHas is null, the number of keys it must yield.
struct ReadCase {
    const char* name;
    std::string text;
    const char* errorHas;  // null: the text is good
    size_t keys = 0;
};

// Builds the oversized case: 1025 comment lines of 1025 bytes each make 1,050,625 bytes. The text
// is all comments, so it would otherwise fail with "no keyframe"; expecting "larger than" shows
// that its size alone refuses it.
std::string Repeated(const std::string& line, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

// A keyframe line at time `t`.
std::string Key(int t) { return std::to_string(t) + " 0 0 100 10 0 0 40\n"; }

TEST(CameraShotsTest, ReaderTakesGoodTextsAndNamesTheLineOfABadOne)
{
    std::string manyKeys;
    // Holds kMaxShotKeys + 1 lines at times 0 to kMaxShotKeys, one too many. Cutting it at the
    // last line's start leaves exactly kMaxShotKeys keys, the largest count that must pass.
    for (int t = 0; t <= static_cast<int>(kMaxShotKeys); ++t) manyKeys += Key(t);
    // The mixed case holds two keys. Its second line is split by tabs, has "+1e2" as a number and
    // ends with no newline, and a "#" ends the first line's fields.
    const ReadCase cases[] = {
        {"one key", "0 1 2 3 4 5 6 30\n", nullptr, 1},
        {"comments, blanks, CRLF, tabs, no last feed",
         "# shots\n\n  0 0 0 100 0 0 0 30 # start\r\n\t2.5\t+1e2 -3 4 0 0 0 60", nullptr, 2},
        {"the most keys", manyKeys.substr(0, manyKeys.rfind(Key(static_cast<int>(kMaxShotKeys)))), nullptr,
         kMaxShotKeys},
        {"empty", "", "no keyframe", 0},
        {"only comments", "# nothing\n\n   # more\n", "no keyframe", 0},
        {"too few fields", "0 0 0 100 0 0 0 30\n1 0 0 0\n", "line 2: wants 8 numbers", 0},
        {"too many fields", "0 0 0 100 0 0 0 30 7\n", "line 1: wants 8 numbers (time, camera x y z, target x y z, "
                                                       "field of view), found more", 0},
        {"NaN", "0 nan 0 100 0 0 0 30\n", "line 1: \"nan\" is not a finite number", 0},
        {"inf", "0 0 0 inf 0 0 0 30\n", "is not a finite number", 0},
        {"overflowing number", "0 0 0 1e400 0 0 0 30\n", "is not a finite number", 0},
        {"word", "0 0 0 100 0 0 0 wide\n", "\"wide\" is not a finite number", 0},
        {"double sign", "0 +-1 0 100 0 0 0 30\n", "is not a finite number", 0},
        {"comma decimal", "0 0,5 0 100 0 0 0 30\n", "is not a finite number", 0},
        {"binary", std::string("0 0 0 1\x00\x01\xff 0 0 0 30\n", 20), "line 1: \"1???\" is not a finite number", 0},
        {"duplicate time", "1 0 0 100 0 0 0 30\n1 0 0 50 0 0 0 30\n", "line 2: the time 1.000000 s is not after", 0},
        {"unsorted times", "2 0 0 100 0 0 0 30\n#\n1 0 0 50 0 0 0 30\n", "line 3: the time", 0},
        {"negative time", "-1 0 0 100 0 0 0 30\n", "line 1: the time must be 0 to", 0},
        {"time past a day", "90000 0 0 100 0 0 0 30\n", "the time must be", 0},
        {"far coordinate", "0 0 0 2e7 0 0 0 30\n", "more than 10000 km", 0},
        {"zero fov", "0 0 0 100 0 0 0 0\n", "field of view must be more than 0", 0},
        {"straight fov", "0 0 0 100 0 0 0 180\n", "field of view", 0},
        {"target on the eye", "0 5 5 5 5 5 5 30\n", "the target is where the camera is", 0},
        {"too many keys", manyKeys, "more than 10000 keyframes", 0},
        {"larger than a file may be", Repeated("#" + std::string(1023, ' ') + "\n", 1025), "larger than", 0},
    };
    // Each case gets its own fresh CameraShots, so no keys carry over from an earlier case.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CameraShots shots;
        std::string error;
        const bool ok = ParseCameraShots(c.text, shots, error);
        // A good text must parse and give exactly the listed number of keys; a bad one only needs
        // its error to contain the listed piece.
        if (!c.errorHas) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(shots.keys.size(), c.keys);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        }
    }
    // Shows the field order: time, eye x y z, target x y z, then field of view. For example,
    // "+1e2" lands in eye[0] as 100.
    CameraShots shots;
    std::string error;
    ASSERT_TRUE(ParseCameraShots("0 0 0 100 0 0 0 30\n2.5 +1e2 -3 4 1 2 3 60\n", shots, error));
    const ShotKey& last = shots.keys.back();
    EXPECT_EQ(last.seconds, 2.5);
    EXPECT_EQ(last.view.eye[0], 100.0);
    EXPECT_EQ(last.view.eye[1], -3.0);
    EXPECT_EQ(last.view.target[2], 3.0);
    EXPECT_EQ(last.view.fovY, 60.0);
}

TEST(CameraShotsTest, WrittenShotsReadBackAndFilesThatAreNoShotsAreRefused)
{
    CameraShots shots;
    std::string error;
    // These values are exact in binary, so the equality checks after writing and reading need only
    // that the written text keeps enough digits, e.g. three decimals for 60.125.
    ASSERT_TRUE(ParseCameraShots("0 1.25 -2 300 0 0 0 30\n4.5 10 20 30 40 50 60.125 45\n", shots, error));
    CameraShots back;
    ASSERT_TRUE(ParseCameraShots(FormatCameraShots(shots), back, error)) << error;
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[1].view.target[2], 60.125);
    EXPECT_EQ(back.keys[0].view.eye[0], 1.25);

    // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather than
    // a literal.
    char folder[] = "/tmp/oxv-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/shots.txt";
    // The folder is new and empty, so this path does not exist yet.
    EXPECT_FALSE(ReadCameraShotsFile(path, back, error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    // The folder itself exists, but it cannot be read as a file.
    EXPECT_FALSE(ReadCameraShotsFile(folder, back, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path) << "0 0 0 100 0 0 0 30\nbad\n";
    EXPECT_FALSE(ReadCameraShotsFile(path, back, error));
    // The whole message is checked: the path comes first, and "bad" counts as one field, hence
    // "found 1".
    EXPECT_EQ(error, path + ": line 2: wants 8 numbers (time, camera x y z, target x y z, field of view), found 1");
    std::ofstream(path) << FormatCameraShots(shots);
    EXPECT_TRUE(ReadCameraShotsFile(path, back, error)) << error;
    // The file goes first because rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

// Returns empty shots after recording a failure when the text does not parse, so later checks fail
// instead of crashing on missing keys.
CameraShots Parsed(const std::string& text)
{
    CameraShots shots;
    std::string error;
    EXPECT_TRUE(ParseCameraShots(text, shots, error)) << error;
    return shots;
}

TEST(CameraShotsTest, TheMoveHitsEveryKeyframeAndHoldsStillOutsideThem)
{
    // The keys sit at 1, 3, 4 and 7.5 s, so the move starts after 0 and its stretches have uneven
    // lengths.
    const CameraShots shots = Parsed("1 0 0 100 0 0 0 30\n"
                                     "3 50 0 100 50 10 0 40\n"
                                     "4 60 30 80 20 10 5 60\n"
                                     "7.5 -20 30 120 0 0 0 20\n");
    // At each key's own time, the camera must equal that key exactly, not just nearly.
    for (const ShotKey& key : shots.keys) {
        const ShotView at = ShotAt(shots, key.seconds);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at.eye[i], key.view.eye[i]);
            EXPECT_EQ(at.target[i], key.view.target[i]);
        }
        EXPECT_EQ(at.fovY, key.view.fovY);
    }
    // At -5 s and 0.5 s, before the first key, the first key holds. At 100 s the last key holds,
    // and a NaN time falls back to the first key.
    EXPECT_EQ(ShotAt(shots, -5.0).eye[0], 0.0);
    EXPECT_EQ(ShotAt(shots, 0.5).fovY, 30.0);
    EXPECT_EQ(ShotAt(shots, 100.0).eye[0], -20.0);
    EXPECT_EQ(ShotAt(shots, std::nan("")).eye[0], 0.0);
    EXPECT_EQ(ShotsEnd(shots), 7.5);
    // The same time gives the same camera, bit for bit.
    EXPECT_EQ(ShotAt(shots, 3.7).eye[1], ShotAt(shots, 3.7).eye[1]);
}

// Each quantity moves only between its neighbouring keyframes' values
// (no overshoot), and at the ends the camera starts and stops at rest.
TEST(CameraShotsTest, TheMoveEasesAtItsEndsAndNeverOvershootsAKeyframe)
{
    // The keys at 1 and 1.1 s are close, at x 100 and 101, then x falls back to 0. A plain curve
    // through them would swing past 101, so this layout tests the no-overshoot rule.
    const CameraShots shots = Parsed("0 0 0 100 0 0 0 30\n"
                                     "1 100 0 100 0 0 0 30\n"
                                     "1.1 101 0 100 0 0 0 30\n"
                                     "5 0 0 100 0 0 0 90\n");
    constexpr double kDt = 1e-4;
    // Eased: the first and last hundredth of the move cover a tiny part of their stretches.
    EXPECT_LT(ShotAt(shots, 0.01).eye[0], 100.0 * 0.001);
    // 4.96 s lies in the last hundredth of the 5 s move. There x, on its way from 101 to 0, must
    // still be within 0.1% of 101 above 0.
    EXPECT_GT(ShotAt(shots, 4.96).eye[0], -1e-9);
    EXPECT_LT(ShotAt(shots, 4.96).eye[0], 101.0 * 0.001);
    // Finite-difference slopes with kDt: x must start with near-zero speed, and fov must end with
    // near-zero speed.
    EXPECT_NEAR(ShotAt(shots, kDt).eye[0] / kDt, 0.0, 0.1);
    EXPECT_NEAR((ShotAt(shots, 5.0).fovY - ShotAt(shots, 5.0 - kDt).fovY) / kDt, 0.0, 0.1);
    // A smooth middle: the slope through the middle keyframe is the same from both sides.
    const double left = (ShotAt(shots, 1.0).eye[0] - ShotAt(shots, 1.0 - kDt).eye[0]) / kDt;
    const double right = (ShotAt(shots, 1.0 + kDt).eye[0] - ShotAt(shots, 1.0).eye[0]) / kDt;
    EXPECT_NEAR(left, right, 0.05 * std::fabs(left) + 0.05);
    // Samples each stretch at 200 steps. Each value must stay between its two keys, and the
    // product with (b - a) must keep x moving only toward b.
    for (size_t k = 0; k + 1 < shots.keys.size(); ++k) {
        const double t0 = shots.keys[k].seconds, t1 = shots.keys[k + 1].seconds;
        const double a = shots.keys[k].view.eye[0], b = shots.keys[k + 1].view.eye[0];
        const double fa = shots.keys[k].view.fovY, fb = shots.keys[k + 1].view.fovY;
        double before = a;
        for (int i = 1; i <= 200; ++i) {
            const ShotView v = ShotAt(shots, t0 + (t1 - t0) * i / 200.0);
            EXPECT_GE(v.eye[0], std::min(a, b) - 1e-9) << "stretch " << k << " step " << i;
            EXPECT_LE(v.eye[0], std::max(a, b) + 1e-9) << "stretch " << k << " step " << i;
            EXPECT_GE((v.eye[0] - before) * (b - a), -1e-9) << "stretch " << k << " step " << i;
            EXPECT_GE(v.fovY, std::min(fa, fb) - 1e-9);
            EXPECT_LE(v.fovY, std::max(fa, fb) + 1e-9);
            before = v.eye[0];
        }
    }
}

TEST(CameraShotsTest, AShotViewBecomesTheLookAtBlockWithZUpOrNorthUpWhenLookingStraightDown)
{
    OrbitCamera camera;
    InitOrbitCamera(camera);
    ShotView view;
    view.eye[0] = 10;
    view.eye[2] = 50;
    view.target[0] = 30;
    view.target[1] = 5;
    view.fovY = 45;
    // The eye is at height 50 looking toward (30, 5), not straight down, so z is up.
    ApplyShotView(view, camera);
    EXPECT_EQ(camera.lookEye[0], 10.0);
    EXPECT_EQ(camera.lookCenter[1], 5.0);
    EXPECT_EQ(camera.lookUp[2], 1.0);
    EXPECT_EQ(camera.target[0], 30.0);
    EXPECT_EQ(camera.fovY, 45.0);
    view.target[0] = 10;
    view.target[1] = 0;
    // With the target now directly below the eye, z cannot be up, so y, north, becomes up.
    ApplyShotView(view, camera);
    EXPECT_EQ(camera.lookUp[1], 1.0);
    EXPECT_EQ(camera.lookUp[2], 0.0);

    // The orbit camera as a shot: the same look-at block back.
    InitOrbitCamera(camera);
    RotateCameraWorld(10, 20, 30, camera);
    const ShotView own = ShotViewOfCamera(camera);
    // The copy is taken before ComputeLookAt refreshes camera's block, so a match below has to
    // come from ApplyShotView.
    OrbitCamera shown = camera;
    ComputeLookAt(camera);
    ApplyShotView(own, shown);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shown.lookEye[i], camera.lookEye[i], 1e-9);
        EXPECT_NEAR(shown.lookCenter[i], camera.lookCenter[i], 1e-9);
    }
}

}  // namespace
}  // namespace oxv
