/*
 * Prepares two textures for the clarity shader: a blurred map of four luminance bands, and a
 * lookup image with a levelling curve per band in row 0 and a fixed cosine curve in row 1.
 * preprocess builds the map and the band curves on the CPU from a reduced copy of the input.
 * composeCommandEncoderForInput then uploads the lookup and binds both beside the uniform block,
 * so preprocess has to run before it.
 */
#include "colortools/KPClarityFilter.h"

#include <algorithm>
#include <cmath>

#include "colortools/oZAutoLevelHistogram.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPClarityFilter::KPClarityFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(ClarityFilterFSUniform), std::move(context)) {
  createCurve();
}

KPClarityFilter::~KPClarityFilter() = default;

int KPClarityFilter::computeLuminance(const uint8_t* pixel) {
  return (2125 * pixel[0] + 7154 * pixel[1] + 465 * pixel[2]) / 10000;
}

int KPClarityFilter::blurRadiusFor(float radius) {
  // A radius of 0 still blurs by 40; 0.5 gives 90.
  return int((double(radius) + 0.4) * 100);
}

float KPClarityFilter::radius() const {
  return paramOrStore("clarityRadius");
}

void KPClarityFilter::createCurve() {
  for (int i = 0; i < 256; ++i) {
    uint8_t* entry = histogramImage_.getPixelY(i, 1);
    // The angle runs from 0 to 1 radian, so the entry is 255 at level 128 and drops to 137 at
    // level 0. Row 0 belongs to the band curves and is left alone.
    entry[0] = uint8_t(std::cos(std::abs(i - 128) * 0.0078125) * 255);
    entry[1] = 0;
    entry[2] = 0;
  }
  histogramImage_.forceDirty();
}

std::shared_ptr<oZImage> KPClarityFilter::analysisImage(const std::shared_ptr<KPMetalImage>& input) {
  // A sampled image, when set, takes the place of the input.
  if (sampledImage_) return sampledImage_;
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kAnalysisSide, input->size());
  const auto copy = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  // The copy must be complete before its pixels are read on the CPU.
  copy->copyImageWaitUntilCompleted(input, true);
  return copy->getPixelRepresentation();
}

void KPClarityFilter::preprocess(const std::shared_ptr<KPMetalImage>& input) {
  const float r = radius();
  // The radius is the key for reuse, and a missing blur target means that nothing has been built
  // yet.
  if (r == prevRadius_ && mBlurTarget) return;
  if (!input || !input->texture()) return;
  prevRadius_ = r;
  const auto image = analysisImage(input);
  if (!image) return;
  markLuminanceRangesOfImage(*image);
  createMultiLevelHistogramsOfImage(*image);
  autoLevelMultiLevelHistograms();
}

void KPClarityFilter::markLuminanceRangesOfImage(const oZImage& image) {
  ++bandMapBuilds_;
  oZImage bands(image.width(), image.height());
  const uint8_t* from = image.pixelArray();
  uint8_t* to = bands.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  for (size_t i = 0; i < count; ++i, from += 4, to += 4) {
    std::fill(to, to + 4, uint8_t{0});
    // Each pixel marks one of its four bytes: luminance 130 falls in band 130 / 64 = 2 and sets
    // the third byte.
    to[std::min(computeLuminance(from) / 64, 3)] = 255;
  }
  // The blur turns the hard marks into soft weights between bands. Alpha carries the fourth band,
  // so it has to be blurred too.
  bands.stackBlurImageAndAlpha(blurRadiusFor(radius()));
  bands.forceDirty();
  // At an unchanged size the textures are reused; otherwise both are made anew, so that source and
  // target stay equal in size.
  if (mBlurSource && mBlurSource->size() == plat::Size{double(bands.width()), double(bands.height())}) {
    mBlurSource->updateTexture(bands);
  } else {
    mBlurSource = KPMetalImage::createWithImage(bands);
    mBlurTarget =
        KPMetalImage::createWithSizeAndUsage(mBlurSource->size(), KPMetalImage::kReadWriteRenderUsage);
  }
  mBlurTarget->copyImageWaitUntilCompleted(mBlurSource, false);
}

void KPClarityFilter::createMultiLevelHistogramsOfImage(const oZImage& image) {
  // The counts persist between runs, so they are cleared before adding up.
  for (auto& row : histogram_) row.fill(0);
  numberOfPixels_.fill(0);
  const uint8_t* p = image.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  for (size_t i = 0; i < count; ++i, p += 4) {
    const int l = computeLuminance(p);
    // This is the same split as in the band map, so byte b of the lookup's row 0 belongs to byte b
    // of the map.
    const auto band = size_t(std::min(l / 64, 3));
    ++histogram_[band][size_t(l)];
    ++numberOfPixels_[band];
  }
}

void KPClarityFilter::autoLevelMultiLevelHistograms() {
  for (int band = 0; band < 4; ++band) levelHistogram(band);
  histogramImage_.forceDirty();
}

// Stretches one band's levels over the full range. With lo 10 and hi 20, entries up to 10 are 0,
// the step is 25.5, entry 11 is 25, and entries from 20 on are 255.
void KPClarityFilter::levelHistogram(int band) {
  const auto b = size_t(band);
  oZAutoLevelHistogram::Counts counts{};
  for (size_t i = 0; i < 256; ++i) counts[i] = float(histogram_[b][i]);
  const auto [lo, hi] =
      oZAutoLevelHistogram::clipLevels(counts, float(numberOfPixels_[b]), kBlackClip, kWhiteClip, false);
  for (int i = 0; i < lo; ++i) histogramImage_.getPixelY(i, 0)[b] = 0;
  for (int i = hi + 1; i < 256; ++i) histogramImage_.getPixelY(i, 0)[b] = 255;
  // With crossed limits the two loops above have already written the whole row.
  if (hi < lo) return;
  // An empty band has lo 0 and hi 255; hi == lo writes the one entry 0.
  const auto step = hi > lo ? float(255.0 / (hi - lo)) : 0.0f;
  double sum = 0;
  for (int i = lo; i <= hi; ++i) {
    // The rounded step can carry the sum just past 255, which would not fit in a byte.
    histogramImage_.getPixelY(i, 0)[b] = uint8_t(std::min(sum, 255.0));
    sum += double(step);
  }
}

ClarityFilterFSUniform KPClarityFilter::makeBlock() const {
  // The values fill the block by position, so their order must follow the struct's fields.
  return {paramOrStore("clarityVibrance"), paramOrStore("clarityAmount")};
}

void KPClarityFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                    const KPFilterProjectorInput& input) {
  glHistogramImage_ = KPMetalImage::createWithImage(histogramImage_);
  const ClarityFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  // Before the first band map exists, the input image itself fills slot 1.
  encoder.setFragmentTexture((mBlurTarget ? mBlurTarget : input.inputImage)->texture(), 1);
  if (glHistogramImage_) encoder.setFragmentTexture(glHistogramImage_->texture(), 2);
}
