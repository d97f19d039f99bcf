#pragma once

// The panel of both gradient fills: "Colors", the stop editor over the
// store's gradientColors and gradientPositions (every change repaints the
// ramp and makes it the store's gradientImage); "Opacity", the slider for
// gradientOpacity; "Blend", a strip of the 18 blend modes with thumbnails of
// the current gradient over the layer, selecting gradientBlendMode. The end
// of a touch on the stop bar is a final change reported as changing. A long
// press on a stop (0.6 s) opens its Edit/Delete menu.

#include <memory>
#include <vector>

#include "adjust/KPAdjustPresetStrip.h"
#include "adjust/KPAdjustStopsSettings.h"
#include "core/oZAutorotateHandler.h"

class KPGradientBlendIcons;

class KPLinearGradientSettings : public KPAdjustStopsSettings, public oZAutorotateHandler {
 public:
  enum Category : int64_t { kColors = 0, kOpacity = 1, kBlend = 2 };
  static constexpr double kLongPressDuration = 0.6;
  static constexpr double kVisibleModes = 6.1;

  ~KPLinearGradientSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  Stops stops() const override;
  void changeOrientationTo(int64_t orientation) override;

  // Starts the Blend thumbnails of the current layer afresh.
  void createIcons();
  void updatePreviewInMainThread(int mode);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> blendModeCollectionView() const { return blendStrip_.view(); }
  const std::shared_ptr<KPGradientBlendIcons>& icons() const { return icons_; }

 protected:
  KPLinearGradientSettings();
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void tellTouchEnded() override;
  void rampPainted() override;

 private:
  bool isBlendStrip(const plat::ui::CollectionView& view) const;

  // The editor writes the stops through the pointers stops() hands out.
  mutable std::vector<double> colors_;
  mutable std::vector<double> positions_;
  KPAdjustPresetStrip blendStrip_;
  std::shared_ptr<KPGradientBlendIcons> icons_;
};
