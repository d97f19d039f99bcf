/*
 * Checks how the main screen switches between its five tab pages: the order of the page hooks, a
 * refused change, and the screen state that follows the page shown. Page factories swap in
 * recording pages whose hooks, together with those of their strips, append names to one log held
 * by the fixture. Tests clear that log after start-up, switch by tapping the tab bar or calling
 * the screen directly, and compare the whole log, so an extra or misplaced call fails as well as a
 * lacking one.
 */
#include <string>
#include <vector>

#include "ClassicFixture.h"
#include "classic/oZBottomTabViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZCommon.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/ui/Button.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

using Log = std::vector<std::string>;

// The log pointer is not owned and is used without a check, so it must be set before any hook
// runs; RecordingPage does this right after making the strip.
class RecordingStrip : public KPPageBottomStrip {
 public:
  Log* log = nullptr;
  std::string name;
  void shrink() override { log->push_back(name + ".shrink"); }
  void updateUI() override { log->push_back(name + ".updateUI"); }

 protected:
  RecordingStrip() = default;
};

// Stands in for a real page and writes its hooks to the shared log as "name.hook". The strip gets
// the same name, so entries from both can be told apart by page.
class RecordingPage : public KPFrontPage {
 public:
  RecordingPage(Log* log, std::string name) : log_(log), name_(std::move(name)) {
    strip_ = plat::ui::ViewController::make<RecordingStrip>();
    strip_->log = log;
    strip_->name = name_;
  }
  std::shared_ptr<KPPageBottomStrip> bottomStrip() const override { return strip_; }
  bool canPageChange() override {
    record("canPageChange");
    return allowChange;
  }
  // Records before calling the base class, so anything the base sets off is logged after the hook
  // itself. The other hooks that forward do the same.
  void pageWillAppear() override {
    record("pageWillAppear");
    KPFrontPage::pageWillAppear();
  }
  void pageDidAppear() override {
    record("pageDidAppear");
    KPFrontPage::pageDidAppear();
  }
  // Only records; unlike the other appear and disappear hooks it does not call the base class.
  void pageWillDisappear() override { record("pageWillDisappear"); }
  void pageDidDisppear() override {
    record("pageDidDisppear");
    KPFrontPage::pageDidDisppear();
  }
  // Counted rather than logged, because the number of frames varies and would upset the exact log
  // comparisons.
  void doRunRenderLoop() override { ++ticks; }
  bool singleTouchPan() override { return singleTouch; }

  // Read each time the page is asked, so a test can change these after the page is on screen.
  bool allowChange = true;
  bool singleTouch = true;
  int ticks = 0;

 private:
  void record(const std::string& hook) { log_->push_back(name_ + "." + hook); }
  Log* log_;
  std::string name_;
  std::shared_ptr<RecordingStrip> strip_;
};

class FrontPageTest : public ClassicScreenTest {
 protected:
  // Indexed by page number, so the order must match the tabs: 2 is mask, 4 is tools.
  static constexpr const char* kNames[] = {"home", "transform", "mask", "filter", "tools"};

  // The factories must be in place before the screen becomes the root controller, or the pages
  // would be made without them. After settling, the log already holds the home page's first
  // appearance.
  void presentWithRecordingPages() {
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, 1});
    KPDataUIInterface::create();
    addTwoLayers();
    screen = plat::ui::ViewController::make<ViewController>();
    for (int i = 0; i < 5; ++i) {
      screen->setPageFactory(i, [this, i] {
        auto page = KPFrontPage::make<RecordingPage>(&log, kNames[i]);
        // Keeps only a weak reference, so the fixture does not prolong the page's life.
        pages[static_cast<size_t>(i)] = page;
        return page;
      });
    }
    driver->window().setRootViewController(screen);
    settle();
  }

  // Gives null if the page was not made yet or is gone; callers here use the result without
  // checking.
  std::shared_ptr<RecordingPage> page(int i) const { return pages[static_cast<size_t>(i)].lock(); }

  Log log;
  std::array<std::weak_ptr<RecordingPage>, 5> pages;
};

TEST_F(FrontPageTest, PlaceholderPagesShowNothingAndTakeNoTouches) {
  present();
  // An assertion, not an expectation, because the code below indexes into the list.
  ASSERT_EQ(screen->frontPages().size(), 5u);
  for (const auto& page : screen->frontPages()) {
    ASSERT_TRUE(page->pageView());
    // The Transform page's gizmo takes its touches itself.
    if (page == screen->frontPages()[KPMainViewController::kTransformPage]) continue;
    EXPECT_FALSE(page->pageView()->isUserInteractionEnabled());
    EXPECT_EQ(page->pageView()->backgroundColor()->alpha, 0);
    // The Home, Transform, Mask, Filter and Tools tabs hold their own pages with their strips.
    if (page != screen->frontPages()[KPMainViewController::kToolsPage] &&
        page != screen->frontPages()[KPMainViewController::kFilterPage] &&
        page != screen->frontPages()[KPMainViewController::kHomePage] &&
        page != screen->frontPages()[KPMainViewController::kTransformPage] &&
        page != screen->frontPages()[KPMainViewController::kMaskPage]) {
      EXPECT_TRUE(page->bottomStrip()->view()->subviews().empty());
    }
  }
  EXPECT_TRUE(screen->frontPages()[0]->isVisible());
  EXPECT_EQ(screen->scrollView()->targetView(), screen->frontPages()[0]->pageView());
  screenshot("phone_home_placeholder");
}

