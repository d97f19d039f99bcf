/*
 * Shows a full-screen sheet of pages over the topmost controller. showTipsIfRequired reads and
 * updates a property list keyed by version, then doShowTips creates the sheet and keeps it in a
 * static reference. loadView makes the labels, page control and button; viewDidLoad adds the two
 * containers and one animator controller for each page. A swipe sets the page control and then has
 * doAnimationForPage put the new page into the hidden container and fade it in.
 * mCurrentElementIndex names the container in front and flips with each turn. The completion waits
 * in block_ until the sheet disappears.
 */
#include "screens/KPWhatsNewViewController.h"

#include <algorithm>
#include <utility>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPVideoAnimatorViewController.h"
#include "screens/KPWhatsNewController.h"
#include "screens/PageSwipes.h"
#include "uikit/KPGradientButton.h"
#include "uikit/fadeTransition.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;
using ui::View;

namespace {

// Used only for the containers' first frames; the layoutViews call that ends viewDidLoad replaces
// them using kSideShare.
constexpr double kContainerShare = 0.98;
constexpr double kSideShare = 0.95;
constexpr double kDescriptionHeight = 95;
constexpr double kTitleHeight = 26;
constexpr double kButtonRadius = 6;
constexpr double kButtonHeight = 44;
constexpr double kButtonWidth = 200;
constexpr Color kStoreBlue{2 / 255.0, 122 / 255.0, 1, 1};

struct Page {
  const char* clip;
  const char* key;
  const char* english;
};

// The advert has to stay first: gotIt and styleButtonForPage recognise it by page index 0. Further
// pages can be appended, since the page count is taken from this table.
const Page kPages[] = {
    {KPWhatsNewController::kSiblingAppClip, "CHANGE_SET_0",
     "Turn your composites into short films with Vorandel V, our video editor."},
    {"changeSetVideo1", "CHANGE_SET_1",
     "The buttons moved: settings, export and the layer stack are one tap away."},
    {"changeSetVideo2", "CHANGE_SET_2", "Your sessions and photos open from one screen."},
};

// The key's translation; its English text while the table has none.
std::string described(const Page& page) {
  std::string text = L(page.key);
  // A result equal to the key means that the table has no entry. The comparison is by content, as
  // text is a std::string.
  return text == page.key ? L(page.english) : text;
}

// Returned by reference so that doShowTips can replace the sheet while sharedSheet only reads it.
std::shared_ptr<KPWhatsNewViewController>& sheetReference() {
  static std::shared_ptr<KPWhatsNewViewController> sheet;
  return sheet;
}

}  // namespace

// ---- Entry points

bool KPWhatsNewViewController::showTipsIfRequired(Completion completion) {
  const auto path = oZCommon::getLibraryPathForFileForSession(kRecordFileName, false);
  // Stays an empty dictionary when the file is absent or holds something else, so the sheet then
  // counts as not yet shown.
  plat::Value record = plat::Value::dictionary();
  if (const auto stored = plat::PropertyList::read(path)) {
    if (stored->isDictionary()) {
      record = *stored;
    } else {
      plat::logWarning("The what's-new record {} is not a dictionary; starting a new one", path.string());
    }
  }
  const std::string version = oZCommon::getAppVersionString();
  // An entry that is present but false counts as not shown.
  if (const auto* entry = record.find(version); entry && entry->asBool()) {
    if (completion) completion(false);
    return false;
  }
  // Added to the record that was read, so the entries of other versions survive the write.
  record[version] = plat::Value(true);
  // A failed write is only logged and the sheet still opens; with no entry stored, it will be
  // offered again next time.
  if (!plat::PropertyList::write(record, path))
    plat::logError("The what's-new record could not be written to {}", path.string());
  doShowTips(std::move(completion));
  return true;
}

void KPWhatsNewViewController::doShowTips(Completion completion) {
  auto& sheet = sheetReference();
  // Replacing the reference lets go of the previous sheet, so the static holds at most one.
  sheet = ViewController::make<KPWhatsNewViewController>();
  sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  sheet->block_ = std::move(completion);
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("The what's-new pages have no screen to show over");
    return;
  }
  top->presentViewControllerAnimatedCompletion(sheet, true);
}

const std::shared_ptr<KPWhatsNewViewController>& KPWhatsNewViewController::sharedSheet() {
  return sheetReference();
}

// ---- Loading

