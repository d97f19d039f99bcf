// How both editor screens turn pixels into a new layer: the one step that
// places, writes and records it, the layer limit, the offer of a larger
// canvas, and saving the current layer into the mask library.

#include <fmt/format.h>

#include <algorithm>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPAddLayerAction.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TargetedPreview.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

using plat::Size;
namespace ui = plat::ui;

namespace {

// One slot shared by all screens. It is created on first use, so a resizer can be installed at any
// point of the start-up; an empty function means that no tool is installed.
KPCommonViewController::CanvasResizer& canvasResizer() {
  static KPCommonViewController::CanvasResizer resizer;
  return resizer;
}

}  // namespace

void KPCommonViewController::presentAlertOnTop(const std::shared_ptr<ui::AlertController>& alert) {
  if (const auto top = ui::ViewController::topMostController()) {
    top->presentViewControllerAnimatedCompletion(alert, true);
  } else {
    plat::logWarning("No screen to present the alert \"{}\" on", alert->title());
  }
}

KPCommonViewController::LibraryAccess KPCommonViewController::photoLibraryAccess() {
  using plat::photos::AuthorizationStatus;
  const auto library = plat::photos::PhotoLibrary::shared();
  // A missing library is treated as denied, so callers get a plain refusal and need no null check
  // of their own.
  switch (library ? library->authorizationStatus() : AuthorizationStatus::Denied) {
    case AuthorizationStatus::NotDetermined:
      return LibraryAccess::undecided;
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
      return LibraryAccess::refused;
    case AuthorizationStatus::Authorized:
    case AuthorizationStatus::Limited:
      return LibraryAccess::granted;
  }
  // Reached only by a status value outside the cases above, which then counts as refused.
  return LibraryAccess::refused;
}

// Not a silent query: a true result has already shown the toast. With a maximum of 5, a stack of 4
// passes and a stack of 5 is refused.
bool KPCommonViewController::layerLimitReached() {
  const auto data = oZAppData::getAppData();
  if (data->layerStack().numberOfLayers() < data->maxNumLayerSupported()) return false;
  oZInfoView::showMessage(L("Maximum layers reached"));
  return true;
}

// The order matters: session first, then the layer in the stack, its files, and last the history
// action, which can take the whole add back. Null comes back when the session could not be made or
// the add was undone, so callers must check the result.
std::shared_ptr<KPLayer> KPCommonViewController::addPixelsAsLayer(oZImage& pixels, bool convert) {
  const auto data = oZAppData::getAppData();
  data->setDisplayLayerBorundary(true);
  // Works in place, so the caller's own image is changed too.
  if (convert) pixels.premultipliedToNonPremultiplied();
  auto& stack = data->layerStack();
  if (stack.numberOfLayers() == 0 && !startNewProject()) return nullptr;
  // Clearing waits until the new session exists; had that failed, the old masks and history would
  // still be untouched. The IDs are reset before the layer below is created, so that it belongs to
  // the fresh numbering.
  if (stack.numberOfLayers() == 0) {
    if (const auto masks = data->maskHistory()) masks->resetHistory();
    stack.cleanup();
    if (const auto history = data->history()) history->disposeAll();
    KPIDManager::getIDManager().reset();
  }
  auto layer = KPLayer::initWithPixels(pixels);
  layer->setBlendInfo(oZBlendInfoMakeDefault());
  stack.addLayer(layer);
  stack.setCurrentLayerIndex(stack.numberOfLayers() - 1);
  // The first layer keeps the default placement. Later ones get the centred fit, worked out on a
  // copy, so the default also stays when no fit can be computed.
  if (stack.numberOfLayers() >= 2) {
    oZBlendInfo centred = layer->blendInfo();
    if (stack.getCenterFitBlendInfoForLayer(centred, stack.currentLayerIndex())) layer->setBlendInfo(centred);
    data->markIfCurrentSesionNotInternal();
  }
  updateVisualizerForNewLayer();
  // The layer's image was made from these pixels: no read-back.
  layer->serializePixelsToFolder(pixels, layer->getImagePathForWrite().parent_path());
  // Written after the new layer's pixels and before the action is recorded, so the saved stack
  // already lists the layer when the history takes the step.
  stack.serialize();
  if (const auto history = data->history()) history->addAction(std::make_shared<KPAddLayerAction>(*layer));
  // Recording the action may have removed the layer again; a negative index is how that shows
  // here.
  if (stack.indexForLayer(layer) < 0) {
    // The history has told the user why; a project that could not be made
    // must not stay open empty.
    if (stack.numberOfLayers() == 0) openBrowser();
    return nullptr;
  }
  // Comes last, so no offer appears for a layer that was taken back, and a resize follows the
  // recorded add as a step of its own.
  checkForResolutionMismatch(layer);
  return layer;
}

