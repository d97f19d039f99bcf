/*
 * Runs mask editing for the current layer as a bracket: preparing binds the layer and selects a
 * tool, finishing puts in a blank mask target, drops the tool and ends the editing. The section
 * hooks open and close that bracket around activation, closing and changes to the layer stack. The
 * current tool is shared state behind a mutex; its own view is placed on a cover above the image,
 * and the tool calls back here for redraws, buttons and gestures. Interface work from those
 * callbacks is queued on the main thread, mostly with weak captures, so it must cope with a
 * section or tool that has changed meanwhile.
 */
#include "kova/main/KPMaskSection.h"

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/panels/KPBottomPanelMask.h"
#include "masks/KPMaskView.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskEditing.h"
#include "maskscreens/KPQuickMaskSelectoriPad.h"
#include "maskscreens/oZMaskBlurViewController.h"
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::Size;

namespace {

constexpr int64_t kAcceptButton = 3;

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

// Does nothing while there is no canvas.
void requestRender() {
  if (const auto canvas = KPDataUIInterface::getDataUIInterface()) canvas->setNeedsRender(true);
}

}  // namespace

KPMaskSection::KPMaskSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC)
    : KPEditSection(key, mainVC),
      twinkleCoverView_(ui::View::make<ui::View>()),
      bottomPanelInternal_(ui::ViewController::make<KPBottomPanelMask>()),
      maskView_(ui::View::make<KPMaskView>()),
      mBackgroundQueue_(kQueueLabel) {
  maskView_->setBackgroundColor(plat::graphics::Color::clear());
  maskView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  maskView_->setUserInteractionEnabled(false);
}

KPMaskSection::~KPMaskSection() {
  if (twinkleTimer_) twinkleTimer_->invalidate();
}

void KPMaskSection::install() {
  KPKovaViewController::setSectionFactory(KPSectionType::mask, [](const auto& screen) {
    auto section = KPEditSection::make<KPMaskSection>(screen);
    // The delegates are set here and not in the constructor, because a shared pointer to the
    // section exists only once `make` has returned.
    section->maskView_->setDelegate(std::static_pointer_cast<KPMaskViewDelegate>(section));
    section->bottomPanelInternal_->setDelegate(std::static_pointer_cast<KPBottomPanelMaskDelegate>(section));
    return std::static_pointer_cast<KPEditSection>(section);
  });
}

std::shared_ptr<KPMaskSection> KPMaskSection::self() {
  return std::static_pointer_cast<KPMaskSection>(shared_from_this());
}

std::shared_ptr<ui::ViewController> KPMaskSection::bottomPanel() const {
  return bottomPanelInternal_;
}

std::shared_ptr<ui::View> KPMaskSection::sectionView() const {
  return maskView_;
}

// The lock covers only the copy of the pointer, not the use of the tool. The caller's copy keeps
// the tool alive even if another thread replaces it, so take it once and test that copy for null.
std::shared_ptr<oZMaskTool> KPMaskSection::currentMaskTool() const {
  std::scoped_lock guard(toolMutex_);
  return currentMaskTool_;
}

void KPMaskSection::setCurrentMaskTool(std::shared_ptr<oZMaskTool> tool) {
  std::scoped_lock guard(toolMutex_);
  currentMaskTool_ = std::move(tool);
}

void KPMaskSection::dropCurrentTool() {
  setCurrentMaskTool(nullptr);
  maskView_->setMaskTool(nullptr);
  maskView_->uninstallGestureRecognizers();
}

// ---- Hooks

void KPMaskSection::recordSectionForCrashReports() {
  KPEditSection::recordSectionForCrashReports();
  appData()->setMaskTargetVaild(true);
  maskView_->uninstallGestureRecognizers();
}

void KPMaskSection::activate() {
  KPEditSection::activate();
  // Only queued: the tool is not yet selected when `activate` returns.
  prepareForCurrentLayerAndWait(false);
}

void KPMaskSection::deactivate() {
  KPEditSection::deactivate();
  // The cover is detached but kept, and `setupMaskViewIfNeeded` can insert it again.
  if (coverView_) coverView_->removeFromSuperview();
  appData()->setMaskTargetVaild(false);
}

void KPMaskSection::close() {
  KPEditSection::close();
  if (coverView_) coverView_->removeFromSuperview();
  hidePanels();
}

void KPMaskSection::didClose() {
  KPEditSection::didClose();
  // The end is queued, so on the main thread the target flag below is cleared before
  // `doFinishWithCurrentLayer` runs.
  finishWithCurrentLayerAndWait(false);
  appData()->setMaskTargetVaild(false);
}

