/*
 * Each encoding builds a fresh uniform block from the current parameters and binds its bytes, so
 * no block is kept between passes.
 */
#include "effects/blur/KPPolarTransformFilter.h"

KPPolarTransformFilter::KPPolarTransformFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(PolarFSBuffer), std::move(context)) {}

PolarFSBuffer KPPolarTransformFilter::makeBlock() const {
  const float size = paramOrStore("polarSize");
  PolarFSBuffer block{};
  block.zoom = paramOrStore("polarZoom");
  block.gravity = paramOrStore("polarGravity");
  block.rotation = paramOrStore("polarRotation");
  block.fadeFactor = float(double(paramOrStore("polarFade")) / 5 + 1);
  // Size 0.5 gives 1 / 5.5, about 0.18, so most of the drop comes early; the added 1 keeps the
  // divisor above zero at size 0.
  block.sizeFactor = float(1 / (double(size * 9.0f) + 1));
  block.twist = paramOrStore("polarTwist");
  return block;
}

void KPPolarTransformFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                           const KPFilterProjectorInput&) {
  const PolarFSBuffer block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
}
