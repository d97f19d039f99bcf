/*
 * Turns the masked pixels of a circle into one density table per feature channel, then scores the
 * circle's pixels by looking up their features in those tables. The likelihood call refills the
 * six member tables first and then raises the caller's map, so the tables hold the last circle
 * only. The mask selects the samples alone; unmasked pixels in the circle are scored too.
 */
#include "extraction/oZFigTreeKDE1DCircle.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/oZImage8Bit.h"
#include "platform/foundation/Log.h"

namespace {

constexpr float kBandwidth = 0.14142136f;
constexpr float kEpsilon = 0.01f;
constexpr float kStep = 0.003921569f;

}  // namespace

// One generator serves all later calls, so repeating a run takes the same seed and the same order
// of calls.
oZFigTreeKDE1DCircle::oZFigTreeKDE1DCircle(std::optional<uint32_t> seed)
    : random_(
          seed.value_or(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))) {
  for (int i = 0; i < 256; ++i) mTargets[size_t(i)] = float(i) * kStep;
}

void oZFigTreeKDE1DCircle::density(const std::vector<float>& samples, const float* targets,
                                   float* destination, FigtreeRandom& random) {
  // Clearing first gives an empty sample set its zero densities, and the early return avoids
  // dividing by zero below. The weights sum to 1: 50 samples weigh 0.02 each.
  std::fill(destination, destination + 256, 0.0f);
  if (samples.empty()) return;
  const std::vector<float> weights(samples.size(), static_cast<float>(1.0 / double(samples.size())));
  figtree(1, static_cast<int>(samples.size()), 256, 1, samples.data(), kBandwidth, weights.data(), targets,
          kEpsilon, destination, FIGTREE_EVAL_AUTO, FIGTREE_PARAM_NON_UNIFORM, FIGTREE_TRUNC_CLUSTER, 0,
          &random);
}

// The step is a hair above 1/255, so 1.0 divides to just under 255; likewise 0.5 gives 127.5 and
// reads entry 127.
int oZFigTreeKDE1DCircle::tableIndex(float value) {
  // Truncated, so that 1.0 reads entry 254; values outside 0..1 stay in the table.
  return std::clamp(static_cast<int>(value / kStep), 0, 255);
}

void oZFigTreeKDE1DCircle::computeProbabilitiesMaskProbabilitiesForChannelAtXYRadius(
    std::span<const float> features, const oZImage8Bit& mask, float* destination, int channel, int x, int y,
    int radius) {
  const int width = mask.width();
  const int height = mask.height();
  std::vector<float> samples;
  // On a size mismatch no sample is read and the table comes out as zeros.
  if (features.size() == size_t(width) * size_t(height) * 6) {
    const int r2 = radius * radius;
    for (int row = std::max(0, y - radius); row <= std::min(height - 1, y + radius); ++row) {
      for (int col = std::max(0, x - radius); col <= std::min(width - 1, x + radius); ++col) {
        if (mask.pixelBuffer()[size_t(row) * size_t(width) + size_t(col)] == 0) continue;
        // Strictly inside: with radius 5 the offset (3, 4) gives 25 and is left out.
        if (!(r2 > (row - y) * (row - y) + (col - x) * (col - x))) continue;
        samples.push_back(features[(size_t(row) * size_t(width) + size_t(col)) * 6 + size_t(channel)]);
      }
    }
  }
  density(samples, mTargets.data(), destination, random_);
}

void oZFigTreeKDE1DCircle::computeLikelyhoodMaskLikelyhoodAtXYRadius(std::span<const float> features,
                                                                     const oZImage8Bit& mask,
                                                                     std::span<float> likelyhood, int x,
                                                                     int y, int radius) {
  const int width = mask.width();
  const int height = mask.height();
  const size_t pixels = size_t(width) * size_t(height);
  if (features.size() != pixels * 6 || likelyhood.size() != pixels) {
    plat::logError("oZFigTreeKDE1DCircle: {} features and {} likelihoods for a {}x{} mask", features.size(),
                   likelyhood.size(), width, height);
    return;
  }
  for (int c = 0; c < 6; ++c) {
    computeProbabilitiesMaskProbabilitiesForChannelAtXYRadius(
        features, mask, mProbabilities[size_t(c)].data(), c, x, y, radius);
  }
  for (int row = std::max(0, y - radius); row <= std::min(height - 1, y + radius); ++row) {
    for (int col = std::max(0, x - radius); col <= std::min(width - 1, x + radius); ++col) {
      const double delta = std::sqrt(double((row - y) * (row - y) + (col - x) * (col - x)));
      // Falls linearly from 1 at the centre: radius 10 and distance 4 give 0.6. The square's
      // corners lie beyond the radius and get 0.
      const float weight = delta > radius ? 0.0f : float((radius - delta) / radius);
      float candidate = weight;
      const size_t at = size_t(row) * size_t(width) + size_t(col);
      for (int c = 0; c < 6; ++c)
        candidate *= mProbabilities[size_t(c)][size_t(tableIndex(features[at * 6 + size_t(c)]))];
      // Overlapping circles keep the higher score, whatever their order. The old value stands
      // first, so a NaN candidate, as from radius 0, leaves it unchanged.
      likelyhood[at] = std::max(likelyhood[at], candidate);
    }
  }
}
