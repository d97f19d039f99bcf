/*
 * Hosts a colour/gradient picker and a pattern picker above one bottom panel, and gives both the
 * same output size. The shared state is the chosen aspect index, the lock flag and the edited
 * size. A strip tap sets the aspect and takes the size from the gradient picker, while typed
 * digits set a side, derive the other one when locked, and are then clamped. Either path saves the
 * state to a property list and passes the result to both pickers. Loading depends on order: the
 * stored state is read first, then the pickers are built, and the stored size is applied once they
 * exist. Accepting asks the picker of the selected segment for its image and hands that to the
 * delegate.
 */
#include "io/picker/KPPatternBrowserContainer.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "io/picker/KPPatternPicker.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/KPGradientPicker.h"
#include "uikit/KPPatternAspect.h"
#include "uikit/oZSegmentedControl.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::Button;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// These strings are the names in the saved file. After a rename, the value already stored is no
// longer found and its default is used.
constexpr const char* kAspectKey = "imageAspect";
constexpr const char* kLockedKey = "isAspectLocked";
constexpr const char* kWidthKey = "editedSizeX";
constexpr const char* kHeightKey = "editedSizeY";
constexpr double kSegmentHeight = 32;
constexpr double kStripHeight = 50;
constexpr double kSizePanelHeight = 44;

// Both serialize() and deserealize() take the path from here, so they cannot end up on different
// files.
std::filesystem::path infoPath() {
  return oZCommon::getLibraryPathForFileForSession(KPPatternBrowserContainer::kFileName, false);
}

// Reads the leading digits and ignores what follows them, so "12a" gives 12. Empty text, text
// without a leading number and a number too large for 64 bits all give 0. A minus sign is
// accepted, which is why the callers clamp at 0.
int64_t integerValue(const std::string& text) {
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

}  // namespace

// Needs the object to be owned by a shared_ptr already, so it must not be called from a
// constructor or the destructor.
std::shared_ptr<KPPatternBrowserContainer> KPPatternBrowserContainer::self() {
  return std::static_pointer_cast<KPPatternBrowserContainer>(shared_from_this());
}

// Passes the raw pointer because self() can no longer be used once destruction has begun. This
// also runs when the view never loaded and nothing was registered.
KPPatternBrowserContainer::~KPPatternBrowserContainer() {
  oZAppData::getAppData()->unregisterAutorotateObject(this);
}

// ---- The interface file

void KPPatternBrowserContainer::loadView() {
  // The frames are laid out for 375 x 667; the autoresizing masks below adapt them to the real
  // size.
  auto root = View::make<View>(Rect{0, 0, 375, 667});
  root->setBackgroundColor(Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  const Size size = root->bounds().size;
  bottomControlPanel_ =
      View::make<View>(Rect{0, size.height - kBottomPanelHeight, size.width, kBottomPanelHeight});
  // A flexible top margin with a fixed height keeps the panel attached to the bottom edge when the
  // root view grows.
  bottomControlPanel_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                           plat::ui::AutoresizingFlexibleTopMargin);
  bottomControlPanel_->setBackgroundColor(Color::black(0.6));
  root->addSubview(bottomControlPanel_);
  // Only a placeholder: makeSegmentControl() takes over its frame and mask and then removes it. At
  // width 375 it spans 10 to 265, and the choose button spans 275 to 365, which leaves 10 points
  // between them.
  pickerTypeContainer_ = View::make<View>(Rect{10, 6, size.width - 120, kSegmentHeight});
  pickerTypeContainer_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  bottomControlPanel_->addSubview(pickerTypeContainer_);
  chooseButton_ =
      View::make<Button>(plat::ui::ButtonType::Custom, Rect{size.width - 100, 6, 90, kSegmentHeight});
  chooseButton_->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin);
  bottomControlPanel_->addSubview(chooseButton_);
  // The strip ends 10 points above the lower edge of the panel. The plain layout given here is
  // replaced by getLayout() in setupStrip().
  collectionView_ =
      View::make<CollectionView>(Rect{0, kBottomPanelHeight - kStripHeight - 10, size.width, kStripHeight},
                                 std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  bottomControlPanel_->addSubview(collectionView_);
  // Must come before loadSizePanel(), which measures view() and adds its panel to it.
  setView(root);
  loadSizePanel();
}

