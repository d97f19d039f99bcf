/*
 * Builds a small dialog in code, fades it in over the top-most screen and reports one answer to a
 * weakly held delegate. Showing lays out the container, fills in the texts and colours, registers
 * for orientation changes and starts the picture timer. Either button leads to one shared answer
 * path, which fades the box out and then undoes all of this. A strong reference to itself holds
 * the box from showing until that path ends, so the path must run to its end for the box to be
 * released.
 */
#include "uikit/oZImageMessageBox.h"

#include <algorithm>
#include <numbers>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "uikit/oZImageMessageBoxDelegate.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {
// With the fixed height of 258 these leave 118 points for the pictures: 12 + 64 + 118 + 12 + 40 +
// 12.
constexpr double kMargin = 12;
constexpr double kMessageHeight = 64;
constexpr double kButtonHeight = 40;
}  // namespace

oZImageMessageBox::~oZImageMessageBox() {
  // The timer exists only after a show with pictures.
  if (mTimer_) mTimer_->invalidate();
}

// The members set here are weak: the view tree owns the controls, and the local pointers keep them
// alive until they are attached. Before this has run, the getters return null.
void oZImageMessageBox::loadView() {
  auto root = View::make<View>();
  auto container = View::make<View>();
  auto label = View::make<plat::ui::Label>();
  label->setNumberOfLines(3);
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  auto pictures = View::make<plat::ui::ImageView>();
  pictures->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  pictures->setBackgroundColor(Color::clear());
  // The button handlers hold the box weakly, so the controls do not keep it alive and a press
  // after its end does nothing.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto makeButton = [&](void (oZImageMessageBox::*action)()) {
    auto button = View::make<plat::ui::Button>();
    button->setTitleColorForState(Color::white(), plat::ui::ControlStateNormal);
    button->addTargetActionForControlEvents(
        this,
        [weakSelf, action](plat::ui::Control&) {
          if (auto self = std::static_pointer_cast<oZImageMessageBox>(weakSelf.lock())) ((*self).*action)();
        },
        plat::ui::ControlEventTouchUpInside);
    container->addSubview(button);
    return button;
  };
  auto okay = makeButton(&oZImageMessageBox::onOkay);
  auto cancel = makeButton(&oZImageMessageBox::onCancel);
  container->addSubview(label);
  container->addSubview(pictures);
  root->addSubview(container);
  plat::ui::KeyCommands::setRole(okay, plat::ui::KeyCommandRole::Done);
  plat::ui::KeyCommands::setRole(cancel, plat::ui::KeyCommandRole::Cancel);
  okayButton_ = okay;
  cancelButton_ = cancel;
  messageLabel_ = label;
  imageView_ = pictures;
  containerView_ = container;
  setView(root);
}

// On an iPhone the width is 0.8 of the screen's shorter side, which makes it the same in both
// orientations: a 390 by 844 screen gives 312. Without a key window the width comes out as 0.
plat::Size oZImageMessageBox::getSize() const {
  if (!oZCommon::isInterfaceiPhone()) return {380, 258};
  auto window = plat::ui::Application::shared().keyWindow();
  const auto screen = window ? window->screen().bounds().size : plat::Size{};
  return {0.8 * std::min(screen.width, screen.height), 258};
}

// For a width of 380 the inner width is 356, the buttons start at y 206 and the pictures fill y 76
// to 194. Each button is (356 - 12) / 2 = 172 wide; okay starts at x 196 and ends at 368, one
// margin from the edge.
void oZImageMessageBox::layoutContainer() {
  auto container = containerView();
  const auto size = getSize();
  // Bounds and centre are set instead of the frame because they do not depend on the rotation
  // transform that the container can carry.
  container->setBounds({0, 0, size.width, size.height});
  container->setCenter({view()->bounds().midX(), view()->bounds().midY()});
  const double inner = size.width - 2 * kMargin;
  messageLabel()->setFrame({kMargin, kMargin, inner, kMessageHeight});
  const double buttonsTop = size.height - kMargin - kButtonHeight;
  const double picturesTop = kMargin + kMessageHeight;
  imageView()->setFrame({kMargin, picturesTop, inner, buttonsTop - kMargin - picturesTop});
  const double buttonWidth = (inner - kMargin) / 2;
  cancelButton()->setFrame({kMargin, buttonsTop, buttonWidth, kButtonHeight});
  okayButton()->setFrame({2 * kMargin + buttonWidth, buttonsTop, buttonWidth, kButtonHeight});
}

