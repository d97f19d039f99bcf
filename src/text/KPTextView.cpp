/*
 * Draws the store's text as a white image, has the painter tint it into a second image, and keeps
 * its placement on the canvas in step with the user's handles. Changes of text, font or spacing go
 * through describeTextWithLowRes, drawText and takeDrawnText, and placeTransformView then moves
 * the handles; colour, shadow and tile need only updateImageForCurrentParams. In the other
 * direction a timer polls the handles and writes moves to the store. The store and the last-seen
 * values kept beside it are the shared state.
 */
#include "text/KPTextView.h"

#include <algorithm>
#include <optional>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayerStack.h"
#include "features/KPToolViewDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "text/KPTextPainter.h"
#include "text/oZTextPickerViewController.h"
#include "transform/YBTransformView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Size;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Brings sizes of different resolution to a common side so that they can be compared. With the
// width kept, 200x50 and 400x100 both get the width kNormalisedSide and a quarter of it as height;
// if both flags are set, the width wins.
Size normalised(Size size, bool keepWidth, bool keepHeight) {
  if (size.width <= 0 || size.height <= 0) return size;
  if (keepWidth) return {KPTextView::kNormalisedSide, size.height * KPTextView::kNormalisedSide / size.width};
  if (keepHeight)
    return {size.width * KPTextView::kNormalisedSide / size.height, KPTextView::kNormalisedSide};
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(static_cast<int>(KPTextView::kNormalisedSide), size);
}

}  // namespace

KPTextView::KPTextView(plat::Rect frame, plat::DispatchQueue drawingQueue)
    : KPToolView(frame), drawingQueue_(std::move(drawingQueue)) {
  lastSpaceXValue = store()->textToolSpacingX();
  lastSpaceYValue = store()->textToolSpacingY();
}

void KPTextView::didMake() {
  KPToolView::didMake();
  const auto self = std::static_pointer_cast<KPTextView>(shared_from_this());
  transformView_ = View::make<YBTransformView>(bounds());
  transformView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                      plat::ui::AutoresizingFlexibleHeight);
  transformView_->hideSizeControls = true;
  transformView_->setDelegate(
      std::shared_ptr<YBTransformViewDelegate>(self, static_cast<YBTransformViewDelegate*>(this)));
  addSubview(transformView_);
  createImageForCurrentParamsWithLowRes(true);
  // The full resolution follows off the main loop, so the view shows first.
  createFullResImageOffTheMainLoop();
  mTimer = plat::Timer::scheduledWithWeakTarget(kTimerInterval, self, &KPTextView::updateIfText, true);
}

KPTextView::~KPTextView() {
  if (mTimer) mTimer->invalidate();
  if (auto app = oZAppData::getAppData()) app->featureSettings()->resetTextData();
}

namespace {

// Where the canvas lies in the view: its rectangle at zoom 1, the scroll
// offset and the zoom; nothing without an editor screen.
struct CanvasPlacement {
  plat::Rect bound;
  plat::Point offset;
  float zoom = 1;
};
std::optional<CanvasPlacement> canvasPlacement() {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto scroll = geometry ? geometry->scrollView() : nullptr;
  if (!scroll) return std::nullopt;
  return CanvasPlacement{geometry->getImageRect(), scroll->contentOffset(), scroll->zoomScale()};
}

}  // namespace

void KPTextView::placeTransformView() {
  const auto canvas = canvasPlacement();
  if (!transformView_ || !canvas) return;
  transformView_->setBlendInfoBoundRectContentOffsetZoomScale(store()->textToolTextBlendInfo(), canvas->bound,
                                                              canvas->offset, canvas->zoom);
  // What was just placed becomes the yardstick for updateIfText, so the view's own placement is
  // not taken for a move by the user.
  mLastBlendInfo = store()->textToolTextBlendInfo();
}

