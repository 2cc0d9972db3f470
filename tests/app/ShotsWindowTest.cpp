// View > Shots under a private X server: keyframes taken from the view's
// camera and saved as a shot file, and the preview that moves the picture
// through them and gives the view its own camera back.

#include <cstdlib>
#include <fstream>

#include "app/ShotCommands.h"
#include "tests/app/AppWindowFixture.h"

namespace oxv {
namespace {

namespace cmd = oxv::cmd;

// Pictures of the same camera drawn two ways light nearly the same pixels.
void ExpectAlike(int lit, int expected) { EXPECT_NEAR(lit, expected, expected / 50 + 10); }

TEST_F(AppWindowTest, ShotsKeepTheViewsCamerasAndPreviewThemInTheWindow)
{
    const std::string file = s_dir->File("shots.oxv");
    WriteField(file, true);
    ASSERT_TRUE(s_app->OpenDocumentFile(file));
    ShotCommands& shots = Frame()->Shots();
    std::string error;
    // A known start: one keyframe from a file, which Open replaces with its own.
    const std::string start = s_dir->File("start.txt");
    std::ofstream(start) << "0 0 0 100 1 0 0 30\n";
    ASSERT_TRUE(shots.OpenFrom(start, error)) << error;
    const std::string bad = s_dir->File("bad.txt");
    std::ofstream(bad) << "0 0 0 100 1 0 0 30\n0 0 0 100 1 0 0 30\n";
    EXPECT_FALSE(shots.OpenFrom(bad, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    ASSERT_EQ(shots.Shots().keys.size(), 1u);

    const Picture near = Screen();
    ASSERT_GT(near.Lit(), 1000);
    Command(cmd::kShotsAddKeyframe);
    Wheel(-1200);
    const Picture far = Screen();
    ASSERT_GT(std::abs(far.Lit() - near.Lit()), near.Lit() / 10) << "the wheel moved the camera";
    Command(cmd::kShotsAddKeyframe);
    ASSERT_EQ(shots.Shots().keys.size(), 3u);
    EXPECT_EQ(shots.Shots().keys[1].seconds, kShotKeyframeSpacingSeconds);
    EXPECT_EQ(shots.Shots().keys[2].seconds, 2 * kShotKeyframeSpacingSeconds);

    // Saved, the file reads back as the same keyframes.
    const std::string saved = s_dir->File("saved.txt");
    ASSERT_TRUE(shots.SaveTo(saved, error)) << error;
    CameraShots back;
    ASSERT_TRUE(ReadCameraShotsFile(saved, back, error)) << error;
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_NEAR(back.keys[1].view.eye[2], shots.Shots().keys[1].view.eye[2], 1e-6);

    // The preview shows each keyframe's picture; stopped, the orbit camera's.
    EXPECT_TRUE(Item(cmd::kShotsPreview).enabled);
    Command(cmd::kShotsPreview);
    EXPECT_TRUE(shots.Previewing());
    EXPECT_TRUE(Item(cmd::kShotsPreview).checked);
    EXPECT_FALSE(Item(cmd::kShotsAddKeyframe).enabled);
    shots.ShowPreviewAt(kShotKeyframeSpacingSeconds);
    ExpectAlike(Screen().Lit(), near.Lit());
    shots.ShowPreviewAt(2 * kShotKeyframeSpacingSeconds);
    ExpectAlike(Screen().Lit(), far.Lit());
    Command(cmd::kShotsPreview);
    EXPECT_FALSE(shots.Previewing());
    EXPECT_EQ(Screen().rgb, far.rgb);

    // A short move ends its preview by itself, and the view has its own camera back.
    const std::string quick = s_dir->File("quick.txt");
    std::ofstream(quick) << "0 0 0 100 1 0 0 30\n0.2 0 0 150 1 0 0 30\n";
    ASSERT_TRUE(shots.OpenFrom(quick, error)) << error;
    ASSERT_TRUE(shots.StartPreview());
    EXPECT_TRUE(PumpUntil([&shots] { return !shots.Previewing(); }, 3000));
    EXPECT_FALSE(Item(cmd::kShotsPreview).checked);
    EXPECT_EQ(Screen().rgb, far.rgb);
}

}  // namespace
}  // namespace oxv
