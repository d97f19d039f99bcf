/*
 * Connects the panel's slider and preset strip to the feature store. The current category decides
 * which of the two is visible and which store value the slider stands for: updateSlider copies
 * from store to slider, updateSettings from slider to store, followed by a render request. Picking
 * a preset stores its index and may change the list of categories. Thumbnails arrive one row at a
 * time through a callback, and cells made later fetch theirs from the icon list.
 */
#include "effects/stylise/KPGlitchSettings.h"

#include <cstdio>

#include "adjust/KPImageRenderCell.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPGlitchFilter.h"
#include "effects/stylise/KPGlitchIcons.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

void requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

}  // namespace

KPGlitchSettings::KPGlitchSettings() : icons_(std::make_shared<KPGlitchIcons>()) {}

KPGlitchSettings::~KPGlitchSettings() = default;

// A name's position is its Category value, so the single "Color" entry sits at 2 and edits colour
// X. The result depends on currentPreset_, which must be set before the names are asked for.
std::optional<std::vector<std::string>> KPGlitchSettings::getSettingNames() {
  if (KPGlitchFilter::isShakeIndex(currentPreset_))
    return std::vector<std::string>{L("Type"), L("Distort"), L("Color X"), L("Color Y")};
  return std::vector<std::string>{L("Type"), L("Distort"), L("Color")};
}

std::string KPGlitchSettings::presetLabel(int64_t row) {
  const char* prefix = "SD";
  long number = long(row + 1);
  // The higher bound is tested first, since VSH rows also pass the shake test below. Row 0 gives
  // SD01, row 3 gives CS03 and row 15 gives 15 - 6 = 9, VSH09.
  if (row >= KPGlitchFilter::kFirstVSH) {
    prefix = "VSH";
    number = long(row - 6);
  } else if (row >= KPGlitchFilter::kFirstShake) {
    prefix = "CS";
    number = long(row);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%s%02ld", prefix, number);
  return text;
}

void KPGlitchSettings::loadView() {
  KPToolSettings::loadView();
  // Needs the base's loadView to have run, because the strip takes over the slider's frame. The
  // two overlap, and updateSlider shows one of them.
  presetStrip_.load(*view(), sliderView()->frame());
}

void KPGlitchSettings::viewDidLoad() {
  // Read before the base's viewDidLoad, so that category names requested from there on fit the
  // stored preset.
  currentPreset_ = int(store()->glitchIndex());
  KPToolSettings::viewDidLoad();
  const auto self = std::static_pointer_cast<KPGlitchSettings>(shared_from_this());
  presetStrip_.attachCells<KPImageRenderCell>(
      self, [](Rect frame) { return ui::View::make<KPImageRenderCell>(frame); }, kVisibleItems, 3);
  const auto appData = oZAppData::getAppData();
  // The aliasing constructor shares ownership with self while pointing at its oZAutorotateHandler
  // base.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  // Cells made later are given this orientation, and changeOrientationTo compares against it.
  mCurrentOrientation = appData->currentOrientation();
  appData->featureSettings()->setPaintBrushShowOutline(true);
  updateSlider();
  createIcons();
}

void KPGlitchSettings::viewDidAppear(bool animated) {
  KPToolSettings::viewDidAppear(animated);
  selectCurrentPreset();
}

void KPGlitchSettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  presetStrip_.fitItems();
}

void KPGlitchSettings::selectCurrentPreset() {
  if (const auto strip = presetCollectionView())
    strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(currentPreset_, 0),
                                                       false, ui::ScrollPositionCenteredHorizontally);
}

// Either view may not exist yet, in which case nothing is changed. Alpha does the switching, so
// both stay in the hierarchy.
void KPGlitchSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  if (!slider || !strip) return;
  const bool type = mCurrentCatagory == kType;
  slider->setAlpha(type ? 0 : 1);
  strip->setAlpha(type ? 1 : 0);
  if (mCurrentCatagory == kDistort) slider->setValue(store()->glitchCoordDistotion());
  if (mCurrentCatagory == kColorX) slider->setValue(store()->kGlitchCoordDistortX());
  if (mCurrentCatagory == kColorY) slider->setValue(store()->kGlitchCoordDistortY());
}

