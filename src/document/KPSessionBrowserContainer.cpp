/*
 * Runs the sessions screen over a KPSession store that it holds by reference, so the store must
 * outlive it. loadView() builds the labels and toolbar; the first viewWillAppear() adds the grid
 * and the round add button, which is why much of the code tests whether those exist yet. Button
 * presses either switch edit mode, which the toolbar, the grid and inEditMode_ have to follow
 * together, or pass through confirmations to the store and then on to the delegate. The title's
 * size total is summed on a background queue and brought back to the main one.
 */
#include "document/KPSessionBrowserContainer.h"

#include <cstdint>
#include <filesystem>

#include "core/FileManagerUtils.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPSession.h"
#include "document/KPSessionActionSheet.h"
#include "document/KPSessionBrowserView.h"
#include "document/KPSessionBrowserViewDelegate.h"
#include "document/KPSessionGridView.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/main/KPLauncherViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPAboutWrapper.h"
#include "screens/KPAboutWrapper_iPad.h"
#include "screens/KPWhatsNewController.h"

using namespace plat::ui;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Font;

namespace {

const Color kBackground{28 / 255.0, 28 / 255.0, 28 / 255.0, 1};
constexpr double kFlipDuration = 0.3;
constexpr double kPressDuration = 0.05;

// May hold no image; the bar button callers then fall back to an empty one.
std::optional<plat::graphics::Image> icon(const std::string& name) {
  return oZUtility::imageNamed(name);
}

}  // namespace

KPSessionBrowserContainer::KPSessionBrowserContainer(KPSession& store) : mSessions(store) {
  setTitle("Sessions");
}

KPSessionBrowserContainer::~KPSessionBrowserContainer() = default;

// Needs the object to be owned by a shared_ptr already, so it can't be used from the constructor.
// Handlers and queued work that may outlast the screen capture this and lock it when they run.
std::weak_ptr<KPSessionBrowserContainer> KPSessionBrowserContainer::weakSelf() {
  return std::static_pointer_cast<KPSessionBrowserContainer>(shared_from_this());
}

void KPSessionBrowserContainer::setDelegate(const std::shared_ptr<KPSessionBrowserViewDelegate>& delegate) {
  delegate_ = delegate;
  // The grid is made on first appearance and takes the stored delegate then; one that exists
  // already has to be told here.
  if (mSessionBrowserView) mSessionBrowserView->setDelegate(delegate);
}

void KPSessionBrowserContainer::loadView() {
  auto root = View::make<View>(Rect{0, 0, 375, 667});
  root->setBackgroundColor(kBackground);
  root->setOpaque(true);
  // The root must be set before the build steps, which read view() for their sizes and parent. The
  // toolbar must in turn exist before showEditButtonsAnimated(), which dereferences both of its
  // buttons.
  setView(root);
  buildEmptyLabels();
  buildToolbar(KPDataUIInterface::getDataUIInterface()->bottomMargin());
  showEditButtonsAnimated(false, false);
}

void KPSessionBrowserContainer::buildEmptyLabels() {
  const Rect bounds = view()->bounds();
  const auto makeLabel = [&](const std::string& text, const Font& font, double alpha, double offset) {
    // `offset` is measured from the middle of the view. With a height of 667 the header starts at
    // 293.5 (333.5 - 40) and the description at 333.5, so the second sits 10 points below the
    // first one's 30-point frame.
    auto label = View::make<Label>(Rect{20, bounds.size.height / 2 + offset, bounds.size.width - 40, 30});
    label->setText(text);
    label->setFont(font);
    label->setTextColor(Color::white(alpha));
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
    label->setNumberOfLines(2);
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin |
                               AutoresizingFlexibleBottomMargin);
    view()->addSubview(label);
    return label;
  };
  headerLabel_ = makeLabel("No saved sessions", Font::namedOrSystem("Verdana-Bold", 20), 0.9, -40);
  descriptionLabel_ =
      makeLabel("Your photo editing sessions will be saved here", Font::namedOrSystem("Verdana", 14), 0.6, 0);
}

