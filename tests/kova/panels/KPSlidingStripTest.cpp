/*
 * These tests build sliding strips, alone or inside a panel, and check how the row is measured,
 * how a child level slides in and out, and how cells glow and turn with the device. A shared
 * recording delegate supplies the items per level and logs the callbacks in order. A strip needs
 * that delegate before it is laid out, since without one it builds no row. The final test closes a
 * panel while a child shows and checks that neither strip outlives it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "StripFixtures.h"
#include "core/oZAppData.h"
#include "kova/panels/KPSlidingBottomPanel.h"
#include "kova/panels/KPSlidingStrip.h"
#include "kova/panels/KPSlidingStripCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using kovatest::RecordingStripDelegate;
using plat::Rect;
using plat::ui::IndexPath;

// A panel that shows a strip under its grab bar, as the section panels do.
class StripPanel : public KPSlidingBottomPanel {
 public:
  std::shared_ptr<KPSlidingStrip> slidingStrip;
  std::shared_ptr<RecordingStripDelegate> stripDelegate = std::make_shared<RecordingStripDelegate>();

 protected:
  StripPanel() = default;
  // The base class loads its own views first; the strip gets its delegate and items before it has
  // a frame or a superview, so its first layout finds both.
  void viewDidLoad() override {
    KPSlidingBottomPanel::viewDidLoad();
    setTitle("Mask");
    slidingStrip = plat::ui::View::make<KPSlidingStrip>();
    slidingStrip->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
    stripDelegate->root = slidingStrip;
    stripDelegate->fill(0, 5);
    slidingStrip->setDelegate(stripDelegate);
    slidingStrip->setFrame({0, 12, view()->bounds().width(), 65});
    view()->addSubview(slidingStrip);
  }
};

// Recovers the angle from the transform's cosine and sine, from -pi to pi, so turns to either side
// differ in sign.
double turnOf(const plat::ui::View& view) {
  const auto t = view.transform();
  return std::atan2(t.b, t.a);
}

// Looks in the given strip's own row, not the active one, so a child's cells need the child passed
// in. The result is null when no such cell is there.
std::shared_ptr<KPSlidingStripCell> cellAt(const KPSlidingStrip& strip, int64_t item) {
  return std::dynamic_pointer_cast<KPSlidingStripCell>(
      strip.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
}

class SlidingStripTest : public kovatest::KovaPanelsTest {
 protected:
  // A root strip 375 wide with `count` items, built on the host's view.
  std::shared_ptr<KPSlidingStrip> rootStrip(size_t count) {
    auto strip = plat::ui::View::make<KPSlidingStrip>();
    delegate->root = strip;
    delegate->fill(0, count);
    strip->setDelegate(delegate);
    host->view()->addSubview(strip);
    // The strip is sized only after it has its delegate and superview; the frame advanced next
    // lets layout build the row.
    strip->setFrame({0, 100, 375, 65});
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    return strip;
  }

  std::shared_ptr<RecordingStripDelegate> delegate = std::make_shared<RecordingStripDelegate>();
};

TEST_F(SlidingStripTest, ItemsAndTheRowAreSizedFromTheCountAndTheLevel) {
  struct Case {
    size_t rootItems;
    size_t childItems;  // 0: measure the root
    double spacing;
    double itemWidth;
    double rowX;
    double rowWidth;
  };
  // Two items use spacing 16: (375 - 65.6) / 5.1 is about 60.67 each, so the row is 2 * 60.67 + 16
  // = 137.33 wide and starts at (375 - 137.33) / 2 = 118.83. On the child level the items are
  // measured from 327, the 375 less the 48 where the back button ends, giving 63.31 each and a row
  // of 256.25. That row is still centred in the full width: (375 - 256.25) / 2 = 59.37.
  const Case cases[] = {
      {2, 0, 16, (375 - 4.1 * 16) / 5.1, 118.83, 137.33},
      {5, 0, 1, (375 - 4.1) / 5.1, 3.69, 367.63},
      {3, 4, 1, (327 - 4.1) / 5.1, 59.37, 256.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rootItems * 10 + c.childItems);
    delegate->log.clear();
    const auto root = rootStrip(c.rootItems);
    ASSERT_TRUE(root->collectionView());
    // One entry means that the row was built and configured once, although the strip was added to
    // the view and sized in separate steps.
    EXPECT_EQ(delegate->log, std::vector<std::string>{"configure 0 selected 0"});
    auto measured = root;
    if (c.childItems) {
      delegate->fill(1, c.childItems);
      root->push(delegate);
      driver->advance(KPSlidingStrip::kSlideDuration + 0.05);
      measured = root->pushedStrip();
      ASSERT_TRUE(measured && measured->collectionView());
      EXPECT_EQ(measured->level(), 1u);
      ASSERT_TRUE(measured->backButton());
      EXPECT_EQ(measured->backButton()->frame(), (Rect{8, 5, 40, 55}));
    }
    const auto layout = measured->flowLayout();
    EXPECT_EQ(measured->stripItemSpacing(), c.spacing);
    EXPECT_EQ(layout->minimumLineSpacing(), c.spacing);
    EXPECT_NEAR(measured->stripItemSize().width, c.itemWidth, 1e-9);
    EXPECT_EQ(measured->stripItemSize().height, 55);
    const Rect row = measured->collectionView()->frame();
    EXPECT_NEAR(row.x(), c.rowX, 0.01);
    EXPECT_NEAR(row.width(), c.rowWidth, 0.01);
    EXPECT_EQ(row.y(), 5);
    EXPECT_EQ(row.height(), 55);
    // The attributes come from the layout, so this ties the row's frame to where the last item
    // really ends: no gap after it and nothing cut off.
    const auto last =
        measured->collectionView()->layoutAttributesForItemAtIndexPath(IndexPath::forItemInSection(
            static_cast<int64_t>(measured == root ? c.rootItems : c.childItems) - 1, 0));
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->frame.maxX(), row.width(), 0.01) << "the row is as wide as its items";
    // Each case makes a new root on the same host view, so the old one is taken off first.
    root->removeFromSuperview();
  }
}

TEST_F(SlidingStripTest, WithoutADelegateAStripBuildsNothing) {
  auto strip = plat::ui::View::make<KPSlidingStrip>(Rect{0, 0, 375, 65});
  host->view()->addSubview(strip);
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  EXPECT_FALSE(strip->collectionView());
  EXPECT_EQ(strip->collectionViewFrame(), Rect{});
  EXPECT_EQ(strip->stripItemSpacing(), 1);
  // The measures still answer without a row: spacing falls back to 1, and the item width follows
  // from the strip's 375.
  EXPECT_NEAR(strip->stripItemSize().width, (375 - 4.1) / 5.1, 1e-9);
  strip->back();  // no parent: nothing
  EXPECT_EQ(strip->activeLevel(), 0u);
}

TEST_F(SlidingStripTest, PushSlidesAChildInAndBackSlidesItOutInTheDelegatesOrder) {
  const auto panel = plat::ui::ViewController::make<StripPanel>();
  present(panel);
  const auto root = panel->slidingStrip;
  const auto log = panel->stripDelegate;
  // The child's items are supplied before the push, as the new strip asks the delegate for them
  // when it builds its row.
  log->fill(1, 4);
  ASSERT_TRUE(root->collectionView());
  driver->tapView(*cellAt(*root, 1));
  // A tap only reports the selection; the child level appears because the test calls push itself.
  EXPECT_EQ(log->log, (std::vector<std::string>{"configure 0 selected 0", "select 1 at 0"}));
  screenshot("panel_strip_level0");

  const Rect rowBefore = root->collectionView()->frame();
  root->push(log);
  const auto child = root->pushedStrip();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->parentStrip(), root);
  EXPECT_EQ(child->superview().get(), root.get());
  EXPECT_EQ(child->frame(), (Rect{0, 0, 375, 65}));
  // The old row's end state is set at once, a quarter of its width to the left and transparent: a
  // row 367.63 wide goes to x -91.91. Its y also drops from 5 to 0, which going back has to undo.
  EXPECT_EQ(root->collectionView()->frame(), (Rect{-rowBefore.width() / 4, 0, rowBefore.width(), 55}));
  EXPECT_EQ(root->collectionView()->alpha(), 0);
  driver->advance(0.1);
  // The child's frame is already final, with its centre at 187.5, but the position on screen is
  // still to the right of that.
  EXPECT_GT(child->presentationCenter().x, 375 / 2.0) << "still sliding in from the right";
  driver->advance(KPSlidingStrip::kSlideDuration);
  EXPECT_EQ(root->activeLevel(), 1u);
  EXPECT_EQ(root->activeCollectionView(), child->collectionView());
  EXPECT_EQ(log->log.back(), "configure 1 selected 0 child pushed");
  screenshot("panel_strip_level1");

  log->log.clear();
  quickTap(*child->backButton());
  // Only the announcement is logged at the tap. The parent's configure and didGoBack wait for the
  // slide-out to end, when the entries no longer mention a child.
  EXPECT_EQ(log->log, std::vector<std::string>{"willGoBack child pushed"});
  driver->advance(0.05);
  EXPECT_EQ(child->superview().get(), root.get()) << "removed only when the slide-out ends";
  driver->advance(KPSlidingStrip::kSlideDuration);
  EXPECT_EQ(log->log,
            (std::vector<std::string>{"willGoBack child pushed", "configure 0 selected 0", "didGoBack"}));
  // The child leaves the view and the links are cut both ways, so neither strip holds the other
  // afterwards.
  EXPECT_FALSE(child->superview());
  EXPECT_FALSE(child->parentStrip());
  EXPECT_FALSE(root->pushedStrip());
  EXPECT_EQ(root->activeLevel(), 0u);
  EXPECT_EQ(root->collectionView()->frame(), rowBefore) << "a fresh frame at y 5";
  EXPECT_EQ(root->collectionView()->alpha(), 1);
}

TEST_F(SlidingStripTest, TheItemAtTheGlowIndexShowsTheGlowAsSoonAsItIsFilled) {
  // The glow index is set before the strip exists, because cells take it on when they are filled.
  delegate->glow[0] = 2;
  const auto strip = rootStrip(4);
  for (int64_t item = 0; item < 4; ++item) {
    const auto cell = cellAt(*strip, item);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->showGlowAnimation(), item == 2) << item;
    EXPECT_EQ(cell->glowView()->isHidden(), item != 2) << item;
    EXPECT_EQ(cell->glowView()->alpha(), 0.6);
    EXPECT_EQ(cell->label()->text(), "Item " + std::to_string(item));
    EXPECT_TRUE(cell->imageView()->isTemplate());
  }
  const auto glowing = cellAt(*strip, 2);
  glowing->rotateImage();
  // One step turns the image by 0.15 and raises the glow's alpha by 0.17, from 0.6 to 0.77.
  EXPECT_NEAR(glowing->angle(), 0.15, 1e-12);
  EXPECT_NEAR(glowing->glowAlpha(), 0.77, 1e-12);
  EXPECT_NEAR(glowing->glowView()->alpha(), 0.77, 1e-12);
  driver->advance(0.5);
  EXPECT_NEAR(glowing->glowView()->presentationAlpha(), 0.6, 1e-12) << "the step waits a second";
  // The clock is now 2.1 s past the step, beyond its one-second wait and the fade after it.
  driver->advance(1.6);
  EXPECT_NEAR(glowing->glowView()->presentationAlpha(), 0.77, 1e-12);
  // No item has index -1, so nothing glows, but the cells on screen learn of it only when the
  // reload fills them again.
  delegate->glow[0] = -1;
  strip->collectionView()->reloadData();
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  EXPECT_TRUE(cellAt(*strip, 2)->glowView()->isHidden());
}

TEST_F(SlidingStripTest, TheDeviceTurnsTheIconsOfTheShownCellsOnly) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  const auto strip = rootStrip(5);
  struct Case {
    int64_t orientation;
    double turn;
  };
  // Orientations 3 and 4 turn the icons a quarter in opposite directions and 1 stands them
  // upright. Ending on 4 leaves a turned state for the repeat check below.
  const Case cases[] = {{3, std::numbers::pi / 2}, {1, 0}, {4, -std::numbers::pi / 2}};
  for (const auto& c : cases) {
    oZAppData::getAppData()->deviceOrientationDidChange(c.orientation);
    EXPECT_EQ(strip->currentOrientation(), c.orientation);
    driver->advance(KPSlidingStrip::kOrientationDuration);
    for (int64_t item = 0; item < 5; ++item) {
      const auto cell = cellAt(*strip, item);
      EXPECT_EQ(cell->orientation(), c.orientation);
      EXPECT_NEAR(turnOf(*cell->imageView()), c.turn, 1e-9);
      EXPECT_NEAR(turnOf(*cell->label()), 0, 1e-12) << "only the icon turns";
    }
  }
  const auto cell = cellAt(*strip, 0);
  // Setting one cell back by hand shows whether the repeated orientation 4 is applied: it would
  // overwrite the 1.
  cell->setOrientation(1);
  strip->changeOrientationTo(4);
  EXPECT_EQ(cell->orientation(), 1) << "the orientation already applied changes nothing";
}

TEST_F(SlidingStripTest, APanelClosedWhileAChildShowsTakesBothStripsWithIt) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  // Weak pointers watch the panel and both strips without prolonging their lives.
  std::weak_ptr<KPSlidingStrip> root;
  std::weak_ptr<KPSlidingStrip> child;
  std::weak_ptr<StripPanel> gone;
  // The delegate is held outside the block so that its log can still be read once the panel is
  // gone.
  auto stripDelegate = std::make_shared<RecordingStripDelegate>();
  {
    // The only strong pointer to the panel in this test lives in the inner block, so leaving it
    // drops the test's hold.
    auto panel = plat::ui::ViewController::make<StripPanel>();
    present(panel);
    stripDelegate = panel->stripDelegate;
    stripDelegate->fill(1, 3);
    panel->slidingStrip->push(stripDelegate);
    driver->advance(KPSlidingStrip::kSlideDuration + 0.05);
    root = panel->slidingStrip;
    child = panel->slidingStrip->pushedStrip();
    ASSERT_FALSE(child.expired());
    driver->tapView(*panel->closeButton());
    driver->advance(KPSlidingBottomPanel::kSlideOutDuration + 0.05);
    // Closing finishes on the main queue, so the queue is drained before the host lets the panel
    // go.
    runMainQueue();
    host->removePanel(panel);
    gone = panel;
  }
  driver->advance(0.1);
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(root.expired());
  EXPECT_TRUE(child.expired()) << "the child held its parent";
  // Entries from the push are dropped, so whatever is in the log at the end came after the strips
  // were gone.
  stripDelegate->log.clear();
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  driver->advance(0.5);
  EXPECT_TRUE(stripDelegate->log.empty());
}

}  // namespace
