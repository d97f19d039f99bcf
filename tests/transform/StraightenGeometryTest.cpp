// The straightener's enlargement and inscribed rectangle against worked
// values, its GPU pass against a plain bilinear reference, and the crop and
// canvas-size placement formulas against the cases worked out by hand.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "gpu/KPMetalImage.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"
#include "transform/KPBaseCropBottomBar.h"
#include "transform/KPImageStraightner.h"
#include "transform/KPResizeBaseBottomBar.h"

using plat::Rect;
using plat::Size;

namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;

struct ScaleCase {
  Size size;
  float angle;
  double k;  // inscribed factor; the enlargement is 1 / k
};

TEST(StraightenGeometryTest, InscribedFactorMatchesWorkedValuesForEveryEquivalentAngle) {
  const std::vector<ScaleCase> cases{{{4, 3}, 0.1f, 0.8864},
                                     {{2000, 1000}, kHalfTurn / 4, 1 / (1.5 * std::sqrt(2.0))},
                                     {{500, 500}, kHalfTurn / 4, 1 / std::sqrt(2.0)},
                                     {{640, 480}, 0, 1}};
  for (const auto& c : cases) {
    // θ, −θ and θ + π turn the rectangle onto the same outline.
    for (float angle : {c.angle, -c.angle, c.angle + kHalfTurn}) {
      const Rect inscribed =
          KPImageStraightner::computeInscribedRectAndAngle({10, 20, c.size.width, c.size.height}, angle);
      EXPECT_NEAR(inscribed.width() / c.size.width, c.k, 1e-4) << c.size.width << " at " << angle;
      EXPECT_NEAR(inscribed.height() / c.size.height, c.k, 1e-4) << c.size.width << " at " << angle;
      EXPECT_NEAR(inscribed.midX(), 10 + c.size.width / 2, 1e-3);
      EXPECT_NEAR(inscribed.midY(), 20 + c.size.height / 2, 1e-3);
      EXPECT_NEAR(KPImageStraightner::getScaleForAngleWithInputSize(angle, c.size), 1 / c.k, 1e-3);
    }
  }
}

