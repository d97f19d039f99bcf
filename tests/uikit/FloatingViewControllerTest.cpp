/*
 * Shows floating panels on a headless 1024 x 768 screen and checks where they land, when their
 * hooks run and what is left after they close. TestPanel supplies just a size and a hook log;
 * placement, backdrop and fades come from FloatingViewController. The fixture tests step the
 * driver's clock by hand, because the fades and the later hooks wait for it. The last test runs
 * without a driver or a window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "kova/panels/FirstWindowSafeAreaInsets.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "uikit/FloatingViewController.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::ui::HeadlessDriver;

namespace {

// A panel of a chosen size that writes its hooks into a log.
class TestPanel : public FloatingViewController {
 public:
  Size preferredSize() const override { return size_; }
  void willShow() override { log.push_back("willShow"); }
  void didShow() override { log.push_back("didShow"); }
  void willDismiss() override { log.push_back("willDismiss"); }
  void didDismiss() override { log.push_back("didDismiss"); }

  // Hooks are appended and never cleared, so showing one panel twice adds to the same list.
  std::vector<std::string> log;

 protected:
  explicit TestPanel(Size size = {200, 200}) : size_(size) {}

 private:
  Size size_;
};

class FloatingViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Top 20 and right 40 can be read off the expected frames: with the 10 point margin, the
    // highest top edge is 20 + 10 = 30 and the furthest right edge is 1024 - 40 - 10 = 974.
    driver.screen().setSafeAreaInsets(plat::ui::EdgeInsets{20, 30, 15, 40});
    screen->view()->setBackgroundColor(plat::graphics::Color{0.15, 0.3, 0.45, 1});
    driver.window().setRootViewController(screen);
    driver.advance(0.1);
  }

  // Declared before screen, so the driver exists before the controller is made and outlives the
  // fixture's reference to it.
  HeadlessDriver driver{{.size = {1024, 768}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
};

}  // namespace

TEST_F(FloatingViewControllerTest, PanelsArePlacedBesideTheirPointInsideTheSafeArea) {
  struct Case {
    std::string name;
    Size size;
    std::function<void(TestPanel&, const std::shared_ptr<plat::ui::ViewController>&)> show;
    Rect expected;
  };
  const std::vector<Case> cases{
      {"centred on a point",
       {200, 200},
       [](auto& p, const auto& s) {
         p.showInAt(s, {512, 384});
       },
       {412, 284, 200, 200}},
      {"above a point",
       {200, 200},
       [](auto& p, const auto& s) {
         // With the flag set the point marks the panel's bottom edge: 384 - 200 = 184.
         p.showInAt(s, {512, 384}, true);
       },
       {412, 184, 200, 200}},
      {"near the right edge",
       {200, 200},
       [](auto& p, const auto& s) {
         // Centring would give x = 920; the right limit of 974 pulls it back to 774.
         p.showInAt(s, {1020, 384});
       },
       {774, 284, 200, 200}},
      {"near the top, above",
       {200, 200},
       [](auto& p, const auto& s) {
         // 50 - 200 = -150 is above the screen, so the top limit of 30 applies.
         p.showInAt(s, {512, 50}, true);
       },
       {412, 30, 200, 200}},
      {"too wide for the margins",
       {934, 100},
       [](auto& p, const auto& s) {
         // 934 plus two margins fills the 954 between the side insets exactly, and the margin is
         // given up: the right edge lands on 984, so x = 50.
         p.showInAt(s, {1000, 384});
       },
       {50, 334, 934, 100}},
      {"larger than the room",
       {1100, 100},
       [](auto& p, const auto& s) {
         // No position fits 1100, and the right edge wins over the left: 984 - 1100 = -116.
         p.showInAt(s, {10, 384});
       },
       {-116, 334, 1100, 100}},
      {"at a height low down",
       {200, 200},
       [](auto& p, const auto& s) { p.showInAtY(s, 700); },
       {412, 558, 200, 200}},
      {"centred", {200, 200}, [](auto& p, const auto& s) { p.showCentered(s); }, {412, 284, 200, 200}},
  };
  // The last two rows centre on the parent's full width, not on the safe area: (1024 - 200) / 2 =
  // 412. Around the height of 700 the panel would end at 800, and it is moved up to end at 758.
  for (const auto& c : cases) {
    auto panel = plat::ui::ViewController::make<TestPanel>(c.size);
    c.show(*panel, screen);
    driver.advance(0.2);
    EXPECT_EQ(panel->view()->frame(), c.expected) << c.name;
    panel->dismiss();
    driver.advance(0.2);
  }
}

TEST_F(FloatingViewControllerTest, HooksRunAroundTheFadesAndDismissalRestoresBothAlphas) {
  auto panel = plat::ui::ViewController::make<TestPanel>();
  panel->showInAt(screen, {300, 300});
  const auto backdrop = panel->touchView();
  EXPECT_EQ(panel->log, std::vector<std::string>{"willShow"});
  EXPECT_EQ(backdrop->superview(), screen->view());
  EXPECT_EQ(screen->childViewControllers(), std::vector<std::shared_ptr<plat::ui::ViewController>>{panel});
  EXPECT_EQ(screen->view()->subviews().back(), panel->view()) << "the panel lies over its backdrop";
  // The fade lasts longer than 0.05 s and is over by 0.15 s, so this step stops inside it.
  driver.advance(0.05);
  EXPECT_GT(panel->view()->presentationAlpha(), 0);
  EXPECT_LT(panel->view()->presentationAlpha(), 1);
  driver.advance(0.1);
  EXPECT_EQ(panel->log, (std::vector<std::string>{"willShow", "didShow"}));

  panel->dismiss();
  EXPECT_EQ(panel->log.back(), "willDismiss");
  driver.advance(0.05);
  EXPECT_EQ(panel->log.back(), "willDismiss");
  driver.advance(0.1);
  EXPECT_EQ(panel->log, (std::vector<std::string>{"willShow", "didShow", "willDismiss", "didDismiss"}));
  // Closing fades the views out, so their alphas have to be put back before the same panel can be
  // shown again below.
  EXPECT_EQ(panel->view()->alpha(), 1);
  EXPECT_EQ(backdrop->alpha(), 1);
  EXPECT_FALSE(backdrop->superview());
  EXPECT_FALSE(panel->view()->superview());
  EXPECT_TRUE(screen->childViewControllers().empty());

  panel->showCentered(screen);
  EXPECT_EQ(panel->touchView(), backdrop) << "the same backdrop each time";
  EXPECT_EQ(panel->view()->presentationAlpha(), 0) << "a new showing fades in from nothing";
  driver.advance(0.2);
}

TEST_F(FloatingViewControllerTest, ATouchOnTheBackdropClosesThePanelAndOneOnThePanelDoesNot) {
  auto panel = plat::ui::ViewController::make<TestPanel>();
  panel->showCentered(screen);
  driver.advance(0.2);
  driver.tap({512, 384});
  driver.advance(0.2);
  EXPECT_EQ(panel->log.back(), "didShow");

  screen->view()->setFrame({0, 0, 800, 600});
  EXPECT_EQ(panel->touchView()->frame(), (Rect{0, 0, 800, 600})) << "the backdrop follows its parent";

  const int finger = driver.touchDown({50, 550});
  EXPECT_EQ(panel->log.back(), "willDismiss") << "closing starts on the touch-down";
  driver.touchUp(finger);
  driver.advance(0.2);
  EXPECT_EQ(panel->log.back(), "didDismiss");
}

TEST_F(FloatingViewControllerTest, APanelFloatsShadowedOverTheScreen) {
  auto label = plat::ui::View::make<plat::ui::Label>(Rect{40, 40, 400, 40});
  label->setText("The screen under the panel");
  label->setTextColor(plat::graphics::Color::white());
  screen->view()->addSubview(label);
  auto panel = plat::ui::ViewController::make<TestPanel>(Size{320, 240});
  // The panel covers x 540 to 860 and y 260 to 500, so the first sample below is inside it and the
  // second is not.
  panel->showInAt(screen, {700, 500}, true);
  driver.advance(0.2);
  ASSERT_TRUE(driver.screenshotToPng(uikittest::screenshotPath("floating-panel")));

  const auto shot = driver.screenshot();
  const auto inside = shot.pixelAt(700, 400);
  EXPECT_GT(inside.r, 200) << "the panel's light background";
  const auto outside = shot.pixelAt(100, 700);
  EXPECT_LT(outside.r, 60) << "the screen shows through the clear backdrop";
  panel->dismiss();
  driver.advance(0.2);
}

TEST(FloatingViewControllerWithoutWindowTest, PlacementFallsBackToZeroInsets) {
  plat::ui::Application::shared().reset();
  EXPECT_EQ(firstWindowSafeAreaInsets(), plat::ui::EdgeInsets{});
  auto parent = plat::ui::ViewController::make();
  parent->view()->setFrame({0, 0, 400, 300});
  auto panel = plat::ui::ViewController::make<TestPanel>();
  // With zero insets the 10 point margin alone remains: x = 400 - 10 - 200 = 190, and a top edge
  // of 5 - 100 = -95 is brought down to 10.
  panel->showInAt(parent, {395, 5});
  EXPECT_EQ(panel->view()->frame(), (Rect{190, 10, 200, 200}));
}
