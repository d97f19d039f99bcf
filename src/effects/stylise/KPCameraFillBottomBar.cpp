/*
 * Drives the camera from three buttons and the toolbar, and leaves the drawing to the renderer.
 * Loading builds the buttons, then starts the camera through the same delayed path that a swap
 * uses. A snap sets snapped_ and a retake clears it; accepting depends on that flag and on the
 * layer still showing the renderer's picture. Both ways out pause the camera first, then deal with
 * the edit copy, then call the base class.
 */
#include "effects/stylise/KPCameraFillBottomBar.h"

#include <thread>

#include "classic/pages/KPHomeToolToolbar.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "effects/stylise/KPCameraButton.h"
#include "effects/stylise/KPCameraFillView.h"
#include "effects/stylise/KPCameraToLayerRenderer.h"
#include "effects/stylise/KPLayerEditCommit.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {

constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 40;

}  // namespace

std::shared_ptr<KPHomeToolView> KPCameraFillBottomBar::toolView() {
  // Made on the first call and kept, so later calls return the same view.
  if (!toolView_) {
    toolView_ = ui::View::make<KPCameraFillView>();
    toolView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    toolView_->setBackgroundColor(Color::clear());
  }
  return toolView_;
}

void KPCameraFillBottomBar::viewDidLoad() {
  KPHomeToolsBottomBar::viewDidLoad();
  if (view()->bounds().size.height <= 0) view()->setFrame({0, 0, 375, kBarHeight});
  view()->setAutoresizesSubviews(true);
  const double width = view()->bounds().size.width, step = width / 3;
  const std::weak_ptr<KPCameraFillBottomBar> weak =
      std::static_pointer_cast<KPCameraFillBottomBar>(shared_from_this());
  const auto make = [&](int slot, const char* title, const char* identifier,
                        void (KPCameraFillBottomBar::*action)()) {
    // Centres the button in its third of the bar: at width 375 a slot is 125 wide, so slot 1 puts
    // its button at 125 + (125 - 90) / 2 = 142.5; at height 64 the top is (64 - 40) / 2 = 12.
    auto button = KPCameraButton::make(
        {step * slot + (step - kButtonWidth) / 2, (view()->bounds().size.height - kButtonHeight) / 2,
         kButtonWidth, kButtonHeight},
        title, identifier);
    // The bar owns the buttons, so their handlers hold it weakly; a strong pointer would form a
    // cycle and keep both alive.
    button->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
  };
  swapButton_ = make(0, "Swap", "swapButton", &KPCameraFillBottomBar::swapCamera);
  snapButton_ = make(1, "Snap", "snapButton", &KPCameraFillBottomBar::takeSnap);
  resetButtn_ = make(2, "Retake", "resetButton", &KPCameraFillBottomBar::retake);
  resetButtn_->setAlpha(0);
  mCameraToLayerRenderer = std::make_shared<KPCameraToLayerRenderer>();
  // The swapCamera() call below flips 2 to 1, so position 1 is the first to start.
  mCameraToLayerRenderer->cameraPosition = 2;
  enableAccept(false);
  swapCamera();
}

void KPCameraFillBottomBar::enableAccept(bool enable) {
  if (const auto bar = toolbar()) bar->enableAcceptButton(enable);
}

void KPCameraFillBottomBar::swapCamera() {
  mCameraToLayerRenderer->cameraPosition = mCameraToLayerRenderer->cameraPosition == 1 ? 2 : 1;
  const std::weak_ptr<KPCameraFillBottomBar> weak =
      std::static_pointer_cast<KPCameraFillBottomBar>(shared_from_this());
  // The position changes at once and only the start waits. Two swaps within the delay queue two
  // starts, and both use the position as it stands when they run.
  plat::DispatchQueue::main().after(kStartDelay, [weak] {
    if (const auto self = weak.lock()) self->startCamera();
  });
}

void KPCameraFillBottomBar::startCamera() {
  mCameraToLayerRenderer->startCamera();
}

void KPCameraFillBottomBar::takeSnap() {
  if (!mCameraToLayerRenderer->camera()) return;
  mCameraToLayerRenderer->captureFrameAndPauseCamera();
  snapped_ = true;
  const auto button = resetButtn_;
  ui::ViewAnimator::animateWithDuration(kFade, [button] { button->setAlpha(1); });
  enableAccept(true);
}

void KPCameraFillBottomBar::retake() {
  enableAccept(false);
  snapped_ = false;
  mCameraToLayerRenderer->resumeCamera();
  const auto button = resetButtn_;
  ui::ViewAnimator::animateWithDuration(kFade, [button] { button->setAlpha(0); });
}

void KPCameraFillBottomBar::removeEditedImage() {
  const auto renderer = mCameraToLayerRenderer;
  const auto app = oZAppData::getAppData();
  // The render thread is the main thread: a synchronous hop from it to
  // itself would never return, so it clears at once there.
  if (!app || std::this_thread::get_id() == app->renderThread()) {
    renderer->removeEditedImage();
    return;
  }
  plat::DispatchQueue::main().sync([renderer] { renderer->removeEditedImage(); });
}

void KPCameraFillBottomBar::homeToolToolbarClose() {
  // Pausing comes before clearing, since a live frame drawn in between could fill the edit copy
  // again.
  mCameraToLayerRenderer->pauseCamera();
  removeEditedImage();
  KPHomeToolsBottomBar::homeToolToolbarClose();
}

bool KPCameraFillBottomBar::acceptSnap() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto snap = mCameraToLayerRenderer->target();
  // Besides needing a snap, this checks that the current layer's edit copy is still the renderer's
  // target; if the layer was changed meanwhile, nothing is written.
  if (!snapped_ || !layer || !snap || layer->editedImage() != snap) return false;
  // The still must be completely drawn before its image becomes the layer's texture.
  mCameraToLayerRenderer->cameraPass().waitUntilDrawn();
  // Placement and attributes are read before updateTexture(), so that the commit receives the
  // state the layer had before the snap.
  const oZBlendInfo placement = layer->blendInfo();
  const plat::Value oldAttributes = layer->attributes();
  layer->updateTexture(snap);
  layer->updateThumbnailImageAndWait(true);
  mCameraToLayerRenderer->removeEditedImage();
  return KPLayerEditCommit::commit(*layer, oldAttributes, placement, L(kName));
}

void KPCameraFillBottomBar::homeToolToolbarAccept() {
  mCameraToLayerRenderer->pauseCamera();
  const bool accepted = acceptSnap();
  // A successful acceptSnap() has already cleared the edit copy; after a refusal the layer has to
  // get its own pixels back here.
  if (!accepted) removeEditedImage();
  KPHomeToolsBottomBar::homeToolToolbarAccept();
  if (accepted) plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", kName}}));
}