void KPSessionBrowserContainer::buildToolbar(double bottomMargin) {
  const Rect bounds = view()->bounds();
  // The margin is added below the usable 50 points: a margin of 34 in a view 667 high gives a
  // toolbar 84 high whose top is at 583.
  const double height = bottomMargin + kToolbarExtraHeight;
  bottomToolbar_ = View::make<Toolbar>(Rect{0, bounds.size.height - height, bounds.size.width, height});
  bottomToolbar_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  bottomToolbar_->setBackgroundColor(kBackground);
  bottomToolbar_->setTintColor(oZSettings::getSettings().getSchemeColorPrimary());
  view()->addSubview(bottomToolbar_);

  auto border = View::make<View>(Rect{0, 0, bounds.size.width, 1});
  border->setBackgroundColor(Color::white(0.1));
  border->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
  bottomToolbar_->addSubview(border);

  selectButton_ = View::make<Button>(ButtonType::Custom, Rect{0, 0, 44, 44});
  selectButton_->setContentMode(ContentMode::ScaleAspectFit);
  selectButton_->setAccessibilityIdentifier("sessionsSelect");
  selectButton_->addTargetActionForControlEvents(
      this, [this](Control&) { selectOrCancel(); }, ControlEventTouchUpInside);
  // Gets no action here, because its icon and action depend on the mode; showEditButtonsAnimated()
  // sets both.
  deleteButton_ = View::make<Button>(ButtonType::Custom, Rect{0, 0, 44, 44});
  deleteButton_->setAccessibilityIdentifier("sessionsDelete");
  bottomToolbar_->setItems({BarButtonItem::withCustomView(selectButton_),
                            BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                            BarButtonItem::withCustomView(deleteButton_)});
}

void KPSessionBrowserContainer::viewWillAppear(bool) {
  // The grid and add button are built once. Later appearances just check again whether there are
  // sessions to show, since the list may have changed meanwhile.
  if (appearedBefore_) {
    showBrowserWhenSessionsExist();
    return;
  }
  appearedBefore_ = true;
  mSessionBrowserView = plat::ui::View::make<KPSessionBrowserView>(view()->bounds(), mSessions);
  mSessionBrowserView->setDelegate(delegate());
  view()->addSubview(mSessionBrowserView);
  // The grid fills the whole view and was added after the toolbar, so it would otherwise cover it.
  // The add button is installed later still and so ends up above both.
  view()->bringSubviewToFront(bottomToolbar_);
  if (showCancelButton_) navigationItem()->setLeftBarButtonItems({cancelItem()});
  showBrowserWhenSessionsExist();
  computeAndDisplayProjectSpace();
  installAddButton();
}

// Made on first use and then kept, so hiding and showing the button again reuses the same item.
const std::shared_ptr<BarButtonItem>& KPSessionBrowserContainer::cancelItem() {
  if (!mLeftButton) {
    const auto self = weakSelf();
    mLeftButton = BarButtonItem::withImage(icon("cancelSmall").value_or(plat::graphics::Image{}),
                                           [self](BarButtonItem&) {
                                             if (auto container = self.lock()) container->cancel();
                                           });
  }
  return mLeftButton;
}

void KPSessionBrowserContainer::showBrowserWhenSessionsExist() {
  // The grid lies over the "No saved sessions" labels. Making it transparent at a count of 0
  // reveals them, so the labels need no switching of their own.
  if (mSessionBrowserView) mSessionBrowserView->setAlpha(mSessions.numberOfSessions() > 0 ? 1 : 0);
}

void KPSessionBrowserContainer::reloadNavigationBar() {
  if (auto* navigation = navigationController()) navigation->navigationBar()->reloadTopItem();
}