void KPPatternBrowserContainer::loadSizePanel() {
  const double width = view()->bounds().width();
  // Centred by hand, then kept centred by the two flexible margins: at width 375 the left edge is
  // (375 - 260) / 2 = 57.5.
  buttonContainerView_ = View::make<View>(Rect{(width - 260) / 2, 6, 260, kSizePanelHeight});
  buttonContainerView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                                            plat::ui::AutoresizingFlexibleRightMargin);
  auto makeButton = [&](Rect frame) {
    auto button = View::make<Button>(plat::ui::ButtonType::Custom, frame);
    button->setTitleColorForState(Color::white(), plat::ui::ControlStateNormal);
    buttonContainerView_->addSubview(button);
    return button;
  };
  widthButton_ = makeButton({0, 7, 100, 30});
  aspectLockButton_ = makeButton({115, 7, 30, 30});
  heightButton_ = makeButton({160, 7, 100, 30});
  // The two fields stay hidden and serve only to receive the keys; the typed size is shown in the
  // titles of the width and height buttons.
  textFieldWidth_ = View::make<plat::ui::TextField>(Rect{0, 0, 10, 10});
  textFieldHeight_ = View::make<plat::ui::TextField>(Rect{0, 0, 10, 10});
  for (const auto& field : {textFieldWidth_, textFieldHeight_}) {
    field->setHidden(true);
    buttonContainerView_->addSubview(field);
  }
  view()->addSubview(buttonContainerView_);
}

// ---- Loading

void KPPatternBrowserContainer::viewDidLoad() {
  ViewController::viewDidLoad();
  chooseButton_->setTitleForState(L("Choose"), plat::ui::ControlStateNormal);
  chooseButton_->setTitleColorForState(oZSettings::getSettings().getSchemeColorPrimary(),
                                       plat::ui::ControlStateNormal);
  // Runs before the rest of the setup because setupStrip() reads the lock and the aspect index,
  // and applyStoredSize() reads the stored size.
  deserealize();
  makePickers();
  makeSegmentControl();
  setupStrip();
  setShowCancelButton(showCancelButton_);
  // Has to follow makePickers(): the picker views are added after the size panel and would cover
  // it until this call brings it to the front.
  setupSizePanel();
  // Needs the gradient picker, and must precede the next two calls, which show the size and the
  // lock it settles.
  applyStoredSize();
  setSizeButtonTitles();
  changeAspectLockButtonImage();
  wireControls();
  const auto state = oZAppData::getAppData();
  state->registerAutorotateObject(self());
  // Taken directly, without animation, so that cells configured from now on start in the current
  // orientation.
  mCurrentOrientation = state->currentOrientation();
}

void KPPatternBrowserContainer::makePickers() {
  Rect frame = view()->bounds();
  // The pickers end where the bottom panel begins, so the panel does not cover their content.
  frame.size.height -= kBottomPanelHeight;
  mPatternPicker = ViewController::make<KPPatternPicker>();
  mGradientPicker = ViewController::make<KPGradientPicker>();
  // Both pointers are converted to the base type because the list needs a single element type. The
  // gradient picker is added last and therefore starts on top, which matches segment 0 selected in
  // makeSegmentControl().
  for (const std::shared_ptr<ViewController>& picker :
       {std::shared_ptr<ViewController>(mPatternPicker), std::shared_ptr<ViewController>(mGradientPicker)}) {
    picker->view()->setFrame(frame);
    // The pickers are stacked; the one on top must hide the other.
    picker->view()->setBackgroundColor(view()->backgroundColor());
    picker->view()->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                        plat::ui::AutoresizingFlexibleHeight);
    view()->addSubview(picker->view());
  }
}

void KPPatternBrowserContainer::makeSegmentControl() {
  // The order of the titles is a contract: segmentControlSegmentSelected() and accept() treat
  // index 1 as the pattern picker and any other index as the gradient picker.
  mPickerTypeSegment = View::make<oZSegmentedControl>(
      std::vector<oZSegmentedControl::Item>{L("Color"), L("Pattern")}, pickerTypeContainer_->frame(), false);
  mPickerTypeSegment->setAutoresizingMask(pickerTypeContainer_->autoresizingMask());
  // The placeholder's superview is needed for the insertion, so the placeholder can be removed
  // only afterwards.
  pickerTypeContainer_->superview()->insertSubviewAboveSubview(mPickerTypeSegment, pickerTypeContainer_);
  pickerTypeContainer_->removeFromSuperview();
  mPickerTypeSegment->setDelegate(self());
  mPickerTypeSegment->setSelectedSegmentIndex(0);
}

