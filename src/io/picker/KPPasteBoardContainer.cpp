/*
 * Looks for an image on the pasteboard when the source appears or is selected, and pushes a crop
 * dialog for it above this screen. A check asks on a background queue whether there is anything to
 * read, then returns to the main queue to read the image, rebuild the navigation stack and tell
 * the picker whether a photo is available. The pasted image and the dialog are kept together until
 * the picker collects them, the dialog reports a crop, or cleanup drops them. The time of the last
 * check is shared by all instances.
 */
#include "io/picker/KPPasteBoardContainer.h"

#include "core/oZUtility.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "transform/oZCropViewController.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using namespace plat::ui;

namespace {

// Main thread only; empty until the first check.
std::optional<double> gLastCheckMilliseconds;

// The clock counts in seconds: 2.5 becomes 2500.
double nowMilliseconds() {
  return plat::RunLoop::main().clock()->now() * 1000;
}

// Leaves 20 points on each side, so a width of 375 gives a label of 335.
std::shared_ptr<Label> makeLabel(double y, double width, double size, double alpha) {
  auto label = View::make<Label>(Rect{20, y, width - 40, 30});
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", size));
  label->setTextColor(plat::graphics::Color::white(alpha));
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setAutoresizingMask(AutoresizingFlexibleWidth);
  return label;
}

}  // namespace

void KPPasteBoardContainer::resetLastCheck() {
  gLastCheckMilliseconds.reset();
}

void KPPasteBoardContainer::viewDidLoad() {
  KPPhotoSourceViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::fromBytes(28, 28, 28));
  const double width = view()->bounds().width();
  headerLabel_ = makeLabel(140, width, 19, 1);
  descriptionLabel_ = makeLabel(175, width, 15, 0.7);
  headerLabel_->setText(L("Nothing in Pasteboard"));
  descriptionLabel_->setText(L("Copied image should appear here"));
  view()->addSubview(headerLabel_);
  view()->addSubview(descriptionLabel_);
}

void KPPasteBoardContainer::viewWillAppear(bool animated) {
  KPPhotoSourceViewController::viewWillAppear(animated);
  // Made once and reused on later appearances. Its handler holds the controller weakly, because
  // the controller owns the button.
  if (!mRightButton_) {
    std::weak_ptr<KPPasteBoardContainer> weak =
        std::static_pointer_cast<KPPasteBoardContainer>(shared_from_this());
    mRightButton_ = BarButtonItem::withImage(
        oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
          if (auto self = weak.lock()) self->cancel();
        });
  }
  if (showCancelButton_) navigationItem()->setRightBarButtonItems({mRightButton_});
}

void KPPasteBoardContainer::viewDidAppear(bool animated) {
  KPPhotoSourceViewController::viewDidAppear(animated);
  // cleanup pops back to this screen, which can make it appear again; cleaningUp_ keeps that from
  // starting a new check.
  if (!modePreheat() && !cleaningUp_) checkPasteboard();
}

void KPPasteBoardContainer::sourceSelected() {
  if (!modePreheat()) checkPasteboard();
}

