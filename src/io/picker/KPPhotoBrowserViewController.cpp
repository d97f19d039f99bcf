/*
 * Runs a picker screen that shows one image source at a time above a strip of source buttons and
 * hands the chosen picture, asset or mask to a delegate. A launch picks the source type, loads the
 * view, which builds the strip, and puts the source into a child navigation controller. Asset
 * picks pass through an image request and the crop dialog; a selection sequence number drops
 * answers that have been overtaken. Results leave through a weakly held delegate, after the
 * dismissal when the picker stands alone. Sources, the last type and the shown flag are
 * process-wide, so a later picker takes over the sources of an earlier one.
 */
#include "io/picker/KPPhotoBrowserViewController.h"

#include <map>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/picker/KPEmptyPhotoSource.h"
#include "io/picker/KPPasteBoardContainer.h"
#include "io/picker/KPPatternBrowser.h"
#include "io/picker/KPPhotoSourceViewController.h"
#include "io/stock/KPPixabayBrowserContainer.h"
#include "io/stock/KPUnsplashBrowserContainer.h"
#include "maskscreens/KPMaskBrowserContainer.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/oZCropViewController.h"
#include "uikit/KPInputSelectorCell.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::BarButtonItem;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::NavigationController;
using plat::ui::View;
using plat::ui::ViewController;
using Picker = KPPhotoBrowserViewController;

