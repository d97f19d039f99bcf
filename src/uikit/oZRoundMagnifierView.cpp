/*
 * Shows a circular magnifier whose glass image covers the snapshot. The constructor sets the lift
 * and the glass; each setTouchPoint then asks oZLoupePlacement for a centre and moves the view
 * there.
 */
#include "uikit/oZRoundMagnifierView.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZLoupePlacement.h"

std::shared_ptr<oZRoundMagnifierView> oZRoundMagnifierView::createWithCrossHair() {
  return plat::ui::View::make<oZRoundMagnifierView>(kDefaultSize, "magnifyingGlassCH");
}

std::shared_ptr<oZRoundMagnifierView> oZRoundMagnifierView::createWithSize(int size) {
  return plat::ui::View::make<oZRoundMagnifierView>(size);
}

oZRoundMagnifierView::oZRoundMagnifierView(int size, const char* overlay)
    : oZMagnifierView(static_cast<float>(size)) {
  setCornerRadius(size / 2.0);
  const auto image = oZUtility::imageNamed(overlay);
  // A missing overlay is only logged; the glass view is still made, because insertSnapshot needs
  // it as its reference.
  if (!image) plat::logWarning("No resource image \"{}\"", overlay);
  theGlass_ = plat::ui::View::make<plat::ui::ImageView>(image.value_or(plat::graphics::Image()));
  theGlass_->setFrame(bounds());
  theGlass_->setContentMode(plat::ui::ContentMode::ScaleToFill);
  theGlass_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  addSubview(theGlass_);
  // Grows with the loupe: the default 130 gives a lift of 140.
  liftBy_ = size + 10;
}

void oZRoundMagnifierView::setTouchPoint(plat::Point point) {
  touchPoint_ = point;
  // Saved before roundCenter receives showingBelow_, so that the comparison below can tell whether
  // the loupe changed sides.
  const bool wasBelow = showingBelow_;
  const plat::Point c = oZLoupePlacement::roundCenter(point, liftBy_, {glassSize_, glassSize_},
                                                      oZLoupePlacement::current(true), showingBelow_);
  oZLoupePlacement::placeAt(*this, {c.x - glassSize_ / 2, c.y - glassSize_ / 2, glassSize_, glassSize_},
                            wasBelow != showingBelow_, kSideChangeDuration);
}

void oZRoundMagnifierView::insertSnapshot(const std::shared_ptr<plat::ui::View>& snapshot) {
  // Keeps the glass and its cross-hair on top of each new snapshot.
  insertSubviewBelowSubview(snapshot, theGlass_);
}
