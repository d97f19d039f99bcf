/*
 * Blurs one source into four levels of rising strength and binds them for a shader to mix. The
 * owner calls makeLevels first, asks needsRadius, then encodes and binds. Each level goes either
 * through a Gaussian kernel kept between encodes or through the blur tool, and encode sorts the
 * levels into these two groups before any work is recorded.
 */
#include "effects/blur/KPBlurPyramid.h"

#include <cmath>
#include <vector>

#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

KPBlurPyramid::KPBlurPyramid() : blurTool_(std::make_unique<KPBlurTool>()) {}

KPBlurPyramid::~KPBlurPyramid() = default;

void KPBlurPyramid::makeLevels(plat::Size size) {
  for (auto& level : levels_)
    level = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  fresh_ = true;
}

bool KPBlurPyramid::needsRadius(float radius) const {
  return fresh_ || std::abs(lastRadius_ - radius) > kRadiusTolerance;
}

void KPBlurPyramid::encode(const std::shared_ptr<KPMetalImage>& source, float radius,
                           const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  // Returning before fresh_ is cleared means that a call without a source or levels leaves the
  // blur still due.
  if (!source || !levels_[0]) return;
  lastRadius_ = radius;
  fresh_ = false;
  // Level 0 gets a quarter of the radius and level 3 all of it: radius 8 gives sigmas 2, 4, 6 and
  // 8.
  const auto sigmaOf = [radius](size_t level) { return radius * float(level + 1) * 0.25f; };
  std::vector<plat::gpu::GaussianBlur::Target> kept;
  std::vector<size_t> keptLevels, toolLevels;
  for (size_t k = 0; k < levels_.size(); ++k) {
    if (keepsBlur(k, source, commandBuffer)) {
      kept.push_back({keptBlur(k, sigmaOf(k)), levels_[k]->texture()});
      keptLevels.push_back(k);
    } else {
      toolLevels.push_back(k);
    }
  }
  // When the joint encoding answers false, the kept levels join the tool's list, so they are still
  // blurred, one at a time.
  if (!kept.empty() && !plat::gpu::GaussianBlur::encodeEach(commandBuffer, source->texture(), kept))
    toolLevels.insert(toolLevels.end(), keptLevels.begin(), keptLevels.end());
  for (const size_t k : toolLevels)
    blurTool_->blurImageBlurRadiusOnTargetCommandBuffer(source, sigmaOf(k), levels_[k], commandBuffer);
  ++encodeCount_;
}

bool KPBlurPyramid::keepsBlur(size_t level, const std::shared_ptr<KPMetalImage>& source,
                              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) const {
  const auto& in = source->texture();
  const auto& out = levels_[level]->texture();
  // The kernel path needs a shader-writable target of the source's exact size and format; one
  // mismatch sends the level to the blur tool.
  return !blurTool_->useCIFilter() && commandBuffer && in && out &&
         (out->usage() & plat::gpu::TextureUsage::ShaderWrite) && out->width() == in->width() &&
         out->height() == in->height() && out->pixelFormat() == in->pixelFormat();
}

plat::gpu::GaussianBlur* KPBlurPyramid::keptBlur(size_t level, float sigma) {
  // Only the sigma changes on later calls; the kernel is built once per level.
  if (blurs_[level])
    blurs_[level]->setSigma(sigma);
  else
    blurs_[level] =
        std::make_unique<plat::gpu::GaussianBlur>(KPMetalContext::defaultContext()->device(), sigma);
  return blurs_[level].get();
}

void KPBlurPyramid::bindLevels(plat::gpu::RenderCommandEncoder& encoder, uint32_t first,
                               const std::shared_ptr<KPMetalImage>& fallback) const {
  for (size_t k = 0; k < levels_.size(); ++k) {
    // `fallback` is dereferenced wherever a level is missing, so it may be null only when all four
    // exist.
    const auto& level = levels_[k] ? levels_[k] : fallback;
    encoder.setFragmentTexture(level->texture(), first + uint32_t(k));
  }
}