namespace {

// One possible button of the strip. The label is kept as the lookup key and goes through L() when
// the strip or a title is built, not when this table is made.
struct StripEntry {
  KPPhotoSourceType type;
  const char* label;
  const char* icon;
};
// Row order is strip order. Each row may take one slot of mInputTypes_, which has room for six, so
// that array must grow before the table passes six rows.
constexpr StripEntry kEntries[] = {
    {Picker::kTypePhotos, "Photos", "inputPhotos"},
    {Picker::kTypeStock, "Stock", "inputSearch"},
    {Picker::kTypeMaskLibrary, "Mask lib", "inputMaskLib"},
    {Picker::kTypeColors, "Colors", "inputTypeColors"},
    {Picker::kTypePasteboard, "Paste", "inputPasteboard"},
};

// The strip's item size; a square of the strip's height before its first layout.
plat::Size stripItemSize(const std::shared_ptr<CollectionView>& strip) {
  const auto layout =
      strip ? std::dynamic_pointer_cast<plat::ui::CollectionViewFlowLayout>(strip->collectionViewLayout())
            : nullptr;
  return layout ? layout->itemSize() : plat::Size{Picker::kStripHeight, Picker::kStripHeight};
}

// A source together with the stock-service setting it was made for. For types other than stock the
// setting stays 0, so they never look outdated.
struct CachedSource {
  std::shared_ptr<KPPhotoSourceViewController> source;
  int stockSetting = 0;
};

// Process-wide, main thread only.
struct ProcessState {
  // Outlives the single picker, so a launch with active type 0 can come back to the source used
  // last.
  KPPhotoSourceType lastType = Picker::kTypePhotos;
  std::map<KPPhotoSourceType, CachedSource> sources;
  // Factories set from outside; a type without an entry here falls back to defaultFactory.
  std::map<KPPhotoSourceType, Picker::SourceFactory> factories;
  bool shown = false;
  std::optional<std::string> overrideTitle;
};

// The state is made on first use. resetProcessState assigns over the same object, so references to
// the state itself stay good, but references into its maps do not.
ProcessState& state() {
  static plat::ProcessCache<ProcessState> processState;
  return *processState;
}

// Gives the built-in maker for a type. The makers share one signature, and the stock one alone
// reads the setting it is passed.
Picker::SourceFactory defaultFactory(KPPhotoSourceType type) {
  switch (type) {
    case Picker::kTypePhotos:
      return [](int) { return ViewController::make<oZPhotoBrowserContainer>(); };
    case Picker::kTypePasteboard:
      return [](int) { return ViewController::make<KPPasteBoardContainer>(); };
    case Picker::kTypeColors:
      return [](int) { return ViewController::make<KPPatternBrowser>(); };
    case Picker::kTypeMaskLibrary:
      return [](int) { return ViewController::make<KPMaskBrowserContainer>(); };
    case Picker::kTypeStock:
      return [](int setting) -> std::shared_ptr<KPPhotoSourceViewController> {
        // Setting 0 gives Unsplash and any other value gives Pixabay.
        if (setting != 0) return ViewController::make<KPPixabayBrowserContainer>();
        return ViewController::make<KPUnsplashBrowserContainer>();
      };
    default:
      // A bit that has no source of its own, such as 32, still yields a controller, so callers
      // need no null check for the built-in makers.
      return [](int) { return ViewController::make<KPEmptyPhotoSource>(); };
  }
}

// Matches one exact bit, not a set: 4 finds the mask library row, while 5 finds none and gives an
// empty title.
std::string labelOf(KPPhotoSourceType type) {
  for (const auto& entry : kEntries) {
    if (entry.type == type) return L(entry.label);
  }
  return {};
}

int stockSetting() {
  return oZSettings::getSettings().stockPhotoSource();
}

// The process's source of a type, made (or, for the stock slot, made again
// for another service) when needed.
const std::shared_ptr<KPPhotoSourceViewController>& obtainSource(KPPhotoSourceType type) {
  // Indexing creates an empty slot for a type seen for the first time; the null source in it then
  // triggers the making below.
  auto& cached = state().sources[type];
  const int setting = type == Picker::kTypeStock ? stockSetting() : 0;
  // With a stock source made for setting 0 and the setting now 1, the values differ and a new
  // source replaces the cached one. The other types compare 0 with 0 and are made once.
  if (!cached.source || cached.stockSetting != setting) {
    auto found = state().factories.find(type);
    cached.source = (found != state().factories.end() ? found->second : defaultFactory(type))(setting);
    cached.stockSetting = setting;
  }
  // The reference points into the map and ends when the slot is erased or the state is reset, so a
  // caller that goes on working should take a copy, as showSourceOfType does.
  return cached.source;
}

// A cached source may still sit in the navigation stack of an earlier picker.
void releaseFromEarlierPicker(const std::shared_ptr<KPPhotoSourceViewController>& source,
                              const NavigationController& host) {
  const auto previous = source->parentViewController();
  // A source with no parent, or one already inside this picker's own child navigation, needs no
  // release.
  if (!previous || previous.get() == &host) return;
  if (auto* navigation = dynamic_cast<NavigationController*>(previous.get())) {
    // Emptying the old stack lets that navigation controller give up the source itself, so it does
    // not go on listing a controller that has moved elsewhere.
    navigation->setViewControllersAnimated({}, false);
  }
  // Reached when the parent was not a navigation controller or still holds the source. The parent
  // is told first, then the view goes, then the link; the isViewLoaded test keeps the removal from
  // loading a view just to detach it.
  if (source->parentViewController()) {
    source->willMoveToParentViewController(nullptr);
    if (source->isViewLoaded()) source->view()->removeFromSuperview();
    source->removeFromParentViewController();
  }
}

bool photoAccessLimited() {
  return plat::photos::PhotoLibrary::shared()->authorizationStatusForAccessLevel(
             plat::photos::AccessLevel::ReadWrite) == plat::photos::AuthorizationStatus::Limited;
}

// Two source classes have a cancel button of their own. The picker switches it off because its bar
// already carries one on the left.
void setShowCancelButton(KPPhotoSourceViewController& source, bool show) {
  if (auto* photos = dynamic_cast<oZPhotoBrowserContainer*>(&source)) photos->setShowCancelButton(show);
  if (auto* paste = dynamic_cast<KPPasteBoardContainer*>(&source)) paste->setShowCancelButton(show);
}

// Maps a to width and b to height, and keeps "no fixed size" as nullopt.
std::optional<plat::Size> sizeOf(const std::optional<KPNumberPair>& pair) {
  if (!pair) return std::nullopt;
  return plat::Size{pair->a, pair->b};
}

}  // namespace

// Dropping the cached source makes the next showing use the new factory. A picker that is showing
// the old source keeps it alive through its own pointer until it shows another.
void Picker::setSourceFactory(KPPhotoSourceType type, SourceFactory factory) {
  state().factories[type] = std::move(factory);
  state().sources.erase(type);
}

