// The camera layer with the synthetic system: discovery and access by
// position, frames on the main queue with their padded rows and pattern,
// late frames dropped, stills scripted or at the still size, stop; and the
// V4L2 system's refusal of configured paths that are no video nodes.

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/media/CameraSystem.h"
#include "platform/media/SyntheticCameraSystem.h"
#include "platform/media/V4L2CameraSystem.h"

namespace {

using plat::media::CameraAuthorization;
using plat::media::CameraFrame;
using plat::media::CameraPosition;
using plat::media::SyntheticCameraSystem;

// Both overrides copy what they are handed, so a test can look at a frame after the queue has run
// and the callback has returned.
class RecordingCamera : public plat::media::CameraDelegate {
 public:
  void cameraFrame(const CameraFrame& frame) override { frames.push_back(frame); }
  void cameraStill(const CameraFrame& still) override { stills.push_back(still); }
  std::vector<CameraFrame> frames;
  std::vector<CameraFrame> stills;
};

// The tests run the main queue by hand. Between deliverFrame() and this call a frame is only
// waiting, and that is what lets them check queueing and dropping.
void runMainQueue() {
  plat::RunLoop::main().runPending();
}

}  // namespace

TEST(Camera, PositionsAnswerPresenceAndAccess) {
  // Presence and access are separate answers. A denied camera is still there (has is true), while
  // a position without a camera reports Denied as well.
  struct Case {
    std::string name;
    SyntheticCameraSystem::Settings settings;
    CameraPosition position;
    bool has;
    CameraAuthorization access;
  };
  SyntheticCameraSystem::Settings backOnly;
  backOnly.front = false;
  SyntheticCameraSystem::Settings denied;
  denied.denied = true;
  const std::vector<Case> cases{
      {"back", {}, CameraPosition::Back, true, CameraAuthorization::Authorized},
      {"front", {}, CameraPosition::Front, true, CameraAuthorization::Authorized},
      {"no front", backOnly, CameraPosition::Front, false, CameraAuthorization::Denied},
      {"denied", denied, CameraPosition::Back, true, CameraAuthorization::Denied},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto system = std::make_shared<SyntheticCameraSystem>(each.settings);
    EXPECT_EQ(system->hasCamera(each.position), each.has);
    EXPECT_EQ(system->authorization(each.position), each.access);
    // open() must give a camera exactly when access is Authorized, so a missing camera and a
    // refused one both end in null.
    EXPECT_EQ(system->open(each.position) != nullptr, each.access == CameraAuthorization::Authorized);
  }
}

TEST(Camera, FramesReachTheDelegateOnTheMainQueueWithTheirPaddedRows) {
  auto system = std::make_shared<SyntheticCameraSystem>();
  auto camera = system->open(CameraPosition::Back);
  ASSERT_TRUE(camera);
  auto delegate = std::make_shared<RecordingCamera>();
  // deliverFrame() returns how many started cameras took the frame, so an open camera that was not
  // started counts as 0.
  EXPECT_EQ(system->deliverFrame(), 0) << "not started";
  camera->start(delegate);
  // The second start with the same delegate must not list the camera again; if it did, the next
  // deliverFrame() would return 2.
  camera->start(delegate);
  EXPECT_EQ(system->deliverFrame(), 1) << "started once";
  EXPECT_TRUE(delegate->frames.empty()) << "only on the main queue";
  runMainQueue();
  ASSERT_EQ(delegate->frames.size(), 1u);
  const CameraFrame& frame = delegate->frames[0];
  const auto& settings = system->settings();
  ASSERT_TRUE(frame.valid());
  // A row is four bytes per pixel plus the padding, so code that walks the rows must step by
  // bytesPerRow and not by width * 4.
  EXPECT_EQ(frame.bytesPerRow, settings.width * 4 + settings.rowPadding);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {47, 0}, {0, 35}, {20, 10}, {47, 35}}) {
    const uint8_t* p = frame.pixel(x, y);
    EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}),
              SyntheticCameraSystem::patternPixel(x, y, settings.width, settings.height))
        << x << "," << y;
  }
  // Red sits at index 2 of the four bytes, so the picture is not in RGBA order.
  EXPECT_EQ(frame.pixel(0, 0)[2], 255) << "the top-left block is red";
  EXPECT_EQ(frame.pixel(47, 35)[2], 40);
  // Offset width * 4 is the first byte after the pixels of row 0. With a width of 48, for example,
  // it would be byte 192.
  EXPECT_EQ(frame.bytes->at(size_t(settings.width * 4)), 0x7f) << "padding is no picture";
}

