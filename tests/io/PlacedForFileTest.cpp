// A layer drawn with its placement for a file (a PSD layer, the flattens, a
// merge) turns, flips and scales as the composite draws it: put back with the
// standard formulas, it gives the composite of a stack holding that layer
// alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "io/export/oZPSDStackPixels.h"
#include "platform/foundation/Paths.h"
#include "support/Placement.h"
#include "support/StackComposite.h"
#include "support/TempDir.h"

namespace {

constexpr int kCanvasWidth = 48;
constexpr int kCanvasHeight = 32;
// Below 1 so that a path which forgets the layer's opacity, or applies it twice, shows up as a
// wrong alpha.
constexpr float kOpacity = 0.8f;

using Pixel = std::array<int, 4>;

// Every pixel distinct, no symmetry, partly transparent.
Pixel cardPixel(int x, int y) {
  // Alpha runs from 150 to 255, so no card pixel is empty and colour can be compared across the
  // whole card. Pixel (0, 0) is {0, 7, 0, 150} and pixel (1, 0) is {37, 7, 17, 163}.
  return {(x * 37 + y * 11) % 256, (y * 29 + 7) % 256, ((x ^ y) * 17) % 256, 150 + (x * 13 + y * 7) % 106};
}

std::shared_ptr<KPLayer> layerOf(int width, int height, const oZBlendInfo& placement, bool clear) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel p = clear ? Pixel{0, 0, 0, 0} : cardPixel(x, y);
      // The copy narrows int to bytes, so the values must lie in 0 to 255, as `cardPixel` ensures.
      std::copy(p.begin(), p.end(), pixels.getPixelY(x, y));
    }
  auto image = KPMetalImage::createWithImage(pixels);
  auto layer = KPLayer::initDummyWithImage(image, image);
  layer->setBlendInfo(placement);
  return layer;
}

std::shared_ptr<KPLayer> card(const oZBlendInfo& placement) {
  return layerOf(30, 20, placement, false);
}

// A canvas-sized layer with nothing in it.
std::shared_ptr<KPLayer> clearLayer() {
  return layerOf(kCanvasWidth, kCanvasHeight, testsupport::placed(1, 1, 0, 0), true);
}

// Layers are listed from the bottom up: the last one given lies on top and has the highest index.
std::shared_ptr<KPLayerStack> stackOf(std::initializer_list<std::shared_ptr<KPLayer>> layers) {
  auto stack = std::make_shared<KPLayerStack>();
  for (const auto& layer : layers) stack->addLayer(layer);
  stack->updateBaseSize({kCanvasWidth, kCanvasHeight});
  return stack;
}

Pixel pixelAt(const oZImage& image, int x, int y) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// One normal layer at `opacity` over nothing: the layer's colour, its
// transparency faded.
Pixel overNothing(const Pixel& layer, float opacity) {
  // Colour is straight, not premultiplied, so opacity touches alpha alone: at 0.8 an alpha of 150
  // becomes 120.
  return {layer[0], layer[1], layer[2], int(std::lround(layer[3] * opacity))};
}

// A straight pixel laid over opaque black.
Pixel overBlack(const Pixel& p) {
  // Black adds nothing, so a channel is just scaled by alpha: 200 at alpha 102 gives 200 * 102 /
  // 255 = 80.
  const auto times = [&](int c) { return int(std::lround(p[size_t(c)] * p[3] / 255.0)); };
  return {times(0), times(1), times(2), 255};
}

// The largest difference of two canvas images; colour counts only where
// there is colour to see (alpha above 0 in the reference).
int largestDifference(const std::function<Pixel(int, int)>& got, const oZImage& want, std::string& where) {
  // `where` is written only when a new largest difference turns up. With identical images it keeps
  // its old text, which does no harm because the expectation then passes and prints nothing.
  int largest = 0;
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      const Pixel g = got(x, y);
      const Pixel w = pixelAt(want, x, y);
      for (size_t c = 0; c < 4; ++c) {
        // Colour under zero alpha is invisible and may differ between paths. Alpha itself is still
        // compared, so a pixel that should be empty but has alpha 5 counts as a difference of 5.
        if (c < 3 && w[3] == 0) continue;
        const int difference = std::abs(g[c] - w[c]);
        if (difference > largest) {
          largest = difference;
          where = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) + ": " +
                  std::to_string(g[c]) + " for " + std::to_string(w[c]);
        }
      }
    }
  return largest;
}

// Takes the angle in degrees for readable cases and stores radians, so 90 becomes about 1.571. The
// cases made through it all share `kOpacity`.
oZBlendInfo placement(double sw, double sh, double ox, double oy, double degrees) {
  oZBlendInfo info = testsupport::placed(sw, sh, ox, oy, kOpacity);
  info.angle = float(degrees * std::numbers::pi / 180);
  return info;
}

struct PlacementCase {
  const char* name;
  oZBlendInfo placement;
};

