#pragma once

// The shadow sub-panel of the text and shape panels: "Offset X", "Offset Y"
// and "Blur amount" over the store's shadow keys, each 0..1 shown as
// -100..100 with 0.5 (shown 0) meaning none. Text panels use the text keys
// (floats), shape panels the shape keys (doubles); the creator chooses with
// setIsShapeSettings before the sub-panel is shown. While a slider moves
// everything else of the panel fades; each move writes the three sliders
// (finalChange NO, changing), the release writes nothing more and tells the
// host (finalChange YES, changed).

#include <array>
#include <memory>

#include "features/KPToolExtendedSettings.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class Label;
}
class oZSlider;

class KPTextExtension : public KPToolExtendedSettings, public oZSliderDelegate {
 public:
  static constexpr double kHeight = 160;

  bool isShapeSettings() const { return isShapeSettings_; }
  void setIsShapeSettings(bool shape) { isShapeSettings_ = shape; }
  double getHeight() const override { return kHeight; }
  bool showAtStart() const override { return false; }
  // Store to sliders, and sliders to store, in the chosen key set.
  void syncSliders() override;
  void updateParams();

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

  std::shared_ptr<oZSlider> offsetXSlider() const { return sliders_[0]; }
  std::shared_ptr<oZSlider> offsetYSlider() const { return sliders_[1]; }
  std::shared_ptr<oZSlider> radiusSlider() const { return sliders_[2]; }
  const std::array<std::shared_ptr<plat::ui::Label>, 3>& labels() const { return labels_; }

 protected:
  KPTextExtension() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  bool isShapeSettings_ = false;
  // Offset X, offset Y, blur.
  std::array<std::shared_ptr<oZSlider>, 3> sliders_;
  std::array<std::shared_ptr<plat::ui::Label>, 3> labels_;
};
