/*
 * Touch hooks only record a seed point, a threshold and one pending task; the display tick takes
 * that task and does all the GPU work. A render draws the colour range pass from a reduced copy of
 * the layer into a working target, and the edge mode then decides how the result reaches the
 * shared mask target. The copy, its CPU pixels and both targets are made once, at construction, so
 * later renders depend on that set-up having found a layer.
 */
#include "masks/oZMaskColor.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZInPlaceBlur.h"
#include "masks/oZMaskTransferStep.h"
#include "masks/oZSelectionGesture.h"
#include "masks/oZSelectionQuadPass.h"
#include "platform/foundation/Log.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kAllChannels = 15;

enum EdgeMode { kHard = 0, kSmooth = 1, kFeathered = 2 };

// Asked for again on each use, so a changed threshold or edge mode takes effect at the next lift
// or render.
std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

std::shared_ptr<KPMetalImage> currentLayerImage() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  return layer ? layer->image() : nullptr;
}

bool smallScreen() {
  return !oZCommon::isRetinaDisplay() || (oZCommon::isInterfaceiPhone() && !oZCommon::isFourInchScreen());
}

float zoomScale() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

}  // namespace

oZMaskColor::oZMaskColor()
    : fastBlurSupported_(oZCommon::isFastBlurSupported()),
      mMaxSize(maxSize()),
      mMaxApplySize(maxApplySize()),
      mBlurTool(std::make_shared<KPBlurTool>()) {
  initTool();
}

// Defined here because the header only forward-declares oZSelectionQuadPass, and a unique_ptr
// needs the complete type to destroy it.
oZMaskColor::~oZMaskColor() = default;

int oZMaskColor::maxSize() {
  return smallScreen() ? 1024 : 1600;
}

int oZMaskColor::maxApplySize() {
  return smallScreen() ? 1600 : 2048;
}

oZRGBAColor oZMaskColor::seedColor() const {
  std::scoped_lock guard(seedLock_);
  return seedColor_;
}

// ---- Set-up ----

void oZMaskColor::initTool() {
  // With no layer the pass and the working images stay null, and renderMask() returns early on the
  // missing pass.
  const auto image = currentLayerImage();
  if (!image) {
    plat::logError("The colour range tool has no current layer to work on");
    return;
  }
  const plat::Size working = oZUtility::getMaxSizeForMaxDimArbitrarySize(mMaxSize, image->size());
  mSourceGLImage = KPMetalImage::createWithSize(working);
  mSourceGLImage->copyImage(image);
  // Read back once here, so finding the seed colour during a live preview needs no new GPU
  // read-back.
  mSourcePixels = mSourceGLImage->getPixelRepresentation();
  mWorkingTarget = KPMetalImage::createWithSizeAndUsage(working, KPMetalImage::kReadWriteRenderUsage);
  mWorkingTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  const auto maskTarget =
      KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(mMaxApplySize, image->size()));
  maskTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  oZAppData::getAppData()->setMaskTarget(maskTarget);
  mMaskTransferStep = std::make_shared<oZMaskTransferStep>();
  initPipeline();
}

void oZMaskColor::initPipeline() {
  mColorRangePass = std::make_unique<oZSelectionQuadPass>(
      KPMetalContext::defaultContext(),
      kppass::PipelineRequest{"MaskColorRange", "mask_color_range_vertex_shader",
                              "mask_color_range_fragment_shader"});
}

// ---- Touches ----

void oZMaskColor::touchesBeganAndTouches(plat::Point point, long touches) {
  mNumberOfTouches += touches;
  if (mNumberOfTouches > 1) {
    currentTask_ = oZMaskColorTaskDiscard;
    return;
  }
  dynamicThreshold_ = oZSelectionGesture::kMinimumThreshold;
  mSeedPoint = point;
  mMoveCount = 0;
}

void oZMaskColor::touchesMovedAndTouches(plat::Point point, long) {
  if (mNumberOfTouches > 1) return;
  // The first four moves are only counted, so a slightly shaky tap does not start a drag. The
  // fifth becomes the drag's origin with distance 0, and the threshold grows from there rather
  // than from the seed.
  if (mMoveCount < kMovesBeforeDrag - 1) {
    ++mMoveCount;
    return;
  }
  if (mMoveCount == kMovesBeforeDrag - 1) {
    mMoveCount = kMovesBeforeDrag;
    mOrigPoint = point;
  }
  // Points are fractions of the layer, so the zoom turns them into finger travel on screen: 0.05
  // at zoom 2 and 0.1 at zoom 1 both count as 0.1.
  const double distance = std::hypot(point.x - mOrigPoint.x, point.y - mOrigPoint.y) * zoomScale();
  dynamicThreshold_ = oZSelectionGesture::dragThreshold(distance);
  currentTask_ = oZMaskColorTaskPreview;
}

void oZMaskColor::touchesEndedAndTouches(plat::Point, long) {
  mNumberOfTouches = std::max(0L, mNumberOfTouches - 1);
  if (mNumberOfTouches == 0) {
    // Up to three moves count as a tap and take the settings' threshold. With four, the minimum
    // set at touch-down stays; from five on, the last drag value does.
    if (mMoveCount <= kMovesOfATap) dynamicThreshold_ = int(settings()->magicWandThreshold());
    currentTask_ = oZMaskColorTaskCommit;
  }
  mMoveCount = 0;
}

