#pragma once

// The panel of the mask contour and the inner glow: "Gradient", the stop
// editor over the group's colour stops (every change repaints the ramp and
// makes it the group's ramp image), and five slider tabs for the group's
// thickness, fade, count, margin and fill. "Count" shows the line count
// (value x 19 + 1, "%.0f"); the other slider tabs show an empty bubble. The
// end of a touch on the ramp is a final change reported as changing; a long
// press on a stop (0.6 s) opens its Edit/Delete menu.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjust/KPAdjustStopsSettings.h"
#include "core/oZAutorotateHandler.h"

struct KPContourGlowGroup;

class KPContourGlowSettings : public KPAdjustStopsSettings, public oZAutorotateHandler {
 public:
  enum Category : int64_t { kGradient = 0, kThickness = 1, kFade = 2, kCount = 3, kMargin = 4, kFill = 5 };
  static constexpr double kLongPressDuration = 0.6;

  ~KPContourGlowSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  Stops stops() const override;
  void changeOrientationTo(int64_t orientation) override { mCurrentOrientation = orientation; }

  bool handlesSliderFormatValue() const override { return true; }
  std::optional<std::string> sliderFormatValue(oZSlider& slider, float value) override;
  // The text "Count" shows for a slider value.
  static std::string lineCountText(float value);

 protected:
  explicit KPContourGlowSettings(const KPContourGlowGroup& group);
  void viewDidLoad() override;
  void tellTouchEnded() override;
  void rampPainted() override;

 private:
  // The group's store key of a slider tab; none on the ramp tab.
  const char* sliderKey() const;

  const KPContourGlowGroup& group_;
  // The editor writes the stops through the pointers stops() hands out.
  mutable std::vector<double> colors_;
  mutable std::vector<double> positions_;
};
