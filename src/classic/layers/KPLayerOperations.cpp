/*
 * Runs the layer operations against the editor state held by oZAppData. Duplicate, merge, base
 * size and crop check first whether they apply, then go through deferCovered, which runs the work
 * from a timer between the owner's two reports. Replacing takes a longer path: doReplaceLayer may
 * ask about the mask, browseForPhotosAndSaveMask opens the picker, a picker callback loads pixels,
 * and replaceWithPixels installs them and records the undo step. oldLayerImage_ carries the choice
 * to keep the mask along that path; cancelling, failing and succeeding all clear it.
 */
#include "classic/layers/KPLayerOperations.h"

#include <algorithm>

#include "classic/layers/KPAlphaScan.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/layers/KPLayerOperationDelegate.h"
#include "classic/layers/KPPickedPixels.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

using plat::Rect;
using plat::Size;

namespace {

constexpr int kAlphaChannelBit = 8;
// Used with a strict less-than, so alpha 254 and 255 count as opaque and 253 as transparent.
constexpr uint8_t kOpaqueAlpha = 254;
// A crop from a zero origin that leaves 0.99 or more of both sides is treated as no crop.
constexpr double kCropEdge = 0.99;

std::shared_ptr<KPLayer> currentLayer() {
  return oZAppData::getAppData()->getCurrentLayer();
}

KPLayerStack& stack() {
  return oZAppData::getAppData()->layerStack();
}

}  // namespace

std::shared_ptr<KPLayerOperations> KPLayerOperations::create() {
  // shared_from_this needs a shared_ptr owner, and the key's private constructor keeps other code
  // from building the object without one.
  return std::make_shared<KPLayerOperations>(ConstructionKey{});
}

void KPLayerOperations::willModify() const {
  // The delegate is held weakly: once the owner is gone the report is dropped and the work goes
  // on.
  if (const auto owner = delegate()) owner->loLayerStackWillModify();
}

void KPLayerOperations::modified() const {
  if (const auto owner = delegate()) owner->loLayerStackModified();
}

void KPLayerOperations::deferCovered(const std::string& message, void (KPLayerOperations::*work)()) {
  oZAppCoverView::coverAppWithMessageShowActivity(message, true);
  const auto self = shared_from_this();
  // The callback holds a shared reference, so the object lives until the work has run even if its
  // owner lets go. Both reports are sent from the callback, so the owner hears nothing during the
  // delay.
  plat::Timer::scheduled(kDeferDelay, false, [self, work](plat::Timer&) {
    self->willModify();
    ((*self).*work)();
    oZAppCoverView::uncover();
    self->modified();
  });
}

// ---- Delete, duplicate, merge, base size, crop, show or hide

void KPLayerOperations::deleteLayer(int32_t /*index*/) {
  willModify();
  oZAppData::getAppData()->deleteCurrentLayer();
  modified();
}

void KPLayerOperations::duplicateLayer(int32_t /*index*/) {
  // The limit is tested only here; doDuplicateLayer skips it, so a direct caller must check first.
  // With a limit of 10, a stack of 9 may grow to 10, and a stack of 10 is refused.
  if (stack().numberOfLayers() >= oZAppData::getAppData()->maxNumLayerSupported()) {
    oZInfoView::showMessage(L("Maximum layers reached"));
    return;
  }
  doDuplicateLayer();
}

void KPLayerOperations::doDuplicateLayer() {
  deferCovered(L("Duplicating..."), &KPLayerOperations::runDuplicate);
}

void KPLayerOperations::runDuplicate() {
  oZAppData::getAppData()->duplicateCurrentLayer();
}

void KPLayerOperations::mergeDownLayer(int32_t /*index*/) {
  // Index 0 is the bottom of the stack, so there is nothing to merge into.
  if (stack().currentLayerIndex() == 0) {
    oZInfoView::showMessage(L("No layer below"));
    return;
  }
  deferCovered(L("Merging..."), &KPLayerOperations::runMerge);
}

void KPLayerOperations::runMerge() {
  oZAppData::getAppData()->mergeDownLayer();
}

void KPLayerOperations::makeBaseSizeLayer(int32_t /*index*/) {
  const auto layer = currentLayer();
  if (!layer) return;
  const oZBlendInfo& info = layer->blendInfo();
  // The comparison is exact: a scale of 1.001 or the slightest offset is enough to start the
  // scaling.
  if (info.scale.width == 1 && info.scale.height == 1 && info.offset.x == 0 && info.offset.y == 0 &&
      info.angle == 0) {
    oZInfoView::showMessage(L("Layer already fits image"));
    return;
  }
  deferCovered("Scaling...", &KPLayerOperations::runBaseSize);
}

void KPLayerOperations::runBaseSize() {
  oZAppData::getAppData()->scaleCurrentImageToBaseSize();
}

