#include "brushes/KPInpaintPyramid.h"

#include <algorithm>
#include <cmath>

#include "brushes/KPInnerGlow.h"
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

double KPInpaintPyramid::coarsestLongerSide(double longerSide, int levels) {
  const float exponent = std::log2(float(longerSide)) - float(levels - 1);
  return std::round(std::pow(2.0, double(exponent)));
}

int64_t KPInpaintPyramid::weightsSourceLevel(int64_t level, int64_t levels) {
  const int64_t lastComputed = levels >= 3 ? levels - 3 : 0;
  return std::min(level, lastComputed);
}

int KPInpaintPyramid::weightsAmount(double coarsestSide, double levelSide) {
  return levelSide > 0.0 ? int(coarsestSide / levelSide) : 0;
}

KPInpaintPyramid::KPInpaintPyramid(const std::shared_ptr<KPMetalImage>& image, int32_t patchSize, float scale,
                                   bool hInpainting, plat::Rect cropRect, KPInpaintPyramid* previous)
    : horizontalInpainting_(hInpainting), patchSize_(patchSize), scale_(scale), cropRect_(cropRect) {
  if (!image || !image->texture()) {
    plat::reportInvariant("KPInpaintPyramid::KPInpaintPyramid", "needs a working image");
    return;
  }
  const plat::Size working = image->size();
  const int levels = levelCountForPatch(patchSize);
  const double coarsest = coarsestLongerSide(std::max(working.width, working.height), levels);
  const plat::Size coarsestSize = oZUtility::getMaxSizeForMaxDimArbitrarySize(int(coarsest), working);
  KPMTLRGB2LabFilter toLab(KPMetalContext::defaultContext());
  toLab.filterImageOnTarget(image, image);
  for (int i = 0; i < levels; ++i) {
    const double factor = std::pow(2.0, double(i));
    const plat::Size size{coarsestSize.width * factor, coarsestSize.height * factor};
    const auto level = size_t(i);
    // Every image of a level is written whole before it is read.
    if (previous && previous->levelSources_.size() == size_t(levels) &&
        previous->levelSources_[level]->size() == size) {
      levelSources_.push_back(std::move(previous->levelSources_[level]));
      levelDestinations_.push_back(std::move(previous->levelDestinations_[level]));
      levelWeights_.push_back(std::move(previous->levelWeights_[level]));
      continue;
    }
    levelSources_.push_back(KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage));
    levelDestinations_.push_back(
        KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage));
    levelWeights_.push_back(KPMetalImage::createWithSize(size));
  }
  if (previous) *previous = KPInpaintPyramid();
  for (size_t i = 0; i < size_t(levels); ++i) buildLevel(i, image, coarsest);
}

void KPInpaintPyramid::buildLevel(size_t level, const std::shared_ptr<KPMetalImage>& image,
                                  double coarsestSide) {
  const size_t levels = levelSources_.size();
  const auto& source = levelSources_[level];
  const auto& destination = levelDestinations_[level];
  // Every step is ordered by the one queue; the glow's read-back waits for it.
  copyImageBytes(image, source);
  if (level + 1 < levels) {
    KPBlurTool().blurImageBlurRadiusOnTarget(source, kLevelBlurRadius, destination);
    destination->copyChannelsChannels(image, kAlphaChannel);
    copyImageBytes(destination, source);
  } else {
    copyImageBytes(source, destination);
  }
  const auto weightsSource = size_t(weightsSourceLevel(int64_t(level), int64_t(levels)));
  if (weightsSource != level) {
    levelWeights_[level]->copyImage(levelWeights_[weightsSource]);
    return;
  }
  const plat::Size size = destination->size();
  KPInnerGlow().innerGlowOfOnAmount(destination, levelWeights_[level],
                                    weightsAmount(coarsestSide, std::max(size.width, size.height)));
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

std::shared_ptr<KPMetalImage> KPInpaintPyramid::weightsAtLevel(int64_t level) const {
  if (level >= 0 && level < numberOfLevels()) return levelWeights_[size_t(level)];
  return nullptr;
}
