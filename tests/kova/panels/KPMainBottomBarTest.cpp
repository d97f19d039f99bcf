/*
 * The bar's four entries are tapped in turn and a recording delegate notes which choice each one
 * reports. Other tests cover selection without a delegate, and the turning of the icons when the
 * app data object announces a new device orientation. The last one also lets go of the bar and
 * checks that it is really destroyed, so that a later announcement finds no listener.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "core/oZAppData.h"
#include "kova/panels/KPMainBottomBar.h"
#include "kova/panels/KPMainBottomBarDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPBottomStripCell.h"

namespace {

using plat::ui::IndexPath;

class RecordingBarDelegate : public KPMainBottomBarDelegate {
 public:
  std::vector<std::string> calls;
  void mainBottomBarTools() override { calls.emplace_back("tools"); }
  void mainBottomBarCastShadow() override { calls.emplace_back("castShadow"); }
  void mainBottomBarFilter() override { calls.emplace_back("filter"); }
  void mainBottomBarBlend() override { calls.emplace_back("blend"); }
};

class MainBottomBarTest : public kovatest::KovaPanelsTest {
 protected:
  void SetUp() override {
    KovaPanelsTest::SetUp();
    bar = plat::ui::ViewController::make<KPMainBottomBar>();
    bar->setDelegate(delegate);
    present(bar);
  }

  // Gives null when the collection view has no cell for that row or the cell is of another type.
  std::shared_ptr<KPBottomStripCell> cellAt(int64_t row) const {
    return std::dynamic_pointer_cast<KPBottomStripCell>(
        bar->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  }

  size_t selectedCount() const { return bar->collectionView()->indexPathsForSelectedItems().size(); }

  std::shared_ptr<RecordingBarDelegate> delegate = std::make_shared<RecordingBarDelegate>();
  std::shared_ptr<KPMainBottomBar> bar;
};

TEST_F(MainBottomBarTest, FourEntriesShareTheWidthAndEachReportsItsChoice) {
  EXPECT_EQ(bar->view()->backgroundColor(), plat::graphics::Color::black(0.2));
  const double width = bar->collectionView()->bounds().width();
  // Dividing by 4.1 leaves a tenth of an item free: at a width of 414 each item is about 100.98
  // wide and the four together about 403.9.
  EXPECT_DOUBLE_EQ(bar->flowLayout()->itemSize().width, width / 4.1);
  EXPECT_EQ(bar->flowLayout()->itemSize().height, bar->collectionView()->bounds().height());
  const std::vector<std::string> names = {"Tools", "Cast Shadow", "Filter", "Blend"};
  const std::vector<std::string> expected = {"tools", "castShadow", "filter", "blend"};
  for (int64_t row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const auto cell = cellAt(row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->label()->text(), names[static_cast<size_t>(row)]);
    EXPECT_FALSE(cell->imageView()->image().isEmpty()) << "every icon is a resource";
    EXPECT_FALSE(cell->expandedCell());
    driver->tapView(*cell);
    EXPECT_EQ(delegate->calls.back(), expected[static_cast<size_t>(row)]);
    EXPECT_TRUE(cell->isSelected()) << "kept until deselectAll";
  }
  EXPECT_EQ(delegate->calls, expected);
  // Four taps leave one selected entry, so each choice replaced the one before.
  EXPECT_EQ(selectedCount(), 1u);
  bar->deselectAll();
  EXPECT_EQ(selectedCount(), 0u);
  // Rows run from 0 to 3; the call count staying at 4 shows that row 7 reached no callback.
  bar->selectItem(7);
  EXPECT_EQ(delegate->calls.size(), 4u) << "rows past the table do nothing";

  driver->resizeScreen({414, 736});
  driver->advance(0.1);
  EXPECT_DOUBLE_EQ(bar->flowLayout()->itemSize().width, 414 / 4.1) << "laying out resizes the items";
}

TEST_F(MainBottomBarTest, WithoutADelegateATapOnlySelects) {
  // The bar must not own its delegate for this to leave it without one.
  delegate.reset();
  driver->tapView(*cellAt(2));
  EXPECT_EQ(selectedCount(), 1u);
  EXPECT_TRUE(cellAt(2)->isSelected());
}

TEST_F(MainBottomBarTest, TheDeviceTurnsTheIconsUntilTheBarGoes) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  screenshot("home_bar_orientation1");
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  EXPECT_EQ(bar->currentOrientation(), 3);
  driver->advance(KPMainBottomBar::kOrientationDuration + 0.05);
  for (int64_t row = 0; row < 4; ++row) {
    const auto turn = cellAt(row)->imageView()->transform();
    // For a rotation, a is the cosine and b the sine of the angle, so a quarter turn has a = 0 and
    // b = 1, and atan2 gives half of pi.
    EXPECT_NEAR(std::atan2(turn.b, turn.a), std::numbers::pi / 2, 1e-9) << row;
    EXPECT_EQ(cellAt(row)->orientation(), 3);
  }
  screenshot("home_bar_orientation3");
  // The cell is set back by hand as a marker: had the bar applied orientation 3 again, the cell
  // would report 3 instead of 1.
  cellAt(0)->setOrientation(1);
  bar->changeOrientationTo(3);
  EXPECT_EQ(cellAt(0)->orientation(), 1) << "a repeat changes nothing";

  // A weak pointer watches the bar without keeping it alive; the host's hold and the fixture's own
  // pointer both have to go before it can expire.
  const std::weak_ptr<KPMainBottomBar> watched = bar;
  host->removePanel(bar);
  bar.reset();
  driver->advance(0.1);
  EXPECT_TRUE(watched.expired());
  oZAppData::getAppData()->deviceOrientationDidChange(4);  // reaches nothing
  // Time for an animation wrongly started by the announcement to run and show itself.
  driver->advance(0.5);
}

}  // namespace
