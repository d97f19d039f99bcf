/*
 * Runs one cover and one freeze view for the whole app, each kept in a slot of its own. The public
 * calls are mostly queued to the main thread, where the do... operations act on the slot. A cover
 * goes from shown, to optionally held, to fading, and leaves the slot when its fade ends.
 * isCovered_ turns false as soon as the fade is started, so a fading cover is still in the slot
 * but no longer counts as up, and a new operation may replace it.
 */
#include "uikit/oZAppCoverView.h"

#include "core/oZUtility.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZPhoneRotation.h"

using plat::graphics::Color;

namespace {

// Returned by reference, so callers fill and empty the slot through it. The slot shares ownership
// of the cover, and a cover whose screen has gone can therefore still be found here.
std::shared_ptr<oZAppCoverView>& coverSlot() {
  static plat::ProcessCache<std::shared_ptr<oZAppCoverView>> cover;
  return *cover;
}

std::shared_ptr<plat::ui::View>& freezeSlot() {
  static plat::ProcessCache<std::shared_ptr<plat::ui::View>> view;
  return *view;
}

std::shared_ptr<plat::ui::View> topMostView() {
  const auto top = oZUtility::topMostController();
  return top ? top->view() : nullptr;
}

void onMain(std::function<void()> task) {
  plat::DispatchQueue::main().async(std::move(task));
}

}  // namespace

// ---- Class operations ----

bool oZAppCoverView::isCovered() {
  const auto& cover = coverSlot();
  return cover && cover->isUp();
}

std::shared_ptr<oZAppCoverView> oZAppCoverView::currentCover() {
  const auto& cover = coverSlot();
  return cover && cover->window() ? cover : nullptr;
}

void oZAppCoverView::doUncoverWithMessage(const std::optional<std::string>& message) {
  const auto cover = coverSlot();
  if (!cover) return;
  // Capturing by reference works because finishShowing calls the function before it returns and
  // does not keep it. Without a message the function is empty, which means an immediate fade.
  cover->finishShowing(message ? [&] { cover->messageLabel_->setText(*message); } : std::function<void()>{},
                       kMessageHold);
}

void oZAppCoverView::doUncoverWithImage(const std::optional<plat::graphics::Image>& image) {
  const auto cover = coverSlot();
  if (!cover) return;
  // Text, box colour and border are cleared so that the image stands alone.
  cover->messageLabel_->setText("");
  cover->backgroundView_->setBackgroundColor(Color::clear());
  cover->backgroundView_->setBorderColor(Color::clear());
  cover->finishShowing(image ? [&] { cover->mImageView_->setImage(*image); } : std::function<void()>{},
                       kImageHold);
}

void oZAppCoverView::doCoverAppWithMessage(const std::string& message) {
  auto& slot = coverSlot();
  // The cover already up stays as it is, and the new message is dropped.
  if (slot && slot->isUp() && !slot->heldUntilDrawn_) return;
  // A cover still fading out, one held only until a result is drawn, or one
  // whose screen has gone must not leave the next operation uncovered: it
  // goes at once and a new one takes its place.
  if (slot) {
    // Still marked as covering but not up means that its window has gone. A cover that is merely
    // fading out has the mark cleared and is replaced without this log line.
    if (slot->isCovered_ && !slot->isUp())
      plat::logInfo("Cover \"{}\": its screen has gone; \"{}\" takes its place", slot->messageLabel_->text(),
                    message);
    slot->removeFromSuperview();
    slot.reset();
  }
  const auto host = topMostView();
  if (!host) {
    plat::logError("Cover \"{}\": no top-most screen to cover", message);
    return;
  }
  auto cover = plat::ui::View::make<oZAppCoverView>(host->bounds());
  cover->messageLabel_->setFrame(cover->messageLabelRect_);
  host->addSubview(cover);
  // Has to be set before showCover, which builds both its starting and its final transform from
  // the angle.
  cover->angle_ = phoneRotationAngle();
  cover->messageLabel_->setText(message);
  slot = cover;
  cover->showCover();
  cover->isCovered_ = true;
}

void oZAppCoverView::coverAppWithMessageShowActivity(const std::string& message, bool) {
  if (plat::DispatchQueue::main().isCurrent()) {
    doCoverAppWithMessage(message);
  } else {
    onMain([message] { doCoverAppWithMessage(message); });
  }
}