TEST_F(FrontPageTest, SwitchingPagesRunsTheHooksInOrder) {
  presentWithRecordingPages();
  EXPECT_EQ(log, (Log{"home.pageWillAppear", "home.updateUI", "home.pageDidAppear"}));
  log.clear();
  // Set before the switch, so that the scroll view's setting checked below can be seen to come
  // from the new page.
  page(2)->singleTouch = false;

  // A touch on the Mask tab of the bar.
  const auto bar = screen->tabBar()->view();
  // The null target converts to window coordinates, which the driver's taps use. Half the bar's
  // width falls in the middle one of five tabs, index 2.
  const auto barFrame = bar->convertRectToView(bar->bounds(), nullptr);
  driver->tap({barFrame.origin.x + barFrame.size.width * 0.5, barFrame.origin.y + 10});
  // The two pages interleave: the old one is asked and told it will leave, the new one prepares
  // and updates its strip, and only then do both get their "did" hooks.
  EXPECT_EQ(log, (Log{"home.canPageChange", "home.pageWillDisappear", "mask.pageWillAppear", "mask.updateUI",
                      "home.pageDidDisppear", "mask.pageDidAppear"}));
  EXPECT_EQ(screen->currentPageIndex(), 2);
  EXPECT_FALSE(page(0)->isVisible());
  EXPECT_TRUE(page(2)->isVisible());
  EXPECT_FALSE(screen->scrollView()->enableSingleTouchPan());
  EXPECT_FALSE(screen->enableContextMenu());
  EXPECT_EQ(plat::CrashReporter::customKeys()["crash_section"].asInt(), 2);

  // Only the visible page does render work.
  const int homeTicks = page(0)->ticks;
  const int maskTicks = page(2)->ticks;
  settle(0.1);
  EXPECT_EQ(page(0)->ticks, homeTicks);
  EXPECT_GT(page(2)->ticks, maskTicks);

  // Touching the tab shown again only shrinks its strip.
  log.clear();
  driver->tap({barFrame.origin.x + barFrame.size.width * 0.5, barFrame.origin.y + 10});
  // No canPageChange entry appears, so the page is not even asked when its own tab is touched.
  EXPECT_EQ(log, (Log{"mask.shrink"}));
}

TEST_F(FrontPageTest, RefusedChangeKeepsThePageAndMovesTheTabBack) {
  presentWithRecordingPages();
  page(0)->allowChange = false;
  log.clear();
  const auto bar = screen->tabBar()->view();
  const auto barFrame = bar->convertRectToView(bar->bounds(), nullptr);
  // One point inside the right edge hits the last tab, index 4.
  driver->tap({barFrame.maxX() - 1, barFrame.origin.y + 10});
  // The refusal ends the sequence at once: no page hears that it will appear or disappear. The tab
  // bar must also return to 0, or it would show a page that is not open.
  EXPECT_EQ(log, (Log{"home.canPageChange"}));
  EXPECT_EQ(screen->currentPageIndex(), 0);
  EXPECT_EQ(screen->tabBar()->currentSelectedTab(), 0);
  EXPECT_TRUE(page(0)->isVisible());
}

TEST_F(FrontPageTest, PageChangesSetTheButtonsContextMenuMaskTargetAndSnapshot) {
  presentWithRecordingPages();
  // Selects pages without the tab bar, going 0, 1, 3, 2, 4. The order matters, since the snapshot
  // checks depend on which page is being left.
  screen->bottomBarItemSelected(1);
  EXPECT_FALSE(screen->viewLayerButton()->isEnabled());
  EXPECT_FALSE(screen->enableContextMenu());
  screen->bottomBarItemSelected(3);
  EXPECT_TRUE(screen->viewLayerButton()->isEnabled());
  EXPECT_TRUE(screen->enableContextMenu());
  // Checked before the Mask page opens, so the true value further down must come from opening it.
  EXPECT_FALSE(oZAppData::getAppData()->maskTargetVaild());
  const auto snapshot = oZCommon::getLibraryPathForFileForSession(oZAppData::kProjectSnapshotFileName, true);
  // Gives a delayed save time to happen before its absence is checked. The check covers leaving
  // the Home page too, as that came first.
  settle(0.1);
  EXPECT_FALSE(std::filesystem::exists(snapshot)) << "leaving the Transform page saves nothing";
  // Goes from Filter to Mask, so this one step tests both the save on leaving and the mask target
  // on arriving.
  screen->bottomBarItemSelected(2);
  settle(0.1);
  EXPECT_TRUE(std::filesystem::exists(snapshot)) << "leaving the Filter page saves the snapshot";
  EXPECT_TRUE(oZAppData::getAppData()->maskTargetVaild());
  screen->bottomBarItemSelected(4);
  EXPECT_TRUE(screen->enableContextMenu());
}

}  // namespace