void KPGlitchSettings::updateSettings() {
  const auto slider = sliderView();
  // Under "Type" the slider is hidden and its value belongs to no setting, so nothing is written.
  if (!slider || mCurrentCatagory == kType) return;
  if (mCurrentCatagory == kDistort) store()->setGlitchCoordDistotion(slider->value());
  if (mCurrentCatagory == kColorX) store()->setKGlitchCoordDistortX(slider->value());
  if (mCurrentCatagory == kColorY) store()->setKGlitchCoordDistortY(slider->value());
  requestRender();
}

void KPGlitchSettings::didUpdateSettings() {
  if (mCurrentCatagory == kColorX || mCurrentCatagory == kColorY) requestRender();
}

void KPGlitchSettings::createIcons() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  // A weak reference keeps pending thumbnails from holding the panel alive; once it is gone, the
  // callback does nothing.
  const std::weak_ptr<KPGlitchSettings> weakSelf =
      std::static_pointer_cast<KPGlitchSettings>(shared_from_this());
  icons_->createIcons(layer ? layer->image() : nullptr, [weakSelf](int row, const auto&) {
    if (const auto self = weakSelf.lock()) self->updatePreviewInMainThread(row);
  });
}

// Doesn't switch threads itself, so the caller has to be on the main one. A row without a cell is
// skipped; it gets its icon when collectionViewCellForItemAtIndexPath fills a cell for it.
void KPGlitchSettings::updatePreviewInMainThread(int row) {
  const auto strip = presetCollectionView();
  const auto icon = icons_->iconAt(row);
  if (!strip || !icon) return;
  const auto cell = std::dynamic_pointer_cast<KPImageRenderCell>(
      strip->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(row, 0)));
  if (!cell) return;
  if (const auto picture = icon->getUIImage()) cell->setImage(*picture);
}

void KPGlitchSettings::changeOrientationTo(int64_t orientation) {
  // An unchanged orientation would only start a needless turn of the cells.
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  presetStrip_.turnCellsTo(orientation, kRotationDuration);
}

void KPGlitchSettings::settingWillHideWithApply(bool apply) {
  if (!apply) return;
  // The event carries the bare index, "3" for CS03.
  plat::Analytics::logEvent(
      "tool_glitch", plat::Value::dictionary({{"texture", std::to_string(int(store()->glitchIndex()))}}));
}

int64_t KPGlitchSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  // The panel answers for two collection views, the preset strip and the base's own, so each of
  // these methods first checks which one is asking.
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
  return KPGlitchFilter::kPresetCount;
}

std::shared_ptr<ui::CollectionViewCell> KPGlitchSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  return presetStrip_.cellForItem<KPImageRenderCell>(
      view, indexPath, mCurrentOrientation, [&](KPImageRenderCell& preview) {
        preview.label()->setText(presetLabel(indexPath.item));
        const auto icon = icons_->iconAt(int(indexPath.item));
        const auto picture = icon ? icon->getUIImage() : nullptr;
        // Passing an empty optional clears the image, so that a reused cell doesn't show another
        // preset's thumbnail while its own is pending.
        preview.setImage(picture ? std::optional(*picture) : std::nullopt);
      });
}

void KPGlitchSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                              const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  const int row = int(indexPath.item);
  // Only a move into or out of the shake group changes the category names: 3 to 9 rebuilds them, 0
  // to 9 doesn't, as both have a single "Color".
  if (KPGlitchFilter::isShakeIndex(row) != KPGlitchFilter::isShakeIndex(currentPreset_)) {
    // Has to come before updateOptionsAndSelect, because getSettingNames reads it.
    currentPreset_ = row;
    mCurrentCatagory = kType;
    updateOptionsAndSelect(kType);
    updateSlider();
  }
  currentPreset_ = row;
  // Stored before the render request and the delegate call, so that parameters read from the store
  // in response carry the new index.
  store()->setGlitchIndex(int32_t(row));
  requestRender();
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