void KPWhatsNewViewController::loadView() {
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPWhatsNewViewController>(weakSelf.lock())) self->layoutViews();
  });
  root->setFrame({0, 0, 375, 667});
  root->setBackgroundColor(Color{0.08, 0.09, 0.11, 1});
  whatsNewLabel_ = View::make<ui::Label>();
  whatsNewLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  whatsNewLabel_->setTextColor(Color::white());
  whatsNewLabel_->setFont(plat::graphics::Font::boldSystemFont(22));
  featureDescription_ = View::make<ui::Label>();
  // Zero lifts the limit on lines, so that long descriptions wrap.
  featureDescription_->setNumberOfLines(0);
  featureDescription_->setTextAlignment(plat::graphics::TextAlignment::Center);
  featureDescription_->setTextColor(Color::white());
  featureDescription_->setFont(plat::graphics::Font::systemFont(17));
  pageControl_ = View::make<ui::PageControl>();
  gotItButton_ = View::make<KPGradientButton>();
  gotItButton_->setTitleFont(plat::graphics::Font::boldSystemFont(17));
  gotItButton_->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  gotItButton_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { gotIt(); }, ui::ControlEventTouchUpInside);
  for (const auto& child : std::initializer_list<std::shared_ptr<View>>{whatsNewLabel_, featureDescription_,
                                                                        pageControl_, gotItButton_})
    root->addSubview(child);
  setView(root);
}

void KPWhatsNewViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto root = view();
  root->setCornerRadius(18);
  root->setClipsToBounds(true);
  whatsNewLabel_->setText(L("What's new"));
  gotItButton_->setTitleForState(L("Got it"), ui::ControlStateNormal);
  gotItButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorDark());
  gotItButton_->setCornerRadius(kButtonRadius);
  gotItButton_->setClipsToBounds(true);
  // Hides the button's own gradient so that the plain background colour shows.
  gotItButton_->gradient()->setOpacity(0);
  // Without this setting buttonGradient_ stays null, which layoutViews and styleButtonForPage both
  // test for.
  if (oZSettings::getSettings().useKovaUI()) {
    const auto diagonal = oZSettings::getSettings().getDiagonalGradient();
    buttonGradient_ =
        KPGradientView::makeGradientLayer(diagonal.colors, {}, KPGradientView::Direction::Diagonal);
    buttonGradient_->setFrame(gotItButton_->bounds());
    buttonGradient_->setOpacity(0);
    gotItButton_->setGradient(buttonGradient_);
  }
  // Has to come before styleButtonForPage, which takes the advert's corner radius from the
  // button's height. The containers do not exist yet, and layoutViews skips them.
  layoutViews();
  styleButtonForPage(0);

  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  swipes_ = addPageSwipes(*root, [weakSelf](bool left) {
    if (auto self = std::static_pointer_cast<KPWhatsNewViewController>(weakSelf.lock())) self->swipe(left);
  });

  const Rect b = root->bounds();
  const double side = kContainerShare * std::min(b.width(), b.height());
  const Color colours[] = {Color{0, 0, 1, 1}, Color{1, 0, 0, 1}};
  for (size_t i = 0; i < mContainers.size(); ++i) {
    auto container = View::make<View>(Rect{b.width() / 2 - side / 2, b.height() / 2 - side / 2, side, side});
    container->setBackgroundColor(colours[i]);
    container->setCornerRadius(16);
    container->setClipsToBounds(true);
    root->addSubview(container);
    mContainers[i] = std::move(container);
  }
  for (const auto& page : kPages) {
    auto animator = ViewController::make<KPVideoAnimatorViewController>();
    animator->assignVideoAndDescription(page.clip, described(page));
    mAnimators.push_back(std::move(animator));
  }
  pageControl_->setNumberOfPages(static_cast<int64_t>(mAnimators.size()));
  mCurrentElementIndex = 0;
  // Asking for view() loads it, so only the first page is loaded here; the others wait until they
  // are turned to.
  const auto first = mAnimators.front()->view();
  first->setFrame(mContainers[0]->bounds());
  mContainers[0]->addSubview(first);
  // Container 0 starts visible and container 1 transparent, in step with mCurrentElementIndex
  // being 0.
  mContainers[0]->setAlpha(1);
  mContainers[1]->setAlpha(0);
  featureDescription_->setText(mAnimators.front()->featureDescription());
  // Repeated now that the containers exist, to give them and the first page their final frames.
  layoutViews();
}

