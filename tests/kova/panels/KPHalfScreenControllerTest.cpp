/*
 * A sheet is presented over a host screen, and the tests follow its frame and the dimming view
 * through presentation, resizing and both ways of dismissal. The host acts as the transitioning
 * delegate and keeps the presentation controller it hands out, which is how a test reaches the
 * dimming view. Time moves only when the driver is advanced, so a test can stop halfway through a
 * fade and compare the value already set with the one on screen.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KovaPanelsTest.h"
#include "kova/panels/KPHalfScreenController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"

namespace {

using plat::Rect;
namespace ui = plat::ui;

// The tool section's part: it hands out the sheet for what it presents.
class SheetHost : public ui::ViewController, public ui::ViewControllerTransitioningDelegate {
 public:
  // Filled only when a presentation asks for its controller, so it is null before presentSheet.
  std::shared_ptr<KPHalfScreenController> made;

  std::shared_ptr<ui::PresentationController>
  presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
      const std::shared_ptr<ui::ViewController>& presented,
      const std::shared_ptr<ui::ViewController>& presenting, ui::ViewController&) override {
    made = ui::PresentationController::make<KPHalfScreenController>(presented, presenting);
    return made;
  }

 protected:
  SheetHost() = default;
  void loadView() override {
    auto root = ui::View::make<ui::View>(Rect{0, 0, 390, 800});
    root->setBackgroundColor(plat::graphics::Color{0.3, 0.5, 0.4, 1});
    auto label = ui::View::make<ui::Label>(Rect{20, 60, 350, 40});
    label->setText("The screen under the sheet");
    label->setTextColor(plat::graphics::Color::white());
    root->addSubview(label);
    setView(root);
  }
};

// This fixture builds its own driver and window, with a fixed 390 by 800 screen that the frames
// and tap points below depend on.
class HalfScreenControllerTest : public EditorStateTest {
 protected:
  static constexpr double kTransition = 0.3;

  void SetUp() override {
    EditorStateTest::SetUp();
    driver = std::make_unique<ui::HeadlessDriver>(
        ui::HeadlessScreenOptions{{390, 800}, plat::InterfaceIdiom::Phone, 1});
    host = ui::ViewController::make<SheetHost>();
    driver->window().setRootViewController(host);
    driver->advance(ui::HeadlessDriver::kFrame);
    sheet = ui::ViewController::make<ui::ViewController>();
    sheet->view()->setBackgroundColor(plat::graphics::Color{0.9, 0.9, 0.92, 1});
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // The pointer shares ownership with host but points at its delegate base; the cast adjusts the
    // address, as that base is the second of two.
    sheet->setTransitioningDelegate(std::shared_ptr<ui::ViewControllerTransitioningDelegate>(
        host, static_cast<ui::ViewControllerTransitioningDelegate*>(host.get())));
  }

  // The controllers are released while the driver and its window still exist, and the base fixture
  // is torn down last.
  void TearDown() override {
    sheet.reset();
    host.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  void presentSheet() {
    ASSERT_TRUE(host->presentViewControllerAnimatedCompletion(sheet, true));
    ASSERT_TRUE(host->made);
  }

  std::unique_ptr<ui::HeadlessDriver> driver;
  std::shared_ptr<SheetHost> host;
  std::shared_ptr<ui::ViewController> sheet;
};

TEST_F(HalfScreenControllerTest, TheSheetCoversTheLowerThreeFifthsOverAFadingDimmingView) {
  presentSheet();
  const auto controller = host->made;
  const auto dark = controller->darkView();
  // alpha() is the value the animation ends on, set at once; presentationAlpha() is what the
  // screen shows, still 0 before the clock moves.
  EXPECT_EQ(dark->alpha(), 1) << "animated alongside the presentation";
  EXPECT_EQ(dark->presentationAlpha(), 0);
  EXPECT_EQ(dark->superview(), controller->containerView());
  driver->advance(kTransition / 2);
  EXPECT_GT(dark->presentationAlpha(), 0);
  EXPECT_LT(dark->presentationAlpha(), 1);
  // Together with the half above this makes 0.45 s, well past the 0.3 s transition.
  driver->advance(kTransition);
  // Three fifths of 800 is 480, so the sheet starts at 800 - 480 = 320.
  EXPECT_EQ(sheet->view()->frame(), (Rect{0, 320, 390, 480}));
  EXPECT_EQ(sheet->view()->cornerRadius(), 10);
  EXPECT_TRUE(sheet->view()->clipsToBounds());
  EXPECT_EQ(dark->frame(), controller->containerView()->bounds());
  EXPECT_EQ(dark->backgroundColor(), plat::graphics::Color::black(0.5));
  driver->screenshotToPng(kovatest::screenshotPath("half_screen_sheet"));

  driver->resizeScreen({800, 390});
  driver->advance(0.1);
  // In the turned screen three fifths of 390 is 234, which leaves 156 above the sheet.
  EXPECT_EQ(sheet->view()->frame(), (Rect{0, 156, 800, 234})) << "recomputed from the container";
  EXPECT_EQ(dark->frame(), controller->containerView()->bounds());
}

TEST_F(HalfScreenControllerTest, ATapOnTheDimmedPartDismissesAndTheDimmingViewGoes) {
  presentSheet();
  driver->advance(kTransition + 0.05);
  const auto dark = host->made->darkView();
  // The sheet begins at y 320, so y 150 lies on the dimmed part.
  driver->tap({195, 150});
  EXPECT_TRUE(sheet->isBeingDismissed()) << "dismissed with animation";
  driver->advance(kTransition / 2);
  EXPECT_EQ(dark->alpha(), 0);
  EXPECT_GT(dark->presentationAlpha(), 0);
  EXPECT_TRUE(dark->superview()) << "removed when the dismissal ends";
  driver->advance(kTransition);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_FALSE(dark->superview());
}

TEST_F(HalfScreenControllerTest, ADismissalByThePresentedControllerRemovesTheDimmingViewAsWell) {
  presentSheet();
  driver->advance(kTransition + 0.05);
  const auto dark = host->made->darkView();
  // At y 500 the tap lands inside the sheet, which reaches from 320 to 800.
  driver->tap({195, 500});
  EXPECT_TRUE(host->presentedViewController()) << "a tap on the sheet does not dismiss";
  sheet->dismissViewControllerAnimatedCompletion(true);
  driver->advance(kTransition + 0.05);
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_FALSE(dark->superview());
}

}  // namespace