void KPPatternBrowserContainer::setupStrip() {
  // Icons and titles are parallel lists, and the position in them is the aspect index given to the
  // pickers and saved to the file. Reordering them changes what a stored index means, and both
  // lists must stay equally long.
  mIconNames = {"aspectSquare",           "aspectLargeFormatLandscape", "aspectStandardLandscape",
                "aspectFilmLandscape",    "aspectWideLandscape",        "aspectLargeFormatPortrait",
                "aspectStandardPortrait", "aspectFilmPortrait",         "aspectWidePortrait"};
  mToolNames = {"1 : 1", "5 : 4", "4 : 3", "3 : 2", "16 : 9", "4 : 5", "3 : 4", "2 : 3", "9 : 16"};
  // The controller owns the collection view, which keeps this factory; a strong pointer in it
  // would be a cycle and neither would be released.
  std::weak_ptr<KPPatternBrowserContainer> weak = self();
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weak] {
        const auto owner = weak.lock();
        // The layout is looked up when a cell is made, not at registration, since getLayout() runs
        // further down. The fixed size stands in if there is no owner or layout.
        const Size item = owner && owner->mFlowLayout ? owner->mFlowLayout->itemSize() : Size{40, 50};
        return View::make<KPBottomStripCell>(Rect{{0, 0}, item});
      },
      KPBottomStripCell::kReuseIdentifier);
  collectionView_->setDelegate(self());
  collectionView_->setDataSource(self());
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setCollectionViewLayout(getLayout());
  // An item is highlighted only while the aspect is locked, because an unlocked size need not
  // match any of them.
  if (aspectLocked_) selectAspectItem(true);
}

void KPPatternBrowserContainer::setupSizePanel() {
  buttonContainerView_->setBackgroundColor(Color::clear());
  sizeButtonDefaultColor_ = Color::black(0.5);
  for (const auto& button : {widthButton_, heightButton_}) {
    button->setBackgroundColor(sizeButtonDefaultColor_);
    button->setBorderWidth(1);
    button->setBorderColor(Color::white(0.3));
    button->setCornerRadius(1);
  }
  Rect frame = buttonContainerView_->frame();
  // Moves the panel below the top bar. Without an interface object it keeps the offset from
  // loadSizePanel().
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) frame.origin.y += ui->topBarHeight();
  buttonContainerView_->setFrame(frame);
  view()->bringSubviewToFront(buttonContainerView_);
}

void KPPatternBrowserContainer::applyStoredSize() {
  const Size computed = mGradientPicker->getDimensions();
  // A zero side means that no usable size was stored. A size equal to the picker's own is not a
  // custom one either, so in both cases the aspect decides and the lock is turned on. Any other
  // size is passed on as typed, with the lock as it was stored.
  const bool fromAspect = mEditedSize.width == 0 || mEditedSize.height == 0 || mEditedSize == computed;
  if (fromAspect) {
    mEditedSize = computed;
    mGradientPicker->selectAspect(static_cast<int>(mCurrentAspectSelection));
    aspectLocked_ = true;
  } else {
    mGradientPicker->selectDimensions(mEditedSize);
  }
}

void KPPatternBrowserContainer::wireControls() {
  std::weak_ptr<KPPatternBrowserContainer> weak = self();
  // Connects a control event to a member function. The closure holds the controller weakly,
  // because the controller owns the controls and a strong pointer would keep both alive.
  auto on = [&](const std::shared_ptr<plat::ui::Control>& control, uint32_t events,
                void (KPPatternBrowserContainer::*action)()) {
    control->addTargetActionForControlEvents(
        this,
        [weak, action](plat::ui::Control&) {
          if (auto owner = weak.lock()) ((*owner).*action)();
        },
        events);
  };
  on(chooseButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowserContainer::accept);
  on(widthButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowserContainer::editWidth);
  on(heightButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowserContainer::editHeight);
  on(aspectLockButton_, plat::ui::ControlEventTouchUpInside, &KPPatternBrowserContainer::aspectLockUnlock);
  // Editing-changed arrives with every key, so the size, the titles, the file and the pickers are
  // updated while the user types.
  on(textFieldWidth_, plat::ui::ControlEventEditingChanged, &KPPatternBrowserContainer::widthDidChange);
  on(textFieldHeight_, plat::ui::ControlEventEditingChanged, &KPPatternBrowserContainer::heightDidChange);
  textFieldWidth_->setDelegate(self());
  textFieldHeight_->setDelegate(self());
}

