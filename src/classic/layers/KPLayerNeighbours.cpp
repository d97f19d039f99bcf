/*
 * Keeps one process-wide set of callbacks and forwards requests to them. A setter stores its
 * callback in the shared Links, replacing the earlier one, and an empty callback uninstalls the
 * link. Requests test their slot before using it, because calling an empty std::function throws
 * std::bad_function_call.
 */
#include "classic/layers/KPLayerNeighbours.h"

#include "classic/layers/KPSelectionBrushView.h"
#include "platform/foundation/Log.h"

namespace {

struct Links {
  KPLayerNeighbours::AdjustSelectorPresenter adjustSelector;
  KPLayerNeighbours::AdjustEditorOpener adjustEditor;
  KPLayerNeighbours::AdjustEditorActive adjustEditorActive;
  KPLayerNeighbours::AdjustLayerAdder adjustAdder;
  KPLayerNeighbours::HistogramMatcher matcher;
  KPLayerNeighbours::MaskItemLoader maskItems;
  KPLayerNeighbours::SelectionViewMaker selectionView;
};

Links& links() {
  // Built on first use, so a link can be installed even during the static initialisation of
  // another source file.
  static Links shared;
  return shared;
}

}  // namespace

void KPLayerNeighbours::setAdjustSelectorPresenter(AdjustSelectorPresenter presenter) {
  links().adjustSelector = std::move(presenter);
}
void KPLayerNeighbours::setAdjustEditorOpener(AdjustEditorOpener opener) {
  links().adjustEditor = std::move(opener);
}
void KPLayerNeighbours::setAdjustEditorActive(AdjustEditorActive active) {
  links().adjustEditorActive = std::move(active);
}
void KPLayerNeighbours::setAdjustLayerAdder(AdjustLayerAdder adder) {
  links().adjustAdder = std::move(adder);
}
void KPLayerNeighbours::setHistogramMatcher(HistogramMatcher matcher) {
  links().matcher = std::move(matcher);
}
void KPLayerNeighbours::setMaskItemLoader(MaskItemLoader loader) {
  links().maskItems = std::move(loader);
}
void KPLayerNeighbours::setSelectionViewMaker(SelectionViewMaker maker) {
  links().selectionView = std::move(maker);
}
void KPLayerNeighbours::reset() {
  // Assigning a fresh Links empties every slot at once, including any added to the struct later.
  links() = Links{};
}

bool KPLayerNeighbours::slideInAdjustSelector(std::weak_ptr<KPLayerAdjustSelectorDelegate> delegate) {
  if (!links().adjustSelector) {
    plat::logWarning("No adjustment chooser: an adjustment layer cannot be chosen");
    return false;
  }
  // True means only that the chooser was asked; the choice or the dismissal comes through the
  // delegate.
  links().adjustSelector(std::move(delegate));
  return true;
}

bool KPLayerNeighbours::editAdjustmentLayer(const std::shared_ptr<KPLayer>& layer) {
  if (!links().adjustEditor) {
    plat::logWarning("No adjustment editor: the adjustment layer cannot be edited");
    return false;
  }
  links().adjustEditor(layer);
  return true;
}

bool KPLayerNeighbours::addAdjustmentLayer(uint64_t type, std::function<void()> closed) {
  if (!links().adjustAdder) {
    plat::logWarning("No adjustment editor: an adjustment layer of kind {} cannot be added", type);
    return false;
  }
  // On refusal closed is dropped without being run, so a caller that waits for it must look at the
  // result.
  links().adjustAdder(type, std::move(closed));
  return true;
}

bool KPLayerNeighbours::isAdjustEditorActive() {
  // No link means no editor, so the answer is false without a log line.
  return links().adjustEditorActive && links().adjustEditorActive();
}

bool KPLayerNeighbours::hasHistogramMatcher() {
  // Lets a caller test for the matcher without the warning that matchHistogram logs.
  return static_cast<bool>(links().matcher);
}

bool KPLayerNeighbours::matchHistogram(const std::shared_ptr<KPMetalImage>& source,
                                       const std::shared_ptr<KPMetalImage>& target,
                                       const std::shared_ptr<KPMetalImage>& output) {
  if (!links().matcher) {
    plat::logWarning("No colour matcher: layer colours cannot be matched");
    return false;
  }
  // False can also come from the matcher itself, and that case is not logged here.
  return links().matcher(source, target, output);
}

std::optional<KPLayerNeighbours::MaskItem> KPLayerNeighbours::maskLibraryItem(int32_t index) {
  if (!links().maskItems) {
    plat::logWarning("No mask library: item {} cannot be read", index);
    return std::nullopt;
  }
  auto item = links().maskItems(index);
  // An item without its mask counts as missing, so a caller that gets a value can use the mask
  // without a null test.
  if (!item || !item->mask) {
    plat::logWarning("The mask library has no item {}", index);
    return std::nullopt;
  }
  return item;
}

std::shared_ptr<KPSelectionBrushView> KPLayerNeighbours::makeSelectionView(plat::Rect frame) {
  if (!links().selectionView) {
    plat::logWarning("No selection view: the selection brush cannot be shown");
    return nullptr;
  }
  return links().selectionView(frame);
}
