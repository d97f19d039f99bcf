/*
 * Shows a horizontal list in a headless window and checks its layout, taps, reloads and late
 * building of items. The `Host` delegate supplies the items and logs what the list reports, so a
 * test changes the host's fields, acts on the list and compares the log or the frames. A changed
 * `labelAtTop` is followed by a reload, while a changed `count` is in places left without one on
 * purpose, to see what selecting and scrolling build by themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZHListDelegate.h"
#include "uikit/oZHListView.h"
#include "uikit/oZScrollView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

// Coloured items with captions; writes every call it hears into a log.
class Host : public oZHListDelegate {
 public:
  int numberOfItems(oZHListView&) override { return count; }
  void listViewItemSelected(oZHListView&, int index) override {
    log.push_back("selected " + std::to_string(index));
  }
  std::optional<std::string> listViewTextAtIndex(oZHListView&, int index) override {
    return "Item " + std::to_string(index);
  }
  bool shouldLabelBeAtTop(oZHListView&) override { return labelAtTop; }
  std::shared_ptr<View> listViewCustomView(oZHListView&, int index) override {
    auto view = View::make<View>();
    view->setBackgroundColor(Color{0.25 + 0.12 * (index % 5), 0.45, 0.7 - 0.1 * (index % 5), 1});
    return view;
  }
  bool hasCoverView() override { return true; }
  float coverAlpha() override { return 0.8f; }
  // One item has the page curl, so its neighbour can show that the others go without.
  bool addPageCurlIndex(oZHListView&, int index) override { return index == 1; }
  void listViewTextSelected(oZHListView&, int index) override {
    log.push_back("text " + std::to_string(index));
  }
  void listViewChangeSelectedCellIndexTo(oZHListView&, int from, int to) override {
    log.push_back("change " + std::to_string(from) + " " + std::to_string(to));
  }

  int count = 6;
  bool labelAtTop = false;
  std::vector<std::string> log;
};

class oZHListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->setBackgroundColor(Color{0.18, 0.18, 0.2, 1});
    screen->view()->addSubview(list);
    driver.window().setRootViewController(screen);
    // The delegate has to be in place before the reload, which asks it for the items.
    list->setDelegate(host);
    list->reloadData();
    driver.advance(0.1);
  }

  // Tests give positions in the list's content; a null target view converts them to the window
  // coordinates that the driver's touches use.
  Point onScreen(Point inContent) const { return list->scrollView()->convertPointToView(inContent, nullptr); }

  // Declared first and so destroyed last, after the screen and the list that are shown in its
  // window.
  HeadlessDriver driver{{.size = {400, 140}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
  std::shared_ptr<oZHListView> list = View::make<oZHListView>(Rect{10, 20, 380, 100});
  std::shared_ptr<Host> host = std::make_shared<Host>();
};

}  // namespace

TEST_F(oZHListViewTest, AHundredPointListHasSquaresOf86AndCaptionsBelowThem) {
  EXPECT_EQ(list->marginSize(), 7);
  EXPECT_EQ(list->inflateSize(), 2);
  // The height less both margins: 100 - 2 * 7 = 86. With the inflate size of 2 added, items repeat
  // every 88 points.
  EXPECT_EQ(list->buttonSize(), 86);
  EXPECT_EQ(list->buttonGap(), 0);
  EXPECT_EQ(list->getCellSize(), (plat::Size{84, 84}));
  ASSERT_EQ(list->icons().size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list->icons()[size_t(i)]->frame(), (Rect{2.0 + 88 * i, 2, 86, 86})) << i;
    // A caption is 6 points wider than its square but shares its centre: 88 * i - 1 + 46 equals 2
    // + 88 * i + 43.
    EXPECT_EQ(list->texts()[size_t(i)]->frame(), (Rect{88.0 * i - 1, 85, 92, 13})) << i;
  }
  EXPECT_EQ(list->scrollView()->contentSize(), (plat::Size{2 + 88 * 6, 86}));
  auto& square = *list->icons()[1];
  EXPECT_EQ(square.viewWithTag(oZHListView::kCoverTag)->frame(), (Rect{4, 4, 78, 78}));
  EXPECT_EQ(square.viewWithTag(oZHListView::kCoverTag)->alpha(), 0.8f);
  // The curl's side is the cover's divided by 1.1, about 70.9, and it sits flush with the cover's
  // top right corner.
  EXPECT_EQ(square.viewWithTag(oZHListView::kPageCurlTag)->frame(),
            (Rect{4 + 78 - 78 / 1.1, 4, 78 / 1.1, 78 / 1.1}));
  EXPECT_EQ(list->icons()[0]->viewWithTag(oZHListView::kPageCurlTag), nullptr);
  EXPECT_EQ(list->getCustomView(0)->frame(), (Rect{2, 2, 82, 82}));

  host->labelAtTop = true;
  list->reloadData();
  EXPECT_EQ(list->texts()[2]->frame().y(), 8);
  EXPECT_EQ(list->icons()[2]->frame().y(), 12);
}

TEST_F(oZHListViewTest, ATapReportsTheChangeTwiceAndPlaysThePressInTwoSteps) {
  // Aims at the centre of square 2, x = 178 + 43. No time passes between touch and checks, so the
  // first step of the press is still in place.
  driver.touchUp(driver.touchDown(onScreen({2 + 88 * 2 + 43, 40})));
  // The change is reported before and after the selection; -1 stands for no selection, and the
  // second report already has 2 on both sides.
  EXPECT_EQ(host->log, (std::vector<std::string>{"change -1 2", "selected 2", "change 2 2"}));
  EXPECT_EQ(list->selectedItemIndex(), 2);
  EXPECT_EQ(list->icons()[2]->backgroundColor(), oZHListView::kSelectionBlue);
  EXPECT_EQ(list->icons()[2]->transform(), plat::AffineTransform::scaling(0.9, 0.9));
  EXPECT_EQ(list->texts()[2]->transform(), plat::AffineTransform::scaling(1.1, 1.1));
  driver.advance(0.3);
  EXPECT_EQ(list->icons()[2]->transform(), plat::AffineTransform{});
  EXPECT_EQ(list->texts()[2]->transform(), plat::AffineTransform{});
  driver.screenshotToPng(uikittest::screenshotPath("hlist_selection"));

  // Again on the same square: selected again; a caption only reports itself.
  host->log.clear();
  list->setSelectionColor(Color{1, 0.5, 0, 1});
  driver.tap(onScreen({2 + 88 * 2 + 43, 40}));
  driver.advance(0.3);
  // y = 94 is below the squares, which end at 88, and inside the caption, which runs from 85 to
  // 98.
  driver.tap(onScreen({2 + 88 * 1 + 43, 94}));
  driver.advance(0.3);
  EXPECT_EQ(host->log, (std::vector<std::string>{"change 2 2", "selected 2", "change 2 2", "text 1"}));
  EXPECT_EQ(list->selectedItemIndex(), 2);
  EXPECT_EQ(list->icons()[2]->backgroundColor(), (Color{1, 0.5, 0, 1}));
}

TEST_F(oZHListViewTest, AReloadKeepsTheScrollPositionAndClearsTheSelection) {
  // Six items are 530 points wide and could scroll by just 150 in a list of 380; twenty make 1762,
  // so the offset of 300 is within range.
  host->count = 20;
  list->reloadData();
  list->setSelectedItemIndex(3);
  list->scrollView()->setContentOffset({300, 0});
  list->reloadData();
  EXPECT_EQ(list->scrollView()->contentOffset(), (Point{300, 0}));
  EXPECT_EQ(list->selectedItemIndex(), -1);
  EXPECT_EQ(list->icons()[3]->backgroundColor(), Color::clear());
}

TEST_F(oZHListViewTest, ItemsAddedLaterAreBuiltInWindowsButNotForAListOfNoHeight) {
  host->count = 40;
  // No reload follows the new count: selecting an item is what builds the further ones, and it
  // stops at a window instead of building all 40.
  list->setSelectedItemIndex(5);
  // m = ceil(380 / 86) = 5: items up to 15.
  EXPECT_TRUE(list->isCellCreated(15));
  EXPECT_FALSE(list->isCellCreated(16));

  auto flat = View::make<oZHListView>(Rect{0, 0, 200, 0});
  screen->view()->addSubview(flat);
  host->count = 2;
  flat->setDelegate(host);
  flat->reloadData();
  host->count = 30;
  // With no height, neither selecting nor scrolling adds to the two items built by the reload,
  // though the selection itself is taken.
  flat->setSelectedItemIndex(1);
  flat->scrollView()->setContentOffset({50, 0});
  EXPECT_EQ(flat->icons().size(), 2u);
  EXPECT_EQ(flat->selectedItemIndex(), 1);
}
