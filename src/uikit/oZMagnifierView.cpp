#include "uikit/oZMagnifierView.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"

using plat::ui::ViewAnimator;

oZMagnifierView::oZMagnifierView(float glassSize) : View({0, 0, 100, 100}), glassSize_(glassSize) {
  setBorderColor(plat::graphics::Color::clear());
  setBorderWidth(1);
  setClipsToBounds(true);
  setUserInteractionEnabled(false);
}

void oZMagnifierView::placeAt(plat::Rect frame, bool changed, double duration) {
  if (!changed) {
    setFrame(frame);
    return;
  }
  ViewAnimator::animateWithDuration(duration, [this, frame] { setFrame(frame); });
}

void oZMagnifierView::updateScreen() {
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
  snapshot->setFrame(
      {bounds().width() / 2 - touchPoint_.x, bounds().height() / 2 - touchPoint_.y, size.width, size.height});
  snapshotView_ = snapshot;
  insertSnapshot(snapshot);
}

plat::Point oZMagnifierView::poppedCenter() const {
  const plat::Point c = center();
  return {c.x, c.y + (showingBelow_ ? -liftBy_ : liftBy_)};
}

void oZMagnifierView::showAnimated() {
  updateScreen();
  const plat::Point placed = center();
  setTransform(plat::AffineTransform::scaling(kPoppedScale, kPoppedScale));
  setCenter(poppedCenter());
  ViewAnimator::removeAllAnimations(*this);
  ViewAnimator::animateWithDuration(kPopDuration, [this, placed] {
    setTransform(plat::AffineTransform::identity());
    setCenter(placed);
  });
}

void oZMagnifierView::hideAnimated() {
  ViewAnimator::removeAllAnimations(*this);
  const auto self = shared_from_this();
  ViewAnimator::animateWithDuration(
      kPopDuration,
      [this] {
        setTransform(plat::AffineTransform::scaling(kPoppedScale, kPoppedScale));
        setCenter(poppedCenter());
      },
      [self](bool) { self->removeFromSuperview(); });
}
