/*
 * Turns taps on a row of filter categories into delegate calls, and swaps the row for notices when
 * the current layer has text or is an adjustment layer. loadView builds the row, and viewDidLoad
 * fills cellInfo_ and creates the notices, so operations that touch either need a loaded view.
 * selectItem compares the tapped row with currentCatagory_ to tell a new choice from a repeated
 * one. Whether a category is active is not stored but worked out from the current layer's
 * attributes. The panel itself never calls checkIfTextOrAdjustmentLayer or refreshResetBadge, so
 * they take effect only when called from outside.
 */
#include "kova/panels/KPBottomPanelFilter.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPActiveFilter.h"
#include "kova/panels/BottomStripRow.h"
#include "kova/panels/FilterCategoryTests.h"
#include "kova/panels/KPBottomPanelFilterDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "text/KPTextData.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

constexpr double kPhoneMergeWidth = 80;
constexpr double kTabletMergeWidth = 120;
constexpr double kInfoMargin = 3;
constexpr double kInfoFontSize = 12;
constexpr int kInfoLines = 11;
constexpr double kInfoBackgroundAlpha = 0.05;
constexpr Color kLightGrey{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

// The values double as row numbers, because selectItem hands its row straight to isCategoryActive.
// The order must match the order in which viewDidLoad fills cellInfo_; row 3 is Effects in both.
enum Category : int64_t { kBasic, kBalance, kColors, kEffects, kBlur, kCurve };

IndexPath at(int64_t row) {
  return IndexPath::forItemInSection(row, 0);
}

}  // namespace

KPBottomPanelFilter::KPBottomPanelFilter()
    : currentOrientation_(oZAppData::getAppData()->currentOrientation()) {}

// Weak pointers to the panel can no longer be locked here, so it is unregistered by its raw
// address. registeredWith_ remembers the app data object that took the registration; if that has
// gone, there is nothing to undo.
KPBottomPanelFilter::~KPBottomPanelFilter() {
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

void KPBottomPanelFilter::loadView() {
  // The panel holds the root view, so a strong pointer in its layout callback would make the two
  // keep each other alive.
  const std::weak_ptr<KPBottomPanelFilter> weakSelf =
      std::static_pointer_cast<KPBottomPanelFilter>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame(Rect{{0, 0}, kDesignSize});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  collectionView_ = makeBottomStripRow(kRowFrame);
  root->addSubview(collectionView_);
  setView(root);
}

void KPBottomPanelFilter::viewDidLoad() {
  KPSlidingBottomPanel::viewDidLoad();
  setTitle(L("Filter"));
  cellInfo_ = {{L("Basic"), "filterSectionBrightness"}, {L("Balance"), "filterSectionBalance"},
               {L("Colors"), "filterSectionHue"},       {L("Effects"), "filterSectionEffects"},
               {L("Blur"), "filterSectionBlur"},        {L("Curve"), "filterSectionCurve"}};
  const auto self = std::static_pointer_cast<KPBottomPanelFilter>(shared_from_this());
  // cellInfo_ must be filled before this, since its size is passed on and the data source answers
  // from it.
  flowLayout_ = prepareBottomStripRow(*collectionView_, self, cellInfo_.size());
  const auto appData = oZAppData::getAppData();
  // Read again because the device may have turned between construction and loading.
  currentOrientation_ = appData->currentOrientation();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  registeredWith_ = appData;
  setUpInfoViews();
}

// A layout pass that comes before viewDidLoad has set flowLayout_ is skipped.
void KPBottomPanelFilter::viewDidLayoutSubviews() {
  if (flowLayout_) resizeBottomStripItems(*collectionView_, *flowLayout_, cellInfo_.size());
}

std::shared_ptr<ui::Label> KPBottomPanelFilter::makeInfoLabel(const std::string& text, Rect frame) const {
  auto label = ui::View::make<ui::Label>(frame);
  label->setText(text);
  label->setFont(plat::graphics::Font::namedOrSystem("Verdana", kInfoFontSize));
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setNumberOfLines(kInfoLines);
  label->setBackgroundColor(Color::white(kInfoBackgroundAlpha));
  label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleRightMargin);
  // Starts invisible until showRow raises the alpha.
  label->setAlpha(0);
  return label;
}

