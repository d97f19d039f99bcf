/*
 * Runs the strip of filter categories and the notices that take its place on layers that cannot be
 * filtered. A tap goes through choose, which turns it into a delegate call to open, reset or hide
 * a category's settings. updateUI looks at the current layer and shows either the row, the text
 * notice with its merge button, or the adjustment notice. Merging text covers the app, runs a
 * little later on the main queue and then brings the row back.
 */
#include "effects/stylise/KPFilterBottomStrip.h"

#include <iterator>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/KPFilterBottomStripDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "text/KPTextData.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZAppCoverView.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Font;

namespace {

struct Catagory {
  const char* icon;
  const char* title;
};
// The position in this table is the category number: it gives the order of the strip's items,
// selects the case in isFilterCatagoryActive and is what the delegate receives. Reordering entries
// means changing the switch too.
constexpr Catagory kCatagories[] = {{"filterSectionBrightness", "Basic"}, {"filterSectionBalance", "Balance"},
                                    {"filterSectionHue", "Colors"},       {"filterSectionEffects", "Effects"},
                                    {"filterSectionBlur", "Blur"},        {"filterSectionCurve", "Curve"}};
constexpr double kPhoneMergeWidth = 80;
constexpr double kInset = 3;
constexpr Color kInfoBackground{1, 1, 1, 0.05};
constexpr Color kHighlightedTitle{0.67, 0.67, 0.67, 1};

std::shared_ptr<KPLayer> currentLayer() {
  return oZAppData::getAppData()->layerStack().getCurrentLayer();
}

}  // namespace

bool KPFilterBottomStrip::isFilterCatagoryActive(int catagory) {
  // The record is made afresh from the current layer on every call, so the answer follows layer
  // changes.
  const auto filter = KPActiveFilterRecord::initWithLayer(currentLayer());
  switch (catagory) {
    case 0:
      return filter->isBECFilterActive();
    case 1:
      return filter->isRGBFilterActive();
    case 2:
      // Colors stands for three filters, and one active filter is enough to offer a reset.
      return filter->isInvertFilterActive() || filter->isHueFilterActive() ||
             filter->isSaturationFilterActive();
    case 3:
      return filter->isEffectFilterActive();
    case 4:
      return filter->isBlurFilterActive();
    case 5:
      return filter->isCurveFilterActive();
    default:
      return false;
  }
}

const char* KPFilterBottomStrip::catagoryTitle(int catagory) {
  return catagory >= 0 && catagory < int(std::size(kCatagories)) ? kCatagories[catagory].title : "";
}

void KPFilterBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  mCurrentCatagory = kNotChosen;
  mMergeButtonWidth = oZCommon::isInterfaceiPhone() ? kPhoneMergeWidth : 120;
  for (const auto& catagory : kCatagories) addItem(catagory.icon, catagory.title);
  attachItems();
  const Rect bounds = view()->bounds();
  // Leaves 3 points between label and button: with bounds 320 wide and a button of 80, the label
  // runs from 3 to 234 and the button from 237 to 317.
  textInfoLabel_ =
      makeInfoLabel({kInset, kInset, bounds.width() - mMergeButtonWidth - 9, bounds.height() - 6},
                    "This layer has text in it.\nYou will need to merge it before using filters.");
  textInfoLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight |
                                      ui::AutoresizingFlexibleRightMargin);
  adjustInfoLabel_ = makeInfoLabel(bounds.insetBy(2, 2),
                                   "This is an adjustment layer.\nAdjustment layers cannot be filtered.");
  adjustInfoLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mergeTextButton_ = ui::View::make<ui::Button>(
      ui::ButtonType::Custom,
      Rect{bounds.width() - mMergeButtonWidth - kInset, kInset, mMergeButtonWidth, bounds.height() - 6});
  mergeTextButton_->setTitleForState(L("Merge Text"), ui::ControlStateNormal);
  mergeTextButton_->setTitleFont(Font::namedOrSystem("Verdana", 12));
  mergeTextButton_->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  mergeTextButton_->setTitleColorForState(kHighlightedTitle, ui::ControlStateHighlighted);
  mergeTextButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  mergeTextButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth |
                                        ui::AutoresizingFlexibleHeight);
  mergeTextButton_->setAccessibilityIdentifier("Merge Text");
  // The button belongs to this strip's view, so a strong pointer in its action would form a cycle
  // and keep the strip alive.
  const std::weak_ptr<KPFilterBottomStrip> weak =
      std::static_pointer_cast<KPFilterBottomStrip>(shared_from_this());
  mergeTextButton_->addTargetActionForControlEvents(
      this,
      [weak](ui::Control&) {
        if (const auto self = weak.lock()) self->mergeText();
      },
      ui::ControlEventTouchUpInside);
  // Hidden like both labels until checkIfTextLayer finds text in the current layer.
  mergeTextButton_->setAlpha(0);
  view()->addSubview(mergeTextButton_);
}

