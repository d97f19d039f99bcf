/*
 * Builds the phone sheet's views in code, fills the strip from kMaskToolTable and animates the
 * sheet in and out of the topmost controller's view. The current tool index lives in oZAppData: a
 * tap writes it there, tells the delegate, then refreshes the caption and the panel.
 * showHideSettings is the call that keeps isShown_ in step; showSettings and hideSettings leave
 * that flag alone. These two share mIsAnimating_, set together with the interface freeze and
 * cleared in the animation's completion next to the unfreeze, so both must stay paired on every
 * path.
 */
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"

#include <fmt/format.h>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskToolCell.h"
#include "maskscreens/oZMaskSettings.h"
#include "maskscreens/oZMaskSettingsDelegate.h"
#include "maskscreens/oZMaskToolTable.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::IndexPath;
using plat::ui::View;
namespace ui = plat::ui;

namespace {
// Only a starting width, and the fallback in getSize: showSettings gives the sheet the host's real
// width and the flexible-width masks stretch the rows to it. The rows do not overlap: caption 4 to
// 24, strip 26 to 78, panel from 86, which leaves the panel 118 of the sheet's 204 points.
constexpr double kWidth = 375;
constexpr double kCaptionY = 4;
constexpr double kCaptionHeight = 20;
constexpr double kStripY = 26;
constexpr double kCellSide = 52;
constexpr double kPlaceholderY = 86;
}  // namespace

// The two parts are localized separately. An index out of range still gives a caption, because
// oZMaskToolEntryAt then answers with the brush's entry.
std::string oZMaskSettingsContainer_iPhone::captionForTool(int64_t index) {
  return fmt::format("{} ({})", L("Masking tool"), L(oZMaskToolEntryAt(index).name));
}

void oZMaskSettingsContainer_iPhone::loadView() {
  auto root = View::make<View>(Rect{0, 0, kWidth, kHeight});
  mToolNameLabel_ = View::make<ui::Label>(Rect{8, kCaptionY, kWidth - 16, kCaptionHeight});
  mToolNameLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  mToolNameLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  mToolNameLabel_->setTextColor(Color::white(0.9));
  mToolNameLabel_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 13));
  root->addSubview(mToolNameLabel_);

  // The strip is exactly one cell high, so the cells form a single row and the line spacing is the
  // gap between neighbours. Sixteen cells need 16 * 52 + 15 * 4 + 12 = 904 points, more than the
  // 375 of the starting width, hence the scrolling.
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setItemSize({kCellSide, kCellSide});
  layout->setMinimumLineSpacing(4);
  layout->setMinimumInteritemSpacing(4);
  layout->setSectionInset({0, 6, 0, 6});
  mCollectionView_ = View::make<ui::CollectionView>(Rect{0, kStripY, kWidth, kCellSide}, layout);
  mCollectionView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(mCollectionView_);

  // Marks the panel's slot: panelFrame answers with this view's frame, so a change here moves the
  // panel too.
  mPlaceholderView_ = View::make<View>(Rect{0, kPlaceholderY, kWidth, oZMaskSettings::kPanelSize.height});
  mPlaceholderView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(mPlaceholderView_);
  setView(root);
}

void oZMaskSettingsContainer_iPhone::viewDidLoad() {
  oZMaskSettingsContainer::viewDidLoad();
  const auto self = std::static_pointer_cast<oZMaskSettingsContainer_iPhone>(shared_from_this());
  const auto& root = view();
  root->setBackgroundColor(kBackground);
  // Starts without an effect so that showSettings can animate the dark blur in. Index 0 puts it
  // behind the caption, the strip and the panel slot.
  mBlurView_ = View::make<ui::VisualEffectView>(std::nullopt, root->bounds());
  mBlurView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->insertSubviewAtIndex(mBlurView_, 0);

  // Both lists run parallel to the table, so a tool index works in either. Class names repeat
  // where tools share a panel: entries 9, 10 and 11 all hold the gradient panel.
  for (const auto& entry : kMaskToolTable) {
    mToolNames_.push_back(L(entry.name));
    mToolSettingClasses_.emplace_back(entry.panelClass);
  }
  mCollectionView_->registerCellFactoryForReuseIdentifier([] { return View::make<KPMaskToolCell>(); },
                                                          KPMaskToolCell::kReuseIdentifier);
  // The aliasing constructor yields a pointer to the interface base that shares this object's
  // ownership count. A shared_ptr made from the bare `this` would start a second count and delete
  // the object twice.
  mCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
  mCollectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, this));
  mCollectionView_->setBackgroundColor(Color::clear());
  mCollectionView_->setShowsHorizontalScrollIndicator(false);
  mPlaceholderView_->setBackgroundColor(Color::clear());

  const auto appData = oZAppData::getAppData();
  mCollectionView_->selectItemAtIndexPathAnimatedScrollPosition(
      IndexPath::forItemInSection(appData->currentMaskToolIndex(), 0), false,
      ui::ScrollPositionCenteredVertically);
  setupwMaskSettings();
  appData->registerAutorotateObject(std::shared_ptr<oZAutorotateHandler>(self, this));
}

// Needs loadView to have run, since the slot view is created there.
Rect oZMaskSettingsContainer_iPhone::panelFrame() {
  return mPlaceholderView_->frame();
}

plat::Size oZMaskSettingsContainer_iPhone::getSize() const {
  const auto top = oZUtility::topMostController();
  return {top ? top->view()->bounds().width() : kWidth, kHeight};
}

