/*
 * Reads, writes and plays back a camera move given as a text file of keyframes, one per line:
 * time, eye, target and vertical field of view. ParseCameraShots splits the text into lines, cuts
 * comments, splits words and hands each line to ParseKey, which checks bounds and requires times
 * to increase strictly. ShotAt interpolates each of the seven quantities on its own with a cubic
 * Hermite curve whose slopes come from Slope. ApplyShotView and ShotViewOfCamera convert between a
 * shot view and an OrbitCamera, and FormatCameraShots writes text that the parser reads back.
 */
#include "camera/CameraShots.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/WholeFile.h"

namespace oxv {

namespace {

constexpr size_t kFieldsPerKey = 8;
constexpr const char* kFieldNames = "time, camera x y z, target x y z, field of view";
// Error messages show at most this many characters of an offending word.
constexpr size_t kQuotedChars = 24;

// Newline is not listed because lines are split on it before words are; '\r' counts as blank, so
// CRLF lines parse like LF lines.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A word as an error message may show it: short, and nothing unprintable.
std::string Quoted(std::string_view word)
{
    // Bytes outside printable ASCII become '?', and a 30-character word shows its first 24
    // characters followed by "...".
    std::string shown = "\"";
    for (size_t i = 0; i < word.size() && i < kQuotedChars; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (word.size() > kQuotedChars) shown += "...";
    return shown + "\"";
}

// A finite decimal number using the whole word (an optional leading '+').
bool ParseNumber(std::string_view word, double& value)
{
    // from_chars takes no leading '+', so it is stripped here; "+-5" is refused so that a '+'
    // cannot turn into a negative number.
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-') return false;
    }
    const char* end = word.data() + word.size();
    const auto [next, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
    // The whole word must be used, so "1.5x" fails; "inf" and "nan" parse but fail the isfinite
    // test.
    return ec == std::errc() && next == end && std::isfinite(value);
}

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    // Stops after nine words: that is enough for ParseKey to report "more" without splitting an
    // overlong line to its end.
    while (i < line.size() && words.size() <= kFieldsPerKey) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string AtLine(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The keyframe of one line with at least one word; empty error when good.
std::string ParseKey(const std::vector<std::string_view>& words, ShotKey& key)
{
    // Nine collected words means the line had more than eight; fewer are reported by count.
    if (words.size() != kFieldsPerKey)
        return std::string("wants 8 numbers (") + kFieldNames + "), found " +
               (words.size() > kFieldsPerKey ? "more" : std::to_string(words.size()));
    std::array<double, kFieldsPerKey> v{};
    for (size_t i = 0; i < kFieldsPerKey; ++i)
        if (!ParseNumber(words[i], v[i])) return Quoted(words[i]) + " is not a finite number";
    key.seconds = v[0];
    if (key.seconds < 0.0 || key.seconds > kMaxShotSeconds)
        return "the time must be 0 to " + std::to_string(static_cast<int>(kMaxShotSeconds)) + " seconds";
    for (int i = 0; i < 3; ++i) {
        key.view.eye[i] = v[1 + static_cast<size_t>(i)];
        key.view.target[i] = v[4 + static_cast<size_t>(i)];
        // kMaxShotCoordinate is 1e7 metres, which is the 10000 km in the message.
        if (std::fabs(key.view.eye[i]) > kMaxShotCoordinate || std::fabs(key.view.target[i]) > kMaxShotCoordinate)
            return "a coordinate lies more than 10000 km from the survey's origin";
    }
    key.view.fovY = v[7];
    if (!(key.view.fovY > 0.0 && key.view.fovY < 180.0))
        return "the field of view must be more than 0 and less than 180 degrees";
    const double* e = key.view.eye;
    const double* t = key.view.target;
    // A target equal to the eye gives no look direction.
    if (e[0] == t[0] && e[1] == t[1] && e[2] == t[2]) return "the target is where the camera is: nothing to look at";
    return {};
}

std::string FixedText(double value)
{
    char text[64];
    // Six decimals keep microseconds and micrometres; values inside the parse bounds fit the
    // 64-character buffer.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// One quantity's value at each keyframe, and its slope there: Catmull-Rom's
// (the chord through the neighbours, over time), zero at the ends so the
// move starts and ends at rest, and zero or clipped where a larger one
// would carry the camera past a keyframe (at most three times either
// neighbouring chord's slope keeps each stretch monotone).
double Slope(const double* values, const double* times, size_t count, size_t i)
{
    // The first and last index of the window passed in get zero slope; ShotAt passes windows whose
    // edges fall only on the first or last keyframe.
    if (i == 0 || i + 1 >= count) return 0.0;
    const double before = (values[i] - values[i - 1]) / (times[i] - times[i - 1]);
    const double after = (values[i + 1] - values[i]) / (times[i + 1] - times[i]);
    // A sign change or a flat side marks a local extreme, and zero slope keeps the curve from
    // overshooting it.
    if (before * after <= 0.0) return 0.0;
    const double chord = (values[i + 1] - values[i - 1]) / (times[i + 1] - times[i - 1]);
    const double limit = 3.0 * std::min(std::fabs(before), std::fabs(after));
    // For values 0, 1, 10 at times 0, 1, 2: before 1, after 9, chord 5 and limit 3, so the slope
    // is 3.
    return std::clamp(chord, -limit, limit);
}

constexpr size_t kQuantities = 7;

std::array<double, kQuantities> Quantities(const ShotView& view)
{
    return {view.eye[0], view.eye[1], view.eye[2], view.target[0], view.target[1], view.target[2], view.fovY};
}

ShotView ViewOf(const std::array<double, kQuantities>& q)
{
    ShotView view;
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = q[static_cast<size_t>(i)];
        view.target[i] = q[3 + static_cast<size_t>(i)];
    }
    view.fovY = q[6];
    return view;
}

}  // namespace

// Each key is checked before it is appended, so the keys keep strictly increasing times.
bool ParseCameraShots(std::string_view text, CameraShots& shots, std::string& error)
{
    shots.keys.clear();
    // The size is refused before any line is split, which bounds the work.
    if (text.size() > kMaxShotFileBytes) {
        error = "larger than " + std::to_string(kMaxShotFileBytes) + " bytes: not a shot file";
        return false;
    }
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // A last line with no newline is still read, and a trailing newline adds no empty line.
        text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        // The count is checked before the line is parsed, so the error names the first keyframe
        // line past the limit.
        if (shots.keys.size() >= kMaxShotKeys) {
            error = AtLine(lineNumber, "more than " + std::to_string(kMaxShotKeys) + " keyframes");
            return false;
        }
        ShotKey key;
        const std::string problem = ParseKey(words, key);
        if (!problem.empty()) {
            error = AtLine(lineNumber, problem);
            return false;
        }
        // Equal times are refused as well, so h in ShotAt is never zero.
        if (!shots.keys.empty() && key.seconds <= shots.keys.back().seconds) {
            error = AtLine(lineNumber, "the time " + FixedText(key.seconds) + " s is not after the keyframe before (" +
                                           FixedText(shots.keys.back().seconds) + " s): times must increase");
            return false;
        }
        shots.keys.push_back(key);
    }
    if (shots.keys.empty()) {
        error = "no keyframe: each line wants " + std::string(kFieldNames);
        return false;
    }
    return true;
}

bool ReadCameraShotsFile(const std::string& path, CameraShots& shots, std::string& error)
{
    // Errors other than a missing file share one message, because the state does not say which of
    // them happened.
    const FileContents file = ReadSmallFile(path, kMaxShotFileBytes);
    if (file.state == FileContents::State::Missing) {
        error = path + ": no such file";
        return false;
    }
    if (file.state != FileContents::State::Read) {
        error = path + ": cannot be read (not a regular file, no permission, or larger than " +
                std::to_string(kMaxShotFileBytes) + " bytes)";
        return false;
    }
    std::string why;
    if (!ParseCameraShots(file.bytes, shots, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

std::string FormatCameraShots(const CameraShots& shots)
{
    // The heading starts with '#', so the parser skips it when the text is read back.
    std::string text = "# time  camera x y z  target x y z  field of view (seconds, metres in the local frame, degrees)\n";
    for (const ShotKey& key : shots.keys) {
        text += FixedText(key.seconds);
        for (double v : Quantities(key.view)) text += " " + FixedText(v);
        text += "\n";
    }
    return text;
}

// An empty set of shots gives 0.
double ShotsEnd(const CameraShots& shots) { return shots.keys.empty() ? 0.0 : shots.keys.back().seconds; }

ShotView ShotAt(const CameraShots& shots, double seconds)
{
    const std::vector<ShotKey>& keys = shots.keys;
    if (keys.empty()) return {};
    // The negated comparison also sends NaN to the first keyframe.
    if (!(seconds > keys.front().seconds)) return keys.front().view;
    if (seconds >= keys.back().seconds) return keys.back().view;
    // The stretch k .. k+1 holding `seconds`, and its neighbours for the slopes.
    const auto after = std::upper_bound(keys.begin(), keys.end(), seconds,
                                        [](double s, const ShotKey& key) { return s < key.seconds; });
    // upper_bound finds the first key later than seconds; because seconds lies strictly inside the
    // range, k runs from 0 to size-2, so k+1 exists.
    const size_t k = static_cast<size_t>(after - keys.begin()) - 1;
    const size_t from = k > 0 ? k - 1 : 0;
    // The window holds at most four keys (k-1 to k+2), which fits times[4].
    const size_t to = std::min(k + 3, keys.size());
    const size_t count = to - from;
    double times[4];
    for (size_t j = 0; j < count; ++j) times[j] = keys[from + j].seconds;
    // The stretch's start among the neighbours; the neighbours end where
    // the keyframes do, so the move's ends are theirs and rest there.
    const size_t a = k - from;

    const double h = times[a + 1] - times[a];
    // s lies in (0,1); at s=0 the basis gives values[a] exactly. At s=0.5 the weights are
    // h00=h01=0.5, h10=0.125 and h11=-0.125.
    const double s = (seconds - times[a]) / h;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;

    std::array<double, kQuantities> out{};
    for (size_t q = 0; q < kQuantities; ++q) {
        double values[4];
        for (size_t j = 0; j < count; ++j) values[j] = Quantities(keys[from + j].view)[q];
        const double m0 = Slope(values, times, count, a);
        const double m1 = Slope(values, times, count, a + 1);
        // The slopes are per second, so multiplying by h turns them into the tangent over the unit
        // parameter s.
        out[q] = h00 * values[a] + h10 * h * m0 + h01 * values[a + 1] + h11 * h * m1;
    }
    return ViewOf(out);
}

void ApplyShotView(const ShotView& view, OrbitCamera& camera)
{
    const double look[3] = {view.target[0] - view.eye[0], view.target[1] - view.eye[1], view.target[2] - view.eye[2]};
    const double across = std::hypot(look[0], look[1]);
    const double length = std::hypot(across, look[2]);
    // A look direction whose horizontal part is at most 1e-9 of its length counts as vertical,
    // because z-up would be parallel to it.
    const bool vertical = across <= 1e-9 * length;
    for (int i = 0; i < 3; ++i) {
        camera.lookEye[i] = view.eye[i];
        camera.lookCenter[i] = view.target[i];
        camera.lookUp[i] = vertical ? (i == 1 ? 1.0 : 0.0) : (i == 2 ? 1.0 : 0.0);
        // The orbit target is moved onto the shot's target as well.
        camera.target[i] = view.target[i];
    }
    camera.fovY = view.fovY;
}

ShotView ShotViewOfCamera(const OrbitCamera& camera)
{
    // ComputeLookAt runs on a copy so the const camera passed in stays unchanged.
    OrbitCamera looked = camera;
    ComputeLookAt(looked);
    ShotView view;
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = looked.lookEye[i];
        view.target[i] = looked.lookCenter[i];
    }
    view.fovY = camera.fovY;
    return view;
}

}  // namespace oxv
