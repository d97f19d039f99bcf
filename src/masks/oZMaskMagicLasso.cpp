/*
 * Turns the painted loop into a mask in two stages that meet in currentTask_. Pressing accept
 * marks the loop and only requests extraction; a later runMetalTask call does the work. Set-up has
 * to come first, because it fills mPixels and the per-pixel features that extraction reads.
 * Extraction then passes data along through members: seed masks, likelihoods, distances and
 * finally the alpha of mPixels, which matting refines. mLock guards the strokes and the stroke
 * picture while they are read or rebuilt here.
 */
#include "masks/oZMaskMagicLasso.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/oZGeodesicDistanceCalc.h"
#include "extraction/oZLoopMarker.h"
#include "extraction/oZMattWrapper.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZImageMessageBox.h"
#include "uikit/oZInfoView.h"

using plat::graphics::Color;

namespace {

constexpr int kMattingBlur = 5;
constexpr int kMattingAlgorithm = 0;
constexpr float kThinStroke = 7;
constexpr float kMediumStroke = 16;
constexpr double kStrokeAlpha = 0.6;

float zoomFactor() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

}  // namespace

oZMaskMagicLasso::oZMaskMagicLasso(std::optional<uint32_t> seed) : mFigTree(seed) {}

oZMaskMagicLasso::~oZMaskMagicLasso() = default;

// ---- Features and classes ----

void oZMaskMagicLasso::getColorForStrokeSizeRedGreenBlue(float size, float* red, float* green, float* blue) {
  *red = size >= kMediumStroke ? 1.0f : 0.0f;
  *green = size >= kThinStroke && size < kMediumStroke ? 1.0f : 0.0f;
  *blue = size < kThinStroke ? 1.0f : 0.0f;
}

// The colour is a code as well as a look: a size of 10 gives pure green at alpha 0.6.
Color oZMaskMagicLasso::bitmapColorForStrokeSize(float strokeSize) const {
  float red = 0, green = 0, blue = 0;
  getColorForStrokeSizeRedGreenBlue(strokeSize, &red, &green, &blue);
  return {red, green, blue, float(kStrokeAlpha)};
}

// Grows much more slowly than the zoom: 14 at zoom 1, about 19.8 at zoom 10.
float oZMaskMagicLasso::screenSizeForZoom(float zoom) const {
  return std::pow(zoom, 0.15f) * 14.0f;
}

void oZMaskMagicLasso::decorateScreenStroke(plat::graphics::GraphicsContext& context,
                                            const plat::graphics::Path& path) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(Color::white());
  context.setLineWidth(2);
  // The dash length follows the current zoom, 6 at zoom 1 and 12 at zoom 2, while the line width
  // stays 2.
  context.setLineDash(0, {6.0 * zoomFactor()});
  context.stroke(path);
}

std::array<float, oZMaskMagicLasso::kFeatures> oZMaskMagicLasso::featuresOf(uint8_t red, uint8_t green,
                                                                            uint8_t blue) {
  const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
  return {r * 0.5f, g * 0.5f, b * 0.5f, ((r - g) + 1) * 0.5f, ((g - b) + 1) * 0.5f, ((b - r) + 1) * 0.5f};
}

// Pure green and pure blue are the seed colours and are refused. Of the rest, pure red (255, 0, 0)
// and a partial green such as (0, 128, 0) pass, while unmarked black (0, 0, 0) fails because equal
// red and green need a blue of exactly 1.
bool oZMaskMagicLasso::takesFallbackLikelyhood(uint8_t red, uint8_t green, uint8_t blue) {
  const bool pureGreen = red == 0 && green == 255 && blue == 0;
  const bool pureBlue = red == 0 && green == 0 && blue == 255;
  if (pureGreen || pureBlue) return false;
  return red == green ? blue == 1 : blue == 0;
}

// ---- Render tick ----

void oZMaskMagicLasso::runMetalTask() {
  // Set-up and extraction clear the task before they start, so a task requested while they run is
  // kept. Commit clears it afterwards, which drops a request made in the meantime.
  switch (currentTask_) {
    case kTaskSetup:
      currentTask_ = kTaskIdle;
      initialize();
      break;
    case kTaskExtract:
      currentTask_ = kTaskIdle;
      runAutoMasking();
      break;
    case kTaskCommit:
      commitMaskAction();
      currentTask_ = kTaskIdle;
      break;
    case kTaskIdle:
      break;
    default:
      currentTask_ = kTaskIdle;
  }
}

void oZMaskMagicLasso::initialize() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return abandonSetUp("oZMaskMagicLasso::initialize");
  const plat::Size size = workingSizeForLayerSize(layer->image()->size());
  mTheImage = KPMetalImage::createWithSize(size);
  mTheImage->copyImage(layer->image());
  mPixels = mTheImage->getPixelRepresentation();
  if (!mPixels) return;
  // The features come from the blurred pixels, so initInput has to run after the blur and before
  // mPixels is replaced below.
  mPixels->stackBlurImage(1);
  initInput();
  mPixels = mTheImage->getPixelRepresentation();
  installMaskTarget(size);
}

