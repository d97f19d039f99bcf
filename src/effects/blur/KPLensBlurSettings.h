#pragma once

// Lens blur's panel: "Bokeh" (a strip of the 22 apertures, S1 ... S22, in
// the slider's place), "Blur" (the aperture size), "Lights" (the Gaussian,
// shown inverted), "Image" (subject or surroundings) and "Shape" (the focus
// shape). Slider changes apply on release, under the "Running..." cover
// until the pass is done. Releasing the panel resets the store's lens blur
// group.

#include <memory>

#include "adjust/KPTurningPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "effects/blur/KPBlurSubjectSettings.h"

class KPLensBlurSettings : public KPBlurSubjectSettings, public oZAutorotateHandler {
 public:
  enum Category : int64_t { kBokeh = 0, kBlur = 1, kLights = 2, kImage = 3, kShape = 4 };
  static constexpr int kVisibleItems = 6;
  static constexpr double kRotationDuration = 0.3;

  ~KPLensBlurSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  bool isSliderContinousForSection(int64_t) override { return false; }
  bool showWaitCursorForSection(int64_t) override { return true; }
  void changeOrientationTo(int64_t orientation) override;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const { return presetStrip_.view(); }
  const std::shared_ptr<oZSegmentedControl>& shapeSegment() const { return shapeSegment_; }
  int currentPreset() const { return mCurrentPreset; }

 protected:
  KPLensBlurSettings() : KPBlurSubjectSettings("lensBlurIsForeground") {}
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  KPTurningPresetStrip presetStrip_;
  std::shared_ptr<oZSegmentedControl> shapeSegment_;
  int mCurrentPreset = 0;
};
