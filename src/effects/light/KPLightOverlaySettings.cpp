/*
 * Runs a panel whose entry 0 is a strength slider and whose entries 1 to 4 show a strip of texture
 * thumbnails. Both controls are built for the same place when the view loads, and updateSlider
 * swaps them by alpha according to the current entry. A pick is kept twice: in the panel's own
 * fields, with categories counted from 1 so that the strip can mark it, and in the shared settings
 * store, with categories counted from 0. Picks and the check box write to the store first and then
 * tell the delegate. Destroying the panel resets the stored values.
 */
#include "effects/light/KPLightOverlaySettings.h"

#include <array>
#include <cstdio>

#include "adjust/KPImageRenderCell.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPLightOverlayFilter.h"
#include "effects/light/KPLightTextureResources.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

// Position of the slider's entry in getSettingNames. The texture categories follow it at 1 to 4,
// so their array index is the entry minus 1.
constexpr int64_t kAmount = 0;
// Both prefix tables follow the order of getSettingNames without its first name. A new category
// needs a prefix in each table and a name in that list.
constexpr std::array<const char*, 4> kLabelPrefix = {"LL", "LF", "AU", "BK"};
constexpr std::array<const char*, 4> kIconPrefix = {"lightLeakIcon", "lensFlareIcon", "northLightIcon",
                                                    "lightBokehIcon"};

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// Accepts 1 to 4. The slider's entry 0 and anything past the last prefix fail, which keeps entry -
// 1 a valid index in the label and icon lookups.
bool validEntry(int64_t entry) {
  return entry >= 1 && entry <= int64_t(kLabelPrefix.size());
}

// Gives an empty optional when the bundle has no such jpg or it cannot be opened, and the cell's
// setImage then receives that empty value.
std::optional<plat::graphics::Image> iconImage(const std::string& name) {
  const auto path = plat::Bundle::pathForResource(name, "jpg", KPLightTextureResources::kBuiltInFolder);
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  return source ? source->createUprightImage() : std::nullopt;
}

}  // namespace

KPLightOverlaySettings::~KPLightOverlaySettings() {
  // The null test lets the panel outlive the app data.
  if (const auto app = oZAppData::getAppData()) app->featureSettings()->resetLightOverlay();
}

std::optional<std::vector<std::string>> KPLightOverlaySettings::getSettingNames() {
  return std::vector<std::string>{L("Amount"), L("Leak"), L("Flare"), L("Aurora"), L("Bokeh")};
}

// Numbers start at 1 and are padded to two digits: entry 2, item 0 gives LF01, and entry 4, item
// 11 gives BK12. An entry without textures gives an empty string.
std::string KPLightOverlaySettings::itemLabel(int64_t entry, int64_t item) {
  if (!validEntry(entry)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%s%02ld", kLabelPrefix[size_t(entry - 1)], long(item + 1));
  return text;
}

// Unlike the label, the number is not padded: entry 1, item 2 gives lightLeakIcon3, and the
// bundled files must be named to match.
std::string KPLightOverlaySettings::iconName(int64_t entry, int64_t item) {
  if (!validEntry(entry)) return {};
  return kIconPrefix[size_t(entry - 1)] + std::to_string(item + 1);
}

void KPLightOverlaySettings::loadView() {
  KPToolSettings::loadView();
  // The strip is given the slider's frame while that is still full width; installAlphaCheck may
  // narrow the slider later, in viewDidLoad.
  presetStrip_.load(*view(), sliderView()->frame());
}

void KPLightOverlaySettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  const auto strip = presetCollectionView();
  const auto self = std::static_pointer_cast<KPLightOverlaySettings>(shared_from_this());
  presetStrip_.attachCells<KPImageRenderCell>(
      self, [](Rect frame) { return ui::View::make<KPImageRenderCell>(frame); }, kVisibleItems, 3);
  sliderView()->setAlpha(1);
  strip->setAlpha(0);
  installAlphaCheck();
  const auto appData = oZAppData::getAppData();
  // This pointer shares the panel's ownership count but points at its oZAutorotateHandler base. A
  // separately made shared_ptr would have its own count and delete the panel a second time.
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
  appData->featureSettings()->setPaintBrushShowOutline(true);
  // Comes after installAlphaCheck because it also sets the alpha of the check box, which does not
  // exist before.
  updateSlider();
}

void KPLightOverlaySettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  presetStrip_.fitItems();
}