void KPBottomPanelFilter::setUpInfoViews() {
  mergeButtonWidth_ = oZCommon::isInterfaceiPhone() ? kPhoneMergeWidth : kTabletMergeWidth;
  // For a view 375 wide on a phone, with the row at kRowFrame, the height is 15 + 60 + 3 = 78. The
  // text notice is 375 - 80 - 9 = 286 wide and ends at 289, and the button runs from 292 to 372,
  // which leaves 3 at the left, between the two and at the right.
  const double width = view()->bounds().width();
  const Rect row = collectionView_->frame();
  const double height = row.origin.y + row.height() + kInfoMargin;
  const double merge = mergeButtonWidth_;
  textInfoLabel_ =
      makeInfoLabel(L("This layer has text in it.\nYou will need to merge it before using filters."),
                    {kInfoMargin, kInfoMargin, width - merge - 3 * kInfoMargin, height});
  mergeTextButton_ = ui::View::make<ui::Button>(
      ui::ButtonType::Custom, Rect{width - merge - kInfoMargin, kInfoMargin, merge, height});
  mergeTextButton_->setTitleForState(L("Merge Text"), ui::ControlStateNormal);
  mergeTextButton_->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  mergeTextButton_->setTitleColorForState(kLightGrey, ui::ControlStateHighlighted);
  mergeTextButton_->setTitleFont(plat::graphics::Font::namedOrSystem("Verdana", kInfoFontSize));
  mergeTextButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  mergeTextButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth);
  mergeTextButton_->setAlpha(0);
  const std::weak_ptr<KPBottomPanelFilter> weakSelf =
      std::static_pointer_cast<KPBottomPanelFilter>(shared_from_this());
  mergeTextButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->mergeText();
      },
      ui::ControlEventTouchUpInside);
  adjustmentInfoLabel_ =
      makeInfoLabel(L("This is an adjustment layer.\nAdjustment layers cannot be filtered."),
                    {kInfoMargin, kInfoMargin, width - 2 * kInfoMargin, height});
  view()->addSubview(textInfoLabel_);
  view()->addSubview(mergeTextButton_);
  view()->addSubview(adjustmentInfoLabel_);
}

// ---- Categories

int64_t KPBottomPanelFilter::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(cellInfo_.size());
}

std::shared_ptr<ui::CollectionViewCell> KPBottomPanelFilter::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  return bottomStripCell(view, indexPath, cellInfo_, currentOrientation_);
}

void KPBottomPanelFilter::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                 const IndexPath& indexPath) {
  selectItem(indexPath.item);
}

void KPBottomPanelFilter::selectItem(int64_t row) {
  const auto target = delegate();
  // currentCatagory_ starts at kNoCategory, which matches no row, so the first tap on a row counts
  // as a new choice.
  if (row == currentCatagory_) {
    if (!target) return;
    if (isCategoryActive(row)) {
      target->filterPanelResetCategory(row);
    } else {
      target->filterPanelCategoryTappedAgain();
    }
    return;
  }
  // Stored before the delegate is told, so a delegate that calls refreshResetBadge from its answer
  // reaches the new category's cell.
  currentCatagory_ = row;
  if (target) target->filterPanelCategorySelected(row);
}

// Builds the filter anew from the layer's attributes on each call, so the answer follows the
// layer. No layer, no filter, and values outside the enum such as kDeselected all count as
// inactive.
bool KPBottomPanelFilter::isCategoryActive(int64_t category) const {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer) return false;
  const auto filter = KPActiveFilter::initWithParams(layer->attributes());
  if (!filter) return false;
  switch (category) {
    case kBasic:
      return isBECFilterActive(*filter);
    case kBalance:
      return isRGBFilterActive(*filter);
    case kColors:
      // Any one of the three settings is enough: a layer with only its saturation changed still
      // makes Colors active.
      return isInvertFilterActive(*filter) || filter->isHueFilterActive() ||
             filter->isSaturationFilterActive();
    case kEffects:
      return isEffectFilterActive(*filter);
    case kBlur:
      return isBlurFilterActive(*filter);
    case kCurve:
      return isCurveFilterActive(*filter);
    default:
      return false;
  }
}

void KPBottomPanelFilter::refreshResetBadge() {
  // The cast yields null when there is no cell for the current category, and the badge is then
  // left alone.
  const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
      collectionView_->cellForItemAtIndexPath(at(currentCatagory_)));
  if (cell) cell->showResetView(isCategoryActive(currentCatagory_));
}

