/*
 * Drives the filter panel with simulated taps over one small layer and checks which category calls
 * reach the delegate and what the panel then shows. Tests set the layer's attributes directly, and
 * the panel derives from them which categories are active and which notices replace the row. A tap
 * goes from a cell through the panel to the recorder, which logs it and calls back into the panel
 * to refresh a badge or clear the selection. The filter maker, the layer and the current index are
 * set up before the panel is shown, and the maker is cleared again at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "ValueFilter.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "kova/panels/KPBottomPanelFilter.h"
#include "kova/panels/KPBottomPanelFilterDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPBottomStripCell.h"

namespace {

using plat::ui::IndexPath;

// The filter section's part: opens and resets categories on the current
// layer as the section does, and writes down every call.
class RecordingFilterSection : public KPBottomPanelFilterDelegate {
 public:
  std::vector<std::string> calls;
  // Weak, so that the recorder does not keep the panel alive when a test or TearDown resets it.
  std::weak_ptr<KPBottomPanelFilter> panel;

  void filterPanelDidClose() override { calls.emplace_back("didClose"); }
  void filterPanelWillClose() override { calls.emplace_back("willClose"); }
  void filterPanelCategorySelected(int64_t category) override {
    calls.push_back("selected " + std::to_string(category));
    if (const auto shown = panel.lock()) shown->refreshResetBadge();
  }
  // Empties all the layer's attributes, not just those of the category. That is enough here, since
  // the test that resets sets a single attribute. The badge is refreshed afterwards, so it reads
  // the emptied layer.
  void filterPanelResetCategory(int64_t category) override {
    calls.push_back("reset " + std::to_string(category));
    const auto layer = oZAppData::getAppData()->getCurrentLayer();
    layer->setAttributes(plat::Value::dictionary());
    if (const auto shown = panel.lock()) shown->refreshResetBadge();
  }
  // Answers by clearing the panel's selection, which is what makes the next tap on the same
  // category count as a first one.
  void filterPanelCategoryTappedAgain() override {
    calls.emplace_back("tappedAgain");
    if (const auto shown = panel.lock()) shown->deselectAll();
  }
  void filterPanelWillMergeText() override { calls.emplace_back("willMerge"); }
  void filterPanelTextMerged() override { calls.emplace_back("merged"); }
};

class FilterPanelTest : public kovatest::KovaPanelsTest {
 protected:
  void SetUp() override {
    KovaPanelsTest::SetUp();
    kovatest::ValueFilter::install();
    auto image = KPMetalImage::createWithSize({64, 48});
    image->fillWithColorRedGreenBlueAlphaChannels(0.8f, 0.3f, 0.2f, 1, 0xF);
    layer = KPLayer::initDummyWithImage(image, nullptr);
    const auto stack = oZAppData::getAppData()->getLayerStack();
    stack->addLayer(layer);
    stack->setCurrentLayerIndex(0);
    showPanel();
  }

  // The maker is set through a static function and would outlast this test, so it is cleared once
  // the panel is gone.
  void TearDown() override {
    panel.reset();
    KPActiveFilter::setMaker(nullptr);
    KovaPanelsTest::TearDown();
  }

  // The recorder learns of the panel before the panel learns of the recorder, so a callback made
  // while presenting already finds it. The tablet test calls this a second time after its restart.
  void showPanel() {
    panel = plat::ui::ViewController::make<KPBottomPanelFilter>();
    section->panel = panel;
    panel->setDelegate(section);
    present(panel);
  }

  // Null when the row has no cell on screen or the cell is of another class. badgeShown and tap
  // dereference the result, so their row must be a shown one.
  std::shared_ptr<KPBottomStripCell> cellAt(int64_t row) const {
    return std::dynamic_pointer_cast<KPBottomStripCell>(
        panel->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  }
  // Half opacity is the dividing line, so the answer does not depend on the alpha being exactly 0
  // or 1.
  bool badgeShown(int64_t row) const { return cellAt(row)->resetView()->alpha() > 0.5; }
  void tap(int64_t row) {
    driver->tapView(*cellAt(row));
    driver->advance(0.25);
  }

  std::shared_ptr<RecordingFilterSection> section = std::make_shared<RecordingFilterSection>();
  std::shared_ptr<KPLayer> layer;
  std::shared_ptr<KPBottomPanelFilter> panel;
};

TEST_F(FilterPanelTest, SixCategoriesShareTheRow) {
  EXPECT_EQ(panel->titleLabel()->text(), "FILTER");
  EXPECT_EQ(panel->currentCatagory(), KPBottomPanelFilter::kNoCategory);
  const double width = panel->collectionView()->bounds().width();
  // Dividing by slightly more than six leaves a little room: in a row 610 wide each cell is 100,
  // and the six cells take 600.
  EXPECT_DOUBLE_EQ(panel->flowLayout()->itemSize().width, width / 6.1);
  const std::vector<std::string> names = {"Basic", "Balance", "Colors", "Effects", "Blur", "Curve"};
  for (int64_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(cellAt(row));
    EXPECT_EQ(cellAt(row)->label()->text(), names[size_t(row)]);
    EXPECT_FALSE(cellAt(row)->imageView()->image().isEmpty()) << "every icon is a resource";
    EXPECT_FALSE(badgeShown(row));
  }
  EXPECT_EQ(panel->textInfoLabel()->alpha(), 0);
  EXPECT_EQ(panel->mergeTextButton()->alpha(), 0);
  EXPECT_EQ(panel->adjustmentInfoLabel()->alpha(), 0);
}

TEST_F(FilterPanelTest, EachCategoryCountsAsActiveByItsOwnTest) {
  // The layer's attributes as the saved filter keeps them in memory; an effect
  // without a stored strength has the full one.
  struct Case {
    const char* key;
    plat::Value value;
    int64_t category;
  };
  // Each entry is set as the layer's only attribute and must make exactly the named category
  // active. The -1 of the last entry matches no category: a brightness of 0.0005 is so close to
  // neutral that all six must stay inactive.
  const std::vector<Case> cases = {
      {"brightness", plat::Value(0.2), 0},
      {"red", plat::Value(0.8), 1},
      {"invertRed", plat::Value(true), 2},
      {"hue", plat::Value(0.3), 2},
      {"saturation", plat::Value(1.5), 2},
      {"effectIndex", plat::Value(2), 3},
      {"blurRadius", plat::Value(4), 4},
      {"valuedCurve", plat::Value::array({0, 0, 128, 160, 255, 255}), 5},
      {"brightness", plat::Value(0.0005), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    layer->setAttributes(plat::Value::dictionary({{c.key, c.value}}));
    for (int64_t category = 0; category < 6; ++category)
      EXPECT_EQ(panel->isCategoryActive(category), category == c.category) << category;
  }
  // The same effect index as in the table, where the missing strength counted as full. With a
  // stored strength of 0 the category is inactive.
  layer->setAttributes(plat::Value::dictionary({{"effectIndex", 2}, {"effectStrength", 0}}));
  EXPECT_FALSE(panel->isCategoryActive(3)) << "an effect needs its strength too";
  // Numbers on either side of the valid range 0 to 5 are answered with false.
  EXPECT_FALSE(panel->isCategoryActive(6));
  EXPECT_FALSE(panel->isCategoryActive(-1));
  KPActiveFilter::setMaker(nullptr);
  EXPECT_FALSE(panel->isCategoryActive(3)) << "no saved filter, nothing active";
}

TEST_F(FilterPanelTest, ASecondTapResetsAnActiveBlurAndClosesANeutralCurve) {
  layer->setAttributes(plat::Value::dictionary({{"blurRadius", 6.0}}));
  tap(4);
  EXPECT_EQ(section->calls, (std::vector<std::string>{"selected 4"}));
  EXPECT_EQ(panel->currentCatagory(), 4);
  EXPECT_TRUE(badgeShown(4)) << "the blur is on";
  screenshot("filter_panel_badge");
  // The second tap on a selected category depends on its state: an active one is reset and stays
  // selected.
  tap(4);
  EXPECT_EQ(section->calls.back(), "reset 4");
  EXPECT_EQ(panel->currentCatagory(), 4);
  EXPECT_FALSE(badgeShown(4)) << "the reset clears the badge";

  tap(5);
  EXPECT_EQ(section->calls.back(), "selected 5");
  // The reset emptied the attributes, so the curve is neutral. A second tap now reports
  // tappedAgain, and the recorder's deselectAll moves the panel to kDeselected.
  tap(5);
  EXPECT_EQ(section->calls.back(), "tappedAgain");
  EXPECT_EQ(panel->currentCatagory(), KPBottomPanelFilter::kDeselected);
  EXPECT_TRUE(panel->collectionView()->indexPathsForSelectedItems().empty());
  for (int64_t row = 0; row < 6; ++row) EXPECT_FALSE(cellAt(row)->isSelected());
  tap(5);
  EXPECT_EQ(section->calls.back(), "selected 5") << "after deselectAll a tap opens again";
}

TEST_F(FilterPanelTest, TextAndAdjustmentLayersShowTheirNotices) {
  struct Case {
    bool text;
    bool adjustment;
  };
  // The pair without text or adjustment comes last, so it also proves that the categories return
  // after notices have been shown.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.text) + " " + std::to_string(c.adjustment));
    plat::Value attributes = plat::Value::dictionary();
    if (c.text) attributes["textData"] = plat::Value::array({plat::Value::dictionary({{"text", "Hi"}})});
    if (c.adjustment) attributes["adjustmentParams"] = plat::Value::dictionary({{"objectType", 4}});
    layer->setAttributes(attributes);
    ASSERT_EQ(layer->hasText(), c.text);
    ASSERT_EQ(layer->isAdjustment(), c.adjustment);
    panel->checkIfTextOrAdjustmentLayer();
    const bool notice = c.text || c.adjustment;
    EXPECT_EQ(panel->collectionView()->alpha(), notice ? 0 : 1);
    EXPECT_EQ(panel->collectionView()->isUserInteractionEnabled(), !notice);
    EXPECT_EQ(panel->textInfoLabel()->alpha(), c.text ? 1 : 0);
    EXPECT_EQ(panel->mergeTextButton()->alpha(), c.text ? 1 : 0);
    EXPECT_EQ(panel->adjustmentInfoLabel()->alpha(), c.adjustment ? 1 : 0);
    // With both notices the adjustment label moves below the text label and must end left of the
    // merge button.
    if (c.text && c.adjustment) {
      const plat::Rect text = panel->textInfoLabel()->frame();
      const plat::Rect adjustment = panel->adjustmentInfoLabel()->frame();
      EXPECT_GE(adjustment.origin.y, text.origin.y + text.height()) << "one above the other";
      EXPECT_LE(adjustment.origin.x + adjustment.width(), panel->mergeTextButton()->frame().origin.x);
      screenshot("filter_panel_both_notices");
    } else {
      // In the other three cases the label keeps the full width less 3 on each side, even while it
      // is invisible.
      EXPECT_EQ(panel->adjustmentInfoLabel()->frame().width(), panel->view()->bounds().width() - 6);
    }
  }
}

TEST_F(FilterPanelTest, TheNoticesFillThePanelBesideAMergeButtonWiderOnTablets) {
  const double width = panel->view()->bounds().width();
  const plat::Rect row = panel->collectionView()->frame();
  const double height = row.origin.y + row.height() + 3;
  EXPECT_EQ(panel->mergeButtonWidth(), 80);
  // On a view 320 wide the button starts at 237 and ends at 317, and the text label runs from 3 to
  // 234. That leaves 3 at the edges and 3 between them.
  EXPECT_EQ(panel->mergeTextButton()->frame(), (plat::Rect{width - 83, 3, 80, height}));
  EXPECT_EQ(panel->textInfoLabel()->frame(), (plat::Rect{3, 3, width - 89, height}));
  EXPECT_EQ(panel->adjustmentInfoLabel()->frame(), (plat::Rect{3, 3, width - 6, height}));
  EXPECT_EQ(panel->mergeTextButton()->currentTitle(), "Merge Text");

  // The old panel is let go before the restart with the tablet idiom; showPanel then builds a new
  // one, which picks the wider button.
  panel.reset();
  restartOn({768, 1024}, plat::InterfaceIdiom::Tablet);
  showPanel();
  EXPECT_EQ(panel->mergeButtonWidth(), 120);
}

TEST_F(FilterPanelTest, TheDeviceTurnsTheIconsOfTheShownCells) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  oZAppData::getAppData()->deviceOrientationDidChange(4);
  driver->advance(KPBottomPanelFilter::kOrientationDuration + 0.05);
  EXPECT_EQ(panel->currentOrientation(), 4);
  for (int64_t row = 0; row < 6; ++row) {
    // For a plain rotation, a is the cosine and b the sine, so atan2 gives back the angle.
    // Orientation 4 is a quarter turn in the negative direction: a is 0 and b is -1.
    const auto turn = cellAt(row)->imageView()->transform();
    EXPECT_NEAR(std::atan2(turn.b, turn.a), -std::numbers::pi / 2, 1e-9) << row;
  }
  // One cell is set to another orientation behind the panel's back. If the repeated 4 were applied
  // again, this cell would turn back to 4.
  cellAt(0)->setOrientation(1);
  panel->changeOrientationTo(4);
  EXPECT_EQ(cellAt(0)->orientation(), 1) << "a repeat changes nothing";
}

TEST_F(FilterPanelTest, ClosingIsReported) {
  panel->closePanel();
  // The slide-out runs to its end and the main queue is emptied before the log is read, so that
  // didClose has arrived as well as willClose.
  driver->advance(KPSlidingBottomPanel::kSlideOutDuration + 0.05);
  runMainQueue();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"willClose", "didClose"}));
}

}  // namespace
