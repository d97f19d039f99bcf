#include "platform/graphics/AlphaBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plat::graphics {

namespace {

// Above this sigma three box blurs stand in for the Gaussian: their cost
// does not grow with the radius, and they differ from it by a few levels.
constexpr double kBoxBlurSigma = 4;

using Plane = std::vector<float>;

std::vector<float> gaussianKernel(double sigma) {
  const int radius = blurMargin(sigma);
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double w = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[i + radius] = static_cast<float>(w);
    sum += w;
  }
  for (float& w : kernel) w = static_cast<float>(w / sum);
  return kernel;
}

// One line of `count` samples, `step` apart, convolved with the kernel;
// samples beyond the ends count as zero.
void convolveLine(float* data, int count, int step, const std::vector<float>& kernel,
                  std::vector<float>& line) {
  const int radius = static_cast<int>(kernel.size() / 2);
  for (int i = 0; i < count; ++i) line[i] = data[i * step];
  for (int i = 0; i < count; ++i) {
    float sum = 0;
    const int k0 = std::max(-radius, -i), k1 = std::min(radius, count - 1 - i);
    for (int k = k0; k <= k1; ++k) sum += line[i + k] * kernel[k + radius];
    data[i * step] = sum;
  }
}

// The same down every column, for a block of neighbouring columns at a time
// copied side by side, so that memory is read in order; each sample sums
// the same terms in the same order as along a row.
void convolveColumns(Plane& values, int width, int height, const std::vector<float>& kernel) {
  constexpr int kBlock = 16;
  const int radius = static_cast<int>(kernel.size() / 2);
  std::vector<float> block(static_cast<size_t>(height) * kBlock);
  const auto at = [width](int x, int y) { return static_cast<size_t>(y) * width + x; };
  for (int x0 = 0; x0 < width; x0 += kBlock) {
    const int n = std::min(kBlock, width - x0);
    for (int y = 0; y < height; ++y)
      std::copy_n(values.data() + at(x0, y), n, block.data() + static_cast<size_t>(y) * kBlock);
    for (int i = 0; i < height; ++i) {
      std::array<float, kBlock> sums{};
      const int k0 = std::max(-radius, -i), k1 = std::min(radius, height - 1 - i);
      for (int k = k0; k <= k1; ++k) {
        const float w = kernel[k + radius];
        const float* in = block.data() + static_cast<size_t>(i + k) * kBlock;
        for (int c = 0; c < kBlock; ++c) sums[c] += in[c] * w;
      }
      std::copy_n(sums.data(), n, values.data() + at(x0, i));
    }
  }
}

// Running-sum box average of width 2 * radius + 1 along a row, zeros beyond
// the ends.
void boxLine(float* data, int count, int radius, std::vector<float>& line) {
  std::copy_n(data, count, line.data());
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  double sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i) sum += line[i];
  for (int i = 0; i < count; ++i) {
    if (i + radius < count) sum += line[i + radius];
    if (i - radius - 1 >= 0) sum -= line[i - radius - 1];
    data[i] = static_cast<float>(sum) * scale;
  }
}

// Radii of three box blurs whose succession approximates the Gaussian.
std::vector<int> boxRadii(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m =
      std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
  std::vector<int> radii;
  for (int i = 0; i < 3; ++i) radii.push_back(((i < m ? lower : upper) - 1) / 2);
  return radii;
}

// The same box average down every column at once, a row at a time, so that
// memory is read in order; each column sums the same terms in the same order
// as boxLine. A row's original values are kept until they leave the window.
void boxColumns(Plane& values, int width, int height, int radius) {
  const size_t w = static_cast<size_t>(width);
  const auto row = [&](int y) { return values.data() + static_cast<size_t>(y) * w; };
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  std::vector<double> sums(w, 0.0);
  for (int y = 0; y < std::min(radius, height); ++y)
    for (size_t x = 0; x < w; ++x) sums[x] += row(y)[x];
  const int kept = radius + 1;
  std::vector<float> originals(static_cast<size_t>(kept) * w);
  for (int i = 0; i < height; ++i) {
    // Holds row i - radius - 1 as it was before it was averaged.
    float* leaving = originals.data() + static_cast<size_t>(i % kept) * w;
    if (i + radius < height) {
      const float* entering = row(i + radius);
      for (size_t x = 0; x < w; ++x) sums[x] += entering[x];
    }
    if (i - radius - 1 >= 0)
      for (size_t x = 0; x < w; ++x) sums[x] -= leaving[x];
    float* out = row(i);
    std::copy_n(out, w, leaving);
    for (size_t x = 0; x < w; ++x) out[x] = static_cast<float>(sums[x]) * scale;
  }
}

}  // namespace

int blurMargin(double sigma) {
  return sigma < 0.1 ? 0 : static_cast<int>(std::ceil(3 * sigma));
}

void gaussianBlurAlpha(std::span<uint8_t> plane, int width, int height, int stride, double sigma) {
  if (sigma < 0.1 || width <= 0 || height <= 0) return;
  Plane values(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) values[static_cast<size_t>(y) * width + x] = plane[y * stride + x];
  if (sigma <= kBoxBlurSigma) {
    const std::vector<float> kernel = gaussianKernel(sigma);
    std::vector<float> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y)
      convolveLine(values.data() + static_cast<size_t>(y) * width, width, 1, kernel, line);
    convolveColumns(values, width, height, kernel);
  } else {
    std::vector<float> line(static_cast<size_t>(width));
    for (int radius : boxRadii(sigma)) {
      for (int y = 0; y < height; ++y)
        boxLine(values.data() + static_cast<size_t>(y) * width, width, radius, line);
      boxColumns(values, width, height, radius);
    }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      plane[y * stride + x] =
          static_cast<uint8_t>(std::clamp(std::lround(values[static_cast<size_t>(y) * width + x]), 0L, 255L));
}

}  // namespace plat::graphics
