// Clicks on the classic editor's Tools page act at once: a mouse click on a
// tab of a running tool's panel opens that tab, whatever the tab before it
// and however quickly the clicks follow each other (a mouse counts a quick
// series as a double or triple click).

#include <string>
#include <vector>

#include "brushes/KPBrushes.h"
#include "brushsettings/KPBrushChooser.h"
#include "brushsettings/KPBrushSettings.h"
#include "classic/ToolsPageScreenTest.h"
#include "effects/light/KPMaskEdgeTools.h"
#include "features/KPToolSettings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DesktopInput.h"

namespace {

class ClicksAreNeverLostTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPBrushes::install();
    KPBrushSettings::install();
    KPMaskEdgeTools::install();
  }
  void TearDown() override {
    KPBrushChooser::releaseSharedInstance();
    ToolsPageScreenTest::TearDown();
  }

  // A left click with the mouse's click count, as the window reports it.
  void click(plat::Point at, int count) {
    auto& input = driver->desktopInput();
    input.mouseDown(at, plat::ui::MouseButton::Left, plat::ui::KeyModifierNone, count);
    driver->advance(0.06);
    input.mouseUp(at, plat::ui::MouseButton::Left);
  }
};

}  // namespace

TEST_F(ClicksAreNeverLostTest, EveryClickOnAToolsTabOpensIt) {
  presentToolsSession({clearBorderedCutOut()});
  for (const std::string tool : {"Paint", "Electric Spark"}) {
    SCOPED_TRACE(tool);
    ASSERT_TRUE(startTool(tool));
    const auto panel = page()->toolSettings();
    ASSERT_TRUE(panel);
    const auto strip = panel->collectionView();
    const int64_t tabs = strip->numberOfItemsInSection(0);
    ASSERT_GT(tabs, 1);
    // Each tab after the first, back to the first, then the second twice.
    std::vector<int64_t> order;
    for (int64_t tab = 1; tab < tabs; ++tab) order.push_back(tab);
    order.insert(order.end(), {0, 1, 1});
    int count = 0;
    for (const int64_t tab : order) {
      const auto cell = strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(tab, 0));
      if (!cell) {
        strip->scrollToItemAtIndexPathAtScrollPositionAnimated(plat::ui::IndexPath::forItemInSection(tab, 0),
                                                               plat::ui::ScrollPositionCenteredHorizontally,
                                                               false);
        settle(0.1);
      }
      const auto shown = strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(tab, 0));
      ASSERT_TRUE(shown) << "tab " << tab;
      count = count % 3 + 1;
      click(driver->centerOfView(*shown), count);
      driver->advance(0.05);
      EXPECT_EQ(panel->currentCatagory(), tab) << "click " << count << " on tab " << tab;
    }
    screenshot("clicks_tabs_" + tool);
    page()->toolbarCancel();
    settle(0.5);
  }
}
