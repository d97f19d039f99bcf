#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPShadowParams.h"
#include "effects/light/KPShadowMaker.h"
#include "gpu/KPMeshFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "support/TempDir.h"

namespace {

// Canvas 64 x 64 with the layer on its central 32 x 32 pixels (16..48): the
// shadow frame (the layer grown by 1.25) spans pixels 12..52, 40 pixels, the
// size of the 40 x 40 layer image's silhouette, so the warp maps silhouette
// pixels one to one onto the canvas.
constexpr int kCanvas = 64;
constexpr int kLayerImage = 40;
constexpr int kLayerStart = 16;
constexpr int kLayerSide = 32;
constexpr int kFrameStart = 12;
constexpr int kFrameSide = 40;
constexpr int kBlock = 8;

using Pixels = std::vector<uint8_t>;
using AlphaFunction = std::function<uint8_t(int x, int y)>;

// Alpha in 8-pixel blocks of 255, 0 and 128; colour that must not show.
uint8_t blockAlpha(int x, int y) {
  const uint8_t levels[] = {255, 0, 128};
  return levels[(x / kBlock + 2 * (y / kBlock)) % 3];
}

class KPShadowMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(dataDir_.path());
    context_ = KPMetalContext::defaultContext();
    ASSERT_TRUE(context_ && context_->device()) << "no headless GPU device";
  }
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  static std::shared_ptr<KPMetalImage> imageWithAlpha(int width, int height, const AlphaFunction& alpha) {
    oZImage pixels(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = pixels.getPixelY(x, y);
        p[0] = 200;
        p[1] = 30;
        p[2] = 60;
        p[3] = alpha(x, y);
      }
    return KPMetalImage::createWithImage(pixels);
  }

  // A layer on the canvas's central quarter with a default shadow in `colour`.
  static std::shared_ptr<KPLayer> shadowedLayer(const AlphaFunction& alpha, float blur = 0,
                                                std::array<uint8_t, 3> colour = {10, 200, 90}) {
    auto layer = KPLayer::initDummyWithImage(imageWithAlpha(kLayerImage, kLayerImage, alpha), nullptr);
    oZBlendInfo placement = oZBlendInfoMakeDefault();
    placement.scale = {0.5, 0.5};
    placement.offset = {0.25, 0.25};
    layer->setBlendInfo(placement);
    auto params = std::make_shared<KPShadowParams>();
    params->setRed(colour[0]);
    params->setGreen(colour[1]);
    params->setBlue(colour[2]);
    params->setBlurRadius(blur);
    layer->setShadowParams(params);
    return layer;
  }

  Pixels cast(KPShadowMaker& maker, const std::shared_ptr<KPLayer>& layer, int width = kCanvas,
              int height = kCanvas) {
    auto target = KPMetalImage::createWithSize({double(width), double(height)});
    target->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, 15, true);
    auto commandBuffer = context_->newCommandBuffer();
    maker.castShadowOfOnTargetCommandBuffer(layer, target, commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    return target->texture()->readAll();
  }

  static std::array<uint8_t, 4> at(const Pixels& pixels, int x, int y, int width = kCanvas) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }

  static cv::Mat alphaPlane(const Pixels& pixels, int width = kCanvas, int height = kCanvas) {
    cv::Mat alpha(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) alpha.at<float>(y, x) = at(pixels, x, y, width)[3];
    return alpha;
  }

  static double maxAlphaDifference(const Pixels& a, const Pixels& b) {
    double worst = 0;
    for (size_t i = 3; i < a.size() && i < b.size(); i += 4)
      worst = std::max(worst, std::abs(double(a[i]) - b[i]));
    return worst;
  }

  testsupport::TempDir dataDir_;
  std::shared_ptr<KPMetalContext> context_;
};

}  // namespace

TEST(KPShadowMakerGeometry, MeshPointsFollowTheDisplayedAspect) {
  struct Case {
    plat::Size displayed;
    int x, y;
  };
  const Case cases[] = {
      {{300, 300}, 17, 17},                        // a square takes 17 on both sides
      {{400, 200}, 17, 9},                         // 8.5 rounds away from zero to 9
      {{300, 100}, 17, 7},                         // 5.67 rounds to 6, made odd
      {{100, 200}, 9, 17},  {{2000, 100}, 17, 2},  // a single row would have no cell
      {{0, 0}, 17, 17},                            // nothing displayed: any grid, never a division by zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KPShadowMaker::meshPointsForDisplayedSize(c.displayed), std::make_pair(c.x, c.y))
        << c.displayed.width << "x" << c.displayed.height;
  }

  oZBlendInfo layer = oZBlendInfoMakeDefault();
  layer.scale = {0.4, 0.8};
  layer.offset = {0.1, 0.2};
  layer.angle = 0.3f;
  const oZBlendInfo frame = KPShadowMaker::processBlendInfo(layer);
  EXPECT_DOUBLE_EQ(frame.scale.width, 0.5);
  EXPECT_DOUBLE_EQ(frame.scale.height, 1.0);
  EXPECT_DOUBLE_EQ(frame.offset.x, 0.05);
  EXPECT_DOUBLE_EQ(frame.offset.y, 0.1);
  EXPECT_EQ(frame.angle, layer.angle);
}

