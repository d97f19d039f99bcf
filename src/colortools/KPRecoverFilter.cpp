/*
 * Prepares on the CPU what Recover's shader reads, then binds it. preprocess() has to come before
 * encoding: it derives the radii from the input's size, builds the blurred pair and then the
 * lookup, and keeps them in members. composeCommandEncoderForInput() binds those results beside a
 * block made afresh. The lookup and the block both start from values(), so they follow the same
 * amounts.
 */
#include "colortools/KPRecoverFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "adjust/KPToneMap.h"
#include "adjust/oZCurve.h"
#include "core/StackBlur.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

// Runs work(first, end) over `count` items split into one band per core.
template <typename Work>
void onAllCores(int count, const Work& work) {
  // hardware_concurrency() may return 0, hence the lower bound of 1. Ten items in four bands give
  // 0-2, 2-5, 5-7 and 7-10, each end exclusive, without gap or overlap.
  const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(count, 1));
  // The threads join when this vector is destroyed, so the function returns only after all bands
  // are done, and capturing work by reference holds.
  std::vector<std::jthread> threads;
  threads.reserve(size_t(bands));
  for (int b = 0; b < bands; ++b) {
    const int first = int(int64_t(count) * b / bands);
    const int end = int(int64_t(count) * (b + 1) / bands);
    if (end > first) threads.emplace_back([&work, first, end] { work(first, end); });
  }
}

}  // namespace

KPRecoverFilter::KPRecoverFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(RecoverFilterFSUniform), std::move(context)) {}

KPRecoverFilter::~KPRecoverFilter() = default;

std::pair<int, int> KPRecoverFilter::blurRadiiFor(plat::Size size, int previewResolution) {
  const double longer = std::max(size.width, size.height);
  const double p = std::max(previewResolution, 1);
  // At a preview resolution of 1000, a longer side of 1000 gives 11 and 6, and 2000 gives 21 and
  // 11. The added 1 keeps both radii at least 1, so neither blur is skipped.
  return {int(longer * 10 / p) + 1, int(longer * 5 / p) + 1};
}