// The flag is kept besides the item because viewWillAppear() reads it when it first sets up the
// navigation bar.
void KPSessionBrowserContainer::setShowCancelButton(bool show) {
  showCancelButton_ = show;
  if (show) {
    navigationItem()->setLeftBarButtonItems({cancelItem()});
  } else {
    navigationItem()->setLeftBarButtonItems({});
  }
  reloadNavigationBar();
  computeAndDisplayProjectSpace();
}

void KPSessionBrowserContainer::computeAndDisplayProjectSpace() {
  // The what's-new button is created along with the first total, and the check keeps later totals
  // from installing it again.
  if (!whatsNewButton_) {
    const auto self = weakSelf();
    whatsNewButton_ =
        BarButtonItem::withImage(icon("whatsNew").value_or(plat::graphics::Image{}), [self](BarButtonItem&) {
          if (auto container = self.lock()) container->showWhatsNew();
        });
    navigationItem()->setRightBarButtonItems({whatsNewButton_});
    reloadNavigationBar();
  }
  // The folders are taken here, so the background work never reads the
  // store's list while the main thread may change it.
  std::vector<std::filesystem::path> folders;
  for (int32_t i = 0; i < mSessions.numberOfSessions(); ++i) {
    const auto name = mSessions.getSessionAtIndex(i);
    // A name that gives no folder is left out of the total.
    const auto folder = name ? mSessions.folderForSession(*name) : std::nullopt;
    if (folder) folders.push_back(*folder);
  }
  // Taken on the main thread, as is the comparison below, so the counter needs no lock. If request
  // 5 starts while 4 is still summing, 4 finds 5 in the counter when it reports and is dropped,
  // whichever finishes first.
  const uint64_t request = ++spaceRequest_;
  const auto self = weakSelf();
  plat::DispatchQueue::global().async([self, request, folders = std::move(folders)] {
    uint64_t total = 0;
    for (const auto& folder : folders) {
      // The error stays local to one folder and doesn't end the loop, so the remaining folders are
      // still added.
      std::error_code error;
      total += sizeForFolderAtPath(folder, error);
    }
    const std::string size = KPSessionGridView::sizeText(total, 1);
    plat::DispatchQueue::main().async([self, request, size] {
      // Locked here and not on the background queue, so the background work never owns the screen
      // and can't be the one to destroy it.
      const auto container = self.lock();
      if (container && container->spaceRequest_ == request) container->showTitleWithSize(size);
    });
  });
}

void KPSessionBrowserContainer::showTitleWithSize(const std::string& sizeText) {
  plat::graphics::TextAttributes titleStyle;
  titleStyle.font = Font::namedOrSystem("Verdana-Bold", 16);
  titleStyle.foregroundColor = Color::white();
  plat::graphics::TextAttributes sizeStyle;
  sizeStyle.font = Font::namedOrSystem("Verdana", 12);
  sizeStyle.foregroundColor = Color::white(0.6);
  plat::graphics::AttributedString text("Sessions", titleStyle);
  text.append(" (" + sizeText + ")", sizeStyle);
  // One label is reused for later totals; until the first total arrives the bar has the plain
  // "Sessions" title from the constructor.
  if (!titleLabel_) titleLabel_ = View::make<Label>(Rect{0, 0, 220, 44});
  titleLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  titleLabel_->setAttributedText(text);
  navigationItem()->setTitleView(titleLabel_);
  reloadNavigationBar();
}

