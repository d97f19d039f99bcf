#pragma once

// A sheet over the lower 60 % of the container, full width, with rounded
// corners (radius 10), over a black dimming view at alpha 0.5 that fades in
// and out with the presentation and dismissal (it is removed once a
// dismissal has ended). A tap on the dimming view dismisses the presented
// controller, animated. The frame follows the container's at every layout
// pass. Handed out by a transitioning delegate for the custom style. Main
// thread only.

#include <memory>

#include "platform/ui/PresentationController.h"

namespace plat::ui {
class TapGestureRecognizer;
class View;
class ViewController;
}  // namespace plat::ui

class KPHalfScreenController : public plat::ui::PresentationController {
 public:
  static constexpr double kCornerRadius = 10;
  static constexpr double kDimmingAlpha = 0.5;
  // The share of the container's height the sheet leaves uncovered.
  static constexpr double kUncoveredShare = 0.4;

  const std::shared_ptr<plat::ui::View>& darkView() const { return darkView_; }
  const std::shared_ptr<plat::ui::TapGestureRecognizer>& tapGestureRecognizer() const {
    return tapGestureRecognizer_;
  }
  void setTapGestureRecognizer(std::shared_ptr<plat::ui::TapGestureRecognizer> recognizer) {
    tapGestureRecognizer_ = std::move(recognizer);
  }
  // The tap's action: the presented controller dismisses itself, animated.
  void dismiss();

  plat::Rect frameOfPresentedViewInContainerView() const override;
  void presentationTransitionWillBegin() override;
  void dismissalTransitionWillBegin() override;
  void containerViewWillLayoutSubviews() override;
  void containerViewDidLayoutSubviews() override;

 protected:
  KPHalfScreenController(const std::shared_ptr<plat::ui::ViewController>& presented,
                         const std::shared_ptr<plat::ui::ViewController>& presenting);
  void didMake();

 private:
  std::shared_ptr<plat::ui::View> darkView_;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tapGestureRecognizer_;
};
