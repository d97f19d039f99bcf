/*
 * Turns the layer and the composition behind it into two blurred textures, a band and an ambience,
 * and feeds them with two strengths to a program assembled as text. The preprocess step drives the
 * work: its first run with a nonzero thickness prepares the surroundings, then erodes the mask and
 * blurs the result, and the compose step binds what is ready. Preparation has to come first,
 * because it sets the working size, the mask and the in-painted image that the erosion reads. Both
 * blurs share one semaphore slot, so the second waits for the first.
 */
#include "effects/light/KPLightWrapFilter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "adjust/KPAdjustSnippets.h"
#include "brushes/oZPrimitiveInPainter.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

// Bit masks for the channel copies: 8 picks alpha, and 7 (1 + 2 + 4) picks the three colours.
constexpr int kAlphaChannel = 8;
constexpr int kColourChannels = 7;
constexpr KPLayerProjector::Quad kFullQuad{-1, -1, 1, -1, -1, 1, 1, 1};

}  // namespace

KPLightWrapFilter::KPLightWrapFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(LightWrapFilterFSUniform), std::move(context)) {
  setFastBlurSupported(oZCommon::isFastBlurSupported());
}

// The wait is bounded at 30 seconds, so teardown cannot hang for good. The signal follows only a
// wait that took the slot, which keeps the count at one.
KPLightWrapFilter::~KPLightWrapFilter() {
  // A band blur still in flight holds the slot; its images stay alive in its handler.
  if (inFlightSemaphore && inFlightSemaphore->wait(30.0)) inFlightSemaphore->signal();
}

// A mode outside the range falls back to 0, so the function lookup gets a valid index; 17 passes,
// 18 is already rejected.
int32_t KPLightWrapFilter::blendMode() const {
  const int32_t mode = int32_t(paramOrStore("lightWrapBlendMode"));
  if (mode >= 0 && mode < KPBlendFunctionLibrary::kModeCount) return mode;
  plat::logError("{}: blend mode {} is not one of the 18; drawn as Normal", passName(), mode);
  return 0;
}

float KPLightWrapFilter::thickness() const {
  return paramOrStore("lightWrapThickness");
}

LightWrapFilterFSUniform KPLightWrapFilter::makeBlock() const {
  return {paramOrStore("lightWrapOpacity"), paramOrStore("lightWrapAmbience")};
}

// The library text goes first because the fragment calls one of its functions by name. Replacing
// BLEND_FUNC fixes the mode into the program text, so a new mode needs a rebuild, not just a new
// uniform.
std::optional<std::string> KPLightWrapFilter::getShaderCode() const {
  std::string fragment = KPAdjustSnippets::definitionNamed("light_wrap_fragment_template", kTemplateFile);
  kpcompositor::replaceAll(fragment, "BLEND_FUNC", KPBlendFunctionLibrary::functionName(blendMode()));
  return KPBlendFunctionLibrary::text() + "\n//! vertex " + getVertexShader() + "\n" +
         KPAdjustSnippets::definitionNamed("light_wrap_vertex_template", kTemplateFile) + "\n//! fragment " +
         getFragmentShader() + "\n" + fragment;
}

// Asking consumes the change: the mode is recorded through a mutable field, so a second call with
// the same mode returns false. The record starts at 0, so a filter that begins in mode 0 reports
// no change.
bool KPLightWrapFilter::hasPipelineChanged() const {
  const int32_t mode = blendMode();
  if (mode == mLastBlendMode) return false;
  mLastBlendMode = mode;
  return true;
}

void KPLightWrapFilter::blurInOwnBuffer(const std::shared_ptr<KPMetalImage>& source, float radius,
                                        const std::shared_ptr<KPMetalImage>& target) {
  if (!inFlightSemaphore) inFlightSemaphore = std::make_shared<plat::Semaphore>(1);
  if (!mBlurTool) mBlurTool = std::make_unique<KPBlurTool>();
  // Blocks the calling thread until the previous blur has completed, since its slot is given back
  // in the completion handler.
  inFlightSemaphore->wait();
  auto commandBuffer = metalContext()->newCommandBuffer();
  commandBuffer->setLabel("KPLightWrapFilter blur");
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(source, radius, target, commandBuffer);
  // The handler holds the semaphore by value, so it can still signal after the filter has gone.
  commandBuffer->addCompletedHandler(
      [slot = inFlightSemaphore, source, target](plat::gpu::CommandBuffer&) { slot->signal(); });
  commandBuffer->commit();
}

