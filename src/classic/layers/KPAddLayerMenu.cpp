/*
 * Places a fading list of layer kinds beside its origin button or at a given point, and turns a
 * tap into a call on the delegate. Showing clears the choice held in mSelectedItem; a tap stores
 * its row there and starts the fade-out, while a touch outside starts the fade alone. The choice
 * is read only when the fade has ended and the view is off the screen, so the delegate can put up
 * its own screen without the menu in the way. Each placement clears the transform, sets the frame
 * and then turns the view, in that order.
 */
#include "classic/layers/KPAddLayerMenu.h"

#include <numbers>

#include "classic/layers/KPAddLayerMenuDelegate.h"
#include "classic/layers/KPLayerMenuCells.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/KPTouchObserver.h"

using plat::AffineTransform;
using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The order must match the Row enum: the index of a tapped row is stored as it is and compared
// with the enum values in reportChoice. The titles are localization keys, looked up when a cell is
// filled.
constexpr std::array<KPAddLayerMenu::RowInfo, KPAddLayerMenu::kRowCount> kRows{{
    {"inputPhotos", "Photos"},
    {"inputSearch", "Stock"},
    {"inputMaskLib", "Mask lib"},
    {"inputTypeColors", "Colors"},
    {"inputPasteboard", "Paste"},
    {"inputTypeAdjust", "Adjustment"},
    {"emptyLayer", "Empty Layer"},
}};

std::shared_ptr<View> topView() {
  const auto top = oZUtility::topMostController();
  return top ? top->view() : nullptr;
}

// Edges that touch count as inside, so a menu flush with the screen border still fits.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The landscape orientations turn the menu so that it reads upright.
AffineTransform turnFor(int64_t orientation) {
  if (orientation == 3) return AffineTransform::rotation(std::numbers::pi / 2);
  if (orientation == 4) return AffineTransform::rotation(-std::numbers::pi / 2);
  return {};
}

}  // namespace

const std::array<KPAddLayerMenu::RowInfo, KPAddLayerMenu::kRowCount>& KPAddLayerMenu::rows() {
  return kRows;
}

// The menu is 160 wide and 308 high (7 rows of 44). In orientation 1 its right edge lines up with
// the button's and it ends 5 above it: a button at x 300, y 700 and 44 wide gives x 184, y 387. In
// the others the frame is placed so that its centre is right once the quarter turn has swapped the
// visible sides, which is why half of each side appears in the sums.
Rect KPAddLayerMenu::frameForOrientation(int64_t orientation, Rect button, Rect screen) {
  const double w = kWidth;
  const double h = getSize().height;
  if (orientation == 1) return {button.maxX() - w, button.origin.y - h - kGap, w, h};
  const double leftX = button.origin.x - h / 2 - kGap - w / 2;
  if (orientation == 3) {
    // Right of the button, with bottoms level. For a button ending at x 100, y 400 the frame
    // starts at 179, 166 with its centre at 259, 320; turned, it covers x 105 to 413 and y 240 to
    // 400, leaving the gap of 5.
    const Rect right{button.maxX() + h / 2 + kGap - w / 2, button.maxY() - w / 2 - h / 2, w, h};
    if (inside(right, screen)) return right;
    return {leftX, right.origin.y, w, h};
  }
  // Left of the button with tops level after the turn: the centre lies half a menu width below the
  // button's top. Any orientation other than 1 and 3 ends here.
  return {leftX, button.origin.y + w / 2 - h / 2, w, h};
}

// The point becomes the middle of the unturned menu's right edge: 400, 300 gives a frame starting
// at 240, 146.
Rect KPAddLayerMenu::frameAtPoint(Point point) {
  const plat::Size size = getSize();
  return {point.x - size.width, point.y - size.height / 2, size.width, size.height};
}

KPAddLayerMenu::~KPAddLayerMenu() {
  // The observer was registered under this address, so it must be removed before the address
  // becomes invalid.
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Views

void KPAddLayerMenu::loadView() {
  auto root = View::make<View>(Rect{{0, 0}, getSize()});
  mBlurView = View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark, root->bounds());
  mBlurView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  // The blur goes in before the table so that it lies behind the rows.
  root->addSubview(mBlurView);
  menuTableView_ = View::make<plat::ui::TableView>(root->bounds());
  menuTableView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                      plat::ui::AutoresizingFlexibleHeight);
  menuTableView_->setAccessibilityIdentifier("addLayerMenuTable");
  root->addSubview(menuTableView_);
  setView(root);
}

