// The Kova home screen with the mouse and keys: layer operations from the
// canvas menu and a reorder in the layer panel, then undo and redo with the
// keys (hiding a layer is no history step, so undo takes back the step
// before it; after every step the panel's rows show the stack as it is);
// and the current layer's outline where the layer shows after wheel zooms.

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "classic/KPFilterView.h"
#include "classic/layers/KPLayerRowContent.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "document/KPActionMoveLayer.h"
#include "kova/main/KovaToolSectionFixture.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZScrollView.h"
#include "uikit/oZVListCell.h"
#include "uikit/oZVListView.h"

namespace {

using plat::ui::Key;
using plat::ui::KeyModifierControl;
using plat::ui::KeyModifierShift;

class KovaHomeMouseTest : public KovaToolSectionTest {
 protected:
  std::vector<int32_t> layerIDs() const {
    std::vector<int32_t> ids;
    for (int i = 0; i < layers().numberOfLayers(); ++i) ids.push_back(layers().layerAtIndex(i)->layerID());
    return ids;
  }

  oZVListView& list() const { return *screen->layerStackViewer()->layerList(); }

  plat::Point rowCentre(int row) const {
    const plat::Rect slot = list().slotFrame(row);
    return list().scrollView()->convertPointToView({slot.midX(), slot.midY()}, nullptr);
  }

  // The right button on the current layer, then the menu's row.
  void chooseFromCanvasMenu(const std::string& title) {
    driver->rightClick(currentLayerCentreOnScreen());
    ASSERT_TRUE(screen->contextInteraction()->isMenuVisible()) << title;
    const auto row = driver->findViewByLabel(title);
    ASSERT_TRUE(row) << title;
    driver->tapView(*row);
    finishWork();
    ASSERT_FALSE(screen->contextInteraction()->isMenuVisible()) << title;
  }

  // Where the four-colour layer shows in the last picture the canvas got,
  // in window points.
  plat::Rect layerShownInWindow() const {
    const auto shown = screen->lastRenderedImage();
    if (!shown) return {};
    const auto canvas = shown->getPixelRepresentation();
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int y = 0; y < canvas->height(); ++y)
      for (int x = 0; x < canvas->width(); ++x) {
        const uint8_t* p = canvas->getPixelY(x, y);
        if (p[0] < 150 && p[1] < 150) continue;  // the blue layer and the grey around the canvas
        x0 = std::min(x0, double(x));
        y0 = std::min(y0, double(y));
        x1 = std::max(x1, double(x + 1));
        y1 = std::max(y1, double(y + 1));
      }
    if (x1 < x0) return {};
    const double scale = canvas->width() / screen->imageView()->viewBounds().size.width;
    const plat::Point from = screen->imageView()->convertPointToView({x0 / scale, y0 / scale}, nullptr);
    const plat::Point to = screen->imageView()->convertPointToView({x1 / scale, y1 / scale}, nullptr);
    return {from.x, from.y, to.x - from.x, to.y - from.y};
  }

  // The outline's corners as last drawn, around them, in window points.
  plat::Rect outlineInWindow() const {
    const auto& outline = *section->filterView();
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const plat::Point corner : outline.vertices()) {
      const plat::Point p = outline.convertPointToView(corner, nullptr);
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }

  // Every row shows the layer the stack holds at its place (thumbnail and
  // hidden badge), and the current layer's row is the selected one.
  void expectPanelShowsStack(const std::string& when) {
    const auto panel = screen->layerStackViewer();
    ASSERT_TRUE(panel) << when;
    const int count = layers().numberOfLayers();
    ASSERT_EQ(list().numberOfItems(), count) << when;
    for (int row = 0; row < count; ++row) {
      const int index = KPLayerRowContent::invert(row, count);
      const auto cell = list().cellForIndex(row);
      ASSERT_TRUE(cell) << when << ", row " << row;
      const auto thumbnail = KPLayerRowContent::imageForLayer(layers(), index);
      ASSERT_TRUE(thumbnail) << when << ", row " << row;
      EXPECT_EQ(cell->iconView()->image(), *thumbnail) << when << ", row " << row;
      const auto badge = cell->viewWithTag(KPLayerRowContent::kHiddenBadgeTag);
      ASSERT_TRUE(badge) << when << ", row " << row;
      EXPECT_EQ(badge->alpha() > 0, layers().layerAtIndex(index)->hidden()) << when << ", row " << row;
    }
    EXPECT_EQ(list().selectedItemIndex(), KPLayerRowContent::invert(layers().currentLayerIndex(), count))
        << when;
  }
};

