/*
 * Feeds a two-level sliding strip and turns its taps into delegate calls or preference changes.
 * The strip's queries to numberOfItems and item both read through itemsOfLevel, and its taps
 * arrive in didSelect and didDeselect. Level 0 choices go to the delegate; level 1 taps run
 * toggleSetting, which changes the shared oZSettings object, then refreshSettingItem, which brings
 * the stored item and the visible row into line. loadView has to make the strip before viewDidLoad
 * fills the lists and attaches the panel as its delegate.
 */
#include "kova/panels/KPBottomPanelTransform.h"

#include "core/oZSettings.h"
#include "kova/panels/KPBottomPanelTransformDelegate.h"
#include "kova/panels/KPSlidingStrip.h"
#include "kova/panels/StripPanelView.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "uikit/oZInfoView.h"

using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

// These positions index settingsCellInfo_, the rows of level 1 and the argument of toggleSetting,
// so all three must keep the same order.
constexpr int64_t kAspectIndex = 0;
constexpr int64_t kSnapIndex = 1;

IndexPath at(int64_t index) {
  return IndexPath::forItemInSection(index, 0);
}

// Asks the settings object at each call instead of keeping a copy. An index other than 0 is read
// as snapToEdge, so callers pass 0 or 1.
bool settingIsOn(int64_t index) {
  const auto& settings = oZSettings::getSettings();
  return index == kAspectIndex ? settings.aspectLock() : settings.snapToEdge();
}

}  // namespace

void KPBottomPanelTransform::loadView() {
  // The base makes the root view that the strip is added to, so it has to run first.
  KPSlidingBottomPanel::loadView();
  slidingStrip_ = addRootStrip(*view());
}

void KPBottomPanelTransform::viewDidLoad() {
  KPSlidingBottomPanel::viewDidLoad();
  // Must follow the base's viewDidLoad, which empties the title label while setting it up.
  setTitle(L("Transform"));
  topCellInfo_ = {{L("Settings"), "appSettings"},
                  {L("Flip H"), "transformSectionFlipH"},
                  {L("Flip V"), "transformSectionFlipV"},
                  {"Fit to Base", "transformSectionScaleFit"},
                  {L("Blend"), "transformSectionBlend"}};
  settingsCellInfo_ = {settingItem(kAspectIndex), settingItem(kSnapIndex)};
  // Attached after both lists are filled, so a query made from here on finds its items.
  slidingStrip_->setDelegate(std::static_pointer_cast<KPBottomPanelTransform>(shared_from_this()));
}

KPBottomPanelTransform::Item KPBottomPanelTransform::settingItem(int64_t index) {
  const bool on = settingIsOn(index);
  if (index == kAspectIndex)
    return {L("Aspect"), on ? "transformSectionAspectLock" : "transformSectionAspectUnlock"};
  return {L("Snap"), on ? "transformSectionSnapToEdgeOn" : "transformSectionSnapToEdgeOff"};
}

void KPBottomPanelTransform::panelDidClose() {
  if (const auto target = delegate()) target->transformPanelDidClose();
}

void KPBottomPanelTransform::panelWillClose() {
  if (const auto target = delegate()) target->transformPanelWillClose();
}

// Gives null for a level other than 0 or 1; numberOfItems then answers 0 and item an empty pair.
const std::vector<KPBottomPanelTransform::Item>* KPBottomPanelTransform::itemsOfLevel(uint64_t level) const {
  if (level == 0) return &topCellInfo_;
  if (level == 1) return &settingsCellInfo_;
  return nullptr;
}

void KPBottomPanelTransform::deselectAll() {
  slidingStrip_->deselectAll();
}

