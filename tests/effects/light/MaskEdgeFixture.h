#pragma once

// The mask-edge light passes run alone over a 64 x 48 shape with a soft
// edge on a clear ground, as applying runs them, and the readers of what
// they prepare (the distance field, the blurred masks, the pattern).

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "colortools/ColourToolFixture.h"
#include "effects/light/KPContourGlowFilter.h"
#include "effects/light/KPElectricSparkFilter.h"
#include "effects/light/KPOutlineFilter.h"
#include "platform/gpu/Texture.h"
#include "support/MaskEdgeReference.h"

namespace maskedgetest {

using colourtest::Rgba;
namespace ref = maskedgeref;

constexpr int kW = 64;
constexpr int kH = 48;

// An ellipse whose alpha falls from 255 to 0 over its outer sixth, on a
// ground that is clear but coloured.
inline Rgba shapePixel(int x, int y) {
  const double dx = (x + 0.5 - 32) / 22.0, dy = (y + 0.5 - 24) / 16.0;
  const double alpha = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 6.0, 0.0, 1.0);
  return {uint8_t(40 + 3 * x), uint8_t(200 - 2 * y), uint8_t(90 + x + y), uint8_t(std::lround(alpha * 255))};
}

inline std::shared_ptr<KPMetalImage> shape() {
  return testsupport::paintedImage(kW, kH, shapePixel);
}

// The one-channel half-float image read back as floats.
inline std::vector<float> halfPixels(const KPMetalImage& image) {
  const auto& texture = *image.texture();
  const uint32_t w = uint32_t(image.size().width), h = uint32_t(image.size().height);
  std::vector<uint16_t> halves(size_t(w) * h);
  texture.getBytes(halves.data(), w * 2, {0, 0, w, h});
  std::vector<float> out;
  for (const uint16_t half : halves) out.push_back(ref::halfToFloat(half));
  return out;
}

inline std::vector<ref::Bytes> rampRow(const std::shared_ptr<KPMetalImage>& ramp) {
  const auto pixels = testsupport::pixelsOf(ramp);
  return {pixels.begin(), pixels.end()};
}

// Channels that differ by more than one step.
inline int offByMoreThanOne(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected) {
  return colourtest::offByMoreThanOne(actual, expected);
}

// The expected colour of pixel i of a run, given the layer's colour there,
// from what the pass prepared for it.
using Twin = std::function<ref::Colour(const ref::Colour& layer, size_t i)>;

inline Twin contourGlowTwin(KPContourGlowFilter& pass, bool glow) {
  const auto field = std::make_shared<std::vector<float>>(halfPixels(*pass.distanceFieldTarget()));
  const auto ramp = std::make_shared<ref::Ramp>(rampRow(pass.rampImage()));
  const auto b = KPContourGlowFilter::makeBlock(pass.values(), pass.distanceFieldTarget()->size());
  const ref::Band band{b.diagonal, b.bandStart, b.bandEnd, b.fadeLimit, b.fill, b.lineCount};
  return [=](const ref::Colour& layer, size_t i) {
    return glow ? ref::innerGlow(layer, (*field)[i], band, *ramp)
                : ref::contour(layer, (*field)[i], band, *ramp);
  };
}

inline Twin outlineTwin(KPOutlineFilter& pass) {
  const auto store = oZAppData::getAppData()->featureSettings();
  const auto blurred = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(pass.blurredImage()));
  const auto b =
      KPOutlineFilter::makeBlock(store->outlineColor(), store->outlineGlow(), pass.blurredImage()->size());
  return [=](const ref::Colour& layer, size_t i) {
    return ref::outline(layer, (*blurred)[i][3] / 255.0f, {b.colour[0], b.colour[1], b.colour[2]}, b.glow,
                        b.blurSourceScale);
  };
}

inline Twin sparkTwin(KPElectricSparkFilter& pass) {
  const auto mask = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(pass.blurTarget()));
  const auto pattern = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(pass.randomColorImage()));
  const auto b = KPElectricSparkFilter::makeBlock(
      pass.values(), oZAppData::getAppData()->featureSettings()->electricSparkColor());
  const ref::Spark spark{b.constantHalf,
                         b.width,
                         b.spreadFactor,
                         b.distortion,
                         b.details,
                         b.fill,
                         {b.colour[0], b.colour[1], b.colour[2]}};
  return [=](const ref::Colour& layer, size_t i) {
    return ref::spark(layer, (*mask)[i][3] / 255.0f, (*pattern)[i], spark);
  };
}

}  // namespace maskedgetest
