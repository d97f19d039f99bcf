/*
 * Builds the mask page's strip from one of two item tables and turns taps into delegate calls. A
 * tap goes through selectIn, which looks up the row and sends that item's request; a one-shot item
 * then schedules a deselection. Highlight changes pass through later(), so they happen on the main
 * queue after a short delay.
 */
#include "maskscreens/KPMaskBottomStrip.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskBottomStripDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "uikit/KPBottomStripCell.h"

using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

struct Item {
  const char* icon;
  const char* title;
  void (KPMaskBottomStripDelegate::*request)();
  // One-shot items are unhighlighted right after the page acted.
  bool oneShot;
};

using D = KPMaskBottomStripDelegate;

// An item's row is its index here, as viewDidLoad adds the items in table order. Both tables must
// keep Mask Tool at index 5 to agree with kToolRow.
const std::vector<Item>& itemsFor(bool classic) {
  static const std::vector<Item> main{{"maskSectionClear", "Clear", &D::bottomStripClearMask, true},
                                      {"maskSectionInvert", "Invert", &D::bottomStripInvertMask, true},
                                      {"maskSectionClipUp", "Clip Up", &D::bottomStripClipMask, true},
                                      {"maskSectionBlurEdges", "Blur/Shrink", &D::bottomStripBlurMask, false},
                                      {"maskSectionSettings", "Settings", &D::bottomStripMaskSettings, false},
                                      {"maskMagicWand", "Mask Tool", &D::bottomStripShowTools, false}};
  static const std::vector<Item> classicItems{
      {"viewMaskMode", "View", &D::bottomStripShowViewMaskMode, false},
      {"maskSectionClear", "Clear", &D::bottomStripClearMask, true},
      {"maskSectionInvert", "Invert", &D::bottomStripInvertMask, true},
      {"maskSectionBlurEdges", "Blur/Shrink", &D::bottomStripBlurMask, false},
      {"maskSectionSettings", "Settings", &D::bottomStripMaskSettings, false},
      {"maskMagicWand", "Mask Tool", &D::bottomStripShowTools, false}};
  return classic ? classicItems : main;
}

bool isClassic() {
  return oZAppData::getAppData()->isClassicVersion();
}

// A tool index without an icon falls back to the icon the tables give the Mask Tool item.
std::string currentToolIcon() {
  return oZMaskTool::maskToolIcon(oZAppData::getAppData()->currentMaskToolIndex()).value_or("maskMagicWand");
}

}  // namespace

void KPMaskBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  for (const auto& item : itemsFor(isClassic())) addItem(item.icon, item.title);
  attachItems();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPMaskBottomStrip::getLayout() {
  makeStripLayout();
  const auto strip = collectionView();
  // The default height stands in when there is no collection view to measure.
  mFlowLayout->setItemSize({itemWidth(view()->bounds().size.width, mIconNames.size()),
                            strip ? strip->bounds().size.height : kDefaultHeight});
  return mFlowLayout;
}

std::string KPMaskBottomStrip::iconForItem(size_t row) const {
  return static_cast<int64_t>(row) == kToolRow ? currentToolIcon() : mIconNames[row];
}

// The page is held weakly: once it is gone the request is dropped, and while the call runs the
// locked pointer keeps it alive.
void KPMaskBottomStrip::send(void (KPMaskBottomStripDelegate::*request)()) {
  if (const auto target = delegate()) ((*target).*request)();
}

void KPMaskBottomStrip::itemSelectedAtIndexX(int64_t index) {
  selectIn(false, index);
}

void KPMaskBottomStrip::itemSelectedAtIndexClassic(int64_t index) {
  selectIn(true, index);
}

// `classic` must match the table the strip was built from, or a tap sends another item's request:
// row 0 is View in the classic table and Clear in the main one. An index outside the table is
// ignored.
void KPMaskBottomStrip::selectIn(bool classic, int64_t index) {
  const auto& items = itemsFor(classic);
  if (index < 0 || index >= static_cast<int64_t>(items.size())) return;
  const Item& item = items[static_cast<size_t>(index)];
  send(item.request);
  // This clears rows 0 to 4, so a panel item highlighted earlier loses its highlight too.
  if (item.oneShot) deselectAll();
}

void KPMaskBottomStrip::updateMaskToolIcon() {
  const auto cell = getCellForItem(kToolRow);
  if (!cell) return;
  if (auto image = oZUtility::imageNamed(currentToolIcon())) cell->imageView()->setImage(*image);
}

// The block holds the strip weakly, so a strip destroyed within the 0.05 s delay is skipped rather
// than kept alive. The strip must be owned by a shared_ptr.
void KPMaskBottomStrip::later(void (KPMaskBottomStrip::*step)()) {
  std::weak_ptr<KPMaskBottomStrip> weak = std::static_pointer_cast<KPMaskBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kSelectionDelay, [weak, step] {
    if (const auto self = weak.lock()) ((*self).*step)();
  });
}

void KPMaskBottomStrip::selectMaskTool() {
  later(&KPMaskBottomStrip::doSelectMaskTool);
}

void KPMaskBottomStrip::deselectMaskTool() {
  later(&KPMaskBottomStrip::doDeselectMaskTool);
}

void KPMaskBottomStrip::deselectAll() {
  later(&KPMaskBottomStrip::doDeselectAll);
}

void KPMaskBottomStrip::doSelectMaskTool() {
  if (const auto cell = getCellForItem(kToolRow)) cell->setSelected(true);
}

void KPMaskBottomStrip::doDeselectMaskTool() {
  if (const auto cell = getCellForItem(kToolRow)) cell->setSelected(false);
}

// Stops at count - 2 to leave out the tool row: with six items it visits rows 0 to 4. A row
// without a cell is skipped.
void KPMaskBottomStrip::doDeselectAll() {
  const auto strip = collectionView();
  const auto count = static_cast<int64_t>(mIconNames.size());
  if (!strip || count < 2) return;
  for (int64_t row = 0; row <= count - 2; ++row) {
    const auto cell = getCellForItem(row);
    if (!cell) continue;
    // Both records are cleared, the collection view's selection and the cell's own flag.
    strip->deselectItemAtIndexPathAnimated(IndexPath::forItemInSection(row, 0), false);
    cell->setSelected(false);
  }
}
