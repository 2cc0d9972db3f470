// oxvtool record --shots on the demo survey: the replay seen through a
// producer's camera moves, and the flyover of the finished survey; the same
// files every run and every split, and refusals that write nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/OxvtoolRun.h"
#include "tests/support/PngRead.h"
#include "tests/tools/DemoSurveyTest.h"

namespace oxv {
namespace {

using test::RunOxvtool;
using test::RunResult;

// The demo survey lies within x -1050..1050, y -230..215, z 37..81 metres.
constexpr const char* kOverTheSurvey = "0 -1500 800 0 0 50 50";
constexpr const char* kAtTheSky = "0 0 2000 0 0 3000 40";  // straight up, where nothing is

std::set<int> FrameNumbers(const std::filesystem::path& folder)
{
    std::set<int> numbers;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        int n = 0;
        char tail[8] = {};
        const std::string name = e.path().filename().string();
        numbers.insert(std::sscanf(name.c_str(), "img%6d%7s", &n, tail) == 2 && std::string(tail) == ".png" ? n : -1);
    }
    return numbers;
}

std::map<std::string, std::vector<uint8_t>> FolderBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = test::ReadBytes(e.path().string());
    return files;
}

std::vector<uint8_t> Frame(const std::string& folder, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/img%06d.png", number);
    int w = 0, h = 0;
    return test::DecodePng(folder + name, w, h);
}

// Every pixel the background's: the camera saw nothing of the survey.
bool Blank(const std::vector<uint8_t>& rgb)
{
    for (size_t i = 3; i < rgb.size(); ++i)
        if (rgb[i] != rgb[i % 3]) return false;
    return !rgb.empty();
}

std::vector<int> Listed(const std::string& output)
{
    std::istringstream in(output);
    std::vector<int> numbers;
    for (int n; in >> n;) numbers.push_back(n);
    return numbers;
}

class OxvtoolShots : public test::DemoSurveyTest {
protected:
    // A shot file in the test's scratch folder.
    std::string Shots(const std::string& text)
    {
        const std::string path = out.File("shots" + std::to_string(++m_files) + ".txt");
        std::ofstream(path) << text;
        return path;
    }

private:
    int m_files = 0;
};

