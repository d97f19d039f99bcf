#pragma once

// The base of the mask tools' settings panels. A panel is made through
// create() with the name of its class: that loads it at once, so it reads
// the mask settings into its controls before anyone set its delegate or
// container; panels therefore never report while loading. Afterwards they
// write the settings directly and tell the host when the current tool must
// react. Panels lay their rows out for the narrowest room they are shown
// in (the phone sheet's placeholder) and stretch in width. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSegmentedControlDelegate.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Button;
class Label;
}  // namespace plat::ui

class KPMaskSettings;
class oZCheckButtonView;
class oZMaskSettingsContainer;
class oZMaskSettingsDelegate;
class oZSlider;

class oZMaskSettings : public plat::ui::ViewController,
                       public oZSliderDelegate,
                       public oZSegmentedControlDelegate {
 public:
  // The room a panel is built for; it stretches in width.
  static constexpr plat::Size kPanelSize{375, 114};

  // Sizes and thresholds: the slider runs 0..1 over the stored 5..155.
  static float storedSizeForSliderValue(float value) { return value * 150 + 5; }
  static float sliderValueForStoredSize(float stored) { return (stored - 5) / 150; }
  // The outline tools' feather radius: whole hundredths of the slider.
  static int featherRadiusForSliderValue(float value) { return static_cast<int>(value * 100); }

  // The loaded panel of that class; null (and a log line) for a name that
  // names no panel.
  static std::shared_ptr<oZMaskSettings> create(std::string_view className);

  std::shared_ptr<oZMaskSettingsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZMaskSettingsDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<oZMaskSettingsContainer> parentController() const { return parentController_.lock(); }
  void setParentController(const std::shared_ptr<oZMaskSettingsContainer>& container) {
    parentController_ = container;
  }

  void segmentControlSegmentSelected(oZSegmentedControl&, int) override {}

 protected:
  oZMaskSettings() = default;
  // A plain root of kPanelSize; subclasses add their rows after calling it.
  void loadView() override;

  static std::shared_ptr<KPMaskSettings> settings();
  // Row frames: a caption on the left and its control to the right, or one
  // control across the whole row.
  static plat::Rect captionFrame(double y, double height);
  static plat::Rect controlFrame(double y, double height);
  static plat::Rect fullRowFrame(double y, double height);

  std::shared_ptr<plat::ui::Label> addLabel(const std::string& text, plat::Rect frame);
  // 0..1 with the bubble at 100 times the value, the panel as delegate.
  std::shared_ptr<oZSlider> addSlider(plat::Rect frame, float value);
  std::shared_ptr<oZSegmentedControl> addSegment(std::vector<oZSegmentedControl::Item> items,
                                                 plat::Rect frame, uint32_t selected);
  // Image segments from resource names.
  std::shared_ptr<oZSegmentedControl> addImageSegment(const std::vector<std::string>& names, plat::Rect frame,
                                                      uint32_t selected);
  std::shared_ptr<oZCheckButtonView> addCheckButton(const std::string& name, plat::Rect frame, bool checked,
                                                    std::function<void(oZMaskSettings&, bool)> toggled);
  std::shared_ptr<plat::ui::Button> addButton(const std::string& title, plat::Rect frame,
                                              std::function<void(oZMaskSettings&)> action);
  // A tip across the panel.
  std::shared_ptr<plat::ui::Label> addTip(const std::string& text, plat::Rect frame);

  void sendParamsChanged();
  // Fades the container around `view` (none: everything) and back.
  void fadeAllBut(const std::shared_ptr<plat::ui::View>& view);
  void unfade();

 private:
  std::weak_ptr<oZMaskSettingsDelegate> delegate_;
  std::weak_ptr<oZMaskSettingsContainer> parentController_;
};