void KPPatternBrowserContainer::setShowCancelButton(bool show) {
  showCancelButton_ = show;
  // The flag may be set before the view loads; it is only remembered then, and viewDidLoad() calls
  // this method again to apply it.
  if (!isViewLoaded()) return;
  // The button is built once and reused, so showing and hiding it only changes the list given to
  // the navigation item.
  if (!mRightButton) {
    std::weak_ptr<KPPatternBrowserContainer> weak = self();
    mRightButton = plat::ui::BarButtonItem::withImage(
        oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}),
        [weak](plat::ui::BarButtonItem&) {
          if (auto owner = weak.lock()) owner->cancel();
        });
  }
  navigationItem()->setRightBarButtonItems(show ? std::vector{mRightButton}
                                                : std::vector<std::shared_ptr<plat::ui::BarButtonItem>>{});
}

void KPPatternBrowserContainer::resetAll() {
  mGradientPicker->resetAll();
  mPatternPicker->resetAll();
}

void KPPatternBrowserContainer::deselectAll() {
  // Relies on the reload to clear the highlight; the aspect index and the lock keep their values.
  collectionView_->reloadData();
}

void KPPatternBrowserContainer::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Besides closing the keyboard, this gives the gradient picker back the touches that editWidth()
  // and editHeight() took from it.
  hideKeyboard();
}

void KPPatternBrowserContainer::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                                      const plat::ui::Event& event) {
  // During an edit the gradient picker ignores touches, so a tap on it lands here and ends the
  // edit.
  hideKeyboard();
  ViewController::touchesBeganWithEvent(touches, event);
}

// ---- Strip

std::shared_ptr<plat::ui::CollectionViewFlowLayout> KPPatternBrowserContainer::getLayout() {
  const auto top = oZUtility::topMostController();
  const double width = top ? top->view()->bounds().width() : view()->bounds().width();
  mFlowLayout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  // On a phone 8.5 items span the width, so a cell cut in half hints that the strip scrolls: 375 /
  // 8.5 is about 44.1 points. Elsewhere the divisor 10.1 leaves room for all nine.
  mFlowLayout->setItemSize(
      {width / (oZCommon::isInterfaceiPhone() ? 8.5 : 10.1F), collectionView_->bounds().height()});
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  return mFlowLayout;
}

std::optional<plat::ui::EdgeInsets> KPPatternBrowserContainer::collectionViewLayoutInsetForSectionAtIndex(
    CollectionView& collectionView, plat::ui::CollectionViewLayout&, int64_t) {
  // Centres the row when it is narrower than the strip. At width 768 an item is about 76 points,
  // nine items and eight 1-point gaps take about 692, and the left inset is about 38. On a
  // 375-point phone the row needs about 405, the result is negative, and it is held at 0 so that
  // the first item stays reachable.
  const double n = static_cast<double>(mIconNames.size());
  const double item = mFlowLayout->itemSize().width;
  const double left =
      (collectionView.bounds().width() - item * n - mFlowLayout->minimumLineSpacing() * (n - 1)) / 2;
  return plat::ui::EdgeInsets{0, std::max(0.0, left), 0, 0};
}

int64_t KPPatternBrowserContainer::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(mIconNames.size());
}

std::shared_ptr<plat::ui::CollectionViewCell> KPPatternBrowserContainer::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier,
                                                                        indexPath));
  const auto row = static_cast<size_t>(indexPath.item);
  // A row past the lists gets an unconfigured cell instead of reading outside them.
  if (!cell || row >= mIconNames.size()) return cell;
  cell->label()->setText(mToolNames[row]);
  cell->imageView()->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  if (auto icon = oZUtility::imageNamed(mIconNames[row])) cell->imageView()->setImage(*icon);
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  auto background = View::make<View>(Rect{{0, 0}, cell->bounds().size});
  background->setBackgroundColor(Color::clear());
  cell->setBackgroundView(background);
  // changeOrientationTo() turns only the visible cells; the others get the current orientation
  // here when they are configured.
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