// Negative scales mirror the card about its centre.
const PlacementCase kPlacements[] = {
    {"turned 20 degrees", placement(0.6, 0.55, 0.15, 0.2, 20)},
    {"turned back and wide", placement(0.8, 0.4, 0.1, 0.3, -63)},
    {"quarter turn", placement(0.5, 0.75, 0.25, 0.1, 90)},
    {"upside down, half out", placement(0.7, 0.7, -0.2, 0.1, 180)},
    {"mirrored and turned", placement(-0.6, 0.5, 0.85, 0.25, 34)},
    {"flipped and turned back", placement(0.5, -0.6, 0.25, 0.85, -23)},
    {"both flips", placement(-0.5, -0.5, 0.75, 0.75, 0)},
};

class PlacedForFile : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(dataDir_.path());
    // A fatal failure in SetUp keeps the test body from running, so without a graphics device the
    // tests stop here and not in the middle of a render.
    ASSERT_TRUE(KPMetalContext::defaultContext() && KPMetalContext::defaultContext()->device());
  }
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  // What the canvas shows of a stack holding the card alone.
  static std::shared_ptr<oZImage> shownAlone(const oZBlendInfo& info) {
    // The reference for the comparisons below. EXPECT is used because ASSERT cannot return from a
    // function with a result; callers check the pointer themselves.
    auto shown = testsupport::screenComposite(*stackOf({card(info)}), {kCanvasWidth, kCanvasHeight});
    EXPECT_TRUE(shown);
    return shown;
  }

  testsupport::TempDir dataDir_;
};

}  // namespace

// The PSD path hands out the layer turned and scaled but without its opacity, which a PSD file
// keeps beside the pixels. `overNothing` applies it before the comparison, so a layer alpha of 200
// must match 160 on screen.
TEST_F(PlacedForFile, APSDLayerPutBackIsTheComposite) {
  oZPSDStackPixels source;
  for (const auto& c : kPlacements) {
    SCOPED_TRACE(c.name);
    const auto shown = shownAlone(c.placement);
    auto stack = stackOf({card(c.placement)});
    const auto layer = source.layerPixels(*stack, 0, {kCanvasWidth, kCanvasHeight});
    ASSERT_TRUE(layer && shown);
    std::string where;
    const int difference = largestDifference(
        [&](int x, int y) { return overNothing(pixelAt(*layer, x, y), kOpacity); }, *shown, where);
    // One step per channel is allowed for rounding, since the two sides round at different points.
    EXPECT_LE(difference, 1) << where;
  }
}

// Unlike the PSD layer, these results have the opacity in their pixels, so they are compared with
// the composite directly. Each operation gets a newly built stack, so none of them sees what an
// earlier one did to its layers.
TEST_F(PlacedForFile, FlattensAndMergesAreTheComposite) {
  for (const auto& c : kPlacements) {
    SCOPED_TRACE(c.name);
    const auto shown = shownAlone(c.placement);
    ASSERT_TRUE(shown);
    std::string where;

    const auto flat = stackOf({card(c.placement)})->getFlattenImage()->getPixelRepresentation();
    ASSERT_TRUE(flat);
    EXPECT_LE(largestDifference([&](int x, int y) { return pixelAt(*flat, x, y); }, *shown, where), 1)
        << "flatten at " << where;

    // Asking for the canvas width keeps the result at canvas size, so pixels line up one to one
    // with the reference.
    const auto overBlackFlat = stackOf({card(c.placement)})
                                   ->getFlattenImageOfSizeIsBlackBackground(kCanvasWidth, true)
                                   ->getPixelRepresentation();
    ASSERT_TRUE(overBlackFlat);
    // The expected image is worked out here on the CPU from the transparent composite, so the
    // black background is checked against plain arithmetic and not against another render.
    oZImage shownOverBlack(kCanvasWidth, kCanvasHeight);
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) {
        const Pixel p = overBlack(pixelAt(*shown, x, y));
        std::copy(p.begin(), p.end(), shownOverBlack.getPixelY(x, y));
      }
    EXPECT_LE(
        largestDifference([&](int x, int y) { return pixelAt(*overBlackFlat, x, y); }, shownOverBlack, where),
        1)
        << "flatten over black at " << where;

    // The card merged down onto nothing, and nothing merged down onto it.
    for (const bool cardOnTop : {true, false}) {
      auto stack =
          cardOnTop ? stackOf({clearLayer(), card(c.placement)}) : stackOf({card(c.placement), clearLayer()});
      // Index 1 is the upper layer in both arrangements. The clear layer adds nothing, so both
      // merges must equal the card alone, whichever layer's placement the merge starts from.
      const auto merged = stack->mergeDownLayer(1);
      ASSERT_TRUE(merged && merged->image());
      const auto pixels = merged->image()->getPixelRepresentation();
      ASSERT_TRUE(pixels);
      EXPECT_LE(largestDifference([&](int x, int y) { return pixelAt(*pixels, x, y); }, *shown, where), 1)
          << (cardOnTop ? "merged down onto nothing" : "merged onto") << " at " << where;
    }
  }
}
