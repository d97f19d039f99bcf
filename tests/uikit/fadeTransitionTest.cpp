/*
 * Checks that `fadeTransition` makes a view's next change cross-dissolve, by stepping a headless
 * driver through a fade of 0.4 seconds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/fadeTransition.h"

using plat::Rect;
using plat::ui::View;

TEST(fadeTransitionTest, CrossFadesTheNextChangeWithAnEaseOut) {
  plat::ui::HeadlessDriver driver{{.size = {100, 100}}};
  auto screen = plat::ui::ViewController::make();
  auto view = View::make<View>(Rect{10, 10, 50, 50});
  view->setBackgroundColor(plat::graphics::Color::white());
  screen->view()->addSubview(view);
  driver.window().setRootViewController(screen);
  driver.advance(0.1);

  // Comes before the colour change, since the fade applies to what changes after the call.
  fadeTransition(*view, 0.4);
  view->setBackgroundColor(plat::graphics::Color::black());
  ASSERT_TRUE(view->presentationTransition());
  EXPECT_EQ(view->presentationTransition()->kind, plat::ui::ViewTransition::CrossDissolve);
  driver.advance(0.2);
  ASSERT_TRUE(view->presentationTransition());
  // At 0.2 of 0.4 seconds a linear fade would stand at 0.5; being past 0.6 shows the ease-out.
  EXPECT_GT(view->presentationTransition()->progress, 0.6);
  // The total is now 0.45 seconds, past the end, so the transition must be gone.
  driver.advance(0.25);
  EXPECT_FALSE(view->presentationTransition());
}