// Stores the index and nothing more: caption, panel and delegate are left to the caller, as in the
// tap handler below.
void oZMaskSettingsContainer_iPhone::setMaskToolIndex(int64_t index) {
  oZAppData::getAppData()->setCurrentMaskToolIndex(static_cast<int32_t>(index));
}

// Brings caption and strip position in line with the stored index; it touches neither the panel
// nor the strip's selection.
void oZMaskSettingsContainer_iPhone::showCurrentTool() {
  const int64_t index = oZAppData::getAppData()->currentMaskToolIndex();
  mToolNameLabel_->setText(captionForTool(index));
  mCollectionView_->scrollToItemAtIndexPathAtScrollPositionAnimated(
      IndexPath::forItemInSection(index, 0), ui::ScrollPositionCenteredHorizontally, false);
}

// The flag flips when an animation starts, not when it ends, so isShown is already true while the
// sheet is still growing. A refused request leaves it as it was.
bool oZMaskSettingsContainer_iPhone::showHideSettings() {
  const bool started = isShown_ ? hideSettings() : showSettings();
  if (started) isShown_ = !isShown_;
  return started;
}

// Both refusals come before freezeUI, so a call that answers false leaves nothing frozen and no
// flag set.
bool oZMaskSettingsContainer_iPhone::showSettings() {
  if (mIsAnimating_) return false;
  const auto top = oZUtility::topMostController();
  if (!top) return false;
  oZAppCoverView::freezeUI();
  mIsAnimating_ = true;
  const auto self = std::static_pointer_cast<oZMaskSettingsContainer_iPhone>(shared_from_this());
  const auto& host = top->view();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const double width = host->bounds().width();
  // The sheet's bottom edge rests on the two bars. With a host 800 points high and bars of 50 and
  // 40, y is 800 - 204 - 50 - 40 = 506.
  const double y =
      host->bounds().height() - kHeight - geometry->bottomBarHeight() - geometry->bottomStripHeight();
  const auto& root = view();
  root->setFrame({0, y, width, kHeight});
  host->addSubview(root);
  top->addChildViewController(self);
  // The starting state of the animation, applied after the frame is set: invisible and at 0.9 of
  // full size, so a sheet 375 points wide grows from 337.5.
  root->setAlpha(0);
  root->setTransform(plat::AffineTransform::scaling(kShrunkScale, kShrunkScale));
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(1);
        self->view()->setTransform(plat::AffineTransform::identity());
        self->mBlurView_->setEffect(ui::BlurEffectStyle::Dark);
      },
      [self](bool) {
        self->mIsAnimating_ = false;
        self->view()->setTransform(plat::AffineTransform::identity());
        oZAppCoverView::unfreezeUI();
      });
  showCurrentTool();
  return true;
}

bool oZMaskSettingsContainer_iPhone::hideSettings() {
  if (mIsAnimating_) return false;
  oZAppCoverView::freezeUI();
  mIsAnimating_ = true;
  const auto self = std::static_pointer_cast<oZMaskSettingsContainer_iPhone>(shared_from_this());
  // The captured self keeps the container alive until the completion has run, even if the host
  // drops its own reference in maskContainerHidden.
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(0);
        self->view()->setTransform(plat::AffineTransform::scaling(kShrunkScale, kShrunkScale));
        self->mBlurView_->setEffect(std::nullopt);
      },
      [self](bool) {
        self->removeFromParentViewController();
        self->view()->removeFromSuperview();
        self->view()->setTransform(plat::AffineTransform::identity());
        // The delegate is told once the view is out of the hierarchy but while mIsAnimating_ is
        // still set, so a showSettings call on this container from inside the callback answers
        // false.
        if (const auto host = self->delegate()) host->maskContainerHidden();
        self->mIsAnimating_ = false;
        oZAppCoverView::unfreezeUI();
      });
  return true;
}

void oZMaskSettingsContainer_iPhone::changeOrientationTo(int64_t orientation) {
  // Before loadView there is no strip to turn. Cells that scroll in later take the orientation
  // from oZAppData when they are configured.
  if (!mCollectionView_) return;
  const auto cells = mCollectionView_->visibleCells();
  ui::ViewAnimator::animateWithDuration(
      kRotationDuration, [cells, orientation] { KPMaskToolCell::setOrientationOfCells(cells, orientation); });
}

int64_t oZMaskSettingsContainer_iPhone::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(kMaskToolTable.size());
}

std::shared_ptr<ui::CollectionViewCell> oZMaskSettingsContainer_iPhone::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<KPMaskToolCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPMaskToolCell::kReuseIdentifier,
                                                                        indexPath));
  if (const auto name = oZMaskTool::maskToolIcon(static_cast<int>(indexPath.item))) {
    if (const auto icon = oZUtility::imageNamed(*name)) cell->imageView()->setImage(*icon);
  }
  cell->imageView()->setTemplate(true);
  cell->setOrientation(oZAppData::getAppData()->currentOrientation());
  return cell;
}

void oZMaskSettingsContainer_iPhone::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                            const IndexPath& indexPath) {
  const int64_t index = indexPath.item;
  // The index is stored before the delegate is called, so a host that reads oZAppData in
  // maskToolChanged already sees the new tool. No comparison with the old index is made, so
  // tapping the current tool runs all the steps again.
  setMaskToolIndex(index);
  if (const auto host = delegate()) host->maskToolChanged(index);
  mToolNameLabel_->setText(captionForTool(index));
  setupwMaskSettings();
}