// Shortens the slider to make room for the check box. Without a layer image that has a mask it
// does nothing, and modifyAlphaCheckButton_ stays null, which updateSlider allows for. It works
// from the slider's present frame, so a second call would shrink the slider again.
void KPLightOverlaySettings::installAlphaCheck() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  if (!layer || !layer->image() || !oZUtility::imageHasMask(layer->image())) return;
  const auto slider = sliderView();
  const double width = view()->bounds().size.width;
  Rect frame = slider->frame();
  // The margin m is half of what the slider leaves free. In a view 400 wide with the slider at 20
  // and 360 wide, m is 20, the check box starts at 260, and the slider shrinks to 220, ending at
  // 240 with one margin between them.
  const double m = (width - frame.size.width) / 2;
  const double x = width - kCheckWidth - 2 * m;
  frame.size.width = x - m - frame.origin.x;
  slider->setFrame(frame);
  modifyAlphaCheckButton_ =
      ui::View::make<oZCheckButtonView>(Rect{x, frame.origin.y, kCheckWidth, frame.size.height});
  modifyAlphaCheckButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  // The closure holds the panel weakly, so it does not keep the panel alive, and a tap that
  // arrives after the panel is gone does nothing.
  const std::weak_ptr<KPLightOverlaySettings> weak =
      std::static_pointer_cast<KPLightOverlaySettings>(shared_from_this());
  modifyAlphaCheckButton_->setCheckButtonNameCallbackHandler(
      L("Alpha"),
      [weak](oZCheckButtonView& button) {
        if (const auto panel = weak.lock()) panel->modifyAlpha(button.checked());
      },
      shared_from_this());
  // The choice is stored as a float, 1 or 0, so any positive value counts as checked.
  modifyAlphaCheckButton_->setChecked(store()->lightOverlayModifyAlpha() > 0);
  view()->addSubview(modifyAlphaCheckButton_);
}

void KPLightOverlaySettings::modifyAlpha(bool checked) {
  store()->setLightOverlayModifyAlpha(checked ? 1.0f : 0.0f);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}

// Marks the picked texture only while its own category is on show. With LF03 picked, changing to
// Aurora clears the mark because 3 differs from 2; going back to Flare selects item 2 again and
// centres it. The slider's entry 0 never equals mLightCatagory, which is at least 1.
void KPLightOverlaySettings::selectPickedItem() {
  const auto strip = presetCollectionView();
  if (!strip) return;
  if (mCurrentCatagory != mLightCatagory) {
    for (const auto& path : strip->indexPathsForSelectedItems())
      strip->deselectItemAtIndexPathAnimated(path, false);
    return;
  }
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(mLightIndex, 0), false,
                                                     ui::ScrollPositionCenteredHorizontally);
}

// Shows the controls of the current entry: the slider and check box for entry 0, otherwise the
// strip. The slider is filled from the store each time it is shown, and the strip is reloaded
// because its items depend on the category.
void KPLightOverlaySettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  if (!slider || !strip) return;
  const bool amount = mCurrentCatagory == kAmount;
  slider->setAlpha(amount ? 1 : 0);
  if (modifyAlphaCheckButton_) modifyAlphaCheckButton_->setAlpha(amount ? 1 : 0);
  strip->setAlpha(amount ? 0 : 1);
  if (amount) {
    slider->setValue(store()->lightOverlayAmount());
  } else {
    strip->reloadData();
  }
  // Follows the reload, so that the mark is set on the new category's items.
  selectPickedItem();
}

// Writes the amount only while the slider is the current entry, so a hidden slider cannot
// overwrite the stored value.
void KPLightOverlaySettings::updateSettings() {
  if (const auto slider = sliderView(); slider && mCurrentCatagory == kAmount)
    store()->setLightOverlayAmount(slider->value());
}

void KPLightOverlaySettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored as well as passed on, because cells requested later are set up with this value.
  mCurrentOrientation = orientation;
  presetStrip_.turnCellsTo(orientation, kRotationDuration);
}

// Logs a result only when it is applied. Both numbers come from the store and count from 0, so
// LF03 is reported as 1_2.
void KPLightOverlaySettings::settingWillHideWithApply(bool apply) {
  if (!apply) return;
  char texture[40];
  std::snprintf(texture, sizeof texture, "%d_%d", int(store()->lightOverlayCatagory()),
                int(store()->lightOverlayIndex()));
  plat::Analytics::logEvent("tool_light_overlay",
                            plat::Value::dictionary({{"texture", std::string(texture)}}));
}

int64_t KPLightOverlaySettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view,
                                                                     int64_t section) {
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
  // The filter counts categories from 0, hence the minus 1. Entry 0 has no textures and gives an
  // empty strip.
  return validEntry(mCurrentCatagory) ? KPLightOverlayFilter::textureCount(int(mCurrentCatagory - 1)) : 0;
}

std::shared_ptr<ui::CollectionViewCell> KPLightOverlaySettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  return presetStrip_.cellForItem<KPImageRenderCell>(
      view, indexPath, mCurrentOrientation, [&](KPImageRenderCell& preview) {
        preview.label()->setText(itemLabel(mCurrentCatagory, indexPath.item));
        preview.setImage(iconImage(iconName(mCurrentCatagory, indexPath.item)));
      });
}

void KPLightOverlaySettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                    const ui::IndexPath& indexPath) {
  if (!presetStrip_.shows(view)) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  // Stops entry 0 from being stored as category -1.
  if (!validEntry(mCurrentCatagory)) return;
  // The panel keeps the entry as it is, and the store gets one less. Tapping the third flare sets
  // mLightCatagory to 2 and mLightIndex to 2, while the store receives category 1 and index 2.
  mLightCatagory = mCurrentCatagory;
  mLightIndex = indexPath.item;
  store()->setLightOverlayCatagory(int32_t(mCurrentCatagory - 1));
  store()->setLightOverlayIndex(int32_t(mLightIndex));
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