// A turn about the canvas centre keeps the canvas covered: π/4 on a square
// enlarges by √2 about the centre; a layer off centre is carried round.
TEST(StraightenGeometryTest, CanvasTurnEnlargesEveryLayerAboutTheCanvasCentre) {
  oZBlendInfo whole = oZBlendInfoMakeDefault();
  const oZBlendInfo turned =
      KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForAngle({1000, 1000}, whole, kHalfTurn / 4);
  EXPECT_NEAR(turned.scale.width, std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(turned.scale.height, std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(turned.offset.x, -(std::sqrt(2.0) - 1) / 2, 1e-4);
  EXPECT_NEAR(turned.angle, kHalfTurn / 4, 1e-6);

  oZBlendInfo corner = oZBlendInfoMakeDefault();
  corner.scale = {0.5, 0.5};
  corner.offset = {0, 0.5};  // top right quarter
  const oZBlendInfo carried =
      KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForAngle({1000, 1000}, corner, 0);
  EXPECT_NEAR(carried.offset.x, 0, 1e-6);
  EXPECT_NEAR(carried.offset.y, 0.5, 1e-6);
}

struct CropCase {
  const char* name;
  Size canvas;
  Rect crop;
  Size scale;
  plat::Point offset;
};

TEST(StraightenGeometryTest, CropAndResizePlacementsMatchTheWorkedCases) {
  const oZBlendInfo whole = oZBlendInfoMakeDefault();
  const std::vector<CropCase> cases{
      {"crop 1000x800 to a centred half", {1000, 800}, {0.1, 0.1, 0.5, 0.5}, {2, 2}, {-0.8, -0.8}},
      {"1000x500 to 1200x1000",
       {1000, 500},
       KPResizeBaseBottomBar::keptRectForNewSize({1000, 500}, {1200, 1000}),
       {1, 0.6},
       {0, 0.2}},
      {"1000x500 to a square",
       {1000, 500},
       KPResizeBaseBottomBar::keptRectForNewSize({1000, 500}, {1000, 1000}),
       {2, 1},
       {-0.5, 0}}};
  for (const auto& c : cases) {
    const oZBlendInfo placed =
        KPResizeBaseBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(c.canvas, whole, c.crop);
    EXPECT_NEAR(placed.scale.width, c.scale.width, 1e-5) << c.name;
    EXPECT_NEAR(placed.scale.height, c.scale.height, 1e-5) << c.name;
    EXPECT_NEAR(placed.offset.x, c.offset.x, 1e-5) << c.name;
    EXPECT_NEAR(placed.offset.y, c.offset.y, 1e-5) << c.name;
  }
}

// A crop under one pixel (the overlay's 2-point minimum at high zoom) keeps
// every side at least one pixel and stays inside the image.
TEST(StraightenGeometryTest, CropsUnderOnePixelKeepOnePixel) {
  const Rect kept = KPBaseCropBottomBar::atLeastOnePixel({0.9995, 0.2, 0.0004, 0.0001}, {1000, 4000});
  EXPECT_GE(kept.width() * 1000, 1 - 1e-9);
  EXPECT_GE(kept.height() * 4000, 1 - 1e-9);
  EXPECT_LE(kept.maxX(), 1 + 1e-12);
  const Rect untouched = KPBaseCropBottomBar::atLeastOnePixel({0.1, 0.1, 0.5, 0.5}, {1000, 800});
  EXPECT_EQ(untouched, (Rect{0.1, 0.1, 0.5, 0.5}));
}

TEST(StraightenGeometryTest, PresetsAreTwelveWithTheirLabels) {
  const auto& ratios = KPBaseCropBottomBar::cropRatios();
  ASSERT_EQ(ratios.size(), 12u);
  EXPECT_EQ(KPBaseCropBottomBar::ratioLabel(ratios[0]), "- : -");
  EXPECT_EQ(KPBaseCropBottomBar::ratioLabel(ratios[6]), "16 : 9");
  EXPECT_EQ(KPBaseCropBottomBar::ratioLabel(ratios[11]), "9 : 16");
}

class StraightenPassTest : public EditorStateTest {};

using testsupport::Rgba;

// Bilinear, clamped to the edge, at texture coordinates (u, v).
std::array<double, 4> bilinearAt(const std::vector<Rgba>& pixels, int w, int h, double u, double v) {
  const double x = std::clamp(u * w - 0.5, 0.0, w - 1.0);
  const double y = std::clamp(v * h - 0.5, 0.0, h - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  std::array<double, 4> out{};
  for (size_t c = 0; c < 4; ++c) {
    const auto at = [&](int px, int py) { return double(pixels[size_t(py * w + px)][c]); };
    out[c] =
        (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
  }
  return out;
}

// Each target pixel shows the source point the turned, enlarged quad puts
// there: the vertex transform inverted on the CPU.
TEST_F(StraightenPassTest, PassDrawsTheTurnedEnlargedSourceAndCopiesAtAngleZero) {
  constexpr int w = 48, h = 32;
  const auto source = testsupport::paintedImage(w, h, [](int x, int y) {
    return Rgba{uint8_t(x * 5), uint8_t(y * 7), uint8_t((x * y) % 256), 255};
  });
  const auto sourcePixels = testsupport::pixelsOf(source);
  KPImageStraightner straightener;
  ASSERT_TRUE(straightener.hasPipeline());
  for (float angle : {0.0f, 0.3f, -0.2f}) {
    const auto target = KPMetalImage::createWithSize({w, h});
    straightener.straightenImageAtAngleOnTarget(source, angle, target);
    straightener.waitUntilIdle();
    const auto got = testsupport::pixelsOf(target);
    const double s = KPImageStraightner::getScaleForAngleWithInputSize(angle, {w, h});
    const double c = std::cos(angle), n = std::sin(angle);
    int worst = 0;
    for (int py = 1; py < h - 1; ++py) {
      for (int px = 1; px < w - 1; ++px) {
        const double cx = 2 * (px + 0.5) / w - 1, cy = 1 - 2 * (py + 0.5) / h;
        const double qx = (c * cx + double(h) / w * n * cy) / s;
        const double qy = (double(w) / h * n * cx - c * cy) / s;
        const auto want = bilinearAt(sourcePixels, w, h, (qx + 1) / 2, (qy + 1) / 2);
        for (size_t ch = 0; ch < 4; ++ch)
          worst = std::max(worst, int(std::lround(std::abs(want[ch] - got[size_t(py * w + px)][ch]))));
      }
    }
    EXPECT_LE(worst, angle == 0 ? 1 : 4) << "angle " << angle;
  }
}

}  // namespace
