// A new screen size (a desktop window resized) reaches every controller on
// the window and the views they present, and the first window's size.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/DesktopWindow.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ViewController.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Keeps each announced size in order of arrival, so back() is the latest and the length of the
// list is the number of calls.
class SizeLog : public ViewController {
 protected:
  SizeLog() = default;

 public:
  std::vector<Size> sizes;
  void viewWillTransitionToSize(Size size) override {
    ViewController::viewWillTransitionToSize(size);
    sizes.push_back(size);
  }
};

}  // namespace

// Builds a chain of every relation a size change has to follow: a contained child, a full-screen
// controller over the root, and a form sheet over that one.
TEST(ScreenSizeTest, ANewSizeResizesThePresentedViewsAndTellsEachController) {
  HeadlessDriver driver{{.size = {800, 600}}};
  auto root = ViewController::make<SizeLog>();
  auto child = ViewController::make<SizeLog>();
  root->addChildViewController(child);
  driver.window().setRootViewController(root);
  auto full = ViewController::make<SizeLog>();
  auto sheet = ViewController::make<SizeLog>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  ASSERT_TRUE(root->presentViewControllerAnimatedCompletion(full, false));
  ASSERT_TRUE(full->presentViewControllerAnimatedCompletion(sheet, false));
  driver.advance(0.1);

  // The first size is narrower and taller than the 800 by 600 start and the second is larger both
  // ways, so views have to shrink as well as grow.
  for (const Size size : {Size{500, 700}, Size{1200, 900}}) {
    driver.resizeScreen(size);
    const Rect bounds{{0, 0}, size};
    EXPECT_EQ(root->view()->frame(), bounds);
    EXPECT_EQ(full->view()->convertRectToView(full->view()->bounds(), nullptr), bounds)
        << "a full-screen controller covers the new screen";
    const Rect shown = sheet->view()->convertRectToView(sheet->view()->bounds(), nullptr);
    EXPECT_TRUE(shown.minX() >= 0 && shown.minY() >= 0 && shown.maxX() <= size.width &&
                shown.maxY() <= size.height)
        << "a sheet stays on the screen";
    EXPECT_EQ(sheet->view()->frame(), sheet->presentationController()->frameOfPresentedViewInContainerView());
    for (const auto& controller : std::vector<std::shared_ptr<SizeLog>>{root, child, full, sheet})
      EXPECT_EQ(controller->sizes.back(), size);
  }
  // Two resizes give two entries, so the starting size of 800 by 600 must not be logged as a
  // change.
  EXPECT_EQ(root->sizes.size(), 2u) << "once per change";
}

TEST(ScreenSizeTest, TheFirstWindowFitsTheUsableAreaAtMost1366By1024) {
  struct Case {
    Size usable;
    Size window;
  };
  // The expected sizes keep the 1366 to 1024 shape and round to whole points. For 1280 by 720 the
  // scale is 720 / 1024 = 0.703, and 1366 times that is 960.5, just under the half, giving 960.
  // For 1024 by 1200 it is 1024 / 1366, which turns 1024 into 767.6 and so 768.
  const Case cases[] = {
      {{1920, 1050}, {1366, 1024}},                             // room to spare
      {{1366, 1024}, {1366, 1024}}, {{1280, 720}, {960, 720}},  // height limits: scaled evenly
      {{1024, 1200}, {1024, 768}},                              // width limits
      {{0, 0}, {1366, 1024}},                                   // unknown area: the largest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopWindow::fittedWindowSize(c.usable), c.window)
        << c.usable.width << "x" << c.usable.height;
  }
}
