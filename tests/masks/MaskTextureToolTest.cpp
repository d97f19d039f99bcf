// The texture mask tool: its placement from the frame's corners and back
// (also on a turned layer), the centred fit of a new picture, and a picture
// placed through the editor state, moved, pinched and accepted at full
// resolution through the mask view.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "masks/KPMaskSettings.h"
#include "masks/KPMaskTexture.h"
#include "masks/MaskFigureFixture.h"

namespace {

using namespace masktest;

constexpr int kPictureWidth = 2048;
constexpr int kPictureHeight = 1024;

// Dark on the picture's left half (removes), light on the right (keeps).
std::shared_ptr<KPMetalImage> halfDarkPicture() {
  return makeImage(kPictureWidth, kPictureHeight, [](int x, int) {
    const uint8_t v = x < kPictureWidth / 2 ? 0 : 255;
    return Rgba{v, v, v, 255};
  });
}

class MaskTextureToolTest : public MaskFigureFixture {
 protected:
  std::shared_ptr<KPMaskTexture> placePicture(const std::shared_ptr<KPMetalImage>& picture) {
    auto tool = std::make_shared<KPMaskTexture>();
    appData_->setMaskImageMask(picture);
    useTool(tool);
    return tool;
  }
  static void expectPlacement(const oZBlendInfo& actual, const oZBlendInfo& expected,
                              const std::string& what) {
    EXPECT_NEAR(actual.scale.width, expected.scale.width, 1e-4) << what;
    EXPECT_NEAR(actual.scale.height, expected.scale.height, 1e-4) << what;
    EXPECT_NEAR(actual.offset.x, expected.offset.x, 1e-4) << what;
    EXPECT_NEAR(actual.offset.y, expected.offset.y, 1e-4) << what;
    EXPECT_NEAR(actual.angle, expected.angle, 1e-4) << what;
  }
  // Where the placed picture's layer fraction lands: inside, and on which half.
  static int expectedAlpha(const oZBlendInfo& info, int x, int y, bool& nearEdge) {
    const double fx = (x + 0.5) / kWidth, fy = (y + 0.5) / kHeight;
    const double left = 1 - info.offset.x - info.scale.width, top = 1 - info.offset.y - info.scale.height;
    const double u = (fx - left) / info.scale.width, v = (fy - top) / info.scale.height;
    const double mu = 3.0 / (kWidth * info.scale.width), mv = 3.0 / (kHeight * info.scale.height);
    nearEdge = std::abs(u) < mu || std::abs(u - 1) < mu || std::abs(u - 0.5) < mu || std::abs(v) < mv ||
               std::abs(v - 1) < mv;
    if (u < 0 || u > 1 || v < 0 || v > 1) return kLayerAlpha;
    return u < 0.5 ? 0 : kLayerAlpha;
  }
};

TEST_F(MaskTextureToolTest, PlacementSurvivesTheFrameAndBackAlsoOnATurnedLayer) {
  oZBlendInfo turned = oZBlendInfoMakeDefault();
  turned.scale = {0.6, 0.7};
  turned.offset = {0.2, 0.1};
  turned.angle = 0.4f;
  for (const oZBlendInfo& layerPlacement : {oZBlendInfoMakeDefault(), turned}) {
    layer_->setBlendInfo(layerPlacement);
    for (const float angle : {0.0f, 0.5f, -1.2f, float(std::numbers::pi / 2)}) {
      oZBlendInfo placement = oZBlendInfoMakeDefault();
      placement.scale = {0.5, 0.3};
      placement.offset = {0.1, 0.25};
      placement.angle = angle;
      const auto corners = KPMaskTexture::verticesFromBlendInfo(placement);
      expectPlacement(
          KPMaskTexture::getBlendInfoFromVertices(corners), placement,
          "angle " + std::to_string(angle) + " layer turn " + std::to_string(layerPlacement.angle));
    }
  }
}

TEST_F(MaskTextureToolTest, PictureIsPlacedMovedPinchedAndAcceptedAtFullResolution) {
  const auto tool = placePicture(halfDarkPicture());
  EXPECT_EQ(tool->imageAdded(), 1);
  EXPECT_FALSE(appData_->maskImageMask()) << "the slot is taken";
  EXPECT_EQ(tool->sourceImage()->size(), (plat::Size{1024, 512})) << "the preview works on a copy";
  EXPECT_TRUE(maskView_->isGestureEnabled());
  // Twice as wide as tall in a 4:3 layer: full width, centred vertically.
  oZBlendInfo fit = oZBlendInfoMakeDefault();
  fit.scale = {1, (4.0 / 3) / 2};
  fit.offset = {0, (1 - (4.0 / 3) / 2) / 2};
  expectPlacement(tool->blendInfo(), fit, "centred fit");
  screenshot("texture_overlay");

  // One finger away from the grips moves it; two fingers scale it.
  drag({view({0.3, 0.5}), view({0.25, 0.5}), view({0.2, 0.5})});
  EXPECT_NEAR(tool->blendInfo().offset.x, 0.1, 1e-4);
  const plat::Size before = tool->blendInfo().scale;
  driver_->pinch(view({0.4, 0.5}), 80, 64);
  tick();
  EXPECT_NEAR(tool->blendInfo().scale.width / before.width, 0.8, 0.03);
  EXPECT_NEAR(tool->blendInfo().scale.height / before.height, 0.8, 0.03);
  screenshot("texture_moved");

  const oZBlendInfo placed = tool->blendInfo();
  const auto preview = tool->renderTarget();
  tool->buttonPressed(1);
  EXPECT_NE(appData_->maskTarget(), preview) << "drawn again from the original picture";
  EXPECT_EQ(tool->imageAdded(), 0);
  EXPECT_FALSE(tool->sourceImage());
  EXPECT_EQ(appData_->maskTarget()->size(), layer_->image()->size());
  EXPECT_EQ(history_->undoHead(), 1);
  const auto alpha = layerAlpha();
  int compared = 0;
  for (int y = 0; y < kHeight; y += 2) {
    for (int x = 0; x < kWidth; x += 2) {
      bool nearEdge = false;
      const int expected = expectedAlpha(placed, x, y, nearEdge);
      if (nearEdge) continue;
      ASSERT_NEAR(at(alpha, x, y), expected, 2) << x << ", " << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, kWidth * kHeight / 5);
  screenshot("texture_accepted");
}

TEST_F(MaskTextureToolTest, InvertedPictureRemovesEverythingOutsideTheFrame) {
  appData_->maskSettings()->setImageInvertColors(true);
  const auto tool = placePicture(halfDarkPicture());
  tool->applyFloatingMask();
  const auto alpha = layerAlpha();
  EXPECT_EQ(at(alpha, 200, 10), 0) << "above the frame";
  EXPECT_EQ(at(alpha, 100, 150), kLayerAlpha) << "the dark half keeps the layer when inverted";
  EXPECT_EQ(at(alpha, 300, 150), 0);
}

TEST_F(MaskTextureToolTest, GripsSizeTurnAndTapAsTheyShould) {
  const auto tool = placePicture(halfDarkPicture());
  auto corners = KPMaskTexture::verticesFromBlendInfo(tool->blendInfo());
  // A tap on the top-left grip turns the picture a quarter.
  tap(corners[0]);
  EXPECT_NEAR(tool->blendInfo().angle, std::numbers::pi / 2, 1e-5);
  settle(0.5);
  oZBlendInfo box = oZBlendInfoMakeDefault();
  box.scale = {0.5, 0.5};
  box.offset = {0.25, 0.25};
  tool->setBlendInfo(box);
  // Grip 3 dragged inwards past the opposite corner of a 200 x 150 frame:
  // the dominant side stops at 10 points and the other follows the
  // proportions.
  corners = KPMaskTexture::verticesFromBlendInfo(tool->blendInfo());
  ASSERT_NEAR(corners[2].x, 300, 1e-3) << "the placement is kept in single precision";
  drag({corners[2], {105, 215}, {20, 205}});
  corners = KPMaskTexture::verticesFromBlendInfo(tool->blendInfo());
  EXPECT_NEAR(corners[1].x - corners[0].x, KPMaskTexture::kMinSize, 1e-3);
  EXPECT_NEAR(corners[3].y - corners[0].y, KPMaskTexture::kMinSize * 0.75, 1e-3);
  EXPECT_NEAR(corners[0].x, 100, 1e-3) << "the top-left corner stays";

  // A tap away from the grips flips the gesture mode 0.2 s later; a second
  // tap at once makes it a double tap that only points at the accept button.
  settle(0.5);
  tap({50, 50});
  EXPECT_TRUE(tool->hasPendingSingleTap());
  settle(0.25);
  EXPECT_FALSE(maskView_->isGestureEnabled());
  tap({50, 50});
  settle(0.05);
  tap({52, 50});
  settle(0.3);
  EXPECT_EQ(host_->highlights, 1);
  EXPECT_FALSE(maskView_->isGestureEnabled());
}

}  // namespace
