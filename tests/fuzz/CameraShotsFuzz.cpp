// A shot file parsed; when it is taken, the camera along the whole move must
// stay finite, and the file written back must read back the same keyframes.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "camera/CameraShots.h"

namespace {

bool Finite(const oxv::ShotView& v)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v.eye[i]) || !std::isfinite(v.target[i])) return false;
    return std::isfinite(v.fovY) && v.fovY > 0.0 && v.fovY < 180.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    oxv::CameraShots shots;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!oxv::ParseCameraShots(text, shots, error)) return 0;
    const double end = oxv::ShotsEnd(shots);
    for (int step = -1; step <= 65; ++step) {
        const oxv::ShotView view = oxv::ShotAt(shots, end * step / 64.0);
        if (!Finite(view)) std::abort();
        oxv::OrbitCamera camera;
        oxv::ApplyShotView(view, camera);
        for (double v : camera.lookEye)
            if (!std::isfinite(v)) std::abort();
    }
    oxv::CameraShots again;
    if (!oxv::ParseCameraShots(oxv::FormatCameraShots(shots), again, error)) std::abort();
    if (again.keys.size() != shots.keys.size()) std::abort();
    return 0;
}