void oZAppCoverView::updateMessage(const std::string& message) {
  onMain([message] {
    if (const auto cover = coverSlot()) cover->messageLabel_->setText(message);
  });
}

void oZAppCoverView::updateProgress(double fraction) {
  onMain([fraction] {
    const auto cover = coverSlot();
    // Once an uncover has begun the mark is false, so late progress does not bring the bar up on a
    // fading cover.
    if (!cover || !cover->isCovered_) return;
    cover->progressView_->setHidden(false);
    cover->progressView_->setProgress(fraction);
  });
}

void oZAppCoverView::uncover() {
  onMain([] { doUncoverWithMessage(std::nullopt); });
}

void oZAppCoverView::uncoverWithMessage(const std::optional<std::string>& message) {
  onMain([message] { doUncoverWithMessage(message); });
}

void oZAppCoverView::uncoverWithImage(const std::optional<plat::graphics::Image>& image) {
  onMain([image] { doUncoverWithImage(image); });
}

std::weak_ptr<oZAppCoverView> oZAppCoverView::holdUntilDrawn() {
  const auto& cover = coverSlot();
  if (!cover || !cover->isUp()) return {};
  // Nothing clears this flag again; it lasts as long as the cover. It lets doCoverAppWithMessage
  // replace a cover that is still up.
  cover->heldUntilDrawn_ = true;
  return cover;
}

void oZAppCoverView::uncoverHeld(const std::weak_ptr<oZAppCoverView>& held) {
  const auto cover = held.lock();
  // The handle must still name the cover in the slot, and that cover must not be ending already. A
  // second call, or one that comes after another uncover, therefore does not start the fade again.
  if (cover && cover == coverSlot() && cover->isCovered_) doUncoverWithMessage(std::nullopt);
}

void oZAppCoverView::freezeUI() {
  onMain([] { freezeUIWithColor(Color::clear()); });
}

void oZAppCoverView::freezeUIWithColor(const Color& color) {
  const auto host = topMostView();
  if (!host) {
    plat::logError("Freeze: no top-most screen to freeze");
    return;
  }
  auto& view = freezeSlot();
  // Freezing the same screen again changes nothing, not even the colour.
  if (view && view->superview() == host) return;
  // A freeze view left on another screen is moved to the new host. It keeps the colour it was
  // created with, as the colour is set just when the view is made.
  if (view) {
    view->removeFromSuperview();
  } else {
    view = plat::ui::View::make<plat::ui::TouchCatcherView>(std::function<void()>{}, host->bounds());
    view->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
    view->setBackgroundColor(color);
    view->setOpaque(false);
  }
  host->addSubview(view);
}

void oZAppCoverView::unfreezeUI() {
  onMain([] {
    auto& view = freezeSlot();
    if (!view) return;
    view->removeFromSuperview();
    view.reset();
  });
}

bool oZAppCoverView::isUIFrozen() {
  return freezeSlot() != nullptr;
}

// ---- The cover view ----

oZAppCoverView::oZAppCoverView(plat::Rect frame) : TouchCatcherView(std::function<void()>{}, frame) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  // Only the margins flex, so the cover keeps its size when its host is resized.
  setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin | plat::ui::AutoresizingFlexibleRightMargin |
                      plat::ui::AutoresizingFlexibleTopMargin | plat::ui::AutoresizingFlexibleBottomMargin);
  // In a 390 by 844 frame the box is (146, 397, 98, 50). The label then rests at (146, 424, 98,
  // 20), the spinner is centred on (195, 414), 8 points above the middle, and the progress bar is
  // (154, 443, 82, 2).
  const plat::Rect box{(frame.width() - kBoxSize.width) / 2, (frame.height() - kBoxSize.height) / 2,
                       kBoxSize.width, kBoxSize.height};
  backgroundView_ = plat::ui::View::make<plat::ui::View>(box);
  backgroundView_->setBackgroundColor(Color::black(0.4));
  backgroundView_->setCornerRadius(6);
  backgroundView_->setBorderColor(Color::white(0.3));
  backgroundView_->setBorderWidth(1);

  mImageView_ = plat::ui::View::make<plat::ui::ImageView>(box);
  mImageView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);

  messageLabelRect_ = {box.minX(), box.minY() + 27, box.width(), box.height() - 30};
  messageLabel_ = plat::ui::View::make<plat::ui::Label>(messageLabelRect_);
  messageLabel_->setText("Uploading...");
  messageLabel_->setTextColor(Color::white());
  messageLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  messageLabel_->setBackgroundColor(Color::clear());
  messageLabel_->setFont(plat::graphics::Font::namedOrSystem("TimesNewRomanPS-ItalicMT", 14));

  waitView_ = plat::ui::View::make<plat::ui::ActivityIndicatorView>();
  waitView_->setColor(Color::white());
  waitView_->setCenter({frame.width() / 2, frame.height() / 2 - 8});

  progressView_ = plat::ui::View::make<plat::ui::ProgressView>(
      plat::Rect{box.minX() + 8, box.maxY() - 4, box.width() - 16, 2});
  progressView_->setProgressTintColor(Color::white());
  progressView_->setTrackTintColor(Color::white(0.3));
  progressView_->setHidden(true);

  // Added from back to front: the image lies over the box, and the text, spinner and bar over the
  // image.
  addSubview(backgroundView_);
  addSubview(mImageView_);
  addSubview(messageLabel_);
  addSubview(waitView_);
  addSubview(progressView_);
}

