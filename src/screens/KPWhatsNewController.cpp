/*
 * Presents a form sheet inside a navigation controller and fills its scrolling list with cards
 * stacked by computed frames. The static entry points compare the recorded version string with the
 * running one, create the sheet, and write the record only after the presentation was accepted.
 * loadView makes the button and an empty list; the cards wait for the first viewWillAppear, and
 * from then on layoutViews rebuilds them when the list's width changes. The card makers return
 * views of a finished height, which addContentViews places one below the other. The flag
 * viewsAdded_ and the stored contentWidth_ keep these two paths from building the cards
 * needlessly.
 */
#include "screens/KPWhatsNewController.h"

#include <algorithm>

#include "core/KPAppInfo.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "kova/panels/FirstWindowSafeAreaInsets.h"
#include "kova/panels/SchemeColors.h"
#include "kova/panels/SchemeFont.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VideoPlayerView.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPThumbPlayerView.h"
#include "screens/KPWhatsNewReleaseNotes.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::graphics::Color;
using ui::View;

namespace {

constexpr double kReviewButtonHeight = 44;
constexpr double kMargin = 10;
// Height as a share of the width: a clip 320 wide becomes 180 high.
constexpr double kClipAspect = 9.0 / 16.0;

// A looping clip of the resources, or nothing when the resource is missing
// or unreadable.
std::shared_ptr<KPThumbPlayerView> loopingClip(const std::string& name, Rect frame) {
  const auto file = plat::Bundle::pathForResource(name, "mp4");
  if (!file) return nullptr;
  auto player = View::make<ui::VideoPlayerView>();
  // Loading comes before the clip view is made, so a failure leaves nothing to undo. Callers must
  // test for null and decide themselves what to do with the empty space.
  if (!player->loadFile(*file)) return nullptr;
  auto clip = View::make<KPThumbPlayerView>(frame);
  clip->setPlayer(player);
  player->play();
  clip->startLoop();
  clip->setCornerRadius(8);
  clip->setClipsToBounds(true);
  return clip;
}

}  // namespace

// ---- Entry points

bool KPWhatsNewController::wasShownForCurrentVersion() {
  const auto shown = KPAppInfo::info().lastVersionWhatsNewShown();
  const std::string current = oZCommon::getAppVersionBuildString();
  // An empty current string counts as not shown. This matches showInCompletion, which stores no
  // value for an empty string, so without a version string the sheet opens at each request.
  return shown && !current.empty() && *shown == current;
}

bool KPWhatsNewController::showInVCIfNeededWithVcCompletion(const std::shared_ptr<ui::ViewController>& vc,
                                                            Completion completion) {
  if (wasShownForCurrentVersion()) {
    // The caller may pass an empty function, and calling an empty std::function throws, hence the
    // test here and at the other calls.
    if (completion) completion();
    return false;
  }
  // The true returned below means that showing was attempted. If the presentation fails,
  // showInCompletion has already run the completion by then.
  showInCompletion(vc, std::move(completion));
  return true;
}

void KPWhatsNewController::showInVCWithVcCompletion(const std::shared_ptr<ui::ViewController>& vc,
                                                    Completion completion) {
  showInCompletion(vc, std::move(completion));
}

void KPWhatsNewController::showInCompletion(const std::shared_ptr<ui::ViewController>& vc,
                                            Completion completion) {
  auto sheet = ViewController::make<KPWhatsNewController>();
  // Copied, not moved, because the failure branch below still has to call the same completion.
  sheet->completionBlock_ = completion;
  auto navigation = ViewController::make<ui::NavigationController>(sheet);
  // The close item belongs to the sheet's own navigation item, so a strong pointer in its handler
  // would form a cycle that keeps the sheet alive.
  std::weak_ptr<KPWhatsNewController> weak = std::static_pointer_cast<KPWhatsNewController>(sheet);
  // A missing picture gives an item with an empty image, so the sheet still gets its close item.
  auto closeItem = ui::BarButtonItem::withImage(
      oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}), [weak](ui::BarButtonItem&) {
        if (const auto self = weak.lock()) self->close();
      });
  closeItem->setTintColor(Color::white());
  sheet->navigationItem()->setLeftBarButtonItems({closeItem});
  navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  // A null vc is caught first by the short circuit, so it is not dereferenced; both cases share
  // the failure branch.
  if (!vc || !vc->presentViewControllerAnimatedCompletion(navigation, true, {})) {
    // Nothing showed the sheet, so it never disappears: the caller goes on at once.
    plat::logWarning("The what's-new sheet could not be presented{}", vc ? "" : " (no controller)");
    if (completion) completion();
    return;
  }
  // Recorded only from here on, so a failed presentation leaves the record as it was and the sheet
  // is offered again at the next request.
  const std::string current = oZCommon::getAppVersionBuildString();
  auto& info = KPAppInfo::info();
  info.setLastVersionWhatsNewShown(current.empty() ? std::nullopt : std::optional<std::string>(current));
  info.serialize();
}

