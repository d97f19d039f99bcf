/*
 * Selects the area around a touched point whose colours resemble it and writes it into the shared
 * mask target. Touch handlers only record the seed, the threshold and one pending task;
 * runMetalTask() takes that task on the display tick and does the image work. A fill measures
 * colour distances into mWorkingTarget, flood-fills there from the seed, and transfers the result
 * to the mask target according to the edge mode. The set-up task has to succeed before a fill can
 * run, and a lift ends in a last fill followed by the commit.
 */
#include "masks/oZMaskLiveWand.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "extraction/oZContourFiller.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPCVImage.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZColorDistanceCalc.h"
#include "masks/oZInPlaceBlur.h"
#include "masks/oZMaskTransferFeather.h"
#include "masks/oZMaskTransferStep.h"
#include "masks/oZSelectionGesture.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Semaphore.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kAllChannels = 15;

// The values are compared with magicWandEdgeMode(), which is also passed to the flood filler as
// its fill mode, so they cannot be renumbered here alone.
enum EdgeMode { kHard = 0, kSmooth = 1, kFeathered = 2 };

std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

std::shared_ptr<KPMetalImage> currentLayerImage() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  return layer ? layer->image() : nullptr;
}

double now() {
  return plat::RunLoop::main().clock()->now();
}

float zoomScale() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

}  // namespace

oZMaskLiveWand::oZMaskLiveWand()
    : fastBlurSupported_(oZCommon::isFastBlurSupported()),
      mBlurTool(std::make_shared<KPBlurTool>()),
      inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)),
      mLiveMaxSize(liveMaxSize()) {}

oZMaskLiveWand::~oZMaskLiveWand() {
  // A tool switched away between the lift and its apply tick would leave
  // the cover up for good.
  if (currentTask_ == oZMaskLiveWandTaskApply) oZAppCoverView::uncover();
}

int oZMaskLiveWand::liveMaxSize() {
  const bool smallPhone = oZCommon::isInterfaceiPhone() && !oZCommon::isFourInchScreen();
  // The whole || expression is the condition of the ?:, so an iPhone for which isFourInchScreen()
  // is false gets 800 even with a Retina display.
  return !oZCommon::isRetinaDisplay() || smallPhone ? 800 : 1600;
}

plat::Point oZMaskLiveWand::seedPoint() const {
  // Returns a copy taken under the lock, so a fill never reads a point that fireRunAtPoint is
  // halfway through storing.
  std::scoped_lock guard(seedLock_);
  return seedPoint_;
}

std::array<oZRGBAColor, 5> oZMaskLiveWand::seedColors() const {
  std::scoped_lock guard(seedLock_);
  return seedColors_;
}

// ---- Set-up ----

void oZMaskLiveWand::createTools() {
  // mFloodFiller stands for all four tools, which are made once; setupTools() runs on every call,
  // so a set-up that found no layer can be tried again.
  if (!mFloodFiller) {
    mFloodFiller = std::make_shared<oZContourFiller>();
    mDistanceCalc = std::make_shared<oZColorDistanceCalc>(0);
    mMaskTransferStep = std::make_shared<oZMaskTransferStep>();
    mMaskTransferFeather = std::make_shared<oZMaskTransferFeather>();
  }
  setupTools();
}

void oZMaskLiveWand::setupTools() {
  if (mToolSetupDone) return;
  const auto image = currentLayerImage();
  if (!image) {
    plat::logError("The magic wand has no current layer to work on");
    return;
  }
  mLiveSize = oZUtility::getMaxSizeForMaxDimArbitrarySize(mLiveMaxSize, image->size());
  const auto working = KPMetalImage::createWithSize(mLiveSize);
  working->copyImage(image);
  // A readable copy of the scaled layer, from which fireRunAtPoint picks the seed colours; it
  // shows the layer as it was at set-up.
  mWorkingImage = working->getPixelRepresentation();
  mWorkingTarget = KPMetalImage::createCoreVideoImageWithSize(mLiveSize);
  mWorkingTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  const auto maskTarget = KPMetalImage::createWithSize(image->size());
  // Filled with 1, the same state a discarded selection returns to.
  maskTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  oZAppData::getAppData()->setMaskTarget(maskTarget);
  // Set last, so that a return without a layer image leaves the set-up open and runFloodFiller
  // refuses to work.
  mToolSetupDone = true;
}

// ---- Seeds ----

