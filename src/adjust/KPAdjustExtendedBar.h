#pragma once

// Base of the adjustment bars whose controls live in a raised panel
// (KPToolExtendedSettings): the bar's own slider is never shown and never
// reads or writes the adjustment, and a "Reset" button at the right end of
// the slider row resets the adjustment and the raised panel. What a bar
// shows besides goes into controlFrame(), the rest of the slider row.

#include <memory>

#include "features/KPToolSettingsExtendedBase.h"

namespace plat::ui {
class Button;
}

class KPAdjustExtendedBar : public KPToolSettingsExtendedBase {
 public:
  static constexpr double kResetWidth = 70;

  void updateSlider() override {}
  void updateSettings() override {}
  // The kind's defaults, the bar's controls from them, one changed report.
  void doReset() override;

  std::shared_ptr<plat::ui::Button> resetButton() const { return resetButton_.lock(); }

 protected:
  KPAdjustExtendedBar() = default;
  void loadView() override;
  void viewDidLoad() override;
  // The slider row without the reset button.
  plat::Rect controlFrame() const;

 private:
  std::weak_ptr<plat::ui::Button> resetButton_;
};
