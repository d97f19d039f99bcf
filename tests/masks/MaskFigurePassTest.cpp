// The figure pass run only in the bands where the figure's function is
// needed, the rest cleared to the figure's outside value and filled with its
// inside value, gives the bytes of the render over every pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "gpu/KPMetalImage.h"
#include "masks/KPMaskEllipse.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskFigureBands.h"
#include "masks/oZMaskFigurePass.h"
#include "support/EditorStateTest.h"

namespace {

class MaskFigurePassTest : public EditorStateTest {};

std::vector<uint8_t> bytesOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto pixels = image->getPixelRepresentation();
  return {pixels->pixelArray(),
          pixels->pixelArray() + size_t(image->size().width * image->size().height * 4)};
}

// The figure's value at a pixel centre, worked out in double precision from
// the figures' definitions: the pixel in the figure's turned axes (x scaled
// by the layer's width over its height), the normalised radius of the
// ellipse or the rounded rectangle's signed distance in units of its shorter
// half extent, then the feather's smooth step of the solid kinds or the
// gradients' ramp from their flat core. The "out" kinds (types 1 and 3) keep
// the other side.
double figureValue(const KPMaskEllipseUniforms& figure, int type, bool isEllipse, double u, double v) {
  const double px = (u - figure.centre[0]) * figure.aspect, py = v - figure.centre[1];
  const double turnSin = std::sin(double(figure.angle)), turnCos = std::cos(double(figure.angle));
  const double lx = px * turnCos - py * turnSin, ly = px * turnSin + py * turnCos;
  const double halfX = std::max(std::abs(double(figure.size[0])) * figure.aspect * 0.5, 1e-6),
               halfY = std::max(std::abs(double(figure.size[1])) * 0.5, 1e-6);
  const double hardness = std::clamp(double(figure.hardness), 0.0, 1.0);
  const bool gradient = type >= 2;
  double depth = 0;  // the ellipse's radius, or 1 + the rectangle's distance
  if (isEllipse) {
    depth = std::hypot(lx / halfX, ly / halfY);
  } else {
    const double shorter = std::min(halfX, halfY),
                 corner = std::clamp(double(figure.cornerRadius), 0.0, 1.0) * shorter;
    const double qx = std::abs(lx) - halfX + corner, qy = std::abs(ly) - halfY + corner;
    depth =
        1 + (std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - corner) /
                shorter;
  }
  double keep = 0;
  if (gradient) {
    const double core = hardness * 0.5;
    keep = 1 - std::clamp((depth - core) / (1 - core), 0.0, 1.0);
  } else {
    const double width = 1 - hardness, t = std::clamp((depth - 1 + width) / width, 0.0, 1.0);
    keep = 1 - t * t * (3 - 2 * t);
  }
  return type == 1 || type == 3 ? 1 - keep : keep;
}

// A figure of the tables below: its centre, size, turn, width to height
// (set to the target's), hardness (1 - the feather) and corner radius.
struct Figure {
  const char* what;
  KPMaskEllipseUniforms uniforms;
};

