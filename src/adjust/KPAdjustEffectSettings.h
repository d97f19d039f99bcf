#pragma once

// The panel of the Effect adjustment (kind 8): "Effect", a strip of
// previews, one per effect number the preset table offers (0, no preset,
// then each number up to 63 whose preset exists), captioned "FX%02d" of the
// number + 1; and "Amount", the slider for the strength. Picking a preview
// stores its effect number; the strip's selection follows the stored number
// and shows none when that preset is not offered.
//
// The previews are rendered once, when the view loads, on the editor state's
// background queue (see KPEffectPreviewRenderer), and fill the strip one by
// one while the user can already pick and drag. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "adjust/KPTurningPresetStrip.h"
#include "core/oZAutorotateHandler.h"
#include "features/KPToolSettings.h"
#include "platform/graphics/Image.h"

class KPEffectPreviewRenderer;
class oZImage;

class KPAdjustEffectSettings : public KPToolSettings, public oZAutorotateHandler {
 public:
  static constexpr int kVisibleItems = 6;
  static constexpr double kPresetStripHeight = KPAdjustPresetStrip::kHeight;
  static constexpr double kRotationDuration = 0.3;

  ~KPAdjustEffectSettings() override;

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;
  void changeOrientationTo(int64_t orientation) override;
  void settingWillHideWithApply(bool apply) override;

  // Effect numbers offered, in strip order.
  static std::vector<int32_t> offeredEffects();
  // Starts rendering the previews afresh.
  void updateIcons();
  void updatePreviewInMainThread(int row, const std::shared_ptr<oZImage>& pixels);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& view, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<plat::ui::CollectionView> presetCollectionView() const { return presetStrip_.view(); }
  const std::vector<int32_t>& effects() const { return effects_; }
  int numValidIcons() const { return numValidIcons_; }
  const std::vector<std::shared_ptr<oZImage>>& iconPixels() const { return mIconPixels; }
  const std::shared_ptr<KPEffectPreviewRenderer>& renderer() const { return renderer_; }

 protected:
  KPAdjustEffectSettings() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

 private:
  // The strip row of the stored effect number, or none.
  std::optional<int64_t> selectedRow() const;
  void selectStoredEffect();

  KPTurningPresetStrip presetStrip_;
  std::vector<int32_t> effects_;
  std::shared_ptr<KPEffectPreviewRenderer> renderer_;
  std::vector<std::optional<plat::graphics::Image>> mIconImages;
  std::vector<std::shared_ptr<oZImage>> mIconPixels;
  int numValidIcons_ = 0;
};
