/*
 * Plays a small generated clip in the thumbnail view, with the driver's frames moving the time,
 * and checks that it repeats while looping is on and stops at its end otherwise.
 */
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include <memory>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/VideoPlayerView.h"
#include "screens/KPThumbPlayerView.h"
#include "support/EditorStateTest.h"

namespace {

class ThumbPlayerViewTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    clip = folder_.path() / "clip.avi";
    // Five frames at ten per second make a clip of half a second.
    cv::VideoWriter writer(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(32, 18));
    ASSERT_TRUE(writer.isOpened());
    for (int frame = 0; frame < 5; ++frame)
      writer.write(cv::Mat(18, 32, CV_8UC3, cv::Scalar::all(frame * 50)));
  }

  std::shared_ptr<plat::ui::VideoPlayerView> player() {
    auto made = plat::ui::View::make<plat::ui::VideoPlayerView>();
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(made->loadFile(clip));
    return made;
  }

  std::filesystem::path clip;
  plat::ui::HeadlessDriver driver{{.size = {320, 240}}};
};

}  // namespace

TEST_F(ThumbPlayerViewTest, TheClipStartsAgainAtEachEndWhileLooping) {
  auto thumb = plat::ui::View::make<KPThumbPlayerView>(plat::Rect{10, 10, 160, 90});
  driver.window().addSubview(thumb);
  thumb->startVideoFromBeginning();  // nothing to play yet
  thumb->setPlayer(player());
  // The player fills the view in the view's own coordinates, so its origin is 0, 0 and not 10, 10.
  EXPECT_EQ(thumb->player()->frame(), (plat::Rect{0, 0, 160, 90}));
  thumb->startLoop();
  thumb->startVideoFromBeginning();
  driver.advance(1.25);  // past two ends of the half-second clip
  EXPECT_TRUE(thumb->player()->isPlaying());
  EXPECT_LT(thumb->player()->currentTime(), 0.5);

  thumb->stopLoop();
  // Longer than the whole clip, so its end is reached wherever playback stood.
  driver.advance(1);
  EXPECT_FALSE(thumb->player()->isPlaying()) << "without the loop the clip stops at its end";
}
