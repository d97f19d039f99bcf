/*
 * Builds three tone weight curves once, then on each encode reads the nine shifts, fills the
 * lookup image from them and binds its texture. The order matters: createLookupImage uses the
 * balances that readBalances has just set.
 */
#include "colortools/KPBalanceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPBalanceFilter::KPBalanceFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(0, std::move(context)) {
  initTones();
}

// 0.5 is no shift, 0.75 gives 25 and 1 gives 50.
float KPBalanceFilter::shiftOf(float value) {
  return float((double(value) - 0.5) * 2 * 50);
}

void KPBalanceFilter::initTones() {
  for (int i = 0; i < 256; ++i) {
    const auto at = size_t(i);
    // Shadows fall from 1 at level 0 to 0 at 255 and highlights mirror them; midtones rise from 0
    // at level 0 to 1 at 128 and fall to 1/128 at 255.
    shadows_[at] = float(255.0 - i) / 255.0f;
    midtones_[at] = float((128 - std::abs(i - 128)) * 0.0078125);
    highlights_[255 - at] = shadows_[at];
  }
}

void KPBalanceFilter::readBalances() {
  std::array<float, 9> shifts{};
  for (size_t k = 0; k < kKeys.size(); ++k) shifts[k] = shiftOf(paramOrStore(kKeys[k]));
  // The keys run tone by tone, so one channel's shifts lie three apart.
  redBalance = {shifts[0], shifts[3], shifts[6]};
  greenBalance = {shifts[1], shifts[4], shifts[7]};
  blueBalance = {shifts[2], shifts[5], shifts[8]};
}

int KPBalanceFilter::balancedLevel(int level, const Shifts& shifts, bool clampEachStep) const {
  const auto at = size_t(level);
  const std::array<const Tone*, 3> tones{&shadows_, &midtones_, &highlights_};
  float value = float(level);
  for (size_t step = 0; step < 3; ++step) {
    // The weight comes from the input level, not the running value. For level 10 and shifts -50,
    // 50, 0, the first step gives -38: clamped to 0 it ends at 3, unclamped it ends at 0.
    value = std::trunc(value + shifts[step] * (*tones[step])[at]);
    if (clampEachStep || step == 2) value = std::clamp(value, 0.0f, 255.0f);
  }
  return int(value);
}

void KPBalanceFilter::createLookupImage() {
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = lookupImage_.getPixelY(i, 0);
    entry[0] = uint8_t(balancedLevel(i, redBalance, true));
    entry[1] = uint8_t(balancedLevel(i, greenBalance, true));
    entry[2] = uint8_t(balancedLevel(i, blueBalance, false));
    entry[3] = 255;
  }
  lookupImage_.forceDirty();
}

void KPBalanceFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                    const KPFilterProjectorInput&) {
  readBalances();
  createLookupImage();
  if (const auto& lookup = glLookupImage_.texture(lookupImage_))
    encoder.setFragmentTexture(lookup->texture(), 1);
}
