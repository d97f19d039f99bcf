/*
 * Adds a grid-size strip and a Reset button to the mesh panel. Both work the same way: the choice
 * is written to the feature settings store, then tellHost signals the delegate that something
 * changed. The signal carries no values, so the store has to be written first.
 */
#include "effects/blur/KPFreeTransformSettings.h"

#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"

namespace ui = plat::ui;

namespace {

// Entry k names the size at kGridSizes[k], because selectMode uses the strip's row as an index
// into that table. Reorder both together.
constexpr std::array<KPMeshSettings::StripMode, KPFreeTransformSettings::kGridSizes.size()> kGridModes{
    {{"No Grid", "gridNone"}, {"Coarse", "gridCoarse"}, {"Refine", "gridRefine"}}};

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

std::optional<std::vector<std::string>> KPFreeTransformSettings::getSettingNames() {
  return std::vector<std::string>{L("Transform")};
}

std::span<const KPMeshSettings::StripMode> KPFreeTransformSettings::stripModes() const {
  return kGridModes;
}

void KPFreeTransformSettings::loadView() {
  KPMeshSettings::loadView();
  // Without a collection view the row is empty, and the button gets its width but no height.
  const plat::Rect row = collectionView() ? collectionView()->frame() : plat::Rect{};
  // At the left of the title row: the classic editor's layer button floats
  // over its right end.
  resetButton_ = ui::View::make<ui::Button>(
      ui::ButtonType::Custom, plat::Rect{row.origin.x, row.origin.y, kResetWidth, row.size.height});
  // The flexible right margin keeps the button at the left edge when the panel changes width.
  resetButton_->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  resetButton_->setTitleForState(L("Reset"), ui::ControlStateNormal);
  resetButton_->setTitleColorForState(plat::graphics::Color::white(), ui::ControlStateNormal);
  resetButton_->setAccessibilityIdentifier("resetButton");
  view()->addSubview(resetButton_);
}

void KPFreeTransformSettings::viewDidLoad() {
  KPMeshSettings::viewDidLoad();
  // The controller holds the button and the button holds this handler, so a strong pointer here
  // would form a cycle and keep both alive. shared_from_this also needs an existing shared owner,
  // so this cannot move into the constructor.
  const std::weak_ptr<KPFreeTransformSettings> weak =
      std::static_pointer_cast<KPFreeTransformSettings>(shared_from_this());
  resetButton_->addTargetActionForControlEvents(
      this,
      [weak](ui::Control&) {
        if (const auto self = weak.lock()) self->resetParams();
      },
      ui::ControlEventTouchUpInside);
}

void KPFreeTransformSettings::selectMode(int64_t row) {
  // A row outside the table is ignored, leaving the stored size alone and the host untold.
  if (row < 0 || size_t(row) >= kGridSizes.size()) return;
  store()->setFreeTransformGridSize(kGridSizes[size_t(row)]);
  tellHost();
}

void KPFreeTransformSettings::resetParams() {
  const auto settings = store();
  // Both flags go up before the host is told, so it finds the reset already marked as a final
  // change.
  settings->setFinalChange(true);
  settings->setFreeTransformReset(true);
  tellHost();
}

void KPFreeTransformSettings::tellHost() const {
  // Without a delegate nothing is signalled, though the values stay in the store.
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
