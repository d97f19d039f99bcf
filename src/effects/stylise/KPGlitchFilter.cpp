/*
 * Draws the glitch effect in one pass whose inputs depend on the preset index. For each pass,
 * composeCommandEncoderForInput reads the values, brings the shift texture up to date for either
 * the band or the VSH presets, fills the uniform block and binds the textures the chosen shader
 * reads. The blur comes from appendAdditionalEncodersForInput, which has to run earlier for
 * texture 1 to hold it; otherwise the plain input is bound there. The last-used keys and the
 * single shift texture are shared by both preset kinds, so each path invalidates the other's key.
 */
#include "effects/stylise/KPGlitchFilter.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/oZImage.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/imageio/ImageSource.h"

namespace {

// Equals KPGlitchShiftImage::kRows: a profile has one entry per picture row, and vshShift reads
// entries 0 to 1023.
constexpr int kProfileMaxSide = 1024;

// Path, source and decoding can each fail; all three failures end in the one warning and an empty
// result.
std::optional<plat::graphics::Image> resourcePicture(const std::string& name, const char* type) {
  const auto path = plat::Bundle::pathForResource(name, type, KPGlitchFilter::kResourceFolder);
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  auto picture = source ? source->createUprightImage() : std::nullopt;
  if (!picture) plat::logWarning("Glitch: the picture \"{}.{}\" is missing", name, type);
  return picture;
}

// Returns null without a context or device, so the composing code tests each sampler before
// binding it.
std::shared_ptr<plat::gpu::SamplerState> makeSampler(KPMetalContext* context,
                                                     plat::gpu::SamplerAddressMode mode, const char* label) {
  if (!context || !context->device()) return nullptr;
  plat::gpu::SamplerDescriptor descriptor;
  descriptor.minFilter = plat::gpu::SamplerFilter::Linear;
  descriptor.magFilter = plat::gpu::SamplerFilter::Linear;
  descriptor.sAddressMode = mode;
  descriptor.tAddressMode = mode;
  descriptor.label = label;
  return context->device()->newSamplerState(descriptor);
}

}  // namespace

