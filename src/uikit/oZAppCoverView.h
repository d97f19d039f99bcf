#pragma once

// The full-screen cover shown while a long operation runs: it swallows every
// touch and shows a small dark box with a spinner and a message (and, for
// an operation that reports it, a progress bar); the
// operation ends it with nothing, a last message or an image. The class also
// owns the freeze view, a full-screen view (clear unless a colour is given)
// that only swallows touches.
//
// Threads: coverAppWithMessageShowActivity runs at once on the main thread
// and is dispatched from others; updateMessage, updateProgress, the uncovers, freezeUI and
// unfreezeUI always go through the main queue, so they run in the order
// asked. The do... operations and freezeUIWithColor work at once and belong
// to the main thread, as do the queries.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TouchCatcherView.h"

namespace plat::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class ProgressView;
}  // namespace plat::ui

class oZAppCoverView : public plat::ui::TouchCatcherView {
 public:
  static constexpr plat::Size kBoxSize{98, 50};
  static constexpr double kShrunkScale = 0.8;
  static constexpr double kMessageHold = 1.0;
  static constexpr double kImageHold = 0.5;

  // A cover is up while it is on a screen in a window: one whose screen has
  // gone covers nothing, and the next cover takes its place.
  static bool isCovered();
  static void doUncoverWithMessage(const std::optional<std::string>& message);
  static void doUncoverWithImage(const std::optional<plat::graphics::Image>& image);
  // A new cover over the top-most controller's view; nothing while one is up.
  static void doCoverAppWithMessage(const std::string& message);
  // The spinner always runs; `showActivity` is accepted for the callers.
  static void coverAppWithMessageShowActivity(const std::string& message, bool showActivity);
  static void updateMessage(const std::string& message);
  // A bar along the bottom of the box, shown from the first call, filled to
  // `fraction`; for operations that know how far they are.
  static void updateProgress(double fraction);
  static void uncover();
  static void uncoverWithMessage(const std::optional<std::string>& message);
  static void uncoverWithImage(const std::optional<plat::graphics::Image>& image);
  // The operation under the cover has ended, but what it made is not drawn
  // yet: the cover stays up until uncoverHeld is called with the handle
  // this returns (empty when no cover is up), and a new cover takes its
  // place at once. Main thread.
  static std::weak_ptr<oZAppCoverView> holdUntilDrawn();
  // Ends the held cover, unless another has taken its place. Main thread.
  static void uncoverHeld(const std::weak_ptr<oZAppCoverView>& held);
  static void freezeUI();
  static void freezeUIWithColor(const plat::graphics::Color& color);
  static void unfreezeUI();
  static bool isUIFrozen();
  // The cover on screen (also while it fades out); null when there is none
  // or its screen has gone.
  static std::shared_ptr<oZAppCoverView> currentCover();

  std::shared_ptr<plat::ui::Label> getMessageLabel() const { return messageLabel_; }
  std::shared_ptr<plat::ui::ImageView> getImageView() const { return mImageView_; }
  std::shared_ptr<plat::ui::View> getBackgroundView() const { return backgroundView_; }
  std::shared_ptr<plat::ui::ActivityIndicatorView> waitView() const { return waitView_; }
  std::shared_ptr<plat::ui::ProgressView> progressView() const { return progressView_; }
  // The label 10 points above its resting frame, or at it.
  void moveMessageLabelToCenter(bool center);
  void showCover();
  void hideCover(double delay);
  float angle() const { return angle_; }

 protected:
  explicit oZAppCoverView(plat::Rect frame);

 private:
  plat::AffineTransform shrunkTransform() const;
  // Covering, and on a screen in a window.
  bool isUp() const;
  // Ends the cover: with `showLast`, that last message or image is shown
  // for `hold` seconds first.
  void finishShowing(const std::function<void()>& showLast, double hold);
  // Takes this cover off the screen and out of the slot, unless a newer
  // cover has taken the slot meanwhile.
  void removeCover();

  std::shared_ptr<plat::ui::View> backgroundView_;
  std::shared_ptr<plat::ui::ImageView> mImageView_;
  std::shared_ptr<plat::ui::Label> messageLabel_;
  std::shared_ptr<plat::ui::ActivityIndicatorView> waitView_;
  std::shared_ptr<plat::ui::ProgressView> progressView_;
  plat::Rect messageLabelRect_;
  bool isCovered_ = false;
  bool heldUntilDrawn_ = false;
  float angle_ = 0;
};
