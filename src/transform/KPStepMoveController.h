#pragma once

// A 150-point popup of four arrows that opens where the user long-pressed
// the placed object, turned with it. Each arrow press sends one step in a
// screen direction (mapped through the device orientation, since the arrows
// turn with the screen); a touch on its background or anywhere outside it
// closes it. The popup moves nothing itself. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"

namespace plat::ui {
class Button;
class ImageView;
}  // namespace plat::ui
class KPStepMoveDelegate;
class KPTouchObserver;

class KPStepMoveController : public plat::ui::ViewController, public KPTouchObserverDelegate {
 public:
  static constexpr double kSide = 150;
  static constexpr double kArrowAlpha = 0.7;
  static constexpr double kPopDuration = 0.05;
  static constexpr double kPopScale = 1.1;

  static plat::Size getSize() { return {kSide, kSide}; }

  std::shared_ptr<KPStepMoveDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPStepMoveDelegate>& delegate) { delegate_ = delegate; }

  // Shows the popup centred on `point` of the top-most controller's view,
  // kept inside it and turned by the current layer's angle.
  void showAt(plat::Point point);
  bool isShown();

  void moveUp();
  void moveDown();
  void moveLeft();
  void moveRight();

  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchedOutside(KPTouchObserver& observer) override;

  std::shared_ptr<plat::ui::Button> upButton() const { return upButton_; }
  std::shared_ptr<plat::ui::Button> downButton() const { return downButton_; }
  std::shared_ptr<plat::ui::Button> leftButton() const { return leftButton_; }
  std::shared_ptr<plat::ui::Button> rightButton() const { return rightButton_; }

 protected:
  KPStepMoveController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  enum class Arrow { Up, Down, Left, Right };
  void step(Arrow arrow);
  void close();
  std::shared_ptr<plat::ui::Button> makeArrow(Arrow arrow, plat::Rect frame,
                                              void (KPStepMoveController::*action)());

  std::weak_ptr<KPStepMoveDelegate> delegate_;
  std::shared_ptr<plat::ui::Button> upButton_, downButton_, leftButton_, rightButton_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<KPTouchObserver> mTouchObserver;
  plat::ui::FeedbackGenerator impactGenerator_{plat::ui::ImpactFeedbackStyle::Medium};
};
