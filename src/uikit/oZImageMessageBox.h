#pragma once

// A modal message box over the top-most screen: a message, a looping
// cross-fade of pictures and two buttons. It shows once; a second show is
// ignored (make a new box). The box keeps itself alive from showing until
// it has answered, and answers once, after its 0.3 s fade-out. Without
// pictures it shows none and runs no picture timer. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

namespace plat {
class Timer;
}
namespace plat::ui {
class Button;
class ImageView;
class Label;
class VisualEffectView;
}  // namespace plat::ui
class oZImageMessageBoxDelegate;

class oZImageMessageBox : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  // Single-precision periods, as the timer and transitions were tuned.
  static constexpr double kPictureInterval = double(0.7f);
  static constexpr double kCrossDissolve = double(0.6f);
  static constexpr double kRotationDuration = double(0.3f);
  static constexpr double kFadeDuration = 0.3;

  ~oZImageMessageBox() override;

  void showMessageBoxWithMessageImageOkayCancel(const std::string& message,
                                                std::vector<plat::graphics::Image> images,
                                                const std::string& okay, const std::string& cancel);
  void animateImages();
  void onCancel();
  void onOkay();
  void changeOrientationTo(int64_t orientation) override;
  void rotateIconsToOrientationAnimated(int64_t orientation, bool animated);
  plat::Size getSize() const;

  std::shared_ptr<oZImageMessageBoxDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZImageMessageBoxDelegate>& delegate) { delegate_ = delegate; }
  bool isShown() const { return mShown_; }
  int64_t currentImage() const { return mCurrentImage_; }
  const std::shared_ptr<plat::Timer>& timer() const { return mTimer_; }
  std::shared_ptr<plat::ui::Button> okayButton() const { return okayButton_.lock(); }
  std::shared_ptr<plat::ui::Button> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<plat::ui::Label> messageLabel() const { return messageLabel_.lock(); }
  std::shared_ptr<plat::ui::ImageView> imageView() const { return imageView_.lock(); }
  std::shared_ptr<plat::ui::View> containerView() const { return containerView_.lock(); }

 protected:
  oZImageMessageBox() = default;
  void loadView() override;

 private:
  void layoutContainer();
  void answer(bool okayed);

  std::shared_ptr<plat::ui::VisualEffectView> mBlurView_;
  bool mShown_ = false;
  bool answered_ = false;
  std::vector<plat::graphics::Image> mImages_;
  int64_t mCurrentImage_ = 0;
  std::shared_ptr<plat::Timer> mTimer_;
  std::shared_ptr<oZImageMessageBox> keepAlive_;
  std::weak_ptr<oZImageMessageBoxDelegate> delegate_;
  std::weak_ptr<plat::ui::Button> okayButton_;
  std::weak_ptr<plat::ui::Button> cancelButton_;
  std::weak_ptr<plat::ui::Label> messageLabel_;
  std::weak_ptr<plat::ui::ImageView> imageView_;
  std::weak_ptr<plat::ui::View> containerView_;
};