void KPPasteBoardContainer::setShowCancelButton(bool show) {
  // Before the first appearance there is no button yet, so the flag is stored and viewWillAppear
  // installs it.
  showCancelButton_ = show;
  navigationItem()->setRightBarButtonItems(
      show && mRightButton_ ? std::vector{mRightButton_} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void KPPasteBoardContainer::cancel() {
  if (auto d = delegate()) d->pasteboardCancelled();
}

void KPPasteBoardContainer::checkPasteboard() {
  const double now = nowMilliseconds();
  // After a check at 5000, a call at 5999 returns and one at 6000 runs. A skipped call leaves the
  // dialog and the reported availability as they were, so appearing and being selected in quick
  // succession costs one check.
  if (gLastCheckMilliseconds && now - *gLastCheckMilliseconds < kThrottleMilliseconds) return;
  mCropViewController_.reset();
  gLastCheckMilliseconds = now;
  oZAppCoverView::coverAppWithMessageShowActivity("Checking...", true);
  std::weak_ptr<KPPasteBoardContainer> weak =
      std::static_pointer_cast<KPPasteBoardContainer>(shared_from_this());
  // Only the two presence questions run here; the image itself is read later, on the main queue.
  plat::DispatchQueue::global().async([weak] {
    const auto& pasteboard = plat::photos::Pasteboard::general();
    const bool holdsSomething = pasteboard.hasImages() || pasteboard.hasURLs();
    plat::DispatchQueue::main().async([weak, holdsSomething] {
      // If the controller is gone the answer is dropped, but the cover still goes, since the block
      // below does not depend on it.
      if (auto self = weak.lock()) self->applyCheck(holdsSomething);
    });
    // Queued after the answer, so the cover goes once it is applied.
    plat::DispatchQueue::main().async([] { oZAppCoverView::uncover(); });
  });
}

void KPPasteBoardContainer::applyCheck(bool holdsSomething) {
  // Something being present is not enough: a URL may yield no image, and then the path for an
  // empty pasteboard is taken.
  if (holdsSomething && showCropViewController()) {
    if (auto d = photoSourceDelegate()) d->photoSourcePhotoAvailable(*this, true);
    return;
  }
  popToSource();
  mCropViewController_.reset();
  if (auto d = photoSourceDelegate()) d->photoSourcePhotoAvailable(*this, false);
}

// Returns false, with no pasted image kept, when nothing usable could be read. On success the
// dialog is fully set up before it is pushed.
bool KPPasteBoardContainer::showCropViewController() {
  mPastedImage_ = plat::photos::Pasteboard::general().imageOrImageAtURL();
  if (!mPastedImage_ || mPastedImage_->isEmpty()) {
    mPastedImage_.reset();
    return false;
  }
  // Removes a dialog left from an earlier check, so that at most one lies above this screen.
  popToSource();
  mCropViewController_ = ViewController::make<oZCropViewController>();
  mCropViewController_->setDisableCancelButton(true);
  mCropViewController_->setDelegate(std::static_pointer_cast<KPPasteBoardContainer>(shared_from_this()));
  mCropViewController_->setOriginalImageSize(mPastedImage_->size());
  mCropViewController_->setBottomMargin(0);
  mCropViewController_->setImageToCrop(*mPastedImage_);
  if (auto* navigation = navigationController())
    navigation->pushViewControllerAnimated(mCropViewController_, false);
  return true;
}

// Cuts the stack just above this controller. With this one second of three, the first two are
// kept. If it is not in the stack, nothing changes.
void KPPasteBoardContainer::popToSource() {
  auto* navigation = navigationController();
  if (!navigation) return;
  const auto& stack = navigation->viewControllers();
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].get() != this) continue;
    std::vector<std::shared_ptr<ViewController>> kept(stack.begin(),
                                                      stack.begin() + static_cast<std::ptrdiff_t>(i + 1));
    // Setting an unchanged stack is avoided.
    if (kept.size() != stack.size()) navigation->setViewControllersAnimated(kept, false);
    return;
  }
}

// Without a dialog the caller's rectangle is left untouched, so it should hold a sensible value
// beforehand.
std::optional<plat::graphics::Image> KPPasteBoardContainer::getImageAndCropRect(Rect& cropRect) {
  if (mCropViewController_) cropRect = mCropViewController_->getCropRect();
  return mPastedImage_;
}

std::optional<KPNumberPair> KPPasteBoardContainer::getFixedSize() {
  return mCropViewController_ ? mCropViewController_->getFixedSize() : std::nullopt;
}

void KPPasteBoardContainer::cleanup() {
  mPastedImage_.reset();
  cleaningUp_ = true;
  popToSource();
  // The dialog is given an empty image while it can still be reached, so it does not hold on to
  // the pasted one if something else keeps it alive.
  if (mCropViewController_) mCropViewController_->updateImage({});
  mCropViewController_.reset();
  cleaningUp_ = false;
}

// The image passed in is ignored; the delegate gets the whole pasted image with the rectangle. The
// image is then dropped, so a second report does nothing.
void KPPasteBoardContainer::imageCroppedCropRectFixedSize(const plat::graphics::Image&, const Rect& cropRect,
                                                          std::optional<KPNumberPair> fixedSize) {
  if (auto d = delegate(); d && mPastedImage_)
    d->pasteboardSelectedImageWithCropRectFixedSize(*mPastedImage_, cropRect, fixedSize);
  mPastedImage_.reset();
}