void KPAddLayerMenu::viewDidLoad() {
  plat::ui::ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<KPAddLayerMenu>(shared_from_this());
  // The notification center keeps the block. A strong reference in it would keep the menu alive,
  // and the destructor that unregisters it would never run.
  std::weak_ptr<KPAddLayerMenu> weak = self;
  plat::NotificationCenter::defaultCenter().addObserver(
      this, oZAppData::kDeviceOrientationDidChangeNotification, nullptr,
      [weak](const plat::Notification& note) {
        const auto menu = weak.lock();
        const auto* orientation = note.userInfo.find("orientation");
        if (menu && orientation) menu->deviceOrientationDidChange(orientation->asInt());
      });
  mTouchObserver = KPTouchObserver::create();
  mTouchObserver->setDelegate(std::static_pointer_cast<KPTouchObserverDelegate>(self));
  mTouchObserver->addObserveView(view());
  mTouchObserver->closeOnEscape(view());

  const auto root = view();
  root->setBackgroundColor(Color{0, 0, 0, 0.6});
  root->setCornerRadius(8);
  root->setClipsToBounds(true);
  root->setBorderColor(Color{1, 1, 1, 0.1});
  root->setBorderWidth(1);

  auto& table = *menuTableView_;
  table.setDataSource(std::static_pointer_cast<plat::ui::TableViewDataSource>(self));
  table.setDelegate(std::static_pointer_cast<plat::ui::TableViewDelegate>(self));
  table.setBackgroundColor(Color::clear());
  // The divisor is a little under the row count, so rows come out slightly taller than 44: 308 /
  // 6.94 is about 44.38. Seven of them take about 310.7, so the last row's lower edge falls just
  // past the table's end, where it is clipped.
  table.setRowHeight(getSize().height / (static_cast<double>(kRowCount) - 0.06));
  table.setScrollEnabled(false);
  KPLayerMenuCells::registerWith(table, {24, {170, 42}});
  mSelectedItem = -1;
}

std::shared_ptr<plat::ui::TableViewCell> KPAddLayerMenu::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(KPLayerMenuCells::kReuseIdentifier, path);
  const auto row = static_cast<size_t>(path.item);
  // A row outside the table leaves the cell unfilled; a negative index turns into a huge unsigned
  // value and fails the same test.
  if (row < kRows.size()) KPLayerMenuCells::fill(*cell, L(kRows[row].title), kRows[row].image);
  return cell;
}

void KPAddLayerMenu::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& /*table*/,
                                                      const plat::ui::IndexPath& path) {
  selectRow(static_cast<int>(path.item));
}

// Only records the row and starts the fade. The delegate hears of it from reportChoice, when the
// fade is over.
void KPAddLayerMenu::selectRow(int row) {
  mSelectedItem = row;
  hide();
}

// ---- Showing and hiding

Rect KPAddLayerMenu::frameForCurrentOrientation() const {
  const auto top = topView();
  const auto button = originButton();
  if (!top || !button) return {{0, 0}, getSize()};
  const Rect r = button->convertRectToView(button->bounds(), top.get());
  return frameForOrientation(oZAppData::getAppData()->currentOrientation(), r, top->bounds());
}

void KPAddLayerMenu::show() {
  present(frameForCurrentOrientation());
}

void KPAddLayerMenu::showAt(Point point) {
  present(frameAtPoint(point));
}

// The choice is reset first, so closing without a tap does not report the row chosen last time.
void KPAddLayerMenu::present(Rect frame) {
  mSelectedItem = -1;
  const auto root = view();
  if (const auto top = topView()) top->addSubview(root);
  // A frame set on a turned view describes its turned outline, not its own width and height, so
  // the turn is cleared first and put back after.
  root->setTransform({});
  root->setFrame(frame);
  applyOrientationTurn();
  root->setAlpha(0);
  ViewAnimator::animateWithDurationDelayOptions(kFade, {0, plat::ui::AnimationCurve::EaseOut},
                                                [root] { root->setAlpha(1); });
}

