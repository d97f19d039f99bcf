/*
 * Runs a two-level strip of mask buttons and turns taps into mode switches or delegate calls.
 * viewDidLoad fills one item list per level and finds the positions of the mode and tool items;
 * the strip then asks by level and index, which itemsOfLevel maps back to a list. didSelect and
 * didDeselect branch on an item's type, not its position. The mode itself lives in oZAppData, and
 * the row is brought in line with it after a tap on a mode item. A tool change that arrives while
 * level 1 shows waits in updatePending_ until didGoBack.
 */
#include "kova/panels/KPBottomPanelMask.h"

#include "core/oZAppData.h"
#include "kova/panels/KPBottomPanelMaskDelegate.h"
#include "kova/panels/KPSlidingStrip.h"
#include "kova/panels/StripPanelView.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "uikit/oZInfoView.h"

using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

// The position of Auto in topCellInfo_. Unlike the mode and tool positions it is not looked up by
// type, so it has to change by hand when the list is reordered.
constexpr int64_t kGlowingItem = 2;

IndexPath at(int64_t index) {
  return IndexPath::forItemInSection(index, 0);
}

std::string currentToolIcon() {
  return oZMaskTool::maskToolIcon(oZAppData::getAppData()->currentMaskToolIndex()).value_or("maskToolBrush");
}

}  // namespace

KPBottomPanelMask::KPBottomPanelMask() : currentOrientation_(oZAppData::getAppData()->currentOrientation()) {}

void KPBottomPanelMask::loadView() {
  // The base class goes first, because the strip is added to the loaded view.
  KPSlidingBottomPanel::loadView();
  slidingStrip_ = addRootStrip(*view());
}

void KPBottomPanelMask::viewDidLoad() {
  KPSlidingBottomPanel::viewDidLoad();
  setTitle(L("Mask"));
  topCellInfo_ = {{L("Erase"), "maskingModeAddKova", KPMaskButtonTypes::erase},
                  {L("Restore"), "maskingModeRemoveKova", KPMaskButtonTypes::restore},
                  {L("Auto"), "autoMask", KPMaskButtonTypes::autoMask},
                  {L("Actions"), "maskActionEdit", KPMaskButtonTypes::action},
                  {L("Mask Tool"), "maskToolBrush", KPMaskButtonTypes::tools}};
  // Looking the positions up by type keeps the selection code independent of the order above. The
  // present order gives 0 for Erase, 1 for Restore and 4 for Mask Tool.
  for (size_t i = 0; i < topCellInfo_.size(); ++i) {
    const auto index = static_cast<int64_t>(i);
    switch (topCellInfo_[i].type) {
      case KPMaskButtonTypes::tools:
        toolButtonIndex_ = index;
        break;
      case KPMaskButtonTypes::erase:
        eraseButtonIndex_ = index;
        break;
      case KPMaskButtonTypes::restore:
        restoreButtonIndex_ = index;
        break;
      default:
        break;
    }
  }
  // Has to follow the loop: until then toolButtonIndex_ is 0 and Erase would get the tool's icon.
  topCellInfo_[static_cast<size_t>(toolButtonIndex_)].icon = currentToolIcon();
  toolsCellInfo_ = {{L("Clear"), "maskSectionClear", KPMaskButtonTypes::clear},
                    {L("Invert"), "maskSectionInvert", KPMaskButtonTypes::invert},
                    {L("Clip Up"), "maskSectionClipUp", KPMaskButtonTypes::clipUp},
                    {L("Blur/Shrink"), "maskSectionBlurEdges", KPMaskButtonTypes::blur}};
  // Set last, since the strip's questions are answered from the lists and positions prepared
  // above.
  slidingStrip_->setDelegate(std::static_pointer_cast<KPBottomPanelMask>(shared_from_this()));
}

template <class Call>
void KPBottomPanelMask::tell(Call call) {
  // The locked pointer keeps the delegate alive until the call returns.
  if (const auto target = delegate()) call(*target);
}

void KPBottomPanelMask::panelDidClose() {
  tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelDidClose(*this); });
}

void KPBottomPanelMask::panelWillClose() {
  tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelWillClose(*this); });
}