TEST(Camera, ALateFrameIsDroppedAndAStoppedCameraGetsNone) {
  auto system = std::make_shared<SyntheticCameraSystem>();
  auto camera = system->open(CameraPosition::Front);
  auto delegate = std::make_shared<RecordingCamera>();
  camera->start(delegate);
  // Three frames come in before the queue runs. The second replaces the first and the third
  // replaces the second, so the delegate sees one frame and not three.
  system->deliverFrame();
  system->deliverFrame();
  system->deliverFrame();
  runMainQueue();
  EXPECT_EQ(delegate->frames.size(), 1u) << "the waiting frame was replaced twice";
  camera->stop();
  EXPECT_EQ(system->deliverFrame(), 0);
  camera->start(delegate);
  EXPECT_EQ(system->deliverFrame(), 1) << "restarted, listed once";
  // This lets go of the test's only reference. The system must not keep the camera alive itself,
  // or the next delivery would still count it.
  camera.reset();
  EXPECT_EQ(system->deliverFrame(), 0) << "a released camera is gone";
  // The frame taken after the restart is still waiting although its camera is gone; running the
  // queue now must cope with that.
  runMainQueue();
}

TEST(Camera, StillsAreScriptedOrThePatternAtTheStillSize) {
  auto system = std::make_shared<SyntheticCameraSystem>();
  // One still is queued but two are captured. The first capture uses up the 8 by 6 picture and the
  // second falls back to the pattern at the still size.
  system->queueStill(SyntheticCameraSystem::pattern(8, 6, 0));
  auto camera = system->open(CameraPosition::Back);
  auto delegate = std::make_shared<RecordingCamera>();
  camera->start(delegate);
  camera->captureStill();
  // Both captures are made before the queue runs and both are answered: stills do not replace one
  // another as waiting frames do.
  camera->captureStill();
  runMainQueue();
  ASSERT_EQ(delegate->stills.size(), 2u);
  EXPECT_EQ(delegate->stills[0].width, 8) << "the scripted one first";
  EXPECT_EQ(delegate->stills[1].width, system->settings().stillWidth);
  EXPECT_EQ(delegate->stills[1].height, system->settings().stillHeight);
}

TEST(Camera, TheSystemCanBeReplacedAndConfiguredPathsMustBeVideoNodes) {
  auto synthetic = std::make_shared<SyntheticCameraSystem>();
  plat::media::CameraSystem::setCurrent(synthetic);
  EXPECT_EQ(plat::media::CameraSystem::current(), synthetic);
  plat::media::CameraSystem::setCurrent(nullptr);
  // Setting null does not leave the program without a system: current() answers with a V4L2 one
  // again, which also drops the synthetic system for later tests.
  EXPECT_TRUE(std::dynamic_pointer_cast<plat::media::V4L2CameraSystem>(plat::media::CameraSystem::current()));
  plat::media::V4L2CameraSystem v4l2;
  // Only /dev/video followed by a number will do. These fail for having no number, more path after
  // the number, a relative start or a letter in place of the number.
  for (const auto* path : {"/etc/passwd", "/dev/video", "/dev/video0/../sda", "../dev/video1", "/dev/videox"})
    EXPECT_FALSE(v4l2.setDevicePath(CameraPosition::Back, path)) << path;
  EXPECT_TRUE(v4l2.setDevicePath(CameraPosition::Front, "/dev/video7"));
  // What this finds depends on the machine, so the result is not checked; the call only has to
  // return.
  plat::media::V4L2CameraSystem::captureDevices();
}