void KPSessionBrowserContainer::installAddButton() {
  const Rect bounds = view()->bounds();
  const double bottomMargin = KPDataUIInterface::getDataUIInterface()->bottomMargin();
  const double half = kAddButtonSide / 2;
  addButtonContainer_ =
      View::make<View>(Rect{bounds.size.width / 2 - half,
                            bounds.size.height - kToolbarExtraHeight - kAddButtonSide - bottomMargin + half,
                            kAddButtonSide, kAddButtonSide});
  addButtonContainer_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                           AutoresizingFlexibleTopMargin);
  addButtonGradient_ = View::make<GradientView>(addButtonContainer_->bounds());
  addButtonGradient_->setStartPoint({0, 0});
  addButtonGradient_->setEndPoint({1, 1});
  addButtonGradient_->setCornerRadius(half);
  // The gradient is clipped to its circle, while the container around it is left unclipped so that
  // its shadow can spread outside.
  addButtonGradient_->setClipsToBounds(true);
  addButtonGradient_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  // Lowest in the container, beneath the button, whose clear background lets it show through.
  addButtonContainer_->insertSubviewAtIndex(addButtonGradient_, 0);
  addButtonContainer_->setCornerRadius(half);
  applyAddButtonLook();

  addButton_ = View::make<Button>(ButtonType::Custom, addButtonContainer_->bounds());
  addButton_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addButton_->setImageForState(icon("add"), ControlStateNormal);
  addButton_->setBackgroundColor(Color::clear());
  addButton_->setTitleFont(Font::namedOrSystem("Verdana-Bold", 12));
  addButton_->setAccessibilityIdentifier("sessionsAdd");
  // Touch down alters the look, and both ways of lifting the finger must undo it:
  // createNewSession() does so for a release inside, touchUpAddButton() for one outside.
  addButton_->addTargetActionForControlEvents(
      this, [this](Control&) { createNewSession(); }, ControlEventTouchUpInside);
  addButton_->addTargetActionForControlEvents(
      this, [this](Control&) { touchDownAddButton(); }, ControlEventTouchDown);
  addButton_->addTargetActionForControlEvents(
      this, [this](Control&) { touchUpAddButton(); }, ControlEventTouchUpOutside);
  addButtonContainer_->addSubview(addButton_);
  view()->addSubview(addButtonContainer_);
}

// Kept apart from installAddButton() because the colours come from the settings and are applied
// again when the interface is switched.
void KPSessionBrowserContainer::applyAddButtonLook() {
  const auto& settings = oZSettings::getSettings();
  addButtonGradient_->setColors({settings.getGradientColor1(), settings.getGradientColor2()});
  addButtonContainer_->setBorderWidth(1.5);
  addButtonContainer_->setBorderColor(Color::white(0.5));
  addButtonContainer_->setShadowColor(Color::black());
  addButtonContainer_->setShadowOpacity(0.8);
  addButtonContainer_->setShadowOffset({0, 0});
  addButtonContainer_->setShadowRadius(12);
}

// Changes what the buttons show and do, plus the grid's wobble, but leaves inEditMode_ and the
// grid's own edit mode alone. Callers have to set those too, or the next press of the select
// button would toggle from the wrong state.
void KPSessionBrowserContainer::showEditButtonsAnimated(bool on, bool animated) {
  if (!isViewLoaded()) return;  // loading the view shows the normal buttons
  const double duration = animated ? kFlipDuration : 0;
  ViewAnimator::transitionWithView(*selectButton_, duration, ViewTransition::FlipFromLeft, [&] {
    selectButton_->setImageForState(icon(on ? "cancelMedium" : "selectButton"), ControlStateNormal);
    // The container is null until the first appearance, and loadView() already calls this method
    // before that.
    if (addButtonContainer_) addButtonContainer_->setAlpha(on ? 0 : 1);
  });
  ViewAnimator::transitionWithView(*deleteButton_, duration, ViewTransition::FlipFromLeft, [&] {
    deleteButton_->setImageForState(icon(on ? "deleteBin" : "appSettings"), ControlStateNormal);
  });
  // The old action must go before the new one is added. Otherwise actions would pile up, and one
  // press in edit mode could open the settings as well as ask about deleting.
  deleteButton_->removeTargetForControlEvents(this, ControlEventAllEvents);
  if (on) {
    deleteButton_->addTargetActionForControlEvents(
        this, [this](Control&) { deleteAction(); }, ControlEventTouchUpInside);
  } else {
    deleteButton_->addTargetActionForControlEvents(
        this, [this](Control&) { settings(); }, ControlEventTouchUpInside);
  }
  if (mSessionBrowserView) mSessionBrowserView->showWobbleAnimation(on);
}

