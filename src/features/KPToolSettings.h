#pragma once

// The settings bar under the canvas while a feature runs: a strip of
// category names and one slider whose meaning follows the category.
// Subclasses name the categories (getSettingNames), set the slider from the
// store (updateSlider) and write it back (updateSettings); the base turns
// slider events into store finalChange flags and host calls:
// - a drag: toolSettingsParamsChanging with finalChange NO for each move
//   (only in categories that are continuous), then toolSettingsParamsChanged
//   with finalChange YES at release; a cancelled drag is a final change at
//   the value where it stopped;
// - slow categories (showWaitCursorForSection) freeze the editor's canvas
//   image, cover the screen with "Running..." and pass the final change on
//   0.03 s later, from a run-loop timer; their filter lifts cover and freeze
//   when its run is done.
// In the Kova interface the panel carries its own cancel and apply buttons
// and can be pulled down to cancel (see KPSlideDownBar).
//
// The view is built in code (loadView); the host sets its frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class PanGestureRecognizer;
}  // namespace plat::ui

class KPLayerAdjust;
class KPSlideDownBar;
class KPToolSettingsDelegate;
class oZSlider;

class KPToolSettings : public plat::ui::ViewController,
                       public oZSliderDelegate,
                       public plat::ui::CollectionViewDataSource,
                       public plat::ui::CollectionViewDelegate {
 public:
  static constexpr double kStripHeight = 40;
  static constexpr double kSliderHeight = 44;
  static constexpr double kWaitCursorDelay = 0.03;
  static constexpr const char* kRunningMessage = "Running...";

  struct StripItem {
    double width;
    bool scrolls;
  };
  // W / (n + 0.01); on a phone at least W / 4.8, and then the strip scrolls.
  static StripItem stripItemWidth(double stripWidth, size_t count, bool phone);

  // --- overridable behaviour (the base does nothing or the default)
  virtual void settingsMightSlideDown() {}
  virtual void finishSettings() {}
  virtual bool canClose() { return true; }
  virtual void resetDefaultParams() {}
  // Nothing: no strip, and the slider stays unwired. An empty list counts
  // as nothing too.
  virtual std::optional<std::vector<std::string>> getSettingNames() { return std::nullopt; }
  virtual void willUpdateSettings() {}
  virtual void didUpdateSettings() {}
  virtual void updateSlider() {}
  virtual void updateSettings() {}
  virtual void showExtendedSettingsIfRequired() {}
  virtual void settingWillHideWithApply(bool /*apply*/) {}
  virtual void settingDidHide() {}
  virtual bool isSliderContinousForSection(int64_t) { return true; }
  virtual bool showWaitCursorForSection(int64_t) { return false; }
  virtual void syncControls() {}

  void setDisabled(bool disabled);
  bool disabled() const { return disabled_; }
  void apply();
  void cancel();
  // Reloads the strip after the names changed and marks `index` selected
  // without running the selection handler.
  void updateOptionsAndSelect(int64_t index);
  int64_t currentCatagory() const { return mCurrentCatagory; }
  void selectCategory(int64_t index);

  std::shared_ptr<KPToolSettingsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPToolSettingsDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<oZSlider> sliderView() const { return sliderView_.lock(); }
  std::shared_ptr<plat::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
  const std::shared_ptr<KPLayerAdjust>& adjust() const { return adjust_; }
  void setAdjust(std::shared_ptr<KPLayerAdjust> adjust) { adjust_ = std::move(adjust); }
  // The Kova buttons, recogniser and grip; nothing in the classic interface.
  const std::shared_ptr<KPSlideDownBar>& slideBar() const { return slideBar_; }

  // oZSliderDelegate
  void sliderValueWillChange(oZSlider&) override;
  void sliderValueChanging(oZSlider&, float value) override;
  void sliderValueChanged(oZSlider&, float value) override;
  void sliderCancelled(oZSlider&) override;
  // Collection view
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView&, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPToolSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  // Before every layout pass of the panel's view.
  virtual void viewWillLayoutSubviews();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();

  int64_t mCurrentCatagory = 0;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  int64_t mCurrentOrientation = 0;

 private:
  std::vector<std::string> names();
  void finishChange();
  void passFinalChangeOn();

  bool disabled_ = false;
  std::weak_ptr<KPToolSettingsDelegate> delegate_;
  std::weak_ptr<oZSlider> sliderView_;
  std::weak_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<KPLayerAdjust> adjust_;
  std::shared_ptr<KPSlideDownBar> slideBar_;
};
