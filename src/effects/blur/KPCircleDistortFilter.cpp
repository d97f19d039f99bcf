#include "effects/blur/KPCircleDistortFilter.h"

#include <algorithm>

#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

KPCircleDistortFilter::KPCircleDistortFilter(std::string shader, Keys keys,
                                             std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(CircleDistortFSBuffer), std::move(context)),
      mShader(std::move(shader)),
      mKeys(keys) {}

CircleDistortFSBuffer KPCircleDistortFilter::makeBlock(plat::Size inputSize) const {
  const double shorter = std::min(inputSize.width, inputSize.height);
  float radius = 0;
  if (const auto published = paramValue(mKeys.radius))
    radius = *published;
  else
    radius = float(double(storeValue(mKeys.radius)) * shorter);
  if (!(radius >= kMinRadiusPixels)) {
    plat::logInfo("{}: radius {} pixels raised to {}", passName(), radius, kMinRadiusPixels);
    radius = kMinRadiusPixels;
  }
  CircleDistortFSBuffer block{};
  block.amount = paramOrStore(mKeys.amount);
  block.centre[0] = float(double(paramValue(mKeys.centreX).value_or(0.5f)) * inputSize.width);
  block.centre[1] = float(double(paramValue(mKeys.centreY).value_or(0.5f)) * inputSize.height);
  block.radius = radius;
  block.invRadius = 1.0f / radius;
  return block;
}

void KPCircleDistortFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                          const KPFilterProjectorInput& input) {
  if (!input.inputImage) return;
  const CircleDistortFSBuffer block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
}
