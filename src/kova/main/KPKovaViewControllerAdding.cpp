// How layers enter the Kova main screen: the add-layer menu and the layer
// panel's add entries, the picker's three kinds of pixels (with a new
// document when the session screen asked for one), empty and adjustment
// layers, dropped images, and the canvas-size check after each add.

#include "adjust/KPLayerAdjustEditor.h"
#include "classic/KPRatingCollecting.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "classic/layers/KPPickedPixels.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImageView.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Rect;
using plat::Size;
using Picker = KPPhotoBrowserViewController;

namespace ui = plat::ui;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

// The reference comes through a temporary shared_ptr and owns nothing, so callers here use it
// within one expression and ask again next time instead of storing it.
KPLayerStack& layers() {
  return appData()->layerStack();
}

}  // namespace

// ---- The menu and the panel

void KPKovaViewController::addLayerFromButton() {
  // A second tap is ignored while the menu is still held or while an add is under way. The menu's
  // entries reset addLayerMenu_, and the picker's hand-over methods clear isAddingLayer_.
  if (addLayerMenu_ || isAddingLayer_.get()) return;
  showAddLayerMenu(addLayerButton_, std::static_pointer_cast<KPAddLayerMenuDelegate>(self()));
}

void KPKovaViewController::addPhotoLayer() {
  addLayerMenu_.reset();
  photoPermissionReason_ = KPPhotoPermissionReason::addPhoto;
  // Set before the permission request, whose answer may come later; until then addLayerFromButton
  // stays blocked although the menu is already gone.
  isAddingLayer_.set(true);
  const auto library = plat::photos::PhotoLibrary::shared();
  if (!library) {
    // A missing library is reported as a denial, so continueAddPhoto deals with both cases in one
    // place.
    continueAddPhoto(plat::photos::AuthorizationStatus::Denied);
    return;
  }
  auto weak = weakSelf();
  // Only a weak reference is held, so a pending permission answer neither keeps the screen alive
  // nor reaches one that has gone.
  library->requestAuthorization([weak](plat::photos::AuthorizationStatus status) {
    if (const auto screen = weak.lock()) screen->continueAddPhoto(status);
  });
}

void KPKovaViewController::addAdjustmentLayer(uint64_t type) {
  addLayerMenu_.reset();
  KPLayerAdjustEditor::addWithTypeDelegate(type,
                                           std::static_pointer_cast<KPLayerAdjustEditorDelegate>(self()));
}

void KPKovaViewController::launchPickerForNewLayer(uint64_t source) {
  // The hand-over methods read this reason later: addPhoto makes them add to the open document,
  // while loadSession makes them call startNewDocument first.
  photoPermissionReason_ = KPPhotoPermissionReason::addPhoto;
  isAddingLayer_.set(true);
  removeOpenInFile();
  photoBrowserController_ = Picker::launchPhotoBrowserWithDelegateForTypesActiveType(
      std::static_pointer_cast<KPPhotoBrowserDelegate>(self()), kAllAddSources, source);
}

// The panel, the section and the view mode are told first; the classic
// screen tells its page only.
void KPKovaViewController::lsViewLayerStackAddNewAdjustmentLayer(uint64_t type) {
  if (layerStackViewer_) layerStackViewer_->layerStackWillModifyOutside();
  if (const auto section = currentSection()) section->layerStackWillModify();
  // Called only when the single-layer view is on, because the call is a toggle and would otherwise
  // switch that view on.
  if (appData()->viewOnlyLayer()) toggleViewStack();
  KPLayerAdjustEditor::addWithTypeDelegate(type,
                                           std::static_pointer_cast<KPLayerAdjustEditorDelegate>(self()));
}

// ---- Steps the pickers share

void KPKovaViewController::dropNonToolSection() {
  const auto section = currentSection();
  // The tool section is the one section of the editor type.
  if (section && section->sectionType() == KPSectionType::editor) return;
  if (section) section->deactivate();
  popUILayerAnimatedCompletion(false, {});
  popContextButtonsAnimated(false);
  if (!pushedSections_.empty()) pushedSections_.pop_back();
  currentSection_.set(pushedSections_.empty() ? nullptr : pushedSections_.back());
}

// Replaces the open project with a blank state before the picked pixels arrive. The hand-over
// methods call it ahead of coverThen, so the deferred step already works on the new document. Only
// the asset path unsets the session, and only the image path animates the zoom reset.
void KPKovaViewController::startNewDocument(bool unsetSession, bool animatedZoomReset) {
  appData()->unloadCurrentProject();
  if (unsetSession) KPSession::getSession().unsetSession();
  installNewVisualizer();
  scrollView_->resetZoomAnimated(animatedZoomReset);
  dropNonToolSection();
  if (appData()->viewOnlyLayer()) toggleViewStack();
}

