/*
 * Drives the mask panel's sliding strip with simulated taps and checks the calls to its delegate,
 * the mask mode kept in the app data, the toasts and the selected cells. Level 0 holds two modes,
 * two one-shot or pushing items and the tool item; tapping Actions pushes level 1, and the back
 * button pops it. The recorder also answers questions, so a test steers the panel by setting its
 * two flags before tapping. The current tool lives in the app data and must be set before the
 * panel is made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "PanelFixtures.h"
#include "core/oZAppData.h"
#include "kova/panels/KPBottomPanelMask.h"
#include "kova/panels/KPBottomPanelMaskDelegate.h"
#include "kova/panels/KPSlidingStrip.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The mask section's part: answers the two questions and writes down calls.
class RecordingMaskSection : public KPBottomPanelMaskDelegate {
 public:
  bool canRestore = true;
  bool selectorShown = false;
  std::vector<std::string> calls;

  void maskPanelDidClose(KPBottomPanelMask&) override { calls.emplace_back("didClose"); }
  void maskPanelWillClose(KPBottomPanelMask&) override { calls.emplace_back("willClose"); }
  void maskPanelActionsSelected(KPBottomPanelMask&) override { calls.emplace_back("actions"); }
  void maskPanelActionsWillClose(KPBottomPanelMask&) override { calls.emplace_back("actionsWillClose"); }
  void maskPanelActionsDidClose(KPBottomPanelMask&) override { calls.emplace_back("actionsDidClose"); }
  void maskPanelAutoSelected(KPBottomPanelMask&) override { calls.emplace_back("auto"); }
  void maskPanelToolsToggled(KPBottomPanelMask&) override { calls.emplace_back("tools"); }
  void maskPanelClearSelected(KPBottomPanelMask&) override { calls.emplace_back("clear"); }
  void maskPanelInvertSelected(KPBottomPanelMask&) override { calls.emplace_back("invert"); }
  void maskPanelClipUpSelected(KPBottomPanelMask&) override { calls.emplace_back("clipUp"); }
  void maskPanelBlurSelected(KPBottomPanelMask&) override { calls.emplace_back("blur"); }
  // The question is logged too, which lets a test count how often the panel asked.
  bool maskPanelCanRestore(KPBottomPanelMask&) override {
    calls.emplace_back("canRestore?");
    return canRestore;
  }
  // Not logged, unlike the question above, so that asking it cannot upset the tests that compare
  // the whole list of calls.
  bool maskPanelIsToolSelectorShown(KPBottomPanelMask&) override { return selectorShown; }
};

class MaskPanelTest : public kovatest::KovaPanelsTest {
 protected:
  // The tests tie these indices to icons: 5 gives maskToolLasso and 7 gives maskToolRect.
  static constexpr int32_t kLasso = 5;
  static constexpr int32_t kRect = 7;

  void SetUp() override {
    KovaPanelsTest::SetUp();
    oZAppData::getAppData()->setCurrentMaskToolIndex(kLasso);
    panel = plat::ui::ViewController::make<KPBottomPanelMask>();
    panel->setDelegate(section);
    present(panel);
  }

  // Follows the level now on show, so tapItem works before and after a push. level0 stays on the
  // bottom strip and can check its selection while level 1 covers it.
  plat::ui::CollectionView& row() const { return *panel->slidingStrip()->activeCollectionView(); }
  plat::ui::CollectionView& level0() const { return *panel->slidingStrip()->collectionView(); }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on without the tap.
  void tapItem(int64_t item) {
    const auto cell = kovatest::stripCell(row(), item);
    ASSERT_TRUE(cell) << item;
    driver->tapView(*cell);
  }
  void settle() { driver->advance(KPSlidingStrip::kSlideDuration + 0.05); }

  std::shared_ptr<RecordingMaskSection> section = std::make_shared<RecordingMaskSection>();
  std::shared_ptr<KPBottomPanelMask> panel;
};

TEST_F(MaskPanelTest, LevelZeroShowsTheModesTheGlowingAutoAndTheToolsIcon) {
  EXPECT_EQ(panel->titleLabel()->text(), "MASK");
  EXPECT_EQ(panel->eraseButtonIndex(), 0);
  EXPECT_EQ(panel->restoreButtonIndex(), 1);
  EXPECT_EQ(panel->toolButtonIndex(), 4);
  const std::vector<std::string> names = {"Erase", "Restore", "Auto", "Actions", "Mask Tool"};
  for (int64_t item = 0; item < 5; ++item) {
    SCOPED_TRACE(item);
    const auto cell = kovatest::stripCell(level0(), item);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->label()->text(), names[size_t(item)]);
    EXPECT_FALSE(cell->imageView()->image().isEmpty()) << "every icon is a resource";
    EXPECT_EQ(cell->showGlowAnimation(), item == 2) << "only Auto glows";
    EXPECT_EQ(cell->glowView()->isHidden(), item != 2);
  }
  EXPECT_EQ(panel->item(4, 0).second, "maskToolLasso") << "the current tool's icon";
  EXPECT_TRUE(kovatest::isSelected(level0(), 0)) << "erase mode at start";
  EXPECT_FALSE(kovatest::isSelected(level0(), 1));
  EXPECT_FALSE(kovatest::isSelected(level0(), 4)) << "the selector is not shown";
  screenshot("mask_panel_level0");

  EXPECT_EQ(panel->numberOfItems(1), 4);
  EXPECT_EQ(panel->numberOfItems(2), 0);
  // There is no level 2: it has no items, and asking for one gives a pair of empty strings.
  EXPECT_EQ(panel->item(0, 2), (std::pair<std::string, std::string>{}));
  EXPECT_EQ(panel->glowIndex(1), -1);
}

TEST_F(MaskPanelTest, AModeChangeIsRefusedForAToolThatCannotRestoreAndAllowedOtherwise) {
  const auto appData = oZAppData::getAppData();
  section->canRestore = false;
  // A refused change has to leave everything as it was: both mode flags stay false, and the
  // selection goes back to Erase although Restore was tapped.
  tapItem(1);
  EXPECT_EQ(kovatest::toastText(), "This tool cannot restore mask");
  EXPECT_FALSE(appData->isNegativeMask());
  EXPECT_FALSE(appData->maskingStateNegative());
  EXPECT_TRUE(kovatest::isSelected(level0(), 0));
  EXPECT_FALSE(kovatest::isSelected(level0(), 1));

  section->canRestore = true;
  tapItem(1);
  EXPECT_EQ(kovatest::toastText(), "Mask mode: RESTORE");
  EXPECT_TRUE(appData->isNegativeMask());
  EXPECT_TRUE(appData->maskingStateNegative());
  EXPECT_TRUE(kovatest::isSelected(level0(), 1));
  EXPECT_FALSE(kovatest::isSelected(level0(), 0));

  // The question is asked in the other direction too.
  section->canRestore = false;
  tapItem(0);
  EXPECT_EQ(kovatest::toastText(), "This tool cannot restore mask");
  EXPECT_TRUE(appData->isNegativeMask());
  section->canRestore = true;
  tapItem(0);
  EXPECT_EQ(kovatest::toastText(), "Mask mode: ERASE");
  EXPECT_FALSE(appData->isNegativeMask());
  // Two refusals and two permitted changes make four questions, so each attempt to change the mode
  // asks exactly once.
  EXPECT_EQ(std::count(section->calls.begin(), section->calls.end(), "canRestore?"), 4);

  // The selected mode reselects itself, silently.
  kovatest::clearToast();
  // Tapping a selected cell would normally deselect it, as the tool item shows in a later test. A
  // mode must stay selected, so the panel selects it again without asking, and the count remains
  // four.
  tapItem(0);
  EXPECT_EQ(kovatest::toastText(), "");
  EXPECT_FALSE(appData->isNegativeMask());
  EXPECT_TRUE(kovatest::isSelected(level0(), 0));
  EXPECT_EQ(std::count(section->calls.begin(), section->calls.end(), "canRestore?"), 4);
}

TEST_F(MaskPanelTest, ActionsArePushedAndPoppedAndTheToolIconWaitsForLevelZero) {
  // Set before the pop, when the panel selects the refreshed tool item according to this answer.
  section->selectorShown = true;
  tapItem(3);
  settle();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"actions"}));
  ASSERT_EQ(panel->slidingStrip()->activeLevel(), 1u);
  EXPECT_TRUE(kovatest::isSelected(level0(), 3)) << "Actions stays selected under level 1";
  EXPECT_NEAR(row().frame().origin.x, 59.37, 0.01) << "four items, right of the back button";
  for (int64_t item = 0; item < 4; ++item)
    EXPECT_FALSE(kovatest::stripCell(row(), item)->showGlowAnimation());
  screenshot("mask_panel_level1");

  // The tool changes while level 1 covers the tool item. The update is only marked as pending, and
  // the item keeps the lasso icon until level 0 is back.
  oZAppData::getAppData()->setCurrentMaskToolIndex(kRect);
  panel->updateToolItem();
  EXPECT_TRUE(panel->updatePending());
  EXPECT_EQ(panel->item(4, 0).second, "maskToolLasso") << "not while level 1 shows";

  const std::vector<std::string> actions = {"clear", "invert", "clipUp", "blur"};
  for (int64_t item = 0; item < 4; ++item) {
    tapItem(item);
    EXPECT_EQ(section->calls.back(), actions[size_t(item)]);
  }
  tapItem(0);
  ASSERT_TRUE(kovatest::isSelected(row(), 0));
  // Level 1 has no tools item, so the request falls back to index 0. The tap before it selects
  // that item, so that there is something to clear.
  panel->deselectItem(KPMaskButtonTypes::tools);
  EXPECT_FALSE(kovatest::isSelected(row(), 0)) << "no tools item at level 1: index 0 goes";

  // Emptied so that the following comparisons see only the calls of the pop: one as it starts, the
  // other after the slide.
  section->calls.clear();
  driver->tapView(*panel->slidingStrip()->pushedStrip()->backButton());
  EXPECT_EQ(section->calls, (std::vector<std::string>{"actionsWillClose"}));
  settle();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"actionsWillClose", "actionsDidClose"}));
  EXPECT_EQ(panel->slidingStrip()->activeLevel(), 0u);
  EXPECT_FALSE(panel->updatePending());
  EXPECT_EQ(panel->item(4, 0).second, "maskToolRect");
  // The new icon is in place once the slide ends, but the selection is checked only after a
  // further 0.1 s.
  driver->advance(0.1);
  EXPECT_TRUE(kovatest::isSelected(level0(), 4)) << "the updated tool item is selected";
  EXPECT_TRUE(kovatest::isSelected(level0(), 0));
  EXPECT_FALSE(kovatest::isSelected(level0(), 3)) << "Actions is cleared by the pop";
  screenshot("mask_panel_tool_updated");
}

TEST_F(MaskPanelTest, OneShotItemsAndTheToolItemReportAndTheSectionClearsThem) {
  tapItem(2);
  EXPECT_EQ(section->calls.back(), "auto");
  tapItem(4);
  EXPECT_EQ(section->calls.back(), "tools");
  // The second tap deselects the item and reports the same call, so the section hears a toggle,
  // not a state. The third tap selects it again, giving deselectAllExceptMode something to clear.
  tapItem(4);
  EXPECT_EQ(section->calls.back(), "tools") << "deselecting by a tap toggles too";
  EXPECT_FALSE(kovatest::isSelected(level0(), 4));
  tapItem(4);
  panel->deselectAllExceptMode();
  driver->advance(0.1);
  EXPECT_EQ(level0().indexPathsForSelectedItems().size(), 1u);
  EXPECT_TRUE(kovatest::isSelected(level0(), 0)) << "the mode stays";
  // Selecting goes by position while deselecting goes by button type; position 2 and autoMask are
  // the same item.
  panel->selectItem(2);
  EXPECT_TRUE(kovatest::isSelected(level0(), 2));
  panel->deselectItem(KPMaskButtonTypes::autoMask);
  EXPECT_FALSE(kovatest::isSelected(level0(), 2));

  section->calls.clear();
  panel->closePanel();
  driver->advance(KPSlidingBottomPanel::kSlideOutDuration + 0.05);
  runMainQueue();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"willClose", "didClose"}));
}

TEST_F(MaskPanelTest, WithoutADelegateTheModeSwitchesFreely) {
  // Drops the fixture's own reference to the recorder. The test relies on the panel not keeping
  // its delegate alive; with nobody to ask, the panel permits the mode change and still pushes
  // Actions.
  section.reset();
  tapItem(1);
  EXPECT_EQ(kovatest::toastText(), "Mask mode: RESTORE");
  EXPECT_TRUE(oZAppData::getAppData()->isNegativeMask());
  tapItem(3);
  settle();
  EXPECT_EQ(panel->slidingStrip()->activeLevel(), 1u) << "Actions still pushes";
}

}  // namespace