KPGlitchFilter::KPGlitchFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(GlitchFSBuffer), std::move(context)),
      mVSHPresets(KPGlitchVSHParams::presets()),
      generator_(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {
  // The context parameter has been moved into the base by now, hence metalContext().
  mSampleStateRepeat =
      makeSampler(metalContext().get(), plat::gpu::SamplerAddressMode::Repeat, "glitch repeat");
  mSampleStateZero =
      makeSampler(metalContext().get(), plat::gpu::SamplerAddressMode::ClampToZero, "glitch zero");
}

KPGlitchFilter::~KPGlitchFilter() = default;

// Zero and below recolour, 1 to 6 shake, 7 and up use the VSH shader.
std::string KPGlitchFilter::fragmentShaderForIndex(int index) {
  if (index < kFirstShake) return "glitch_recolor_filter_fragment_shader";
  if (index < kFirstVSH) return "glitch_shake_filter_fragment_shader";
  return "glitch_vsh_filter_fragment_shader";
}

// Asks only the dictionary, unlike values(): without parameters or the key, index 0 selects the
// recolour shader.
std::string KPGlitchFilter::getFragmentShader() const {
  const auto index = getParams() ? paramValue("glitchIndex") : std::nullopt;
  return fragmentShaderForIndex(index ? int(*index) : 0);
}

// Each value needs two keys because the dictionary and the store name the first three differently.
KPGlitchValues KPGlitchFilter::values() const {
  const auto pick = [this](const char* key, const char* storeKey) {
    const auto value = paramValue(key);
    return value ? *value : storeValue(storeKey);
  };
  return {pick("glitchPixelDistort", "glitchCoordDistotion"),
          pick("glitchColorDistortX", "kGlitchCoordDistortX"),
          pick("glitchColorDistortY", "kGlitchCoordDistortY"), int(pick("glitchIndex", "glitchIndex"))};
}

// Maps each colour value from 0..1 to -1..1, so 0.5 means no shift. With pattern 1 and colorX
// 0.75, dx is 0.5: the first channel moves by 0.5, the second by -0.5 and the third stays.
void KPGlitchFilter::fillColorShifts(int pattern, float colorX, float colorY, GlitchFSBuffer& block) {
  if (pattern < 0 || pattern > 5) return;
  const float dx = float(2.0 * (double(colorX) - 0.5));
  const float dy = float(2.0 * (double(colorY) - 0.5));
  // Per pattern, the factor of d for the first, second and third channel.
  static constexpr int kFactors[6][3] = {{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float* channels[3] = {block.shiftR, block.shiftG, block.shiftB};
  for (int c = 0; c < 3; ++c) {
    const int factor = kFactors[pattern][c];
    // An idle channel gets a literal 0, since 0 times a negative dx would give -0.
    channels[c][0] = factor == 0 ? 0.0f : float(factor) * dx;
    channels[c][1] = factor == 0 ? 0.0f : float(factor) * dy;
  }
  block.shiftPad[0] = 0;
  block.shiftPad[1] = 0;
}

GlitchFSBuffer KPGlitchFilter::makeBlock(const KPGlitchValues& values, const KPGlitchVSHParams* preset,
                                         bool hasOverlay) {
  // Zeroed first, so the padding and the fields that a preset kind doesn't set have defined
  // values.
  GlitchFSBuffer block{};
  block.amount = float(double(values.distort) * 0.8);
  if (preset) {
    // VSH centres the slider: distort 0.5 gives 0, 0 gives 0.8 and 1 gives -0.8. The other presets
    // run from 0 to 0.8.
    block.amount = float((0.5 - double(values.distort)) * 1.6);
    block.channelShake = preset->channelShake;
    block.vShift[0] = preset->vShiftR;
    block.vShift[1] = preset->vShiftG;
    block.vShift[2] = preset->vShiftB;
    // Opacity 0 accompanies the input image that is bound at texture 2 in place of a missing
    // overlay.
    block.textureOpacity = hasOverlay ? preset->textureOpacity : 0.0f;
    block.overlayBlend = preset->textureBlendMode == 3 ? 1 : 0;
  }
  // Index 0 gives pattern -1 and VSH gives 6 or more, so outside the shake presets the shifts stay
  // zero.
  fillColorShifts(values.index - 1, values.colorX, values.colorY, block);
  block.colorShiftX = values.colorX;
  return block;
}

std::vector<float> KPGlitchFilter::loadDistortion(const std::string& name) {
  const auto picture = resourcePicture(name, "png");
  if (!picture) return {};
  const auto image = oZImage::createWithImageWithMaxResolution(*picture, kProfileMaxSide);
  return image ? KPGlitchShiftImage::profile(*image) : std::vector<float>{};
}

std::shared_ptr<KPMetalImage> KPGlitchFilter::loadTexture(const std::string& name) {
  const auto picture = resourcePicture(name, "jpg");
  const auto image = picture ? oZImage::createWithImageDirect(*picture) : nullptr;
  return image ? KPMetalImage::createWithImage(*image) : nullptr;
}

// The pixels are stored first because the texture is made from the stored image, the argument
// having been moved from.
void KPGlitchFilter::uploadShiftImage(oZImage image) {
  mShiftImagePixels = std::make_shared<oZImage>(std::move(image));
  mShiftAmountImage = KPMetalImage::createWithImage(*mShiftImagePixels);
}

// The shift is only part of the key; the bands don't depend on it. Repeated passes with equal
// values keep their bands instead of flickering. The caller passes 0 for both SD01 and CS01, so at
// equal distort those two share a texture.
void KPGlitchFilter::createShiftImageForIndex(int index, float shift) {
  if (mShiftAmountImage && lastIndex == index && lastShift == shift) return;
  lastIndex = index;
  lastShift = shift;
  uploadShiftImage(KPGlitchShiftImage::randomBands(generator_));
}

// Comparing addresses works because the preset is an element of mVSHPresets, which lives as long
// as the filter. Distort is not in the key, as it reaches only the block's amount. The overlay is
// reloaded here too, so it matches lastParam.
void KPGlitchFilter::createShiftImageWithParams(const KPGlitchVSHParams& preset) {
  if (mShiftAmountImage && lastParam == &preset) return;
  mOverlayTexture = loadTexture(preset.textureName);
  const auto profile1 = loadDistortion(preset.distortName1);
  const auto profile2 = loadDistortion(preset.distortName2);
  lastParam = &preset;
  uploadShiftImage(
      KPGlitchShiftImage::vshShift(generator_, profile1, profile2, preset.weight1, preset.weight2));
}

void KPGlitchFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  // The first input's blur serves all later passes, so one filter has to keep working on the same
  // picture.
  if (mBlurredImage || !input.inputImage) return;
  if (!mBlurTool) mBlurTool = std::make_unique<KPBlurTool>();
  mBlurredImage =
      KPMetalImage::createWithSizeAndUsage(input.inputImage->size(), KPMetalImage::kReadWriteRenderUsage);
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(input.inputImage, kBlurRadius, mBlurredImage,
                                                      commandBuffer);
}

void KPGlitchFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                   const KPFilterProjectorInput& input) {
  const KPGlitchValues now = values();
  const KPGlitchVSHParams* preset = nullptr;
  if (now.index - kFirstVSH >= 0 && now.index - kFirstVSH < int(mVSHPresets.size())) {
    // The VSH path overwrites the shared shift texture. As a band index is at least 0, -1 forces
    // new bands on return to those presets.
    lastIndex = -1;
    preset = &mVSHPresets[size_t(now.index - kFirstVSH)];
    createShiftImageWithParams(*preset);
  } else {
    // Likewise makes the next VSH preset rebuild, even if it is the one used last.
    lastParam = nullptr;
    createShiftImageForIndex(std::max(now.index - 1, 0), now.distort);
  }
  const GlitchFSBuffer block = makeBlock(now, preset, mOverlayTexture != nullptr);
  bindBlock(encoder, &block, sizeof(block));
  // Each law's shader reads only some of the textures; the others stay
  // unbound. The shader follows the dictionary's preset, the block the store's
  // when the dictionary has none.
  const auto& fallback = input.inputImage;
  const std::string shader = getFragmentShader();
  if (shader == fragmentShaderForIndex(0)) {
    encoder.setFragmentTexture((mBlurredImage ? mBlurredImage : fallback)->texture(), 1);
    if (mSampleStateZero) encoder.setFragmentSamplerState(mSampleStateZero, 1);
  }
  if (shader == fragmentShaderForIndex(kFirstVSH)) {
    encoder.setFragmentTexture((mOverlayTexture ? mOverlayTexture : fallback)->texture(), 2);
    if (mSampleStateRepeat) encoder.setFragmentSamplerState(mSampleStateRepeat, 2);
  }
  encoder.setFragmentTexture((mShiftAmountImage ? mShiftAmountImage : fallback)->texture(), 3);
}
