#pragma once

// Warp's panel: the title "Warp" and, in the slider's row, a strip of three
// modes written into the store: "Coarse" (refine, radius 150), "Refine"
// (refine, radius 75) and "Restore" (restore, radius kept). Row 0 is chosen
// when the panel loads; the view reads the store at its next touch, so the
// panel tells its host nothing. Panels built on it name their own modes and
// what choosing one does.

#include <memory>
#include <span>

#include "adjust/KPAdjustPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"

class KPMeshSettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  // One cell of the mode strip: its label and its template icon.
  struct StripMode {
    const char* name;
    const char* image;
  };
  static constexpr int64_t kModeCount = 3;
  static constexpr double kVisibleModes = 6.1;
  static constexpr double kOrientationDuration = 0.3;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void changeOrientationTo(int64_t orientation) override;
  // The mode row's store values, as a tap on it sets them.
  virtual void selectMode(int64_t row);
  std::shared_ptr<plat::ui::CollectionView> toolCollectionView() const { return modeStrip_.view(); }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPMeshSettings() = default;
  virtual std::span<const StripMode> stripModes() const;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  bool isModeStrip(const plat::ui::CollectionView& view) const;

  KPAdjustPresetStrip modeStrip_;
};
