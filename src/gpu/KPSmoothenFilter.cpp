/*
 * Supplies a bilateral smoothing shader with its two weight tables, each stored as a
 * one-pixel-high image. The intensity table never changes and is built in the constructor; the
 * spatial one depends on the radius and is rebuilt for each draw. A draw covers one axis, so
 * smoothing both takes two.
 */
#include "gpu/KPSmoothenFilter.h"

#include <cmath>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

namespace {

// All four channels get the same weight, so the shader may read whichever it likes.
std::shared_ptr<KPMetalImage> greyRow(const std::vector<uint8_t>& weights) {
  oZImage row(int(weights.size()), 1);
  for (size_t i = 0; i < weights.size(); ++i) std::fill_n(row.getPixelY(int(i), 0), 4, weights[i]);
  return KPMetalImage::createWithImage(row);
}

}  // namespace

KPSmoothenFilter::KPSmoothenFilter() : KPSmoothenFilter(15, nullptr) {}

KPSmoothenFilter::KPSmoothenFilter(int channels, const std::shared_ptr<KPMetalContext>&)
    : KPImageFilter("smoothen_filter_fragment_shader", "SMTHFLT", channels) {
  std::vector<uint8_t> weights(256);
  for (int i = 0; i < 256; ++i) weights[size_t(i)] = intensityWeight(i);
  intensityKernel_ = greyRow(weights);
}

// 163.84 is 12.8 squared. Level 0 gives 255 and level 13 gives 152, cut down rather than rounded.
uint8_t KPSmoothenFilter::intensityWeight(int level) {
  return static_cast<uint8_t>(std::trunc(std::exp(-0.5 * level * level / 163.84) * 255.0));
}

// The radius must be above 0, since sigma is half of it and a divisor. Radius 1 gives 34, 255, 34.
std::vector<uint8_t> KPSmoothenFilter::spatialWeights(float radius) {
  std::vector<uint8_t> weights(static_cast<size_t>(2.0f * radius + 1.0f), 0);
  const double sigma = radius / 2.0;
  size_t next = 0;
  // For radius 4.5 there are 10 bytes but only the offsets -4 to 4, so the last stays 0.
  for (int i = static_cast<int>(-radius); i <= radius && next < weights.size(); ++i)
    weights[next++] = static_cast<uint8_t>(std::trunc(std::exp(-0.5 * i * i / (sigma * sigma)) * 255.0));
  return weights;
}

float KPSmoothenFilter::radius() const {
  return static_cast<float>(param(kKPImageFilterSmoothen) * 7.0 + 1.0);
}

void KPSmoothenFilter::updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                                  const std::shared_ptr<plat::gpu::Texture>& input) {
  if (!input) return;
  const float r = radius();
  const bool horizontal = param(kKPImageFilterSmoothenHorizontal) != 0.0;
  // One texel along the chosen axis: a 1920-wide input steps by 1/1920 in x and 0 in y.
  const std::array<float, 2> step{horizontal ? 1.0f / float(input->width()) : 0.0f,
                                  horizontal ? 0.0f : 1.0f / float(input->height())};
  auto spatialKernel = greyRow(spatialWeights(r));
  encoder.setFragmentBytes(&r, sizeof(r), 0);
  encoder.setFragmentBytes(step.data(), sizeof(step), 1);
  encoder.setFragmentTexture(spatialKernel->texture(), 1);
  encoder.setFragmentTexture(intensityKernel_->texture(), 2);
}
