#pragma once

// Camera shots: a producer's keyframes (time, camera position, target,
// vertical field of view) and the smooth camera move through them. Plain
// text in, plain arithmetic out; no drawing library.
//
// Coordinates are metres in the survey's local frame (x east, y north,
// z up), the frame the status bar's pick shows and the scene is drawn in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "camera/OrbitCamera.h"

namespace oxv {

struct ShotView {
    double eye[3] = {0, 0, 0};
    double target[3] = {0, 0, 0};
    double fovY = 30.0;  // degrees
};

struct ShotKey {
    double seconds = 0.0;
    ShotView view;
};

// Keyframes in strictly increasing time; at least one once read.
struct CameraShots {
    std::vector<ShotKey> keys;
};

// Bounds that keep a hostile file from costing memory or time, and the
// arithmetic far from overflow.
inline constexpr size_t kMaxShotFileBytes = size_t{1} << 20;
inline constexpr size_t kMaxShotKeys = 10000;
inline constexpr double kMaxShotSeconds = 86400.0;
inline constexpr double kMaxShotCoordinate = 1.0e7;  // metres from the local origin

// One keyframe a line: "time ex ey ez tx ty tz fov"; '#' starts a comment,
// blank lines are skipped. False, with `error` naming the line, for
// anything else: a missing or extra field, a number that is not finite or
// out of bounds, a time not after the one before, a target on the eye, a
// field of view not strictly between 0 and 180 degrees, too many
// keyframes, or no keyframe at all.
[[nodiscard]] bool ParseCameraShots(std::string_view text, CameraShots& shots, std::string& error);

// The file at `path` read whole (a regular file of at most
// kMaxShotFileBytes) and parsed; the error starts with the path.
[[nodiscard]] bool ReadCameraShotsFile(const std::string& path, CameraShots& shots, std::string& error);

// The shots as ParseCameraShots reads them back, to the micrometre and
// microsecond, with a heading comment.
std::string FormatCameraShots(const CameraShots& shots);

// The camera at `seconds`: each quantity follows a cubic through the
// keyframes, Catmull-Rom slopes limited so that no quantity overshoots
// the keyframes on either side of it, at rest at the first and the last
// keyframe (the move eases in and out). Before the first keyframe and
// after the last it holds still. Exactly the keyframe at a keyframe's
// time. The shots must hold at least one keyframe.
ShotView ShotAt(const CameraShots& shots, double seconds);

// The time of the last keyframe: where the move ends.
double ShotsEnd(const CameraShots& shots);

// The camera's look-at block, target and field of view set to `view`, with
// z up; a view straight up or down has north (+y) at the picture's top.
void ApplyShotView(const ShotView& view, OrbitCamera& camera);

// The orbit camera as it looks now, as a shot's view.
ShotView ShotViewOfCamera(const OrbitCamera& camera);

}  // namespace oxv