void KPMaskSection::layerStackWillShowMenu() {
  KPEditSection::layerStackWillShowMenu();
  hidePanels();
}

void KPMaskSection::layerStackViewerWillShow() {
  KPEditSection::layerStackViewerWillShow();
  hidePanels();
}

void KPMaskSection::exportWillStart() {
  KPEditSection::exportWillStart();
  hidePanels();
}

void KPMaskSection::sessionBrowserWillOpen() {
  KPEditSection::sessionBrowserWillOpen();
  hidePanels();
}

void KPMaskSection::layerStackWillModify() {
  KPEditSection::layerStackWillModify();
  hidePanels();
  // Has to be done before this returns: a queued end would run after the stack had changed, with
  // another layer possibly current. `layerStackModified` opens the bracket again.
  finishWithCurrentLayerAndWait(true);
}

void KPMaskSection::layerStackModified() {
  KPEditSection::layerStackModified();
  discardSettingsPanel();
  discardBlurPanel();
  prepareForCurrentLayerAndWait(false);
}

void KPMaskSection::layerWillBeEdited() {
  KPEditSection::layerWillBeEdited();
  hidePanels();
  discardSettingsPanel();
  discardBlurPanel();
  finishWithCurrentLayerAndWait(true);
}

void KPMaskSection::orientationChangedTo(int64_t orientation) {
  KPEditSection::orientationChangedTo(orientation);
  // The tool learns the new canvas size before its view is placed again for the new layout.
  if (const auto tool = currentMaskTool()) tool->setMCanvasSize(maskView_->bounds().size);
  setupMaskViewIfNeeded();
}

void KPMaskSection::viewDidTransitionTo(Size size) {
  KPEditSection::viewDidTransitionTo(size);
  if (const auto tool = currentMaskTool()) tool->setMCanvasSize(maskView_->bounds().size);
  setupMaskViewIfNeeded();
}

void KPMaskSection::projectWillUnload() {
  KPEditSection::projectWillUnload();
  finishWithCurrentLayerAndWait(true);
}

void KPMaskSection::photoBrowserCancelled() {
  KPEditSection::photoBrowserCancelled();
  prepareForCurrentLayerAndWait(false);
}

void KPMaskSection::zoomChanging() {
  KPEditSection::zoomChanging();
  maskView_->setNeedsDisplay();
}

void KPMaskSection::zoomChanged() {
  KPEditSection::zoomChanged();
  maskView_->setNeedsDisplay();
}

void KPMaskSection::renderFrame() {
  KPEditSection::renderFrame();
  const double now = plat::RunLoop::main().clock()->now();
  // The clock counts in seconds, so a gap from 12.0 to 12.5 gives 500 to compare with the limit in
  // milliseconds. Past the limit the stamp moves to now and the wait starts over.
  if ((now - maskView_->lastActivityTime()) * 1000 > kIdleActivityMs) maskView_->setLastActivityTime(now);
  if (const auto tool = currentMaskTool()) tool->runMetalTask();
}

void KPMaskSection::undo() {
  KPEditSection::undo();
  const std::weak_ptr<KPMaskSection> weak = self();
  // `true` steps back and `false`, in `redo`, steps forward. The section may be gone when the
  // completion runs, and then no refresh is asked for.
  KPMaskEditing::stepHistory(currentMaskTool(), true, mBackgroundQueue_, [weak] {
    if (const auto section = weak.lock()) section->requestRenderAndLayerRefresh();
  });
}

void KPMaskSection::redo() {
  KPEditSection::redo();
  const std::weak_ptr<KPMaskSection> weak = self();
  KPMaskEditing::stepHistory(currentMaskTool(), false, mBackgroundQueue_, [weak] {
    if (const auto section = weak.lock()) section->requestRenderAndLayerRefresh();
  });
}

// The layer panel is interface: its refresh goes to the main thread.
void KPMaskSection::requestRenderAndLayerRefresh() const {
  requestRender();
  const std::weak_ptr<KPKovaViewController> screen = mainVC();
  plat::DispatchQueue::main().async([screen] {
    if (const auto main = screen.lock()) main->updateCurrentLayerInStackView();
  });
}

// ---- The editing bracket

void KPMaskSection::prepareForCurrentLayerAndWait(bool wait) {
  if (wait) {
    doPrepareForCurrentLayer();
    return;
  }
  const std::weak_ptr<KPMaskSection> weak = self();
  plat::DispatchQueue::main().async([weak] {
    if (const auto section = weak.lock()) section->doPrepareForCurrentLayer();
  });
}

