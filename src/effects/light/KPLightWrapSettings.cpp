/*
 * Runs a panel of four tabs in which three share one slider and the fourth shows a strip of blend
 * modes in the slider's place. The settings store holds the values: changing tab reads from it,
 * and moving the slider or picking a mode writes to it. Opening the blend tab also starts a
 * thumbnail run, whose callback returns a mode index, and the picture is then fetched from the
 * current icon set. That set is created with the panel and replaced when the panel hides.
 */
#include "effects/light/KPLightWrapSettings.h"

#include "adjust/KPImageRenderCell.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/oZBlendInfo.h"
#include "effects/light/KPLightWrapBlendIcons.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

// Looked up on each call, so the panel keeps no store pointer of its own.
std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPLightWrapSettings::KPLightWrapSettings() : icons_(std::make_shared<KPLightWrapBlendIcons>()) {}

KPLightWrapSettings::~KPLightWrapSettings() = default;

// The order has to match the Tab values, since the current tab's index is compared with them:
// "Blend" is fourth and kBlend is 3.
std::optional<std::vector<std::string>> KPLightWrapSettings::getSettingNames() {
  return std::vector<std::string>{L("Spread"), L("Opacity"), L("Ambience"), L("Blend")};
}

// The base class runs first because the strip needs its view and its slider's frame. Both controls
// then occupy the same place, and updateSlider picks one through alpha.
void KPLightWrapSettings::loadView() {
  KPToolSettings::loadView();
  blendStrip_.load(*view(), sliderView()->frame());
}

void KPLightWrapSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  // Needs a panel already owned by a shared_ptr, which is why this wiring sits here and not in the
  // constructor.
  const auto self = std::static_pointer_cast<KPLightWrapSettings>(shared_from_this());
  blendStrip_.attach(
      self, [](Rect frame) { return ui::View::make<KPImageRenderCell>(frame); },
      KPImageRenderCell::kReuseIdentifier);
  // Dividing by 6.1 leaves part of a seventh item in view: a strip 610 wide gets items 100 wide.
  blendStrip_.setLayout(blendModeCollectionView()->bounds().size.width / kItemsAcross, 1);
  blendModeCollectionView()->setAlpha(0);
  const auto appData = oZAppData::getAppData();
  // The pointer shares ownership with the panel but points at its rotation-handler base.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  // Set before updateSlider, so that cells built from then on start with the right rotation.
  mCurrentOrientation = appData->currentOrientation();
  updateSlider();
}

// The width set in viewDidLoad fits the bounds of that moment, so each layout pass computes it
// again.
void KPLightWrapSettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  if (const auto strip = blendModeCollectionView())
    blendStrip_.setItemWidth(view()->bounds().size.width / kItemsAcross);
}

void KPLightWrapSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = blendModeCollectionView();
  if (!slider || !strip) return;
  if (mCurrentCatagory == kBlend) {
    slider->setAlpha(0);
    strip->setAlpha(1);
    strip->reloadData();
    strip->selectItemAtIndexPathAnimatedScrollPosition(
        ui::IndexPath::forItemInSection(store()->lightWrapBlendMode(), 0), false, ui::ScrollPositionNone);
    createIcons();
    return;
  }
  slider->setAlpha(1);
  strip->setAlpha(0);
  // The slider works in 0 to 1 on these three tabs. Thickness is stored a hundred times larger, so
  // a stored 40 puts the slider at 0.4.
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  const auto settings = store();
  slider->setValue(mCurrentCatagory == kSpread    ? settings->lightWrapThickness() / 100
                   : mCurrentCatagory == kOpacity ? settings->lightWrapOpacity()
                                                  : settings->lightWrapAmbience());
}

// The reverse of updateSlider: on the spread tab 0.4 is stored as 40. Each tab writes its own
// value, and on the blend tab no condition matches, so nothing is overwritten by the hidden
// slider.
void KPLightWrapSettings::updateSettings() {
  const auto slider = sliderView();
  if (!slider) return;
  const auto settings = store();
  if (mCurrentCatagory == kSpread) settings->setLightWrapThickness(slider->value() * 100);
  if (mCurrentCatagory == kOpacity) settings->setLightWrapOpacity(slider->value());
  if (mCurrentCatagory == kAmbience) settings->setLightWrapAmbience(slider->value());
}

void KPLightWrapSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Recorded before the strip is checked, because cells dequeued later take their rotation from
  // this field; the animation below reaches just the visible ones.
  mCurrentOrientation = orientation;
  const auto strip = blendModeCollectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kRotationDuration, [strip, orientation] {
    for (const auto& cell : strip->visibleCells())
      if (const auto preview = std::dynamic_pointer_cast<KPImageRenderCell>(cell))
        preview->setOrientation(orientation);
  });
}

// Thumbnails of a panel that has gone are never shown.
void KPLightWrapSettings::settingWillHideWithApply(bool) {
  // Replaced rather than reset to null, because the other methods use icons_ without a check.
  icons_ = std::make_shared<KPLightWrapBlendIcons>();
}

void KPLightWrapSettings::createIcons() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer) return;
  // A weak pointer, so a running thumbnail job does not keep a closed panel alive; a callback that
  // arrives after that does nothing.
  const std::weak_ptr<KPLightWrapSettings> weak =
      std::static_pointer_cast<KPLightWrapSettings>(shared_from_this());
  icons_->createLightWrapIcons(layer->image(), [weak](int mode, const std::shared_ptr<oZImage>&) {
    if (const auto panel = weak.lock()) panel->updatePreviewInMainThread(mode);
  });
  if (const auto strip = blendModeCollectionView()) strip->reloadData();
}

// Does no thread switch itself, so the caller must already be on the main thread. The index is
// checked against the current icon set, since that may have been replaced after the callback's run
// began. If there is no cell for the mode, nothing is lost: the picture is set when the cell is
// next built.
void KPLightWrapSettings::updatePreviewInMainThread(int mode) {
  const auto strip = blendModeCollectionView();
  if (!strip || mode >= icons_->numValidIcons()) return;
  const auto cell = std::dynamic_pointer_cast<KPImageRenderCell>(
      strip->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(mode, 0)));
  const auto icon = icons_->iconAt(mode);
  const auto picture = icon ? icon->getUIImage() : nullptr;
  if (cell && picture) cell->setImage(*picture);
}

// The base class serves a collection view through the same callbacks, so identity decides which of
// the two is asking.
bool KPLightWrapSettings::isBlendStrip(const ui::CollectionView& view) const {
  return blendModeCollectionView().get() == &view;
}

int64_t KPLightWrapSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  if (!isBlendStrip(view)) return KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
  return KPBlendFunctionLibrary::kModeCount;
}

std::shared_ptr<ui::CollectionViewCell> KPLightWrapSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!isBlendStrip(view)) return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPImageRenderCell::kReuseIdentifier, indexPath);
  if (const auto preview = std::dynamic_pointer_cast<KPImageRenderCell>(cell)) {
    const int mode = int(indexPath.item);
    preview->label()->setText(oZBlendModeDisplayName(mode));
    const auto icon = mode < icons_->numValidIcons() ? icons_->iconAt(mode) : nullptr;
    const auto picture = icon ? icon->getUIImage() : nullptr;
    // A reused cell may still show another mode's picture, so a missing icon clears it explicitly.
    preview->setImage(picture ? std::optional(*picture) : std::nullopt);
    preview->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void KPLightWrapSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& indexPath) {
  if (!isBlendStrip(view)) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  // The mode is stored before the delegate is told, so a render it requests reads the new one.
  store()->setLightWrapBlendMode(int32_t(indexPath.item));
  store()->setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