void KPBottomPanelFilter::deselectAll() {
  for (const auto& path : collectionView_->indexPathsForSelectedItems())
    collectionView_->deselectItemAtIndexPathAnimated(path, true);
  const auto count = static_cast<int64_t>(cellInfo_.size());
  // The loop above reaches just the paths the collection view counts as selected, so the cells'
  // own selected state is cleared separately.
  for (int64_t row = 0; row < count; ++row) {
    const auto cell =
        std::dynamic_pointer_cast<KPBottomStripCell>(collectionView_->cellForItemAtIndexPath(at(row)));
    if (cell) cell->setSelected(false);
  }
  // No row matches this value, so the next tap on the category that was current selects it afresh
  // instead of resetting it.
  currentCatagory_ = kDeselected;
}

// ---- Text and adjustment layers

void KPBottomPanelFilter::checkIfTextOrAdjustmentLayer() {
  // Without a current layer both flags are false and the row is shown.
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const bool text = layer && layer->hasText();
  const bool adjustment = layer && layer->isAdjustment();
  showRow(!text && !adjustment, text, adjustment);
  placeNotices(text && adjustment);
}

// Both notices at once share the room beside the merge button, one above
// the other, so that neither is written over the other.
void KPBottomPanelFilter::placeNotices(bool both) {
  // Sizes come from the merge button and not from the labels, so repeated calls do not shrink
  // them. With the button at 292 and 78 high, the room beside it is 292 - 6 = 286; two notices get
  // 39 each, from 3 to 42 and from 42 to 81. Both frames are set in either case, which undoes the
  // layout of an earlier layer.
  const Rect button = mergeTextButton_->frame();
  const double width = view()->bounds().width();
  const double height = button.height();
  const double beside = button.origin.x - 2 * kInfoMargin;
  if (!both) {
    textInfoLabel_->setFrame({kInfoMargin, kInfoMargin, beside, height});
    adjustmentInfoLabel_->setFrame({kInfoMargin, kInfoMargin, width - 2 * kInfoMargin, height});
    return;
  }
  textInfoLabel_->setFrame({kInfoMargin, kInfoMargin, beside, height / 2});
  adjustmentInfoLabel_->setFrame({kInfoMargin, kInfoMargin + height / 2, beside, height / 2});
}

// Works through alpha, which lets mergeText animate the change. Touches are switched along with
// it, so that a hidden row cannot change the category.
void KPBottomPanelFilter::showRow(bool show, bool text, bool adjustment) {
  collectionView_->setAlpha(show ? 1 : 0);
  collectionView_->setUserInteractionEnabled(show);
  textInfoLabel_->setAlpha(text ? 1 : 0);
  mergeTextButton_->setAlpha(text ? 1 : 0);
  adjustmentInfoLabel_->setAlpha(adjustment ? 1 : 0);
}

void KPBottomPanelFilter::mergeText() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer) return;
  oZAppCoverView::coverAppWithMessageShowActivity(L("Merging..."), true);
  if (const auto target = delegate()) target->filterPanelWillMergeText();
  const std::weak_ptr<KPBottomPanelFilter> weakSelf =
      std::static_pointer_cast<KPBottomPanelFilter>(shared_from_this());
  // The delay lets the cover be drawn before the work starts.
  plat::Timer::scheduled(kMergeDelay, false, [weakSelf, layer](plat::Timer&) {
    // The layer captured at the tap is merged, even if another one has become current during the
    // delay. The strong pointer keeps it alive until then.
    KPTextData::mergeText(*layer);
    const auto self = weakSelf.lock();
    // The panel may have gone during the delay. The merge is done all the same, and the cover must
    // still come off or it would stay over the app.
    if (!self) {
      oZAppCoverView::uncover();
      return;
    }
    ui::ViewAnimator::animateWithDuration(
        kMergeReveal,
        [&] {
          self->showRow(true, false, false);
          oZAppCoverView::uncover();
        },
        [weakSelf](bool) {
          // Looked up again because the panel may go while the reveal runs; the delegate hears of
          // the merge only once the animation has completed.
          const auto panel = weakSelf.lock();
          if (!panel) return;
          if (const auto target = panel->delegate()) target->filterPanelTextMerged();
        });
  });
}

// ---- Orientation

void KPBottomPanelFilter::changeOrientationTo(int64_t orientation) {
  if (orientation == currentOrientation_) return;
  // Kept for cells made later, which get their orientation from this field; the call below turns
  // the present ones.
  currentOrientation_ = orientation;
  turnBottomStripCells(*collectionView_, cellInfo_.size(), orientation, kOrientationDuration);
}

void KPBottomPanelFilter::panelDidClose() {
  if (const auto target = delegate()) target->filterPanelDidClose();
}

void KPBottomPanelFilter::panelWillClose() {
  if (const auto target = delegate()) target->filterPanelWillClose();
}
