#pragma once

// The panel of the Color Map adjustment (kind 12): "Colors", the stop editor
// (the end of a touch on the bar is reported as changing); "Level", the
// slider for the kind's level; "Presets", a strip of seven ready-made ramps.
// Loading a preset resets the kind and leaves seven stops at k / 6 in the
// preset's colours. The stop editor keeps its selection across categories.

#include <array>

#include "adjust/KPAdjustPresetStrip.h"
#include "adjust/KPAdjustStopsSettings.h"
#include "core/oZColorFunctions.h"

class KPAdjustColorMapSettings : public KPAdjustStopsSettings {
 public:
  // Cells of the strip; the table has one row more, which no cell shows.
  static constexpr int kPresetCount = 7;
  static constexpr int kPresetRows = 8;
  static constexpr int kPresetStops = 7;
  static constexpr double kPresetStripHeight = KPAdjustPresetStrip::kHeight;
  using PresetColors = std::array<oZRGBAColor, kPresetStops>;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  Stops stops() const override;

  void loadPresetForIndex(int index);
  // Preset `index`'s colours (0..kPresetRows - 1) of the stops at 0, 1/6, ..., 1 (alpha 255);
  // `colors` untouched for an index outside the table.
  static void setColorsForIndexColors(int index, PresetColors& colors);
  // The stops loading a preset leaves over an opaque ramp (alpha 1), as the
  // ramp painter takes them; empty for an index outside the table.
  struct PresetStops {
    std::vector<float> colors;
    std::vector<float> positions;
  };
  static PresetStops presetStops(int index);
  // Red, green and blue of stop k; its alpha stays.
  void setColorAtPositionColor(int k, const oZRGBAColor& color);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const { return presetStrip_.view(); }

 protected:
  KPAdjustColorMapSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void tellTouchEnded() override;
  // Before a preset replaces the stops.
  virtual void willLoadPreset();

 private:
  bool isPresetStrip(const plat::ui::CollectionView& view) const;

  KPAdjustPresetStrip presetStrip_;
};
