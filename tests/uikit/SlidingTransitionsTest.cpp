/*
 * Runs a custom slide between two view controllers and compares where the layout puts each view
 * with where it is drawn at that moment. The delegate supplies one animator for presenting and
 * another for dismissing. A frame holds its final value as soon as the call returns, while
 * presentationCenter still gives the starting position. Time moves only through driver.advance, so
 * the dismissal begins after the presentation has been run to its completion.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "uikit/LeftToRightTransition.h"
#include "uikit/RightToLeftTransition.h"

using plat::Rect;
using plat::graphics::Color;

namespace {

class Sliding : public plat::ui::ViewControllerTransitioningDelegate {
 public:
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      plat::ui::ViewController&, plat::ui::ViewController&, plat::ui::ViewController&) override {
    return std::make_shared<RightToLeftTransition>();
  }
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      plat::ui::ViewController&) override {
    return std::make_shared<LeftToRightTransition>();
  }
};

// The one image view among the container's subviews: the snapshot.
std::shared_ptr<plat::ui::View> still(const plat::ui::View& container) {
  for (const auto& view : container.subviews())
    if (std::dynamic_pointer_cast<plat::ui::ImageView>(view)) return view;
  // Null makes the test's ASSERT_TRUE stop before the snapshot is dereferenced.
  return nullptr;
}

}  // namespace

TEST(SlidingTransitionsTest, PresentingSlidesTheNewScreenInAndDismissingSlidesItBackOut) {
  plat::ui::HeadlessDriver driver{{.size = {300, 200}}};
  auto home = plat::ui::ViewController::make();
  home->view()->setBackgroundColor(Color{0.2, 0.5, 0.3, 1});
  auto editor = plat::ui::ViewController::make();
  editor->view()->setBackgroundColor(Color{0.6, 0.2, 0.2, 1});
  auto sliding = std::make_shared<Sliding>();
  editor->setTransitioningDelegate(sliding);
  driver.window().setRootViewController(home);
  driver.advance(0.1);

  bool presented = false;
  home->presentViewControllerAnimatedCompletion(editor, true, [&] { presented = true; });
  auto container = editor->view()->superview();
  ASSERT_TRUE(container);
  auto snapshot = still(*container);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(container->subviews().back(), editor->view());
  EXPECT_EQ(editor->view()->frame(), (Rect{0, 0, 300, 200}));
  // A view 300 wide centred at -150 spans -300 to 0, so the new screen starts just off the left
  // edge although its frame is already final.
  EXPECT_EQ(editor->view()->presentationCenter().x, -150);
  // The snapshot ends 100 points to the right, a third of the width, while the new screen travels
  // the full 300.
  EXPECT_EQ(snapshot->frame(), (Rect{100, 0, 300, 200}));
  driver.advance(0.25);
  EXPECT_FALSE(presented);
  driver.advance(0.1);
  EXPECT_TRUE(presented);
  EXPECT_EQ(snapshot->superview(), nullptr);

  bool dismissed = false;
  editor->dismissViewControllerAnimatedCompletion(true, [&] { dismissed = true; });
  // The reverse of presenting: the frame is already off the left edge, while the drawn centre is
  // still 150, the middle of the window.
  EXPECT_EQ(editor->view()->frame(), (Rect{-300, 0, 300, 200}));
  EXPECT_EQ(editor->view()->presentationCenter().x, 150);
  driver.advance(0.35);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(home->presentedViewController(), nullptr);
}
