#pragma once

// The raised panel of Color Range (kind 17): the hue ring with the dial
// that points at the centre hue, upright sliders for the hue shift,
// saturation and intensity (0..1, labelled 0..100, snapping at 50) and an
// "Invert" check button. Every slider or dial move writes the whole panel
// into the adjustment; `angle` is the dial's angle as a fraction of a turn
// in [0, 1), `range` is kept as the layer has it. While the ring or a
// slider is dragged, everything outside the container fades out. On every
// layout pass a container wider than 320 points becomes 375 (when wider
// than that) or 340 wide, centred in the panel.

#include <array>
#include <memory>
#include <optional>

#include "adjust/KPAngleRangeDelegate.h"
#include "core/oZImage.h"
#include "features/KPToolExtendedSettings.h"
#include "uikit/oZVSliderDelegate.h"

class KPAngleRangeView;
class KPColorCircleView;
class KPLayerAdjustSelective;
class oZCheckButtonView;

class KPAdjustSelectiveExtension : public KPToolExtendedSettings,
                                   public oZVSliderDelegate,
                                   public KPAngleRangeDelegate {
 public:
  static constexpr double kHeight = 218;

  // What the panel edits; `angle` is a fraction of a turn.
  struct Values {
    double angle = 0, range = 0, hue = 0, saturation = 0, intensity = 0;
    bool invert = false;
  };

  double getHeight() const override { return kHeight; }
  void syncSliders() override;
  void updateParams();
  void updateSliderImages();
  void hideBackground() override;
  // The check button's action.
  void invert();
  // The container's width rule and the dial from the adjustment.
  void viewDidLayoutSubviews();

  void sliderValueWillChange(oZVSlider& slider) override;
  void sliderValueChanging(oZVSlider& slider, float value) override;
  void sliderValueChanged(oZVSlider& slider, float value) override;
  void angleWillChange(KPAngleRangeView& view) override;
  void angleChanging(KPAngleRangeView& view, double angle) override;
  void angleChanged(KPAngleRangeView& view, double angle) override;

  const std::shared_ptr<plat::ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<KPColorCircleView>& colorCircleView() const { return colorCircleView_; }
  const std::shared_ptr<KPAngleRangeView>& angleRangeView() const { return angleRangeView_; }
  const std::shared_ptr<oZVSlider>& hueSlider() const { return sliders_[0]; }
  const std::shared_ptr<oZVSlider>& saturationSlider() const { return sliders_[1]; }
  const std::shared_ptr<oZVSlider>& intensitySlider() const { return sliders_[2]; }
  const std::shared_ptr<oZCheckButtonView>& invertCheckbox() const { return invertCheckbox_; }
  // Hue, saturation, intensity.
  const oZImage& sliderImage(size_t k) const { return sliderImages_[k]; }

 protected:
  KPAdjustSelectiveExtension() = default;
  void loadView() override;
  void viewDidLoad() override;
  // The values edited (the adjustment's here), or nothing.
  virtual std::optional<Values> values() const;
  virtual void setValues(const Values& values);
  // Tells the host of a passing or a final change.
  virtual void tellHost(bool final);

 private:
  KPLayerAdjustSelective* kind() const;
  void showDial();

  std::shared_ptr<plat::ui::View> containerView_;
  std::shared_ptr<KPColorCircleView> colorCircleView_;
  std::shared_ptr<KPAngleRangeView> angleRangeView_;
  std::array<std::shared_ptr<oZVSlider>, 3> sliders_;
  std::shared_ptr<oZCheckButtonView> invertCheckbox_;
  std::array<oZImage, 3> sliderImages_;
};
