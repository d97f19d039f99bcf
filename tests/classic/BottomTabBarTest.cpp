/*
 * Checks a bar of five tabs in two ways: the arithmetic that turns a touch position into a tab,
 * called directly, and a real bar placed in a headless window. There, taps go through the driver
 * to the bar, which changes its selection and reports to a recording delegate. Colours, opacity
 * and icon angles are read back from the bar's own views.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClassicFixture.h"
#include "classic/oZBottomTabBarDelegate.h"
#include "classic/oZBottomTabViewController.h"
#include "core/oZSettings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

TEST(BottomTabBarArithmetic, TouchPicksTheTabByWholeFifths) {
  struct Case {
    double x, width;
    int tab;
  };
  // The tab width is a fifth of the bar rounded down, and the result is held between 0 and 4. For
  // 377 that is 75, so 376.5 / 75 gives 5 and is brought back to 4. A width of 4 gives tabs of
  // width 0, which cannot be divided by, and the answer is tab 0.
  const std::vector<Case> cases{
      {0, 375, 0},   {74.9, 375, 0},  {75, 375, 1},   {374.9, 375, 4},  // 375 / 5 = 75
      {0, 377, 0},   {376.5, 377, 4},                                   // 75 wide, the last takes the rest
      {379, 379, 4}, {-3, 375, 0},    {5000, 375, 4},                   // clamped
      {2, 4, 0},                                                        // a bar too narrow for whole tabs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(oZBottomTabViewController::tabIndexForLocation(c.x, c.width), c.tab)
        << c.x << " of " << c.width;
  }
}

// Both callbacks write to one list, so the order between selecting a tab and tapping it again is
// checked too.
struct RecordingBarDelegate : oZBottomTabBarDelegate {
  std::vector<std::string> calls;
  void bottomBarItemSelected(int index) override { calls.push_back("selected " + std::to_string(index)); }
  void bottomBarItemTapped(int index) override { calls.push_back("tapped " + std::to_string(index)); }
};

class BottomTabBarTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, 1});
    host = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver->window().setRootViewController(host);
    bar = plat::ui::ViewController::make<oZBottomTabViewController>();
    bar->setDelegate(recorder);
    // The bar is 100 points high and starts at y 567, so the taps at y 580 land 13 points below
    // its top edge.
    bar->view()->setFrame({0, 567, 375, 100});
    host->view()->addSubview(bar->view());
    // One frame lets the views be laid out before a test reads their frames.
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  void TearDown() override {
    bar.reset();
    host.reset();
    ClassicScreenTest::TearDown();
  }

  std::shared_ptr<plat::ui::ViewController> host;
  std::shared_ptr<oZBottomTabViewController> bar;
  std::shared_ptr<RecordingBarDelegate> recorder = std::make_shared<RecordingBarDelegate>();
};

TEST_F(BottomTabBarTest, StartsOnTheFirstTabWithTheOthersDimmed) {
  const auto light = oZSettings::getSettings().getSchemeColorLight();
  EXPECT_EQ(bar->currentSelectedTab(), 0);
  EXPECT_NEAR(bar->backgroundView(0)->backgroundColor()->alpha, 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(bar->label(0)->textColor().red, light.red);
  EXPECT_EQ(bar->label(0)->alpha(), 1);
  const std::vector<std::string> captions{"Layers", "Transform", "Mask", "Filter", "Editor"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bar->label(i)->text(), captions[static_cast<size_t>(i)]);
    // The caption is checked for the first tab as well; only the dimmed look is skipped, since
    // that tab is selected.
    if (i == 0) continue;
    EXPECT_NEAR(bar->backgroundView(i)->backgroundColor()->alpha, 0.2, 1e-9) << i;
    EXPECT_EQ(bar->label(i)->textColor(), plat::graphics::Color::white()) << i;
    EXPECT_NEAR(bar->label(i)->alpha(), 0.8, 1e-9) << i;
    EXPECT_NEAR(bar->iconView(i)->alpha(), 0.8, 1e-9) << i;
  }
  // The pad fills what the tabs leave under them.
  ASSERT_TRUE(bar->bottomPad());
  // The pad starts where the tabs end and runs to 100, the full height of the bar, so no strip is
  // left uncovered.
  EXPECT_DOUBLE_EQ(bar->bottomPad()->frame().origin.y, bar->backgroundView(0)->frame().maxY());
  EXPECT_DOUBLE_EQ(bar->bottomPad()->frame().maxY(), 100);
}

TEST_F(BottomTabBarTest, TouchesSelectOrReportARepeatedTab) {
  // Tab 4 is not selected yet, so the first tap selects it, and the second at the same place is
  // reported as a tap on the current tab.
  driver->tap({374.5, 580});
  driver->tap({374.5, 580});
  driver->tap({0, 580});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"selected 4", "tapped 4", "selected 0"}));
  EXPECT_EQ(bar->currentSelectedTab(), 0);

  bar->moveToTab(3);
  EXPECT_EQ(bar->currentSelectedTab(), 3);
  EXPECT_EQ(recorder->calls.size(), 3u) << "moving the bar tells nobody";
}

TEST_F(BottomTabBarTest, IconsTurnUprightForTheOrientation) {
  // The upright orientations come after the turned ones, so the icons must also turn back to 0 and
  // not merely start there.
  const std::vector<std::pair<int64_t, double>> turns{{3, M_PI / 2}, {4, -M_PI / 2}, {1, 0}, {2, 0}};
  for (const auto& [orientation, angle] : turns) {
    bar->rotateIconsToOrientationAnimated(orientation, false);
    for (int i = 0; i < 5; ++i) {
      // In a pure rotation a is the cosine and b the sine, so atan2(b, a) gives the angle with its
      // sign and tells the two landscape turns apart.
      const auto t = bar->iconView(i)->transform();
      EXPECT_NEAR(std::atan2(t.b, t.a), angle, 1e-9) << orientation;
    }
  }
}

}  // namespace
