#pragma once

// The video tutorials: the Basics and the Examples lists, switched by a
// two-segment control in a blurred bar at the bottom. The classic edition
// shows the Basics list only, without the bar.

#include <memory>

#include "platform/ui/ViewController.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPTutorialSamplesVC;
class oZSegmentedControl;
namespace plat::ui {
class VisualEffectView;
}

class KPTutorialViewController : public plat::ui::ViewController, public oZSegmentedControlDelegate {
 public:
  static constexpr double kToolbarHeight = 44;

  void adjustInsetForBarVisibile(bool visible);
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  const std::shared_ptr<KPTutorialSamplesVC>& basicTutorialViewController() const {
    return mBasicTutorialViewController;
  }
  const std::shared_ptr<KPTutorialSamplesVC>& advancedTutorialViewController() const {
    return mAdvancedTutorialViewController;
  }
  const std::shared_ptr<plat::ui::VisualEffectView>& bottomToolbar() const { return bottomToolbar_; }
  const std::shared_ptr<oZSegmentedControl>& viewTypeSelector() const { return viewTypeSelector_; }

 protected:
  KPTutorialViewController() = default;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  void viewDidLayoutSubviews();

  std::shared_ptr<KPTutorialSamplesVC> mBasicTutorialViewController;
  std::shared_ptr<KPTutorialSamplesVC> mAdvancedTutorialViewController;
  std::shared_ptr<plat::ui::VisualEffectView> bottomToolbar_;
  std::shared_ptr<plat::ui::View> viewTypeSelectorContainer_;
  std::shared_ptr<oZSegmentedControl> viewTypeSelector_;
};
