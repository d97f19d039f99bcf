#include "maskscreens/KPMaskFrontPage.h"

#include <algorithm>
#include <cmath>

#include "classic/KPMainViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "masks/KPMaskEllipse.h"
#include "masks/KPMaskLasso.h"
#include "masks/KPMaskTexture.h"
#include "masks/KPMaskView.h"
#include "masks/oZMaskBiLinear.h"
#include "masks/oZMaskBrush.h"
#include "masks/oZMaskColor.h"
#include "masks/oZMaskHair.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskLinearGradient.h"
#include "masks/oZMaskLiveWand.h"
#include "masks/oZMaskMagicLasso.h"
#include "masks/oZMaskPolygon.h"
#include "masks/oZMaskRadial.h"
#include "masks/oZMaskSmartBrush.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskBottomStrip.h"
#include "maskscreens/KPMaskEditStep.h"
#include "maskscreens/KPQuickMaskSelectorCommon.h"
#include "maskscreens/oZMaskBlurViewController.h"
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/Label.h"
#include "text/KPTextData.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Point;
using plat::Rect;
using plat::Size;
namespace ui = plat::ui;

namespace {

constexpr int kLeft1 = 0, kLeft2 = 1, kLeft3 = 2, kRight1 = 3, kRight2 = 4, kRight3 = 5;
constexpr int kApplyButtonIndex = 4;
constexpr int kAllChannels = 15;
constexpr double kBlankTargetSide = 16;
constexpr const char* kCrashToolKey = "crash_masking_tool";

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

double nowSeconds() {
  return plat::RunLoop::main().clock()->now();
}

void installBlankMaskTarget() {
  auto target = KPMetalImage::createWithSize({kBlankTargetSide, kBlankTargetSide});
  target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  appData()->setMaskTarget(std::move(target));
}

void setButton(const std::shared_ptr<YBBlurButton>& button, double alpha, bool enabled) {
  if (!button) return;
  button->setAlpha(alpha);
  button->setEnabled(enabled);
}

void setButtonImage(const std::shared_ptr<YBBlurButton>& button, const std::string& name) {
  if (button) button->setImageForState(oZUtility::imageNamed(name), ui::ControlStateNormal);
}

template <typename Tool>
std::shared_ptr<oZMaskTool> made() {
  return std::make_shared<Tool>();
}

}  // namespace

std::shared_ptr<KPMaskFrontPage> KPMaskFrontPage::create() {
  auto page = KPFrontPage::make<KPMaskFrontPage>();
  page->setUp();
  return page;
}

KPMaskFrontPage::~KPMaskFrontPage() = default;

void KPMaskFrontPage::setUp() {
  const auto self = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  mMaskView = ui::View::make<KPMaskView>();
  mMaskView->setBackgroundColor(plat::graphics::Color::clear());
  mMaskView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mMaskView->setUserInteractionEnabled(false);
  mMaskView->setDelegate(std::static_pointer_cast<KPMaskViewDelegate>(self));
  mBottomStrip = ui::ViewController::make<KPMaskBottomStrip>();
  mBottomStrip->setDelegate(std::static_pointer_cast<KPMaskBottomStripDelegate>(self));
}

std::shared_ptr<ui::View> KPMaskFrontPage::pageView() const {
  return mMaskView;
}

std::shared_ptr<KPPageBottomStrip> KPMaskFrontPage::bottomStrip() const {
  return mBottomStrip;
}

std::shared_ptr<oZMaskTool> KPMaskFrontPage::currentMaskTool() const {
  std::scoped_lock guard(toolMutex_);
  return currentMaskTool_;
}

void KPMaskFrontPage::setCurrentMaskTool(std::shared_ptr<oZMaskTool> tool) {
  std::scoped_lock guard(toolMutex_);
  currentMaskTool_ = std::move(tool);
}