std::shared_ptr<Picker> Picker::launchPhotoBrowserWithDelegateForTypesActiveType(
    const std::shared_ptr<KPPhotoBrowserDelegate>& delegate, KPPhotoSourceType types,
    KPPhotoSourceType activeType) {
  auto picker = ViewController::make<Picker>();
  picker->standAlone_ = true;
  picker->setBrowserDelegate(delegate);
  // Chosen before the picker's view loads, which builds the strip from the set.
  picker->launchPhotoBrowserForTypesActiveType(types, activeType);
  auto navigation = ViewController::make<NavigationController>();
  navigation->pushViewControllerAnimated(picker, false);
  navigation->navigationBar()->setBackgroundColor(Color::black());
  navigation->navigationBar()->setTintColor(Color::white());
  // The launch above ran before the picker had a navigation controller, so its own bar colouring
  // and refreshBar did nothing. The colours are therefore set here, and the bar is refreshed now
  // that the picker is on top.
  picker->refreshBar();
  navigation->setModalInPresentation(true);
  navigation->setModalPresentationStyle(plat::ui::ModalPresentationStyle::FullScreen);
  if (auto top = ViewController::topMostController())
    top->presentViewControllerAnimatedCompletion(navigation, true);
  return picker;
}

void Picker::updateMaskLibrary() {
  // Works on a source that already exists and does not make one merely to reset it.
  if (auto source = cachedSource(kTypeMaskLibrary)) source->resetAll();
}

void Picker::updatePasteboard() {
  // The last type stands for the source on show, so both tests together mean that the pasteboard
  // source is in front of the user.
  if (!state().shown || state().lastType != kTypePasteboard) return;
  // A source from a custom factory may be of another class; the cast then gives null and nothing
  // is checked.
  if (auto paste = std::dynamic_pointer_cast<KPPasteBoardContainer>(cachedSource(kTypePasteboard)))
    paste->checkPasteboard();
}

void Picker::overrideTile(std::optional<std::string> title) {
  state().overrideTitle = std::move(title);
}

bool Picker::isShown() {
  return state().shown;
}

KPPhotoSourceType Picker::lastSourceType() {
  return state().lastType;
}

std::shared_ptr<KPPhotoSourceViewController> Picker::cachedSource(KPPhotoSourceType type) {
  // Looks up with find, since indexing would leave an empty slot behind for a type nobody has
  // shown.
  auto found = state().sources.find(type);
  return found == state().sources.end() ? nullptr : found->second.source;
}

void Picker::resetProcessState() {
  // Factories set through setSourceFactory are forgotten as well, so the built-in sources return.
  state() = ProcessState{};
}

// Needs the picker to be owned by a shared_ptr already, so it must not be called from a
// constructor.
std::shared_ptr<Picker> Picker::self() {
  return std::static_pointer_cast<Picker>(shared_from_this());
}

double Picker::bottomMargin() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->bottomMargin() : 0;
}

void Picker::launchPhotoBrowserForTypesActiveType(KPPhotoSourceType types, KPPhotoSourceType activeType) {
  inputTypes_ = types;
  KPPhotoSourceType chosen = kTypePhotos;
  // An explicit active type wins. With 0, the last type is used if the set contains it: for set 5
  // (Photos and mask library) and last type 4, 5 & 4 is 4, so the mask library opens.
  if (activeType != 0) {
    chosen = activeType;
  } else if ((types & state().lastType) != 0) {
    chosen = state().lastType;
  }
  // showSourceOfType may load the view, and viewDidLoad then calls activateCurrentType. The flag
  // makes that call mark the strip button and stop, so the source is not shown twice.
  pushingChildViewController_ = true;
  // Stored before the view loads, because activateCurrentType finds the button to mark from the
  // last type.
  state().lastType = chosen;
  showSourceOfType(chosen);
  if (auto* navigation = navigationController()) {
    navigation->navigationBar()->setBackgroundColor(Color::black());
    navigation->navigationBar()->setTintColor(Color::white());
  }
  // The picker owns the button and the button owns its handler, so a strong pointer in the handler
  // would keep the picker alive for good.
  std::weak_ptr<Picker> weak = self();
  mLeftButton_ = BarButtonItem::withImage(
      oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
        if (auto picker = weak.lock()) picker->cancel();
      });
  navigationItem()->setLeftBarButtonItems({mLeftButton_});
  refreshBar();
  hasRootViewController_ = true;
  pushingChildViewController_ = false;
}

