// The feature category strip: which cells show where as categories expand
// and collapse, the delegate hand-off and the cells' widths.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/FeatureScreenTest.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsBottomStripDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "uikit/KPEditToolCell.h"

namespace {

using plat::ui::IndexPath;

class RecordingStripHost : public KPToolsBottomStripDelegate {
 public:
  void bottomStripFeatureSelected(const oZEditFeature& feature) override { picked.push_back(feature.name()); }
  std::vector<std::string> picked;
};

class ToolsBottomStripTest : public FeatureScreenTest {
 protected:
  void show() {
    strip = plat::ui::ViewController::make<KPToolsBottomStrip>();
    strip->setDelegate(host);
    const auto root = screen->view();
    // On the 667-point phone the strip runs from y 597 to 653.
    strip->view()->setFrame(plat::Rect{0, root->bounds().size.height - 70, root->bounds().size.width, 56});
    root->addSubview(strip->view());
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  // Calls the selection method directly instead of tapping, so items scrolled out of sight can be
  // chosen too; half a second lets the strip settle before the next step.
  void tapItem(int64_t item) {
    strip->collectionViewDidSelectItemAtIndexPath(*strip->collectionView(),
                                                  IndexPath::forItemInSection(item, 0));
    driver->advance(0.5);
  }
  std::string labelAt(int64_t item) {
    // A collection view only has cells for items in view, so the item is scrolled to the middle
    // without animation and laid out at once. An item without a cell gives an empty string. The
    // strip stays scrolled where this leaves it.
    strip->collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(item, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    strip->collectionView()->layoutIfNeeded();
    const auto cell = std::dynamic_pointer_cast<KPEditToolCell>(
        strip->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
    return cell ? cell->label()->text() : "";
  }
  // Read from the strip's own table, so the tests hold for any number of features in a category.
  int64_t count(int64_t category) const {
    return static_cast<int64_t>(strip->toolDetails().at(category).size());
  }
  int64_t items() const { return strip->collectionView()->numberOfItemsInSection(0); }

  std::shared_ptr<RecordingStripHost> host = std::make_shared<RecordingStripHost>();
  std::shared_ptr<KPToolsBottomStrip> strip;
};

}  // namespace

TEST_F(ToolsBottomStripTest, ExpandingMovesTheCategoriesAfterTheExpandedFeatures) {
  show();
  ASSERT_EQ(strip->toolDetails().size(), 5U);
  EXPECT_EQ(items(), 5);
  EXPECT_EQ(labelAt(1), "Tools");

  tapItem(0);  // Adjust
  const int64_t adjust = count(0);
  EXPECT_EQ(strip->expandIndex(), 0);
  EXPECT_EQ(strip->expandedItems(), adjust);
  // The expanded category's features are inserted straight after it, so every later category moves
  // up by their number: Tools goes from item 1 to item adjust + 1.
  EXPECT_EQ(items(), 5 + adjust);
  EXPECT_EQ(labelAt(1), strip->toolDetails()[0][0]->name());
  EXPECT_EQ(labelAt(adjust + 1), "Tools");
  screenshot("strip_phone_adjust_expanded");

  // Tools, now after Adjust's features, moves back to item 1.
  tapItem(adjust + 1);
  EXPECT_EQ(strip->expandIndex(), 1);
  EXPECT_EQ(strip->expandedItems(), count(1));
  EXPECT_EQ(items(), 5 + count(1));
  EXPECT_EQ(labelAt(0), "Adjust");
  EXPECT_EQ(labelAt(1), "Tools");
  EXPECT_EQ(labelAt(2), strip->toolDetails()[1][0]->name());

  // Adjust lies before Tools: no shift.
  tapItem(0);
  EXPECT_EQ(strip->expandIndex(), 0);
  EXPECT_EQ(labelAt(adjust + 1), "Tools");

  // The expanded category again collapses it.
  tapItem(0);
  // -1 stands for no expanded category, as 0 is a valid one.
  EXPECT_EQ(strip->expandIndex(), -1);
  EXPECT_EQ(strip->expandedItems(), 0);
  EXPECT_EQ(items(), 5);
  // Opening and closing categories must not reach the delegate; only feature cells do.
  EXPECT_TRUE(host->picked.empty());
}

TEST_F(ToolsBottomStripTest, AFeatureCellTellsTheDelegateOnceAndStaysExpanded) {
  show();
  tapItem(4);  // Effects
  // Category 4 is the last, so its features begin at item 5, and item 6 is feature 6 - 4 - 1 = 1.
  tapItem(6);
  EXPECT_EQ(host->picked, std::vector<std::string>{strip->toolDetails()[4][1]->name()});
  EXPECT_EQ(strip->expandIndex(), 4);
  EXPECT_EQ(strip->featureIndexForIndexPath(IndexPath::forItemInSection(6, 0)), 1);

  strip->selectExpandingCell();
  // Points at the category's own cell, not at the feature tapped before.
  EXPECT_EQ(strip->collectionView()->indexPathsForSelectedItems(),
            std::vector<IndexPath>{IndexPath::forItemInSection(4, 0)});
  strip->shrink();
  EXPECT_EQ(strip->expandIndex(), -1);
  EXPECT_EQ(items(), 5);
  // Shrinking also clears the selection, which would otherwise be left on a category that is no
  // longer open.
  EXPECT_TRUE(strip->collectionView()->indexPathsForSelectedItems().empty());

  // Nothing expanded: these do nothing.
  strip->shrink();
  strip->collapseAllFeatures();
  strip->selectExpandingCell();
  EXPECT_EQ(items(), 5);
  EXPECT_TRUE(strip->collectionView()->indexPathsForSelectedItems().empty());
  // Without an expanded category there is no feature to number, and the answer is 0 whatever the
  // item.
  EXPECT_EQ(strip->featureIndexForIndexPath(IndexPath::forItemInSection(3, 0)), 0);
}

TEST_F(ToolsBottomStripTest, CellWidthsFollowTheCategoryWidthAndTheNameLength) {
  struct Case {
    size_t length;
    double width;
  };
  // Names of four and six letters both take three quarters of the category width, 75 * 0.75 =
  // 56.25. At seven and eight letters the width is (length + 2) / 14 of it, about 48.2 and 53.6.
  for (const auto& c : std::vector<Case>{{4, 56.25}, {6, 56.25}, {7, 75.0 * 9 / 14}, {8, 75.0 * 10 / 14}})
    EXPECT_DOUBLE_EQ(KPToolsBottomStrip::featureCellWidth(c.length, 75), c.width) << c.length;

  show();
  tapItem(0);
  const auto layout = strip->collectionView()->collectionViewLayout();
  const auto category = strip->collectionViewLayoutSizeForItemAtIndexPath(*strip->collectionView(), *layout,
                                                                          IndexPath::forItemInSection(0, 0));
  ASSERT_TRUE(category);
  // The five categories fill the strip exactly: 375 / 5 = 75 on this phone, the category width
  // used in the cases above.
  EXPECT_DOUBLE_EQ(category->width, strip->view()->bounds().size.width / 5);
  const auto& first = *strip->toolDetails()[0][0];
  const auto cell = strip->collectionViewLayoutSizeForItemAtIndexPath(*strip->collectionView(), *layout,
                                                                      IndexPath::forItemInSection(1, 0));
  ASSERT_TRUE(cell);
  // A feature's width comes from its name and the category width, so the category's size is asked
  // for first.
  EXPECT_DOUBLE_EQ(cell->width, KPToolsBottomStrip::featureCellWidth(first.name().size(), category->width));
  EXPECT_EQ(cell->height, category->height);
}

TEST(ToolsBottomStripPaths, IndexPathsFromToIncludeBothEnds) {
  // Items 2, 3 and 4. Equal ends give one path, and an end before the start gives none, which is
  // what a range over no features comes to.
  EXPECT_EQ(KPToolsBottomStrip::getIndexPathsFromTo(2, 4).size(), 3U);
  EXPECT_EQ(KPToolsBottomStrip::getIndexPathsFromTo(2, 2).front(), IndexPath::forItemInSection(2, 0));
  EXPECT_TRUE(KPToolsBottomStrip::getIndexPathsFromTo(3, 2).empty());
}
