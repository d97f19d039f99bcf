/*
 * Edits a colour ramp held in two lists of the KPLayerAdjustColorMap: colors, with four numbers a
 * stop, and positions, with the inner stops only. stops() hands out pointers to both lists, or an
 * empty Stops for another kind, and the preset code rewrites the ramp through them.
 * mCurrentCatagory decides which of the three controls shows and whether the slider's value is
 * taken. The object answers for two collection views, so the callbacks ask isPresetStrip first and
 * pass the other view on to the base class.
 */
#include "adjust/KPAdjustColorMapSettings.h"

#include <cstdio>

#include "adjust/KPLayerAdjustColorMap.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::Size;
namespace ui = plat::ui;

namespace {

// The values follow the order of the titles in getSettingNames, since mCurrentCatagory is compared
// with them.
enum Category : int64_t { kColors = 0, kLevel = 1, kPresets = 2 };

// The view's width is divided by this to get a cell's width, so a view 350 wide has cells of 50.
constexpr int kVisiblePresets = 7;

using Rgb = std::array<uint8_t, 3>;
// Colours of the stops at 0, 1/6, ..., 1 of each preset.
constexpr std::array<std::array<Rgb, KPAdjustColorMapSettings::kPresetStops>,
                     KPAdjustColorMapSettings::kPresetRows>
    kPresetTable{{
        {{{0, 0, 0}, {0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 255, 255}}},
        {{{255, 255, 255},
          {254, 201, 152},
          {251, 179, 112},
          {237, 133, 60},
          {200, 74, 19},
          {129, 27, 13},
          {0, 0, 0}}},
        {{{59, 1, 147},
          {90, 0, 150},
          {182, 19, 134},
          {248, 101, 53},
          {252, 160, 2},
          {255, 186, 3},
          {255, 255, 255}}},
        {{{108, 199, 215},
          {0, 105, 163},
          {39, 109, 49},
          {103, 147, 57},
          {217, 234, 109},
          {212, 139, 33},
          {178, 44, 10}}},
        {{{140, 67, 22},
          {175, 123, 72},
          {133, 134, 82},
          {30, 56, 50},
          {33, 63, 57},
          {38, 84, 120},
          {23, 45, 68}}},
        {{{255, 255, 255},
          {215, 219, 194},
          {214, 212, 21},
          {220, 146, 2},
          {210, 38, 0},
          {96, 0, 0},
          {0, 0, 0}}},
        {{{136, 34, 133},
          {76, 64, 172},
          {106, 214, 226},
          {54, 240, 40},
          {238, 231, 10},
          {243, 180, 10},
          {227, 21, 8}}},
        {{{23, 4, 158},
          {23, 4, 158},
          {23, 4, 158},
          {254, 0, 26},
          {254, 0, 26},
          {254, 0, 26},
          {245, 247, 17}}},
    }};

std::string formatted(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::optional<std::vector<std::string>> KPAdjustColorMapSettings::getSettingNames() {
  return std::vector<std::string>{L("Colors"), L("Level"), L("Presets")};
}

KPAdjustStopsSettings::Stops KPAdjustColorMapSettings::stops() const {
  auto* kind = dynamic_cast<KPLayerAdjustColorMap*>(adjust().get());
  return kind ? Stops{&kind->colors, &kind->positions} : Stops{};
}

void KPAdjustColorMapSettings::setColorsForIndexColors(int index, PresetColors& colors) {
  if (index < 0 || index >= kPresetRows) return;
  for (size_t k = 0; k < colors.size(); ++k) {
    const Rgb& rgb = kPresetTable[size_t(index)][k];
    colors[k] = oZRGBAColor{{rgb[0], rgb[1], rgb[2], 255}};
  }
}

KPAdjustColorMapSettings::PresetStops KPAdjustColorMapSettings::presetStops(int index) {
  PresetStops stops;
  if (index < 0 || index >= kPresetRows) return stops;
  PresetColors colors{};
  setColorsForIndexColors(index, colors);
  for (int k = 0; k < kPresetStops; ++k) {
    for (size_t c = 0; c < 3; ++c) stops.colors.push_back(float(colors[size_t(k)].color[c] / 255.0));
    stops.colors.push_back(1);
    // The ends at 0 and 1 are implied by the colours, so seven stops give 28 colour numbers but
    // five positions, from 1/6 at k = 1 to 5/6 at k = 5.
    if (k > 0 && k < kPresetStops - 1) stops.positions.push_back(float(k / double(kPresetStops - 1)));
  }
  return stops;
}

void KPAdjustColorMapSettings::setColorAtPositionColor(int k, const oZRGBAColor& color) {
  const auto lists = stops();
  // Stop k starts at number 4k, and 4k + 2 is the last one written here. With 28 numbers, k = 6
  // reaches 26 and passes, while k = 7 would need 30 and is refused.
  if (!lists || k < 0 || size_t(4 * k + 2) >= lists.colors->size()) return;
  for (size_t c = 0; c < 3; ++c) (*lists.colors)[size_t(4 * k) + c] = color.color[c] / 255.0;
}

void KPAdjustColorMapSettings::willLoadPreset() {
  if (auto* kind = dynamic_cast<KPLayerAdjustColorMap*>(adjust().get())) kind->resetParams();
}

void KPAdjustColorMapSettings::loadPresetForIndex(int index) {
  // Checked before the reset, so a bad index or an adjustment of another kind leaves everything as
  // it was.
  if (index < 0 || index >= kPresetRows || !stops()) return;
  willLoadPreset();
  // Fetched after willLoadPreset, which resets the kind and can be overridden, so the pointers are
  // those of the state after it.
  const auto lists = stops();
  lists.colors->clear();
  lists.positions->clear();
  PresetColors colors{};
  setColorsForIndexColors(index, colors);
  // Only the two end stops are pushed by hand. That leaves eight colour numbers and no positions,
  // a plain two-stop ramp into which addControlAt then puts the inner stops.
  for (const auto& end : {colors.front(), colors.back()}) {
    for (size_t c = 0; c < 3; ++c) lists.colors->push_back(end.color[c] / 255.0);
    lists.colors->push_back(1);
  }
  // Each inner stop is one sixth from the next, so none is refused.
  for (int k = 1; k < kPresetStops - 1; ++k) addControlAt(k / double(kPresetStops - 1));
  // The colours go in last, once the inner stops exist, because setColorAtPositionColor skips a
  // stop that the list does not hold.
  for (int k = 0; k < kPresetStops; ++k) setColorAtPositionColor(k, colors[size_t(k)]);
  createPreviewImage();
}

void KPAdjustColorMapSettings::loadView() {
  KPAdjustStopsSettings::loadView();
  // Needs the base class's loadView first, as the strip takes its frame from the slider.
  presetStrip_.load(*view(), sliderView()->frame());
}

void KPAdjustColorMapSettings::viewDidLoad() {
  KPAdjustStopsSettings::viewDidLoad();
  presetCollectionView()->setAlpha(0);
  loadStopEditor();
  const auto self = std::static_pointer_cast<KPAdjustColorMapSettings>(shared_from_this());
  presetStrip_.attach(
      self, [](Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
      KPBottomStripCell::kReuseIdentifier);
  presetStrip_.setLayout(view()->bounds().size.width / kVisiblePresets, 1);
  // Comes last because it shows or hides the strip and the stop editor, both set up above, to suit
  // the current category.
  updateSlider();
}

void KPAdjustColorMapSettings::viewWillLayoutSubviews() {
  KPAdjustStopsSettings::viewWillLayoutSubviews();
  presetStrip_.setItemWidth(view()->bounds().size.width / kVisiblePresets);
}

void KPAdjustColorMapSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  if (!slider || !strip) return;
  slider->setAlpha(mCurrentCatagory == kLevel ? 1 : 0);
  strip->setAlpha(mCurrentCatagory == kPresets ? 1 : 0);
  showStopEditor(mCurrentCatagory == kColors);
  if (const auto* kind = dynamic_cast<const KPLayerAdjustColorMap*>(adjust().get());
      kind && mCurrentCatagory == kLevel)
    slider->setValue(float(kind->level));
}

void KPAdjustColorMapSettings::updateSettings() {
  auto* kind = dynamic_cast<KPLayerAdjustColorMap*>(adjust().get());
  // The same category test guards the slider in updateSlider, so a slider hidden under Colors or
  // Presets, with a value that may be out of date, does not overwrite the level.
  if (const auto slider = sliderView(); kind && slider && mCurrentCatagory == kLevel)
    kind->level = double(slider->value());
}

void KPAdjustColorMapSettings::tellTouchEnded() {
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

bool KPAdjustColorMapSettings::isPresetStrip(const ui::CollectionView& view) const {
  return presetCollectionView().get() == &view;
}

int64_t KPAdjustColorMapSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view,
                                                                       int64_t section) {
  if (!isPresetStrip(view)) return KPAdjustStopsSettings::collectionViewNumberOfItemsInSection(view, section);
  return kPresetCount;
}

std::shared_ptr<ui::CollectionViewCell> KPAdjustColorMapSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!isPresetStrip(view))
    return KPAdjustStopsSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier, indexPath);
  if (const auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell)) {
    const int row = int(indexPath.item);
    // Pictures count from 1 and labels from 0: row 0 shows "colorMap1" over "MAP00". A missing
    // picture sets an empty image, so a reused cell does not keep the picture of its former row.
    strip->imageView()->setImage(
        oZUtility::imageNamed(formatted("colorMap%d", row + 1)).value_or(plat::graphics::Image{}));
    strip->label()->setText(formatted("MAP%02d", row));
    strip->setExpandedCell(false);
  }
  return cell;
}

void KPAdjustColorMapSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                      const ui::IndexPath& indexPath) {
  if (!isPresetStrip(view)) {
    KPAdjustStopsSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  loadPresetForIndex(int(indexPath.item));
  // Set before the host is told, so that the flag already reads final while the host handles the
  // change.
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
