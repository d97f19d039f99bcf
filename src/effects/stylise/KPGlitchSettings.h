#pragma once

// The glitch panel: "Type", a strip of the sixteen presets (SD01, CS01..CS06,
// VSH01..VSH09) with thumbnails of the layer under each; "Distort"; then
// "Color X" and "Color Y" for the shake presets, else one "Color" slider
// (colour X). Picking a preset of the other group rebuilds the categories
// with "Type" selected. Applying logs "tool_glitch" with the preset index.
// Main thread only, besides the thumbnails (KPGlitchIcons).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjust/KPTurningPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"

class KPGlitchIcons;

class KPGlitchSettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  enum Category : int64_t { kType = 0, kDistort = 1, kColorX = 2, kColorY = 3 };
  static constexpr int kVisibleItems = 6;
  static constexpr double kRotationDuration = 0.3;

  ~KPGlitchSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void didUpdateSettings() override;
  void changeOrientationTo(int64_t orientation) override;
  void settingWillHideWithApply(bool apply) override;

  // "SD01", "CS03", "VSH09".
  static std::string presetLabel(int64_t row);
  void createIcons();
  void updatePreviewInMainThread(int row);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const { return presetStrip_.view(); }
  const std::shared_ptr<KPGlitchIcons>& icons() const { return icons_; }
  int currentPreset() const { return currentPreset_; }

 protected:
  KPGlitchSettings();
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

 private:
  void selectCurrentPreset();

  KPTurningPresetStrip presetStrip_;
  std::shared_ptr<KPGlitchIcons> icons_;
  int currentPreset_ = 0;
};
