/*
 * Simulated taps drive the transform panel, and the tests compare what its delegate hears, what
 * the settings store and file hold, and which icons and selection the cells show. The recording
 * delegate turns each callback into a string, so order and content are checked as plain text. The
 * strip's first level passes actions on, while its item 0 opens a second level with two preference
 * toggles. Both levels are reached through the active row, so a test must let the slide finish
 * before it taps an item of the new level.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "PanelFixtures.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "kova/panels/KPBottomPanelTransform.h"
#include "kova/panels/KPBottomPanelTransformDelegate.h"
#include "kova/panels/KPSlidingStrip.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

class RecordingTransformSection : public KPBottomPanelTransformDelegate {
 public:
  std::vector<std::string> calls;
  // As the section does on Settings: the level-0 item does not stay chosen.
  std::weak_ptr<KPBottomPanelTransform> panel;

  void transformPanelDidClose() override { calls.emplace_back("didClose"); }
  void transformPanelWillClose() override { calls.emplace_back("willClose"); }
  // The settings are read back inside the callback, so the recorded string shows that the new
  // values were already in place when the delegate was told.
  void transformPanelSettingsChanged() override {
    const auto& settings = oZSettings::getSettings();
    calls.push_back(std::string("settingsChanged aspect ") + (settings.aspectLock() ? "on" : "off") +
                    " snap " + (settings.snapToEdge() ? "on" : "off"));
  }
  void transformPanelSettingsOpened() override {
    calls.emplace_back("settingsOpened");
    // When the panel is gone or was never set, the lock yields null and the opening is only
    // recorded.
    if (const auto shown = panel.lock()) shown->deselectAll();
  }
  void transformPanelFlipH() override { calls.emplace_back("flipH"); }
  void transformPanelFlipV() override { calls.emplace_back("flipV"); }
  void transformPanelFitToBase() override { calls.emplace_back("fit"); }
  void transformPanelBlend() override { calls.emplace_back("blend"); }
};

class TransformPanelTest : public kovatest::KovaPanelsTest {
 protected:
  void SetUp() override {
    KovaPanelsTest::SetUp();
    panel = plat::ui::ViewController::make<KPBottomPanelTransform>();
    section->panel = panel;
    panel->setDelegate(section);
    present(panel);
  }

  // The row is looked up anew at each call, so the same item number means another cell once the
  // strip has changed level.
  plat::ui::CollectionView& row() const { return *panel->slidingStrip()->activeCollectionView(); }
  void tapItem(int64_t item) {
    const auto cell = kovatest::stripCell(row(), item);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on after a
    // missing cell.
    ASSERT_TRUE(cell) << item;
    driver->tapView(*cell);
  }
  void openSettings() {
    tapItem(0);
    // The extra 0.05 s carries the clock past the end of the slide.
    driver->advance(KPSlidingStrip::kSlideDuration + 0.05);
    ASSERT_EQ(panel->slidingStrip()->activeLevel(), 1u);
  }
  // The icon a level-1 cell shows is the named resource's.
  void expectIcon(int64_t item, const std::string& icon) {
    driver->advance(0.05);
    EXPECT_EQ(panel->item(item, 1).second, icon);
    const auto cell = kovatest::stripCell(row(), item);
    ASSERT_TRUE(cell);
    // Comparing with the loaded resource catches a cell whose picture lags behind the name the
    // panel reports.
    const auto expected = oZUtility::imageNamed(icon);
    ASSERT_TRUE(expected) << icon;
    EXPECT_TRUE(cell->imageView()->image() == *expected) << item << " shows " << icon;
  }

  std::shared_ptr<RecordingTransformSection> section = std::make_shared<RecordingTransformSection>();
  std::shared_ptr<KPBottomPanelTransform> panel;
};

TEST_F(TransformPanelTest, LevelZeroPassesEachActionOnAndKeepsItSelectedUntilDeselectAll) {
  EXPECT_EQ(panel->titleLabel()->text(), "TRANSFORM");
  const std::vector<std::string> names = {"Settings", "Flip H", "Flip V", "Fit to Base", "Blend"};
  const std::vector<std::string> calls = {"flipH", "flipV", "fit", "blend"};
  // Item 0 is left out because it would open the settings, so calls is indexed one lower than
  // names: item 3 is "Fit to Base" and must record calls[2], "fit".
  for (int64_t item = 1; item < 5; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(kovatest::stripCell(row(), item)->label()->text(), names[size_t(item)]);
    EXPECT_FALSE(kovatest::stripCell(row(), item)->showGlowAnimation());
    tapItem(item);
    EXPECT_EQ(section->calls.back(), calls[size_t(item - 1)]);
    EXPECT_EQ(row().indexPathsForSelectedItems().size(), 1u) << "one at a time";
    EXPECT_TRUE(kovatest::isSelected(row(), item));
  }
  panel->deselectAll();
  EXPECT_TRUE(row().indexPathsForSelectedItems().empty());
  // There is no third level: it has no items, and asking for one gives a pair of empty strings
  // instead of failing.
  EXPECT_EQ(panel->numberOfItems(2), 0);
  EXPECT_EQ(panel->item(0, 2), (std::pair<std::string, std::string>{}));
}

TEST_F(TransformPanelTest, BothTogglesTwiceWriteTheSettingsFileAndTheirIconsFollow) {
  openSettings();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"settingsOpened"}));
  EXPECT_TRUE(row().allowsMultipleSelection());
  EXPECT_TRUE(row().indexPathsForSelectedItems().empty()) << "both preferences off";
  expectIcon(0, "transformSectionAspectUnlock");
  expectIcon(1, "transformSectionSnapToEdgeOff");

  struct Step {
    int64_t item;
    std::string toast;
    bool aspect;
    bool snap;
    std::string icon;
  };
  // The steps build on each other, so each row lists both preferences: after the second step both
  // are on, and the third must turn aspect off while snap stays on.
  const std::vector<Step> steps = {
      {0, "Aspect Locked", true, false, "transformSectionAspectLock"},
      {1, "Snap to edge ON", true, true, "transformSectionSnapToEdgeOn"},
      {0, "Aspect Unlocked", false, true, "transformSectionAspectUnlock"},
      {1, "Snap to edge OFF", false, false, "transformSectionSnapToEdgeOff"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.toast);
    tapItem(step.item);
    EXPECT_EQ(kovatest::toastText(), step.toast);
    const auto stored = kovatest::storedSettings();
    ASSERT_TRUE(stored) << "written at once";
    // The argument is the opposite of the expected value, so a fallback to it cannot pass for a
    // stored one: the first step expects true and passes false.
    EXPECT_EQ((*stored)["aspectLock"].asBool(!step.aspect), step.aspect);
    EXPECT_EQ((*stored)["snapToEdge"].asBool(!step.snap), step.snap);
    EXPECT_EQ(section->calls.back(), std::string("settingsChanged aspect ") + (step.aspect ? "on" : "off") +
                                         " snap " + (step.snap ? "on" : "off"));
    expectIcon(step.item, step.icon);
    EXPECT_EQ(kovatest::isSelected(row(), step.item), step.item == 0 ? step.aspect : step.snap)
        << "selected means on";
  }
  if (HasFailure()) screenshot("transform_panel_settings_failed");
}

TEST_F(TransformPanelTest, TheSettingsLevelShowsThePreferencesAsStored) {
  // Both preferences are set before the level opens, since the test is about the state its cells
  // start with.
  oZSettings::getSettings().setAspectLock(true);
  oZSettings::getSettings().setSnapToEdge(true);
  openSettings();
  EXPECT_TRUE(kovatest::isSelected(row(), 0));
  EXPECT_TRUE(kovatest::isSelected(row(), 1));
  expectIcon(0, "transformSectionAspectLock");
  expectIcon(1, "transformSectionSnapToEdgeOn");
  screenshot("transform_panel_settings");

  // Opening the level has already recorded a call, which would hide whether going back adds one.
  section->calls.clear();
  driver->tapView(*panel->slidingStrip()->pushedStrip()->backButton());
  driver->advance(KPSlidingStrip::kSlideDuration + 0.05);
  EXPECT_TRUE(section->calls.empty()) << "going back says nothing";
  EXPECT_FALSE(row().allowsMultipleSelection());
}

TEST_F(TransformPanelTest, WithoutADelegateTheTogglesStillWork) {
  // Dropping the fixture's pointer is how the delegate goes away, which counts on the panel not
  // keeping it alive.
  section.reset();
  openSettings();
  tapItem(1);
  EXPECT_TRUE(oZSettings::getSettings().snapToEdge());
  EXPECT_EQ(kovatest::toastText(), "Snap to edge ON");
}

}  // namespace
