/*
 * Sends touches to an NRWindow and follows the marker views it shows while the tap indicator
 * setting is on. Each new touch gets an image view that moves with it, and the marker bursts and
 * disappears once the touch object itself is gone, not when the finger lifts. The first test
 * therefore controls the lifetime of the touches by holding shared pointers to them. The second
 * switches the setting off during a touch, then plays a single burst on an ordinary view through
 * KPTouchAnimator.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "UIKitScreenTest.h"
#include "core/oZSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "uikit/KPTouchAnimator.h"
#include "uikit/KPTouchWatcher.h"
#include "uikit/NRTouch.h"
#include "uikit/NRWindow.h"

using plat::Point;

namespace {

class TapIndicatorTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    auto phone = std::make_shared<plat::ui::Screen>();
    phone->setSize(kPhone);
    // The markers belong to this window class, so the fixture makes its own window and makes it
    // key to receive the driver's touches.
    window = plat::ui::View::make<NRWindow>(phone);
    window->setRootViewController(plat::ui::ViewController::make<plat::ui::ViewController>());
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    // Released before the base tears down, in the reverse order of SetUp.
    window.reset();
    UIKitScreenTest::TearDown();
  }

  std::vector<std::shared_ptr<plat::ui::View>> markers() const {
    std::vector<std::shared_ptr<plat::ui::View>> found;
    for (const auto& view : window->subviews()) {
      // Counting image views alone leaves out the root controller's view, which is also a subview
      // of the window.
      if (std::dynamic_pointer_cast<plat::ui::ImageView>(view)) found.push_back(view);
    }
    return found;
  }

  static Point centre(const plat::ui::View& view) { return {view.frame().midX(), view.frame().midY()}; }

  std::shared_ptr<NRWindow> window;
};

TEST_F(TapIndicatorTest, MarkersFollowEachFingerAndBurstWhenTheTouchIsGone) {
  driver->touchUp(driver->touchDown({100, 100}));
  EXPECT_TRUE(markers().empty()) << "off by default";
  EXPECT_EQ(window->numberOfTouches(), 0);

  oZSettings::getSettings().setDebugEnableTapIndicator(true);
  // Keeps the touches as a platform may for a while after they end.
  std::vector<std::shared_ptr<plat::ui::Touch>> held;
  // Every event adds its touches, so the same ones are appended again on a move. The first five
  // entries come from the touch-down event, and the test relies on held[i] belonging to ids[i].
  const auto hook = plat::ui::Application::shared().addEventHook([&held](const plat::ui::Event& event) {
    for (const auto& touch : event.allTouches()) held.push_back(touch);
  });
  const std::vector<Point> fingers{{50, 100}, {100, 120}, {150, 140}, {200, 160}, {250, 180}};
  const auto ids = driver->touchesDown(fingers);
  ASSERT_EQ(markers().size(), 5u);
  EXPECT_EQ(window->numberOfTouches(), 5);
  std::map<int, Point> moves;
  // Each finger moves by a different amount, the last from (250, 180) to (290, 280), so a marker
  // that followed the wrong touch would show.
  for (size_t i = 0; i < ids.size(); ++i) moves[ids[i]] = {fingers[i].x + 10.0 * i, fingers[i].y + 100};
  driver->touchesMove(moves);
  // Keeps the views at hand, so that their transform can be read during the burst.
  const auto shown = markers();
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto& marker = nrtouch::touchRepresentationView(*held[i]);
    ASSERT_TRUE(marker);
    EXPECT_EQ(centre(*marker), moves[ids[i]]);
    EXPECT_EQ(marker->frame().size, (plat::Size{40, 40}));
  }

  driver->touchesUp(ids);
  driver->advance(1);
  EXPECT_EQ(markers().size(), 5u) << "the markers linger while the touches live";
  // The hook goes first, so no later event can refill held. Clearing held then drops the last
  // references to the touches, and that starts the bursts.
  plat::ui::Application::shared().removeEventHook(hook);
  held.clear();
  driver->advance(KPTouchWatcher::kBurstDuration / 2);
  ASSERT_EQ(markers().size(), 5u);
  EXPECT_GT(shown[0]->presentationTransform().a, 1.5) << "bursting";
  driver->advance(KPTouchWatcher::kBurstDuration);
  EXPECT_TRUE(markers().empty());
  EXPECT_EQ(window->numberOfTouches(), 5) << "never counts down";
}

TEST_F(TapIndicatorTest, AMarkerStaysPutOnceThePreferenceIsOffAndTheAnimatorBurstsOnce) {
  oZSettings::getSettings().setDebugEnableTapIndicator(true);
  const int id = driver->touchDown({60, 60});
  ASSERT_EQ(markers().size(), 1u);
  oZSettings::getSettings().setDebugEnableTapIndicator(false);
  driver->touchMove(id, {160, 60});
  EXPECT_EQ(centre(*markers()[0]), (Point{60, 60}));
  driver->touchUp(id);
  // Nothing holds this touch after release, so its marker bursts and goes even though the setting
  // is off.
  driver->advance(0.5);
  EXPECT_TRUE(markers().empty());

  const auto host = window->rootViewController()->view();
  const auto button = plat::ui::View::make<plat::ui::View>(plat::Rect{100, 200, 40, 30});
  host->addSubview(button);
  bool done = false;
  KPTouchAnimator::animateTouchOnViewCompletionHandler(*button, [&done] { done = true; });
  // The marker is added to the view's parent and not to the view. Its centre is that of the view:
  // 100 + 40 / 2 = 120 and 200 + 30 / 2 = 215.
  const auto marker = host->subviews().back();
  EXPECT_EQ(centre(*marker), (Point{120, 215}));
  driver->advance(KPTouchWatcher::kBurstDuration + 0.05);
  EXPECT_TRUE(done);
  EXPECT_FALSE(marker->superview());
}

}  // namespace
