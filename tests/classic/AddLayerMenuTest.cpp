// The add-layer menu: where it opens, what each row reports after the fade,
// outside touches, the adjustment chooser's answers, and the same reports
// reaching the screen through the layer panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerPanelFixture.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPAddLayerMenuDelegate.h"
#include "platform/ui/TableView.h"
#include "uikit/YBBlurButton.h"

using plat::Point;
using plat::Rect;

namespace {

// Each callback adds one entry to the same log, so a comparison with it checks which report came,
// how many came and in what order. A menu that closes without a choice is logged as "none".
struct MenuReports : KPAddLayerMenuDelegate {
  void addPhotoLayer() override { log.emplace_back("photo"); }
  void addStockImageLayer() override { log.emplace_back("stock"); }
  void addMaskLibLayer() override { log.emplace_back("masklib"); }
  void addColorLayer() override { log.emplace_back("color"); }
  void addClipboardLayer() override { log.emplace_back("clipboard"); }
  void addEmptyLayer() override { log.emplace_back("empty"); }
  void addAdjustmentLayer(uint64_t type) override { log.push_back("adjustment " + std::to_string(type)); }
  void addLayerMenuHideDone() override { log.emplace_back("none"); }
  std::vector<std::string> log;
};

}  // namespace

// In portrait the menu ends 5 points above the button and shares its right edge: 287 + 308 = 595
// under a button at 600, and 180 + 160 = 340. The landscape frames keep the upright 160 x 308
// size. The first has its centre at (209, 260), and a quarter turn about that point would span 55
// to 363 across, starting 5 points past the button's right edge at 50.
TEST(AddLayerMenuPlacement, OpensBesideTheButtonPerOrientation) {
  struct Case {
    int64_t orientation;
    Rect button;
    Rect frame;
  };
  const Rect screen{0, 0, 375, 667};
  const std::vector<Case> cases{
      {1, {300, 600, 40, 40}, {180, 287, 160, 308}},
      // Landscape left: to the right of the button when it fits, else left.
      {3, {10, 300, 40, 40}, {129, 106, 160, 308}},
      {3, {300, 300, 40, 40}, {61, 106, 160, 308}},
      {4, {300, 300, 40, 40}, {61, 226, 160, 308}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KPAddLayerMenu::frameForOrientation(c.orientation, c.button, screen), c.frame) << c.orientation;
  }
  // The point is the middle of the menu's right edge: 140 + 160 = 300 across and 246 + 308 / 2 =
  // 400 down.
  EXPECT_EQ(KPAddLayerMenu::frameAtPoint({300, 400}), (Rect{140, 246, 160, 308}));
}

class AddLayerMenuTest : public LayerPanelTest {
 protected:
  // Menus opened in one test share the same reports object, so its log keeps growing from one menu
  // to the next. The settle lets the menu finish appearing before it is touched.
  std::shared_ptr<KPAddLayerMenu> openMenu() {
    auto menu = plat::ui::ViewController::make<KPAddLayerMenu>();
    menu->setDelegate(reports);
    menu->setOriginButton(screen->layerStackButton());
    menu->showAt({300, 400});
    settle(0.3);
    return menu;
  }
  std::shared_ptr<MenuReports> reports = std::make_shared<MenuReports>();
};

TEST_F(AddLayerMenuTest, EveryRowReportsAfterTheFade) {
  presentSession();
  standIns.adjustmentAnswer = 7;
  const std::vector<std::string> expected{"photo",     "stock",        "masklib", "color",
                                          "clipboard", "adjustment 7", "empty"};
  // Choosing a row closes the menu, so each row needs a new one. Before the fade ends, the log may
  // hold just the reports of earlier rows, which is exactly row entries.
  for (int row = 0; row < KPAddLayerMenu::kRowCount; ++row) {
    const auto menu = openMenu();
    if (row == 0) screenshot("add_layer_menu_at_point");
    EXPECT_EQ(menu->view()->frame(), KPAddLayerMenu::frameAtPoint({300, 400}));
    menu->selectRow(row);
    EXPECT_EQ(reports->log.size(), static_cast<size_t>(row)) << "reported before the fade";
    settle(0.3);
    EXPECT_FALSE(menu->view()->superview());
  }
  EXPECT_EQ(reports->log, expected);
}