bool KPCommonViewController::startNewProject() {
  std::error_code failure;
  // An empty result means failure, with the reason left in the error code for the message below.
  if (!KPSession::getSession().createNewSession(&failure).empty()) return true;
  oZAppData::getAppData()->showSaveFailure(
      fmt::format("{}: {}", L(kProjectNotCreatedMessage), failure.message()));
  openBrowser();
  return false;
}

void KPCommonViewController::loadFirstPhotoMetadata(const std::string& assetIdentifier) {
  const auto library = plat::photos::PhotoLibrary::shared();
  const auto asset =
      library ? library->fetchAssetsWithLocalIdentifiers({assetIdentifier}).firstObject() : nullptr;
  if (!asset || !asset->content().file) return;
  const auto file = *asset->content().file;
  // The file location is copied into the block, so the asset need not outlive this call.
  plat::DispatchQueue::global().async([file] {
    const auto source = plat::imageio::ImageSource::createWithFile(file);
    if (!source) return;
    // The capture reads the properties while still on the global queue; only the finished result
    // travels to the main queue, where the editor state is touched.
    plat::DispatchQueue::main().async(
        [properties = source->properties()] { oZAppData::getAppData()->loadMetadata(properties); });
  });
}

void KPCommonViewController::loadAssetImage(
    const std::string& assetIdentifier, const plat::Rect& crop,
    std::function<void(std::optional<plat::graphics::Image>)> loaded) {
  const auto library = plat::photos::PhotoLibrary::shared();
  const auto asset =
      library ? library->fetchAssetsWithLocalIdentifiers({assetIdentifier}).firstObject() : nullptr;
  // This failure is reported at once, before the method returns, while a loaded image arrives
  // later through the main queue. Callers must cope with both.
  if (!asset) {
    loaded(std::nullopt);
    return;
  }
  oZUtility::loadImageFromAssetAsyncCropRectCompletion(
      asset, crop, [loaded = std::move(loaded)](std::optional<plat::graphics::Image> image) {
        // An image without pixels is turned into the same empty result as a missing one, so
        // callers have a single failure to test.
        if (image && (image->pixelWidth() == 0 || image->pixelHeight() == 0)) image.reset();
        plat::DispatchQueue::main().async([loaded, image = std::move(image)] { loaded(image); });
      });
}

// ---- Canvas size

void KPCommonViewController::setCanvasResizer(CanvasResizer resizer) {
  canvasResizer() = std::move(resizer);
}

bool KPCommonViewController::canFixCanvasSize() {
  // False until a resizer is set, and false again if an empty one replaces it.
  return static_cast<bool>(canvasResizer());
}

Size KPCommonViewController::fixedCanvasSize(Size canvas, double layerSide) {
  // A 2000 by 1000 canvas with a side of 3000 becomes 3000 by 1500.
  if (canvas.width > canvas.height) return {layerSide, canvas.height / canvas.width * layerSide};
  // Tall and square canvases come here: 1000 by 2000 with a side of 3000 becomes 1500 by 3000. The
  // height is the divisor and must not be zero.
  return {canvas.width / canvas.height * layerSide, layerSide};
}

std::optional<Size> KPCommonViewController::canvasSizeNeededFor(Size layer, Size canvas) {
  const double layerSide = std::max(layer.width, layer.height);
  // Only the longer sides are compared, whatever the orientation. On a 2000 by 1000 canvas a 1500
  // by 1500 layer needs nothing, although it is taller than the canvas; a 3000 by 500 layer asks
  // for 3000 by 1500.
  if (layerSide <= std::max(canvas.width, canvas.height)) return std::nullopt;
  return fixedCanvasSize(canvas, layerSide);
}