void KPLightWrapFilter::prepareSurroundings(const std::shared_ptr<KPMetalImage>& input) {
  workingSize_ = oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxWorkingSide, input->size());
  auto scaled = KPMetalImage::createWithSizeAndUsage(workingSize_, KPMetalImage::kReadWriteRenderUsage);
  scaled->copyImageWaitUntilCompleted(input, true);
  const auto app = oZAppData::getAppData();
  if (!flattened_)
    flattened_ = app->layerStack().getFlattenImageOfSizeIsBlackBackground(kMaxWorkingSide, false);
  if (!placement_) {
    const auto layer = app->getCurrentLayer();
    placement_ = layer ? layer->blendInfo() : oZBlendInfo{};
  }
  // The inversion changes its argument in place, so it works on a copy and placement_ keeps the
  // layer's own placement. The lower bound of 1.0 avoids dividing by a zero height.
  oZBlendInfo placement = *placement_;
  const plat::Size flat = flattened_ ? flattened_->size() : workingSize_;
  oZBlendInfoInvert(placement, float(flat.width / std::max(1.0, flat.height)));
  mReverseProjectedImage =
      KPMetalImage::createWithSizeAndUsage(workingSize_, KPMetalImage::kReadWriteRenderUsage);
  if (flattened_)
    KPLayerProjector().projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(
        flattened_, placement, float(workingSize_.width / workingSize_.height), kFullQuad,
        mReverseProjectedImage);
  else
    plat::logError("{}: no composition to see through the layer; the surroundings stay black", passName());
  // Puts the layer's alpha over the projected colours, so the in-painter gets the composition's
  // colours together with the subject's shape.
  mReverseProjectedImage->copyChannelsChannelsWaitUntilCompleted(scaled, kAlphaChannel, true);

  mInputPixels = mReverseProjectedImage->getPixelRepresentation();
  auto filled = std::make_shared<oZImage>(mInputPixels->width(), mInputPixels->height());
  filled->copyImage(*mInputPixels);
  oZPrimitiveInPainter().inpaintUnmaskedHole(*filled);
  mInPaintedImage = KPMetalImage::createWithImage(*filled);
  // The mask below is cut from this image's alpha, so the layer's alpha is copied in again after
  // the in-painting.
  mInPaintedImage->copyChannelsChannelsWaitUntilCompleted(mReverseProjectedImage, kAlphaChannel, true);

  mAmbienceImage = KPMetalImage::createWithSizeAndUsage(workingSize_, KPMetalImage::kReadWriteRenderUsage);
  blurInOwnBuffer(mInPaintedImage, kAmbienceRadius, mAmbienceImage);

  const auto masked = mInPaintedImage->getPixelRepresentation();
  const size_t count = size_t(masked->width()) * size_t(masked->height());
  mOutlineInput.resize(count);
  const uint8_t* pixel = masked->pixelArray();
  // Makes soft edges hard: an alpha of 128 becomes 0 and 129 becomes 255.
  for (size_t i = 0; i < count; ++i) mOutlineInput[i] = pixel[4 * i + 3] > 128 ? 255 : 0;
}

// A pixel stays 255 only where the whole kernel lies on 255, so a side of 5 takes 2 pixels off
// each edge. With OpenCV's default border value, pixels outside the image do not count, so a
// subject cut off by the image border is not eroded from that side.
void KPLightWrapFilter::expandMask(int kernelSide) {
  const int width = mInputPixels->width(), height = mInputPixels->height();
  const cv::Mat input(height, width, CV_8UC1, mOutlineInput.data());
  mOutlineOutput.assign(mOutlineInput.size(), 0);
  cv::Mat output(height, width, CV_8UC1, mOutlineOutput.data());
  // An empty kernel (side 0) makes OpenCV erode with its 3 x 3 rectangle.
  const cv::Mat kernel = kernelSide > 0 ? cv::Mat::ones(kernelSide, kernelSide, CV_8U) : cv::Mat();
  cv::erode(input, output, kernel, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  oZImage outputPixels(width, height);
  outputPixels.copyImage(*mInputPixels);
  uint8_t* pixel = outputPixels.pixelArray();
  for (size_t i = 0; i < mOutlineOutput.size(); ++i) pixel[4 * i + 3] = mOutlineOutput[i];
  outputPixels.forceDirty();
  if (!mOulinedOutput)
    mOulinedOutput = KPMetalImage::createWithSizeAndUsage(workingSize_, KPMetalImage::kReadWriteRenderUsage);
  mOulinedOutput->loadImage(outputPixels);
  // The uploaded pixels carry the colours from before the in-painting; this replaces them with the
  // in-painted ones and leaves the eroded alpha in place.
  mOulinedOutput->copyChannelsChannelsWaitUntilCompleted(mInPaintedImage, kColourChannels, true);
}

// A thickness of 12.7 erodes with a kernel side of 12 but blurs with radius 12.7. The input's
// pixels are read just once, when the surroundings are prepared, so a later input with other
// pixels does not refresh them.
void KPLightWrapFilter::preprocess(const std::shared_ptr<KPMetalImage>& input) {
  const float t = thickness();
  if (!input || t == mLastSize) return;
  if (!mReverseProjectedImage) prepareSurroundings(input);
  // The band's erosion follows the thickness this run resolved, as its blur does.
  expandMask(int(t));
  if (!mLightWrapImage)
    mLightWrapImage = KPMetalImage::createWithSizeAndUsage(workingSize_, KPMetalImage::kReadWriteRenderUsage);
  blurInOwnBuffer(mOulinedOutput, t, mLightWrapImage);
  mLastSize = t;
}

void KPLightWrapFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                      const KPFilterProjectorInput& input) {
  LightWrapFilterFSUniform block = makeBlock();
  const bool prepared = mLightWrapImage && mAmbienceImage;
  if (!prepared) block = {0, 0};  // nothing prepared yet (thickness 0): the layer as it is
  bindBlock(encoder, &block, sizeof(block));
  // Slots 1 and 2 get a texture in either case; the input image fills both while the strengths are
  // 0.
  encoder.setFragmentTexture((prepared ? mLightWrapImage : input.inputImage)->texture(), 1);
  encoder.setFragmentTexture((prepared ? mAmbienceImage : input.inputImage)->texture(), 2);
}