TEST_F(AddLayerMenuTest, DismissedChooserAndOutsideTouchReportNoChoice) {
  presentSession();
  // With no answer set, the chooser counts as dismissed, and the menu reports that it closed
  // instead of reporting an adjustment.
  standIns.adjustmentAnswer.reset();
  openMenu()->selectRow(KPAddLayerMenu::kAdjustment);
  settle(0.3);
  EXPECT_EQ(reports->log, (std::vector<std::string>{"none"}));

  const auto menu = openMenu();
  // A touch that begins inside (and chooses nothing) keeps it open.
  driver->touchCancel(driver->touchDown(driver->centerOfView(*menu->view())));
  settle(0.3);
  EXPECT_TRUE(menu->view()->superview());
  // The menu opened at (300, 400) covers x from 140 to 300 and y from 246 to 554, so this tap
  // lands outside it.
  driver->tap({20, 100});
  settle(0.3);
  EXPECT_FALSE(menu->view()->superview());
  EXPECT_EQ(reports->log, (std::vector<std::string>{"none", "none"}));
}

TEST_F(AddLayerMenuTest, PortraitMenuSitsAboveItsButton) {
  presentSession();
  auto menu = plat::ui::ViewController::make<KPAddLayerMenu>();
  menu->setDelegate(reports);
  menu->setOriginButton(screen->rowButton(3));
  menu->show();
  settle(0.3);
  const auto button = screen->rowButton(3);
  // Converting to a null view gives window coordinates. The expected frame is then worked out from
  // the button's real place on screen, not from fixed numbers.
  const Rect r = button->convertRectToView(button->bounds(), nullptr);
  EXPECT_EQ(menu->view()->frame(), KPAddLayerMenu::frameForOrientation(1, r, screen->view()->bounds()));
  screenshot("add_layer_menu_beside_button");
}

TEST_F(AddLayerMenuTest, PanelOpensTheMenuBesideItselfAndPassesTheChoiceOn) {
  presentSession();
  openPanel();
  driver->tapView(*panel()->addLayerButton());
  settle(0.3);
  const auto menu = panel()->addLayerMenu();
  ASSERT_TRUE(menu);
  // The menu's right edge meets the panel's left edge, without a gap or an overlap.
  EXPECT_DOUBLE_EQ(menu->view()->frame().maxX(), panel()->view()->frame().origin.x);
  screenshot("add_layer_menu_beside_panel");
  // A second press while it is open does nothing.
  panel()->addLayer();
  // Comparing the pointers shows that the same menu is still held, not a second one opened in its
  // place.
  EXPECT_EQ(panel()->addLayerMenu(), menu);
  menu->selectRow(KPAddLayerMenu::kEmpty);
  settle(0.3);
  EXPECT_FALSE(panel()->addLayerMenu());
}

TEST_F(AddLayerMenuTest, PanelRefusesTheMenuAtTheLayerLimit) {
  presentSession();
  // Tops up the session's own layers until the limit is reached, whatever the limit is. Small 4 x
  // 4 images keep this cheap.
  while (layers().numberOfLayers() < oZAppData::getAppData()->maxNumLayerSupported())
    addWrittenLayer(layertest::paintedImage(4, 4,
                                            [](int, int) {
                                              return layertest::Rgba{1, 2, 3, 255};
                                            }),
                    oZBlendInfoMakeDefault());
  openPanel();
  panel()->addLayer();
  settle(0.3);
  EXPECT_FALSE(panel()->addLayerMenu());
  EXPECT_EQ(toast(), "Maximum layers reached");
}
