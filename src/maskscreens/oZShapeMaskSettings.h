#pragma once

// The ellipse's settings, and the base of the rectangle's: edge smoothness
// and the figure type (inside, outside, gradient inside, gradient outside),
// both shared by the two tools. The tool redraws on every movement of a
// slider, while the container fades everything but the dragged slider so
// the figure shows on the canvas; a drag the system cancels brings the
// container back as a release would.

#include <memory>
#include <string>
#include <vector>

#include "maskscreens/oZMaskSettings.h"

class oZShapeMaskSettings : public oZMaskSettings {
 public:
  static constexpr const char* kTip = "Tap and drag to create gradient.";

  std::shared_ptr<oZSlider> mSliderSmoothness() const { return mSliderSmoothness_.lock(); }
  // The rectangle's alone; null in the ellipse's panel.
  std::shared_ptr<oZSlider> mSliderCornerRadius() const { return mSliderCornerRadius_.lock(); }
  std::shared_ptr<oZSegmentedControl> gradientTypeSegemnt() const { return gradientTypeSegemnt_.lock(); }
  std::shared_ptr<plat::ui::Label> mSmoothnessLabel() const { return mSmoothnessLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> mCornerRadiusLabel() const { return mCornerRadiusLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> tipLabel() const { return tipLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> shapeTypeLabel() const { return shapeTypeLabel_.lock(); }

  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  void sliderCancelled(oZSlider& slider) override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

 protected:
  struct Figure {
    std::string typeTitle;
    std::vector<std::string> segmentImages;
    bool hasCornerRadius = false;
  };
  oZShapeMaskSettings() : oZShapeMaskSettings(ellipse()) {}
  explicit oZShapeMaskSettings(Figure figure) : figure_(std::move(figure)) {}
  void loadView() override;

 private:
  static Figure ellipse();
  void writeSliders();

  Figure figure_;
  std::weak_ptr<oZSlider> mSliderSmoothness_;
  std::weak_ptr<oZSlider> mSliderCornerRadius_;
  std::weak_ptr<oZSegmentedControl> gradientTypeSegemnt_;
  std::weak_ptr<plat::ui::Label> mSmoothnessLabel_;
  std::weak_ptr<plat::ui::Label> mCornerRadiusLabel_;
  std::weak_ptr<plat::ui::Label> tipLabel_;
  std::weak_ptr<plat::ui::Label> shapeTypeLabel_;
};
