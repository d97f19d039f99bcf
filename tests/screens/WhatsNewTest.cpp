/*
 * Runs the "What's new" sheet on a headless screen and checks when it appears, what it records,
 * when the caller goes on, and how its cards, clips, links and colours come out. A test that needs
 * a screen calls start() first, presents through KPWhatsNewController over `host`, advances the
 * driver so that the presentation takes place, and then reaches the sheet through sheet(). Links
 * go to a recording backend and completions are counted in the fixture, so both can be compared
 * with exact expectations. The contrast test at the end needs no screen and works on the colours
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClipResources.h"
#include "ScreenshotPath.h"
#include "ViewsOf.h"
#include "core/KPAppInfo.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "kova/panels/SchemeColors.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VideoPlayerView.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPThumbPlayerView.h"
#include "screens/KPWhatsNewController.h"
#include "screens/KPWhatsNewReleaseNotes.h"
#include "support/EditorStateTest.h"
#include "support/RecordingLinks.h"
#include "uikit/oZInfoView.h"

namespace {

namespace ui = plat::ui;

using screenstest::viewsOf;

// Holds the screen, the presenting controller and the recorders for one test. The driver and host
// stay null until start(), so sheet() must not be called before it.
class WhatsNewTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    // LinkOpener is shared by the whole process, so the backend set here has to be taken out again
    // in TearDown, or the next test would open links through this one's recorder.
    ui::LinkOpener::shared().setBackend(links);
    // A fresh data folder: no sheet shown yet.
    KPAppInfo::info().setLastVersionWhatsNewShown(std::nullopt);
  }

  void TearDown() override {
    // The screen is taken down first, while the link backend and the base fixture's state are
    // still in place for whatever the views do as they go.
    host.reset();
    driver.reset();
    ui::LinkOpener::shared().setBackend(nullptr);
    ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // Builds a fresh screen with an empty root controller. It may be called more than once in a
  // test: the new driver and host replace the earlier ones, which is how the loops below change
  // the size or start over.
  void start(plat::Size size = {375, 667}, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = idiom;
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    // The profile is current for the whole process and is set before the driver and the
    // controllers are made, so that views built from here on find the same idiom and size as the
    // screen.
    plat::DeviceProfile::setCurrent(profile);
    driver = std::make_unique<ui::HeadlessDriver>(ui::HeadlessScreenOptions{size, idiom, 1});
    host = ui::ViewController::make<ui::ViewController>();
    driver->window().setRootViewController(host);
    driver->advance(0.1);
  }

  // The sheet is presented inside a navigation controller, so it is looked up as that controller's
  // top. The result is null when nothing is presented or when something else is, which makes
  // ASSERT_TRUE(sheet()) a test of the presentation itself.
  std::shared_ptr<KPWhatsNewController> sheet() const {
    const auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<KPWhatsNewController>(navigation->topViewController())
                      : nullptr;
  }

  // The callback captures the fixture, so it must not be run after the test has ended.
  std::function<void()> counting() {
    return [this] { ++completions; };
  }

  // Reads the property list from disk and not from KPAppInfo, so a value held only in memory does
  // not pass for a saved one.
  static std::optional<std::string> storedVersion() {
    const auto stored = plat::PropertyList::read(oZCommon::getLibraryPathForFileForSession("appInfo", false));
    // The order matters: the file has to exist before its kind is asked for, and be a dictionary
    // before a key is looked up.
    if (!stored || !stored->isDictionary() || !stored->contains("lastVersionWhatsNewShown"))
      return std::nullopt;
    return (*stored)["lastVersionWhatsNewShown"].asString();
  }

  screenstest::ClipResources resources;
  // The fixture keeps its own pointer to the backend, through which tests set `handled`, the
  // schemes that count as openable, and read `opened`, the pages asked for.
  std::shared_ptr<testsupport::RecordingLinks> links = std::make_shared<testsupport::RecordingLinks>();
  std::unique_ptr<ui::HeadlessDriver> driver;
  std::shared_ptr<ui::ViewController> host;
  // Adds up over the whole test and is not reset by start(), so later expectations include earlier
  // completions.
  int completions = 0;
};

}  // namespace

TEST_F(WhatsNewTest, OnlyTheVersionAndBuildShownLastCountAsShown) {
  const std::string current = oZCommon::getAppVersionBuildString();
  const struct {
    std::optional<std::string> stored;
    bool shown;
  } cases[] = {{std::nullopt, false}, {current + "1", false}, {"", false}, {current, true}};
  // The match has to be exact. A stored value that only begins with the current string, such as
  // current + "1", must not count, or a sheet could be skipped for a different build.
  for (const auto& c : cases) {
    KPAppInfo::info().setLastVersionWhatsNewShown(c.stored);
    EXPECT_EQ(KPWhatsNewController::wasShownForCurrentVersion(), c.shown) << c.stored.value_or("(none)");
  }
}

TEST_F(WhatsNewTest, TheSheetCountsAsShownOncePresentedAndCompletesOnlyWhenItDisappears) {
  start();
  // True means that a sheet was due. The completion is then held back until the sheet disappears,
  // which is why the count is still 0 a second later.
  EXPECT_TRUE(KPWhatsNewController::showInVCIfNeededWithVcCompletion(host, counting()));
  driver->advance(1);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->title(), "What's new");
  EXPECT_EQ(completions, 0) << "the caller goes on when the sheet goes";
  EXPECT_EQ(KPAppInfo::info().lastVersionWhatsNewShown(), oZCommon::getAppVersionBuildString());
  // The sheet is still up at this point, so the record does not wait for it to be closed.
  EXPECT_EQ(storedVersion(), oZCommon::getAppVersionBuildString()) << "saved at once";

  const auto navigation =
      std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
  const auto closeItem = sheet()->navigationItem()->leftBarButtonItems().at(0);
  // The item's view is looked up in the bar and tapped through the driver, so the test covers the
  // route from touch to dismissal and not just close().
  const auto closeView = navigation->navigationBar()->viewForItem(closeItem.get());
  ASSERT_TRUE(closeView);
  driver->tapView(*closeView);
  driver->advance(1);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(completions, 1);

  // The next start of the same build: no sheet, the caller goes on at once.
  EXPECT_FALSE(KPWhatsNewController::showInVCIfNeededWithVcCompletion(host, counting()));
  // Checked before the driver advances: with no sheet due, the completion runs within the call
  // itself.
  EXPECT_EQ(completions, 2);
  driver->advance(1);
  // The extra second gives a wrongly started presentation time to show itself.
  EXPECT_FALSE(host->presentedViewController());
}

TEST_F(WhatsNewTest, TheSessionsScreensButtonAlsoSuppressesTheAutomaticSheet) {
  start();
  // An empty completion is allowed here, so closing this sheet leaves the count at 0 and the 1
  // expected below comes from the automatic call alone.
  KPWhatsNewController::showInVCWithVcCompletion(host, {});
  driver->advance(1);
  ASSERT_TRUE(sheet());
  sheet()->close();
  driver->advance(1);
  EXPECT_FALSE(KPWhatsNewController::showInVCIfNeededWithVcCompletion(host, counting()));
  EXPECT_EQ(completions, 1);
  // On demand it shows again whatever was recorded.
  KPWhatsNewController::showInVCWithVcCompletion(host, counting());
  driver->advance(1);
  EXPECT_TRUE(sheet());
}

TEST_F(WhatsNewTest, ASheetThatCannotBePresentedLetsTheCallerGoOnAndCountsAsNotShown) {
  start();
  // The return value says that a sheet was due, not that one appeared. With no controller to
  // present on, the completion has to run at once or the caller would wait forever.
  EXPECT_TRUE(KPWhatsNewController::showInVCIfNeededWithVcCompletion(nullptr, counting()));
  EXPECT_EQ(completions, 1);
  // The version must stay unrecorded, so that a later start tries again.
  EXPECT_FALSE(KPWhatsNewController::wasShownForCurrentVersion());
}

TEST_F(WhatsNewTest, ThePromotionCardLeadsTheListOnlyWhileTheSiblingAppCannotBeOpened) {
  ASSERT_TRUE(resources.addClip(KPWhatsNewController::kSiblingAppClip));
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    // The sibling app counts as installed when its scheme can be opened. In the other round
    // nothing can be opened, which also makes the store page fail further down.
    links->handled = installed ? std::vector<std::string>{"vorandelv"} : std::vector<std::string>{};
    links->opened.clear();
    start();
    KPWhatsNewController::showInVCWithVcCompletion(host, {});
    driver->advance(1);
    ASSERT_TRUE(sheet());
    const auto& list = sheet()->scrollView();
    std::vector<std::shared_ptr<ui::View>> cards;
    // A scroll view keeps its two indicators among its subviews; counted as cards they would spoil
    // both the number and the last card's position.
    for (const auto& child : list->subviews())
      if (child != list->horizontalScrollIndicator() && child != list->verticalScrollIndicator())
        cards.push_back(child);
    ASSERT_EQ(cards.size(), whatsNewReleaseNotes().size() + (installed ? 0 : 1));
    const auto& first = cards.front();
    EXPECT_EQ(first->frame().x(), 10);
    // The scrolled content ends exactly at the lower edge of the last card, so no card is cut off
    // and no empty space follows.
    EXPECT_EQ(list->contentSize().height, cards.back()->frame().maxY());
    if (installed) {
      EXPECT_EQ(first->cornerRadius(), 12) << "the newest version comes first";
      EXPECT_EQ(first->backgroundColor(), backgroundLight());
    } else {
      EXPECT_EQ(first->backgroundColor(), backgroundLighter2());
      const auto clips = viewsOf<KPThumbPlayerView>(first);
      ASSERT_EQ(clips.size(), 1u);
      EXPECT_TRUE(clips[0]->isLooping());
      EXPECT_EQ(cards[1]->cornerRadius(), 12) << "the newest version comes after the card";
      EXPECT_EQ(cards[1]->frame().y(), first->frame().height() + 5);
      oZInfoView::showMessage("");
      // The card's last subview is the one that takes the tap, so a view added after it would have
      // to be allowed for here.
      driver->tapView(*first->subviews().back());
      // The recorder notes the page even though nothing handles it. The refused opening is what
      // brings up the network message checked next.
      EXPECT_EQ(links->opened, std::vector<std::string>{KPAboutLinks::kVideoAppStorePage});
      driver->advance(0.1);
      const auto toast = oZInfoView::sharedToast();
      ASSERT_TRUE(toast);
      EXPECT_EQ(toast->label()->text(), oZUtility::kNeedsNetworkMessage) << "no program took the store page";
    }
    // Dismissed without animation so that this round's sheet is gone before start() replaces the
    // host and the driver.
    host->dismissViewControllerAnimatedCompletion(false);
    driver->advance(0.5);
  }
}

TEST_F(WhatsNewTest, ClipsOfTheNotesLoopAndAMissingClipLeavesTheTextAlone) {
  ASSERT_TRUE(resources.addClip("changeSetAutoMask", 5));
  // With the sibling app installed there is no promotion card, so the single player found below
  // has to belong to a note.
  links->handled = {"vorandelv"};
  start();
  KPWhatsNewController::showInVCWithVcCompletion(host, {});
  driver->advance(0.1);
  ASSERT_TRUE(sheet());
  const auto clips = viewsOf<KPThumbPlayerView>(sheet()->scrollView());
  ASSERT_EQ(clips.size(), 1u) << "one clip among the resources";
  const auto& player = clips[0]->player();
  ASSERT_TRUE(player);
  driver->advance(1.25);  // past two ends of the half-second clip
  // The clip ends at 0.5 and again at 1.0 seconds. A player that stopped at either end would no
  // longer be playing, and one that ran on without rewinding would fail the time check below.
  EXPECT_TRUE(player->isPlaying());
  EXPECT_LT(player->currentTime(), 0.5);

  // "changeSetLongShadow" has no clip: its note is text only.
  const double width = sheet()->scrollView()->bounds().width() - 20;
  // Both nodes have the same text, so their labels are equally high and any difference between the
  // two item views comes from the clip.
  KPWhatsNewItemNode withClip{"Shown", {}, {}, "changeSetAutoMask"};
  KPWhatsNewItemNode missing{"Shown", {}, {}, "changeSetLongShadow"};
  const auto clipItem = sheet()->makeItemView(withClip, width);
  const auto textItem = sheet()->makeItemView(missing, width);
  EXPECT_EQ(viewsOf<KPThumbPlayerView>(textItem).size(), 0u);
  EXPECT_EQ(textItem->subviews().size(), 1u);
  EXPECT_EQ(textItem->subviews()[0]->frame().y(), 0);
  // The clip starts 10 points down, is 80 points narrower than the item and keeps 16:9. For a
  // width of 355 that is 10 + 275 × 9 / 16 = 164.6875, where the text begins.
  const double clipBottom = 10 + (width - 80) * 9 / 16;
  EXPECT_DOUBLE_EQ(clipItem->subviews().back()->frame().y(), clipBottom);
  // The clip adds exactly its own space on top of the text-only height; a missing clip must leave
  // no gap behind.
  EXPECT_DOUBLE_EQ(clipItem->frame().height(), clipBottom + textItem->frame().height());
}

TEST_F(WhatsNewTest, TheReviewButtonOpensTheRunningEditionsReviewPage) {
  start();
  KPWhatsNewController::showInVCWithVcCompletion(host, {});
  driver->advance(1);
  ASSERT_TRUE(sheet());
  const auto& button = sheet()->reviewButton();
  EXPECT_EQ(button->currentTitle(), "Rate & Review Us");
  const plat::Rect view = sheet()->view()->bounds();
  // The button sits 10 points from the left, right and bottom edges: in a view 600 points high its
  // top is at 546.
  EXPECT_EQ(button->frame(), (plat::Rect{10, view.height() - 44 - 10, view.width() - 20, 44}));
  const struct {
    const char* identifier;
    const char* page;
  } cases[] = {{"", KPAboutLinks::kReviewPageMain},
               {oZAppData::kKovaEditionIdentifier.data(), KPAboutLinks::kReviewPageKova}};
  for (const auto& c : cases) {
    plat::Bundle::setBundleIdentifierForTesting(c.identifier);
    // The shared data is dropped after the identifier changes, so the next use builds it for the
    // new edition. The sheet and its button stay the same in both rounds, so the page has to be
    // chosen at the tap.
    oZAppData::releaseSharedInstance();
    links->opened.clear();
    driver->tapView(*button);
    EXPECT_EQ(links->opened, std::vector<std::string>{c.page}) << c.identifier;
  }
}

TEST_F(WhatsNewTest, ScreenshotsOfTheSheetWithTheCardAndAClip) {
  ASSERT_TRUE(resources.addClip(KPWhatsNewController::kSiblingAppClip, 10));
  ASSERT_TRUE(resources.addClip("changeSetAutoMask", 10));
  for (const auto& [size, idiom, name] :
       {std::tuple{plat::Size{375, 667}, plat::InterfaceIdiom::Phone, "whatsnew-phone"},
        std::tuple{plat::Size{1024, 768}, plat::InterfaceIdiom::Tablet, "whatsnew-tablet"}}) {
    start(size, idiom);
    KPWhatsNewController::showInVCWithVcCompletion(host, {});
    driver->advance(1);
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(driver->screenshotToPng(screenstest::shot(std::string(name) + "-promotion.png")));
    const auto clips = viewsOf<KPThumbPlayerView>(sheet()->scrollView());
    // One player belongs to the promotion card and one to the Auto Mask note. viewsOf goes in tree
    // order, so the card's comes first.
    ASSERT_EQ(clips.size(), 2u);
    const auto& list = sheet()->scrollView();
    EXPECT_EQ(clips[0]->superview()->frame().width(), list->bounds().width() - 20)
        << "the cards take the sheet's width";
    // The clip lies deep inside a card, so its top is converted to the list's coordinates before
    // scrolling. A top at 700 gives an offset of 640 and shows the clip 60 points below the list's
    // upper edge.
    const plat::Point clipTop = clips[1]->convertPointToView({0, 0}, list.get());
    list->setContentOffset({0, clipTop.y - 60});
    driver->advance(0.35);
    EXPECT_TRUE(driver->screenshotToPng(screenstest::shot(std::string(name) + "-clip.png")));
    host->dismissViewControllerAnimatedCompletion(false);
    driver->advance(0.5);
  }
}

// Every text of the sheet stands out from what it is drawn on: a contrast
// ratio of at least 4.5 between the two relative luminances.
TEST(WhatsNewColoursTest, TextsAreReadableOnTheirCards) {
  // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. Alpha
  // is not looked at, so the result holds for opaque colours.
  const auto luminance = [](plat::graphics::Color c) {
    const auto linear = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  // Takes the colours in either order, since the lighter one always goes on top. Black and white
  // give 1.05 / 0.05 = 21, equal colours give 1.
  const auto contrast = [&](plat::graphics::Color a, plat::graphics::Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  struct Pair {
    const char* what;
    plat::graphics::Color text, background;
  };
  const Pair pairs[] = {
      {"version on the sheet", textPrimaryColor(), backgroundDark()},
      {"note on the sheet", textPrimaryColor1(), backgroundDark()},
      {"version on the highlighted card", textPrimaryColor(), backgroundLight()},
      {"note on the highlighted card", textPrimaryColor1(), backgroundLight()},
      {"title of the promotion card", textPrimaryColor1(), backgroundLighter2()},
      {"review button", schemeColorLight(), backgroundLighter()},
  };
  for (const auto& p : pairs) EXPECT_GE(contrast(p.text, p.background), 4.5) << p.what;
}

TEST_F(WhatsNewTest, TheBarTakesTheSheetsDarkGround) {
  start();
  KPWhatsNewController::showInVCWithVcCompletion(host, {});
  driver->advance(1);
  const auto navigation =
      std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
  // Fatal, because the bar is reached through this pointer on the next line.
  ASSERT_TRUE(navigation);
  const auto& bar = navigation->navigationBar();
  EXPECT_EQ(bar->backgroundColor(), backgroundDark());
  ASSERT_TRUE(bar->titleLabel());
  EXPECT_EQ(bar->titleLabel()->text(), "What's new");
  EXPECT_EQ(bar->titleLabel()->textColor(), textPrimaryColor());
}