// Puts the cover up and runs the step afterwards, not within this call. Steps must therefore
// capture what they need by value; a reference to a caller's argument could dangle by then. The
// static_cast is unchecked and relies on runAfterCover handing back this same screen.
void KPKovaViewController::coverThen(std::function<void(KPKovaViewController&)> step) {
  runAfterCover(L("Loading..."), kDeferral, [step = std::move(step)](KPCommonViewController& screen) {
    step(static_cast<KPKovaViewController&>(screen));
  });
}

// Acts only on an empty stack, so a document that already has layers stays visible during the add.
// Each path that calls this has to end in showCanvas, or the canvas would stay at alpha 0.
void KPKovaViewController::hideCanvasWhenEmpty() {
  if (layers().numberOfLayers() > 0) return;
  if (imageView_) imageView_->setAlpha(0);
  if (const auto section = currentSection(); section && section->sectionView())
    section->sectionView()->setAlpha(0);
}

void KPKovaViewController::showCanvas() {
  const auto canvas = imageView_;
  const auto section = currentSection();
  const auto overlay = section ? section->sectionView() : nullptr;
  // The views are captured as they are now, so the fade applies to the section that was current at
  // the call even if another one replaces it meanwhile.
  ui::ViewAnimator::animateWithDuration(kFadeIn, [canvas, overlay] {
    if (canvas) canvas->setAlpha(1);
    if (overlay) overlay->setAlpha(1);
  });
}

// Returns true only when a layer was added. On failure it has already lifted the cover, resumed
// rendering and shown the canvas, so the caller just returns; on success the caller must run
// finishPickedLayer or finishEmptyLayer to do the same.
bool KPKovaViewController::addPickedPixels(const std::shared_ptr<oZImage>& pixels, bool convert) {
  const bool missing = !pixels || pixels->size().width == 0 || pixels->size().height == 0;
  if (missing) plat::logWarning("The picked image could not be read; no layer is added");
  // The order matters: missing is tested first because the last operand dereferences pixels, and
  // the layer limit is tested before anything is added.
  if (missing || layerLimitReached() || !addLayerPixelsConvertToNonPremultiplied(*pixels, convert)) {
    oZAppCoverView::uncover();
    pauseRender_.set(false);
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    showCanvas();
    return false;
  }
  return true;
}

void KPKovaViewController::finishPickedLayer(bool fromAsset) {
  oZAppCoverView::uncover();
  // A count of one after the add means this layer is the document's first. The zoom is fitted
  // while rendering is still paused, so the next frame is drawn with the new zoom.
  if (layers().numberOfLayers() == 1) resetZoomToFit();
  pauseRender_.set(false);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  showCanvas();
  refreshLayerStackViewerSoon();
  const auto section = currentSection();
  if (section) section->layerStackModified();
  if (section && section->sectionView()) section->sectionView()->setNeedsDisplay();
  if (fromAsset && layerStackViewer_) layerStackViewer_->updateStack();
  if (const auto collector = ratingCollector()) collector->registerEvent(kAddRatingEvent);
}

// ---- What the picker hands over

void KPKovaViewController::photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                                      const Rect& cropRect,
                                                                      std::optional<Size> fixedSize) {
  // Kept because a failed load puts the flag back to this value; once an image has loaded, the
  // flag stays false.
  const bool wasAdding = isAddingLayer_.get();
  isAddingLayer_.set(false);
  pauseRender_.set(true);
  if (photoPermissionReason_ == KPPhotoPermissionReason::loadSession) startNewDocument(true, false);
  coverThen([assetIdentifier, cropRect, fixedSize, wasAdding](KPKovaViewController& screen) {
    screen.hideCanvasWhenEmpty();
    auto weak = screen.weakSelf();
    // This is a second wait after the cover, so the screen is held weakly and looked up again. The
    // section is told of a coming change only once an image exists, which means a failed load
    // leaves it undisturbed.
    loadAssetImage(assetIdentifier, cropRect, [weak, fixedSize, assetIdentifier, wasAdding](auto image) {
      const auto self = weak.lock();
      if (!self) return;
      if (!image) {
        plat::logWarning("The picked photo could not be loaded; no layer is added");
        oZAppCoverView::uncover();
        self->isAddingLayer_.set(wasAdding);
        self->pauseRender_.set(false);
        return self->showCanvas();
      }
      if (appData()->viewOnlyLayer()) self->toggleViewStack();
      if (const auto section = self->currentSection()) section->layerStackWillModify();
      if (!self->addPickedPixels(
              oZImage::createWithImageWithMaxResolution(*image, KPPickedPixels::maxSideFor(fixedSize)), true))
        return;
      // Checked after the add, so metadata is taken only from a photo that became the document's
      // first layer.
      if (layers().numberOfLayers() == 1) loadFirstPhotoMetadata(assetIdentifier);
      self->finishPickedLayer(true);
    });
  });
}