void oZImageMessageBox::showMessageBoxWithMessageImageOkayCancel(const std::string& message,
                                                                 std::vector<plat::graphics::Image> images,
                                                                 const std::string& okay,
                                                                 const std::string& cancel) {
  if (mShown_) {
    plat::logInfo("oZImageMessageBox: a box shows once; \"{}\" ignored", message);
    return;
  }
  auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("oZImageMessageBox: no screen to show \"{}\" on", message);
    return;
  }
  // Set only once a screen is found, so a call that failed for want of one can be repeated on the
  // same box.
  mShown_ = true;
  auto self = std::static_pointer_cast<oZImageMessageBox>(shared_from_this());
  // A deliberate reference cycle: the caller may drop its pointer while the box is up. The
  // completion in answer() breaks it.
  keepAlive_ = self;
  auto root = view();
  root->setFrame(top->view()->bounds());
  layoutContainer();
  root->setAlpha(0);
  root->setBackgroundColor(Color::black(0.4));
  top->view()->addSubview(root);

  messageLabel()->setText(message);
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  okayButton()->setTitleForState(okay, plat::ui::ControlStateNormal);
  okayButton()->setBackgroundColor(primary);
  cancelButton()->setTitleForState(cancel, plat::ui::ControlStateNormal);
  cancelButton()->setBackgroundColor(primary);
  auto container = containerView();
  container->setBackgroundColor(Color::clear());
  container->setBorderColor(Color::white(0.5));
  container->setBorderWidth(1);

  mImages_ = std::move(images);
  mCurrentImage_ = 0;
  if (!mImages_.empty()) imageView()->setImage(mImages_.front());

  // Inset by one point so that the blur leaves the container's border uncovered.
  mBlurView_ = View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark,
                                                      container->bounds().insetBy(1, 1));
  mBlurView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  container->addSubview(mBlurView_);
  // The blur is added last and would otherwise cover the message, pictures and buttons.
  container->sendSubviewToBack(mBlurView_);

  auto appData = oZAppData::getAppData();
  // Paired with the unregister call in answer(). The first rotation is applied without animation
  // while the box is still fully transparent.
  appData->registerAutorotateObject(self);
  if (oZSettings::getSettings().enableAutorotateForiPhone())
    rotateIconsToOrientationAnimated(appData->currentOrientation(), false);

  ViewAnimator::animateWithDuration(kFadeDuration, [root] { root->setAlpha(1); });
  // Indexing an empty list would read past it: a box without pictures
  // simply shows none.
  if (mImages_.empty()) return;
  // Starts the first dissolve at once instead of waiting for the timer, so the front picture
  // begins to give way to the second immediately.
  animateImages();
  mTimer_ =
      plat::Timer::scheduledWithWeakTarget(kPictureInterval, self, &oZImageMessageBox::animateImages, true);
}

// Each call moves one picture on and wraps: three pictures go 0, 1, 2, 0, and a single one stays
// at 0. The dissolve takes 0.6 s and the timer fires every 0.7 s, so one fade can end before the
// next begins.
void oZImageMessageBox::animateImages() {
  auto pictures = imageView();
  if (!pictures || mImages_.empty()) return;
  ViewAnimator::transitionWithView(*pictures, kCrossDissolve, plat::ui::ViewTransition::CrossDissolve,
                                   [this] {
                                     mCurrentImage_ = (mCurrentImage_ + 1) % int64_t(mImages_.size());
                                     imageView()->setImage(mImages_[size_t(mCurrentImage_)]);
                                   });
}

void oZImageMessageBox::onOkay() {
  answer(true);
}

void oZImageMessageBox::onCancel() {
  answer(false);
}

void oZImageMessageBox::answer(bool okayed) {
  // Drops presses before the box is shown and further presses during the fade-out, so the delegate
  // hears at most one answer.
  if (!mShown_ || answered_) return;
  answered_ = true;
  auto root = view();
  auto self = std::static_pointer_cast<oZImageMessageBox>(shared_from_this());
  ViewAnimator::animateWithDuration(
      kFadeDuration, [root] { root->setAlpha(0); },
      [self, root, okayed](bool) {
        if (self->mTimer_) self->mTimer_->invalidate();
        root->removeFromSuperview();
        oZAppData::getAppData()->unregisterAutorotateObject(self.get());
        if (auto listener = self->delegate()) listener->imageMessageBoxOkayed(*self, okayed);
        self->keepAlive_.reset();
      });
}

void oZImageMessageBox::changeOrientationTo(int64_t orientation) {
  rotateIconsToOrientationAnimated(orientation, true);
}

// Orientation 3 turns the container by a quarter turn, 4 by a quarter turn the other way, and
// other values set it upright. The transform is absolute, so repeated calls do not add up.
void oZImageMessageBox::rotateIconsToOrientationAnimated(int64_t orientation, bool animated) {
  auto container = containerView();
  if (!container) return;
  float angle = 0;
  if (orientation == 3) angle = float(std::numbers::pi / 2);
  if (orientation == 4) angle = -float(std::numbers::pi / 2);
  const auto transform =
      angle == 0 ? plat::AffineTransform{} : plat::AffineTransform::rotation(double(angle));
  if (!animated) {
    container->setTransform(transform);
    return;
  }
  ViewAnimator::animateWithDuration(kRotationDuration,
                                    [container, transform] { container->setTransform(transform); });
}
