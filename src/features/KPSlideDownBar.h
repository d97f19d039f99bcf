#pragma once

// The Kova parts shared by the settings bars: cancel and apply buttons in the
// bottom corners, a grip line at the top and a mostly vertical one-finger pan
// that pulls the bar down. Released beyond a fifth of the bar's height the
// bar slides out and cancels; otherwise, or when the system cancels the
// gesture, it springs back.

#include <functional>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace plat::ui {
class Button;
class PanGestureRecognizer;
}  // namespace plat::ui

// Held by its owner in a shared_ptr: its buttons and animations reach it
// weakly, so it may go before its view does.
class KPSlideDownBar : public plat::ui::GestureRecognizerDelegate,
                       public std::enable_shared_from_this<KPSlideDownBar> {
 public:
  static constexpr double kCloseFraction = 0.2;

  struct Style {
    double buttonBottomGap = 1;  // between the button's bottom edge and the margin
    double buttonCornerRadius = 3;
    double buttonWhite = 0.3;
    uint32_t indicatorResizing = 0;
  };
  struct Actions {
    std::function<void()> cancel;
    std::function<void()> apply;
    std::function<void()> mightSlideDown;
  };

  KPSlideDownBar(Style style, Actions actions) : style_(style), actions_(std::move(actions)) {}

  void installButtons(plat::ui::View& view, double bottomMargin);
  // The bar is the pan recogniser's delegate.
  void installSlide(const std::shared_ptr<plat::ui::View>& view);

  // The pan's phases with the vertical translation; public so hosts with their
  // own recognisers can drive it too.
  void panStep(plat::ui::GestureState state, double translationY);
  void updateSlide(double fraction);
  void cancelSlide();
  void finishSlide();

  bool shouldFinish() const { return shouldFinish_; }
  bool gestureRecognizerShouldBegin(plat::ui::GestureRecognizer& recognizer) override;

  std::shared_ptr<plat::ui::Button> cancelButton;
  std::shared_ptr<plat::ui::Button> applyButton;
  std::shared_ptr<plat::ui::PanGestureRecognizer> panGestureRecognizer;
  std::shared_ptr<plat::ui::View> topSlideIndicator;

 private:
  std::shared_ptr<plat::ui::Button> makeButton(plat::Rect frame, const char* image, uint32_t resizing,
                                               void (KPSlideDownBar::*action)());
  void runCancel() { actions_.cancel(); }
  void runApply() { actions_.apply(); }

  Style style_;
  Actions actions_;
  std::weak_ptr<plat::ui::View> view_;
  bool shouldFinish_ = false;
};
