#pragma once

// The light wrap's panel: "Spread" (0..1 shown as 0..100, stored as
// thickness = value x 100, written on release behind the "Running..." cover,
// since a new spread repeats the erosion and the band blur), "Opacity",
// "Ambience" (continuous) and "Blend", a strip of the 18 blend modes with
// thumbnails rendered afresh each time the tab is shown. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjust/KPAdjustPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"

class KPLightWrapBlendIcons;
class oZImage;

class KPLightWrapSettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  enum Tab : int64_t { kSpread = 0, kOpacity = 1, kAmbience = 2, kBlend = 3 };
  static constexpr double kItemsAcross = 6.1;
  static constexpr double kRotationDuration = 0.3;

  ~KPLightWrapSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  bool isSliderContinousForSection(int64_t section) override { return section != kSpread; }
  bool showWaitCursorForSection(int64_t section) override { return section == kSpread; }
  void changeOrientationTo(int64_t orientation) override;
  void settingWillHideWithApply(bool apply) override;

  // Starts a new thumbnail run from an empty strip.
  void createIcons();
  void updatePreviewInMainThread(int mode);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> blendModeCollectionView() const { return blendStrip_.view(); }
  const std::shared_ptr<KPLightWrapBlendIcons>& icons() const { return icons_; }

 protected:
  KPLightWrapSettings();
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  bool isBlendStrip(const plat::ui::CollectionView& view) const;

  KPAdjustPresetStrip blendStrip_;
  std::shared_ptr<KPLightWrapBlendIcons> icons_;
};