void KPAddLayerMenu::applyOrientationTurn() {
  view()->setTransform(turnFor(oZAppData::getAppData()->currentOrientation()));
}

// Moves a menu at once, even when called from within an animation. It neither adds the view to a
// screen nor resets the choice.
void KPAddLayerMenu::changeTo(Point point) {
  const auto root = view();
  ViewAnimator::performWithoutAnimation([&] {
    root->setTransform({});
    root->setFrame(frameAtPoint(point));
    applyOrientationTurn();
  });
}

void KPAddLayerMenu::hide() {
  const auto root = view();
  // Held strongly so that the menu lives until the fade has ended and the choice is reported, even
  // if its owner lets go of it meanwhile.
  const auto self = std::static_pointer_cast<KPAddLayerMenu>(shared_from_this());
  ViewAnimator::animateWithDurationDelayOptions(
      kFade, {0, plat::ui::AnimationCurve::EaseIn}, [root] { root->setAlpha(0); },
      [self, root](bool) {
        root->removeFromSuperview();
        self->reportChoice();
      });
}

// The delegate is held weakly; if it is gone, the choice is dropped without a word. The adjustment
// row is the one that needs a second step: the chooser answers through the two layerAdjustment
// methods below.
void KPAddLayerMenu::reportChoice() {
  const auto host = delegate();
  switch (mSelectedItem) {
    case kPhotos:
      if (host) host->addPhotoLayer();
      break;
    case kStock:
      if (host) host->addStockImageLayer();
      break;
    case kMaskLib:
      if (host) host->addMaskLibLayer();
      break;
    case kColors:
      if (host) host->addColorLayer();
      break;
    case kPaste:
      if (host) host->addClipboardLayer();
      break;
    case kAdjustment:
      // Without a chooser there is no kind to report: the menu closed
      // without a choice.
      if (!KPLayerNeighbours::slideInAdjustSelector(std::static_pointer_cast<KPLayerAdjustSelectorDelegate>(
              std::static_pointer_cast<KPAddLayerMenu>(shared_from_this()))))
        layerAdjustmentDismissed();
      break;
    case kEmpty:
      if (host) host->addEmptyLayer();
      break;
    default:
      // Reached with -1, the value present sets, when the menu was closed without a tap on a row.
      if (host) host->addLayerMenuHideDone();
      break;
  }
}

void KPAddLayerMenu::touchedOutside(KPTouchObserver& /*observer*/) {
  // The touch observer outlasts a showing, so touches that arrive once the view is off the screen
  // are ignored; hiding again would send a second report.
  if (view()->superview()) hide();
}

// Types 1 to 17 are passed on; 0 and 18 are not. The value is stored before the check, so
// adjustmentType can return one that was refused.
void KPAddLayerMenu::layerAdjustmentSelectedWithType(uint64_t type) {
  adjustmentType_ = type;
  if (type < 1 || type > kMaxAdjustmentType) return;
  if (const auto host = delegate()) host->addAdjustmentLayer(type);
}

void KPAddLayerMenu::layerAdjustmentDismissed() {
  // Cleared so that selectedItem no longer names the adjustment row after the chooser was
  // dismissed.
  mSelectedItem = -1;
  if (const auto host = delegate()) host->addLayerMenuHideDone();
}

// ---- Rotation

void KPAddLayerMenu::deviceOrientationDidChange(int64_t deviceOrientation) {
  // The menu has a layout for these three orientations only; with any other value it stays as it
  // is.
  if (deviceOrientation != 1 && deviceOrientation != 3 && deviceOrientation != 4) return;
  changeOrientationTo(deviceOrientation);
}

// The argument is not used. The frame and the turn both read the orientation from the app data,
// which must therefore already hold the new value when this is called.
void KPAddLayerMenu::changeOrientationTo(int64_t /*orientation*/) {
  const auto self = std::static_pointer_cast<KPAddLayerMenu>(shared_from_this());
  ViewAnimator::animateWithDuration(kRotation, [self] {
    const auto root = self->view();
    root->setTransform({});
    root->setFrame(self->frameForCurrentOrientation());
    self->applyOrientationTurn();
  });
}