// Duplicate the top layer from the canvas menu, drag the copy's row to the
// bottom, make the top layer current and hide it from the menu: Control+Z
// takes back the reorder (the layer stays hidden), Control+Shift+Z does it
// again, and the panel, the canvas and a reopened session follow.
TEST_F(KovaHomeMouseTest, UndoAfterHidingTakesBackTheReorderAndThePanelFollowsEveryStep) {
  open(kTablet, plat::InterfaceIdiom::Tablet);
  ASSERT_TRUE(screen->layerStackViewer());
  const int32_t blue = layers().layerAtIndex(0)->layerID();
  const int32_t quarters = layers().layerAtIndex(1)->layerID();

  chooseFromCanvasMenu("Duplicate Layer");
  ASSERT_EQ(layers().numberOfLayers(), 3);
  const int32_t copy = layers().layerAtIndex(2)->layerID();
  expectPanelShowsStack("duplicated");

  driver->mouseDrag(plat::ui::MouseButton::Left, {rowCentre(0), rowCentre(1), rowCentre(2)});
  finishWork();
  ASSERT_EQ(layerIDs(), (std::vector<int32_t>{copy, blue, quarters}));
  expectPanelShowsStack("the copy dragged to the bottom");
  const size_t steps = historyCount();

  driver->tapView(*list().cellForIndex(0));
  finishWork();
  ASSERT_EQ(layers().currentLayerIndex(), 2);
  chooseFromCanvasMenu("Hide Layer");
  ASSERT_TRUE(layers().layerAtIndex(2)->hidden());
  EXPECT_EQ(historyCount(), steps) << "hiding is no history step";
  expectPanelShowsStack("the top layer hidden");
  screenshot("kova_history_hidden");

  EXPECT_TRUE(driver->pressKey(Key::Z, KeyModifierControl));
  finishWork();
  EXPECT_EQ(layerIDs(), (std::vector<int32_t>{blue, quarters, copy})) << "the reorder is taken back";
  EXPECT_TRUE(layers().layerAtIndex(1)->hidden()) << "the hidden layer stays hidden";
  EXPECT_FALSE(layers().layerAtIndex(2)->hidden());
  EXPECT_EQ(historyCount(), steps - 1);
  expectPanelShowsStack("undone");
  expectCanvasShowsStack("undone");
  screenshot("kova_history_undone");

  EXPECT_TRUE(driver->pressKey(Key::Z, KeyModifierControl | KeyModifierShift));
  finishWork();
  EXPECT_EQ(layerIDs(), (std::vector<int32_t>{copy, blue, quarters})) << "redone";
  EXPECT_TRUE(layers().layerAtIndex(2)->hidden());
  expectPanelShowsStack("redone");
  expectCanvasShowsStack("redone");

  EXPECT_TRUE(driver->pressKey(Key::Z, KeyModifierControl));
  EXPECT_TRUE(driver->pressKey(Key::Z, KeyModifierControl));
  finishWork();
  EXPECT_EQ(layerIDs(), (std::vector<int32_t>{blue, quarters})) << "the duplicate taken back";
  expectPanelShowsStack("undone twice");

  reopenLastSession();
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
  settle(3.0);
  EXPECT_EQ(layerIDs(), (std::vector<int32_t>{blue, quarters}));
  EXPECT_TRUE(layers().layerAtIndex(1)->hidden()) << "the hidden flag was written with the stack";
  EXPECT_TRUE(driver->pressKey(Key::Z, KeyModifierControl | KeyModifierShift));
  finishWork();
  EXPECT_EQ(layers().numberOfLayers(), 3) << "the duplicate redone after the reopen";
  expectPanelShowsStack("redone after the reopen");
}

// Wheel turns over the canvas zoom it about the pointer; after each the
// outline drawn around the current layer lies on the layer as shown.
TEST_F(KovaHomeMouseTest, TheOutlineStaysOnTheLayerAfterWheelZooms) {
  open(kTablet, plat::InterfaceIdiom::Tablet);
  oZAppData::getAppData()->setDisplayLayerBorundary(true);
  const plat::Point centre = currentLayerCentreOnScreen();
  const struct {
    plat::Point at;
    double steps;
  } turns[] = {{centre, 2}, {{centre.x + 60, centre.y - 40}, 3}, {{centre.x - 80, centre.y + 30}, -2}};
  for (size_t i = 0; i < std::size(turns); ++i) {
    driver->wheel(turns[i].at, {0, turns[i].steps});
    finishWork();
    driver->screenshot();  // draws the overlay
    const plat::Rect shown = layerShownInWindow();
    const plat::Rect outline = outlineInWindow();
    ASSERT_GT(shown.width(), 0) << "turn " << i;
    EXPECT_NEAR(outline.x(), shown.x(), 2) << "turn " << i;
    EXPECT_NEAR(outline.y(), shown.y(), 2) << "turn " << i;
    EXPECT_NEAR(outline.width(), shown.width(), 2) << "turn " << i;
    EXPECT_NEAR(outline.height(), shown.height(), 2) << "turn " << i;
    screenshot("kova_outline_after_wheel_" + std::to_string(i));
  }
}

// The captions under Move, Erase and the add-layer button are light text on
// the dark canvas edge, wholly above the bottom bar, on a phone and a tablet.
TEST_F(KovaHomeMouseTest, TheButtonCaptionsAreLightAndAboveTheBottomBar) {
  for (const auto& [size, idiom] :
       {std::pair{kPhone, plat::InterfaceIdiom::Phone}, std::pair{kTablet, plat::InterfaceIdiom::Tablet}}) {
    open(size, idiom);
    screen->toggleLayerStackViewer();  // the add-layer button shows while the panel is closed
    settle(0.3);
    const plat::graphics::Image shown = driver->screenshot();
    const double barTop = screen->bottomContainer()->frame().minY();
    for (const auto& caption :
         {screen->rightButton2Label(), screen->rightButton3Label(), screen->addLayerLabel()}) {
      const std::string name = caption->attributedText().string();
      const plat::Rect at = caption->convertRectToView(caption->bounds(), nullptr);
      EXPECT_LE(at.maxY(), barTop) << name;
      int brightest = 0;
      for (int y = int(at.minY()); y < int(at.maxY()); ++y)
        for (int x = int(at.minX()); x < int(at.maxX()); ++x) {
          const auto p = shown.pixelAt(x, y);
          brightest = std::max(brightest, std::min({int(p.r), int(p.g), int(p.b)}));
        }
      EXPECT_GE(brightest, 200) << name << ": the text's lightest pixel";
    }
    screenshot(std::string("kova_captions_") + (idiom == plat::InterfaceIdiom::Phone ? "phone" : "tablet"));
    closeScreen();
  }
}

}  // namespace
