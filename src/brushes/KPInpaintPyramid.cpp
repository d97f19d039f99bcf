/*
 * Builds the stack of doubling image sizes that inpainting climbs from coarse to fine. The
 * constructor turns the working image to Lab, sizes the levels, takes over or creates their
 * images, and only then fills them coarsest first, because the two finest levels copy their
 * weights from a level that must already be built. Images and their recorded weights holes move
 * together from one run to the next, which lets a later run rewrite only the pixels that can have
 * changed. GPU work is committed without waiting; the weights are the part that goes through the
 * CPU.
 */
#include "brushes/KPInpaintPyramid.h"

#include <algorithm>
#include <cmath>

#include "brushes/KPInnerGlow.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMTLRGB2LabFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Invariant.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureRegionCopy.h"

namespace {
constexpr float kLevelBlurRadius = 0.8f;
constexpr int kAlphaChannel = 8;
}  // namespace

int KPInpaintPyramid::levelCountForPatch(int32_t patchSize) {
  return patchSize < 6 ? 7 : 6;
}

// Amounts to the longer side divided by 2^(levels - 1). 1600 with 7 levels gives 25, so the finest
// level is 1600 again; 1700 gives 26.56, rounded to 27, and a finest level of 1728. The finest
// level can therefore differ from the working size.
double KPInpaintPyramid::coarsestLongerSide(double longerSide, int levels) {
  const float exponent = std::log2(float(longerSide)) - float(levels - 1);
  return std::round(std::pow(2.0, double(exponent)));
}

// With 7 levels, levels 0 to 4 compute their own weights and 5 and 6 take level 4's; with 6
// levels, 4 and 5 take level 3's. Fewer than three levels would all take level 0's.
int64_t KPInpaintPyramid::weightsSourceLevel(int64_t level, int64_t levels) {
  const int64_t lastComputed = levels >= 3 ? levels - 3 : 0;
  return std::min(level, lastComputed);
}

// The division is cut to a whole number: 25 over 25 gives 1 at the coarsest level, 25 over 50
// gives 0 at the next, and finer levels stay at 0. A level side of 0 also answers 0 rather than
// dividing.
int KPInpaintPyramid::weightsAmount(double coarsestSide, double levelSide) {
  return levelSide > 0.0 ? int(coarsestSide / levelSide) : 0;
}

KPInpaintPyramid::KPInpaintPyramid(const std::shared_ptr<KPMetalImage>& image, int32_t patchSize, float scale,
                                   bool hInpainting, plat::Rect cropRect, KPInpaintPyramid* previous)
    : horizontalInpainting_(hInpainting), patchSize_(patchSize), scale_(scale), cropRect_(cropRect) {
  // Returning here leaves a pyramid with no levels, which callers can tell by numberOfLevels()
  // being 0.
  if (!image || !image->texture()) {
    plat::reportInvariant("KPInpaintPyramid::KPInpaintPyramid", "needs a working image");
    return;
  }
  const plat::Size working = image->size();
  const int levels = levelCountForPatch(patchSize);
  const double coarsest = coarsestLongerSide(std::max(working.width, working.height), levels);
  const plat::Size coarsestSize = oZUtility::getMaxSizeForMaxDimArbitrarySize(int(coarsest), working);
  KPMTLRGB2LabFilter toLab(KPMetalContext::defaultContext());
  // Must come before the levels are filled, since each one is copied from this image and would
  // otherwise hold RGB.
  toLab.filterImageOnTarget(image, image);
  for (int i = 0; i < levels; ++i) {
    // Sizes are multiples of the coarsest one, not fractions of the working image, so each level
    // is exactly twice the one before, as the field's 2x scaling between levels expects.
    const double factor = std::pow(2.0, double(i));
    const plat::Size size{coarsestSize.width * factor, coarsestSize.height * factor};
    const auto level = size_t(i);
    // Every image of a level is written whole before it is read.
    if (previous && previous->levelSources_.size() == size_t(levels) &&
        previous->levelSources_[level]->size() == size) {
      levelSources_.push_back(std::move(previous->levelSources_[level]));
      levelDestinations_.push_back(std::move(previous->levelDestinations_[level]));
      levelWeights_.push_back(std::move(previous->levelWeights_[level]));
      // The hole has to travel with its weights image: it tells which of that image's pixels may
      // still differ from 1.
      weightsHoles_.push_back(previous->weightsHoles_[level]);
      continue;
    }
    levelSources_.push_back(KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage));
    levelDestinations_.push_back(
        KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage));
    levelWeights_.push_back(KPMetalImage::createWithSize(size));
    // A new image's contents are unknown, so its whole area counts as hole and the first copy into
    // it covers everything.
    weightsHoles_.push_back({{0, 0}, size});
  }
  // The moves left null pointers in the previous pyramid's lists. Resetting it makes it report no
  // levels instead of handing those out, and releases images whose size did not fit.
  if (previous) *previous = KPInpaintPyramid();
  // Read back at most once per run when the reading succeeds: the second finest level fills it and
  // the finest reuses it.
  std::shared_ptr<oZImage> computedWeights;
  for (size_t i = 0; i < size_t(levels); ++i) buildLevel(i, image, coarsest, computedWeights);
}