void KPKovaViewController::photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                                      const Rect& cropRect,
                                                                      std::optional<Size> fixedSize) {
  isAddingLayer_.set(false);
  pauseRender_.set(true);
  const Rect crop = KPPickedPixels::clampCropRect(cropRect);
  if (photoPermissionReason_ == KPPhotoPermissionReason::loadSession) startNewDocument(false, true);
  // The image is copied into the step because the caller's reference may be gone when the step
  // runs.
  coverThen([image, crop, fixedSize](KPKovaViewController& screen) {
    if (const auto section = screen.currentSection()) section->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    if (screen.addPickedPixels(KPPickedPixels::fromImage(image, crop, KPPickedPixels::maxSideFor(fixedSize)),
                               true))
      screen.finishPickedLayer(false);
  });
}

void KPKovaViewController::photoBrowserMaskAtIndex(int32_t index) {
  isAddingLayer_.set(false);
  pauseRender_.set(true);
  if (photoPermissionReason_ == KPPhotoPermissionReason::loadSession) startNewDocument(false, false);
  coverThen([index](KPKovaViewController& screen) {
    if (const auto section = screen.currentSection()) section->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    // The mask is resampled to the colour image's size, whatever size the
    // item was saved at.
    if (screen.addPickedPixels(KPPickedPixels::fromMaskItem(index, KPPickedPixels::maxSideFor(std::nullopt)),
                               false))
      screen.finishPickedLayer(false);
  });
}

void KPKovaViewController::addImageLayer(const plat::graphics::Image& image) {
  isAddingLayer_.set(true);
  // Overrides any earlier loadSession reason, which would otherwise make the shared path below
  // replace the open document.
  photoPermissionReason_ = KPPhotoPermissionReason::addPhoto;
  if (const auto section = currentSection()) section->layerStackWillModify();
  photoBrowserLoadImageWithCropRectFixedSize(image, {0, 0, 1, 1}, std::nullopt);
}

// ---- Empty layer

void KPKovaViewController::addEmptyLayer() {
  addLayerMenu_.reset();
  coverThen([](KPKovaViewController& screen) {
    if (const auto section = screen.currentSection()) section->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    const Size canvas = layers().baseSize();
    // Without a document there is no canvas to be the size of.
    if (layers().numberOfLayers() == 0 || canvas.width < 1 || canvas.height < 1) {
      plat::logWarning("An empty layer needs a canvas; the document has none ({} x {})", canvas.width,
                       canvas.height);
      // Null pixels are passed on purpose: addPickedPixels then takes its failure branch, which
      // lifts the cover and shows the canvas again. It also logs its own warning after this one.
      screen.addPickedPixels(nullptr, false);
      return;
    }
    if (screen.addPickedPixels(KPPickedPixels::emptyLayer(canvas), false)) screen.finishEmptyLayer();
  });
}

// Counterpart of finishPickedLayer without the zoom fit: addEmptyLayer requires an existing layer,
// so the new one is never the first. The layer panel is updated at once here.
void KPKovaViewController::finishEmptyLayer() {
  oZAppCoverView::uncover();
  pauseRender_.set(false);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  showCanvas();
  const auto section = currentSection();
  if (section) section->layerStackModified();
  if (section && section->sectionView()) section->sectionView()->setNeedsDisplay();
  if (layerStackViewer_) layerStackViewer_->updateStack();
  if (const auto collector = ratingCollector()) collector->registerEvent(kAddRatingEvent);
}

// ---- The one add step and the canvas check

std::shared_ptr<KPLayer> KPKovaViewController::addLayerPixelsConvertToNonPremultiplied(oZImage& pixels,
                                                                                       bool convert) {
  // A null result counts as failure, which is how addPickedPixels tests it.
  return addPixelsAsLayer(pixels, convert);
}

void KPKovaViewController::updateVisualizerForNewLayer() {
  // Nothing to update until both the visualizer and the image view exist, since the view's bounds
  // are one of the inputs.
  if (!layerVisualizer_ || !imageView_) return;
  layerVisualizer_->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(
      layers().baseSize(), imageView_->viewBounds().size, scrollView_->zoomScale(),
      scrollView_->contentOffset());
}

void KPKovaViewController::checkCanvasSizeFor(const std::shared_ptr<KPLayer>& layer) {
  checkForResolutionMismatch(layer);
}

void KPKovaViewController::resizeCanvasTo(double width, double height) {
  fixCanvasSizeTo({width, height});
}
