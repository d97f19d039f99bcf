/*
 * Puts a navigation controller and a detail pane into a split view and checks how the two are
 * arranged at regular and compact widths. The fixture builds the whole tree at a given screen
 * size, and the tests then resize the screen or show another detail and follow where each pane
 * ends up. Panes count their appearances, and the delegate logs what it is asked before giving the
 * answer the test chose. That answer decides whether the split view handles a collapse or a new
 * detail itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/SplitViewControllerDelegate.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Counts its appearances.
class Pane : public ViewController {
 public:
  int appeared = 0;
  int disappeared = 0;

 protected:
  Pane() = default;
  void viewDidAppear(bool) override { ++appeared; }
  void viewDidDisappear(bool) override { ++disappeared; }
  friend class ViewController;
};

// Logs every question and then answers with the matching flag. Both flags start false, which
// leaves the work to the split view; true means that the delegate has dealt with it.
struct Delegate : SplitViewControllerDelegate {
  bool takeCollapse = false;
  bool takeShow = false;
  std::vector<ViewController*> collapsed;
  std::vector<ViewController*> shown;
  bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(SplitViewController&,
                                                                                 ViewController& secondary,
                                                                                 ViewController&) override {
    collapsed.push_back(&secondary);
    return takeCollapse;
  }
  bool splitViewControllerShowDetailViewControllerSender(SplitViewController&, ViewController& controller,
                                                         ViewController*) override {
    shown.push_back(&controller);
    return takeShow;
  }
};

class SplitViewTest : public ::testing::Test {
 protected:
  // Builds the window and the controllers for one test. The controller members are null until this
  // has run, so each test calls it before touching them.
  void show(Size size) {
    driver = std::make_unique<HeadlessDriver>(HeadlessScreenOptions{.size = size});
    primary = ViewController::make<Pane>();
    // The primary pane is the root of a navigation stack, so the split view's first controller is
    // the navigation controller and a collapsed detail has a stack to go onto.
    navigation = ViewController::make<NavigationController>(primary);
    secondary = ViewController::make<Pane>();
    split = ViewController::make<SplitViewController>();
    split->setViewControllers({navigation, secondary});
    // The delegate is in place before the split view gets its window, so a start at a compact
    // width can already ask it about the collapse.
    split->setDelegate(delegate);
    driver->window().setRootViewController(split);
    driver->advance(HeadlessDriver::kFrame);
  }
  std::unique_ptr<HeadlessDriver> driver;
  std::shared_ptr<Pane> primary;
  std::shared_ptr<NavigationController> navigation;
  std::shared_ptr<Pane> secondary;
  std::shared_ptr<SplitViewController> split;
  // Made with the fixture and not in show(), so that a test can set the flags before the first
  // layout.
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

}  // namespace

TEST(SplitViewSizeClassTest, TheWidthDecidesTheHorizontalSizeClass) {
  struct Case {
    double width;
    UserInterfaceSizeClass expected;
  };
  // The widths on either side of the boundary are both listed: 599 is still compact and 600 is the
  // first regular one.
  for (const Case& c : {Case{375, UserInterfaceSizeClass::Compact}, Case{599, UserInterfaceSizeClass::Compact},
                        Case{600, UserInterfaceSizeClass::Regular}, Case{1024, UserInterfaceSizeClass::Regular}}) {
    EXPECT_EQ(SplitViewController::sizeClassForWidth(c.width), c.expected) << c.width;
  }
}

TEST_F(SplitViewTest, ARegularWidthShowsBothPanesSideBySide) {
  show({1024, 768});
  EXPECT_EQ(split->horizontalSizeClass(), UserInterfaceSizeClass::Regular);
  EXPECT_FALSE(split->isCollapsed());
  EXPECT_EQ(navigation->view()->frame(), (Rect{0, 0, SplitViewController::kPrimaryColumnWidth, 768}));
  // The detail starts at x = 321 and takes the rest of the width, 1024 - 321 = 703 points.
  EXPECT_EQ(secondary->view()->frame(), (Rect{321, 0, 1024 - 321, 768}));
  EXPECT_EQ(primary->appeared, 1);
  EXPECT_EQ(secondary->appeared, 1);
  EXPECT_EQ(secondary->parentViewController(), split);
}

// The delegate refuses the first detail, so the split view swaps the panes itself. It accepts the
// second, so the split view must leave its panes alone.
TEST_F(SplitViewTest, ShowingADetailReplacesTheSecondaryPaneUnlessTheDelegateTakesIt) {
  show({1024, 768});
  auto detail = ViewController::make<Pane>();
  split->showDetailViewControllerSender(detail, nullptr);
  EXPECT_EQ(split->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{navigation, detail}));
  EXPECT_EQ(secondary->disappeared, 1);
  EXPECT_EQ(detail->appeared, 1);
  EXPECT_EQ(detail->view()->frame(), (Rect{321, 0, 1024 - 321, 768}));
  // A replaced pane has to be released from the split view as well as taken off the screen.
  EXPECT_FALSE(secondary->parentViewController());

  delegate->takeShow = true;
  auto other = ViewController::make<Pane>();
  split->showDetailViewControllerSender(other, nullptr);
  EXPECT_EQ(delegate->shown.back(), other.get());
  // The pane from the first half is still the detail, because the delegate took the new one.
  EXPECT_EQ(split->viewControllers().back(), detail);
}

TEST_F(SplitViewTest, ACompactWidthFoldsTheDetailOntoThePrimaryStackAndUnfoldsItAgain) {
  show({1024, 768});
  // A width of 400 is below the 600 boundary, so this resize makes the split view collapse.
  driver->resizeScreen({400, 768});
  driver->advance(HeadlessDriver::kFrame);
  EXPECT_TRUE(split->isCollapsed());
  // The delegate is asked exactly once, about the old detail. It declines by default, so the split
  // view pushes that detail onto the primary's stack.
  ASSERT_EQ(delegate->collapsed, (std::vector<ViewController*>{secondary.get()}));
  EXPECT_EQ(navigation->topViewController(), secondary);
  EXPECT_EQ(navigation->view()->frame(), (Rect{0, 0, 400, 768}));

  driver->resizeScreen({1024, 768});
  driver->advance(HeadlessDriver::kFrame);
  EXPECT_FALSE(split->isCollapsed());
  // Widening takes the detail off the stack again, which leaves the primary on top and the same
  // detail object back in its own column.
  EXPECT_EQ(navigation->topViewController(), primary);
  EXPECT_EQ(split->viewControllers().back(), secondary);
  // The parent list alone would not show a view left inside the navigation controller, so the
  // view's own superview is compared too.
  EXPECT_EQ(secondary->view()->superview().get(), split->view().get());
}

TEST_F(SplitViewTest, ADelegateThatTakesTheCollapseDropsTheDetailAndLaterDetailsArePushed) {
  // Must come before show(), because the screen starts compact and the question is asked while the
  // tree is being set up.
  delegate->takeCollapse = true;
  show({400, 700});
  EXPECT_TRUE(split->isCollapsed());
  EXPECT_EQ(split->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{navigation}));
  EXPECT_EQ(navigation->topViewController(), primary);
  // The counts may both be 0 or both be 1: the pane may have come up briefly, as long as each
  // appearance was matched by a disappearance.
  EXPECT_EQ(secondary->appeared, secondary->disappeared) << "the dropped detail is not left on screen";
  EXPECT_FALSE(secondary->view()->superview());
  EXPECT_FALSE(secondary->parentViewController());

  auto detail = ViewController::make<Pane>();
  split->showDetailViewControllerSender(detail, nullptr);
  // A whole second instead of one frame gives the push time to finish before the appearance is
  // counted.
  driver->advance(1);
  EXPECT_EQ(navigation->topViewController(), detail);
  EXPECT_EQ(detail->appeared, 1);
}
