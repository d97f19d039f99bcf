#pragma once

// Free transform's panel: the title "Transform", the warp panel's mode strip
// with "No Grid", "Coarse" and "Refine" (a reference grid of 0, 9 or 19
// cells per side, written into the store and told to the host, which redraws
// the view and publishes), and a "Reset" button at the left of the title row that asks
// for the layer's rectangle back with a final change.

#include <memory>

#include "effects/blur/KPMeshSettings.h"

namespace plat::ui {
class Button;
}

class KPFreeTransformSettings : public KPMeshSettings {
 public:
  static constexpr std::array<int32_t, 3> kGridSizes{0, 9, 19};
  static constexpr double kResetWidth = 80;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void selectMode(int64_t row) override;
  // The reset button's action.
  void resetParams();
  const std::shared_ptr<plat::ui::Button>& resetButton() const { return resetButton_; }

 protected:
  KPFreeTransformSettings() = default;
  std::span<const StripMode> stripModes() const override;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void tellHost() const;

  std::shared_ptr<plat::ui::Button> resetButton_;
};
