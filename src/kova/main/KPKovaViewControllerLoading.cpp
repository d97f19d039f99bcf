// The Kova main screen opens the current session: the screen is reset, the
// session's files are read behind the cover (the steps the classic screen
// takes too), and the canvas fades in at rest. Also the session screen's
// answers that need no pixels.

#include "classic/layers/KPLayerStackViewer.h"
#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/main/KPMainToolbar.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// Opens the session held by the app data and answers the session browser's calls.
// loadCurrentSession clears an earlier project, raises the cover and leaves the reading to a
// one-shot timer; loadSessionContents then reads the files, lifts the cover and fades in the
// canvas and the section's view. The answers for a deleted or new session set those same views to
// alpha 0, and the fade of a later load brings them back.
constexpr const char* kCrashLayersKey = "crash_layers";

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

}  // namespace

// The screen and the data interface must share one visualizer, so both references are replaced
// together.
void KPKovaViewController::installNewVisualizer() {
  layerVisualizer_ = std::make_shared<KPLayerVisualizer>(appData()->getLayerStack());
  KPDataUIInterface::getDataUIInterface()->setLayerVisualizer(layerVisualizer_);
}

void KPKovaViewController::loadCurrentSession() {
  if (appData()->layerStack().numberOfLayers() > 0) {
    appData()->unloadCurrentProject();
    installNewVisualizer();
    scrollView_->resetZoomAnimated(false);
  }
  dropNonToolSection();
  oZAppCoverView::coverAppWithMessageShowActivity("Loading...", true);
  auto weak = weakSelf();
  // The reading waits for a later timer callback, so this call returns with the cover already up.
  // The weak reference keeps the timer from holding the screen alive.
  plat::Timer::scheduled(kLoadDelay, false, [weak](plat::Timer&) {
    const auto screen = weak.lock();
    if (!screen) return;
    screen->loadSessionContents();
    if (const auto shown = screen->currentSection(); shown && shown->sectionView())
      shown->sectionView()->setNeedsDisplay();
  });
}

void KPKovaViewController::loadSessionContents() {
  const bool whole = readCurrentSession();
  const auto data = appData();
  auto& stack = data->layerStack();

  oZAppCoverView::uncover();
  resetZoomToFit();
  pauseRender_.set(false);
  data->saveProjectSnapshotImage();
  // setViewLayerButtonEnabled shows the corner button only while viewOnlyLayer is set, so the
  // button and the flag are cleared together.
  cornerButton_->setAlpha(0);
  data->setViewOnlyLayer(false);
  mainToolbar_->updateViewLayerButton();
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  // The fade block holds its own references to both views; either may be null, as when no section
  // is open.
  const auto canvas = imageView_;
  const auto section = currentSection();
  const auto overlay = section ? section->sectionView() : nullptr;
  plat::ui::ViewAnimator::animateWithDuration(kFadeIn, [canvas, overlay] {
    if (canvas) canvas->setAlpha(1);
    if (overlay) overlay->setAlpha(1);
  });
  if (overlay) overlay->setNeedsDisplay();
  refreshLayerStackViewerSoon();
  // A session that was not read whole is still shown; the report comes after the cover is gone and
  // the fade has been started.
  if (!whole) reportCorruptedProject(*this);
  plat::CrashReporter::setCustomKey(kCrashLayersKey, plat::Value(int64_t{stack.numberOfLayers()}));
}

// ---- What the session screen answers

void KPKovaViewController::photoBrowserLoadCurrentSession() {
  isAddingLayer_.set(false);
  loadCurrentSession();
}

void KPKovaViewController::photoBrowserCurrentSessionDeleted() {
  // With an empty stack there is nothing to unload, and the present visualizer and zoom stay.
  if (appData()->layerStack().numberOfLayers() > 0) {
    appData()->unloadCurrentProject();
    installNewVisualizer();
    scrollView_->resetZoomAnimated(false);
  }
  if (imageView_) imageView_->setAlpha(0);
  if (const auto section = currentSection(); section && section->sectionView())
    section->sectionView()->setAlpha(0);
}

void KPKovaViewController::photoBrowserWillStartNewSession() {
  if (const auto section = currentSection(); section && section->sectionView())
    section->sectionView()->setAlpha(0);
  if (imageView_) imageView_->setAlpha(0);
  if (layerStackViewer_) layerStackViewer_->hideThumbs(true);
}

// The open section hears of the cancel here; the adding flag is cleared in photoBrowserCancelled.
void KPKovaViewController::photoBrowserWillCancel() {
  if (const auto section = currentSection()) section->photoBrowserCancelled();
}

void KPKovaViewController::photoBrowserCancelled() {
  isAddingLayer_.set(false);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}