plat::Point oZMaskLiveWand::seedForPoint(plat::Point point, plat::Size liveSize) {
  const auto place = [](double value, double side) {
    // The upper limit is applied last: on a side shorter than twice the border the result is side
    // - kSeedBorder, which can be negative and is then refused by fireRunAtPoint.
    return std::min(std::max(std::round(value * side), double(kSeedBorder)), side - kSeedBorder);
  };
  return {place(point.x, liveSize.width), place(point.y, liveSize.height)};
}

bool oZMaskLiveWand::fireRunAtPoint(plat::Point point) {
  mOrigPoint = mMovingPoint = point;
  const plat::Point seed = seedForPoint(point, mLiveSize);
  if (seed.x < 0 || seed.y < 0 || seed.x >= mLiveSize.width || seed.y >= mLiveSize.height) return false;
  // Above the zoom limit d is 0, so all five samples are the seed pixel itself; below it they form
  // a cross around the seed.
  const int d = zoomScale() > kNeighborsCollapseAboveZoom ? 0 : kNeighborDistance;
  std::array<oZRGBAColor, 5> colors{};
  if (mWorkingImage && !mWorkingImage->isEmpty()) {
    const int x = int(seed.x), y = int(seed.y);
    const std::array<std::array<int, 2>, 5> at{{{x, y}, {x + d, y}, {x - d, y}, {x, y + d}, {x, y - d}}};
    for (size_t i = 0; i < at.size(); ++i) {
      const uint8_t* pixel = mWorkingImage->getPixelY(at[i][0], at[i][1]);
      std::copy_n(pixel, 4, colors[i].color.begin());
    }
  }
  {
    // The pixels are read before locking, and point and colours are then stored together under one
    // short lock.
    std::scoped_lock guard(seedLock_);
    seedPoint_ = seed;
    seedColors_ = colors;
  }
  mIsDragging = true;
  return true;
}

// ---- Touches ----

void oZMaskLiveWand::touchesBeganAndTouches(plat::Point point, long) {
  mStartPoint = mLastPoint = point;
  mMoveCount = 0;
}

void oZMaskLiveWand::touchesMovedAndTouches(plat::Point point, long) {
  // Moves that arrive while a tick is working are dropped and do not count towards the start of a
  // drag.
  if (point == mLastPoint || metalBusy_) return;
  mLastPoint = point;
  ++mMoveCount;
  // The equality gives one attempt per touch, seeded where the finger went down rather than where
  // it is now.
  if (mMoveCount == kMovesBeforeDrag && !mIsDragging) {
    dynamicThreshold_ = oZSelectionGesture::kMinimumThreshold;
    fireRunAtPoint(mStartPoint);
  }
  if (!mIsDragging) return;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const int index = oZAppData::getAppData()->layerStack().currentLayerIndex();
  const auto origin = ui->convertLayerPointToViewPointForLayer(mOrigPoint, index);
  const auto here = ui->convertLayerPointToViewPointForLayer(point, index);
  const plat::Size canvas = mCanvasSize();
  if (!origin || !here || canvas.width <= 0 || canvas.height <= 0) {
    plat::logError("The magic wand cannot measure its drag on the canvas");
    return;
  }
  // Each axis is divided by its own canvas side, so the drag is measured in fractions of the
  // canvas: 100 across a canvas 400 wide enters as 0.25.
  const double distance =
      oZUtility::distanceOfPointFromPoint({origin->x / canvas.width, origin->y / canvas.height},
                                          {here->x / canvas.width, here->y / canvas.height});
  dynamicThreshold_ = oZSelectionGesture::dragThreshold(distance);
  // Several moves between two ticks leave one pending task, and the fill uses the latest
  // threshold.
  currentTask_ = oZMaskLiveWandTaskLiveFill;
}

void oZMaskLiveWand::touchesEndedAndTouches(plat::Point point, long) {
  if (!mIsDragging) {
    dynamicThreshold_ = int(settings()->magicWandThreshold());
    // A tap has no drag to set the threshold, so the stored setting is used; a refused seed
    // returns before the cover goes up, as no apply would follow to remove it.
    if (!fireRunAtPoint(point)) return;
  } else {
    mMoveCount = 0;
  }
  mIsDragging = false;
  // The cover goes up before the task is stored, because the tick that takes the task is what
  // removes it.
  oZAppCoverView::coverAppWithMessageShowActivity(L(kCoverMessage), true);
  currentTask_ = oZMaskLiveWandTaskApply;
}

void oZMaskLiveWand::touchesCancelledAndTouches(plat::Point, long) {
  // Replaces whatever task was pending, including an apply, whose cover is therefore removed here.
  currentTask_ = oZMaskLiveWandTaskDiscard;
  mIsDragging = false;
  mMoveCount = 0;
  oZAppCoverView::uncover();
}

// ---- Display tick ----