void oZMaskMagicLasso::initInput() {
  // Features lie pixel after pixel, kFeatures floats each, so pixel 2 fills entries 12 to 17. The
  // source has four bytes per pixel and its alpha is not used.
  const size_t count = size_t(mPixels->width()) * size_t(mPixels->height());
  mPixelData.resize(count * kFeatures);
  const uint8_t* pixels = mPixels->pixelArray();
  for (size_t i = 0; i < count; ++i) {
    const auto features = featuresOf(pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2]);
    std::copy(features.begin(), features.end(), mPixelData.begin() + std::ptrdiff_t(i * kFeatures));
  }
}

// ---- Accept ----

void oZMaskMagicLasso::buttonPressed(int index) {
  // Both buttons do nothing unless the current layer accepts the tool's work.
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  if (index == 1) {
    doApplyFloatingMask();
  } else if (index == 0) {
    removeLastStroke();
  }
}

std::optional<std::string> oZMaskMagicLasso::buttonImageForIndex(int index) const {
  if (index == 0) return "undoStroke";
  if (index == 1) return "accept";
  return std::nullopt;
}

// The marker works on the same picture object that mStrokeImage points to, and prepareMatter later
// reads the seeds from there. When no closed loop is found, the picture is rebuilt so the user can
// go on from the strokes.
void oZMaskMagicLasso::doApplyFloatingMask() {
  std::shared_ptr<oZImage> marked;
  {
    // The lock covers only the copy of the pointer; the local reference keeps the picture alive
    // during marking.
    std::scoped_lock guard(mLock);
    marked = mStrokeImage;
  }
  oZLoopMarker marker;
  if (marked && marker.markLoop(marked)) {
    // The cover stays up until runAutoMasking lifts it on a later tick.
    oZAppCoverView::coverAppWithMessageShowActivity(L("Extracting..."), true);
    currentTask_ = kTaskExtract;
    return;
  }
  showIncompleteLoopError();
  std::scoped_lock guard(mLock);
  rebuildStrokeImage();
}

// Either flag is enough to silence the box, and the mask settings may be absent.
bool oZMaskMagicLasso::incompleteLoopErrorDisabled() const {
  const auto appData = oZAppData::getAppData();
  const auto settings = appData->maskSettings();
  return appData->disableIncompleteLoopError() || (settings && settings->disableIncompleteLoopError());
}

void oZMaskMagicLasso::showIncompleteLoopError() {
  // The tool may be gone before the main queue gets to the block; the weak pointer then locks to
  // null and nothing is shown.
  const std::weak_ptr<oZMaskMagicLasso> weakSelf = weak_from_this();
  plat::DispatchQueue::main().async([weakSelf] {
    if (const auto self = weakSelf.lock()) self->doShowIncompleteLoopError();
  });
}

void oZMaskMagicLasso::doShowIncompleteLoopError() {
  if (incompleteLoopErrorDisabled()) {
    oZInfoView::showMessage(L(kIncompleteLoopToast));
    return;
  }
  mMessageBox = plat::ui::ViewController::make<oZImageMessageBox>();
  // shared_from_this needs the tool to be owned by a shared_ptr. The member keeps the box until
  // its answer arrives in imageMessageBoxOkayed.
  mMessageBox->setDelegate(shared_from_this());
  std::vector<plat::graphics::Image> pictures;
  // A picture that cannot be loaded is left out and the box still appears.
  for (const char* name : {"loopIncomplete.png", "loopComplete.png"})
    if (auto picture = oZUtility::imageNamed(name)) pictures.push_back(std::move(*picture));
  mMessageBox->showMessageBoxWithMessageImageOkayCancel(L(kIncompleteLoopMessage), std::move(pictures),
                                                        L("Got it, do not show this again"), L("Okay"));
}

void oZMaskMagicLasso::imageMessageBoxOkayed(oZImageMessageBox&, bool okayed) {
  mMessageBox.reset();
  if (!okayed) return;
  const auto appData = oZAppData::getAppData();
  if (const auto settings = appData->maskSettings()) settings->setDisableIncompleteLoopError(true);
  // Mask settings live in memory only; the app-state store keeps the choice
  // across restarts.
  appData->setDisableIncompleteLoopError(true);
  appData->serializeAppData();
}

// ---- Extraction ----

void oZMaskMagicLasso::runAutoMasking() {
  {
    // Held for the whole extraction, because the steps keep reading mStrokes and mStrokeImage.
    std::scoped_lock guard(mLock);
    // Without pixels or a stroke picture the steps are skipped, but the strokes are still cleared
    // and the cover is still lifted. The order inside is fixed, as each step reads what the one
    // before it wrote.
    if (mPixels && mStrokeImage) {
      prepareMatter();
      computeRegionalLikelyhood();
      normalizeLikelyhood();
      computeDistances();
      updateMaskFromDistances();
      oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(*mPixels, kMattingBlur, kMattingAlgorithm);
      oZAppData::getAppData()->setMaskTarget(KPMetalImage::createWithImage(*mPixels));
      commitMaskAction();
    }
    mStrokes.clear();
  }
  tellHost(false, true);
  oZAppCoverView::uncover();
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  tellHost(true, false);
}