void oZMaskColor::touchesCancelledAndTouches(plat::Point, long) {
  mNumberOfTouches = 0;
  currentTask_ = oZMaskColorTaskDiscard;
}

// ---- Display tick ----

void oZMaskColor::runMetalTask() {
  // Taking and clearing the task in one step keeps a task that a touch sets during the render for
  // the next tick. Only the latest waits: a commit may replace an undrawn preview without loss, as
  // it renders the mask itself.
  const int task = currentTask_.exchange(oZMaskColorTaskNone);
  switch (task) {
    case oZMaskColorTaskNone:
      break;
    case oZMaskColorTaskPreview:
      renderMask();
      break;
    case oZMaskColorTaskDiscard:
      if (const auto target = oZAppData::getAppData()->maskTarget())
        target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
      break;
    case oZMaskColorTaskCommit:
      // Rendered again before the commit, because a tap has had no preview and a drag's last one
      // may be older than its final threshold.
      renderMask();
      blurAndCommitMask();
      break;
    default:
      plat::logError("The colour range tool met an unknown task {}", task);
  }
}

void oZMaskColor::runMaskProgram() {
  oZColorRangeUniforms uniforms{};
  uniforms.seedPoint[0] = float(mSeedPoint.x);
  uniforms.seedPoint[1] = float(mSeedPoint.y);
  // The threshold is kept in steps of 0 to 255 and the shader takes a fraction, so 51 becomes 0.2.
  uniforms.threshold = float(dynamicThreshold_) / 255;
  uniforms.feathered = settings()->magicWandEdgeMode() == kFeathered ? 1 : 0;
  oZSelectionQuadPass::Draw draw;
  draw.target = mWorkingTarget;
  draw.source = mSourceGLImage;
  draw.uniforms = &uniforms;
  draw.uniformSize = sizeof(uniforms);
  mColorRangePass->run(draw);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// Smooth blurs the working target before copying it, feathered copies the shader's result as it
// is, and any other mode goes through the transfer step with the seed colour. Without a pipeline
// or mask target the mask is left unchanged.
void oZMaskColor::renderMask() {
  const auto maskTarget = oZAppData::getAppData()->maskTarget();
  if (!mColorRangePass || !mColorRangePass->hasPipeline() || !maskTarget) return;
  runMaskProgram();
  switch (settings()->magicWandEdgeMode()) {
    case kSmooth:
      blurWorkingTarget();
      maskTarget->copyImage(mWorkingTarget);
      break;
    case kFeathered:
      maskTarget->copyImage(mWorkingTarget);
      break;
    default: {
      // Stays all zero when there are no source pixels. Otherwise the seed's fractions are scaled
      // to the reduced copy: 0.5 across a width of 1600 reads column 800.
      oZRGBAColor seed{};
      if (mSourcePixels && !mSourcePixels->isEmpty()) {
        const uint8_t* pixel = mSourcePixels->getPixelY(int(mSeedPoint.x * mSourcePixels->width()),
                                                        int(mSeedPoint.y * mSourcePixels->height()));
        std::copy_n(pixel, 4, seed.color.begin());
      }
      {
        // Held only for the store, so seedColor() gets four components of the same seed and never
        // waits for the transfer below.
        std::scoped_lock guard(seedLock_);
        seedColor_ = seed;
      }
      mMaskTransferStep->transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
          mWorkingTarget, currentLayerImage(), seed, float(dynamicThreshold_) / 255, 1, maskTarget);
    }
  }
}

void oZMaskColor::blurWorkingTarget() {
  // Behind the colour range pass's semaphore, so the blur starts after the
  // preview it blurs.
  oZInPlaceBlur::blurImageWithRadius(*mBlurTool, mWorkingTarget, kSmoothRadius, fastBlurSupported_,
                                     mColorRangePass->inFlightSemaphore());
}

// Any blur has already been applied by renderMask(), which must therefore run first.
void oZMaskColor::blurAndCommitMask() {
  commitMaskAction();
}

// ---- Overlay ----

void oZMaskColor::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                   plat::Size drawScale, float, plat::Size) {
  if (mMoveCount < kMovesBeforeDrag - 1) return;
  // Read once, so the message and the ring show the same value even if a move changes it
  // meanwhile.
  const int threshold = dynamicThreshold_;
  oZInfoView::showMessage(oZSelectionGesture::thresholdPercentage(threshold));
  const auto target = oZAppData::getAppData()->maskTarget();
  const plat::Size targetSize = target ? target->size() : plat::Size{};
  // A threshold of 150 gives a ring as wide as the drawn layer before the division by the zoom,
  // and 75 gives half that. The lower bound avoids dividing by a zoom of zero.
  const double diameter =
      threshold / 150.0 * (drawScale.width * targetSize.width) / std::max(zoomScale(), 1e-6f);
  oZSelectionGesture::drawRing(context,
                               {mSeedPoint.x * drawScale.width * targetSize.width,
                                mSeedPoint.y * drawScale.height * targetSize.height},
                               diameter);
}