void KPMaskSection::finishWithCurrentLayerAndWait(bool wait) {
  if (wait) {
    doFinishWithCurrentLayer();
    return;
  }
  // Held until it has run: a closing section leaves the main screen's
  // stacks before its queued end runs.
  plat::DispatchQueue::main().async([section = self()] { section->doFinishWithCurrentLayer(); });
}

void KPMaskSection::doPrepareForCurrentLayer() {
  // If no layer can be bound, no tool is selected and the undo head stays as it was.
  if (!KPMaskEditing::bindCurrentLayer()) return;
  if (const auto history = appData()->maskHistory()) mLastUndoHead_ = history->undoHead();
  selectMaskTool(appData()->currentMaskToolIndex());
}

void KPMaskSection::doFinishWithCurrentLayer() {
  // Without a mask history there is nothing to end, so the target, the tool and the canvas are
  // left alone.
  if (!appData()->maskHistory()) return;
  KPMaskEditing::installBlankMaskTarget();
  dropCurrentTool();
  KPMaskEditing::endEditing();
  requestRender();
}

// ---- Tools and their views

void KPMaskSection::selectMaskTool(int index) {
  const auto data = appData();
  // Told first, while the section and the mask view still hold it; `dropCurrentTool` then releases
  // both references.
  if (const auto tool = currentMaskTool()) tool->willDestroy();
  mLastMaskToolIndex_ = index;
  dropCurrentTool();
  KPMaskEditing::installBlankMaskTarget();
  auto tool = KPMaskEditing::makeMaskTool(index);
  data->setIsNegativeMask(KPMaskEditing::negativeMaskFor(index, data->maskingStateNegative()));
  setCurrentMaskTool(tool);
  // The tool gets its size and delegate before the mask view receives it, so it is set up by the
  // time the view can use it.
  tool->setMCanvasSize(maskView_->viewBounds().size);
  tool->setDelegate(std::static_pointer_cast<oZMaskToolDelegate>(self()));
  tool->setForceTouchAvailable(false);
  maskView_->setMaskTool(tool);
  // A tool without negative masking switches the mode off in the shared state, not just for
  // itself. If negative is on and such a tool is chosen, going back to the former tool finds it
  // off. The panel is refreshed to match only while the section is visible.
  if (!tool->supportsNegativeMasking() && data->maskingStateNegative()) {
    data->setMaskingStateNegative(false);
    data->setIsNegativeMask(false);
    if (isVisible()) bottomPanelInternal_->refreshModeSelection();
  }
  // A hidden section keeps no tool, but the index and the negative flags set above remain. The
  // next prepare selects a tool again from the app data's index.
  if (!isVisible()) {
    dropCurrentTool();
    return;
  }
  const std::weak_ptr<KPMaskSection> weak = self();
  // The setup reads the current tool when it runs, not now. If another tool is selected first, the
  // queued call places that one.
  plat::DispatchQueue::main().async([weak] {
    if (const auto section = weak.lock()) section->initialSetupMaskViewIfNeeded();
  });
  requestRender();
}

void KPMaskSection::initialSetupMaskViewIfNeeded() {
  setupMaskViewIfNeeded();
  // The cover starts out transparent; a later touch shows it if the tool wants it.
  if (coverView_) coverView_->setAlpha(0);
  const auto tool = currentMaskTool();
  maskView_->setAlpha(tool ? tool->getAlpha() : 0);
  maskView_->setNeedsDisplay();
  const auto screen = mainVC();
  // Both conditions are needed: a tool that uses the button but isn't ready yet keeps it hidden.
  // Without a tool the button is left as it is.
  if (tool && screen) screen->showAcceptButton(tool->needsApplyButton() && tool->readyToApply());
}