void KPWhatsNewViewController::layoutViews() {
  // The root's callback can come while loadView is still at work. The button is the last of its
  // views to be made, so while it is null the others may be missing too.
  if (!gotItButton_) return;
  const Rect b = view()->bounds();
  const double W = b.width(), H = b.height();
  double side = kSideShare * std::min(W, H);
  if (!oZCommon::isInterfaceiPhone()) side = std::min(side, kLargestSide);
  double top = H / 2 - side / 2;
  double descriptionTop = top - kDescriptionHeight;
  double titleTop = descriptionTop - kTitleHeight;
  // Shifts the whole column down when the title would sit too high. At 375 by 667 the side is
  // 356.25, the square's top 155.375 and the title's top 34.375, so all move down by 15.625 and
  // the square starts at 171.
  if (titleTop < kTitleTopMinimum) {
    const double down = kTitleTopMinimum - titleTop;
    top += down;
    descriptionTop += down;
    titleTop += down;
  }
  for (const auto& container : mContainers)
    if (container) container->setFrame({W / 2 - side / 2, top, side, side});
  featureDescription_->setFrame({10, descriptionTop, W - 20, kDescriptionHeight});
  whatsNewLabel_->setFrame({10, titleTop, W - 20, kTitleHeight});
  const double below = top + side;
  pageControl_->setFrame({0, below + 8, W, 20});
  // Normally 36 below the square, but held at least 10 above the lower edge. In the same example
  // the square ends at 527.25 and the button starts at 563.25, above the limit of 613.
  gotItButton_->setFrame(
      {W / 2 - kButtonWidth / 2, std::min(below + 36, H - kButtonHeight - 10), kButtonWidth, kButtonHeight});
  if (mContainers[0]) {
    // Both containers have the same size, so the first one's bounds serve all pages. Pages not yet
    // loaded are passed over, because asking for their view would load them.
    for (const auto& animator : mAnimators)
      if (animator->isViewLoaded()) animator->view()->setFrame(mContainers[0]->bounds());
  }
  if (buttonGradient_) buttonGradient_->setFrame(gotItButton_->bounds());
}

void KPWhatsNewViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // The block is taken out before it is called, so a second disappearance does not run it again.
  if (const auto block = std::exchange(block_, {})) block(true);
}

// ---- Pages

int KPWhatsNewViewController::currentPage() const {
  // Gives 0 while the page control has not been made.
  return pageControl_ ? static_cast<int>(pageControl_->currentPage()) : 0;
}

void KPWhatsNewViewController::close() {
  dismissViewControllerAnimatedCompletion(true);
}

void KPWhatsNewViewController::gotIt() {
  if (currentPage() == 0) {
    oZUtility::openWebLink(KPAboutLinks::kVideoAppStorePage);
    plat::Analytics::logEvent(kGetTappedEvent);
    // Returning here keeps the sheet open behind the store page; the other pages go on to close
    // it.
    return;
  }
  close();
}

void KPWhatsNewViewController::swipe(bool left) {
  const int page = currentPage();
  const int pages = static_cast<int>(mAnimators.size());
  const int next = left ? page + 1 : page - 1;
  // The pages do not wrap round: with three of them, a left swipe on page 2 gives 3 and is
  // ignored, as is a right swipe on page 0.
  if (next < 0 || next >= pages) return;
  // doAnimationForPage leaves the page control alone, so it has to be set here; gotIt reads the
  // current page from it.
  pageControl_->setCurrentPage(next);
  doAnimationForPage(next);
}

void KPWhatsNewViewController::doAnimationForPage(int page) {
  if (page < 0 || static_cast<size_t>(page) >= mAnimators.size()) return;
  const auto& animator = mAnimators[static_cast<size_t>(page)];
  // With two containers, 1 - index names the other one. Both references are bound before the index
  // flips below, so they keep their meaning through the rest of the method.
  const auto& hidden = mContainers[static_cast<size_t>(1 - mCurrentElementIndex)];
  const auto& shown = mContainers[static_cast<size_t>(mCurrentElementIndex)];
  const auto pageView = animator->view();
  pageView->removeFromSuperview();
  pageView->setFrame(hidden->bounds());
  // A container can still hold an earlier page: after turning from 0 to 2, the first one holds
  // both. Taking the view out and adding it again puts it on top, so turning back to 0 shows the
  // right page.
  hidden->addSubview(pageView);
  // The new page fades in over the old one, which turns transparent only when the animation has
  // ended, so the ground does not show through in between.
  view()->bringSubviewToFront(hidden);
  mCurrentElementIndex = 1 - mCurrentElementIndex;
  // Set up before the text changes, so that the change itself is faded.
  fadeTransition(*featureDescription_, kPageFade);
  featureDescription_->setText(animator->featureDescription());
  ui::ViewAnimator::animateWithDuration(
      kPageFade,
      [this, hidden, page] {
        hidden->setAlpha(1);
        styleButtonForPage(page);
      },
      [shown](bool) { shown->setAlpha(0); });
}

// "GET" in the store's blue on the advert, "Got it" in the scheme's colours
// on the others.
void KPWhatsNewViewController::styleButtonForPage(int page) {
  const bool advert = page == 0;
  // Half the height gives the advert's button round ends, 22 for a height of 44.
  gotItButton_->setCornerRadius(advert ? gotItButton_->bounds().height() / 2 : kButtonRadius);
  gotItButton_->setTitleForState(advert ? L("GET") : L("Got it"), ui::ControlStateNormal);
  gotItButton_->setBackgroundColor(advert ? kStoreBlue : oZSettings::getSettings().getSchemeColorDark());
  // The gradient covers the background colour, so it is made transparent on the advert to let the
  // blue show.
  if (buttonGradient_) buttonGradient_->setOpacity(advert ? 0 : 1);
  gotItButton_->setNeedsDisplay();
}