void KPBottomPanelTransform::toggleSetting(int64_t index) {
  auto& settings = oZSettings::getSettings();
  std::string message;
  if (index == kAspectIndex) {
    settings.setAspectLock(!settings.aspectLock());
    // Read back after the setter, so the message names the new value: a lock that was off gives
    // "Locked".
    message = L("Aspect") + " " + (settings.aspectLock() ? L("Locked") : L("Unlocked"));
  } else if (index == kSnapIndex) {
    settings.setSnapToEdge(!settings.snapToEdge());
    message = L("Snap to edge") + " " + (settings.snapToEdge() ? L("ON") : L("OFF"));
  } else {
    return;
  }
  // A failed write is logged and no more: the new value stays in memory, and the message and icon
  // still follow it.
  if (!settings.serialize()) plat::logError("KPBottomPanelTransform : the preferences could not be written");
  oZInfoView::showMessage(message);
  refreshSettingItem(index);
}

// The toggle's icon follows its value, so the icon and the selection never
// say different things.
void KPBottomPanelTransform::refreshSettingItem(int64_t index) {
  // Needs index 0 or 1 and a list already filled by viewDidLoad; toggleSetting has returned early
  // for other indexes.
  settingsCellInfo_[static_cast<size_t>(index)] = settingItem(index);
  // With level 0 in front, the same index would name an action such as Settings or Flip H, so no
  // row is touched.
  if (slidingStrip_->activeLevel() != 1) return;
  const auto row = slidingStrip_->activeCollectionView();
  if (!row) return;
  // The reload fetches the new icon through item; the selection is then set explicitly from the
  // preference rather than left to the reload.
  row->reloadItemsAtIndexPaths({at(index)});
  if (settingIsOn(index)) {
    row->selectItemAtIndexPathAnimatedScrollPosition(at(index), false, ui::ScrollPositionNone);
  } else {
    row->deselectItemAtIndexPathAnimated(at(index), false);
  }
}

void KPBottomPanelTransform::configure(ui::CollectionView& collectionView, uint64_t level) {
  if (level == 0) {
    collectionView.setAllowsMultipleSelection(false);
    return;
  }
  collectionView.setAllowsMultipleSelection(true);
  // Rebuilt each time the level is configured, since the preferences may have changed since
  // viewDidLoad. With aspectLock on and snapToEdge off, item 0 alone is then selected.
  settingsCellInfo_ = {settingItem(kAspectIndex), settingItem(kSnapIndex)};
  for (const int64_t index : {kAspectIndex, kSnapIndex}) {
    if (settingIsOn(index))
      collectionView.selectItemAtIndexPathAnimatedScrollPosition(at(index), false, ui::ScrollPositionNone);
  }
}

int64_t KPBottomPanelTransform::numberOfItems(uint64_t level) {
  const auto* items = itemsOfLevel(level);
  return items ? static_cast<int64_t>(items->size()) : 0;
}

std::pair<std::string, std::string> KPBottomPanelTransform::item(int64_t index, uint64_t level) {
  const auto* items = itemsOfLevel(level);
  // The sign is tested before the cast, which would turn -1 into a huge index. At level 0, with
  // five items, index 5 gives an empty pair.
  if (!items || index < 0 || static_cast<size_t>(index) >= items->size()) return {};
  const auto& found = (*items)[static_cast<size_t>(index)];
  return {found.name, found.icon};
}

void KPBottomPanelTransform::didSelect(int64_t index, uint64_t level) {
  const auto target = delegate();
  if (level == 1) {
    toggleSetting(index);
    // Told after the toggle, so a delegate that reads the settings here sees the new value.
    if (target) target->transformPanelSettingsChanged();
    return;
  }
  if (level != 0) return;
  switch (index) {
    case 0:
      if (target) target->transformPanelSettingsOpened();
      slidingStrip_->push(std::static_pointer_cast<KPBottomPanelTransform>(shared_from_this()));
      break;
    case 1:
      if (target) target->transformPanelFlipH();
      break;
    case 2:
      if (target) target->transformPanelFlipV();
      break;
    case 3:
      if (target) target->transformPanelFitToBase();
      break;
    case 4:
      if (target) target->transformPanelBlend();
      break;
    default:
      break;
  }
}

void KPBottomPanelTransform::didDeselect(int64_t index, uint64_t level) {
  // In a row with multiple selection, tapping a selected item deselects it, so switching a toggle
  // off arrives here and takes the same path as switching it on. Deselection at level 0 has no
  // effect.
  if (level == 1) didSelect(index, level);
}