void KPSessionBrowserContainer::resetAll() {
  showEditButtonsAnimated(false, false);
  inEditMode_ = false;
  if (mSessionBrowserView) mSessionBrowserView->resetAll();
  // The store may have become empty or gained its first session since the last check, so
  // visibility is settled again after the reload.
  showBrowserWhenSessionsExist();
}

void KPSessionBrowserContainer::cancel() {
  showEditButtonsAnimated(false, false);
  inEditMode_ = false;
  if (mSessionBrowserView) mSessionBrowserView->enterEditMode(false);
  // Told last, when the screen is already back in normal mode.
  if (auto target = delegate()) target->photoBrowserViewCancelled();
}

void KPSessionBrowserContainer::selectOrCancel() {
  // The buttons get the mode being entered, so the flag is negated here and flipped afterwards.
  // From normal mode this passes true, then inEditMode_ becomes true, and the grid receives that
  // same true.
  showEditButtonsAnimated(!inEditMode_, true);
  inEditMode_ = !inEditMode_;
  if (mSessionBrowserView) mSessionBrowserView->enterEditMode(inEditMode_);
}

void KPSessionBrowserContainer::deleteAction() {
  if (!mSessionBrowserView) return;
  // The names are copied into the callbacks, so what gets deleted is what was selected when the
  // question was asked, even if the selection changes before the answer.
  const auto selection = mSessionBrowserView->selectedSessions();
  if (selection.empty()) return;
  const auto current = mSessions.getCurrentSession();
  // Decided before the first question. When the current session is among the selected ones, a
  // second confirmation follows, and cancelling that one deletes nothing at all, not even the
  // other selected sessions.
  const bool holdsCurrent =
      current && std::find(selection.begin(), selection.end(), *current) != selection.end();
  const auto self = weakSelf();
  const auto source = deleteButton_;
  KPSessionActionSheet::confirm(
      "Delete sessions", "Are you sure you want to delete the session(s)?", "Delete",
      [self, selection, holdsCurrent, source] {
        if (!holdsCurrent) {
          if (auto container = self.lock()) container->deleteSessions(selection);
          return;
        }
        KPSessionActionSheet::confirm(
            "Delete session", "Are you sure you want to delete the \"Current Session\" too?",
            "Yes, I mean it!",
            [self, selection] {
              const auto container = self.lock();
              if (!container) return;
              container->deleteSessions(selection);
              // A current session left set would bring its deleted
              // folder back with the editor's next write.
              container->mSessions.unsetSession();
              // Comes after the store has dropped the folders and has no current session, so the
              // delegate sees the final state if it asks the store.
              if (auto target = container->delegate()) target->currentSessionDeleted();
            },
            source);
      },
      deleteButton_);
}

void KPSessionBrowserContainer::deleteSessions(const std::vector<std::string>& names) {
  // The store goes first, since it refreshes its list while deleting; the new size total, the
  // grid's reload and the check for an empty list further down all read that list.
  mSessions.deleteSessions(names);
  if (mSessionBrowserView) {
    mSessionBrowserView->deleteSelected();
    mSessionBrowserView->enterEditMode(false);
  }
  inEditMode_ = false;
  // Animated, unlike the resets in cancel() and resetAll(), because the user is watching the
  // toolbar when the deletion is confirmed.
  showEditButtonsAnimated(false, true);
  computeAndDisplayProjectSpace();
  if (mSessionBrowserView) mSessionBrowserView->resetAll();
  showBrowserWhenSessionsExist();
}