void KPInpaintPyramid::buildLevel(size_t level, const std::shared_ptr<KPMetalImage>& image,
                                  double coarsestSide, std::shared_ptr<oZImage>& computedWeights) {
  const size_t levels = levelSources_.size();
  const auto& source = levelSources_[level];
  const auto& destination = levelDestinations_[level];
  // Every step is ordered by the one queue; the glow's read-back waits for it.
  copyImageBytes(image, source);
  if (level + 1 < levels) {
    // The destination serves as scratch space for the blur. Its alpha is then put back, because a
    // blurred mark would no longer separate hole from known, and the result is copied to the
    // source so that both start out equal.
    KPBlurTool().blurImageBlurRadiusOnTarget(source, kLevelBlurRadius, destination);
    // The source holds the image's alpha at this size: a copy from it gives
    // the same bytes as sampling the image again, from fewer pixels.
    destination->copyChannelsChannels(source, kAlphaChannel);
    copyImageBytes(destination, source);
  } else {
    copyImageBytes(source, destination);
  }
  const auto weightsSource = size_t(weightsSourceLevel(int64_t(level), int64_t(levels)));
  if (weightsSource != level) {
    copyWeightsAroundHole(level, weightsSource, computedWeights);
    return;
  }
  const plat::Size size = destination->size();
  KPInnerGlow().innerGlowOfOnAmount(destination, levelWeights_[level],
                                    weightsAmount(coarsestSide, std::max(size.width, size.height)));
}

void KPInpaintPyramid::copyWeightsAroundHole(size_t level, size_t from,
                                             std::shared_ptr<oZImage>& computedWeights) {
  const auto& weights = levelWeights_[level];
  if (!computedWeights) computedWeights = levelWeights_[from]->getPixelRepresentation();
  if (!computedWeights) {
    plat::reportInvariant("KPInpaintPyramid::copyWeightsAroundHole",
                          "level {}'s weights cannot be read; copied whole", from);
    // Without CPU pixels the hole cannot be located. The whole image is copied and recorded as
    // hole, so the next run again copies all of it.
    weights->copyImage(levelWeights_[from]);
    weightsHoles_[level] = {{0, 0}, weights->size()};
    return;
  }
  const plat::Rect hole = scaledWeightsHole(*computedWeights, weights->size());
  // Outside the last run's hole red and alpha are 1 already; inside it and
  // this run's hole the copy writes each pixel as a whole copy would.
  const plat::Rect region = hole.united(weightsHoles_[level]);
  if (!region.isEmpty())
    weights->copyImageInsideRegion(levelWeights_[from],
                                   {uint32_t(region.origin.x), uint32_t(region.origin.y),
                                    uint32_t(region.size.width), uint32_t(region.size.height)});
  // Only the new hole is kept, not the union. With an old hole at columns 10 to 20 and a new one
  // at 30 to 40, the copy covers 10 to 40 and thereby sets the old columns back to 1.
  weightsHoles_[level] = hole;
}