// ---- Actions

void KPWhatsNewController::close() {
  // The sheet is shown inside its navigation controller, which was presented.
  ViewController* presented = navigationController();
  (presented ? presented : this)->dismissViewControllerAnimatedCompletion(true);
}

void KPWhatsNewController::rateReviewUs() {
  openReviewPage();
}

// Matches links with "youtube" as well as "youtu.be"; a link without this text does nothing.
// makeItemView uses the same test to decide on the play picture, so the two should change
// together.
void KPWhatsNewController::openLink(const std::string& link) {
  if (link.find("youtu") != std::string::npos) oZUtility::openYouTubeURL(link);
}

// A string in which no scheme is found is dropped silently, so callers have to pass a full link.
void KPWhatsNewController::openURLString(const std::string& string) {
  if (!ui::LinkOpener::schemeOfURL(string)) return;
  oZUtility::openWebLink(string);
}

void KPWhatsNewController::openReviewPage() {
  openURLString(oZAppData::getAppData()->isKovaVersion() ? KPAboutLinks::kReviewPageKova
                                                         : KPAboutLinks::kReviewPageMain);
}

// ---- Views

void KPWhatsNewController::loadView() {
  // The root view belongs to this controller, so its layout callback holds only a weak pointer.
  // Once the controller is gone, the lock gives null and the callback does nothing.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPWhatsNewController>(weakSelf.lock())) self->layoutViews();
  });
  root->setFrame({0, 0, 375, 667});
  // layoutViews reads its bounds from view(), so the root has to be set before the call that ends
  // this method.
  setView(root);
  setTitle(L("What's new"));
  root->setBackgroundColor(backgroundDark());

  reviewButton_ = View::make<ui::Button>(ui::ButtonType::System);
  reviewButton_->setCornerRadius(5);
  reviewButton_->setClipsToBounds(true);
  reviewButton_->setBackgroundColor(backgroundLighter());
  reviewButton_->setTintColor(schemeColorLight());
  reviewButton_->setTitleFont(schemeFont(16, KPSchemeStyle::medium));
  reviewButton_->setTitleForState(L("Rate & Review Us"), ui::ControlStateNormal);
  reviewButton_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { rateReviewUs(); }, ui::ControlEventTouchUpInside);
  root->addSubview(reviewButton_);

  scrollView_ = View::make<ui::ScrollView>();
  root->addSubview(scrollView_);
  layoutViews();
}

// The review button keeps to the bottom across the full width, the list
// fills the rest above it.
void KPWhatsNewController::layoutViews() {
  const Rect bounds = view()->bounds();
  const double bottom = firstWindowSafeAreaInsets().bottom;
  // In a view of 375 by 667 without a bottom inset, the button sits at y = 667 - 44 - 10 = 613 and
  // is 355 wide, and the list above it is 613 high.
  reviewButton_->setFrame({kMargin, bounds.height() - kReviewButtonHeight - kMargin - bottom,
                           std::max(0.0, bounds.width() - 2 * kMargin), kReviewButtonHeight});
  // In a very low view the button's y turns negative, for example 40 - 44 - 10 = -14; the list
  // then gets height 0 instead of a negative one.
  scrollView_->setFrame({0, 0, bounds.width(), std::max(0.0, reviewButton_->frame().y())});
  // The cards take the list's width: laid again when it changes.
  if (viewsAdded_ && scrollView_->bounds().width() != contentWidth_) addContentViews();
}

void KPWhatsNewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The bar takes the sheet's dark ground, so that the white close item and
  // the title show on it.
  if (auto* navigation = navigationController()) {
    const auto& bar = navigation->navigationBar();
    bar->setBackgroundColor(backgroundDark());
    if (const auto& title = bar->titleLabel()) title->setTextColor(textPrimaryColor());
  }
  // The view can appear more than once, for instance after another screen covered it. The cards
  // are built the first time only; later changes of width are handled by layoutViews.
  if (viewsAdded_) return;
  viewsAdded_ = true;
  addContentViews();
}

void KPWhatsNewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // The block stays in place after the call, so work that must happen once has to be guarded by
  // the caller.
  if (completionBlock_) completionBlock_();
}

// Throws away the present cards and builds the whole list again, so it may be called repeatedly. A
// rebuild also loads the clips anew, which is why layoutViews asks for it only when the width
// differs.
void KPWhatsNewController::addContentViews() {
  for (const auto& card : contentViews_) card->removeFromSuperview();
  contentViews_.clear();
  // layoutViews compares against this value. If it were not stored, each layout pass would see a
  // difference and rebuild the cards.
  contentWidth_ = scrollView_->bounds().width();
  const auto versions = whatsNewReleaseNotes();
  const double width = contentWidth_ - 2 * kMargin;
  double y = 0;
  // Without the promotion y stays 0 and the first version card starts at 5. With a list 375 wide,
  // the promotion is 355 wide and about 278.4 high, so the first version card starts near 283.4.
  if (const auto promo = makePromoView(width)) {
    y = promo->frame().height();
    const Rect frame = promo->frame();
    promo->setFrame({kMargin, frame.y(), frame.width(), frame.height()});
    scrollView_->addSubview(promo);
    contentViews_.push_back(promo);
  }
  // Relies on the notes coming newest first: only the first card of the loop gets the highlight.
  bool newest = true;
  for (const auto& version : versions) {
    const auto card = makeVersionView(version, width);
    card->setFrame({kMargin, y + 5, card->frame().width(), card->frame().height()});
    scrollView_->addSubview(card);
    contentViews_.push_back(card);
    // Read back after the card was moved, so y is the card's lower edge in the list, not merely
    // its height.
    y = card->frame().maxY();
    if (newest) {
      card->setCornerRadius(12);
      // Replaces the clear ground that makeVersionView gives each card, so it has to follow that
      // call.
      card->setBackgroundColor(backgroundLight());
      newest = false;
    }
  }
  // The content is exactly as wide as the list, so it scrolls only vertically, and it ends at the
  // last card's lower edge.
  scrollView_->setContentSize({scrollView_->bounds().width(), y});
}

std::shared_ptr<View> KPWhatsNewController::makeVersionView(const KPWhatsNewVersionNode& version,
                                                            double width) {
  // The height of 10 is provisional; the real one is known only after the rows are stacked.
  auto card = View::make<View>(Rect{0, 0, width, 10});
  auto label = View::make<ui::Label>(Rect{30, 10, width - 30, 20});
  label->setFont(schemeFont(16, KPSchemeStyle::bold));
  label->setTextColor(textPrimaryColor());
  label->setBackgroundColor(Color::clear());
  label->setText(L("Version") + ": " + version.versionNumber);
  card->addSubview(label);
  const Rect labelFrame = label->frame();
  // Centres the dot on the label's height: 10 + 20 / 2 - 6 = 14. The corner radius of 6, half its
  // side, makes it round.
  auto dot = View::make<View>(Rect{10, labelFrame.y() + labelFrame.height() / 2 - 6, 12, 12});
  dot->setBackgroundColor(schemeColorPrimary());
  dot->setCornerRadius(6);
  dot->setBorderColor(Color::white());
  dot->setBorderWidth(1);
  card->addSubview(dot);
  double y = labelFrame.maxY();
  for (const auto& item : version.items) {
    const auto row = makeItemView(item, width);
    const Rect frame = row->frame();
    // The rows come back at y = 0 and are stacked here with a gap of 2. The label ends at 30, so
    // the first row starts at 32.
    row->setFrame({frame.x(), y + 2, frame.width(), frame.height()});
    y = row->frame().maxY();
    card->addSubview(row);
  }
  // Leaves 10 below the last row; a version without items would be 30 + 10 = 40 high.
  card->setFrame({0, 0, width, y + 10});
  card->setBackgroundColor(Color::clear());
  return card;
}