void oZAppCoverView::moveMessageLabelToCenter(bool center) {
  plat::Rect frame = messageLabelRect_;
  // Starts from the stored resting frame, not the current one, so repeated calls do not keep
  // raising the label.
  if (center) frame.origin.y -= 10;
  messageLabel_->setFrame(frame);
}

bool oZAppCoverView::isUp() const {
  return isCovered_ && window() != nullptr;
}

plat::AffineTransform oZAppCoverView::shrunkTransform() const {
  return plat::AffineTransform::rotation(angle_).scaledBy(kShrunkScale, kShrunkScale);
}

void oZAppCoverView::showCover() {
  waitView_->startAnimating();
  // The invisible, shrunk state must be in place before the animation starts, since that is what
  // it grows from.
  setAlpha(0);
  setTransform(shrunkTransform());
  plat::ui::ViewAnimator::animateWithDuration(0.1, [this] {
    setAlpha(1);
    setTransform(plat::AffineTransform::rotation(angle_));
  });
}

void oZAppCoverView::finishShowing(const std::function<void()>& showLast, double hold) {
  if (showLast) {
    moveMessageLabelToCenter(true);
    showLast();
    hideCover(hold);
  } else {
    hideCover(0);
  }
  // Cleared at the start of the fade, not at its end: from here isCovered is false and the next
  // operation gets a cover of its own.
  isCovered_ = false;
}

void oZAppCoverView::removeCover() {
  removeFromSuperview();
  auto& slot = coverSlot();
  // If cover B took the slot while cover A was fading, A's completion takes A off the screen and
  // leaves B in place.
  if (slot.get() == this) slot.reset();
}

void oZAppCoverView::hideCover(double delay) {
  waitView_->stopAnimating();
  setAlpha(1);
  // The animation blocks share ownership, so a cover dropped from the slot in mid-fade lives until
  // its completion has run.
  const auto self = std::static_pointer_cast<oZAppCoverView>(shared_from_this());
  const auto fadeOut = [self] {
    self->setTransform(self->shrunkTransform());
    self->setAlpha(0);
  };
  // With no hold the cover fades from full opacity in 0.3 s, and its touch handling is left on
  // meanwhile.
  if (delay <= 0) {
    plat::ui::ViewAnimator::animateWithDuration(0.3, fadeOut, [self](bool) { self->removeCover(); });
    return;
  }
  // The last message or image pops in; touches pass meanwhile.
  setUserInteractionEnabled(false);
  setTransform(shrunkTransform());
  setAlpha(0);
  // The hold starts in the completion, after the pop-in is over. A last message takes 0.2 + 1.0 +
  // 0.3 = 1.5 s in all, and an image 0.2 + 0.5 + 0.3 = 1.0 s.
  plat::ui::ViewAnimator::animateWithDuration(
      0.2,
      [self] {
        self->setTransform(plat::AffineTransform::rotation(self->angle_));
        self->setAlpha(1);
      },
      [self, delay, fadeOut](bool) {
        plat::ui::ViewAnimator::animateWithDurationDelayOptions(0.3, {.delay = delay}, fadeOut, [self](bool) {
          self->setUserInteractionEnabled(true);
          self->removeCover();
        });
      });
}
