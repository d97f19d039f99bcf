#pragma once

// Turns a closed contour around an object into the object's two-level mask
// without any stroke of the user: the contour is drawn as a stroke and marked
// as a loop (seeds on its inner and outer fringes), colour densities are
// sampled in circles along it, both geodesic distance maps are computed over
// the likelihoods, and a pixel is the object where it lies farther from the
// background seeds than from the foreground ones. The image's alpha is the
// prior (128 is even) and receives the mask.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/oZImage8Bit.h"
#include "extraction/oZFigTreeKDE1DCircle.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"

class oZImage;

class KPObjectExtractor {
 public:
  static constexpr int kCircleRadius = 80;
  static constexpr float kCircleDistanceFactor = 0.9f;
  static constexpr int kStrokeSize = 10;

  // The colour densities' draws are seeded from the clock, or from `seed`.
  explicit KPObjectExtractor(std::optional<uint32_t> seed = std::nullopt);
  ~KPObjectExtractor();

  // `contour` is in pixels of the image; `output` must have the image's size.
  // False (with a log line) for an empty image or an output of another size.
  bool extractObjectFromInsideContourOutput(const std::shared_ptr<oZImage>& image,
                                            const std::vector<plat::Point>& contour, oZImage8Bit& output);

  // The stroke colour of a width: blue below 7, green below 16, red above.
  static plat::graphics::Color getColorForStrokeSize(double strokeSize);
  // Draws the contour as one open polyline, round caps and joins, width 10:
  // on a bitmap of `bounds` with points clamped into it and the width's colour
  // at alpha 0.6, elsewhere in opaque red.
  void drawStrokeOnContext(plat::graphics::GraphicsContext& context, const plat::Size& bounds,
                           bool onBitmap) const;
  // A debugging aid: the image with the seed image's marks tinted, saved to
  // the photo library as PNG.
  void saveStrokeImage();

  const std::shared_ptr<oZImage>& strokeImage() const { return mStrokeImage; }
  const oZImage& testImage() const { return *mTestImage; }
  const std::vector<float>& foregroundDistances() const { return mFGDistances; }
  const std::vector<float>& backgroundDistances() const { return mBGDistances; }

 private:
  void initInput();
  void createImageFromStrokes();
  void runAutoMasking();
  void prepareMatter();
  void computeRegionalLikelyhood();
  void computeLikelyhoodAtRadius(const plat::Point& point, int radius);
  void normalizeLikelyhood();
  void computeDistances();
  void updateMaskFromDistances();
  void buildTestImage();

  std::shared_ptr<oZImage> mPixels;
  std::vector<plat::Point> contour_;
  oZImage8Bit* mask_ = nullptr;
  std::shared_ptr<oZImage> mStrokeImage;
  std::optional<uint32_t> seed_;
  std::unique_ptr<oZFigTreeKDE1DCircle> mFigTree;
  oZImage8Bit mFGMask;
  oZImage8Bit mBGMask;
  std::vector<float> mPixelData;
  std::vector<float> mFGLikelyhood;
  std::vector<float> mBGLikelyhood;
  std::vector<float> mFGDistances;
  std::vector<float> mBGDistances;
  std::unique_ptr<oZImage> mTestImage;
};