plat::Rect KPInpaintPyramid::scaledWeightsHole(const oZImage& weights, plat::Size weightsSize) {
  // The bounds start inside out, so the first pixel found sets all four, and x1 still being -1
  // after the scan means there is no hole.
  int x0 = weights.width();
  int y0 = weights.height();
  int x1 = -1;
  int y1 = -1;
  for (int y = 0; y < weights.height(); ++y) {
    const uint8_t* row = weights.pixelArray() + size_t(y) * size_t(weights.width()) * 4;
    for (int x = 0; x < weights.width(); ++x) {
      if (row[x * 4] == 255 && row[x * 4 + 3] == 255) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  // A scaled pixel samples the two weights pixels on either side of its
  // centre on each axis: those within one weights pixel of the hole, and a
  // scaled pixel more for the rounding of sample positions.
  const auto span = [](int first, int last, double scaledSide, int side) {
    // Example: a hole at 50 to 59 in 200 pixels, scaled to 400, has scale 2. It begins at 49 x 2 -
    // 1 = 97 and ends before 61 x 2 + 1 = 123, 26 pixels in all. The clamps keep the span inside
    // the scaled image.
    const double scale = scaledSide / double(side);
    const double begin = std::clamp(std::floor(double(first - 1) * scale) - 1.0, 0.0, scaledSide);
    const double end = std::clamp(std::ceil(double(last + 2) * scale) + 1.0, 0.0, scaledSide);
    return std::pair{begin, end - begin};
  };
  const auto [x, width] = span(x0, x1, weightsSize.width, weights.width());
  const auto [y, height] = span(y0, y1, weightsSize.height, weights.height());
  return {x, y, width, height};
}

void KPInpaintPyramid::copyImageBytes(const std::shared_ptr<KPMetalImage>& image,
                                      const std::shared_ptr<KPMetalImage>& target) {
  // Textures of one size that the CPU does not share are copied byte for
  // byte, as the copy pass would, without a pass over the picture.
  if (image->size() == target->size() && copyRegionBytes(image, {{0, 0}, image->size()}, target, {0, 0}))
    return;
  target->copyImage(image);
}

bool KPInpaintPyramid::copyRegionBytes(const std::shared_ptr<KPMetalImage>& image, plat::Rect region,
                                       const std::shared_ptr<KPMetalImage>& target, plat::Point at) {
  const auto& from = image->texture();
  const auto& to = target->texture();
  const auto context = KPMetalContext::defaultContext();
  if (!context || !from || !to || from->isCpuShared() || to->isCpuShared() ||
      from->pixelFormat() != to->pixelFormat())
    return false;
  const auto commandBuffer = context->newCommandBuffer();
  // If encoding is refused, the command buffer is dropped uncommitted, so the target is untouched
  // and the caller can fall back to a drawing pass.
  if (!commandBuffer ||
      !plat::gpu::encodeTextureRegionCopy(*commandBuffer, from,
                                          {uint32_t(region.origin.x), uint32_t(region.origin.y),
                                           uint32_t(region.size.width), uint32_t(region.size.height)},
                                          to, uint32_t(at.x), uint32_t(at.y)))
    return false;
  commandBuffer->setLabel("KPInpaintPyramid::copyRegionBytes");
  commandBuffer->commit();
  return true;
}

std::shared_ptr<KPMetalImage> KPInpaintPyramid::sourceAtLevel(int64_t level) const {
  if (level >= 0 && level < numberOfLevels()) return levelSources_[size_t(level)];
  plat::reportInvariant("KPInpaintPyramid::sourceAtLevel", "level {} outside 0..{}", level,
                        numberOfLevels() - 1);
  return nullptr;
}

std::shared_ptr<KPMetalImage> KPInpaintPyramid::destinationAtLevel(int64_t level) const {
  if (level >= 0 && level < numberOfLevels()) return levelDestinations_[size_t(level)];
  plat::reportInvariant("KPInpaintPyramid::destinationAtLevel", "level {} outside 0..{}", level,
                        numberOfLevels() - 1);
  return nullptr;
}

// Unlike the two getters above, a level out of range is not reported here; the caller has to check
// for null.
std::shared_ptr<KPMetalImage> KPInpaintPyramid::weightsAtLevel(int64_t level) const {
  if (level >= 0 && level < numberOfLevels()) return levelWeights_[size_t(level)];
  return nullptr;
}
