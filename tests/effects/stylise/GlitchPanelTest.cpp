// The glitch panel on a headless phone over a layer: its categories per
// preset group, the preset strip's labels and thumbnails, the sliders'
// store values, and the analytics line on apply.

#include <fstream>
#include <iterator>

#include "adjust/KPImageRenderCell.h"
#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/stylise/KPGlitchFilter.h"
#include "effects/stylise/KPGlitchIcons.h"
#include "effects/stylise/KPGlitchSettings.h"
#include "effects/stylise/KPStyliseTools.h"
#include "features/FeaturePanelScreenTest.h"
#include "platform/foundation/Analytics.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "uikit/oZSlider.h"

namespace {

using colourtest::store;

class GlitchPanelTest : public FeaturePanelScreenTest {
 protected:
  void SetUp() override {
    FeaturePanelScreenTest::SetUp();
    KPStyliseTools::install();
    // The layer is 300 pixels wide, so red and blue wrap at x = 256. The 3:2 shape is what the
    // thumbnail sizes below are worked out from.
    testsupport::addWrittenLayer(
        testsupport::paintedImage(
            300, 200,
            [](int x, int y) {
              return colourtest::Rgba{uint8_t(x % 256), uint8_t(y), uint8_t(255 - x % 256), 255};
            }),
        oZBlendInfoMakeDefault());
  }

  std::shared_ptr<KPGlitchSettings> openPanel() {
    auto panel = showSettings<KPGlitchSettings>("KPGlitchSettings");
    // The empty block makes the test wait for its turn on the background queue before the driver
    // moves on, so the panel is not inspected too early.
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    driver->advance(0.3);
    return panel;
  }

  // Calls the panel's selection handler directly, so no touch or scrolling is involved and rows
  // outside the visible strip can be picked as well.
  static void pick(KPGlitchSettings& panel, int row) {
    const auto strip = panel.presetCollectionView();
    panel.collectionViewDidSelectItemAtIndexPath(*strip, plat::ui::IndexPath::forItemInSection(row, 0));
  }

  static std::vector<std::string> names(KPGlitchSettings& panel) { return *panel.getSettingNames(); }
};

}  // namespace

TEST_F(GlitchPanelTest, TheStripShowsTheSixteenPresetsWithThumbnails) {
  const auto panel = openPanel();
  ASSERT_TRUE(panel);
  const auto strip = panel->presetCollectionView();
  ASSERT_EQ(strip->numberOfItemsInSection(0), KPGlitchFilter::kPresetCount);
  const std::vector<std::pair<int, std::string>> labels{
      {0, "SD01"}, {1, "CS01"}, {6, "CS06"}, {7, "VSH01"}, {15, "VSH09"}};
  for (const auto& [row, label] : labels) EXPECT_EQ(KPGlitchSettings::presetLabel(row), label);
  EXPECT_EQ(panel->icons()->numValidIcons(), KPGlitchFilter::kPresetCount);
  const auto icon = panel->icons()->iconAt(9);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 128) << "the longer side fitted into 128 pixels";
  // 200 × 128 / 300 is 85.3, which becomes 85.
  EXPECT_EQ(icon->height(), 85);
  const auto cell = std::dynamic_pointer_cast<KPImageRenderCell>(
      strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->label()->text(), "SD01");
  EXPECT_EQ(strip->alpha(), 1) << "Type shows the strip";
  EXPECT_EQ(panel->sliderView()->alpha(), 0);
  screenshot("glitch_presets");
}

TEST_F(GlitchPanelTest, ThePresetsGroupDecidesTheColourSliders) {
  const auto panel = openPanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(names(*panel), (std::vector<std::string>{"Type", "Distort", "Color"}));
  pick(*panel, 8);  // VSH02
  EXPECT_EQ(names(*panel), (std::vector<std::string>{"Type", "Distort", "Color"}));
  // Leaves Type on purpose, so that the pick from another group has a selection to reset.
  panel->selectCategory(KPGlitchSettings::kDistort);
  pick(*panel, 3);  // CS03
  EXPECT_EQ(names(*panel), (std::vector<std::string>{"Type", "Distort", "Color X", "Color Y"}));
  EXPECT_EQ(panel->currentCatagory(), KPGlitchSettings::kType) << "rebuilt with Type selected";
  EXPECT_EQ(store()->glitchIndex(), 3);
  panel->selectCategory(KPGlitchSettings::kColorY);
  // Rows 3 and 5 share the same categories, so the pick must not rebuild them, and Color Y stays
  // selected.
  pick(*panel, 5);  // CS05: same group
  EXPECT_EQ(panel->currentCatagory(), KPGlitchSettings::kColorY) << "the categories stay";
  ASSERT_FALSE(host->calls.empty());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(host->calls.back().rfind("changed:", 0), 0u) << "the pick is reported";
  // The store is changed behind the panel's back; selecting the category again has to load the
  // slider from the store.
  store()->setKGlitchCoordDistortY(0.25f);
  panel->selectCategory(KPGlitchSettings::kColorY);
  EXPECT_FLOAT_EQ(panel->sliderView()->value(), 0.25f);
  EXPECT_EQ(panel->sliderView()->alpha(), 1);
  colourtest::dragSlider(*panel, 0.8f);
  EXPECT_FLOAT_EQ(store()->kGlitchCoordDistortY(), 0.8f);
  screenshot("glitch_shake_sliders");
  // Row 9 belongs to the VSH group. It is also the last pick, so it is the number the analytics
  // line must carry at the end.
  pick(*panel, 9);
  panel->selectCategory(KPGlitchSettings::kDistort);
  colourtest::dragSlider(*panel, 0.7f);
  EXPECT_FLOAT_EQ(store()->glitchCoordDistotion(), 0.7f);
  // Category 2 is the third name, the single Color entry of this group.
  panel->selectCategory(2);
  colourtest::dragSlider(*panel, 0.6f);
  EXPECT_FLOAT_EQ(store()->kGlitchCoordDistortX(), 0.6f) << "one Color slider: colour X";
  screenshot("glitch_vsh_sliders");
  // Hiding with apply comes before the log is opened, because the event is expected only once the
  // settings are applied.
  panel->settingWillHideWithApply(true);
  std::ifstream log(plat::Analytics::logFilePath());
  const std::string events((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find("\"tool_glitch\""), std::string::npos);
  EXPECT_NE(events.find("\"texture\":\"9\""), std::string::npos) << events;
}