void KPSessionBrowserContainer::settings() {
  // Remembered so that aboutViewControllerClosed() can tell whether the user changed the interface
  // while the settings were open.
  lastUIWasKova_ = oZSettings::getSettings().useKovaUI();
  oZAppData::getAppData()->projectMayUnload();
  // A strong pointer typed as this class, which converts to the delegate interface that the
  // wrappers take.
  const auto self = std::static_pointer_cast<KPSessionBrowserContainer>(shared_from_this());
  std::shared_ptr<ViewController> wrapper;
  if (oZCommon::isInterfaceiPhone()) {
    mAboutViewController = ViewController::make<KPAboutWrapper>();
    mAboutViewController->setAboutDelegate(self);
    wrapper = mAboutViewController;
  } else {
    mAboutViewControlleriPad = ViewController::make<KPAboutWrapper_iPad>();
    mAboutViewControlleriPad->setAboutDelegate(self);
    wrapper = mAboutViewControlleriPad;
  }
  presentViewControllerAnimatedCompletion(wrapper, true);
}

void KPSessionBrowserContainer::aboutViewControllerClosed() {
  mAboutViewController.reset();
  auto& preferences = oZSettings::getSettings();
  const bool kova = preferences.useKovaUI();
  // Closing the settings without changing the interface ends here; everything below is for a real
  // switch, and the event is logged just for that.
  if (kova == lastUIWasKova_) return;
  plat::Analytics::logEvent(kova ? "switched_to_kova" : "switched_to_legacy");
  // The colours and the interface data are reset before applyAddButtonLook(), which reads the
  // gradient from the settings and would otherwise pick up values from before the reset.
  preferences.resetSchemeColor();
  KPDataUIInterface::getDataUIInterface()->reset();
  if (addButtonContainer_) {
    addButtonContainer_->setBackgroundColor(Color::clear());
    applyAddButtonLook();
  }
  // The project is unloaded while its session is still current. The session is then unset, and the
  // switch to the other interface comes last, so it starts with no session current.
  oZAppData::getAppData()->unloadCurrentProject();
  mSessions.unsetSession();
  KPLauncherViewController::switchUIToKova(kova);
}

void KPSessionBrowserContainer::aboutViewControllerRemovedAllSessions() {
  // With every session removed there is no open document to go back to, so the cancel button goes.
  // This call also starts a new size total.
  setShowCancelButton(false);
  resetAll();
  if (auto target = delegate()) target->currentSessionDeleted();
}

void KPSessionBrowserContainer::aboutViewControllerSamplesInstalled() {
  resetAll();
}

// Making the session is left to the delegate; the store isn't touched here. The animation then
// undoes the pressed look from touchDownAddButton(), since a release inside doesn't reach
// touchUpAddButton().
void KPSessionBrowserContainer::createNewSession() {
  if (auto target = delegate()) target->createNewSession();
  ViewAnimator::animateWithDuration(kPressDuration, [this] {
    addButtonContainer_->setAlpha(1);
    addButtonContainer_->setTransform(plat::AffineTransform::identity());
  });
}

void KPSessionBrowserContainer::touchDownAddButton() {
  ViewAnimator::animateWithDuration(kPressDuration, [this] {
    addButtonContainer_->setAlpha(0.5);
    // Grows the 76-point button to about 83.6 points while it is held.
    addButtonContainer_->setTransform(plat::AffineTransform::scaling(1.1, 1.1));
  });
}

// Runs for a release outside the button: the look returns to normal and no session is made.
void KPSessionBrowserContainer::touchUpAddButton() {
  ViewAnimator::animateWithDuration(kPressDuration, [this] {
    addButtonContainer_->setAlpha(1);
    addButtonContainer_->setTransform(plat::AffineTransform::identity());
  });
}

void KPSessionBrowserContainer::showWhatsNew() {
  KPWhatsNewController::showInVCWithVcCompletion(oZUtility::topMostController(), {});
}
