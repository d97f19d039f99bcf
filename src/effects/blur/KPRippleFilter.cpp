/*
 * Converts slider values and layer fractions into pixel-based wave settings for the input's size,
 * then binds them for the shader.
 */
#include "effects/blur/KPRippleFilter.h"

#include "gpu/KPMetalImage.h"

KPRippleFilter::KPRippleFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(RippleFSBuffer), std::move(context)) {}

RippleFSBuffer KPRippleFilter::makeBlock(plat::Size inputSize) const {
  const double w = inputSize.width, h = inputSize.height;
  const double frequency = paramOrStore("rippleFrequency");
  const double amplitude = paramOrStore("rippleAmplitude");
  const double aspect = paramOrStore("rippleAspect");
  RippleFSBuffer block{};
  // Wave settings follow the image width: at frequency 0.5 a width of 1024 gives 0.2 and 2048
  // gives 0.1, while the amplitude doubles.
  block.period = float((1 - frequency) * 100 * 1024 / w) / 250;
  block.amplitude = float(amplitude * 40 * w / 1024);
  // The sign picks the axis to stretch: aspect 0 gives 0.02 and scales {50, 1}, aspect 1 gives
  // -0.02 and {1, 50}. The 0.1 offset keeps c from reaching zero at either end.
  const float c = float((aspect > 0.5 ? -(10.1 - 10 * aspect) : 10 * aspect + 0.1) / 5);
  block.aspectScale[0] = c > 0 ? 1 / c : 1.0f;
  block.aspectScale[1] = c > 0 ? 1.0f : -1 / c;
  block.centre[0] = float(double(paramValue("rippleCenterX").value_or(0.5f)) * w);
  block.centre[1] = float(double(paramValue("rippleCenterY").value_or(0.5f)) * h);
  return block;
}

void KPRippleFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                   const KPFilterProjectorInput& input) {
  if (!input.inputImage) return;
  const RippleFSBuffer block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
}
