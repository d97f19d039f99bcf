#pragma once

// The panel host of the saved filter: a view over the canvas that shows one
// settings panel, chosen by the current filter category, on a dark blurred
// backdrop at its bottom edge. It fades and scales in and out in 0.2 s and
// refuses to start another while one runs; while a control is dragged it
// fades everything but that control. Touches outside the panel pass through
// to the canvas (KPFilterSettingsView). Main thread only.

#include <map>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class SegmentedControl;
class View;
class VisualEffectView;
}  // namespace plat::ui
class KPFilterSettingsView;
class oZFilterSettings;
class oZFilterSettingsDelegate;

class oZFilterSettingsViewController : public plat::ui::ViewController {
 public:
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kHostHeight = 192;
  static constexpr double kShrunkScale = 0.9;
  static constexpr int kCatagoryCount = 6;

  // The panel of a category 0..5 (null otherwise), not yet loaded.
  static std::shared_ptr<oZFilterSettings> makePanel(int catagory);

  // Shows when hidden, hides when shown; isShown flips only when an
  // animation started.
  bool showHideSettings();
  bool showSettings();
  bool hideSettings();
  bool isShown() const { return isShown_; }
  bool isAnimating() const { return mIsAnimating; }
  // Replaces the panel by the current category's.
  void updateFilterCatagoryUI();
  void updateFilterSet() { updateFilterCatagoryUI(); }
  // The shown panel re-reads the current layer.
  void updateUI();
  // The category segment's choice becomes the current category.
  void filterTypeChanged(const plat::ui::SegmentedControl& segment);
  void hideAllBut(const std::shared_ptr<plat::ui::View>& keep);
  void unhide();
  plat::Size getSize() const;

  void setDelegate(std::weak_ptr<oZFilterSettingsDelegate> delegate) {
    passThroughDelegate_ = std::move(delegate);
  }
  const std::shared_ptr<oZFilterSettings>& filterSettings() const { return mFilterSettings; }
  const std::shared_ptr<plat::ui::View>& containerView() const { return mContainerView; }
  const std::shared_ptr<plat::ui::VisualEffectView>& blurView() const { return mBlurView; }
  int lastCatagory() const { return mLastCatagory; }
  std::shared_ptr<plat::ui::SegmentedControl> filterTypeSegment() const { return filterTypeSegment_.lock(); }
  std::shared_ptr<KPFilterSettingsView> filterSettingsView() const { return filterSettingsView_.lock(); }

 protected:
  oZFilterSettingsViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void placeInHost();
  void addFilterTypeSegment();
  void dropPanel();

  bool mIsAnimating = false;
  bool isShown_ = false;
  std::shared_ptr<oZFilterSettings> mFilterSettings;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  std::shared_ptr<plat::ui::View> mContainerView;
  std::map<const plat::ui::View*, double> mViewAlphas;
  std::weak_ptr<plat::ui::View> mUISuperview;
  std::weak_ptr<plat::ui::View> mUIView;
  int mLastCatagory = -1;
  bool mShowingFromScratch = false;
  std::weak_ptr<plat::ui::SegmentedControl> filterTypeSegment_;
  std::weak_ptr<KPFilterSettingsView> filterSettingsView_;
  std::weak_ptr<oZFilterSettingsDelegate> passThroughDelegate_;
};