void KPLayerOperations::autoCropLayer(int32_t /*index*/) {
  if (!currentLayerHasMaskToCrop()) {
    oZInfoView::showMessage(L("Nothing to crop"));
    return;
  }
  deferCovered("Cropping...", &KPLayerOperations::runCrop);
}

void KPLayerOperations::runCrop() {
  oZAppData::getAppData()->cropCurrentLayerToMask();
}

bool KPLayerOperations::currentLayerHasMaskToCrop() const {
  const auto appData = oZAppData::getAppData();
  const auto layer = currentLayer();
  if (!layer) return false;
  const auto history = appData->maskHistory();
  // Although const, this query resets the app's mask history when that history is editing this
  // very layer. The reset comes before the image is measured.
  if (history && history->editingMaskLayerID() == layer->layerID()) appData->resetMaskHistory();
  const Rect r = oZUtility::getCropRectForMaskedImage(layer->image());
  // One side is enough: a rectangle at 0, 0 of 0.995 by 1 gives false, one of 0.9 by 1 gives true.
  return r.origin.x > 0 || r.origin.y > 0 || r.size.width < kCropEdge || r.size.height < kCropEdge;
}

bool KPLayerOperations::currentLayerHasMask() const {
  const auto layer = currentLayer();
  return KPAlphaScan::anyAlphaBelow(layer ? layer->image() : nullptr, kMaskMeasureDim, kOpaqueAlpha);
}

void KPLayerOperations::showHideLayer(int32_t /*index*/) {
  const auto layer = currentLayer();
  if (!layer) return;
  layer->setHidden(!layer->hidden());
  modified();
}

// ---- Replacing the image

void KPLayerOperations::replaceLayer(int32_t /*index*/) {
  doReplaceLayer();
}

void KPLayerOperations::doReplaceLayer() {
  // Without transparent pixels there is no mask to keep, so the picker opens straight away.
  if (!currentLayerHasMask()) {
    browseForPhotosAndSaveMask(false);
    return;
  }
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("Replace layer image: no screen to ask on");
    return;
  }
  // Set only once there is a screen for the alert, because just the three handlers below clear it;
  // set any earlier, it would stay true after the return above.
  isShowingActivity_ = true;
  using plat::ui::AlertAction;
  using plat::ui::AlertActionStyle;
  auto alert = plat::ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L(kReplaceTitle), L(kReplaceMessage), plat::ui::AlertControllerStyle::Alert);
  const auto self = shared_from_this();
  alert->addAction(AlertAction::actionWithTitleStyleHandler(
      L("Cancel"), AlertActionStyle::Cancel, [self](AlertAction&) { self->isShowingActivity_ = false; }));
  alert->addAction(AlertAction::actionWithTitleStyleHandler(L("Keep the mask"), AlertActionStyle::Default,
                                                            [self](AlertAction&) {
                                                              self->browseForPhotosAndSaveMask(true);
                                                              self->isShowingActivity_ = false;
                                                            }));
  alert->addAction(AlertAction::actionWithTitleStyleHandler(L("Replace it"), AlertActionStyle::Default,
                                                            [self](AlertAction&) {
                                                              self->browseForPhotosAndSaveMask(false);
                                                              self->isShowingActivity_ = false;
                                                            }));
  top->presentViewControllerAnimatedCompletion(alert, true);
}

void KPLayerOperations::browseForPhotosAndSaveMask(bool keep) {
  const auto layer = currentLayer();
  // A non-null oldLayerImage_ tells the later steps to keep the mask. It is assigned for either
  // choice, so an image left from an earlier round cannot slip in.
  oldLayerImage_ = keep && layer ? layer->image() : nullptr;
  mPhotoBrowserController = KPPhotoBrowserViewController::launchPhotoBrowserWithDelegateForTypesActiveType(
      shared_from_this(), KPPhotoBrowserViewController::kAllTypes, KPPhotoBrowserViewController::kTypePhotos);
}

void KPLayerOperations::photoBrowserCancelled() {
  mPhotoBrowserController.reset();
  oldLayerImage_.reset();
}

Rect KPLayerOperations::clampCropRect(Rect crop) {
  return KPPickedPixels::clampCropRect(crop);
}

void KPLayerOperations::loadCovered(std::function<std::shared_ptr<oZImage>()> pixels, bool dropItems) {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  const auto self = shared_from_this();
  plat::Timer::scheduled(kDeferDelay, false, [self, pixels = std::move(pixels), dropItems](plat::Timer&) {
    // The pixels are produced here, behind the cover, and not when the picker answers. On success
    // the cover stays up for replaceWithPixels to lift; on failure it is lifted here.
    const auto loaded = pixels();
    if (!loaded) {
      self->oldLayerImage_.reset();
      oZAppCoverView::uncover();
      oZInfoView::showMessage(L("Unable to load this image"));
      return;
    }
    self->replaceWithPixels(*loaded, dropItems);
  });
}