void Picker::loadView() {
  std::weak_ptr<Picker> weak = self();
  // The root view reports its layouts here, which resizes the strip along with the screen. The
  // first report can come before viewDidLoad has made the collection view; layoutStrip returns
  // early in that case.
  auto root = View::make<plat::ui::LayoutCallbackView>([weak] {
    if (auto picker = weak.lock()) picker->layoutStrip();
  });
  bottomBarView_ = View::make<View>();
  root->addSubview(bottomBarView_);
  setView(root);
}

void Picker::viewDidLoad() {
  ViewController::viewDidLoad();
  const Color background = Color::fromBytes(28, 28, 28);
  view()->setBackgroundColor(background);
  view()->setOpaque(true);
  bottomBarView_->setBackgroundColor(background);
  bottomBarView_->setOpaque(true);
  // Must come before the collection view exists, since its item count and cells are read from the
  // lists filled here.
  createSourceArrayWithTypes(inputTypes_);

  collectionView_ =
      View::make<CollectionView>(Rect{}, std::make_shared<plat::ui::CollectionViewFlowLayout>());
  // Cells lay out their icon and caption for the size they are made with.
  const std::weak_ptr<CollectionView> strip = collectionView_;
  collectionView_->registerCellFactoryForReuseIdentifier(
      [strip] {
        return View::make<KPInputSelectorCell>(Rect{{0, 0}, stripItemSize(strip.lock())});
      },
      KPInputSelectorCell::kReuseIdentifier);
  collectionView_->setDelegate(self());
  collectionView_->setDataSource(self());
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->setScrollEnabled(false);
  bottomBarView_->addSubview(collectionView_);

  if (auto appData = oZAppData::getAppData()) {
    appData->registerAutorotateObject(self());
    // Takes the present orientation at once, so the first cells are turned correctly without
    // waiting for a change to be reported.
    mCurrentOrientation_ = appData->currentOrientation();
  }

  childNavigationController_ = ViewController::make<NavigationController>();
  addChildViewController(childNavigationController_);
  const auto childView = childNavigationController_->view();
  childView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  const Rect b = view()->bounds();
  // Leaves room for the bar: on a view 800 high with a margin of 20, the child gets 800 - (20 +
  // 50) = 730. layoutStrip repeats this on later layouts.
  childView->setFrame({b.x(), b.y(), b.width(), b.height() - (bottomMargin() + kBottomBarHeight)});
  childNavigationController_->navigationBar()->setBackgroundColor(Color::black());
  childNavigationController_->navigationBar()->setTintColor(Color::white());
  childNavigationController_->setNavigationBarHiddenAnimated(true, false);
  // Index 0 puts the child behind the bottom bar, which loadView added first.
  view()->insertSubviewAtIndex(childView, 0);
  childNavigationController_->didMoveToParentViewController(this);
  layoutStrip();

  // Cached sources may carry the state of an earlier picker. They are reset before one of them is
  // shown; types not made yet are skipped.
  for (KPPhotoSourceType type : {kTypePhotos, kTypeMaskLibrary, kTypeStock, kTypeColors, kTypePasteboard}) {
    if (auto source = cachedSource(type)) source->resetAll();
  }
  activateCurrentType();
  // Set after the activation. When the view loads without a launch, the first source is pushed
  // onto the empty child navigation, and later ones replace the whole stack.
  hasRootViewController_ = true;
  state().shown = true;
}

void Picker::createSourceArrayWithTypes(KPPhotoSourceType types) {
  // Starts from nothing, so a repeated call does not append. The three lists share one index: set
  // 9 gives Photos at 0 and Colors at 1, and a strip item number can be used in each of them.
  mInputTypeCount_ = 0;
  mIconNames_.clear();
  mToolNames_.clear();
  for (const auto& entry : kEntries) {
    if ((types & entry.type) == 0) continue;
    mInputTypes_[mInputTypeCount_++] = entry.type;
    mIconNames_.emplace_back(entry.icon);
    mToolNames_.push_back(L(entry.label));
  }
}

std::vector<KPPhotoSourceType> Picker::stripTypes() const {
  return {mInputTypes_.begin(), mInputTypes_.begin() + static_cast<std::ptrdiff_t>(mInputTypeCount_)};
}