void KPMaskFrontPage::dropCurrentTool() {
  setCurrentMaskTool(nullptr);
  mMaskView->setMaskTool(nullptr);
  mMaskView->uninstallGestureRecognizers();
}

// ---- Page hooks

void KPMaskFrontPage::pageDidAppear() {
  prepareForCurrentLayerAndWait(false);
  KPFrontPage::pageDidAppear();
}

void KPMaskFrontPage::pageWillDisappear() {
  KPFrontPage::pageWillDisappear();
  if (mMaskSettings) mMaskSettings->view()->removeFromSuperview();
  mMaskSettings.reset();
  commitAndDropBlurPanel();
  mBottomStrip->deselectAll();
  mBottomStrip->deselectMaskTool();
  if (const auto toolView = maskToolView_.lock()) toolView->removeFromSuperview();
  if (mQuickSelector) mQuickSelector->view()->removeFromSuperview();
  mQuickSelector.reset();
  mMaskView->uninstallGestureRecognizers();
  if (mCoverView) mCoverView->removeFromSuperview();
}

void KPMaskFrontPage::pageDidDisppear() {
  finishWithCurrentLayerAndWait(false);
  KPFrontPage::pageDidDisppear();
  if (appData()->isClassicVersion()) {
    appData()->setViewOnlyLayer(false);
    if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  }
}

void KPMaskFrontPage::finalize() {
  finishWithCurrentLayerAndWait(true);
}

void KPMaskFrontPage::reprepare() {
  prepareForCurrentLayerAndWait(false);
}

void KPMaskFrontPage::layerStackWillModify() {
  finishWithCurrentLayerAndWait(true);
}

void KPMaskFrontPage::layerStackModified() {
  removePanelsForStackChange();
  prepareForCurrentLayerAndWait(false);
}

void KPMaskFrontPage::willEditCurrentLayer() {
  removePanelsForStackChange();
  finishWithCurrentLayerAndWait(true);
}

void KPMaskFrontPage::removePanelsForStackChange() {
  if (mMaskSettings) mMaskSettings->view()->removeFromSuperview();
  mMaskSettings.reset();
  commitAndDropBlurPanel();
}

void KPMaskFrontPage::commitAndDropBlurPanel() {
  if (!mMaskBlurSettings) return;
  if (mMaskBlurSettings->isShown()) mMaskBlurSettings->commitBlurIfNeeded();
  mMaskBlurSettings->dismantle();
  mMaskBlurSettings.reset();
}

void KPMaskFrontPage::closePanels(bool variantA) {
  const auto hidden = [&] {
    mBottomStrip->deselectAll();
    if (variantA) mBottomStrip->deselectMaskTool();
  };
  if (settingsShown()) {
    mMaskSettings->showHideSettings();
    hidden();
  }
  if (blurShown()) {
    mMaskBlurSettings->showHideSettings();
    hidden();
  }
  if (pickerShown() && (variantA || oZCommon::isInterfaceiPhone())) {
    mQuickSelector->showHideSelector();
    mBottomStrip->deselectAll();
    mBottomStrip->deselectMaskTool();
  }
}

void KPMaskFrontPage::viewDidTransitionToSize(Size) {
  if (const auto tool = currentMaskTool()) tool->setMCanvasSize(mMaskView->viewBounds().size);
  setupMaskViewIfNeeded();
}

void KPMaskFrontPage::didRotateFromInterfaceOrientation(int64_t) {
  viewDidTransitionToSize({});
}

void KPMaskFrontPage::scrollViewIsZooming() {
  mMaskView->setNeedsDisplay();
}

void KPMaskFrontPage::scrollViewDidZoom() {
  mMaskView->setNeedsDisplay();
}

void KPMaskFrontPage::doRunRenderLoop() {
  const double now = nowSeconds();
  if ((now - mMaskView->lastActivityTime()) * 1000 > kIdleActivityMs) mMaskView->setLastActivityTime(now);
  if (const auto tool = currentMaskTool()) tool->runMetalTask();
}

