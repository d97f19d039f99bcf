/*
 * Sharpens in two steps on one command buffer: the setup hook blurs the input into blurImage_,
 * then the uniform hook binds that blur beside the source for the filter's own draw. The setup has
 * to come first, or the draw would combine the source with an older blur.
 */
#include "gpu/KPSharpenFilter.h"

#include "gpu/KPMetalImage.h"

KPSharpenFilter::KPSharpenFilter() : KPSharpenFilter(15, nullptr) {}

KPSharpenFilter::KPSharpenFilter(int channels, const std::shared_ptr<KPMetalContext>&)
    : KPImageFilter("sharpen_filter_fragment_shader", "SRPFLT", channels) {}

void KPSharpenFilter::setupAdditionalCommandEncodersInputTexture(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
    const std::shared_ptr<plat::gpu::Texture>& input) {
  if (!input) return;
  // The blur target is replaced only when either side differs from the input, so a run of equally
  // sized frames shares one texture.
  if (!blurImage_ || !blurImage_->texture() || blurImage_->texture()->width() != input->width() ||
      blurImage_->texture()->height() != input->height()) {
    blurImage_ = KPMetalImage::createWithSizeAndUsage({double(input->width()), double(input->height())},
                                                      KPMetalImage::kReadWriteRenderUsage);
  }
  blurTool_.blurImageBlurRadiusOnTargetCommandBuffer(KPMetalImage::createWithTextureNoCopy(input),
                                                     kBlurRadius, blurImage_, commandBuffer);
}

void KPSharpenFilter::updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                                 const std::shared_ptr<plat::gpu::Texture>&) {
  const float sharpness = static_cast<float>(param(kKPImageFilterSharpness));
  encoder.setFragmentBytes(&sharpness, sizeof(sharpness), 0);
  // Before the first blur there is no image, and unit 1 is left as it was.
  if (blurImage_) encoder.setFragmentTexture(blurImage_->texture(), 1);
}
