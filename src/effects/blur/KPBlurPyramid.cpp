#include "effects/blur/KPBlurPyramid.h"

#include <cmath>

#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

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
  if (!source || !levels_[0]) return;
  lastRadius_ = radius;
  fresh_ = false;
  for (size_t k = 0; k < levels_.size(); ++k)
    blurTool_->blurImageBlurRadiusOnTargetCommandBuffer(source, radius * float(k + 1) * 0.25f, levels_[k],
                                                        commandBuffer);
  ++encodeCount_;
}

void KPBlurPyramid::bindLevels(plat::gpu::RenderCommandEncoder& encoder, uint32_t first,
                               const std::shared_ptr<KPMetalImage>& fallback) const {
  for (size_t k = 0; k < levels_.size(); ++k) {
    const auto& level = levels_[k] ? levels_[k] : fallback;
    encoder.setFragmentTexture(level->texture(), first + uint32_t(k));
  }
}