void KPRecoverFilter::stackBlurOnAllCores(oZImage8Bit& image, int radius) {
  const int width = image.width();
  const int height = image.height();
  const int r = std::clamp(radius, 0, core::StackBlur::kMaxTableRadius);
  if (image.isEmpty() || r < 1) return;
  uint8_t* pixels = image.pixelBuffer();
  // Must finish before the column pass starts, because that pass reads the rows blurred here. Each
  // band writes only its own rows.
  onAllCores(height, [&](int top, int end) {
    core::StackBlur::blurWithTable(pixels + size_t(top) * size_t(width), width, end - top,
                                   core::StackBlur::Channels::Single, r,
                                   core::StackBlur::Passes::HorizontalOnly);
  });
  // A column strip is copied out, blurred down and copied back.
  onAllCores(width, [&](int left, int end) {
    const int strip = end - left;
    std::vector<uint8_t> columns(size_t(strip) * size_t(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(&columns[size_t(y) * size_t(strip)], pixels + size_t(y) * size_t(width) + size_t(left),
                  size_t(strip));
    core::StackBlur::blurWithTable(columns.data(), strip, height, core::StackBlur::Channels::Single, r,
                                   core::StackBlur::Passes::VerticalOnly);
    for (int y = 0; y < height; ++y)
      std::memcpy(pixels + size_t(y) * size_t(width) + size_t(left), &columns[size_t(y) * size_t(strip)],
                  size_t(strip));
  });
}

oZCurve KPRecoverFilter::getCurveForExposure(float x) {
  // The middle point slides along the line where x + y = 255: x = 0 gives (127, 128), almost the
  // identity, and x = 0.85 about (40, 215), a strong lift.
  const float m = float(128 + 0.8 * double(128 * x));
  oZCurve curve;
  curve.addPoint({0, 0});
  curve.addPoint({255 - double(m), double(m)});
  curve.addPoint({255, 255});
  curve.setRangeMax(0, 255);
  return curve;
}

oZCurve KPRecoverFilter::getCurveForDarken(float x) {
  // At x = 0 the point is the pivot (190, 190) itself, so the curve stays on the diagonal. At x =
  // 1 it starts at (160, 160), and the quarter turn carries it off the diagonal at the same
  // distance from the pivot.
  const float a = 190 - 30 * x;
  const plat::Point turned =
      oZUtility::rotatePointWithMidPointWithAngle({a, a}, {190, 190}, float(std::numbers::pi / 2));
  oZCurve curve;
  curve.addPoint({0, 0});
  curve.addPoint(turned);
  curve.addPoint({255, 255});
  curve.setRangeMax(0, 255);
  return curve;
}

void KPRecoverFilter::preprocess(const std::shared_ptr<KPMetalImage>& input) {
  if (!input || !input->texture()) return;
  const auto [wide, narrow] = blurRadiiFor(input->size(), oZCommon::getPreviewResolution());
  createBlurImageWithRadius1Radius2(input, wide, narrow);
  prepareLookupTable();
}

void KPRecoverFilter::createBlurImageWithRadius1Radius2(const std::shared_ptr<KPMetalImage>& input, int wide,
                                                        int narrow) {
  if (!blurredImage_.isEmpty() && blurRadius_ == wide) return;
  if (blurredImage_.isEmpty() || blurredImage_.size() != input->size()) {
    const auto pixels = input->getPixelRepresentation();
    if (!pixels) return;
    ++luminanceReads_;
    blurSource_.loadImage(*pixels);
    blurredImage_.initWithSizeAndValue(blurSource_.size(), 0);
    blurredImage24Bit_ = oZImage(blurSource_.width(), blurSource_.height());
  }
  ++blurBuilds_;
  for (const auto& [radius, channel] : {std::pair{wide, 3}, std::pair{narrow, 2}}) {
    // The blur works in place, so each round starts from the kept luminance; otherwise the narrow
    // blur would be laid on top of the wide one.
    blurredImage_.copy(blurSource_);
    stackBlurOnAllCores(blurredImage_, radius);
    blurredImage_.copyToChannel(blurredImage24Bit_, channel);
  }
  blurredImage24Bit_.forceDirty();
  mBlurredImage = KPMetalImage::createWithImage(blurredImage24Bit_);
  // Recorded last, so that a failed read-back above leaves the old radius and the next call tries
  // again.
  blurRadius_ = wide;
}

KPRecoverFilter::Values KPRecoverFilter::values() const {
  const auto store = oZAppData::getAppData()->featureSettings();
  // Each amount falls back on its own, so a dictionary holding only one of them takes the other
  // two from the store.
  return {paramValue("recoverShadowAmount").value_or(store->recoverShadow()),
          paramValue("recoverHighlightAmount").value_or(store->recoverHighlight()),
          paramValue("recoverDetailsAmount").value_or(store->recoverDetails())};
}

std::pair<float, float> KPRecoverFilter::getShadowHighlights() const {
  const Values v = values();
  // The reduced shadow feeds only the lookup: a shadow of 0.5 becomes 0.425 here, while
  // makeBlock() sends 1.5.
  return {float(0.85 * double(v.shadow)), v.highlight};
}

void KPRecoverFilter::prepareLookupTable() {
  const auto [s, h] = getShadowHighlights();
  // The remembered values start at 0, which are also valid amounts; without the test for an image,
  // a first call with both at 0 would build no lookup.
  if (mLookupImage && mLastLighten == s && mLastDarken == h) return;
  if (mLookupTable.width() != 256) mLookupTable = oZImage(256, 1);
  ++lookupBuilds_;
  auto exposure = getCurveForExposure(s);
  auto darken = getCurveForDarken(h);
  const auto lifted = KPToneMap::sample(exposure);
  const auto lowered = KPToneMap::sample(darken);
  // Entry i holds the new level of level i under each curve, the lifted one in R and the lowered
  // one in G.
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = mLookupTable.getPixelY(i, 0);
    entry[0] = lifted[size_t(i)];
    entry[1] = lowered[size_t(i)];
    entry[2] = 255;
    entry[3] = 255;
  }
  mLookupTable.forceDirty();
  mLookupImage = KPMetalImage::createWithImage(mLookupTable);
  mLastLighten = s;
  mLastDarken = h;
}

RecoverFilterFSUniform KPRecoverFilter::makeBlock() const {
  const Values v = values();
  return {v.shadow * 3, v.highlight * 3, v.details};
}

void KPRecoverFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                    const KPFilterProjectorInput& input) {
  const RecoverFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  // Without a blurred pair, as after a failed read-back on the first input, the input itself fills
  // the slot.
  encoder.setFragmentTexture((mBlurredImage ? mBlurredImage : input.inputImage)->texture(), 1);
  if (mLookupImage) encoder.setFragmentTexture(mLookupImage->texture(), 2);
}
