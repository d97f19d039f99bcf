// The camera side of Camera Fill: the fitting's corners for every case and
// camera (a 3 : 4 frame on a square target) and its crop windows, the case
// per orientation, and the camera pass drawing a synthetic frame (padded
// rows) and still as the fitting says, against its CPU reference.

#include <gtest/gtest.h>

#include "CameraReference.h"
#include "effects/stylise/KPCameraFitting.h"
#include "effects/stylise/KPCameraPass.h"
#include "effects/stylise/KPCameraTextureCache.h"
#include "gpu/KPMetalImage.h"
#include "platform/media/SyntheticCameraSystem.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"

namespace {

using Coordinates = KPCameraFitting::Coordinates;
using plat::media::SyntheticCameraSystem;

void expectCorners(const Coordinates& got, const Coordinates& want) {
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "coordinate " << i;
}

class CameraPassTest : public EditorStateTest {};

}  // namespace

// The frame of 3 × 4 after turning on a square target: u 0.125..0.875,
// v 0..1 in every case; the corners as the case and the camera turn them.
TEST(CameraFitting, CornersOfEachCaseAndCameraOnASquareTarget) {
  struct Case {
    KPCameraCase orientation;
    int position;
    Coordinates corners;  // TL, TR, BL, BR
  };
  const std::vector<Case> cases{
      {KPCameraCase::P, 1, {0.125f, 1, 0.125f, 0, 0.875f, 1, 0.875f, 0}},
      {KPCameraCase::P, 2, {0.125f, 0, 0.125f, 1, 0.875f, 0, 0.875f, 1}},
      {KPCameraCase::U, 1, {0.875f, 0, 0.875f, 1, 0.125f, 0, 0.125f, 1}},
      {KPCameraCase::U, 2, {0.875f, 1, 0.875f, 0, 0.125f, 1, 0.125f, 0}},
      {KPCameraCase::X, 1, {0.125f, 0, 0.875f, 0, 0.125f, 1, 0.875f, 1}},
      {KPCameraCase::X, 2, {0.125f, 1, 0.875f, 1, 0.125f, 0, 0.875f, 0}},
      {KPCameraCase::Y, 1, {0.875f, 1, 0.125f, 1, 0.875f, 0, 0.125f, 0}},
      {KPCameraCase::Y, 2, {0.875f, 0, 0.125f, 0, 0.875f, 1, 0.125f, 1}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(int(each.orientation) * 10 + each.position);
    expectCorners(KPCameraFitting::live({1, 1}, {3, 4}, each.position, each.orientation), each.corners);
  }
}

TEST(CameraFitting, CropWindowsFollowTheAspects) {
  // Portrait on a wide target: u 0.3125..0.6875 across the full v.
  expectCorners(KPCameraFitting::live({2, 1}, {3, 4}, 1, KPCameraCase::P),
                {0.3125f, 1, 0.3125f, 0, 0.6875f, 1, 0.6875f, 0});
  // Landscape frame of the same shape as the target: the whole picture, upright.
  expectCorners(KPCameraFitting::live({4, 3}, {3, 4}, 1, KPCameraCase::X), {0, 0, 1, 0, 0, 1, 1, 1});
  // A landscape frame on a tall target: u crops.
  expectCorners(KPCameraFitting::live({1, 2}, {3, 4}, 1, KPCameraCase::X),
                {0.3125f, 0, 0.6875f, 0, 0.3125f, 1, 0.6875f, 1});
  // Stills upright: 4 : 3 on a square crops u, on a 2 : 1 target crops v.
  expectCorners(KPCameraFitting::still({1, 1}, {4, 3}, 1), {0.125f, 0, 0.875f, 0, 0.125f, 1, 0.875f, 1});
  const float b = float(4.0 / 3.0 * 0.5 / 2.0);
  expectCorners(KPCameraFitting::still({2, 1}, {4, 3}, 1),
                {0, 0.5f - b, 1, 0.5f - b, 0, 0.5f + b, 1, 0.5f + b});
  // The front still mirrored.
  expectCorners(KPCameraFitting::still({1, 1}, {4, 3}, 2), {0.875f, 0, 0.125f, 0, 0.875f, 1, 0.125f, 1});
}

TEST(CameraFitting, TheCaseComesFromTheOrientation) {
  struct Case {
    bool phone;
    int app;
    int statusBar;
    std::optional<KPCameraCase> expected;
  };
  const std::vector<Case> cases{
      {true, 1, 3, KPCameraCase::P},  {true, 3, 1, KPCameraCase::X},  {true, 4, 1, KPCameraCase::Y},
      {true, 2, 1, KPCameraCase::P},  {true, 2, 2, KPCameraCase::U},  {true, 2, 3, KPCameraCase::Y},
      {true, 2, 4, KPCameraCase::X},  {false, 1, 3, KPCameraCase::X}, {false, 3, 4, KPCameraCase::Y},
      {false, 0, 1, KPCameraCase::P}, {false, 0, 2, KPCameraCase::U}, {false, 0, 5, std::nullopt},
  };
  for (const auto& each : cases)
    EXPECT_EQ(KPCameraFitting::caseFor(each.phone, each.app, each.statusBar), each.expected)
        << each.phone << " " << each.app << " " << each.statusBar;
  EXPECT_EQ(KPCameraFitting::statusBarOrientationForScreen({1366, 1024}), 3) << "landscape";
  EXPECT_EQ(KPCameraFitting::statusBarOrientationForScreen({375, 667}), 1) << "portrait";
}

// A landscape desktop's webcam frame with padded rows, on a target of its
// own size: the back camera upright pixel for pixel, the front camera
// mirrored as the landscape case's table turns it (top for bottom).
// Read with the padded row length as the width, it would be stretched.
TEST_F(CameraPassTest, APaddedLiveFrameIsDrawnAtItsOwnWidth) {
  const auto frame = SyntheticCameraSystem::pattern(48, 36, 16);
  KPCameraTextureCache cache;
  const auto camera = cache.imageForFrame(frame);
  ASSERT_TRUE(camera);
  const auto layer = testsupport::paintedImage(48, 36, [](int, int) {
    return testsupport::Rgba{9, 9, 9, 255};
  });
  const auto target = KPMetalImage::createWithSizeAndUsage({48, 36}, KPMetalImage::kReadWriteRenderUsage);
  KPCameraPass pass;
  ASSERT_TRUE(pass.hasPipeline());
  for (const int position : {1, 2}) {
    SCOPED_TRACE(position);
    pass.drawMetalTexture({camera, {36, 48}, layer, target, false, position, KPCameraCase::X});
    pass.waitUntilDrawn();
    const auto got = testsupport::pixelsOf(target);
    std::vector<camref::Rgba> want;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x) {
        const auto p = SyntheticCameraSystem::patternPixel(x, position == 1 ? y : 35 - y, 48, 36);
        want.push_back({p[2], p[1], p[0], 255});
      }
    EXPECT_EQ(camref::differing(got, want, 1), 0);
  }
  EXPECT_EQ(cache.uploads(), 1);
}