void Picker::layoutStrip() {
  // Layout can run before viewDidLoad has built the strip; there is nothing to place yet.
  if (!collectionView_) return;
  const Rect b = view()->bounds();
  const double barHeight = bottomMargin() + kBottomBarHeight;
  bottomBarView_->setFrame({b.x(), b.maxY() - barHeight, b.width(), barHeight});
  if (childNavigationController_) {
    // The height is held at 0 when the view is lower than the bar: 40 - 50 gives 0, not -10.
    childNavigationController_->view()->setFrame(
        {b.x(), b.y(), b.width(), std::max(0.0, b.height() - barHeight)});
  }
  collectionView_->setFrame({0, 0, b.width(), kStripHeight});
  view()->bringSubviewToFront(bottomBarView_);
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(1);
  layout->setSectionInset({0, 1, 0, 1});
  // At least 1, so an empty strip does not divide by zero. Three types on a width of 390 give
  // items 130 wide.
  const double count = std::max<double>(1, static_cast<double>(mInputTypeCount_));
  layout->setItemSize({b.width() / count, kStripHeight});
  collectionView_->setCollectionViewLayout(layout);
  // Marks the current button again under the new layout; -1 means that none is chosen.
  if (mCurrentCatagory_ >= 0) {
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
        IndexPath::forItemInSection(mCurrentCatagory_, 0), false, plat::ui::ScrollPositionNone);
  }
}

// Finds the strip position of the last type and marks it: with a strip of 1, 2, 8 and last type 8,
// the index is 2. It then shows that source, unless a launch is already doing so.
void Picker::activateCurrentType() {
  int64_t index = -1;
  for (size_t i = 0; i < mInputTypeCount_; ++i) {
    if (mInputTypes_[i] == state().lastType) {
      index = static_cast<int64_t>(i);
      break;
    }
  }
  if (index < 0) {
    state().lastType = kTypePhotos;
    index = 0;
  }
  mCurrentCatagory_ = index;
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(IndexPath::forItemInSection(index, 0), false,
                                                               plat::ui::ScrollPositionNone);
  if (pushingChildViewController_) return;
  pushingChildViewController_ = true;
  showSourceOfType(state().lastType);
  if (currentPhotoSource_) currentPhotoSource_->setModePreheat(modePreheat_);
  pushingChildViewController_ = false;
}

void Picker::showSourceOfType(KPPhotoSourceType type) {
  view();  // the first showing loads the view, which builds the strip
  // Copied out of the cache, so the source stays alive here even if its slot is replaced or erased
  // during the calls below.
  const auto source = obtainSource(type);
  source->setModePreheat(modePreheat_);
  // The source is shared by successive pickers, so its delegate and preheat mode are set at each
  // showing, not just when it is made.
  source->setPhotoSourceDelegate(self());
  setShowCancelButton(*source, false);
  source->view()->setFrame(view()->bounds());
  // Has to happen before the source enters this picker's child navigation, or it would sit in two
  // stacks at once.
  releaseFromEarlierPicker(source, *childNavigationController_);
  if (hasRootViewController_) {
    childNavigationController_->setViewControllersAnimated({source}, false);
  } else {
    childNavigationController_->pushViewControllerAnimated(source, false);
  }
  setTitle(state().overrideTitle.value_or(labelOf(type)));
  navigationItem()->setTitle(title());
  source->setTitle({});
  // Starts empty at each showing, which also removes an accept button left over from the previous
  // source.
  std::vector<std::shared_ptr<BarButtonItem>> right;
  if (type == kTypePhotos && photoAccessLimited()) {
    std::weak_ptr<Picker> weak = self();
    mWarningRightButton_ = BarButtonItem::withImage(
        oZUtility::imageNamed("warningSmall").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
          if (auto picker = weak.lock()) picker->warnPhotoPermission();
        });
    mWarningRightButton_->setTintColor(Color::fromBytes(239, 172, 48));
    right.push_back(mWarningRightButton_);
  }
  navigationItem()->setRightBarButtonItems(right);
  refreshBar();
  // Called after the delegate and bar are set up, so a photo reported from inside this call puts
  // its accept button on a bar that is not cleared afterwards. Until the next line,
  // currentPhotoSource_ still names the previous source.
  source->sourceSelected();
  currentPhotoSource_ = source;
}

void Picker::warnPhotoPermission() {
  auto alert = plat::ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Photo Permission"),
      L("You have granted limited access to your photos. Therefore, the app cannot access all your photos."),
      plat::ui::AlertControllerStyle::Alert);
  alert->addAction(
      plat::ui::AlertAction::actionWithTitleStyleHandler(L("Okay"), plat::ui::AlertActionStyle::Cancel));
  if (auto top = ViewController::topMostController())
    top->presentViewControllerAnimatedCompletion(alert, true);
}