std::shared_ptr<View> KPWhatsNewController::makeItemView(const KPWhatsNewItemNode& item, double width) {
  // Leaves 40 free on both sides. A card 355 wide gives media 275 wide and about 154.7 high.
  const double mediaWidth = width - 80;
  const Rect mediaFrame{40, 10, mediaWidth, mediaWidth * kClipAspect};
  // The lower edge of the media. It stays 0 for an item without any, so the text then starts at
  // the top of the row.
  double bottom = 0;
  auto container = View::make<View>(Rect{0, 0, width, 10});
  if (item.image) {
    auto picture = View::make<ui::ImageView>(mediaFrame);
    // A picture that cannot be found still keeps its frame and pushes the text down, unlike a
    // missing clip, which takes no room.
    if (const auto image = oZUtility::imageNamed(*item.image)) picture->setImage(*image);
    picture->setCornerRadius(8);
    picture->setClipsToBounds(true);
    container->addSubview(picture);
    bottom = picture->frame().maxY();
    // A link works only together with a picture, since the transparent button lies exactly over
    // the picture's frame.
    if (item.link) {
      auto button = View::make<ui::Button>(ui::ButtonType::Custom, mediaFrame);
      button->setBackgroundColor(Color::clear());
      // Copied because the item lives in a list that is local to addContentViews and is gone
      // before the user can tap.
      const std::string link = *item.link;
      button->addTargetActionForControlEvents(
          this, [this, link](ui::Control&) { openLink(link); }, ui::ControlEventTouchUpInside);
      if (link.find("youtu") != std::string::npos)
        button->setImageForState(oZUtility::imageNamed("play"), ui::ControlStateNormal);
      button->setAlpha(0.8);
      container->addSubview(button);
    }
  }
  if (item.video) {
    if (const auto clip = loopingClip(*item.video, mediaFrame)) {
      container->addSubview(clip);
      bottom = clip->frame().maxY();
    }
  }
  auto text = View::make<ui::TextView>(Rect{40, bottom, width - 40, 10});
  text->setText("\u25CF " + item.description);
  text->setFont(schemeFont(14, KPSchemeStyle::regular));
  text->setTextColor(textPrimaryColor1());
  text->setTextAlignment(plat::graphics::TextAlignment::Left);
  text->setBackgroundColor(Color::clear());
  text->setEditable(false);
  // Measured after text and font are set, because the height depends on both. The result also
  // fixes the row height that makeVersionView stacks.
  const plat::Size needed = text->sizeThatFits({width - 40, 0});
  text->setFrame({40, bottom, std::max(width - 40, needed.width), needed.height});
  container->setFrame({0, 0, text->frame().width(), bottom + needed.height});
  container->setBackgroundColor(Color::clear());
  container->addSubview(text);
  return container;
}

std::shared_ptr<View> KPWhatsNewController::makePromoView(double width) {
  // Null tells addContentViews to leave the card out and start the versions at the top.
  if (oZUtility::isVorandelVInstalled()) return nullptr;
  const double inner = width - 20;
  const double clipHeight = inner * kClipAspect;
  auto title = View::make<ui::Label>(Rect{10, 10, inner, 20});
  title->setText(kSiblingAppTitle);
  title->setTextAlignment(plat::graphics::TextAlignment::Center);
  title->setFont(schemeFont(14, KPSchemeStyle::bold));
  title->setTextColor(textPrimaryColor1());
  const Rect clipFrame{10, title->frame().maxY() + 10, inner, clipHeight};
  auto get =
      View::make<ui::Button>(ui::ButtonType::System, Rect{inner / 2 - 40, clipFrame.maxY() + 10, 80, 30});
  get->setBackgroundColor(View::kDefaultTintColor);
  get->setCornerRadius(15);
  get->setTitleForState(L("GET"), ui::ControlStateNormal);
  get->setTitleColorForState(Color::white(), ui::ControlStateNormal);
  get->setTitleFont(schemeFont(16, KPSchemeStyle::bold));
  // The 90 is what surrounds the clip: title down to 30, gap 10, then below the clip gap 10,
  // button 30 and margin 10.
  auto card = View::make<View>(Rect{0, 0, width, clipHeight + 90});
  card->setBackgroundColor(backgroundLighter2());
  card->setCornerRadius(12);
  card->addSubview(title);
  // The frames are fixed beforehand, so a missing clip leaves its space empty and the button stays
  // where it is.
  if (const auto clip = loopingClip(kSiblingAppClip, clipFrame)) card->addSubview(clip);
  card->addSubview(get);
  // Added last and as large as the card, so it lies over everything and takes the taps. The "GET"
  // button beneath has no action of its own; a tap anywhere on the card opens the store page.
  auto cover = View::make<ui::Button>(ui::ButtonType::Custom, card->bounds());
  cover->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  cover->addTargetActionForControlEvents(
      this, [this](ui::Control&) { openURLString(KPAboutLinks::kVideoAppStorePage); },
      ui::ControlEventTouchUpInside);
  card->addSubview(cover);
  return card;
}