// ---- The editing bracket

void KPMaskFrontPage::prepareForCurrentLayerAndWait(bool wait) {
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  if (wait) {
    doPrepareForCurrentLayer();
  } else {
    plat::DispatchQueue::main().async([weak] {
      if (const auto self = weak.lock()) self->doPrepareForCurrentLayer();
    });
  }
  mBottomStrip->updateMaskToolIcon();
}

void KPMaskFrontPage::finishWithCurrentLayerAndWait(bool wait) {
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  if (wait) {
    doFinishWithCurrentLayer();
  } else {
    plat::DispatchQueue::main().async([weak] {
      if (const auto self = weak.lock()) self->doFinishWithCurrentLayer();
    });
  }
  mMaskView->setNeedsDisplay();
}

void KPMaskFrontPage::doPrepareForCurrentLayer() {
  const auto data = appData();
  const auto history = data->maskHistory();
  const auto layer = data->getCurrentLayer();
  if (!history || !layer) return;
  if (layer->layerID() != history->editingMaskLayerID()) {
    const auto& stack = data->layerStack();
    const int previous = editedLayerIndex(*history);
    if (history->undoHead() >= 1 && previous >= 0) recordEditMask(*stack.layerAtIndex(previous), false);
    history->resetHistory();
  }
  history->setEditingMaskLayerID(layer->layerID());
  data->serializeAppData();
  if (!history->startMask()) {
    auto start = KPMetalImage::createWithSize(layer->image()->size());
    start->copyImageWaitUntilCompleted(layer->image(), true);
    history->setStartMask(std::move(start));
    history->setStartMaskModified(true);
    history->serializeStartMask();
  }
  selectMaskTool(data->currentMaskToolIndex());
}