void Picker::setModePreheat(bool preheat) {
  // Remembered as well as passed on, so that sources shown later get the same mode.
  modePreheat_ = preheat;
  if (currentPhotoSource_) currentPhotoSource_->setModePreheat(preheat);
}

void Picker::markHidden() {
  state().shown = false;
}

void Picker::deselectAll() {
  // Needs a loaded view, as the strip is used without a check.
  for (const auto& path : collectionView_->indexPathsForSelectedItems())
    collectionView_->deselectItemAtIndexPathAnimated(path, false);
  // With -1 stored, a tap on the button that was active before counts as a change and shows its
  // source again.
  mCurrentCatagory_ = -1;
}

// Replaces the stock source when the stock-service setting has changed since it was made, for
// example from 0 to 1 while another screen was open. The other types do not depend on that
// setting.
void Picker::recreatePhotoSourceIfNeeded() {
  if (state().lastType != kTypeStock) return;
  const auto found = state().sources.find(kTypeStock);
  if (found == state().sources.end() || !found->second.source) return;
  if (found->second.stockSetting == stockSetting()) return;
  // Hides the outdated view without loading one; showSourceOfType then has obtainSource make the
  // replacement, because the settings differ.
  if (found->second.source->isViewLoaded()) found->second.source->view()->setAlpha(0);
  showSourceOfType(kTypeStock);
}

void Picker::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Runs first, so that the sourceSelected call below reaches the replacement and not the outdated
  // stock source.
  recreatePhotoSourceIfNeeded();
  if (currentPhotoSource_) currentPhotoSource_->sourceSelected();
  if (auto* navigation = navigationController()) {
    if (const auto& swipe = navigation->interactivePopGestureRecognizer()) swipe->setEnabled(true);
  }
  state().shown = true;
}

void Picker::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  state().shown = false;
}

void Picker::willMoveToParentViewController(ViewController* parent) {
  ViewController::willMoveToParentViewController(parent);
  // An embedded picker popped by the user.
  if (!parent && currentPhotoSource_) currentPhotoSource_->cleanup();
}

int64_t Picker::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(mInputTypeCount_);
}

std::shared_ptr<plat::ui::CollectionViewCell> Picker::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPInputSelectorCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPInputSelectorCell::kReuseIdentifier,
                                                                        indexPath));
  // Indexes the icon and name lists in parallel. at() throws on a position outside them instead of
  // reading past the end.
  const auto item = static_cast<size_t>(indexPath.item);
  cell->imageView()->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  cell->imageView()->setImage(oZUtility::imageNamed(mIconNames_.at(item)).value_or(plat::graphics::Image{}));
  cell->imageView()->setTemplate(true);
  cell->label()->setText(mToolNames_.at(item));
  cell->setExpandedCell(false);
  // Cells are reused, so selection and orientation are set each time; a cell could otherwise show
  // those of the item it served before.
  cell->setSelected(indexPath.item == mCurrentCatagory_);
  cell->setOrientation(mCurrentOrientation_);
  return cell;
}

void Picker::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // Tapping the active button does nothing, so the source keeps its state and is not put on the
  // stack again.
  if (indexPath.item == mCurrentCatagory_) return;
  mCurrentCatagory_ = indexPath.item;
  const KPPhotoSourceType type = mInputTypes_.at(static_cast<size_t>(indexPath.item));
  showSourceOfType(type);
  state().lastType = type;
}

void Picker::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation_) return;
  mCurrentOrientation_ = orientation;
  std::weak_ptr<Picker> weak = self();
  plat::ui::ViewAnimator::animateWithDuration(0.3, [weak, orientation] {
    auto picker = weak.lock();
    if (!picker || !picker->collectionView_) return;
    // Turns the cells on screen within the animation. Others get mCurrentOrientation_ when
    // collectionViewCellForItemAtIndexPath hands them out.
    for (const auto& cell : picker->collectionView_->visibleCells()) {
      if (auto strip = std::dynamic_pointer_cast<KPInputSelectorCell>(cell))
        strip->setOrientation(orientation);
    }
  });
}

