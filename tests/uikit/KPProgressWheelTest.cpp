/*
 * Follows the progress wheel through start, setPercent and stop, checking when it asks to be
 * redrawn and what a stopped and a running wheel paint.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PaintedPixels.h"
#include "Screenshots.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPProgressWheel.h"

using plat::Rect;
using plat::ui::View;


TEST(KPProgressWheelTest, RedrawsOnlyAfterAWholePointOfProgress) {
  auto wheel = View::make<KPProgressWheel>(Rect{0, 0, 60, 60});
  wheel->start();
  // Drawing into the backing store clears needsDisplay, so each check in the loop sees the effect
  // of one setPercent alone.
  wheel->backingStore(1);
  struct Step {
    float percent;
    bool redraws;
  };
  // Progress is measured from the last value that caused a redraw, not from the last one set:
  // 11.99 is 0.99 past 11 and waits, 12.5 is 1.5 past 11 and redraws. Going back to 3 asks for no
  // redraw, though percent() does report 3.
  const std::vector<Step> steps{{10, true},      {10.5f, false}, {10.9f, false}, {11, true},
                                {11.99f, false}, {12.5f, true},  {3, false}};
  for (const auto& step : steps) {
    wheel->setPercent(step.percent);
    EXPECT_EQ(wheel->needsDisplay(), step.redraws) << step.percent;
    EXPECT_EQ(wheel->percent(), step.percent);
    wheel->backingStore(1);
  }
  EXPECT_EQ(wheel->lastPercent(), 12.5f);
  wheel->stop();
  EXPECT_EQ(wheel->percent(), 0);
  EXPECT_EQ(wheel->lastPercent(), 0);
  EXPECT_TRUE(wheel->needsDisplay());
}

TEST(KPProgressWheelTest, AStoppedWheelDrawsNothingAndARunningOneItsRingAndText) {
  plat::ui::HeadlessDriver driver{{.size = {120, 120}}};
  auto screen = plat::ui::ViewController::make();
  screen->view()->setBackgroundColor(plat::graphics::Color{0.85, 0.85, 0.8, 1});
  auto wheel = View::make<KPProgressWheel>(Rect{20, 20, 80, 80});
  screen->view()->addSubview(wheel);
  driver.window().setRootViewController(screen);

  EXPECT_EQ(uikittest::paintedPixels(wheel->snapshot(1)), 0);
  wheel->start();
  wheel->setPercent(40);
  const auto image = wheel->snapshot(1);
  // At scale 1 the snapshot has 80 x 80 = 6400 pixels, so nearly a third of them must be painted.
  EXPECT_GT(uikittest::paintedPixels(image), 2000);
  // The ring's top, just right of straight up, is in progress; its left is
  // only the dark track.
  const auto arc = image.pixelAt(44, 6);
  const auto track = image.pixelAt(6, 40);
  EXPECT_GT(arc.r + arc.g + arc.b, track.r + track.g + track.b);
  driver.advance(0.1);
  driver.screenshotToPng(uikittest::screenshotPath("progress_wheel"));
}