// Runs `check` on each figure with each kind of figure function built into
// the pass, the figure's width to height set to the target's; stops at the
// first fatal failure.
template <typename Check>
void forEveryKind(oZMaskFigurePass& pass, const std::vector<Figure>& figures, plat::Size size, Check check) {
  for (const bool isEllipse : {true, false}) {
    for (int type = 0; type < 4; ++type) {
      ASSERT_TRUE(pass.buildWithFunctions("mask_ellipse_vertex_shader",
                                          KPMaskEllipse::fragmentFunctionForType(type, isEllipse)));
      for (auto figure : figures) {
        figure.uniforms.aspect = float(size.width / size.height);
        check(figure, type, isEllipse);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

size_t areaOf(const std::vector<oZMaskFigurePass::PixelBox>& boxes) {
  size_t area = 0;
  for (const auto& box : boxes) area += size_t(box.width) * box.height;
  return area;
}

TEST_F(MaskFigurePassTest, BandedRenderGivesTheFullRendersBytes) {
  const std::vector<Figure> figures{
      {"turned and feathered", {{0.45f, 0.55f}, {0.4f, 0.25f}, 0.7f, 1, 0.3f, 0.2f}},
      {"hard, partly off the target", {{0.9f, 0.1f}, {0.5f, 0.6f}, -0.3f, 1, 1.0f, 0.0f}},
      {"a few pixels", {{0.3f, 0.7f}, {0.02f, 0.03f}, 2.0f, 1, 0.5f, 0.5f}},
      {"larger than the target", {{0.5f, 0.5f}, {3.0f, 3.0f}, 0.1f, 1, 0.6f, 0.3f}},
      {"hard and turned", {{0.5f, 0.45f}, {0.7f, 0.5f}, 0.4f, 1, 1.0f, 0.25f}},
      {"a small feather, round corners", {{0.55f, 0.5f}, {0.6f, 0.8f}, -1.1f, 1, 0.97f, 1.0f}},
      {"feathered through", {{0.4f, 0.6f}, {0.8f, 0.7f}, 2.6f, 1, 0.0f, 0.6f}},
      {"off the target", {{1.9f, -0.5f}, {0.3f, 0.3f}, 0.0f, 1, 0.5f, 0.0f}},
  };
  oZMaskFigurePass pass("figure pass test");
  size_t computed = 0, constant = 0, pixels = 0;
  for (const plat::Size size : {plat::Size{150, 100}, plat::Size{420, 300}}) {
    const auto full = KPMetalImage::createWithSize(size), banded = KPMetalImage::createWithSize(size);
    ASSERT_NO_FATAL_FAILURE(
        forEveryKind(pass, figures, size, [&](const Figure& figure, int type, bool isEllipse) {
          const auto regions =
              oZMaskFigureBands::regions(figure.uniforms, KPMaskEllipse::figureKind(type, isEllipse), size);
          ASSERT_TRUE(regions) << figure.what;
          computed += areaOf(regions->computed);
          constant += areaOf(regions->constant);
          pixels += size_t(size.width * size.height);
          // Whatever the target held before must not show through.
          banded->fillWithColorRedGreenBlueAlphaChannels(0.5, 0.25, 0.75, 0.5, 15);
          pass.renderOnTarget(full, &figure.uniforms, sizeof(figure.uniforms));
          pass.renderOnTargetWithin(banded, &figure.uniforms, sizeof(figure.uniforms), *regions);
          ASSERT_EQ(bytesOf(banded), bytesOf(full))
              << figure.what << ", type " << type << (isEllipse ? ", ellipse" : ", rectangle") << " on "
              << size.width << "x" << size.height;
        }));
  }
  // Most pixels are known without the function, and the fill of the known
  // inside is drawn often enough to be checked.
  EXPECT_LT(computed, pixels / 2);
  EXPECT_GT(constant, pixels / 20);
}

// Every kind draws its figure's value: the hardness, the turn, the half
// extents and the corner radius each reach the pixels as they should. Within
// one level of the double-precision value (the render works in single
// precision); the solid kinds are feathered, as a hard edge could fall
// either way.
TEST_F(MaskFigurePassTest, EveryKindDrawsItsFiguresValues) {
  const std::vector<Figure> figures{
      {"turned, half feathered, round corners", {{0.45f, 0.55f}, {0.5f, 0.35f}, 0.7f, 1, 0.5f, 0.6f}},
      {"feathered through, square corners", {{0.5f, 0.45f}, {0.7f, 0.6f}, -0.4f, 1, 0.0f, 0.0f}},
      {"a narrow feather, full corners", {{0.55f, 0.5f}, {0.4f, 0.7f}, 2.2f, 1, 0.9f, 1.0f}},
  };
  const plat::Size size{160, 120};
  const auto target = KPMetalImage::createWithSize(size);
  oZMaskFigurePass pass("figure values test");
  ASSERT_NO_FATAL_FAILURE(
      forEveryKind(pass, figures, size, [&](const Figure& figure, int type, bool isEllipse) {
        pass.renderOnTarget(target, &figure.uniforms, sizeof(figure.uniforms));
        const std::vector<uint8_t> bytes = bytesOf(target);
        int levels[256] = {};
        for (int y = 0; y < int(size.height); ++y) {
          for (int x = 0; x < int(size.width); ++x) {
            const double value = figureValue(figure.uniforms, type, isEllipse, (x + 0.5) / size.width,
                                             (y + 0.5) / size.height);
            const uint8_t* pixel = &bytes[(size_t(y) * size_t(size.width) + size_t(x)) * 4];
            ASSERT_LE(std::abs(int(pixel[3]) - int(std::lround(value * 255))), 1)
                << figure.what << ", type " << type << (isEllipse ? ", ellipse" : ", rectangle") << " at "
                << x << ", " << y;
            ASSERT_TRUE(pixel[0] == pixel[3] && pixel[1] == pixel[3] && pixel[2] == pixel[3]);
            ++levels[pixel[3]];
          }
        }
        // The figure is on the target with its feather: it spans nearly the
        // whole range, with many levels between.
        const auto drawn = [](int count) { return count > 0; };
        const int lowest = int(std::find_if(levels, levels + 256, drawn) - levels);
        const int highest =
            255 - int(std::find_if(std::rbegin(levels), std::rend(levels), drawn) - std::rbegin(levels));
        EXPECT_GT(highest - lowest, 200) << figure.what << ", type " << type;
        EXPECT_GT(std::count_if(levels, levels + 256, drawn), 20) << figure.what << ", type " << type;
      }));
}

}  // namespace