void KPTextView::updateIfText() {
  const auto values = store();
  bool changed = false;
  const auto canvas = canvasPlacement();
  // While the canvas is being zoomed the hidden handles stay put in the view, so reading them
  // against the new offset and zoom would move the text.
  if (!isImageZooming_ && transformView_ && canvas && values->textToolPaintedImage()) {
    oZBlendInfo info =
        transformView_->getBlendInfoContentOffsetZoomScale(canvas->bound, canvas->offset, canvas->zoom);
    if (!oZBlendInfoEqualToBlendInfo(info, mLastBlendInfo)) {
      const oZBlendInfo stored = values->textToolTextBlendInfo();
      // A move supplies geometry only; opacity and blend mode stay as stored.
      info.alpha = stored.alpha;
      info.blendMode = stored.blendMode;
      mLastBlendInfo = info;
      values->setTextToolTextBlendInfo(info);
      placeTransformView();
      if (canvas->bound.size.height > 0)
        transformView_->aspectRatio =
            static_cast<float>(canvas->bound.size.width / canvas->bound.size.height);
      changed = true;
    }
  }
  if (values->textToolColor() != lastTextColor) {
    updateImageForCurrentParams();
    lastTextColor = values->textToolColor();
    changed = true;
  }
  if (changed)
    if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

// The flag is flipped first, and what follows reads its new state. On the way back the handles are
// placed again, because the canvas may have been scrolled or zoomed beneath them while the stored
// placement, relative to the canvas, still holds.
void KPTextView::toggleImageZooming() {
  isImageZooming_ = !isImageZooming_;
  setUserInteractionEnabled(!isImageZooming_);
  if (transformView_) transformView_->setHidden(isImageZooming_);
  if (!isImageZooming_) placeTransformView();
  oZInfoView::showMessage(L(isImageZooming_ ? "Move/Scale image" : "Move/Scale text"));
}

void KPTextView::transformViewRotatedToAngle(YBTransformView&, float angle) {
  oZBlendInfo info = store()->textToolTextBlendInfo();
  info.angle = angle;
  store()->setTextToolTextBlendInfo(info);
}

// Refits the placement when the text image changes size, keeping the centre. Angle, opacity and
// blend mode are copied; an empty old size leaves everything as it was.
oZBlendInfo KPTextView::getUpdatedBlendInfoForSize(const oZBlendInfo& old, Size oldSize, Size newSize,
                                                   bool keepWidth, bool keepHeight) {
  const Size from = normalised(oldSize, keepWidth, keepHeight);
  const Size to = normalised(newSize, keepWidth, keepHeight);
  if (from.width <= 0 || from.height <= 0) return old;
  oZBlendInfo updated = old;
  // With the width kept, going from 200x50 to 400x50 leaves scale.width alone and halves
  // scale.height, as the normalised height falls from a quarter to an eighth of the side.
  updated.scale = {old.scale.width * to.width / from.width, old.scale.height * to.height / from.height};
  // Half of the lost scale goes to the offset: a scale going from 0.6 to 0.4 moves an offset of
  // 0.2 to 0.3, and the centre stays at 0.5.
  updated.offset = {old.offset.x + (old.scale.width - updated.scale.width) / 2,
                    old.offset.y + (old.scale.height - updated.scale.height) / 2};
  return updated;
}

oZBlendInfo KPTextView::getAspectFitBlendInfoForSize(const oZBlendInfo& info, Size size, Size canvas) {
  oZBlendInfo fitted = info;
  fitted.angle = 0;
  if (size.width <= 0 || size.height <= 0 || canvas.width <= 0 || canvas.height <= 0) return fitted;
  const double sizeAspect = size.width / size.height;
  const double canvasAspect = canvas.width / canvas.height;
  if (sizeAspect < canvasAspect) {
    fitted.scale = {sizeAspect / canvasAspect, 1};
    fitted.offset = {(1 - fitted.scale.width) / 2, 0};
  } else {
    fitted.scale = {1, canvasAspect / sizeAspect};
    fitted.offset = {0, (1 - fitted.scale.height) / 2};
  }
  return fitted;
}

oZBlendInfo KPTextView::getCenterFitBlendInfoForSize(const oZBlendInfo& info, Size size, Size canvas) {
  oZBlendInfo fitted = getAspectFitBlendInfoForSize(info, size, canvas);
  // One factor for both axes keeps the proportions; the offset then takes half of each difference
  // so that the text stays centred.
  const float scaleX = static_cast<float>(fitted.scale.width) * kCenterFitScale;
  const float scaleY = static_cast<float>(fitted.scale.height) * kCenterFitScale;
  fitted.offset = {
      static_cast<float>(fitted.offset.x) + (static_cast<float>(fitted.scale.width) - scaleX) / 2,
      static_cast<float>(fitted.offset.y) + (static_cast<float>(fitted.scale.height) - scaleY) / 2};
  fitted.scale = {scaleX, scaleY};
  return fitted;
}

Size KPTextView::canvasSize() const {
  // Without a canvas (no layers yet) the view's own size stands in.
  const auto stack = oZAppData::getAppData()->getLayerStack();
  const Size base = stack ? stack->baseSize() : Size{};
  return base.width > 0 && base.height > 0 ? base : bounds().size;
}

KPTextView::TextDrawing KPTextView::describeTextWithLowRes(bool low) {
  const auto values = store();
  TextDrawing drawing;
  // Has to be read before the last spacing values are overwritten below. A painted image in the
  // store also counts, so after the first drawing the placement is carried over rather than
  // centred anew.
  drawing.sizeMayChange = values->textToolSpacingX() != lastSpaceXValue ||
                          values->textToolSpacingY() != lastSpaceYValue ||
                          values->textToolPaintedImage() != nullptr;
  oZAddTextData& description = drawing.description;
  description.text = values->textToolText();
  // Colour and shadow are left to the painter, so changing them needs no new drawing of the text.
  description.textColor = plat::graphics::Color::white();
  description.backgroundColor = plat::graphics::Color::white(0);
  description.shadowOffset = {0, 0};
  description.fontName = values->textToolFont();
  description.alignment = oZAddTextData::alignmentForNumber(values->textToolTextAlignment());
  description.spaceX = values->textToolSpacingX();
  description.spaceY = values->textToolSpacingY();
  lastSpaceXValue = description.spaceX;
  lastSpaceYValue = description.spaceY;

  drawing.canvas = canvasSize();
  drawing.side = static_cast<int>(std::max(drawing.canvas.width, drawing.canvas.height) /
                                  (low ? kLowResolutionDivisor : 1));
  // Each description takes a new number, a low-resolution one too, so a slow background drawing
  // can be recognised as out of date.
  drawing.generation = ++drawingGeneration_;
  return drawing;
}

// Takes all it needs from its argument, so it can run on the drawing queue; an empty drawing comes
// back as null for takeDrawnText to refuse.
std::shared_ptr<KPMetalImage> KPTextView::drawText(const TextDrawing& drawing) {
  const auto drawn = oZUtility::createImageFromMultilineTextWithMaxDim(drawing.description, drawing.side);
  const auto pixels = drawn.isEmpty() ? nullptr : oZImage::createWithImageWithScale(drawn, 1);
  return pixels ? KPMetalImage::createWithImage(*pixels) : nullptr;
}

// Runs on the calling thread. The new placement reaches only the store, so placeTransformView has
// to follow, or the handles keep showing the old one.
bool KPTextView::createImageForCurrentParamsWithLowRes(bool low) {
  const TextDrawing drawing = describeTextWithLowRes(low);
  return takeDrawnText(drawing, drawText(drawing));
}

void KPTextView::createFullResImageOffTheMainLoop() {
  const std::weak_ptr<KPTextView> weakSelf = std::static_pointer_cast<KPTextView>(shared_from_this());
  // The description is made here, as the lambda is built, so the queued work needs neither the
  // store nor the view; the weak pointer lets the view go away meanwhile.
  drawingQueue_.async([weakSelf, drawing = describeTextWithLowRes(false)] {
    auto source = drawText(drawing);
    plat::DispatchQueue::main().async([weakSelf, drawing, source = std::move(source)] {
      const auto view = weakSelf.lock();
      // A rendering asked for since supersedes this one.
      if (!view || drawing.generation != view->drawingGeneration_) return;
      view->takeDrawnText(drawing, source);
      view->placeTransformView();
      if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
    });
  });
}

bool KPTextView::takeDrawnText(const TextDrawing& drawing, const std::shared_ptr<KPMetalImage>& source) {
  if (!source) {
    plat::logWarning("The older text tool has no text image to place");
    return false;
  }
  const auto values = store();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
  if (!mTextPainter) mTextPainter = std::make_unique<KPTextPainter>();
  mTextPainter->setText(source);
  values->setTextToolSourceImage(source);
  // Must come before updateImageForCurrentParams, which fetches its target from the store and
  // returns without one.
  values->setTextToolPaintedImage(target);
  updateImageForCurrentParams();

  const Size size = source->size();
  // The first text is centred. Later ones are refitted from the previous size, so going from low
  // to full resolution keeps the place the user gave the text.
  const oZBlendInfo placement =
      drawing.sizeMayChange && mLastTextImageSize.width > 0
          ? getUpdatedBlendInfoForSize(values->textToolTextBlendInfo(), mLastTextImageSize, size,
                                       values->textToolKeepWidthConstant(),
                                       values->textToolKeepHeightConstant())
          : getCenterFitBlendInfoForSize(values->textToolTextBlendInfo(), size, drawing.canvas);
  values->setTextToolTextBlendInfo(placement);
  mLastTextImageSize = size;
  lastFontName = drawing.description.fontName;
  lastTextColor = values->textToolColor();
  return true;
}

// Repaints the existing text image into the existing target, and does nothing until takeDrawnText
// has supplied the painter.
void KPTextView::updateImageForCurrentParams() {
  const auto values = store();
  const auto target = values->textToolPaintedImage();
  if (!mTextPainter || !target) return;
  mTextPainter->textColor = values->textToolColor();
  mTextPainter->shadowColor = values->textToolShadowColor();
  mTextPainter->shadowBlurRadius = values->textToolShadowBlurAmount();
  mTextPainter->shadowOffset = {values->textToolShadowOffsetX(), values->textToolShadowOffsetY()};
  mTextPainter->shadowOpacity = values->textToolShadowOpacity();
  mTextPainter->tileTextureIndex = values->textTileTextureIndex();
  mTextPainter->paintTextOn(target);
}

void KPTextView::showTextPicker() {
  const auto self = std::static_pointer_cast<KPTextView>(shared_from_this());
  if (store()->textToolUsingCustomFont())
    oZTextPickerViewController::showWithFont(std::nullopt);
  else
    oZTextPickerViewController::show();
  oZTextPickerViewController::setDelegate(std::shared_ptr<oZTextPickerViewControllerDelegate>(
      self, static_cast<oZTextPickerViewControllerDelegate*>(this)));
}

void KPTextView::textPickerTextModified() {
  if (const auto host = delegate()) host->toolSettingsNeedsSync();
  createImageForCurrentParamsWithLowRes(false);
  placeTransformView();
  publishStoreKeys({}, {}, true);
}

void KPTextView::publishParams() {
  const auto values = store();
  const bool final = values->finalChange();
  // Skips interim changes that follow too soon; a final one passes regardless, so the last value
  // is shown.
  if (!final && clockNow() - mLastPublishTime < minimumPublishIntervalMs() / 1000) return;
  const bool spacing =
      values->textToolSpacingX() != lastSpaceXValue || values->textToolSpacingY() != lastSpaceYValue;
  // Spacing dragged to 0.2 is drawn in low resolution and remembered; the final event at 0.2 sees
  // no difference, and spaceChanged is what still brings the full-resolution drawing.
  if (values->textToolFont() != lastFontName || spacing || (final && spaceChanged)) {
    spaceChanged = !final;
    createImageForCurrentParamsWithLowRes(!final);
    placeTransformView();
  } else {
    updateImageForCurrentParams();
  }
  publishStoreKeys({}, {}, true);
}
