#pragma once

// The tablet's mask settings box: the current tool's panel in a dark box of
// at most 385 by 154 points to the left of the tool selector's 97-point
// column, centred at the height the selector asks for but kept between the
// bars. Show and hide grow or shrink it over 0.2 s with the interface
// frozen; a request during an animation answers false and changes nothing.
// Main thread only.

#include <functional>
#include <memory>

#include "maskscreens/oZMaskSettingsContainer.h"

namespace plat::ui {
class VisualEffectView;
}

class oZMaskSettingsContainer_iPad : public oZMaskSettingsContainer {
 public:
  using Completion = std::function<void(bool finished)>;
  static constexpr double kColumnWidth = 97;
  static constexpr double kMaxWidth = 385;
  static constexpr double kHeight = 154;
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kShrunkScale = 0.9;
  static constexpr double kPanelInset = 5;

  bool showHideSettingsFrom(double distanceFromTop, Completion completion);
  bool showSettings(Completion completion);
  bool hideSettings(Completion completion);
  bool isShown() const { return isShown_; }
  bool isAnimating() const { return isAnimating_; }
  plat::Size getSize() const;
  double mDistanceFromTop() const { return mDistanceFromTop_; }
  const std::shared_ptr<plat::ui::VisualEffectView>& mBlurView() const { return mBlurView_; }

 protected:
  oZMaskSettingsContainer_iPad() = default;
  void loadView() override;
  void viewDidLoad() override;
  plat::Rect panelFrame() override;

 private:
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView_;
  double mDistanceFromTop_ = 0;
  bool isAnimating_ = false;
  bool isShown_ = false;
};
