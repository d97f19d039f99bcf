/*
 * Offers the effect presets as a strip of rendered previews and the strength as a slider lying on
 * the same spot, with alpha choosing between them. effects_ ties the parts together: strip rows,
 * captions, picks and renderer rows are positions in it, so viewDidLoad() fills it before
 * attaching the cells. updateIcons() sends a snapshot to a renderer on the background queue, and
 * updatePreviewInMainThread() collects the results in row order. A cell gets its picture there if
 * it exists already, otherwise when it is built.
 */
#include "adjust/KPAdjustEffectSettings.h"

#include <algorithm>
#include <cstdio>

#include "adjust/KPEffectPreviewRenderer.h"
#include "adjust/KPImageRenderCell.h"
#include "adjust/KPLayerAdjustEffect.h"
#include "adjust/oZCurveDB.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayerStack.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::Size;
namespace ui = plat::ui;

namespace {

enum Category : int64_t { kEffect = 0, kAmount = 1 };

// The strip stops before the last preset.
constexpr int32_t kLastOffered = oZCurveDB::kNumberOfCurves - 1;

std::string caption(int32_t effect) {
  char text[16];
  std::snprintf(text, sizeof text, "FX%02d", int(effect) + 1);
  return text;
}

}  // namespace

KPAdjustEffectSettings::~KPAdjustEffectSettings() {
  if (renderer_) renderer_->stop();
}

// Previews of a panel that has gone are never shown.
void KPAdjustEffectSettings::settingWillHideWithApply(bool) {
  if (renderer_) renderer_->stop();
}

std::vector<int32_t> KPAdjustEffectSettings::offeredEffects() {
  // Effect 0 needs no preset, so it is offered even without a database. Effect n lives at database
  // index n - 1; if index 1 is empty the list runs 0, 1, 3 and row 2 means effect 3.
  std::vector<int32_t> effects{0};
  const auto database = oZCurveDB::getCurveDB();
  for (int32_t effect = 1; database && effect <= kLastOffered; ++effect)
    if (database->getMappingForIndex(effect - 1)) effects.push_back(effect);
  return effects;
}

std::optional<std::vector<std::string>> KPAdjustEffectSettings::getSettingNames() {
  return std::vector<std::string>{L("Effect"), L("Amount")};
}

void KPAdjustEffectSettings::loadView() {
  KPToolSettings::loadView();
  presetStrip_.load(*view(), sliderView()->frame());
}

void KPAdjustEffectSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  effects_ = offeredEffects();
  const auto strip = presetCollectionView();
  const auto self = std::static_pointer_cast<KPAdjustEffectSettings>(shared_from_this());
  presetStrip_.attachCells<KPImageRenderCell>(
      self, [](Rect frame) { return ui::View::make<KPImageRenderCell>(frame); }, kVisibleItems, 3);
  sliderView()->setAlpha(0);
  strip->setAlpha(1);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
  appData->featureSettings()->setPaintBrushShowOutline(true);
  updateIcons();
  updateSlider();
}

void KPAdjustEffectSettings::viewDidAppear(bool animated) {
  KPToolSettings::viewDidAppear(animated);
  if (const auto* kind = dynamic_cast<const KPLayerAdjustEffect*>(adjust().get()))
    sliderView()->setValue(float(kind->effectStrength));
  selectStoredEffect();
}

void KPAdjustEffectSettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  presetStrip_.fitItems();
}

std::optional<int64_t> KPAdjustEffectSettings::selectedRow() const {
  const auto* kind = dynamic_cast<const KPLayerAdjustEffect*>(adjust().get());
  if (!kind) return std::nullopt;
  // Looks for the effect number, not the row: with effects_ 0, 1, 3 a stored 3 gives row 2 and a
  // stored 2 gives none.
  const auto found = std::find(effects_.begin(), effects_.end(), kind->effectIndex);
  if (found == effects_.end()) return std::nullopt;
  return int64_t(found - effects_.begin());
}

void KPAdjustEffectSettings::selectStoredEffect() {
  const auto strip = presetCollectionView();
  if (!strip) return;
  const auto row = selectedRow();
  if (!row) {
    // Otherwise the strip could go on marking an effect that is not the stored one.
    for (const auto& path : strip->indexPathsForSelectedItems())
      strip->deselectItemAtIndexPathAnimated(path, false);
    return;
  }
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(*row, 0), false,
                                                     ui::ScrollPositionCenteredHorizontally);
}

void KPAdjustEffectSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  if (!slider || !strip) return;
  const bool amount = mCurrentCatagory == kAmount;
  slider->setAlpha(amount ? 1 : 0);
  strip->setAlpha(amount ? 0 : 1);
  if (!amount) {
    selectStoredEffect();
  } else if (const auto* kind = dynamic_cast<const KPLayerAdjustEffect*>(adjust().get())) {
    slider->setValue(float(kind->effectStrength));
  }
}

void KPAdjustEffectSettings::updateSettings() {
  auto* kind = dynamic_cast<KPLayerAdjustEffect*>(adjust().get());
  // Written only while Amount is open, so the hidden slider cannot overwrite the stored strength.
  if (const auto slider = sliderView(); kind && slider && mCurrentCatagory == kAmount)
    kind->effectStrength = double(slider->value());
}

void KPAdjustEffectSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  presetStrip_.turnCellsTo(orientation, kRotationDuration);
}

// ---- Previews

void KPAdjustEffectSettings::updateIcons() {
  // The earlier run is stopped before its renderer is replaced, and it stays stopped if no
  // snapshot can be taken.
  if (renderer_) renderer_->stop();
  const auto appData = oZAppData::getAppData();
  auto snapshot = KPEffectPreviewRenderer::takeSnapshot(*appData->getLayerStack(), appData->isNegativeMask());
  if (!snapshot) return;
  renderer_ = std::make_shared<KPEffectPreviewRenderer>();
  // A weak reference, so a running render does not keep a closed panel alive; results that come
  // after it is gone are dropped.
  std::weak_ptr<KPAdjustEffectSettings> weakSelf =
      std::static_pointer_cast<KPAdjustEffectSettings>(shared_from_this());
  renderer_->startOnQueue(std::move(*snapshot), effects_, appData->backgroundQueue(),
                          [weakSelf](int row, const std::shared_ptr<oZImage>& pixels) {
                            if (const auto self = weakSelf.lock())
                              self->updatePreviewInMainThread(row, pixels);
                          });
}

void KPAdjustEffectSettings::updatePreviewInMainThread(int row, const std::shared_ptr<oZImage>& pixels) {
  // Row 0 marks a new run and throws away the previews of the one before.
  if (row == 0) {
    numValidIcons_ = 0;
    mIconImages.clear();
    mIconPixels.clear();
  }
  // The lists grow by push_back, so a row must equal the count so far: after rows 0, 1 and 2 only
  // 3 continues the run. A 5 would land at index 3 and show under the wrong effect, so it is
  // reported and dropped.
  if (row != numValidIcons_) {
    plat::reportInvariant("KPAdjustEffectSettings::updatePreviewInMainThread", "preview {} arrived after {}",
                          row, numValidIcons_);
    return;
  }
  // Missing pixels still take a slot with an empty image, which keeps the later rows at their own
  // index.
  std::optional<plat::graphics::Image> image;
  if (pixels)
    if (const auto picture = pixels->getUIImage()) image = *picture;
  mIconPixels.push_back(pixels);
  mIconImages.push_back(std::move(image));
  ++numValidIcons_;
  const auto strip = presetCollectionView();
  if (!strip) return;
  // A row with no cell at the moment needs nothing here, as the cell takes the stored image when
  // it is built.
  if (const auto cell = std::dynamic_pointer_cast<KPImageRenderCell>(
          strip->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(row, 0))))
    cell->setImage(mIconImages.back());
}

// ---- Strips

int64_t KPAdjustEffectSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view,
                                                                     int64_t section) {
  // Calls for a view other than the preset strip belong to the base class; the three strip methods
  // below all sort them this way.
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
  return int64_t(effects_.size());
}

std::shared_ptr<ui::CollectionViewCell> KPAdjustEffectSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  return presetStrip_.cellForItem<KPImageRenderCell>(
      view, indexPath, mCurrentOrientation, [&](KPImageRenderCell& preview) {
        const auto row = size_t(indexPath.item);
        // Captions follow the effect number, so an absent preset leaves a gap instead of
        // renumbering the ones after it.
        if (row < effects_.size()) preview.label()->setText(caption(effects_[row]));
        // Rows still waiting for their preview are cleared explicitly, because a reused cell could
        // otherwise show another row's picture.
        preview.setImage(int(row) < numValidIcons_ ? mIconImages[row] : std::nullopt);
      });
}

void KPAdjustEffectSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                    const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  auto* kind = dynamic_cast<KPLayerAdjustEffect*>(adjust().get());
  // A negative item turns into a huge size_t, so the one comparison below rejects both ends.
  const auto row = size_t(indexPath.item);
  if (!kind || row >= effects_.size()) return;
  kind->effectIndex = effects_[row];
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