const std::vector<KPBottomPanelMask::Item>* KPBottomPanelMask::itemsOfLevel(uint64_t level) const {
  if (level == 0) return &topCellInfo_;
  if (level == 1) return &toolsCellInfo_;
  // Callers must check for null, the answer for a level that has no list.
  return nullptr;
}

// ---- Operations for the section

void KPBottomPanelMask::deselectAllExceptMode() {
  const auto row = slidingStrip_->activeCollectionView();
  if (!row) return;
  const uint64_t level = slidingStrip_->activeLevel();
  if (level > 1) return;
  for (const auto& path : row->indexPathsForSelectedItems()) {
    // The exception holds at level 0 only, because at level 1 positions 0 and 1 belong to Clear
    // and Invert.
    if (level == 0 && (path.item == eraseButtonIndex_ || path.item == restoreButtonIndex_)) continue;
    row->deselectItemAtIndexPathAnimated(path, true);
  }
}

void KPBottomPanelMask::updateToolItem() {
  // While level 1 shows, the active row is not the one with the tool item. The request is just
  // noted, so several of them collapse into one update, which reads the tool that is current by
  // then.
  if (slidingStrip_->activeLevel() != 0) {
    updatePending_ = true;
    return;
  }
  topCellInfo_[static_cast<size_t>(toolButtonIndex_)].icon = currentToolIcon();
  const auto row = slidingStrip_->activeCollectionView();
  if (!row) return;
  row->reloadItemsAtIndexPaths({at(toolButtonIndex_)});
  row->selectItemAtIndexPathAnimatedScrollPosition(at(toolButtonIndex_), false, ui::ScrollPositionNone);
}

void KPBottomPanelMask::selectItem(int64_t index) {
  if (const auto row = slidingStrip_->activeCollectionView())
    row->selectItemAtIndexPathAnimatedScrollPosition(at(index), true, ui::ScrollPositionNone);
}

void KPBottomPanelMask::deselectItem(KPMaskButtonTypes type) {
  // An index is valid only in the row of its own level, so the list is chosen by the level on
  // show; blur at level 1 gives 3.
  const auto& items = slidingStrip_->activeLevel() != 0 ? toolsCellInfo_ : topCellInfo_;
  int64_t index = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].type == type) {
      index = static_cast<int64_t>(i);
      break;
    }
  }
  if (const auto row = slidingStrip_->activeCollectionView())
    row->deselectItemAtIndexPathAnimated(at(index), true);
}

void KPBottomPanelMask::toggleMaskMode() {
  const auto target = delegate();
  std::string message;
  // Without a delegate the switch goes ahead unasked.
  if (!target || target->maskPanelCanRestore(*this)) {
    const auto appData = oZAppData::getAppData();
    // Each flag is flipped from its own value, so the two stay equal if they were equal before.
    // The message follows maskingStateNegative, the row's selection isNegativeMask.
    appData->setIsNegativeMask(!appData->isNegativeMask());
    appData->setMaskingStateNegative(!appData->maskingStateNegative());
    message = appData->maskingStateNegative() ? L("Mask mode: RESTORE") : L("Mask mode: ERASE");
  } else {
    message = L("This tool cannot restore mask");
  }
  oZInfoView::showMessage(message);
  // Needed after a refusal too: the tapped item is selected by then, and this moves the selection
  // back to the mode that still holds.
  refreshModeSelection();
}

void KPBottomPanelMask::refreshModeSelection() {
  if (const auto row = slidingStrip_->activeCollectionView()) selectLevel0Mode(*row, false);
}

// The row allows several selected items, so selecting one mode does not clear the other and both
// are set here. In restore mode `on` is 1 and `off` is 0. The positions are those of level 0.
// didSelect can lead here, so this counts on selections made in code not being reported back to
// it; otherwise the calls would never end.
void KPBottomPanelMask::selectLevel0Mode(ui::CollectionView& row, bool animated) {
  const bool restoring = oZAppData::getAppData()->isNegativeMask();
  const int64_t on = restoring ? restoreButtonIndex_ : eraseButtonIndex_;
  const int64_t off = restoring ? eraseButtonIndex_ : restoreButtonIndex_;
  row.deselectItemAtIndexPathAnimated(at(off), animated);
  row.selectItemAtIndexPathAnimatedScrollPosition(at(on), animated, ui::ScrollPositionNone);
}