// The flyover: one frame every period from 0 to the last keyframe, the
// camera moving between them; byte-identical again and when split, and the
// plan names the files written.
TEST_F(OxvtoolShots, AFlyoverWritesTheSameFramesEveryRunAndEverySplit)
{
    const std::string shots = Shots(std::string("# a turn round the survey\n0 ") + kOverTheSurvey +
                                    "\n\n1.0 1500 0 800 0 0 50 40 # east of it\n");
    const std::string run = "record " + Survey() + " --size 96x64 --flyover --period 250 --shots " + shots;
    ASSERT_EQ(RunOxvtool(run + " --out " + out.File("a")).status, 0);
    ASSERT_EQ(RunOxvtool(run + " --out " + out.File("b")).status, 0);
    EXPECT_EQ(FrameNumbers(out.File("a")), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(FolderBytes(out.File("a")) == FolderBytes(out.File("b")));
    for (const char* range : {":2", "2:3", "3:"})
        ASSERT_EQ(RunOxvtool(run + " --out " + out.File("parts") + " --frames " + range).status, 0) << range;
    EXPECT_TRUE(FolderBytes(out.File("parts")) == FolderBytes(out.File("a")));

    EXPECT_EQ(Listed(RunOxvtool(run + " --list-frames").out), (std::vector<int>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(Listed(RunOxvtool(run + " --list-frames --frames 1:3").out), (std::vector<int>{5, 1, 2}));
    const int work = 20000 + 96 * 64 / 3;
    EXPECT_EQ(Listed(RunOxvtool(run + " --list-work --frames 4:").out), (std::vector<int>{5, 4, work, 1}));

    const std::vector<uint8_t> first = Frame(out.File("a"), 0), middle = Frame(out.File("a"), 2),
                               last = Frame(out.File("a"), 4);
    ASSERT_EQ(first.size(), 96u * 64u * 3u);
    EXPECT_FALSE(Blank(first));
    EXPECT_NE(first, middle);
    EXPECT_NE(middle, last);
    // --fps: 1/R apart; a keyframe at 1 s is reached by 25 frames a second on its 26th frame.
    EXPECT_EQ(Listed(RunOxvtool("record " + Survey() + " --flyover --fps 25 --list-frames --shots " + shots).out)[0],
              26);
}

// A camera that looks straight up sees nothing, one over the survey sees
// it: the pictures are the shots' and not the tracking camera's.
TEST_F(OxvtoolShots, TheShotsCameraIsThePicturesCamera)
{
    const std::string sky = Shots(std::string("0 ") + kAtTheSky + "\n");
    const std::string flyover = "record " + Survey() + " --size 96x64 --flyover --period 100 --shots ";
    ASSERT_EQ(RunOxvtool(flyover + sky + " --out " + out.File("sky")).status, 0);
    EXPECT_EQ(FrameNumbers(out.File("sky")), std::set<int>{0});
    EXPECT_TRUE(Blank(Frame(out.File("sky"), 0)));

    // The replay: 2 s of survey a frame, frame k showing (k + 1) x 2 s. The
    // camera holds the sky until 60 s, then comes down over the survey by 100 s.
    const std::string moves =
        Shots(std::string("0 ") + kAtTheSky + "\n60 " + kAtTheSky + "\n100 " + kOverTheSurvey + "\n");
    const std::string replay = "record " + Survey() + " --size 96x64 --speed 2000 --period 100 --frames 28:60";
    ASSERT_EQ(RunOxvtool(replay + " --shots " + moves + " --out " + out.File("shots")).status, 0);
    ASSERT_EQ(RunOxvtool(replay + " --out " + out.File("tracked")).status, 0);
    EXPECT_EQ(Listed(RunOxvtool(replay + " --list-frames").out),
              Listed(RunOxvtool(replay + " --list-frames --shots " + moves).out));
    EXPECT_EQ(FrameNumbers(out.File("shots")), FrameNumbers(out.File("tracked")));
    EXPECT_TRUE(Blank(Frame(out.File("shots"), 28))) << "58 s: still the sky";
    EXPECT_FALSE(Blank(Frame(out.File("tracked"), 28)));
    EXPECT_FALSE(Blank(Frame(out.File("shots"), 49))) << "100 s: over the survey";
    EXPECT_NE(Frame(out.File("shots"), 59), Frame(out.File("tracked"), 59));
}

TEST_F(OxvtoolShots, AFlyoverGoesIntoAVideoFrameByFrame)
{
    const std::string shots = Shots(std::string("0 ") + kOverTheSurvey + "\n0.5 1500 0 800 0 0 50 40\n");
    const RunResult r = RunOxvtool("record " + Survey() + " --size 96x64 --flyover --fps 10 --shots " + shots +
                                   " --video " + out.File("fly.mp4") + " --burn-in frame 2>&1 >/dev/null #");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("oxvtool: 6 frames encoded into " + out.File("fly.mp4")), std::string::npos) << r.out;
}

// Option clashes are usage errors (2) and a bad shot file failed work (1),
// each with its reason; nothing is written.
TEST_F(OxvtoolShots, ClashingOptionsAndBadShotFilesWriteNothing)
{
    const std::string good = Shots(std::string("0 ") + kOverTheSurvey + "\n");
    const std::string bad = Shots(std::string("0 ") + kOverTheSurvey + "\n1 0 0 nan 0 0 0 30\n");
    const std::string target = out.File("frames");
    const std::string run = "record " + Survey() + " --size 64x48 --out " + target;
    const struct {
        std::string options;
        int status;
        std::string says;
    } cases[] = {
        {" --shots " + good + " --fpv " + out.Path().string(), 2, "--shots and --fpv both choose the camera"},
        {" --shots " + good + " --track 0 --pan-rate 5", 2, "which --track, --pan-rate would move"},
        {" --shots " + good + " --auto 1", 2, "--auto"},
        {" --flyover", 2, "--flyover wants --shots FILE"},
        {" --flyover --shots " + good + " --speed 50", 2, "--flyover plays no replay"},
        {" --shots " + bad, 1, "--shots " + bad + ": line 2: \"nan\" is not a finite number"},
        {" --flyover --shots " + out.File("none.txt"), 1, "no such file"},
        {" --flyover --shots " + out.Path().string(), 1, "cannot be read"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunOxvtool(run + c.options + " 2>&1 >/dev/null #");
        EXPECT_EQ(r.status, c.status) << c.options;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.options;
    }
}

}  // namespace
}  // namespace oxv
