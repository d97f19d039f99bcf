#pragma once

// Auto level: the red, green and blue histograms of a layer's copy whose
// longer side is 1024 pixels (alpha ignored: transparent pixels count like
// any other), and per channel the black and white points that clip about
// 0.6 % of the pixels at each end.

#include <array>
#include <memory>
#include <utility>

class KPMetalImage;
class oZImage;

class oZAutoLevelHistogram {
 public:
  static constexpr int kAnalysisSide = 1024;
  static constexpr double kClip = 0.006;
  using Counts = std::array<float, 256>;

  void analyzeImage(const std::shared_ptr<KPMetalImage>& image);
  // Counts every pixel of `pixels`.
  void analyzePixels(const oZImage& pixels);
  void autoLevelHistgram();
  // The black and white points (0..1) of one channel's counts.
  static std::pair<float, float> autoLevelHistogram(const Counts& counts, float n);
  // The levels (0..255) where the share of pixels at or below, and at or
  // above, comes nearest to the targets: the first level, walking in from
  // each end, whose share is strictly nearer than the next one's. The shares
  // are summed in float; `doubleDistances` takes their distances in double.
  static std::pair<int, int> clipLevels(const Counts& counts, float n, double lowTarget, double highTarget,
                                        bool doubleDistances);

  const Counts& HR() const { return HR_; }
  const Counts& HG() const { return HG_; }
  const Counts& HB() const { return HB_; }
  float N() const { return N_; }
  float minRed() const { return minRed_; }
  float minGreen() const { return minGreen_; }
  float minBlue() const { return minBlue_; }
  float maxRed() const { return maxRed_; }
  float maxGreen() const { return maxGreen_; }
  float maxBlue() const { return maxBlue_; }

 private:
  Counts HR_{}, HG_{}, HB_{};
  float N_ = 0;
  float minRed_ = 0, minGreen_ = 0, minBlue_ = 0;
  float maxRed_ = 1, maxGreen_ = 1, maxBlue_ = 1;
};