void KPPatternBrowserContainer::collectionViewDidSelectItemAtIndexPath(CollectionView&,
                                                                       const IndexPath& indexPath) {
  // The gradient picker must receive the aspect before its dimensions are read back as the edited
  // size, and saving comes after that so the file holds the new size. Both pickers are told, so
  // switching segments keeps the aspect. Choosing an aspect also turns the lock on.
  mCurrentAspectSelection = indexPath.item;
  mGradientPicker->selectAspect(static_cast<int>(mCurrentAspectSelection));
  mPatternPicker->selectAspect(static_cast<int>(mCurrentAspectSelection));
  mEditedSize = mGradientPicker->getDimensions();
  aspectLocked_ = true;
  changeAspectLockButtonImage();
  serialize();
  setSizeButtonTitles();
}

void KPPatternBrowserContainer::selectAspectItem(bool select) {
  // Highlights or clears the item of the current aspect without scrolling the strip. The index
  // must lie within the strip, which deserealize() ensures for stored values.
  const IndexPath path = IndexPath::forItemInSection(mCurrentAspectSelection, 0);
  ViewAnimator::performWithoutAnimation([&] {
    if (select)
      collectionView_->selectItemAtIndexPathAnimatedScrollPosition(path, false, plat::ui::ScrollPositionNone);
    else
      collectionView_->deselectItemAtIndexPathAnimated(path, false);
  });
}

void KPPatternBrowserContainer::changeOrientationTo(int64_t orientation) {
  // A repeated report of the same orientation starts no animation.
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    for (const auto& cell : collectionView_->visibleCells()) {
      if (auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell)) strip->setOrientation(orientation);
    }
  });
}

// ---- Segments and choosing

void KPPatternBrowserContainer::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  const auto& shown = index == 1 ? mPatternPicker->view() : mGradientPicker->view();
  const auto& hidden = index == 1 ? mGradientPicker->view() : mPatternPicker->view();
  // Only the chosen picker's view stays in the hierarchy. It goes in below the bottom panel, and
  // the size panel is then raised again so that it remains above the picker.
  if (hidden->superview()) hidden->removeFromSuperview();
  if (!shown->superview()) view()->insertSubviewBelowSubview(shown, bottomControlPanel_);
  view()->bringSubviewToFront(buttonContainerView_);
}

void KPPatternBrowserContainer::accept() {
  const auto target = delegate();
  if (!target) return;
  // The gradient picker's image is wrapped in an optional so that both branches have one type. A
  // missing or empty image ends the call without telling the delegate, and the screen stays as it
  // is.
  const auto image = mPickerTypeSegment->selectedSegmentIndex() == 1
                         ? mPatternPicker->getImage()
                         : std::optional(mGradientPicker->getImage());
  if (image && !image->isEmpty()) target->patternImageSelected(*image);
}

void KPPatternBrowserContainer::cancel() {
  if (const auto target = delegate()) target->patternPatternSelectorCancelled();
}

// ---- Width and height

void KPPatternBrowserContainer::editWidth() {
  // Starts a fresh number: both fields are emptied, so the first key replaces the old side instead
  // of being appended to it. The edited size and the button titles stay as they are until a key
  // arrives.
  textFieldWidth_->becomeFirstResponder();
  // Lets taps on the picker fall through to this controller, whose touchesBeganWithEvent() closes
  // the keyboard; hideKeyboard() turns interaction on again.
  mGradientPicker->view()->setUserInteractionEnabled(false);
  widthButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  heightButton_->setBackgroundColor(sizeButtonDefaultColor_);
  textFieldWidth_->setText("");
  textFieldHeight_->setText("");
}

void KPPatternBrowserContainer::editHeight() {
  // Mirrors editWidth() with the highlight on the other button, so the coloured button shows which
  // side the keys change.
  textFieldHeight_->becomeFirstResponder();
  mGradientPicker->view()->setUserInteractionEnabled(false);
  heightButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  widthButton_->setBackgroundColor(sizeButtonDefaultColor_);
  textFieldWidth_->setText("");
  textFieldHeight_->setText("");
}

