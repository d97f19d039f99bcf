#include "transform/KPTransformFrontPage.h"

#include <cmath>

#include "classic/KPMainViewController.h"
#include "classic/pages/KPLayerTapSelection.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEdit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "transform/KPStepMoveController.h"
#include "transform/KPTransformBottomStrip.h"
#include "transform/YBTransformView.h"
#include "transform/oZBlendInfoAnimator.h"
#include "transform/oZTransformSettingsViewController.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;
using plat::Point;
using plat::Size;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

KPLayerStack& layers() {
  return appData()->layerStack();
}

void setButton(const std::shared_ptr<YBBlurButton>& button, double alpha, bool enabled,
               const char* image = nullptr) {
  if (!button) return;
  button->setAlpha(alpha);
  button->setEnabled(enabled);
  if (image) button->setImageForState(oZUtility::imageNamed(image), ui::ControlStateNormal);
}

bool nearInSingle(double value, double target) {
  return std::fabs(static_cast<float>(value) - static_cast<float>(target)) <=
         static_cast<float>(KPTransformFrontPage::kFitTolerance);
}

}  // namespace

std::shared_ptr<KPTransformFrontPage> KPTransformFrontPage::create() {
  auto page = KPFrontPage::make<KPTransformFrontPage>();
  page->setUp();
  return page;
}

void KPTransformFrontPage::setUp() {
  const auto self = std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  mTransformView = ui::View::make<YBTransformView>();
  mTransformView->setDelegate(std::static_pointer_cast<YBTransformViewDelegate>(self));
  mTransformView->setBackgroundColor(plat::graphics::Color::clear());
  mTransformView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mTransformView->setUserInteractionEnabled(true);
  mBottomStrip = ui::ViewController::make<KPTransformBottomStrip>();
  mBottomStrip->setDelegate(std::static_pointer_cast<KPTransformBottomStripDelegate>(self));
}

std::shared_ptr<ui::View> KPTransformFrontPage::pageView() const {
  return mTransformView;
}

std::shared_ptr<KPPageBottomStrip> KPTransformFrontPage::bottomStrip() const {
  return mBottomStrip;
}