// The strip pins each mesh point to the texture coordinate the mesh filter
// lays out for the same cell counts: a regular mesh gives exactly those.
TEST(KPShadowMakerGeometry, StripOfARegularMeshIsTheMeshFiltersTextureLayout) {
  for (const auto& [x, y] : {std::pair{17, 17}, std::pair{17, 9}, std::pair{7, 17}, std::pair{2, 2}}) {
    std::vector<float> mesh;
    for (int row = 0; row < y; ++row)
      for (int column = 0; column < x; ++column) {
        mesh.push_back(float(column) / float(x - 1));
        mesh.push_back(float(row) / float(y - 1));
      }
    const auto strip = KPShadowMaker::stripForMesh(mesh, x, y);
    const auto expected = KPMeshFilter::gridTextureCoordinates(x - 1, y - 1);
    ASSERT_EQ(strip.size(), expected.size()) << x << "x" << y;
    for (size_t i = 0; i < strip.size(); ++i)
      ASSERT_NEAR(strip[i], expected[i], 1e-6) << x << "x" << y << " " << i;
  }
  EXPECT_TRUE(KPShadowMaker::stripForMesh({0, 0, 1, 0}, 2, 1).empty());
}

// Default corners and no blur: the layer's coverage in the shadow colour,
// exactly under the layer, transparent elsewhere.
TEST_F(KPShadowMakerTest, DefaultCornersLayTheColouredSilhouetteUnderTheLayer) {
  KPShadowMaker maker;
  const Pixels out = cast(maker, shadowedLayer(blockAlpha));
  EXPECT_EQ(maker.meshSizeX(), 17);
  EXPECT_EQ(maker.meshSizeY(), 17);
  int compared = 0;
  for (int y = 0; y < kCanvas; ++y) {
    for (int x = 0; x < kCanvas; ++x) {
      // The image pixel under this canvas pixel (the layer image is 40
      // pixels drawn over 32), skipped near block and layer edges where
      // resampling blends neighbours.
      const double u = (x + 0.5 - kLayerStart) * kLayerImage / kLayerSide;
      const double v = (y + 0.5 - kLayerStart) * kLayerImage / kLayerSide;
      const auto nearEdge = [](double t) {
        const double inBlock = std::fmod(t + 1000 * kBlock, kBlock);
        return inBlock < 2 || inBlock > kBlock - 2;
      };
      if (nearEdge(u) || nearEdge(v)) continue;
      const bool inside = u > 0 && u < kLayerImage && v > 0 && v < kLayerImage;
      const int expected = inside ? blockAlpha(int(u), int(v)) : 0;
      const auto pixel = at(out, x, y);
      ASSERT_NEAR(pixel[3], expected, 2) << x << "," << y;
      if (pixel[3] > 0) {
        ASSERT_EQ((std::array<uint8_t, 3>{pixel[0], pixel[1], pixel[2]}),
                  (std::array<uint8_t, 3>{10, 200, 90}))
            << x << "," << y;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);

  auto clear = shadowedLayer([](int, int) { return uint8_t(0); });
  const Pixels empty = cast(maker, clear);
  for (size_t i = 3; i < empty.size(); i += 4) ASSERT_EQ(empty[i], 0) << "pixel " << i / 4;
}

// The blur runs on the silhouette, whose pixels map one to one onto the frame
// here: the result is the unblurred shadow's frame blurred with the same
// sigma, edges extended.
TEST_F(KPShadowMakerTest, BlurSoftensTheSilhouetteWithinTheFrame) {
  const auto square = [](int x, int y) { return uint8_t(x >= 10 && x < 30 && y >= 6 && y < 34 ? 255 : 0); };
  KPShadowMaker sharpMaker;
  const Pixels sharp = cast(sharpMaker, shadowedLayer(square, 0));
  for (const float sigma : {1.5f, 4.0f}) {
    KPShadowMaker maker;
    const Pixels blurred = cast(maker, shadowedLayer(square, sigma));
    const cv::Rect frame(kFrameStart, kFrameStart, kFrameSide, kFrameSide);
    cv::Mat expected = cv::Mat::zeros(kCanvas, kCanvas, CV_32F);
    cv::Mat inFrame = alphaPlane(sharp)(frame).clone();
    cv::GaussianBlur(inFrame, expected(frame), cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    const cv::Mat got = alphaPlane(blurred);
    double worst = 0;
    cv::minMaxLoc(cv::abs(got - expected), nullptr, &worst);
    EXPECT_LE(worst, 3.0) << "sigma " << sigma;
  }
}

TEST_F(KPShadowMakerTest, CornersMoveAndMirrorTheShadow) {
  KPShadowMaker maker;
  auto layer = shadowedLayer(blockAlpha);
  const Pixels original = cast(maker, layer);
  struct Case {
    const char* name;
    std::array<float, 8> corners;                            // TL, TR, BL, BR
    std::function<std::array<int, 2>(int x, int y)> source;  // where each pixel comes from
  };
  // The frame is 40 pixels, 20 per corner unit.
  const Case cases[] = {
      {"right by a quarter frame width",
       {-0.5f, -1, 1.5f, -1, -0.5f, 1, 1.5f, 1},
       [](int x, int y) {
         return std::array{x - 10, y};
       }},
      {"up by an eighth of the frame height",
       {-1, -1.25f, 1, -1.25f, -1, 0.75f, 1, 0.75f},
       [](int x, int y) {
         return std::array{x, y + 5};
       }},
      {"mirrored left to right",
       {1, -1, -1, -1, 1, 1, -1, 1},
       [](int x, int y) {
         return std::array{kCanvas - 1 - x, y};
       }},
  };
  for (const auto& c : cases) {
    auto& params = *layer->shadowParams();
    params.setPointTLX(c.corners[0]);
    params.setPointTLY(c.corners[1]);
    params.setPointTRX(c.corners[2]);
    params.setPointTRY(c.corners[3]);
    params.setPointBLX(c.corners[4]);
    params.setPointBLY(c.corners[5]);
    params.setPointBRX(c.corners[6]);
    params.setPointBRY(c.corners[7]);
    const Pixels moved = cast(maker, layer);
    for (int y = 0; y < kCanvas; ++y)
      for (int x = 0; x < kCanvas; ++x) {
        const auto [sx, sy] = c.source(x, y);
        const int expected = sx >= 0 && sx < kCanvas && sy >= 0 && sy < kCanvas ? at(original, sx, sy)[3] : 0;
        ASSERT_NEAR(at(moved, x, y)[3], expected, 2) << c.name << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(maker.blurPassCount(), 0) << "moving corners never blurs";
}

TEST_F(KPShadowMakerTest, SilhouetteAndBlurAreKeptUntilTheLayerOrItsSizeChanges) {
  KPShadowMaker maker;
  auto layer = shadowedLayer(blockAlpha, 2.0f);
  const Pixels first = cast(maker, layer);
  EXPECT_EQ(maker.blurPassCount(), 1);
  EXPECT_EQ(maker.lastLayer(), layer);

  // Corner moves and repeats reuse the blurred silhouette; a new radius blurs once.
  layer->shadowParams()->setPointTLX(-0.8f);
  cast(maker, layer);
  layer->shadowParams()->setPointTLX(-1);
  layer->shadowParams()->setBlurRadius(3.0f);
  cast(maker, layer);
  cast(maker, layer);
  EXPECT_EQ(maker.blurPassCount(), 2);

  // New pixels at the same size go unnoticed until a new maker takes them.
  layer->shadowParams()->setBlurRadius(2.0f);
  layer->updateTexture(imageWithAlpha(kLayerImage, kLayerImage, [](int, int) { return uint8_t(255); }));
  EXPECT_LE(maxAlphaDifference(cast(maker, layer), first), 1);
  KPShadowMaker fresh;
  EXPECT_GT(maxAlphaDifference(cast(fresh, layer), first), 100);

  // Another size prepares again and blurs at the current radius.
  const int before = maker.blurPassCount();
  layer->updateTexture(imageWithAlpha(20, 20, [](int, int) { return uint8_t(255); }));
  EXPECT_GT(maxAlphaDifference(cast(maker, layer), first), 100);
  EXPECT_EQ(maker.blurPassCount(), before + 1);
  EXPECT_EQ(maker.lastLayerSize().width, 20);
}

TEST_F(KPShadowMakerTest, LayerWithoutShadowLeavesTheTargetUntouched) {
  KPShadowMaker maker;
  auto layer = shadowedLayer(blockAlpha);
  layer->setShadowParams(nullptr);
  const Pixels out = cast(maker, layer);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 255) << "byte " << i;
  EXPECT_EQ(maker.lastLayer(), nullptr);
}

// The grid follows the layer as displayed: with no canvas on screen the
// target stands in for it, so a layer twice as wide as high on a square
// canvas gets 17 x 9 points.
TEST_F(KPShadowMakerTest, GridFollowsTheLayersDisplayedAspect) {
  KPShadowMaker maker;
  auto layer = shadowedLayer(blockAlpha);
  oZBlendInfo wide = layer->blendInfo();
  wide.scale = {0.5, 0.25};
  layer->setBlendInfo(wide);
  cast(maker, layer);
  EXPECT_EQ(maker.meshSizeX(), 17);
  EXPECT_EQ(maker.meshSizeY(), 9);
}