void KPPatternBrowserContainer::hideKeyboard() {
  // May run before the view exists. The fields and buttons are created together in
  // loadSizePanel(), so one test covers them; the gradient picker is made later and has its own
  // test below.
  if (!textFieldWidth_) return;
  textFieldWidth_->resignFirstResponder();
  textFieldHeight_->resignFirstResponder();
  widthButton_->setBackgroundColor(sizeButtonDefaultColor_);
  heightButton_->setBackgroundColor(sizeButtonDefaultColor_);
  if (mGradientPicker) mGradientPicker->view()->setUserInteractionEnabled(true);
}

void KPPatternBrowserContainer::widthDidChange() {
  // The clamp keeps the 64-bit number within int before the cast. The order matters: the raw side
  // is set first, then brought into range, and only the corrected size is saved and sent to the
  // pickers. An emptied field counts as 0 and becomes 1.
  computeHeightAndWidthForNewWidth(
      static_cast<int>(std::clamp<int64_t>(integerValue(textFieldWidth_->text()), 0, INT32_MAX)));
  correctAndUpdateNewSize();
  serialize();
  mGradientPicker->selectDimensions(mEditedSize);
  mPatternPicker->selectDimensions(mEditedSize);
}

void KPPatternBrowserContainer::heightDidChange() {
  computeHeightAndWidthForNewHeight(
      static_cast<int>(std::clamp<int64_t>(integerValue(textFieldHeight_->text()), 0, INT32_MAX)));
  correctAndUpdateNewSize();
  serialize();
  mGradientPicker->selectDimensions(mEditedSize);
  mPatternPicker->selectDimensions(mEditedSize);
}

// The other side of a locked edit, rounded in single precision and at least 1.
double KPPatternBrowserContainer::lockedSide(double other, double numerator, double denominator) const {
  // For a 3 : 2 aspect and a width of 1000, the height is 2 * 1000 / 3 = 666.67, rounded to 667.
  // The denominator must not be zero.
  return std::max(static_cast<double>(std::round(static_cast<float>(numerator * other / denominator))), 1.0);
}

void KPPatternBrowserContainer::computeHeightAndWidthForNewWidth(int width) {
  // The ratio comes from the chosen aspect, not from the previous edited size, so rounding errors
  // do not build up from key to key. While unlocked, the height is left alone.
  const Size aspect = mGradientPicker->getDimensionsFromAspect();
  mEditedSize.width = width;
  if (aspectLocked_) mEditedSize.height = lockedSide(width, aspect.height, aspect.width);
}

void KPPatternBrowserContainer::computeHeightAndWidthForNewHeight(int height) {
  const Size aspect = mGradientPicker->getDimensionsFromAspect();
  mEditedSize.height = height;
  if (aspectLocked_) mEditedSize.width = lockedSide(height, aspect.width, aspect.height);
}

void KPPatternBrowserContainer::correctAndUpdateNewSize() {
  // Brings both sides into 1 to m, and while locked recomputes the partner after each cut. The
  // height test must follow the width test, since cutting the width can leave the height too
  // large. With m = 4096 and 2 : 3, a width of 9000 gives 13500 high; the first cut makes it 4096
  // x 6144, the second 2731 x 4096.
  const double m = oZCommon::getMaxSupportedGPUDim();
  const Size aspect = mGradientPicker->getDimensionsFromAspect();
  if (mEditedSize.width > m) {
    mEditedSize.width = m;
    if (aspectLocked_) mEditedSize.height = lockedSide(m, aspect.height, aspect.width);
  }
  if (mEditedSize.height > m) {
    mEditedSize.height = m;
    if (aspectLocked_) mEditedSize.width = lockedSide(m, aspect.width, aspect.height);
  }
  if (mEditedSize.width < 1) {
    mEditedSize.width = 1;
    if (aspectLocked_) mEditedSize.height = lockedSide(1, aspect.height, aspect.width);
  }
  // A locked 16 : 9 edit with the height field emptied arrives here as 1 x 0 and leaves as 2 x 1,
  // since 16 / 9 rounds to 2.
  if (mEditedSize.height < 1) {
    mEditedSize.height = 1;
    if (aspectLocked_) mEditedSize.width = lockedSide(1, aspect.width, aspect.height);
  }
  // At the limit the field is emptied so that the next key starts a new number. With m = 4096,
  // typing 5000 shows 4096, and a following 2 gives 2 rather than 50002. While locked the other
  // field is emptied too, because it may be the one in use: at 3 : 2, a typed height of 3000
  // pushes the width to the limit.
  if (mEditedSize.width == m) {
    textFieldWidth_->setText("");
    if (aspectLocked_) textFieldHeight_->setText("");
  }
  if (mEditedSize.height == m) {
    textFieldHeight_->setText("");
    if (aspectLocked_) textFieldWidth_->setText("");
  }
  setSizeButtonTitles();
}