// Takes the placed views out and puts them in afresh, so it can be called again after a rotation,
// a resize or a zoom. Each early return leaves the tool's view unplaced until a later call
// succeeds.
void KPMaskSection::setupMaskViewIfNeeded() {
  if (const auto placed = maskToolView_.lock()) placed->removeFromSuperview();
  const auto screen = mainVC();
  // The cover is made once and then only detached and inserted again; without a screen none can be
  // made.
  if (screen && !coverView_) {
    coverView_ = ui::View::make<ui::View>(screen->scrollView()->bounds());
  } else if (coverView_) {
    coverView_->removeFromSuperview();
  }
  const auto tool = currentMaskTool();
  if (!coverView_ || !tool) return;
  const auto toolView = tool->getMaskView();
  const auto imageView = screen ? screen->imageView() : nullptr;
  if (!toolView || !imageView) return;
  toolView->removeFromSuperview();
  coverView_->setBackgroundColor(plat::graphics::Color::clear());
  toolView->setBackgroundColor(plat::graphics::Color::clear());
  // Inserted as a sibling just above the image, so the tool's view lies over the picture.
  if (const auto parent = imageView->superview()) parent->insertSubviewAboveSubview(coverView_, imageView);
  const auto layer = appData()->getCurrentLayer();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  if (!layer || !canvas) return;
  const bool whole = appData()->viewOnlyLayer();
  // The order matters: a rotated view's frame is its bounding box, so 100 by 50 turned a quarter
  // reads as 50 by 100. The old turn is cleared, the frame set, and only then the layer's angle
  // applied. When only the layer is viewed, no turn is applied.
  toolView->setTransform(plat::AffineTransform::identity());
  toolView->setFrame(KPMaskEditing::toolViewFrame(canvas->getImageRectOnScreen(), layer->blendInfo(), whole));
  coverView_->addSubview(toolView);
  if (!whole) toolView->setTransform(plat::AffineTransform::rotation(layer->blendInfo().angle));
  maskToolView_ = toolView;
  // Comes last, when parent, frame and rotation are final.
  tool->maskViewFrameChanged();
}

void KPMaskSection::applyFloatingMask() {
  if (const auto tool = currentMaskTool()) tool->applyFloatingMask();
}

// ---- The tool's host

void KPMaskSection::redrawRequired() {
  const std::weak_ptr<KPMaskView> view = maskView_;
  plat::DispatchQueue::main().async([view] {
    if (const auto mask = view.lock()) mask->setNeedsDisplay();
  });
  // The layer panel is interface as well: its refresh goes to the main thread.
  const std::weak_ptr<KPKovaViewController> screen = mainVC();
  plat::DispatchQueue::main().async([screen] {
    if (const auto main = screen.lock()) main->updateCurrentLayerInStackView();
  });
}

void KPMaskSection::updateButtons() {
  const std::weak_ptr<KPMaskSection> weak = self();
  // Section, tool and screen are all looked up inside the block, so the button follows the tool
  // that is current when the block runs.
  plat::DispatchQueue::main().async([weak] {
    const auto section = weak.lock();
    const auto tool = section ? section->currentMaskTool() : nullptr;
    const auto screen = section ? section->mainVC() : nullptr;
    if (tool && screen) screen->showAcceptButton(tool->needsApplyButton() && tool->readyToApply());
  });
}

float KPMaskSection::getFGPixelToScreenPixelRatio() {
  return KPMaskEditing::currentFGPixelToScreenPixelRatio(maskView_->viewBounds().size.width);
}

Size KPMaskSection::getSceenScale() {
  return KPMaskEditing::currentScreenScale();
}

void KPMaskSection::enableGestureRecognizer(bool enable) {
  // Stops a second install of recognizers that are already there.
  if (enable == maskView_->isGestureEnabled()) return;
  if (enable) {
    maskView_->installGestureRecognizers();
  } else {
    maskView_->uninstallGestureRecognizers();
  }
}

bool KPMaskSection::isGestureEnabled() {
  return maskView_->isGestureEnabled();
}

void KPMaskSection::highlightApplyButton() {
  // Goes through the canvas's current controller, not `mainVC()`. If that isn't a Kova main
  // screen, the cast gives null and nothing is highlighted.
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const auto current = canvas ? canvas->viewController() : nullptr;
  if (const auto screen = std::dynamic_pointer_cast<KPKovaViewController>(current))
    screen->highlightContextButton(kAcceptButton);
}

// Without a tool this leaves the cover as it is, whereas `coverByToolWish` would make it
// transparent.
void KPMaskSection::showHideMaskCover() {
  if (currentMaskTool()) coverByToolWish();
}

void KPMaskSection::coverByToolWish() {
  if (!coverView_) return;
  const auto tool = currentMaskTool();
  coverView_->setAlpha(tool && tool->shouldShowMaskCover() ? 1 : 0);
}

void KPMaskSection::maskViewTouched() {
  hideBlurPanel();
  hideSettingsPanel();
  maskView_->setIgnoreTouch(false);
  coverByToolWish();
}

void KPMaskSection::maskViewTouchEnded() {
  const auto tool = currentMaskTool();
  if (!tool || !tool->isZoomMode()) return;
  // Zoom mode is cleared first, so the tool is asked about its cover as it stands after zooming.
  // Its view is then placed again from the image's present rectangle on screen.
  tool->setIsZoomMode(false);
  showHideMaskCover();
  setupMaskViewIfNeeded();
}
