#pragma once

// The phone's mask tool picker: a 176 by 232 dark box at the bottom right
// above the editor's bars with the tool grid and one "Auto Mask" button.
// It fades in and out over 0.2 s with the interface frozen; requests during
// an animation are refused. A short press on "Auto Mask" closes the box,
// then runs the subject mask. Main thread only.

#include <functional>

#include "core/oZAutorotateHandler.h"
#include "maskscreens/KPQuickMaskSelectorCommon.h"

namespace plat::ui {
class ImageView;
class VisualEffectView;
}  // namespace plat::ui

class oZQuickToolSelector : public KPQuickMaskSelectorCommon, public oZAutorotateHandler {
 public:
  static constexpr plat::Size kSize{176, 232};
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kRotationDuration = 0.3;
  static constexpr double kShrunkScale = 0.9;

  plat::Size getSize() const override { return kSize; }
  void showHideSelector() override;
  bool showSettings();
  bool hideSettings(std::function<void()> completion);
  void setQuickSelectorLocationForOrientation(int64_t orientation);
  void changeOrientationTo(int64_t orientation) override;
  bool isAnimating() const { return isAnimating_; }
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  oZQuickToolSelector() = default;
  void loadView() override;
  void viewDidLoad() override;
  void runAutoMaskAfterPress() override;
  int64_t cellOrientation() const override;

 private:
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  std::shared_ptr<plat::ui::ImageView> humanMaskImage_;
  bool isAnimating_ = false;
};