void KPPatternBrowserContainer::setSizeButtonTitles() {
  // The titles change with every key, so they are set without animation. The cast prints whole
  // numbers without a decimal part.
  ViewAnimator::performWithoutAnimation([&] {
    widthButton_->setTitleForState(fmt::format("W {}", static_cast<int64_t>(mEditedSize.width)),
                                   plat::ui::ControlStateNormal);
    heightButton_->setTitleForState(fmt::format("H {}", static_cast<int64_t>(mEditedSize.height)),
                                    plat::ui::ControlStateNormal);
  });
}

void KPPatternBrowserContainer::aspectLockUnlock() {
  // Locking does not reshape the current size; the aspect takes effect with the next typed side.
  // The strip highlight follows the lock.
  aspectLocked_ = !aspectLocked_;
  selectAspectItem(aspectLocked_);
  changeAspectLockButtonImage();
  serialize();
}

void KPPatternBrowserContainer::changeAspectLockButtonImage() {
  aspectLockButton_->setImageForState(oZUtility::imageNamed(aspectLocked_ ? "link" : "unlink"),
                                      plat::ui::ControlStateNormal);
}

// ---- "patternColorInfo"

void KPPatternBrowserContainer::serialize() const {
  // Sides are written as integers and the lock as a bool because deserealize() checks for exactly
  // these types. A failed write is only logged, and the values in memory stay in use.
  plat::Value::Dictionary info;
  info.set(kAspectKey, plat::Value(static_cast<int64_t>(mCurrentAspectSelection)));
  info.set(kLockedKey, plat::Value(aspectLocked_));
  info.set(kWidthKey, plat::Value(static_cast<int64_t>(mEditedSize.width)));
  info.set(kHeightKey, plat::Value(static_cast<int64_t>(mEditedSize.height)));
  if (!plat::PropertyList::write(plat::Value(std::move(info)), infoPath()))
    plat::logWarning("KPPatternBrowserContainer: {} could not be written", kFileName);
}

void KPPatternBrowserContainer::deserealize() {
  // Defaults are set first, so a missing or malformed file leaves a complete state. The empty size
  // makes applyStoredSize() take the size from the aspect.
  mCurrentAspectSelection = kDefaultAspect;
  aspectLocked_ = true;
  mEditedSize = {};
  const auto stored = plat::PropertyList::read(infoPath());
  if (!stored || !stored->isDictionary()) return;
  const auto& info = *stored->getDictionary();
  // A missing key and a value of another type look the same to the caller, and the default stays
  // in place.
  auto integer = [&](const char* key) -> std::optional<int64_t> {
    const plat::Value* value = info.find(key);
    return value && value->isInteger() ? std::optional(value->asInt()) : std::nullopt;
  };
  // Outside input: an aspect past the strip would select an item that does not exist.
  if (auto aspect = integer(kAspectKey); aspect && *aspect >= 0 && *aspect < KPPatternAspect::kCount)
    mCurrentAspectSelection = *aspect;
  if (const plat::Value* locked = info.find(kLockedKey); locked && locked->isBool())
    aspectLocked_ = locked->asBool();
  // The limit is read at load time, so a stored side of 9000 under a limit of 4096 becomes 4096.
  // Zero is let through on purpose of the check in applyStoredSize(), which treats it as no size.
  const int m = oZCommon::getMaxSupportedGPUDim();
  if (auto w = integer(kWidthKey)) mEditedSize.width = static_cast<double>(std::clamp<int64_t>(*w, 0, m));
  if (auto h = integer(kHeightKey)) mEditedSize.height = static_cast<double>(std::clamp<int64_t>(*h, 0, m));
}