TEST_F(CameraPassTest, StillsAndTurnedFramesFollowTheReference) {
  const auto still = SyntheticCameraSystem::pattern(96, 72, 8);
  const auto frame = SyntheticCameraSystem::pattern(48, 36, 16);
  KPCameraTextureCache stillCache, frameCache;
  const auto layer = testsupport::paintedImage(24, 24, [](int x, int) {
    return testsupport::Rgba{9, 9, 9, uint8_t(x < 12 ? 255 : 100)};
  });
  const auto target = KPMetalImage::createWithSizeAndUsage({24, 24}, KPMetalImage::kReadWriteRenderUsage);
  KPCameraPass pass;
  struct Case {
    std::string name;
    bool isStill;
    int position;
    KPCameraCase orientation;
  };
  for (const auto& each : std::vector<Case>{{"still back", true, 1, KPCameraCase::P},
                                            {"still front", true, 2, KPCameraCase::P},
                                            {"portrait back", false, 1, KPCameraCase::P},
                                            {"upside down front", false, 2, KPCameraCase::U},
                                            {"landscape Y back", false, 1, KPCameraCase::Y}}) {
    SCOPED_TRACE(each.name);
    const auto& source = each.isStill ? still : frame;
    const auto camera = (each.isStill ? stillCache : frameCache).imageForFrame(source);
    const plat::Size size = each.isStill ? plat::Size{96, 72} : plat::Size{36, 48};
    pass.drawMetalTexture({camera, size, layer, target, each.isStill, each.position, each.orientation});
    pass.waitUntilDrawn();
    const auto got = testsupport::pixelsOf(target);
    auto want = camref::draw(source, pass.cameraCoordinates(), 24, 24);
    for (int i = 0; i < 24 * 24; ++i) want[size_t(i)][3] = i % 24 < 12 ? 255 : 100;
    EXPECT_EQ(camref::differing(got, want), 0) << "the layer's alpha, the camera's colour";
  }
  pass.drawMetalTexture({stillCache.imageForFrame(still), {96, 72}, layer, target, false, 1, std::nullopt});
  EXPECT_EQ(pass.cameraCoordinates(), KPCameraFitting::live({24, 24}, {36, 48}, 1, KPCameraCase::Y))
      << "no case: the last coordinates stay";
  pass.waitUntilDrawn();
}