void oZMaskLiveWand::runMetalTask() {
  metalBusy_ = true;
  // Reading and clearing in one step means that a task stored by a touch during the work below
  // waits for the next tick instead of being wiped.
  const int task = currentTask_.exchange(oZMaskLiveWandTaskNone);
  switch (task) {
    case oZMaskLiveWandTaskNone:
      break;
    case oZMaskLiveWandTaskSetup:
      createTools();
      break;
    case oZMaskLiveWandTaskLiveFill:
      runFloodFiller();
      break;
    case oZMaskLiveWandTaskApply:
      // Fills again before committing, since the apply may have replaced a live fill that had not
      // run yet, and a tap has had no fill at all.
      runFloodFiller();
      applyMask();
      oZAppCoverView::uncover();
      break;
    case oZMaskLiveWandTaskDiscard:
      if (const auto target = oZAppData::getAppData()->maskTarget())
        target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
      break;
    default:
      plat::logError("The magic wand met an unknown task {}", task);
  }
  metalBusy_ = false;
}

void oZMaskLiveWand::runFloodFiller() {
  const auto image = currentLayerImage();
  const auto maskTarget = oZAppData::getAppData()->maskTarget();
  if (!mToolSetupDone || !image || !maskTarget) {
    plat::logError("The magic wand cannot fill before its set-up");
    return;
  }
  // Thresholds are kept on a 0 to 255 scale and handed over as fractions, so 51 becomes 0.2.
  mDistanceCalc->measureColorDistanceOfPixelsForSeedColorsAndThresholdOnTarget(
      image, seedColors(), float(dynamicThreshold_) / 255, mWorkingTarget);
  {
    KPCVImage view(mWorkingTarget);
    mFloodFiller->floodFillAtPointFillMode(view, seedPoint(), settings()->magicWandEdgeMode());
    view.destroy();
  }
  // The blur has to come before the transfer, which in smooth mode copies the working target as it
  // is.
  if (settings()->magicWandEdgeMode() == kSmooth) blurWorkingTarget();
  transferToMaskTarget();
  requestRenderThrottled();
}

void oZMaskLiveWand::blurWorkingTarget() {
  oZInPlaceBlur::blurImageWithRadius(*mBlurTool, mWorkingTarget, kSmoothRadius, fastBlurSupported_,
                                     inFlightSemaphore_);
}

void oZMaskLiveWand::transferToMaskTarget() {
  const auto image = currentLayerImage();
  const auto maskTarget = oZAppData::getAppData()->maskTarget();
  const float threshold = float(dynamicThreshold_) / 255;
  const oZRGBAColor seed = seedColors()[0];
  // Hard and feathered edges are worked out against the layer image with the touched pixel's
  // colour, seed 0 of the five; smooth mode uses neither. Any unknown mode is treated as hard.
  switch (settings()->magicWandEdgeMode()) {
    case kFeathered:
      mMaskTransferFeather->transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
          mWorkingTarget, image, seed, threshold, 1, maskTarget);
      break;
    case kSmooth:
      maskTarget->copyImage(mWorkingTarget);
      break;
    default:
      mMaskTransferStep->transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
          mWorkingTarget, image, seed, threshold, 1, maskTarget);
  }
}

void oZMaskLiveWand::requestRenderThrottled() {
  // A request inside the interval is dropped, not postponed; the next fill asks again.
  if (now() - mLastRenderTime < kRenderInterval) return;
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  mLastRenderTime = now();
}

void oZMaskLiveWand::applyMask() {
  commitMaskAction();
}

// ---- Overlay ----

void oZMaskLiveWand::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(
    plat::graphics::GraphicsContext& context, plat::Size drawScale, float zoom, plat::Size) {
  if (!mIsDragging) return;
  // Read once, so the percentage and the ring agree even if the threshold changes meanwhile.
  const int threshold = dynamicThreshold_;
  oZInfoView::showMessage(oZSelectionGesture::thresholdPercentage(threshold));
  const auto target = oZAppData::getAppData()->maskTarget();
  const plat::Size targetSize = target ? target->size() : plat::Size{};
  // At zoom 1 a threshold of 60 gives 60 * 2.5 / 150 = 1, the full drawn width of the target, and
  // 30 gives half of it; zoom 2 halves both. The lower bound on zoom prevents a division by zero.
  const double diameter =
      threshold * 2.5 / 150 * (drawScale.width * targetSize.width) / std::max(zoom, 1e-6f);
  oZSelectionGesture::drawRing(context,
                               {mMovingPoint.x * drawScale.width * targetSize.width,
                                mMovingPoint.y * drawScale.height * targetSize.height},
                               diameter);
}
