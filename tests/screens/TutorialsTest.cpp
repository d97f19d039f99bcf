/*
 * Checks the tutorials screen: the layout of its cells, which entries its two lists show, and what
 * happens when an entry is chosen. The lists depend on the interface preference and on the
 * edition, so a test sets these before it calls present, and builds the screen again to see
 * another choice. Links go to a recording backend and the network state is forced, so no video is
 * opened in earnest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "ScreenshotPath.h"
#include "core/oZUtility.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/VisualEffectView.h"
#include "screens/KPTutorialSamplesVC.h"
#include "screens/KPTutorialViewController.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "support/RecordingLinks.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"

namespace {

using screenstest::shot;

// Notes whether the screen was covered as each link went out.
struct CoverNotingLinks : testsupport::RecordingLinks {
  bool openURL(const std::string& url) override {
    // Noted before the link is passed on, while the screen is still in the state it had when the
    // link went out.
    coveredWhenOpened.push_back(oZAppCoverView::isCovered());
    return RecordingLinks::openURL(url);
  }
  std::vector<bool> coveredWhenOpened;
};

class TutorialsTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    plat::ui::LinkOpener::shared().setBackend(links);
    links->handled = {"https"};
  }
  void TearDown() override {
    screen.reset();
    driver.reset();
    // An empty override ends the forced network state, which would otherwise carry over to the
    // next test.
    plat::Reachability::shared().setOverride(std::nullopt);
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    EditorStateTest::TearDown();
  }

  // Preferences and the edition have to be set before this call. The screen sits in a navigation
  // controller, and the half second lets its lists load and lay out.
  void present(plat::Size size = {375, 667}) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = plat::InterfaceIdiom::Phone;
    profile.modelIdentifier = "iPhone12,1";
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    plat::DeviceProfile::setCurrent(profile);
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{size, plat::InterfaceIdiom::Phone, 1});
    screen = plat::ui::ViewController::make<KPTutorialViewController>();
    auto navigation = plat::ui::ViewController::make<plat::ui::NavigationController>(screen);
    driver->window().setRootViewController(navigation);
    driver->advance(0.5);
  }

  static std::vector<std::string> names(const KPTutorialSamplesVC& list) {
    std::vector<std::string> shown;
    for (const auto& tutorial : list.currentTutorials()) shown.push_back(tutorial.tutorialName);
    return shown;
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<KPTutorialViewController> screen;
  std::shared_ptr<CoverNotingLinks> links = std::make_shared<CoverNotingLinks>();
};

}  // namespace

TEST(TutorialLayoutTest, CellsFollowTheWidth) {
  struct Case {
    double width;
    bool basic;
    double expected;
    int64_t columns;
    plat::Size item;
    double lineSpacing;
  };
  // In the Examples, width over expected size is rounded to the columns: 700 / 240 = 2.9 gives 3.
  // The cells share what the gaps of 2 leave, in whole points: (700 - 4 * 2) / 3 = 230.7 becomes
  // 230. The rest is spread over the lines: (700 - 3 * 230) / 4 = 2.5. The Basics use one cell of
  // the width less 8, half as high.
  const Case cases[] = {
      {375, false, 187.5, 2, {184, 184}, 7.0 / 3},
      {375, true, 187.5, 1, {367, 183.5}, 8},
      {700, false, 240, 3, {230, 230}, 2.5},
      // Under half the expected size the columns would round to none.
      {100, false, 240, 1, {96, 96}, 2},
  };
  for (const Case& c : cases) {
    const auto metrics = KPTutorialSamplesVC::flowMetricsForWidth(c.width, c.basic, c.expected, 2);
    EXPECT_EQ(metrics.itemSize, c.item) << c.width;
    EXPECT_NEAR(metrics.lineSpacing, c.lineSpacing, 1e-9) << c.width;
    EXPECT_EQ(metrics.interitemSpacing, 2);
    if (!c.basic) {
      EXPECT_EQ(metrics.columns, c.columns) << c.width;
    }
  }
}

TEST_F(TutorialsTest, TheBasicsFollowTheInterfaceChoiceAndTheExamplesAreTwelve) {
  oZSettings::getSettings().setUseKovaUI(false);
  present();
  const auto basics = names(*screen->basicTutorialViewController());
  ASSERT_EQ(basics.size(), 14u);
  EXPECT_EQ(basics[8], "Light Wrap (Caps)");
  EXPECT_EQ(names(*screen->advancedTutorialViewController()).size(), 12u);
  std::set<std::string> addresses;
  for (const auto* list :
       {screen->basicTutorialViewController().get(), screen->advancedTutorialViewController().get()})
    for (const auto& tutorial : list->currentTutorials()) addresses.insert(tutorial.streamingURL);
  // A set drops duplicates, so 14 + 12 = 26 is reached only if no address occurs twice.
  EXPECT_EQ(addresses.size(), 26u) << "every entry has its own video";
  EXPECT_EQ(screen->basicTutorialViewController()->expectedCellSize(), 187.5);
  EXPECT_TRUE(driver->screenshotToPng(shot("tutorials-basics.png")));

  // Copied, because the list it comes from goes away with the screen.
  const std::string classicLayers = screen->basicTutorialViewController()->currentTutorials()[1].streamingURL;
  screen.reset();
  driver.reset();
  oZSettings::getSettings().setUseKovaUI(true);
  present();
  const auto kovaBasics = names(*screen->basicTutorialViewController());
  // One fewer than in the old interface: the "Light Wrap (Caps)" entry is left out.
  EXPECT_EQ(kovaBasics.size(), 13u);
  EXPECT_EQ(std::count(kovaBasics.begin(), kovaBasics.end(), "Light Wrap (Caps)"), 0);
  EXPECT_NE(screen->basicTutorialViewController()->currentTutorials()[1].streamingURL, classicLayers)
      << "the video is filmed with the chosen interface";
}

TEST_F(TutorialsTest, TheSegmentsSwitchTheListsAndTheClassicEditionShowsBasicsOnly) {
  present();
  ASSERT_TRUE(screen->viewTypeSelector());
  screen->viewTypeSelector()->selectSegment(1);
  // Selecting and firing by hand takes the place of a tap on the segment.
  screen->viewTypeSelector()->fireSelecttor();
  driver->advance(0.3);
  // Both lists stay in place and are switched by their opacity.
  EXPECT_EQ(screen->basicTutorialViewController()->view()->alpha(), 0);
  EXPECT_EQ(screen->advancedTutorialViewController()->view()->alpha(), 1);
  EXPECT_TRUE(driver->screenshotToPng(shot("tutorials-examples.png")));

  screen.reset();
  driver.reset();
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  // The shared instance has to go as well, so that the next screen is built for the new edition.
  // With one list left there is nothing to select, so the toolbar is not added either.
  oZAppData::releaseSharedInstance();
  present();
  EXPECT_FALSE(screen->viewTypeSelector());
  EXPECT_FALSE(screen->bottomToolbar()->superview());
  EXPECT_EQ(names(*screen->basicTutorialViewController()).size(), 8u);
  EXPECT_EQ(screen->basicTutorialViewController()->view()->alpha(), 1);
}

TEST_F(TutorialsTest, ChoosingATutorialOpensItsVideoOnlyWithANetwork) {
  present();
  const auto& basics = screen->basicTutorialViewController();
  plat::Reachability::shared().setOverride(true);
  // Cells exist only after a layout, so it is forced before one is looked up.
  basics->collectionView()->layoutIfNeeded();
  const auto cell =
      basics->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(2, 0));
  ASSERT_TRUE(cell);
  driver->tapView(*cell);
  // The link goes out some frames after the tap, once the cover is up, so the test waits for it
  // instead of expecting it at once.
  ASSERT_TRUE(testsupport::framesUntil([&] { return !links->opened.empty(); },
                                       [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }));
  EXPECT_EQ(links->opened, std::vector<std::string>{basics->currentTutorials()[2].streamingURL});
  EXPECT_EQ(links->coveredWhenOpened, std::vector<bool>{true})
      << "\"Opening...\" covers the screen meanwhile";
  driver->advance(1);
  EXPECT_FALSE(oZAppCoverView::isCovered());

  // Emptied so that the check below speaks of the second attempt alone.
  links->opened.clear();
  plat::Reachability::shared().setOverride(false);
  basics->openTutorialAtIndex(0);
  driver->advance(0.5);
  EXPECT_TRUE(links->opened.empty());
  const auto toast = oZInfoView::sharedToast();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->label()->text(), "Internet not available");
}

// Every cell has its picture, in the shape of its cell: the Basics twice as
// wide as high, the Examples square.
TEST_F(TutorialsTest, EveryEntryHasAPictureInTheShapeOfItsCell) {
  // An ASSERT in here ends this lambda, not the test. Exact comparison works because a picture of
  // the right shape divides to exactly 2 or 1.
  const auto expectPictures = [](const KPTutorialSamplesVC& list, double aspect) {
    ASSERT_FALSE(list.currentTutorials().empty());
    for (const auto& tutorial : list.currentTutorials()) {
      const auto picture = oZUtility::imageNamed(tutorial.iconName);
      ASSERT_TRUE(picture) << tutorial.iconName;
      EXPECT_EQ(double(picture->pixelWidth()) / picture->pixelHeight(), aspect) << tutorial.iconName;
    }
  };
  oZSettings::getSettings().setUseKovaUI(false);
  present();
  expectPictures(*screen->basicTutorialViewController(), 2);
  expectPictures(*screen->advancedTutorialViewController(), 1);

  screen.reset();
  driver.reset();
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  oZAppData::releaseSharedInstance();
  present();
  // This edition shows the Basics alone, so there is no second list to check.
  expectPictures(*screen->basicTutorialViewController(), 2);
  EXPECT_TRUE(driver->screenshotToPng(shot("tutorials-classic.png")));
}
