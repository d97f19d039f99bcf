/*
 * Fills a loupe with a snapshot of the top-most screen, shifted so that the touched point lies at
 * the loupe's middle. The subclass places the loupe in setTouchPoint and decides in insertSnapshot
 * where the picture goes; showing and hiding go through oZLoupePlacement.
 */
#include "uikit/oZMagnifierView.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZLoupePlacement.h"

oZMagnifierView::oZMagnifierView(float glassSize) : View({0, 0, 100, 100}), glassSize_(glassSize) {
  setBorderColor(plat::graphics::Color::clear());
  setBorderWidth(1);
  // The snapshot is as large as the whole screen, so it has to be cut to the loupe.
  setClipsToBounds(true);
  setUserInteractionEnabled(false);
}

void oZMagnifierView::updateScreen() {
  // The old snapshot goes first, so a failure below leaves the loupe empty and not showing a stale
  // screen.
  if (snapshotView_) snapshotView_->removeFromSuperview();
  snapshotView_.reset();
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("Loupe: no top-most screen to magnify");
    return;
  }
  const auto host = top->view();
  auto snapshot = plat::ui::View::make<plat::ui::ImageView>(host->snapshot());
  const plat::Size size = host->bounds().size;
  // In a loupe of 100 by 100 a touch at (30, 200) puts the snapshot's origin at (20, -150), which
  // brings that point to (50, 50).
  snapshot->setFrame(
      {bounds().width() / 2 - touchPoint_.x, bounds().height() / 2 - touchPoint_.y, size.width, size.height});
  snapshotView_ = snapshot;
  insertSnapshot(snapshot);
}

void oZMagnifierView::showAnimated() {
  updateScreen();
  // Uses the centre and side as they stand, so the touch point must be set before this call.
  oZLoupePlacement::popOut(*this, plat::AffineTransform::identity(),
                           oZLoupePlacement::poppedCenter(center(), showingBelow_, liftBy_));
}

void oZMagnifierView::hideAnimated() {
  oZLoupePlacement::popAway(shared_from_this(),
                            oZLoupePlacement::poppedCenter(center(), showingBelow_, liftBy_));
}