// Green in the marked picture seeds the background and blue the foreground. The likelihoods must
// restart at zero on each extraction, since normalizeLikelyhood takes a pair of zeros to mean that
// a pixel has no estimate.
void oZMaskMagicLasso::prepareMatter() {
  mBGMask.initWithSizeAndValue(mStrokeImage->size(), 0);
  mFGMask.initWithSizeAndValue(mStrokeImage->size(), 0);
  mBGMask.copyFromChannel(*mStrokeImage, 1);
  mFGMask.copyFromChannel(*mStrokeImage, 2);
  const size_t count = size_t(mStrokeImage->width()) * size_t(mStrokeImage->height());
  mFGLikelyhood.assign(count, 0);
  mBGLikelyhood.assign(count, 0);
  mFGDistances.resize(count);
  mBGDistances.resize(count);
  samplingCentres_.clear();
}

void oZMaskMagicLasso::computeRegionalLikelyhood() {
  // A far-off start lets the very first pixel qualify as a centre.
  plat::Point last{double(INT_MAX), double(INT_MAX)};
  // 0.9 * 80 puts a centre at least 72 pixels from the one before it.
  const float spacing = mCircleDistanceFactor * float(mCircleRadius);
  for (const auto& stroke : mStrokes) {
    const auto& points = stroke.points();
    for (size_t i = 0; i < points.size(); ++i) {
      // The modulo joins the last point to the first, so each stroke is walked as a closed
      // outline.
      const plat::Point to = points[(i + 1) % points.size()];
      for (const plat::Point pixel : oZUtility::getLineFromPointToPoint(points[i], to)) {
        // Only the latest centre is compared, and it carries over from one stroke to the next.
        // After a hit the break moves on to the next segment, so a segment yields at most one
        // centre.
        if (oZUtility::distanceOfPointFromPoint(pixel, last) < spacing) continue;
        computeLikelyhoodAtRadius(pixel, mCircleRadius);
        last = pixel;
        break;
      }
    }
  }
}

void oZMaskMagicLasso::computeLikelyhoodAtRadius(plat::Point point, int32_t radius) {
  samplingCentres_.push_back(point);
  // Fractions are cut off, and both classes are sampled at the same centre and radius.
  const int x = int(point.x), y = int(point.y);
  mFigTree.computeLikelyhoodMaskLikelyhoodAtXYRadius(mPixelData, mFGMask, mFGLikelyhood, x, y, radius);
  mFigTree.computeLikelyhoodMaskLikelyhoodAtXYRadius(mPixelData, mBGMask, mBGLikelyhood, x, y, radius);
}

// Scales each pair to a sum of 1: 0.2 and 0.6 become 0.25 and 0.75. Pairs of zeros that the
// fallback refuses stay zero, and the sum test keeps them from being divided by zero.
void oZMaskMagicLasso::normalizeLikelyhood() {
  const uint8_t* marked = mStrokeImage->pixelArray();
  for (size_t i = 0; i < mFGLikelyhood.size(); ++i) {
    float& f = mFGLikelyhood[i];
    float& b = mBGLikelyhood[i];
    const uint8_t red = marked[i * 4], green = marked[i * 4 + 1], blue = marked[i * 4 + 2];
    if (f == 0 && b == 0 && takesFallbackLikelyhood(red, green, blue)) {
      // Full red counts wholly as foreground, and other accepted colours wholly as background.
      f = red == 255 ? 1.0f : 0.0f;
      b = 1.0f - f;
    }
    const float sum = f + b;
    if (sum != 0) {
      f /= sum;
      b /= sum;
    }
  }
}

// Each class measures from its own seeds through its own likelihoods, so normalisation must be
// finished first.
void oZMaskMagicLasso::computeDistances() {
  const int width = mStrokeImage->width(), height = mStrokeImage->height();
  const size_t count = mFGLikelyhood.size();
  oZGeodesicDistanceCalc::GeodesicDistanceMap2({mFGMask.pixelBuffer(), count}, mFGLikelyhood, width, height,
                                               mFGDistances);
  oZGeodesicDistanceCalc::GeodesicDistanceMap2({mBGMask.pixelBuffer(), count}, mBGLikelyhood, width, height,
                                               mBGDistances);
}

void oZMaskMagicLasso::updateMaskFromDistances() {
  uint8_t* pixels = mPixels->pixelArray();
  const size_t count = std::min(mFGDistances.size(), size_t(mPixels->width()) * size_t(mPixels->height()));
  // Only alpha is written, leaving the colours for the matting. The comparison is strict, so a
  // pixel equally far from both seeds becomes background.
  for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = mBGDistances[i] > mFGDistances[i] ? 255 : 0;
  // The bytes were changed straight through the pixel pointer, so the image has to be told.
  mPixels->forceAlphaDirty();
  mPixels->forceDirty();
}

// ---- Overlay ----

void oZMaskMagicLasso::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(
    plat::graphics::GraphicsContext& context, plat::Size drawScale, float, plat::Size canvasSize) {
  // The zoom argument is unused; the dashes read the zoom for themselves.
  drawStrokesOnContext(context, drawScale, canvasSize);
}
