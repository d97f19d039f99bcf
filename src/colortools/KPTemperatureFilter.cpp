/*
 * Data runs from makeBlock, which takes each value from the dictionary or the store, through
 * blockFor and targetColor to the bound block. The last two are static and work from their
 * arguments alone.
 */
#include "colortools/KPTemperatureFilter.h"

#include <algorithm>
#include <cmath>

namespace {

// The distance from neutral, doubled: 0 at 0.5, 1 at either end.
float weightOf(float value) {
  return float((value < 0.5f ? 0.5 - double(value) : double(value) - 0.5) * 2);
}

}  // namespace

// For t = 0.25 and n = 0.5 the tint part stays white and the warmth part is (127, 191, 255); their
// average is (191, 223, 255). A value of exactly 0.5 picks the second colour, but with weight 0.
oZRGBAColor KPTemperatureFilter::targetColor(float t, float n) {
  const Colour& c1 = t < 0.5f ? kCool : kWarm;
  const Colour& c2 = n < 0.5f ? kGreen : kMagenta;
  const float v = weightOf(t), d = weightOf(n);
  oZRGBAColor target{{0, 0, 0, 255}};
  for (size_t k = 0; k < 3; ++k) {
    const int tint = int(d * float(c2[k]) + (1 - d) * float(kMiddle[k]));
    const int warmth = int(v * float(c1[k]) + (1 - v) * float(kMiddle[k]));
    target.color[k] = uint8_t((tint + warmth) >> 1);
  }
  return target;
}

TemperatureFilterFSUniform KPTemperatureFilter::blockFor(float t, float n) {
  oZHSLColorInt hsl;
  oZRGBToHSLInt(targetColor(t, n), hsl);
  TemperatureFilterFSUniform block{};
  // The slider farther from neutral sets the strength: 0 with both at 0.5, 0.45 with one at an
  // end.
  block.strength = std::max(float(std::fabs(0.5 - double(t)) * 0.9), float(std::fabs(0.5 - double(n)) * 0.9));
  block.hue = float(hsl.h / 255.0);
  block.saturation = float(hsl.s / 255.0);
  block.lightness = float(hsl.l / 255.0);
  return block;
}

TemperatureFilterFSUniform KPTemperatureFilter::makeBlock() const {
  return blockFor(paramOrStore("temperatureTemperature"), paramOrStore("temperatureTint"));
}

void KPTemperatureFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                        const KPFilterProjectorInput&) {
  const TemperatureFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
}
