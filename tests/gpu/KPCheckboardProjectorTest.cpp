/*
 * Checks the projector that draws an image over a checkerboard, a solid colour or a picture,
 * depending on the view mode. The uniforms and the choice of backdrop are tested directly; the
 * rest renders into small targets and compares pixels with values worked out on the CPU. Targets
 * start out filled with 9, so a pixel the pass fails to cover does not match. Drawing works both
 * with a caller's command buffer, which the caller commits, and without one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTest.h"
#include "gpu/KPCheckboardProjector.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;

namespace {
class KPCheckboardProjectorTest : public EngineTest {};

// Corners as x, y pairs in the order (-1, -1), (1, -1), (-1, 1), (1, 1). They span the full -1 to
// 1 clip range, so the quad covers the whole target.
constexpr KPCheckboardProjector::Quad kFullQuad{-1, -1, 1, -1, -1, 1, 1, 1};

// Expects a value from 0 to 1 and rounds to the nearest byte; a plain cast would truncate and add
// to the error the comparison has to tolerate.
uint8_t toByte(float value) {
  return uint8_t(std::lround(value * 255));
}
}  // namespace

TEST_F(KPCheckboardProjectorTest, UniformsFollowTheViewModeTable) {
  struct Case {
    std::optional<int> mode;
    float a, b, c;
  };
  // No mode behaves like mode 0: plain checkerboard, no backdrop texture. Mode 4 alone raises the
  // strength to 1, and mode 5 alone switches to black and white.
  const Case cases[] = {{std::nullopt, 0.4f, 0, 0},
                        {0, 0.4f, 0, 0},
                        {1, 0.4f, 1, 0},
                        {2, 0.4f, 1, 0},
                        {3, 0.4f, 1, 0},
                        {4, 1.0f, 1, 0},
                        {5, 0.4f, 1, 1}};
  for (const auto& c : cases) {
    const auto u = KPCheckboardProjector::uniformsForTarget({1024, 512}, c.mode, 0);
    EXPECT_FLOAT_EQ(u.backdropStrength, c.a) << c.mode.value_or(-1);
    EXPECT_FLOAT_EQ(u.useBackdropTexture, c.b) << c.mode.value_or(-1);
    EXPECT_FLOAT_EQ(u.blackAndWhite, c.c) << c.mode.value_or(-1);
    EXPECT_FLOAT_EQ(u.centreX, 1.0f);
    EXPECT_FLOAT_EQ(u.centreY, 0.5f);
    EXPECT_FLOAT_EQ(u.squaresAcross, 12);
    EXPECT_FLOAT_EQ(u.squaresDown, 6);
  }
  // The last argument divides the number of squares: 12 / 0.5 = 24. Zero, as passed above, leaves
  // the 12 unchanged instead of dividing by it.
  EXPECT_FLOAT_EQ(KPCheckboardProjector::uniformsForTarget({1024, 512}, std::nullopt, 0.5f).squaresAcross,
                  24);

  KPCheckboardProjector projector(context_);
  projector.initMaskColors();
  // Indexed by view mode. Modes 0, 4 and 5 share the blur picture, although the uniforms for mode
  // 0 leave the backdrop texture off.
  const std::shared_ptr<KPMetalImage> expected[] = {projector.maskColorBlur(),  projector.maskColorRed(),
                                                    projector.maskColorGreen(), projector.maskColorBlue(),
                                                    projector.maskColorBlur(),  projector.maskColorBlur()};
  for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(projector.backdropForViewMode(mode), expected[mode]) << mode;
  // The picture comes from the resources, not the grey stand-in for a missing file.
  EXPECT_GT(projector.maskColorBlur()->size().width, KPCheckboardProjector::kMaskColorSide);
}

TEST_F(KPCheckboardProjectorTest, PlainBackdropIsACheckerboardOfTheGivenSquares) {
  KPCheckboardProjector projector(context_);
  ASSERT_TRUE(projector.hasPipeline());
  // 64 pixels across: 12 / 1024 x 64 / multiplier = 8 squares of 8 pixels.
  projector.setSizeMultiplier(0.09375f);
  auto target = makeFilled(64, 32, {9, 9, 9, 9});
  projector.projectCheckboardOnWithVertices(target, kFullQuad);
  const auto out = pixels(target);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Squares whose column and row indices add up to an even number are white, the others 204
      // (0.8 of 255). Pixel (8, 0) lies in column 1, row 0, so it is grey.
      const uint8_t grey = ((x / 8 + y / 8) % 2 == 0) ? 255 : 204;
      ASSERT_EQ(at(out, 64, x, y), (Rgba{grey, grey, grey, 255})) << x << "," << y;
    }
  }
}

TEST_F(KPCheckboardProjectorTest, ImageIsCompositedOverTheBackdropOfItsViewMode) {
  KPCheckboardProjector projector(context_);
  // Column 0 transparent, column 1 opaque, columns 2 and 3 half covered.
  const auto pixel = [](int x, int) {
    const uint8_t alpha[] = {0, 255, 128, 128};
    return Rgba{40, 80, 120, alpha[x]};
  };
  auto image = makeImage(4, 4, pixel);
  struct Case {
    int mode;
    std::array<float, 3> backdrop;
  };
  // Solid backdrops shown at 0.4 over white.
  const Case cases[] = {{1, {1, 0.6f, 0.6f}}, {2, {0.6f, 1, 0.6f}}, {3, {0.6f, 0.84f, 1}}};
  for (const auto& c : cases) {
    auto target = makeFilled(4, 4, {9, 9, 9, 9});
    auto commandBuffer = context_->newCommandBuffer();
    projector.projectImageMaskViewModeVerticesOnTargetCommandBuffer(image, nullptr, c.mode, kFullQuad, target,
                                                                    commandBuffer);
    // With a buffer passed in, the projector may only encode; committing stays with the caller.
    EXPECT_EQ(commandBuffer->status(), plat::gpu::CommandBufferStatus::NotEnqueued);
    commandBuffer->commit();
    const auto out = pixels(target);
    for (int x = 0; x < 4; ++x) {
      const float a = pixel(x, 0)[3] / 255.0f;
      Rgba want{0, 0, 0, 255};
      // The image colour is not premultiplied, so it is weighted by its alpha here. For mode 1,
      // column 2, red: 255 * (127 / 255) + 40 * (128 / 255) is about 147.
      for (int k = 0; k < 3; ++k) want[k] = toByte(c.backdrop[k] * (1 - a) + pixel(x, 0)[k] / 255.0f * a);
      const Rgba got = at(out, 4, x, 2);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << "mode " << c.mode << " x " << x;
    }
  }
  // Black and white shows the image's coverage.
  auto target = makeFilled(4, 4, {9, 9, 9, 9});
  projector.projectImageMaskViewModeVerticesOnTarget(image, nullptr, 5, kFullQuad, target);
  const auto out = pixels(target);
  // Mode 5 ignores the colours 40, 80, 120 and shows alpha as grey: 0 gives black, 255 white and
  // 128 mid grey, with an opaque result.
  EXPECT_EQ(at(out, 4, 0, 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(at(out, 4, 1, 1), (Rgba{255, 255, 255, 255}));
  EXPECT_NEAR(at(out, 4, 2, 1)[0], 128, 1);
}

TEST_F(KPCheckboardProjectorTest, BlurredPictureModeShowsThePictureAtFullStrength) {
  KPCheckboardProjector projector(context_);
  projector.initMaskColors();
  const auto pictureSize = projector.maskColorBlur()->size();
  ASSERT_EQ(pictureSize.width, pictureSize.height);
  const int side = int(pictureSize.width) / 4;
  const auto picture = pixels(projector.maskColorBlur());
  auto target = makeFilled(side, side, {9, 9, 9, 9});
  // A fully transparent image leaves just the backdrop visible, so the output can be compared with
  // the picture itself.
  projector.projectImageMaskViewModeVerticesOnTarget(makeFilled(2, 2, {0, 0, 0, 0}), nullptr, 4, kFullQuad,
                                                     target);
  const auto out = pixels(target);
  // A square target shows the whole square picture; each pixel centre falls
  // between four picture texels.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (int k = 0; k < 3; ++k) {
        const int width = int(pictureSize.width);
        int sum = 0;
        // The target has a quarter of the picture's side, so the centre of pixel x falls at 4x + 2
        // in texels, on the border between texels 4x + 1 and 4x + 2. Linear filtering there
        // averages a 2 x 2 block; for x = 0 these are texels 1 and 2.
        for (int dy = 1; dy <= 2; ++dy)
          for (int dx = 1; dx <= 2; ++dx) sum += at(picture, width, 4 * x + dx, 4 * y + dy)[k];
        ASSERT_NEAR(at(out, side, x, y)[k], sum / 4.0, 1.5) << x << "," << y;
      }
}