void KPMaskFrontPage::doFinishWithCurrentLayer() {
  installBlankMaskTarget();
  dropCurrentTool();
  const auto data = appData();
  if (const auto history = data->maskHistory()) {
    const auto& stack = data->layerStack();
    const int index = editedLayerIndex(*history);
    const auto layer = index >= 0 ? stack.layerAtIndex(index) : nullptr;
    if (layer && history->undoHead() >= 1) {
      recordEditMask(*layer, true);
    } else {
      history->resetHistory();
    }
  }
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

// The stack's index of the layer the history is bound to; -1 when unbound
// or when that layer left the stack.
int KPMaskFrontPage::editedLayerIndex(const oZMaskHistory& history) {
  const int32_t layerID = history.editingMaskLayerID();
  return layerID == oZMaskHistory::kNoLayer ? -1 : appData()->layerStack().layerIndexForLayerID(layerID);
}

void KPMaskFrontPage::recordEditMask(KPLayer& layer, bool finishing) {
  const auto data = appData();
  const bool withText = layer.hasText();
  if (withText) {
    // The text is drawn into the colour; the edited mask must survive it.
    mergeItemsKeepingMask(layer, &KPTextData::renderLayerTextStandAlone, finishing);
    if (finishing) layer.drawCompletedOnLayer();
  }
  const plat::Value oldAttributes = layer.attributes();
  layer.setTextData(std::nullopt);
  layer.setEditSequence(layer.editSequence() + 1);
  layer.disposeImageAndMask();
  if (withText) layer.serializeLayerImage();
  layer.serializeLayerMask();
  data->layerStack().serialize();
  if (finishing) data->maskHistory()->resetHistory();
  const auto action = editMaskAction(layer, oldAttributes, withText);
  if (const auto history = data->history()) history->addAction(action);
  data->markIfCurrentSesionNotInternal();
}

// ---- Tools

std::shared_ptr<oZMaskTool> KPMaskFrontPage::makeMaskTool(int index) {
  switch (index) {
    case 0:
      return std::make_shared<oZMaskMagicLasso>();
    case 1:
      return made<oZMaskLiveWand>();
    case 3:
      return made<oZMaskSmartBrush>();
    case 4:
      return made<oZMaskColor>();
    case 5:
      return made<KPMaskLasso>();
    case 6:
      return made<oZMaskPolygon>();
    case 7:
    case 8: {
      auto tool = std::make_shared<KPMaskEllipse>();
      tool->setIsEllipse(index == 8);
      return tool;
    }
    case 9: {
      auto tool = std::make_shared<oZMaskLinearGradient>();
      tool->setIsRadialGradient(false);
      tool->setIsBiLinearGardient(false);
      return tool;
    }
    case 10:
      return made<oZMaskBiLinear>();
    case 11:
      return made<oZMaskRadial>();
    case 12:
    case 13:
    case 14: {
      auto tool = std::make_shared<KPMaskTexture>();
      tool->setIsText(index == 13);
      if (index == 14) appData()->setMaskShapeIndex(0);
      return tool;
    }
    case 15:
      return made<oZMaskHair>();
    default:
      return made<oZMaskBrush>();
  }
}

void KPMaskFrontPage::selectMaskTool(int index) {
  const auto data = appData();
  if (const auto tool = currentMaskTool()) tool->willDestroy();
  dropCurrentTool();
  installBlankMaskTarget();
  plat::CrashReporter::setCustomKey(kCrashToolKey, plat::Value(int64_t{index}));
  const bool known = index >= 0 && index < oZMaskTool::kNumberOfMaskTools;
  auto tool = makeMaskTool(index);
  data->setIsNegativeMask(known ? data->maskingStateNegative() : !data->maskingStateNegative());
  setCurrentMaskTool(tool);
  tool->setMCanvasSize(mMaskView->viewBounds().size);
  tool->setDelegate(std::static_pointer_cast<oZMaskToolDelegate>(
      std::static_pointer_cast<KPMaskFrontPage>(shared_from_this())));
  tool->setForceTouchAvailable(false);
  mMaskView->setMaskTool(tool);
  if (!tool->supportsNegativeMasking() && data->maskingStateNegative()) {
    data->setMaskingStateNegative(false);
    data->setIsNegativeMask(false);
    if (isVisible()) showMaskModeButton();
  }
  if (!isVisible()) {
    dropCurrentTool();
    return;
  }
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  plat::DispatchQueue::main().async([weak] {
    if (const auto self = weak.lock()) self->initialSetupMaskViewIfNeeded();
  });
  updateButtons();
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

void KPMaskFrontPage::initialSetupMaskViewIfNeeded() {
  setupMaskViewIfNeeded();
  const auto tool = currentMaskTool();
  if (mCoverView) mCoverView->setAlpha(0);
  if (!tool) return;
  mMaskView->setAlpha(tool->getAlpha());
  mMaskView->setNeedsDisplay();
  const auto controller = viewController();
  if (!controller) return;
  for (int index : {0, 1}) {
    const auto button = controller->rowButton(kRight1 + index);
    if (!button) continue;
    const auto image = tool->buttonImageForIndex(index);
    button->setAlpha(image ? 1 : 0);
    if (image) setButtonImage(button, *image);
  }
}

void KPMaskFrontPage::setupMaskViewIfNeeded() {
  if (const auto placed = maskToolView_.lock()) placed->removeFromSuperview();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const auto scroll = canvas ? canvas->scrollView() : nullptr;
  const auto imageView = canvas ? canvas->imageView() : nullptr;
  const Rect scrollBounds = scroll ? scroll->bounds() : mMaskView->bounds();
  if (mCoverView) {
    mCoverView->removeFromSuperview();
  } else {
    mCoverView = ui::View::make<ui::View>(scrollBounds);
  }
  mCoverView->setFrame(scrollBounds);
  const auto tool = currentMaskTool();
  const auto toolView = tool ? tool->getMaskView() : nullptr;
  if (!toolView) return;
  toolView->removeFromSuperview();
  mCoverView->setBackgroundColor(plat::graphics::Color::clear());
  toolView->setBackgroundColor(plat::graphics::Color::clear());
  if (imageView && imageView->superview())
    imageView->superview()->insertSubviewAboveSubview(mCoverView, imageView);
  toolView->setTransform(plat::AffineTransform{});
  const Rect image = canvas ? canvas->getImageRectOnScreen() : mMaskView->bounds();
  const bool whole = appData()->viewOnlyLayer();
  const auto layer = appData()->getCurrentLayer();
  if (whole || !layer) {
    toolView->setFrame(image);
  } else {
    const oZBlendInfo& place = layer->blendInfo();
    const double x = image.origin.x, y = image.origin.y, w = image.size.width, h = image.size.height;
    toolView->setFrame({x + w - w * place.scale.width - w * place.offset.x,
                        y + h - h * place.scale.height - h * place.offset.y, w * place.scale.width,
                        h * place.scale.height});
  }
  mCoverView->addSubview(toolView);
  if (!whole && layer) toolView->setTransform(plat::AffineTransform::rotation(layer->blendInfo().angle));
  maskToolView_ = toolView;
  tool->maskViewFrameChanged();
}

// ---- Toolbar

void KPMaskFrontPage::setupButtons() {
  const auto controller = viewController();
  if (!controller) return;
  setButton(controller->rowButton(kLeft1), 1, true);
  setButton(controller->rowButton(kLeft2), 1, true);
  setButton(controller->rowButton(kLeft3), 0, false);
  setButton(controller->rowButton(kRight1), 0, false);
  setButton(controller->rowButton(kRight2), 0, false);
  setButton(controller->rowButton(kRight3), 1, true);
  for (int label : {0, 1})
    if (const auto text = controller->rightButtonLabel(label)) text->setText("");
  setButtonImage(controller->rowButton(kLeft1), "undoMask");
  setButtonImage(controller->rowButton(kLeft2), "redoMask");
  controller->setHistoryButtonRoles();
  showMaskModeButton();
  connectButtons();
}

void KPMaskFrontPage::showMaskModeButton() {
  const auto controller = viewController();
  if (!controller) return;
  const bool restore = appData()->maskingStateNegative();
  setButtonImage(controller->rowButton(kRight3), restore ? "maskingModeRemove" : "maskingModeAdd");
  if (const auto label = controller->rightButtonLabel(2)) label->setText(restore ? L("Restore") : L("Erase"));
}

void KPMaskFrontPage::connectButtons() {
  const auto controller = viewController();
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  const auto connect = [&](int index, void (KPMaskFrontPage::*action)()) {
    const auto button = controller->rowButton(index);
    button->removeTargetActionForControlEvents(nullptr, ~0U);
    button->addTargetActionForControlEvents(
        this,
        [weak, action](ui::Control&) {
          if (const auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
  };
  controller->rowButton(kLeft3)->removeTargetActionForControlEvents(nullptr, ~0U);
  connect(kLeft1, &KPMaskFrontPage::undo);
  connect(kLeft2, &KPMaskFrontPage::redo);
  connect(kRight1, &KPMaskFrontPage::contextButton1);
  connect(kRight2, &KPMaskFrontPage::contextButton2);
  connect(kRight3, &KPMaskFrontPage::toggleMaskMode);
}

void KPMaskFrontPage::hidePickerOnPhone() {
  if (!oZCommon::isInterfaceiPhone() || !pickerShown()) return;
  mQuickSelector->showHideSelector();
  mBottomStrip->deselectAll();
  mBottomStrip->deselectMaskTool();
}

void KPMaskFrontPage::undo() {
  hidePickerOnPhone();
  runOnBackground(&oZMaskTool::undo, "Nothing to undo");
}

void KPMaskFrontPage::redo() {
  hidePickerOnPhone();
  runOnBackground(&oZMaskTool::redo, "Nothing to redo");
}

void KPMaskFrontPage::runOnBackground(bool (oZMaskTool::*operation)(), const char* nothingMessage) {
  const auto tool = currentMaskTool();
  if (!tool) return;
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  appData()->backgroundQueue().async([weak, tool, operation, nothingMessage] {
    if (((*tool).*operation)()) {
      if (const auto self = weak.lock()) self->requestRenderAndLayerRefresh();
    } else {
      oZInfoView::showMessage(L(nothingMessage));
    }
  });
}

// The layer panel is interface: its refresh goes to the main thread.
void KPMaskFrontPage::requestRenderAndLayerRefresh() const {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  const std::weak_ptr<KPMainViewController> controller = viewController();
  plat::DispatchQueue::main().async([controller] {
    if (const auto screen = controller.lock()) screen->updateCurrentLayerInStackView();
  });
}

void KPMaskFrontPage::contextButton1() {
  if (const auto tool = currentMaskTool()) tool->buttonPressed(0);
  updateButtons();
}

void KPMaskFrontPage::contextButton2() {
  if (const auto tool = currentMaskTool()) tool->buttonPressed(1);
  updateButtons();
}

void KPMaskFrontPage::toggleMaskMode() {
  hidePickerOnPhone();
  const auto tool = currentMaskTool();
  if (!tool || !tool->supportsNegativeMasking()) {
    oZInfoView::showMessage(L("This tool cannot restore mask"));
    return;
  }
  const auto data = appData();
  const bool restore = !data->maskingStateNegative();
  data->setIsNegativeMask(!data->isNegativeMask());
  data->setMaskingStateNegative(restore);
  showMaskModeButton();
  oZInfoView::showMessage(restore ? L("Mask mode: RESTORE") : L("Mask mode: ERASE"));
}

// ---- The tool's host

void KPMaskFrontPage::redrawRequired() {
  const std::weak_ptr<KPMaskView> view = mMaskView;
  const std::weak_ptr<KPMainViewController> controller = viewController();
  plat::DispatchQueue::main().async([view, controller] {
    if (const auto mask = view.lock()) mask->setNeedsDisplay();
    if (const auto screen = controller.lock()) screen->updateCurrentLayerInStackView();
  });
}

float KPMaskFrontPage::getFGPixelToScreenPixelRatio() {
  const auto data = appData();
  const auto target = data->maskTarget();
  const Size mask = target ? target->size() : Size{1, 1};
  Size base = data->layerStack().baseSize();
  const auto layer = data->getCurrentLayer();
  Size scale = layer ? layer->blendInfo().scale : Size{0, 0};
  if (data->viewOnlyLayer()) {
    scale = {1, 1};
    base = mask;
  }
  const double retina = oZCommon::isRetinaDisplay() ? 2 : 1;
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const double zoom = canvas ? canvas->zoomInfo().zoomScale : 0;
  const double width = mMaskView->viewBounds().size.width;
  const auto aspect = static_cast<float>((base.width * scale.width) / (base.height * scale.height) /
                                         (mask.width / mask.height));
  const auto k = static_cast<float>(scale.width * base.width * retina / mask.width);
  return 1.0F / static_cast<float>(width * k * zoom / base.width / std::max(aspect, 1.0F));
}

Size KPMaskFrontPage::getSceenScale() {
  const auto data = appData();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const auto target = data->maskTarget();
  if (!canvas || !target) return {0, 0};
  const int index = data->layerStack().currentLayerIndex();
  const auto origin = canvas->convertLayerPointToViewPointForLayer({0, 0}, index);
  const auto right = canvas->convertLayerPointToViewPointForLayer({1, 0}, index);
  const auto down = canvas->convertLayerPointToViewPointForLayer({0, 1}, index);
  if (!origin || !right || !down) return {0, 0};
  const auto distance = [](Point a, Point b) { return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y)); };
  return {distance(*origin, *right) / target->size().width, distance(*origin, *down) / target->size().height};
}

void KPMaskFrontPage::updateButtons() {
  const std::weak_ptr<KPMaskFrontPage> weak = std::static_pointer_cast<KPMaskFrontPage>(shared_from_this());
  plat::DispatchQueue::main().async([weak] {
    if (const auto self = weak.lock()) self->doUpdateButtons();
  });
}

void KPMaskFrontPage::doUpdateButtons() {
  const auto controller = viewController();
  const auto tool = currentMaskTool();
  if (!controller || !tool) return;
  if (const auto first = controller->rowButton(kRight1)) first->setEnabled(tool->isButtonEnabled(0));
  if (const auto second = controller->rowButton(kRight2)) second->setEnabled(tool->isButtonEnabled(1));
}

void KPMaskFrontPage::showHideMaskCover() {
  coverByToolWish();
}

void KPMaskFrontPage::coverByToolWish() {
  if (!mCoverView) return;
  const auto tool = currentMaskTool();
  mCoverView->setAlpha(tool && tool->shouldShowMaskCover() ? 1 : 0);
}

void KPMaskFrontPage::highlightApplyButton() {
  if (const auto controller = viewController()) controller->highlightButtonAtIndex(kApplyButtonIndex);
}

void KPMaskFrontPage::enableGestureRecognizer(bool enable) {
  if (enable == mMaskView->isGestureEnabled()) return;
  if (enable) {
    mMaskView->installGestureRecognizers();
  } else {
    mMaskView->uninstallGestureRecognizers();
  }
}

bool KPMaskFrontPage::isGestureEnabled() {
  return mMaskView->isGestureEnabled();
}

// ---- The mask view's reports

void KPMaskFrontPage::maskViewTouched() {
  if (blurShown()) {
    mBottomStrip->deselectAll();
    mMaskBlurSettings->showHideSettings();
  }
  if (settingsShown()) {
    mBottomStrip->deselectAll();
    mMaskSettings->showHideSettings();
  }
  if (oZCommon::isInterfaceiPhone() && pickerShown()) {
    mBottomStrip->deselectAll();
    mBottomStrip->deselectMaskTool();
    mQuickSelector->showHideSelector();
  }
  mMaskView->setIgnoreTouch(false);
  coverByToolWish();
}

void KPMaskFrontPage::maskViewTouchEnded() {
  const auto tool = currentMaskTool();
  if (!tool || !tool->isZoomMode()) return;
  tool->setIsZoomMode(false);
  showHideMaskCover();
  setupMaskViewIfNeeded();
}

// ---- Settings containers and pickers

void KPMaskFrontPage::maskToolChanged(int64_t index) {
  selectMaskTool(static_cast<int>(index));
  mBottomStrip->updateMaskToolIcon();
}

void KPMaskFrontPage::maskParamsChanged() {
  if (const auto tool = currentMaskTool()) tool->maskParamsChanged();
}

void KPMaskFrontPage::maskContainerHidden() {
  mMaskSettings.reset();
}

void KPMaskFrontPage::toolSelectorSelectIndex(int index) {
  selectMaskTool(index);
  mBottomStrip->updateMaskToolIcon();
  if (oZCommon::isInterfaceiPhone()) {
    mBottomStrip->deselectAll();
    mBottomStrip->deselectMaskTool();
    if (mQuickSelector) mQuickSelector->showHideSelector();
  }
  mMaskView->setIgnoreTouch(false);
  coverByToolWish();
}

void KPMaskFrontPage::toolSelectorMaskParamsChanged() {
  maskParamsChanged();
}

void KPMaskFrontPage::toolSelectorMaskSettingsDisplayed() {
  mMaskView->setIgnoreTouch(true);
  if (mCoverView) mCoverView->setAlpha(0);
}

void KPMaskFrontPage::toolSelectorMaskSettingsRemoved() {
  if (blurShown()) return;
  mMaskView->setIgnoreTouch(false);
  coverByToolWish();
}