void KPLayerOperations::photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                                   const Rect& cropRect,
                                                                   std::optional<Size> /*fixedSize*/) {
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  const auto self = shared_from_this();
  plat::Timer::scheduled(kDeferDelay, false, [self, assetIdentifier, cropRect](plat::Timer&) {
    const auto library = plat::photos::PhotoLibrary::shared();
    const auto asset =
        library ? library->fetchAssetsWithLocalIdentifiers({assetIdentifier}).firstObject() : nullptr;
    // One exit for three failures: no asset, no image, no pixels. The layer has not been touched
    // at any of them.
    const auto fail = [self] {
      self->oldLayerImage_.reset();
      oZAppCoverView::uncover();
      oZInfoView::showMessage(L("Unable to load this image"));
    };
    if (!asset) {
      plat::logWarning("Replace layer image: no asset {}", assetIdentifier);
      fail();
      return;
    }
    // The cover stays up until this completion ends in fail or in replaceWithPixels, so each
    // branch must reach one of them.
    oZUtility::loadImageFromAssetAsyncCropRectCompletion(
        asset, cropRect, [self, fail](std::optional<plat::graphics::Image> image) {
          if (!image) {
            fail();
            return;
          }
          // Bounded by the largest side the GPU supports, since the pixels go into a texture next.
          auto pixels = oZImage::createWithImageWithMaxResolution(
              *image, static_cast<float>(oZCommon::getMaxSupportedGPUDim()));
          if (!pixels) {
            fail();
            return;
          }
          // The conversion is done only when the picked image's own alpha stays; with a kept mask,
          // replaceWithPixels overwrites that alpha.
          if (!self->oldLayerImage_) pixels->premultipliedToNonPremultiplied();
          self->replaceWithPixels(*pixels, true);
        });
  });
}

void KPLayerOperations::photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                                   const Rect& cropRect,
                                                                   std::optional<Size> /*fixedSize*/) {
  const auto self = shared_from_this();
  loadCovered(
      [self, image, cropRect]() -> std::shared_ptr<oZImage> {
        auto pixels = KPPickedPixels::fromImage(image, cropRect, KPPickedPixels::maxSideFor(std::nullopt));
        if (pixels && !self->oldLayerImage_) pixels->premultipliedToNonPremultiplied();
        return pixels;
      },
      false);
}

void KPLayerOperations::photoBrowserMaskAtIndex(int32_t index) {
  // Mask items skip the premultiplied conversion that the asset and image paths do when no mask is
  // kept.
  loadCovered(
      [index]() -> std::shared_ptr<oZImage> {
        return KPPickedPixels::fromMaskItem(index, KPPickedPixels::maxSideFor(std::nullopt));
      },
      false);
}

void KPLayerOperations::replaceWithPixels(const oZImage& pixels, bool dropItems) {
  const auto appData = oZAppData::getAppData();
  const auto layer = currentLayer();
  auto image = KPMetalImage::createWithImage(pixels);
  // The layer is looked up after the wait, not remembered from the request, so it has to be tested
  // again.
  if (!layer || !image) {
    oldLayerImage_.reset();
    oZAppCoverView::uncover();
    oZInfoView::showMessage(L("Unable to load this image"));
    return;
  }
  if (oldLayerImage_) {
    // Only alpha is taken from the old image. The copy is finished before the layer gets the
    // texture, so the thumbnail made below includes the kept mask.
    image->copyChannelsChannelsWaitUntilCompleted(oldLayerImage_, kAlphaChannelBit, true);
    oldLayerImage_.reset();
  }
  layer->updateTexture(image);
  layer->updateThumbnailImageAndWait(true);
  layer->setEditSequence(layer->editSequence() + 1);
  // Taken before resetSavedFilter and dropItems run, so the undo step records the attributes ahead
  // of both.
  plat::Value oldAttributes = layer->attributes();
  appData->resetSavedFilter(*layer);
  if (dropItems) {
    KPLayerItemsOverlay::dropItems(*layer);
  } else {
    // Kept items are left out of the step, so that its redo keeps them too.
    for (const char* key : {KPLayer::kTextDataKey, KPLayer::kShapeDataKey})
      oldAttributes.getDictionary()->erase(key);
  }
  layer->serializeAttributes();
  layer->disposeImageAndMask();
  layer->serializeLayerImage();
  layer->serializeLayerMask();
  if (const auto history = appData->history()) {
    // A replacement keeps the layer's placement, so the same blend info is given twice.
    history->addAction(std::make_shared<KPActionImageEditFilter>(*layer, oldAttributes, layer->blendInfo(),
                                                                 layer->blendInfo(), L("Replace Image")));
  } else {
    plat::logWarning("No document history: the replaced image cannot be undone");
  }
  oZAppCoverView::uncover();
  modified();
}