void KPCommonViewController::checkForResolutionMismatch(const std::shared_ptr<KPLayer>& layer) {
  // A null layer, or one without an image, counts as size zero and so never leads to an offer.
  const Size size = layer && layer->image() ? layer->image()->size() : Size{};
  const auto needed = canvasSizeNeededFor(size, oZAppData::getAppData()->layerStack().baseSize());
  if (!needed) return;
  // A "Yes" that could not resize would leave the canvas as it is while
  // claiming to have fixed it.
  if (!canFixCanvasSize()) {
    plat::logInfo("The new layer is larger than the canvas; the canvas cannot be resized here yet");
    return;
  }
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Canvas Size"),
      L("The new layer is larger than the canvas. This will result in pixelated output. Do you want to  "
        "adjust the "
        "size of the canvas to fix this problem?"),
      ui::AlertControllerStyle::Alert);
  auto keep = ui::AlertAction::actionWithTitleStyleHandler(
      L("I want pixelated output."), ui::AlertActionStyle::Destructive,
      [](auto&) { plat::Analytics::logEvent("canvas_fix_cancelled"); });
  alert->addAction(keep);
  // The alert can outlive this screen, so its handler holds the screen weakly and skips the resize
  // once it has gone.
  std::weak_ptr<KPCommonViewController> weak = sharedSelf();
  auto fix = ui::AlertAction::actionWithTitleStyleHandler(L("Yes, fix it."), ui::AlertActionStyle::Cancel,
                                                          [weak, fixed = *needed](auto&) {
                                                            if (const auto screen = weak.lock())
                                                              screen->fixCanvasSizeTo(fixed);
                                                            plat::Analytics::logEvent("canvas_fixed");
                                                          });
  alert->addAction(fix);
  // The keys follow what the buttons mean, not their styles: Escape leaves
  // the canvas as it is, Return fixes it.
  alert->setEscapeAction(keep);
  alert->setPreferredAction(fix);
  presentAlertOnTop(alert);
}

void KPCommonViewController::fixCanvasSizeTo(Size size) {
  // Checked here as well, because this method is public and can be called without going through
  // the offer.
  if (!canFixCanvasSize()) {
    plat::reportInvariant("KPCommonViewController::fixCanvasSizeTo", "no canvas-size tool for {}x{}",
                          size.width, size.height);
    return;
  }
  canvasResizer()(size);
  oZInfoView::showMessage(L("Canvas Resized"));
}

// ---- Canvas context menu

// The current layer's thumbnail under the finger; a press that is not on
// the bare canvas keeps it out of sight.
std::shared_ptr<ui::TargetedPreview> KPCommonViewController::currentLayerPreview(
    ui::ContextMenuInteraction& interaction, const std::shared_ptr<ui::View>& canvas,
    std::shared_ptr<oZImage>& thumbnail, std::shared_ptr<ui::ImageView>& preview) {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  if (!layer) return nullptr;
  // Makes a missing thumbnail now and waits for it, since the preview is built from it straight
  // away.
  if (!layer->thumbnailImage()) layer->updateThumbnailImageAndWait(true);
  thumbnail = layer->thumbnailImage();
  const auto picture = thumbnail ? thumbnail->getUIImage() : nullptr;
  // Without a picture the size stays zero, so the preview is still returned but shows nothing.
  plat::Size size = picture ? picture->size() : plat::Size{};
  if (!oZCommon::isInterfaceiPhone()) size = {size.width / 2, size.height / 2};
  preview = ui::View::make<ui::ImageView>(plat::Rect{{}, size});
  if (picture) preview->setImage(*picture);
  preview->setContentMode(ui::ContentMode::ScaleAspectFit);
  preview->setCornerRadius(10);
  preview->setClipsToBounds(true);
  const plat::Point location = interaction.locationInView(view().get());
  // The hit test yields the front-most view at the point, so a press on a control over the canvas,
  // or on a subview of it, does not count.
  const bool onCanvas = view()->hitTestWithEvent(location, nullptr) == canvas;
  return std::make_shared<ui::TargetedPreview>(preview, view(),
                                               onCanvas ? location : plat::Point{-10000, -10000});
}

// ---- Mask library

void KPCommonViewController::saveCurrentMaskIntoLibrary(std::shared_ptr<oZMaskLibrary>& library) {
  if (!library) library = std::make_shared<oZMaskLibrary>();
  // Both outcomes end the cover, so it cannot stay up after the save. The library made above
  // remains with the caller for the next save.
  if (library->saveCurrentMask()) {
    uncoverWithCheckMark();
  } else {
    plat::logError("The current mask could not be saved into the mask library");
    oZAppCoverView::uncoverWithMessage(L("Error"));
  }
}
