/*
 * Runs a single row of entries as its own data source and delegate. loadView makes the row, and
 * viewDidLoad fills cellInfo_, connects the row and registers the bar for orientation changes. A
 * tap travels through selectItem to the delegate, and an orientation change is stored for new
 * cells and applied to those already there.
 */
#include "kova/panels/KPMainBottomBar.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "kova/panels/BottomStripRow.h"
#include "kova/panels/KPMainBottomBarDelegate.h"
#include "kova/panels/RowCells.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

constexpr double kBackgroundAlpha = 0.2;

}  // namespace

KPMainBottomBar::KPMainBottomBar() : currentOrientation_(oZAppData::getAppData()->currentOrientation()) {}

KPMainBottomBar::~KPMainBottomBar() {
  // The application data is held weakly, so at shutdown it may already be gone and there is
  // nothing to unregister from.
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

void KPMainBottomBar::loadView() {
  // The controller owns the root view, which owns this callback; a strong pointer here would close
  // the cycle and the bar would not be destroyed.
  const std::weak_ptr<KPMainBottomBar> weakSelf =
      std::static_pointer_cast<KPMainBottomBar>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame(Rect{{0, 0}, kDesignSize});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  collectionView_ = makeBottomStripRow(kRowFrame);
  root->addSubview(collectionView_);
  setView(root);
}

void KPMainBottomBar::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::black(kBackgroundAlpha));
  // The order must match the cases of selectItem, which picks the delegate call by position: row 2
  // is Filter in both.
  cellInfo_ = {{L("Tools"), "editorCatagoryTools"},
               {L("Cast Shadow"), "layersSectionShadow"},
               {L("Filter"), "mainTabFilter"},
               {L("Blend"), "transformSectionBlend"}};
  const auto self = std::static_pointer_cast<KPMainBottomBar>(shared_from_this());
  flowLayout_ = prepareBottomStripRow(*collectionView_, self, cellInfo_.size());
  const auto appData = oZAppData::getAppData();
  // Read again because the device may have turned between construction and loading, and changes
  // were not reported to the bar before it registered.
  currentOrientation_ = appData->currentOrientation();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  // Remembers the very object registered with, so the destructor unregisters from that one.
  registeredWith_ = appData;
}

void KPMainBottomBar::viewDidLayoutSubviews() {
  // The root view can be laid out before viewDidLoad has obtained the flow layout; there is
  // nothing to resize until then.
  if (flowLayout_) resizeBottomStripItems(*collectionView_, *flowLayout_, cellInfo_.size());
}

int64_t KPMainBottomBar::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(cellInfo_.size());
}

std::shared_ptr<ui::CollectionViewCell> KPMainBottomBar::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  // Passing the stored orientation lets a cell made after a turn match the others.
  return bottomStripCell(view, indexPath, cellInfo_, currentOrientation_);
}

void KPMainBottomBar::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                             const IndexPath& indexPath) {
  selectItem(indexPath.item);
}

void KPMainBottomBar::selectItem(int64_t row) {
  const auto target = delegate();
  if (!target) return;
  switch (row) {
    case 0:
      target->mainBottomBarTools();
      break;
    case 1:
      target->mainBottomBarCastShadow();
      break;
    case 2:
      target->mainBottomBarFilter();
      break;
    case 3:
      target->mainBottomBarBlend();
      break;
    default:
      break;
  }
}

void KPMainBottomBar::deselectAll() {
  // Does nothing before the view is loaded, when there is no row.
  if (collectionView_) deselectAllRowItems(*collectionView_, true);
}

void KPMainBottomBar::changeOrientationTo(int64_t orientation) {
  // A repeated report of the same orientation would otherwise start a needless animation.
  if (orientation == currentOrientation_) return;
  // Stored before the row is checked, so a turn reported without a row is still kept.
  currentOrientation_ = orientation;
  if (collectionView_)
    turnBottomStripCells(*collectionView_, cellInfo_.size(), orientation, kOrientationDuration);
}
