/*
 * Paints a colour ramp row by row. The inner positions are first put in order, then RampRow walks
 * each row from segment to segment, reading the two stops around the current one and mixing them
 * with eased weights. The number formats and the truncation are part of the result, so rewriting
 * an expression can change output bytes.
 */
#include "uikit/KPLinearGradientMaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/oZImage.h"

namespace {

// trunc(value × 255) in single precision, low byte of the integer, as if it
// passed through a wide signed integer; not-a-number and infinities give 0.
uint8_t componentByte(float value) {
  const float scaled = std::trunc(value * 255.0f);
  if (!std::isfinite(scaled)) return 0;
  // fmod keeps the sign of its input, hence the correction below: -255 stays -255 and becomes 1.
  float low = std::fmod(scaled, 256.0f);
  if (low < 0) low += 256.0f;
  return static_cast<uint8_t>(low);
}

// Positions that keep the rule (finite, 0..1, ascending) come back unchanged.
std::vector<float> orderedPositions(std::span<const float> positions) {
  std::vector<float> ordered;
  ordered.reserve(positions.size());
  float floor = 0;
  for (const float position : positions) {
    // Not-a-number is replaced first because clamp would let it through. As an example, 0.5, 0.2,
    // 2 becomes 0.5, 0.5, 1.
    const float usable = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    floor = std::max(floor, usable);
    ordered.push_back(floor);
  }
  return ordered;
}

// The weight of the right colour at t of a segment of length L.
float easedWeight(int t, int length) {
  const float quotient = std::numbers::pi_v<float> * static_cast<float>(t) / static_cast<float>(length);
  return static_cast<float>((std::sin(static_cast<double>(quotient) - std::numbers::pi / 2) + 1.0) / 2.0);
}

uint8_t blendChannel(uint8_t left, float leftWeight, uint8_t right, float rightWeight) {
  const float value = static_cast<float>(right) * rightWeight + static_cast<float>(left) * leftWeight;
  // Drops the fraction: 100 and 201 at equal weights of 0.5 give 150.5, stored as 150.
  return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
}

// One row of the ramp, segment after segment.
class RampRow {
 public:
  // Keeps only references to the colours and positions, so both must outlive the object.
  RampRow(int width, std::span<const float> colors, const std::vector<float>& positions)
      : width_(width), colors_(colors), positions_(positions) {}

  void paint(uint8_t* row) {
    const auto positionCount = static_cast<int>(positions_.size());
    // Without inner positions the single segment is as long as the row, and x never passes its
    // end. At width 256 the last pixel is at t = 255 of 256, just short of the right colour.
    int end = positionCount > 0 ? edgeOf(0) : width_;
    int length = std::max(end, 1);
    int segment = 0;
    int start = 0;
    oZRGBAColor left;
    oZRGBAColor right;
    KPLinearGradientMaker::fillColorForIndexFromColorsIn(0, colors_, left);
    if (!KPLinearGradientMaker::fillColorForIndexFromColorsIn(1, colors_, right)) right = left;
    for (int x = 0; x < width_; ++x) {
      // At width 256 with one position of 0.5, the first segment covers x = 0 to 128. At x = 129
      // the second begins with start 128 and length 255 - 128 = 127, so x = 255 reaches the right
      // colour fully.
      if (x > end) {
        const int next = segment + 1;
        const int nextEnd = next == positionCount ? width_ - 1 : edgeOf(next);
        // Two equal positions give an empty segment; a length of 1 avoids dividing by zero.
        length = nextEnd - end == 0 ? 1 : nextEnd - end;
        // If the colours run out, left keeps its value, which is the last stop available, and the
        // rest of the row stays in that colour.
        KPLinearGradientMaker::fillColorForIndexFromColorsIn(next, colors_, left);
        if (!KPLinearGradientMaker::fillColorForIndexFromColorsIn(next + 1, colors_, right)) right = left;
        start = end;
        segment = next;
        end = nextEnd;
      }
      const int t = x - start;
      const float rightWeight = easedWeight(t, length);
      const float leftWeight = easedWeight(length - t, length);
      for (int channel = 0; channel < 4; ++channel) {
        row[x * 4 + channel] =
            blendChannel(left.color[channel], leftWeight, right.color[channel], rightWeight);
      }
    }
  }

 private:
  int edgeOf(int index) const {
    return static_cast<int>(positions_[static_cast<size_t>(index)] * static_cast<float>(width_));
  }

  int width_;
  std::span<const float> colors_;
  const std::vector<float>& positions_;
};

}  // namespace

void KPLinearGradientMaker::paintGradientOnForColorsAtPositions(oZImage& image, std::span<const float> colors,
                                                                std::span<const float> positions) {
  const std::vector<float> ordered = orderedPositions(positions);
  RampRow ramp(image.width(), colors, ordered);
  uint8_t* pixels = image.pixelArray();
  for (int y = 0; y < image.height(); ++y) {
    // Rows are adjacent, four bytes per pixel; widening before multiplying keeps large images from
    // overflowing int.
    ramp.paint(pixels + static_cast<size_t>(y) * static_cast<size_t>(image.width()) * 4);
  }
  image.forceDirty();
  image.forceAlphaDirty();
}

bool KPLinearGradientMaker::fillColorForIndexFromColorsIn(int index, std::span<const float> colors,
                                                          oZRGBAColor& color) {
  // Needs the whole stop: index 1 reads numbers 4 to 7, so a list of seven is refused and its
  // incomplete stop ignored.
  if (index < 0 || static_cast<size_t>(index) * 4 + 3 >= colors.size()) return false;
  for (size_t channel = 0; channel < 4; ++channel) {
    color.color[channel] = componentByte(colors[static_cast<size_t>(index) * 4 + channel]);
  }
  return true;
}

plat::graphics::Color redBlueSwapped(const plat::graphics::Color& color) {
  return {color.blue, color.green, color.red, color.alpha};
}

std::array<float, 4> rgbVector(const plat::graphics::Color& color) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          0.0f};
}
