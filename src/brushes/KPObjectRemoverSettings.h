#pragma once

// The "Erase" tool's panel: one section, "Brush Size", whose slider sets the
// selection brush's size from 5 to 85 points, with the brush-size preview
// shown while the slider moves.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/KPToolSettings.h"

class oZBrushSizePreview;

class KPObjectRemoverSettings : public KPToolSettings {
 public:
  static constexpr float kMinimumSize = 5;
  static constexpr float kSizeRange = 80;

  ~KPObjectRemoverSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;

  void showBrushSizeDisplayView();
  void hideBrushSizeDisplayView();
  const std::unique_ptr<oZBrushSizePreview>& sizePreview() const { return mBrushSizeDisplayView; }

  // The slider position for a size and back.
  static float sliderValueForSize(float size) { return (size - kMinimumSize) / kSizeRange; }
  static float sizeForSliderValue(float value) { return value * kSizeRange + kMinimumSize; }

 protected:
  KPObjectRemoverSettings();

 private:
  friend class plat::ui::ViewController;
  std::unique_ptr<oZBrushSizePreview> mBrushSizeDisplayView;
};
