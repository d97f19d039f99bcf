#pragma once

// The "Lights" panel: "Amount" (the strength slider, 0..1 shown as 0..100,
// and, only when the current layer's image has a mask, the check box
// "Alpha") and one strip of light textures per category ("Leak", "Flare",
// "Aurora", "Bokeh"): LL01..LL25, LF01..LF26, AU01..AU25, BK01..BK25, each
// with its icon. Picking a texture stores its category and index and asks
// for a new composite. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjust/KPTurningPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"

class oZCheckButtonView;

class KPLightOverlaySettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  static constexpr int kVisibleItems = 6;
  static constexpr double kCheckWidth = 100;
  static constexpr double kRotationDuration = 0.3;

  ~KPLightOverlaySettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void changeOrientationTo(int64_t orientation) override;
  void settingWillHideWithApply(bool apply) override;

  // "LL03" for strip entry 1 (the leaks), item 2.
  static std::string itemLabel(int64_t entry, int64_t item);
  static std::string iconName(int64_t entry, int64_t item);
  void modifyAlpha(bool checked);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const { return presetStrip_.view(); }
  const std::shared_ptr<oZCheckButtonView>& modifyAlphaCheckButton() const { return modifyAlphaCheckButton_; }

 protected:
  KPLightOverlaySettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  void installAlphaCheck();
  void selectPickedItem();

  KPTurningPresetStrip presetStrip_;
  std::shared_ptr<oZCheckButtonView> modifyAlphaCheckButton_;
  int64_t mLightCatagory = 1;
  int64_t mLightIndex = 0;
};