// Shows or removes the accept button as the source reports whether it has a photo to offer. Either
// way the whole right side is replaced, the limited-access warning included, until a source is
// shown again.
void Picker::photoSourcePhotoAvailable(KPPhotoSourceViewController&, bool available) {
  if (!available) {
    navigationItem()->setRightBarButtonItems({});
    refreshBar();
    return;
  }
  std::weak_ptr<Picker> weak = self();
  auto accept = BarButtonItem::withImage(
      oZUtility::imageNamed("acceptBarButton").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
        if (auto picker = weak.lock()) picker->acceptCurrentSelection();
      });
  navigationItem()->setRightBarButtonItems({accept});
  refreshBar();
}

// The bar shows the items it was given when this controller came on top.
void Picker::refreshBar() {
  auto* navigation = navigationController();
  // Leaves the bar alone when another controller, such as the crop dialog, is on top, because the
  // bar then shows that controller's items.
  if (!navigation || navigation->topViewController().get() != this) return;
  const auto& bar = navigation->navigationBar();
  bar->reloadTopItem();
  // A black bar carries a white title.
  if (const auto& label = bar->titleLabel()) label->setTextColor(Color::white());
}

void Picker::photoSourceAssetSelected(KPPhotoSourceViewController&,
                                      const std::shared_ptr<const plat::photos::Asset>& asset) {
  // Kept so that the crop result can name the library asset instead of carrying the picture
  // itself.
  asset_ = asset;
  // Numbers this request. If photo A gets 1 and photo B then gets 2, an answer for A finds 2 in
  // the picker and is dropped.
  const int64_t sequence = ++selctionSequence_;
  plat::photos::ImageRequestOptions options;
  options.version = plat::photos::ImageRequestVersion::Current;
  options.deliveryMode = plat::photos::ImageRequestDeliveryMode::Opportunistic;
  options.resizeMode = plat::photos::ImageRequestResizeMode::Fast;
  // The photo may be stored off the device, in which case it has to be downloaded before it can be
  // read.
  options.networkAccessAllowed = true;
  // Taken from the asset, since a degraded first answer can have far fewer pixels than the photo.
  const plat::Size original{static_cast<double>(asset->pixelWidth()),
                            static_cast<double>(asset->pixelHeight())};
  std::weak_ptr<Picker> weak = self();
  // Reading a large photo takes seconds: the cover shows the wait until the
  // first answer. The degraded answer opens the dialog and the final one
  // replaces its picture; answers for an older selection are dropped (the
  // newer selection's answer ends the cover).
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  plat::photos::ImageManager::defaultManager()->requestImageForAsset(
      asset, plat::photos::kMaximumImageSize, plat::photos::ImageContentMode::AspectFit, options,
      [weak, sequence, original](std::optional<plat::graphics::Image> image, const plat::Value&) {
        auto picker = weak.lock();
        if (picker && picker->selctionSequence_ != sequence) return;
        // Comes before the test for a vanished picker, because the cover lies over the whole app
        // and would otherwise stay up after the picker is gone.
        oZAppCoverView::uncover();
        if (!picker) return;
        if (!image || image->isEmpty()) {
          plat::logError("The photo {} could not be read",
                         picker->asset_ ? picker->asset_->localIdentifier() : "");
          return;
        }
        picker->showCropViewControllerWithImageOfOriginalSize(std::move(*image), original);
      });
}

void Picker::showCropViewControllerWithImageOfOriginalSize(plat::graphics::Image image,
                                                           plat::Size originalSize) {
  // A second answer for the same photo finds the dialog open and swaps its picture. A dialog that
  // is no longer on top is left over from an earlier pick and gets replaced by a new one.
  if (mCropViewController_) {
    auto* navigation = navigationController();
    const bool onTop = (navigation && navigation->topViewController() == mCropViewController_) ||
                       childNavigationController_->topViewController() == mCropViewController_;
    if (onTop) {
      mCropViewController_->updateImage(std::move(image));
      return;
    }
  }
  mCropViewController_ = makeCropViewController(image, originalSize);
  if (auto* navigation = navigationController())
    navigation->pushViewControllerAnimated(mCropViewController_, true);
}