// ---- The strip's delegate

void KPBottomPanelMask::configure(ui::CollectionView& collectionView, uint64_t level) {
  if (level != 0) {
    collectionView.setAllowsMultipleSelection(false);
    return;
  }
  // Must be on before anything is selected, since a mode item and Mask Tool can be selected
  // together.
  collectionView.setAllowsMultipleSelection(true);
  selectLevel0Mode(collectionView, false);
  const auto target = delegate();
  if (target && target->maskPanelIsToolSelectorShown(*this)) {
    collectionView.selectItemAtIndexPathAnimatedScrollPosition(at(toolButtonIndex_), false,
                                                               ui::ScrollPositionNone);
  } else {
    collectionView.deselectItemAtIndexPathAnimated(at(toolButtonIndex_), false);
  }
}

int64_t KPBottomPanelMask::numberOfItems(uint64_t level) {
  const auto* items = itemsOfLevel(level);
  return items ? static_cast<int64_t>(items->size()) : 0;
}

std::pair<std::string, std::string> KPBottomPanelMask::item(int64_t index, uint64_t level) {
  const auto* items = itemsOfLevel(level);
  // An unknown level or index gives two empty strings.
  if (!items || index < 0 || static_cast<size_t>(index) >= items->size()) return {};
  const auto& found = (*items)[static_cast<size_t>(index)];
  return {found.name, found.icon};
}

int64_t KPBottomPanelMask::glowIndex(uint64_t level) {
  return level == 0 ? kGlowingItem : -1;
}

void KPBottomPanelMask::didSelect(int64_t index, uint64_t level) {
  const auto* items = itemsOfLevel(level);
  if (!items || index < 0 || static_cast<size_t>(index) >= items->size()) return;
  const bool restoring = oZAppData::getAppData()->isNegativeMask();
  switch ((*items)[static_cast<size_t>(index)].type) {
    case KPMaskButtonTypes::erase:
      // Only a tap on the mode that is not current toggles. In erase mode, Restore goes to
      // toggleMaskMode, while Erase merely has its selection put right.
      restoring ? toggleMaskMode() : refreshModeSelection();
      break;
    case KPMaskButtonTypes::restore:
      restoring ? refreshModeSelection() : toggleMaskMode();
      break;
    case KPMaskButtonTypes::autoMask:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelAutoSelected(*this); });
      break;
    case KPMaskButtonTypes::action:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelActionsSelected(*this); });
      slidingStrip_->push(std::static_pointer_cast<KPBottomPanelMask>(shared_from_this()));
      break;
    case KPMaskButtonTypes::tools:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelToolsToggled(*this); });
      break;
    case KPMaskButtonTypes::clear:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelClearSelected(*this); });
      break;
    case KPMaskButtonTypes::invert:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelInvertSelected(*this); });
      break;
    case KPMaskButtonTypes::clipUp:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelClipUpSelected(*this); });
      break;
    case KPMaskButtonTypes::blur:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelBlurSelected(*this); });
      break;
  }
}

// With multiple selection, a tap on a selected item deselects it. A mode item is then selected
// again, so that one mode stays lit, while Mask Tool reports the same call as when it is selected.
void KPBottomPanelMask::didDeselect(int64_t index, uint64_t level) {
  if (level != 0 || index < 0 || static_cast<size_t>(index) >= topCellInfo_.size()) return;
  switch (topCellInfo_[static_cast<size_t>(index)].type) {
    case KPMaskButtonTypes::erase:
    case KPMaskButtonTypes::restore:
      refreshModeSelection();
      break;
    case KPMaskButtonTypes::tools:
      tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelToolsToggled(*this); });
      break;
    default:
      break;
  }
}

void KPBottomPanelMask::didGoBack() {
  tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelActionsDidClose(*this); });
  if (!updatePending_) return;
  // Cleared before the call, because updateToolItem sets it again if the strip is still not at
  // level 0; clearing it afterwards would lose that request.
  updatePending_ = false;
  updateToolItem();
}

void KPBottomPanelMask::willGoBack() {
  tell([this](KPBottomPanelMaskDelegate& d) { d.maskPanelActionsWillClose(*this); });
}