void KPTransformFrontPage::requestRender() const {
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

oZBlendInfo KPTransformFrontPage::currentPlacement() const {
  const auto layer = layers().getCurrentLayer();
  return layer ? layer->blendInfo() : oZBlendInfo{};
}

void KPTransformFrontPage::loadTransformView(const oZBlendInfo& info) {
  const auto controller = viewController();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  if (!controller || !geometry) return;
  const auto& scroll = controller->scrollView();
  mTransformView->setBlendInfoBoundRectContentOffsetZoomScale(info, geometry->getImageRect(),
                                                              scroll->contentOffset(), scroll->zoomScale());
}

void KPTransformFrontPage::redrawTransformView() {
  mTransformView->setNeedsDisplay();
}

// ---- Lifecycle

void KPTransformFrontPage::pageDidAppear() {
  if (appData()->viewOnlyLayer()) {
    if (const auto controller = viewController()) controller->toggleViewStack();
  }
  mTransformView->resetTouches();
  loadTransformView(currentPlacement());
  redrawTransformView();
  currentBlendInfoForLayerIndex_ = layers().currentLayerIndex();
  mOldBlendInfo = currentPlacement();
  updateSettingsForCurrentLayer();
  KPFrontPage::pageDidAppear();
}

void KPTransformFrontPage::pageWillDisappear() {
  if (mTransformSettings) {
    mTransformSettings->view()->removeFromSuperview();
    mTransformSettings.reset();
  }
  mBottomStrip->deselectAll();
  layers().serialize();
  KPFrontPage::pageWillDisappear();
}

void KPTransformFrontPage::setupButtons() {
  const auto controller = viewController();
  if (!controller) return;
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  for (int index = 0; index < 6; ++index)
    controller->rowButton(index)->removeTargetActionForControlEvents(nullptr, ~0U);
  const auto connect = [&](int index, void (KPTransformFrontPage::*action)()) {
    controller->rowButton(index)->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  setButton(controller->rowButton(0), 1, true, "undo");
  setButton(controller->rowButton(1), 1, true, "redo");
  controller->setHistoryButtonRoles();
  setButton(controller->rowButton(2), 0, false);
  for (int index = 3; index < 6; ++index) setButton(controller->rowButton(index), 0, false);
  connect(0, &KPTransformFrontPage::undo);
  connect(1, &KPTransformFrontPage::redo);
  for (int label = 0; label < 3; ++label) controller->rightButtonLabel(label)->setText("");
}

void KPTransformFrontPage::layerStackModified() {
  pauseUpdates_ = true;
  currentLayerChanged();
  requestRender();
}

void KPTransformFrontPage::prepareForTurn() {
  pauseUpdates_ = true;
  mTransformView->setAlpha(0);
  if (stepMoveController_ && stepMoveController_->isViewLoaded())
    stepMoveController_->view()->removeFromSuperview();
}

void KPTransformFrontPage::finishTurn() {
  loadTransformView(currentPlacement());
  currentBlendInfoForLayerIndex_ = layers().currentLayerIndex();
  pauseUpdates_ = false;
  mTransformView->setAlpha(1);
}

void KPTransformFrontPage::stepTakenBack() {
  showCurrentPlacement();
  requestRender();
}

void KPTransformFrontPage::showCurrentPlacement() {
  mOldBlendInfo = currentPlacement();
  mTransformView->resetTouches();
  loadTransformView(mOldBlendInfo);
  redrawTransformView();
  currentBlendInfoForLayerIndex_ = layers().currentLayerIndex();
}

void KPTransformFrontPage::currentLayerChanged() {
  showCurrentPlacement();
  pauseUpdates_ = false;
  layers().serialize();
  if (const auto controller = viewController()) controller->selectCurrentLayerInStackView();
}

void KPTransformFrontPage::updateSettingsForCurrentLayer() {
  const auto& settings = oZSettings::getSettings();
  mTransformView->snapToEdges = settings.snapToEdge();
  const auto layer = layers().getCurrentLayer();
  const Size canvas = layers().baseSize();
  if (settings.aspectLock() && layer && canvas.height > 0 && layer->blendInfo().scale.height > 0) {
    const oZBlendInfo& info = layer->blendInfo();
    mTransformView->aspectRatio =
        static_cast<float>((canvas.width * info.scale.width) / (canvas.height * info.scale.height));
  } else {
    mTransformView->aspectRatio = 0;
  }
}

// ---- Recording

void KPTransformFrontPage::recordBlendInfo(const oZBlendInfo& info) {
  const auto layer = layers().getCurrentLayer();
  if (layers().numberOfLayers() == 0 || !layer) return;
  oZBlendInfo placed = layer->blendInfo();
  placed.scale = info.scale;
  placed.offset = info.offset;
  placed.angle = info.angle;
  layer->setBlendInfo(placed);
  mOldBlendInfo.alpha = placed.alpha;
  mOldBlendInfo.blendMode = placed.blendMode;
  if (oZBlendInfoSameGeometry(mOldBlendInfo, info)) return;
  if (const auto history = appData()->history()) {
    history->addAction(std::make_shared<KPActionBlendInfo>(mOldBlendInfo, placed, *layer));
  } else {
    plat::logWarning("No document history: the placement cannot be undone");
  }
  mOldBlendInfo = info;
  appData()->markIfCurrentSesionNotInternal();
}

void KPTransformFrontPage::transformChanging(YBTransformView& view) {
  const auto controller = viewController();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto layer = layers().getCurrentLayer();
  if (!controller || !geometry || !layer) return;
  const auto& scroll = controller->scrollView();
  const oZBlendInfo info = view.getBlendInfoContentOffsetZoomScale(
      geometry->getImageRect(), scroll->contentOffset(), scroll->zoomScale());
  if (oZBlendInfoEqualToBlendInfo(info, layer->blendInfo())) view.isDirty = false;
  if (currentBlendInfoForLayerIndex_ != layers().currentLayerIndex()) return;
  layer->setBlendInfo(info);
  layer->setShadowPositionModified(true);
  requestRender();
}

void KPTransformFrontPage::transformChanged(YBTransformView&) {
  layers().serialize();
  const auto layer = layers().getCurrentLayer();
  if (layer) layers().updateShadowImageForLayerCommandBuffer(layer, nullptr);
  requestRender();
  recordBlendInfo(currentPlacement());
}

// ---- Jumps and their animation

void KPTransformFrontPage::startAnimation(const oZBlendInfo& from, const oZBlendInfo& to, double duration) {
  blendInfoAnimator_ = std::make_shared<oZBlendInfoAnimator>(from, to, duration);
}

void KPTransformFrontPage::startTimer() {
  oZAppCoverView::freezeUI();
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  if (mAnimationTimer_) mAnimationTimer_->invalidate();
  mAnimationTimer_ = plat::Timer::scheduled(kAnimationStep, true, [weak](plat::Timer& timer) {
    if (const auto self = weak.lock()) {
      self->runAnimationStep();
    } else {
      timer.invalidate();
    }
  });
}

void KPTransformFrontPage::runAnimationStep() {
  if (!blendInfoAnimator_) {
    if (mAnimationTimer_) mAnimationTimer_->invalidate();
    mAnimationTimer_.reset();
    oZAppCoverView::unfreezeUI();
    return;
  }
  oZBlendInfo step{};
  const bool more = blendInfoAnimator_->getNextStep(step);
  if (!more) blendInfoAnimator_.reset();
  loadTransformView(step);
  redrawTransformView();
  const auto layer = layers().getCurrentLayer();
  if (layer) {
    layer->setBlendInfo(step);
    layer->setShadowPositionModified(true);
  }
  requestRender();
  if (more) return;
  if (layer) layer->setShadowPositionModified(true);
  requestRender();
  layers().serialize();
  // Stopped at once, so the page takes input again from the last step on.
  if (mAnimationTimer_) mAnimationTimer_->invalidate();
  mAnimationTimer_.reset();
  oZAppCoverView::unfreezeUI();
}

void KPTransformFrontPage::doRunRenderLoop2() {
  if (pauseUpdates_) return;
  if (blendInfoAnimator_) {
    runAnimationStep();
  } else if (mTransformView->isDirty) {
    transformChanging(*mTransformView);
  }
}

void KPTransformFrontPage::transformViewDoubleTapped(YBTransformView&) {
  const auto layer = layers().getCurrentLayer();
  if (!layer) return;
  const oZBlendInfo current = layer->blendInfo();
  oZBlendInfo aspectFit = current;
  oZBlendInfo centreFit = current;
  const int index = layers().currentLayerIndex();
  if (!layers().getAspectFitBlendInfoForLayer(aspectFit, index) ||
      !layers().getCenterFitBlendInfoForLayer(centreFit, index))
    return;
  const oZBlendInfo target = oZBlendInfoNearlyEqual(current, aspectFit) ? centreFit : aspectFit;
  startAnimation(current, target, kJumpAnimation);
  recordBlendInfo(target);
  startTimer();
}

void KPTransformFrontPage::transformViewRotatedToAngle(YBTransformView&, float angle) {
  if (!layers().getCurrentLayer()) return;
  const oZBlendInfo current = currentPlacement();
  oZBlendInfo target = current;
  target.angle = angle;
  startAnimation(current, target, kJumpAnimation);
  recordBlendInfo(target);
  startTimer();
}

bool KPTransformFrontPage::refuseHiddenLayer() {
  const auto layer = layers().getCurrentLayer();
  if (!layer || !layer->hidden()) return false;
  oZInfoView::showMessage(L("Current layer is hidden"));
  return true;
}

void KPTransformFrontPage::bottomStripScaleImage() {
  if (refuseHiddenLayer()) return;
  closePanel();
  const auto layer = layers().getCurrentLayer();
  if (!layer) return;
  const oZBlendInfo current = layer->blendInfo();
  if (nearInSingle(current.angle, 0) && nearInSingle(current.offset.x, 0) &&
      nearInSingle(current.offset.y, 0) && nearInSingle(current.scale.width, 1) &&
      nearInSingle(current.scale.height, 1))
    return;
  oZBlendInfo target = current;
  target.scale = {1, 1};
  target.offset = {0, 0};
  target.angle = 0;
  startAnimation(current, target, kJumpAnimation);
  recordBlendInfo(target);
  startTimer();
}

// ---- Undo and redo

void KPTransformFrontPage::undo() {
  stepUndoRedo(true);
}

void KPTransformFrontPage::redo() {
  stepUndoRedo(false);
}

void KPTransformFrontPage::stepUndoRedo(bool undo) {
  if (isAnimating()) return;
  const auto history = appData()->history();
  if (!history) return;
  pauseUpdates_ = true;
  oZBlendInfo target{};
  int32_t layerID = 0;
  const bool placementStep =
      undo ? history->isUndoStepBlendInfo(target, layerID) : history->isRedoStepBlendInfo(target, layerID);
  if (placementStep) {
    const int index = layers().layerIndexForLayerID(layerID);
    if (const auto layer = layers().layerAtIndex(index)) {
      layers().setCurrentLayerIndex(index);
      startAnimation(layer->blendInfo(), target, kUndoAnimation);
    }
  }
  if (undo) {
    history->undo();
  } else {
    history->redo();
  }
  currentLayerChanged();
  if (const auto controller = viewController()) {
    if (placementStep) {
      controller->selectCurrentLayerInStackView();
    } else {
      controller->updateLayerStackView();
    }
  }
  pauseUpdates_ = false;
  if (blendInfoAnimator_) {
    startTimer();
  } else {
    requestRender();
  }
}

// ---- Nudges

void KPTransformFrontPage::moveByXY(float x, float y) {
  const auto layer = layers().getCurrentLayer();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  if (!layer || !geometry) return;
  const Size canvas = layers().baseSize();
  const double shown = geometry->getImageRectOnScreen().width();
  if (canvas.width <= 0 || canvas.height <= 0 || shown <= 0) return;
  const double perPoint = std::max(canvas.width / shown, 1.0);
  oZBlendInfo info = layer->blendInfo();
  info.offset.x = (canvas.width * info.offset.x - x * perPoint) / canvas.width;
  info.offset.y = (canvas.height * info.offset.y - y * perPoint) / canvas.height;
  layer->setBlendInfo(info);
  updateBlendInfo(info);
}

void KPTransformFrontPage::updateBlendInfo(const oZBlendInfo& info) {
  const auto layer = layers().getCurrentLayer();
  if (layer) layer->setShadowPositionModified(true);
  requestRender();
  layers().serialize();
  if (layer) layers().updateShadowImageForLayerCommandBuffer(layer, nullptr);
  requestRender();
  loadTransformView(info);
  redrawTransformView();
}

void KPTransformFrontPage::stepMoveClosed() {
  recordBlendInfo(currentPlacement());
}

void KPTransformFrontPage::transformViewLongPressedAtPoint(YBTransformView& view, Point point) {
  if (view.isOnGrip()) return;
  if (!stepMoveController_) {
    stepMoveController_ = ui::ViewController::make<KPStepMoveController>();
    stepMoveController_->setDelegate(std::static_pointer_cast<KPStepMoveDelegate>(
        std::static_pointer_cast<KPTransformFrontPage>(shared_from_this())));
  }
  const auto top = oZUtility::topMostController();
  const Point shown = top && top->view() ? view.convertPointToView(point, top->view().get()) : point;
  stepMoveController_->showAt(shown);
}

// ---- Flips

// The flipped pixels are a new version of the layer: written under the next
// edit sequence and recorded, so the files of the version before still hold
// what the step that made them recorded.
void KPTransformFrontPage::flip(bool horizontal) {
  if (refuseHiddenLayer()) return;
  const auto layer = layers().getCurrentLayer();
  if (!layer || !layer->image()) return;
  closePanel();
  oZAppCoverView::coverAppWithMessageShowActivity(L("Flipping..."), true);
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  appData()->backgroundQueue().async([weak, layer, horizontal] {
    auto flipped = KPMetalImage::createWithSize(layer->image()->size());
    flipped->flipImageFlipHFlipVWaitUntilCompleted(layer->image(), horizontal, !horizontal, true);
    layer->image()->copyImageWaitUntilCompleted(flipped, true);
    layer->drawCompletedOnLayer();
    layer->setEditSequence(layer->editSequence() + 1);
    layer->serializeLayerImage();
    layer->serializeLayerMask();
    layer->setShadowSourceModified(true);
    plat::DispatchQueue::main().async([weak, layer] {
      const auto data = oZAppData::getAppData();
      // The stack file names the layer's version: written now, a reopen
      // finds the flip the history records.
      data->layerStack().serialize();
      data->resetMaskHistory();
      if (const auto history = data->history()) {
        history->addAction(
            std::make_shared<KPActionImageEdit>(*layer, layer->blendInfo(), layer->blendInfo(), L("Flip")));
      }
      data->markIfCurrentSesionNotInternal();
      if (const auto self = weak.lock()) self->requestRender();
      oZAppCoverView::uncover();
    });
  });
}

// ---- Panel, strip toggles, taps

bool KPTransformFrontPage::panelShown() const {
  return mTransformSettings && mTransformSettings->isShown();
}

bool KPTransformFrontPage::closePanel() {
  if (!panelShown()) return false;
  mTransformSettings->showHideSettings();
  mBottomStrip->deselectAll();
  return true;
}

void KPTransformFrontPage::bottomStripShowSettings() {
  if (refuseHiddenLayer()) {
    mBottomStrip->deselectAll();
    return;
  }
  if (!mTransformSettings) mTransformSettings = ui::ViewController::make<oZTransformSettingsViewController>();
  if (mTransformSettings->isShown()) mBottomStrip->deselectAll();
  mTransformSettings->showHideSettings();
}

bool KPTransformFrontPage::transformViewTouched(YBTransformView&) {
  return closePanel();
}

void KPTransformFrontPage::bottomStripAspectLockChanged() {
  closePanel();
  updateSettingsForCurrentLayer();
  const bool locked = oZSettings::getSettings().aspectLock();
  oZInfoView::showMessage(L("Aspect") + " " + (locked ? L("Locked") : L("Unlocked")));
}

void KPTransformFrontPage::bottomStripSnapToEdgeChanged() {
  closePanel();
  const bool snap = oZSettings::getSettings().snapToEdge();
  mTransformView->snapToEdges = snap;
  oZInfoView::showMessage(L("Snap to edge") + " " + (snap ? L("ON") : L("OFF")));
}

void KPTransformFrontPage::transformViewTappedTouchesWithEvent(YBTransformView&, const ui::TouchList& touches,
                                                               const ui::Event&) {
  const auto controller = viewController();
  if (!controller) return;
  pauseUpdates_ = true;
  const std::weak_ptr<KPTransformFrontPage> weak =
      std::static_pointer_cast<KPTransformFrontPage>(shared_from_this());
  KPLayerTapSelection::findLayer(*controller, touches, [weak](int index) {
    const auto self = weak.lock();
    if (!self) return;
    if (index < 0) {
      self->pauseUpdates_ = false;
      return;
    }
    layers().setCurrentLayerIndex(index);
    self->currentLayerChanged();
  });
}

// ---- Entry test and reordering, which no control sends

bool KPTransformFrontPage::canMoveTo() {
  if (!appData()->isClassicVersion()) return true;
  const int count = layers().numberOfLayers();
  if (count == 0) {
    oZInfoView::showMessage(L("No image loaded"));
    return false;
  }
  if (count == 1) {
    oZInfoView::showMessage(L("No foreground image"));
    return false;
  }
  return true;
}

void KPTransformFrontPage::bringLayerForward() {
  const int index = layers().currentLayerIndex();
  const int count = layers().numberOfLayers();
  if (index == 0 || index == count - 1 || count == 2) return;
  layers().moveLayerFromTo(index, index + 1);
  layers().serialize();
  layers().setCurrentLayerIndex(index + 1);
  finishTurn();
  requestRender();
  redrawTransformView();
}

void KPTransformFrontPage::sendLayerBackward() {
  const int index = layers().currentLayerIndex();
  const int count = layers().numberOfLayers();
  if (index == 0 || index == 1 || count == 2) return;
  layers().moveLayerFromTo(index, index - 1);
  layers().serialize();
  layers().setCurrentLayerIndex(index - 1);
  finishTurn();
  requestRender();
  redrawTransformView();
}