std::shared_ptr<ui::Label> KPFilterBottomStrip::makeInfoLabel(Rect frame, const char* text) {
  auto label = ui::View::make<ui::Label>(frame);
  label->setFont(Font::namedOrSystem("Verdana", 12));
  label->setTextColor(Color::white());
  label->setBackgroundColor(kInfoBackground);
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setNumberOfLines(11);
  label->setText(L(text));
  label->setAlpha(0);
  view()->addSubview(label);
  return label;
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPFilterBottomStrip::getLayout() {
  makeStripLayout();
  const auto strip = collectionView();
  // The layout can be asked for before there is a collection view; the view's width and the
  // default height then stand in.
  const double width = strip ? strip->bounds().width() : view()->bounds().width();
  mFlowLayout->setItemSize(
      {itemWidth(width, mIconNames.size()), strip ? strip->bounds().height() : kDefaultHeight});
  return mFlowLayout;
}

// A first tap on category 2 selects it and reports it. A second tap on 2 asks for a reset if one
// of its filters is active, and otherwise asks to hide the settings. The new number is stored
// before the delegate is called, so a delegate that calls updateButton already gets the new
// category.
void KPFilterBottomStrip::choose(int catagory) {
  const auto target = delegate();
  if (catagory != mCurrentCatagory) {
    mCurrentCatagory = catagory;
    if (target) target->bottomStripFilterCatagory(catagory);
  } else if (isFilterCatagoryActive(catagory)) {
    if (target) target->bottomStripResetFilterCatagory(catagory);
  } else if (target) {
    target->bottomStripHideFilterSettings();
  }
}

void KPFilterBottomStrip::deselectAll() {
  if (const auto strip = collectionView())
    for (const auto& path : strip->indexPathsForSelectedItems())
      strip->deselectItemAtIndexPathAnimated(path, false);
  // Forgetting the category makes the next tap on the same item count as a new choice, not as a
  // reset or hide.
  mCurrentCatagory = kNoCatagory;
}

void KPFilterBottomStrip::updateButton() {
  // With nothing chosen there is no cell to update. The cell itself can also be missing, so it is
  // tested below.
  if (mCurrentCatagory < 0 || mCurrentCatagory >= int(mIconNames.size())) return;
  if (const auto cell = getCellForItem(mCurrentCatagory))
    cell->showResetView(isFilterCatagoryActive(mCurrentCatagory));
}

void KPFilterBottomStrip::updateUI() {
  // The order matters: the text check shows the row and hides the adjustment notice for every
  // layer without text, which would undo the adjustment check if it ran second.
  checkIfTextLayer();
  checkIfAdjustmentLayer();
}

void KPFilterBottomStrip::showRow(bool show) {
  if (const auto strip = collectionView()) {
    // Interaction is switched along with the alpha, so a hidden row takes no taps.
    strip->setAlpha(show ? 1 : 0);
    strip->setUserInteractionEnabled(show);
  }
}

void KPFilterBottomStrip::checkIfTextLayer() {
  // The labels and the button are made in viewDidLoad, so the view is asked for before they are
  // touched.
  view();
  const auto layer = currentLayer();
  const bool text = layer && layer->hasText();
  showRow(!text);
  textInfoLabel_->setAlpha(text ? 1 : 0);
  mergeTextButton_->setAlpha(text ? 1 : 0);
  adjustInfoLabel_->setAlpha(0);
}

void KPFilterBottomStrip::checkIfAdjustmentLayer() {
  view();
  const auto layer = currentLayer();
  // A text layer keeps the hidden row and the notice that checkIfTextLayer gave it, even if it is
  // an adjustment layer as well.
  if (!layer || layer->hasText()) return;
  const bool adjustment = layer->isAdjustment();
  showRow(!adjustment);
  adjustInfoLabel_->setAlpha(adjustment ? 1 : 0);
}

void KPFilterBottomStrip::mergeText() {
  // The cover goes up first and the merge waits for kMergeDelay, since merging at once would keep
  // the main queue busy before the cover could appear.
  oZAppCoverView::coverAppWithMessageShowActivity(L("Merging..."), true);
  if (const auto target = delegate()) target->bottomStripTextWillMerge();
  const std::weak_ptr<KPFilterBottomStrip> weak =
      std::static_pointer_cast<KPFilterBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kMergeDelay, [weak] {
    const auto self = weak.lock();
    // If the strip is gone by now, nothing is merged and the delegate hears nothing more, but the
    // cover must still come off or the app would stay blocked.
    if (!self) {
      oZAppCoverView::uncover();
      return;
    }
    // Merges the layer that is current when the delay ends, not the one that was current at the
    // tap.
    if (const auto layer = currentLayer()) KPTextData::mergeText(*layer);
    // The fade holds the strip strongly because it touches its views, while the completion holds
    // it weakly and reports the merge only if the strip still exists.
    ui::ViewAnimator::animateWithDuration(
        kFadeDuration,
        [self] {
          self->mergeTextButton_->setAlpha(0);
          self->textInfoLabel_->setAlpha(0);
          self->showRow(true);
        },
        [weak](bool) {
          if (const auto strip = weak.lock())
            if (const auto target = strip->delegate()) target->bottomStripTextDidMerge();
        });
    oZAppCoverView::uncover();
  });
}
