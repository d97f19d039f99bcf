#pragma once

#include <memory>

#include "gpu/KPBlurTool.h"
#include "gpu/KPImageFilter.h"

class KPMetalImage;

// Unsharp masking: the source pushed away from its blur (radius 4) by
// "sharpness"; the blur is encoded on the same command buffer first.
class KPSharpenFilter : public KPImageFilter {
 public:
  KPSharpenFilter();
  KPSharpenFilter(int channels, const std::shared_ptr<KPMetalContext>& context);

  // The blurred copy of the last source; kept while the source size stays.
  const std::shared_ptr<KPMetalImage>& blurImage() const { return blurImage_; }

 protected:
  void setupAdditionalCommandEncodersInputTexture(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
      const std::shared_ptr<plat::gpu::Texture>& input) override;
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;

 private:
  static constexpr float kBlurRadius = 4.0f;

  std::shared_ptr<KPMetalImage> blurImage_;
  KPBlurTool blurTool_;
};
