/*
 * Re-solves a layer's alpha inside a painted band and commits the result as a mask step. Accept
 * checks that the layer is masked, puts up the cover and only queues the refine task; a later
 * runMetalTask call does the work in runMasking. Once there, success and failure alike leave
 * through endRefine, which clears the strokes, removes the cover and tells the host.
 */
#include "masks/oZMaskHair.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "extraction/oZMattWrapper.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace {

constexpr int kGlobalSampling = 1;

// Numbers of sure pixels in a trimap; runMasking gives up when either is zero, since matting needs
// samples of both kinds.
struct Counts {
  long foreground = 0;
  long background = 0;
};

// Stroke pixels become unknown (128); elsewhere alpha 129 and above is sure
// foreground and the rest sure background. The strokes' red becomes 0 or 255.
Counts makeTrimap(oZImage& pixels, oZImage& strokes) {
  Counts counts;
  const int width = std::min(pixels.width(), strokes.width());
  const int height = std::min(pixels.height(), strokes.height());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* stroke = strokes.getPixelY(x, y);
      uint8_t* pixel = pixels.getPixelY(x, y);
      // Any red at all puts a pixel in the band, so a faint stroke edge of 7 becomes 255 and its
      // alpha 128.
      if (stroke[0] != 0) {
        pixel[3] = 128;
        stroke[0] = 255;
      } else if (pixel[3] >= 129) {
        pixel[3] = 255;
        ++counts.foreground;
      } else {
        pixel[3] = 0;
        ++counts.background;
      }
    }
  }
  pixels.forceAlphaDirty();
  return counts;
}

}  // namespace

uint8_t oZMaskHair::blend(uint8_t matted, uint8_t old, uint8_t weight) {
  // Matted 200 over old 100 at weight 51 gives (10200 + 20400) / 255 = 120; weight 0 returns the
  // old value and 255 the matted one.
  return uint8_t((int(matted) * weight + (255 - int(weight)) * old) / 255);
}

float oZMaskHair::screenSizeForZoom(float zoom) const {
  // The size grows with the fourth root of the zoom: 20 at zoom 1, 40 at zoom 16.
  return 20.0f * std::pow(zoom, 0.25f);
}

std::optional<std::string> oZMaskHair::buttonImageForIndex(int index) const {
  if (index == 0) return "accept";
  if (index == 1) return "undoStroke";
  return std::nullopt;
}

void oZMaskHair::buttonPressed(int index) {
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  if (index == 0) {
    doApplyFloatingMask();
  } else if (index == 1) {
    removeLastStroke();
  }
}

void oZMaskHair::runMetalTask() {
  const int task = currentTask_;
  if (task == kTaskIdle) return;
  // Cleared before the work runs, so a task queued during it is not wiped afterwards.
  currentTask_ = kTaskIdle;
  if (task == kTaskSetup) initialize();
  if (task == kTaskRefine) runMasking();
}

void oZMaskHair::initialize() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return abandonSetUp("oZMaskHair::initialize");
  installMaskTarget(workingSizeForLayerSize(layer->image()->size()));
}

void oZMaskHair::doApplyFloatingMask() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image() || !oZUtility::imageHasMask(layer->image())) {
    oZInfoView::showMessage(L(kNotMaskedMessage));
    return;
  }
  oZAppCoverView::coverAppWithMessageShowActivity(L("Refining..."), true);
  // Lets the cover be drawn before the matting holds the main thread.
  plat::RunLoop::main().runFor(kCoverSeconds);
  // Set after the run loop has spun, so a runMetalTask call during the wait does not start the
  // matting.
  currentTask_ = kTaskRefine;
}

void oZMaskHair::endRefine() {
  clearStrokes();
  oZAppCoverView::uncover();
  tellHost(true, true);
}

void oZMaskHair::runMasking() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  std::shared_ptr<oZImage> strokes;
  {
    // Held only while the strokes are turned into an image, not during the matting or endRefine.
    std::scoped_lock guard(mLock);
    strokes = createImageFromStrokes();
  }
  if (!layer || !layer->image() || !strokes) return endRefine();
  const auto copy = KPMetalImage::createWithSize(workingSize_);
  copy->copyImage(layer->image());
  const auto pixels = copy->getPixelRepresentation();
  if (!pixels) return endRefine();
  // The old alpha has to be saved here, because makeTrimap overwrites it with 0, 128 and 255.
  oZImage8Bit old(pixels->size());
  old.copyFromChannel(*pixels, 3);

  const Counts counts = makeTrimap(*pixels, *strokes);
  if (pixels->height() == 0 || counts.background == 0) {
    oZInfoView::showMessage(L(kNoBackgroundMessage));
    plat::Analytics::logEvent("mask_hair_no_background");
    return endRefine();
  }
  if (counts.foreground == 0) {
    oZInfoView::showMessage(L(kNoForegroundMessage));
    plat::Analytics::logEvent("mask_hair_no_foreground");
    return endRefine();
  }
  oZMattWrapper::runMattingOnMaskedImageAfterBlurUsingAlgo(*pixels, 0, kGlobalSampling);
  // Blurring the hard 0 or 255 band gives weights that fade across its edge, so new alpha runs
  // into old without a seam.
  strokes->stackBlurImage(kWeightBlur);

  const int width = pixels->width(), height = pixels->height();
  // The box starts inside out, so the first weighted pixel sets all four sides.
  int minX = strokes->width(), minY = strokes->height(), maxX = 0, maxY = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = pixels->getPixelY(x, y);
      const uint8_t weight = strokes->getPixelY(x, y)[0];
      const uint8_t before = old.getPixelY(x, y);
      if (weight == 0) {
        // Outside the softened band the trimap value must be undone: an old alpha of 200 was
        // turned into 255 there.
        pixel[3] = before;
        continue;
      }
      pixel[3] = blend(pixel[3], before, weight);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  pixels->forceAlphaDirty();
  // The margin is clamped to the image: in a width of 1000, columns 3 to 400 become 0 to 405,
  // stored as x 0 and width 0.405.
  const int x0 = std::max(minX - kBoxMargin, 0), y0 = std::max(minY - kBoxMargin, 0);
  const int x1 = std::min(width - 1, maxX + kBoxMargin), y1 = std::min(height - 1, maxY + kBoxMargin);
  boundRect_ = {double(x0) / width, double(y0) / height, double(x1 - x0) / width, double(y1 - y0) / height};
  // The target and boundRect_ must both be set before the commit, as getBoundingRectOfLastAction
  // hands out that box.
  oZAppData::getAppData()->setMaskTarget(KPMetalImage::createWithImage(*pixels));
  commitMaskAction();
  endRefine();
}

void oZMaskHair::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                  plat::Size drawScale, float,
                                                                  plat::Size canvasSize) {
  drawStrokesOnContext(context, drawScale, canvasSize);
}
