/*
 * Shows the input source strip inside a control panel and checks which sources a bit mask brings
 * up, what a tap reports, and how the items are sized and turned. showStrip() does the common
 * setup; each test passes in its own driver and so can choose the screen and the idiom. Three
 * numberings meet here: a source's bit, its item index from 0, and selectedType(), which counts
 * positions from 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ControlPanelFixture.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPInputSelector.h"
#include "uikit/KPInputSelectorCell.h"

using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::IndexPath;

namespace {

class RecordingSourceDelegate : public KPInputSelectorDelegate {
 public:
  std::vector<uint64_t> chosen;
  void selectInputType(uint64_t type) override { chosen.push_back(type); }
};

class InputSelectorTest : public ControlPanelTest {
 protected:
  std::shared_ptr<KPInputSelector> showStrip(HeadlessDriver& driver, uint64_t types, bool cancelButton,
                                             Rect frame = {0, 600, 1024, 60}) {
    showPanel(driver);
    selector = plat::ui::ViewController::make<KPInputSelector>();
    // Sources, cancel button and delegate are set before this helper first asks for the view. The
    // containment calls then follow the usual order: add the child, add its view, report the move.
    selector->setInputTypes(types);
    selector->setShowCancelButton(cancelButton);
    selector->setDelegate(recorder);
    panel->addChildViewController(selector);
    selector->view()->setFrame(frame);
    panel->view()->addSubview(selector->view());
    selector->didMoveToParentViewController(panel.get());
    driver.advance(0.1);
    return selector;
  }
  // Null when the strip has no cell for the item or the cell is of another class, so callers have
  // to expect it.
  std::shared_ptr<KPInputSelectorCell> cell(int64_t item) {
    return std::dynamic_pointer_cast<KPInputSelectorCell>(
        selector->collectionView()->cellForItemAtIndexPath(IndexPath{0, item}));
  }
  void tapItem(HeadlessDriver& driver, int64_t item) {
    auto shown = cell(item);
    // ASSERT returns from this helper only; the test itself goes on without the tap.
    ASSERT_NE(shown, nullptr) << item;
    driver.tapView(*shown);
  }

  std::shared_ptr<RecordingSourceDelegate> recorder = std::make_shared<RecordingSourceDelegate>();
  std::shared_ptr<KPInputSelector> selector;
};

}  // namespace

TEST_F(InputSelectorTest, ShownSourcesFollowBitOrderAndAChoiceReportsItsBit) {
  HeadlessDriver driver;
  // Bits 1, 4 and 16 each bring up a source; 64 adds nothing to the strip.
  showStrip(driver, 1 + 4 + 16 + 64, false);
  EXPECT_EQ(selector->toolNames(), (std::vector<std::string>{"Photos", "Mask lib", "Paste"}));
  EXPECT_EQ(selector->iconNames(),
            (std::vector<std::string>{"inputPhotos", "inputMaskLib", "inputPasteboard"}));
  EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 3);
  EXPECT_EQ(selector->selectedType(), 1u);
  EXPECT_EQ(cell(2)->label()->text(), "Paste");

  tapItem(driver, 2);
  // Item 2 is the third source shown, and the delegate gets its bit, 16, not its index.
  EXPECT_EQ(recorder->chosen, (std::vector<uint64_t>{16}));
  EXPECT_EQ(selector->selectedType(), 3u) << "the position counted from 1";
  EXPECT_TRUE(cell(2)->isSelected());
  EXPECT_EQ(cell(2)->baseView()->backgroundColor(), oZSettings::getSettings().getGradientColor2());

  // Stock is not shown: nothing changes. The marked source again: nothing sent.
  selector->selectType(2);
  EXPECT_EQ(selector->currentCatagory(), 2);
  tapItem(driver, 2);
  EXPECT_EQ(recorder->chosen.size(), 1u);

  selector->selectType(1);
  EXPECT_TRUE(cell(0)->isSelected());
  EXPECT_FALSE(cell(2)->isSelected());
  EXPECT_EQ(recorder->chosen.size(), 1u) << "selecting in code tells nobody";

  // Item 0 is already marked by selectType(1), so without this the tap below would send nothing.
  selector->deselectAll();
  EXPECT_EQ(selector->currentCatagory(), -1);
  EXPECT_FALSE(cell(0)->isSelected());
  tapItem(driver, 0);
  EXPECT_EQ(recorder->chosen, (std::vector<uint64_t>{16, 1}));
}

TEST_F(InputSelectorTest, TabletItemsShareTheWidthLessTheCancelButton) {
  HeadlessDriver driver({{768, 1024}, plat::InterfaceIdiom::Tablet, 1});
  showStrip(driver, 1 + 2 + 8 + 32, true, {0, 900, 768, 70});
  // The cancel button takes 55 of the 768: (768 - 55) / 4 = 178.25.
  EXPECT_EQ(selector->flowLayout()->itemSize(), (plat::Size{178.25, 70}));
  EXPECT_EQ(cell(3)->frame().size, (plat::Size{178.25, 70}));
}

TEST_F(InputSelectorTest, NoKnownSourceShowsAnEmptyStrip) {
  HeadlessDriver driver;
  showStrip(driver, 64 + 128, true);
  EXPECT_EQ(selector->collectionView()->numberOfItemsInSection(0), 0);
  EXPECT_TRUE(selector->collectionView()->visibleCells().empty());
}

TEST_F(InputSelectorTest, OrientationTurnsTheShownIconsOnce) {
  HeadlessDriver driver;
  showStrip(driver, 1 + 2, false);
  selector->changeOrientationTo(3);
  driver.advance(0.4);
  EXPECT_EQ(selector->currentOrientation(), 3);
  // b is the sine of the rotation, so 1 means a quarter turn; the 0.4 s above let it finish.
  EXPECT_NEAR(cell(1)->imageView()->transform().b, 1, 1e-12);
}