// The original size travels separately from the image, so the dialog knows the photo's true
// dimensions even while it shows a reduced picture.
std::shared_ptr<oZCropViewController> Picker::makeCropViewController(const plat::graphics::Image& image,
                                                                     plat::Size originalSize) {
  auto crop = ViewController::make<oZCropViewController>();
  crop->setDelegate(self());
  crop->setOriginalImageSize(originalSize);
  crop->setImageToCrop(image);
  crop->setBottomMargin(bottomMargin());
  return crop;
}

void Picker::photoSourcePhotoSelected(KPPhotoSourceViewController&, const plat::graphics::Image& image) {
  auto* navigation = navigationController();
  if (mCropViewController_ && navigation && navigation->topViewController() == mCropViewController_) {
    mCropViewController_->updateImage(image);
    return;
  }
  mCropViewController_ = makeCropViewController(image, image.size());
  // This picture has no library asset. Clearing the one from an earlier pick makes
  // imageCroppedCropRectFixedSize deliver the image itself.
  asset_.reset();
  if (navigation) navigation->pushViewControllerAnimated(mCropViewController_, true);
}

void Picker::imageCroppedCropRectFixedSize(const plat::graphics::Image& image, const plat::Rect& cropRect,
                                           std::optional<KPNumberPair> fixedSize) {
  // Outdates an image request still under way, so a late answer cannot open the dialog again after
  // the crop is done.
  ++selctionSequence_;
  state().shown = false;
  const auto asset = asset_;
  // Captures copies, as a stand-alone picker delivers after the dismissal, when the arguments of
  // this call are gone.
  finish([asset, image, cropRect, size = sizeOf(fixedSize)](KPPhotoBrowserDelegate& delegate) {
    if (asset) {
      delegate.photoBrowserLoadAssetWithCropRectFixedSize(asset->localIdentifier(), cropRect, size);
    } else {
      delegate.photoBrowserLoadImageWithCropRectFixedSize(image, cropRect, size);
    }
  });
}

void Picker::cropperCancelled() {
  // The final answer for the photo may still be coming; the new number makes it stale, so the
  // cancelled dialog does not return.
  ++selctionSequence_;
}

// The delegate stays weak until the moment of delivery. It may go away during the dismissal, and
// the outcome is then dropped.
void Picker::finish(std::function<void(KPPhotoBrowserDelegate&)> deliver) {
  const auto delegate = browserDelegate_;
  if (!standAlone_) {
    if (auto d = delegate.lock()) deliver(*d);
    return;
  }
  auto top = ViewController::topMostController();
  if (!top) return;
  top->dismissViewControllerAnimatedCompletion(true, [delegate, deliver = std::move(deliver)] {
    if (auto d = delegate.lock()) deliver(*d);
  });
}

void Picker::acceptCurrentSelection() {
  if (!currentPhotoSource_) return;
  // The rectangle the source starts from; it stands if getImageAndCropRect leaves it unchanged.
  Rect cropRect{0, 0, 1, 1};
  const auto image = currentPhotoSource_->getImageAndCropRect(cropRect);
  const auto fixedSize = sizeOf(currentPhotoSource_->getFixedSize());
  const int32_t maskIndex = currentPhotoSource_->getMaskIndex();
  const bool standAlone = standAlone_;
  finish([image, cropRect, fixedSize, maskIndex, standAlone](KPPhotoBrowserDelegate& delegate) {
    // An image wins over a mask. Without an image, index 3 reports mask 3, and a negative index
    // means no mask was chosen. An embedded picker with neither reports nothing.
    if (image) {
      delegate.photoBrowserLoadImageWithCropRectFixedSize(*image, cropRect, fixedSize);
    } else if (maskIndex >= 0) {
      delegate.photoBrowserMaskAtIndex(maskIndex);
    } else if (standAlone) {
      // The opener holds the picker until it hears an outcome.
      delegate.photoBrowserCancelled();
    }
  });
  // Runs after the image, size and mask index have been read from the source; the delivery uses
  // those copies, so it may come later than this cleanup.
  currentPhotoSource_->cleanup();
}

void Picker::cancel() {
  if (currentPhotoSource_) currentPhotoSource_->cleanup();
  state().shown = false;
  // Copied so that the completion does not need the picker, which may be gone by the time the
  // dismissal ends.
  const auto delegate = browserDelegate_;
  if (auto top = ViewController::topMostController()) {
    top->dismissViewControllerAnimatedCompletion(true, [delegate] {
      if (auto d = delegate.lock()) d->photoBrowserCancelled();
    });
  }
}
