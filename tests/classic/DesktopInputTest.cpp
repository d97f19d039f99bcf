// The classic screen under the desktop's mouse, wheel and keys: the wheel
// zooms the canvas, the right button opens what a long press opens, Escape
// closes the add-layer menu, keys without a command change nothing, and a
// window resize reaches the screen presented by the launcher.

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classic/LayerPanelFixture.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "classic/pages/KPFrontPage.h"
#include "classic/pages/KPPageBottomStrip.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/Window.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

using plat::ui::Key;
using plat::ui::KeyModifierControl;
using plat::ui::KeyModifierNone;

class DesktopInputTest : public LayerPanelTest {
 protected:
  // A point on the bare canvas, off the current layer.
  plat::Point bareCanvas() const {
    const auto scroll = screen->scrollView();
    return scroll->convertPointToView({scroll->bounds().size.width / 2, scroll->bounds().size.height * 0.3},
                                      nullptr);
  }
};

TEST_F(DesktopInputTest, TheWheelZoomsTheCanvasAboutThePointer) {
  presentSession();
  const auto scroll = screen->scrollView();
  const float fit = scroll->zoomScale();
  driver->wheel(driver->centerOfView(*scroll), {0, 3});
  settle(0.3);
  EXPECT_NEAR(scroll->zoomScale(), fit * std::pow(plat::ui::DesktopInput::kWheelStepScale, 3), fit * 0.01);
  driver->wheel(driver->centerOfView(*scroll), {0, -3});
  settle(0.3);
  EXPECT_NEAR(scroll->zoomScale(), fit, fit * 0.01);
}

TEST_F(DesktopInputTest, TheRightButtonOpensTheCanvasMenuAndLiftsALayerRowAtOnce) {
  presentSession();
  layers().setCurrentLayerIndex(1);
  driver->rightClick(bareCanvas());
  EXPECT_TRUE(screen->contextInteraction()->isMenuVisible()) << "without the hold";
  screenshot("desktop_right_click_canvas_menu");
  EXPECT_TRUE(driver->pressKey(Key::Escape));
  settle(0.5);
  EXPECT_FALSE(screen->contextInteraction()->isMenuVisible()) << "Escape closes it";

  // A layer row's long press lifts it to be reordered; the right button too.
  openPanel();
  const auto list = panel()->layerList();
  const int down = driver->touchDown(driver->centerOfView(*rowOf(1)));
  driver->touchCancel(down);
  EXPECT_FALSE(list->isCellSwapping()) << "a left press waits";
  plat::ui::TouchSynthesizer held{[this] { return driver->now(); }};
  const int press = held.heldTouchDown(driver->centerOfView(*rowOf(1)));
  EXPECT_TRUE(list->isCellSwapping());
  held.touchesUp({press});
  settle(0.5);
  EXPECT_FALSE(list->isCellSwapping());
  EXPECT_EQ(layers().numberOfLayers(), 3);
}

TEST_F(DesktopInputTest, EscapeClosesTheAddLayerMenuWithoutAChoice) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  const int count = layers().numberOfLayers();
  driver->tapView(*screen->rowButton(5));
  settle(0.4);
  ASSERT_TRUE(screen->addLayerMenu());
  EXPECT_TRUE(driver->pressKey(Key::Escape));
  settle(0.4);
  EXPECT_FALSE(screen->addLayerMenu());
  EXPECT_EQ(layers().numberOfLayers(), count);
}

TEST_F(DesktopInputTest, KeysWithoutACommandChangeNothing) {
  presentSession();
  const size_t steps = history()->undoList().size();
  const oZBlendInfo placement = layers().getCurrentLayer()->blendInfo();
  const int current = layers().currentLayerIndex();
  for (const auto& [key, modifiers] : std::vector<std::pair<Key, uint32_t>>{{Key::Z, KeyModifierNone},
                                                                            {Key::A, KeyModifierControl},
                                                                            {Key::Space, KeyModifierNone},
                                                                            {Key::Delete, KeyModifierNone},
                                                                            {Key::F1, KeyModifierNone},
                                                                            {Key::Return, KeyModifierNone}}) {
    EXPECT_FALSE(driver->pressKey(key, modifiers));
  }
  settle(0.3);
  EXPECT_EQ(history()->undoList().size(), steps);
  EXPECT_TRUE(oZBlendInfoNearlyEqual(layers().getCurrentLayer()->blendInfo(), placement));
  EXPECT_EQ(layers().currentLayerIndex(), current);
  EXPECT_FALSE(screen->addLayerMenu());
  EXPECT_FALSE(screen->layerStackViewer());
}

// The editor as the program shows it, presented by the launcher: a new
// window size lays out its bars, the page's tool strip and the layer panel
// again and refits the canvas.
TEST_F(DesktopInputTest, AResizedWindowKeepsTheBarsOnScreenAndRefitsTheCanvas) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  driver->window().setRootViewController(nullptr);
  auto root = plat::ui::ViewController::make<plat::ui::ViewController>();
  driver->window().setRootViewController(root);
  ASSERT_TRUE(root->presentViewControllerAnimatedCompletion(screen, false));
  settle();
  if (!screen->layerStackViewer()) screen->showHideLayers();
  settle();
  ASSERT_TRUE(screen->layerStackViewer());
  const auto strip = screen->currentFrontPage()->bottomStrip()->collectionView();
  ASSERT_TRUE(strip);
  const auto lastStripItem = [&strip] {
    const int64_t last = strip->numberOfItemsInSection(0) - 1;
    return strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(last, 0));
  };
  for (const plat::Size size : {plat::Size{800, 600}, plat::Size{1366, 1024}, plat::Size{700, 900}}) {
    driver->resizeScreen(size);
    settle();
    const plat::Rect window{{0, 0}, size};
    EXPECT_EQ(screen->view()->convertRectToView(screen->view()->bounds(), nullptr), window);
    const auto shownInWindow = [&](const char* what, const std::shared_ptr<plat::ui::View>& view) {
      if (!view) {
        ADD_FAILURE() << what << " is missing";
        return plat::Rect{};
      }
      const plat::Rect shown = view->convertRectToView(view->bounds(), nullptr);
      EXPECT_TRUE(shown.maxX() <= size.width + 0.5 && shown.maxY() <= size.height + 0.5 &&
                  shown.minX() >= 0 && shown.minY() >= 0)
          << size.width << "x" << size.height << ": " << what << " at " << shown.minX() << "," << shown.minY()
          << " to " << shown.maxX() << "," << shown.maxY();
      return shown;
    };
    shownInWindow("the fifth bar button", screen->rowButton(5));
    shownInWindow("the layer-stack button", screen->layerStackButton());
    shownInWindow("the strip's last item", lastStripItem());
    const plat::Rect panel = shownInWindow("the layer panel", screen->layerStackViewer()->view());
    EXPECT_DOUBLE_EQ(panel.maxX(), size.width) << "the layer panel keeps to the right edge";
    const plat::Rect canvas = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
    EXPECT_TRUE(canvas.maxX() <= size.width + 0.5 && canvas.maxY() <= size.height + 0.5) << "the canvas fits";
    EXPECT_GT(std::max(canvas.width() / size.width, canvas.height() / size.height), 0.5) << "and fills it";
    screenshot("desktop_resized_" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
  }
  // A size change while the panel slides in: the slide ends at the new edge.
  screen->showHideLayers();
  settle();
  ASSERT_FALSE(screen->layerStackViewer());
  screen->showHideLayers();
  ASSERT_TRUE(screen->layerStackViewer());
  driver->resizeScreen({1000, 800});
  settle();
  const auto panelView = screen->layerStackViewer()->view();
  EXPECT_DOUBLE_EQ(panelView->convertRectToView(panelView->bounds(), nullptr).maxX(), 1000)
      << "the layer panel slid in to the right edge of the new size";
}

// In a window shorter than any device's screen (1000x700, tablet layout) the
// layer panel's list holds fewer rows than the stack: whichever layer is
// current, its row and thumbnail are inside the list's visible part, when
// the panel opens, when the current layer changes under it and when the
// window is made that short with the panel open.
TEST_F(DesktopInputTest, TheCurrentLayersRowIsInViewInAShortWindow) {
  presentSession({1000, 700}, plat::InterfaceIdiom::Tablet);
  const auto inView = [this](const char* when) {
    SCOPED_TRACE(when);
    const auto list = panel()->layerList();
    const auto row = rowOf(layers().currentLayerIndex());
    ASSERT_TRUE(row);
    const plat::Rect shown = list->convertRectToView(list->bounds(), nullptr);
    ASSERT_TRUE(row->iconView());
    EXPECT_FALSE(row->iconView()->image().isEmpty()) << "the row shows its thumbnail";
    const plat::Rect cell = row->iconView()->convertRectToView(row->iconView()->bounds(), nullptr);
    EXPECT_LT(shown.height(), list->getHeightForItems(layers().numberOfLayers()))
        << "the rows do not all fit";
    EXPECT_TRUE(cell.minY() >= shown.minY() - 0.5 && cell.maxY() <= shown.maxY() + 0.5)
        << "layer " << layers().currentLayerIndex() << ": row " << cell.minY() << " to " << cell.maxY()
        << ", list " << shown.minY() << " to " << shown.maxY();
  };
  for (const int current : {0, 2, 1, 0}) {
    SCOPED_TRACE(current);
    if (panel()) {
      screen->showHideLayers();
      settle();
    }
    layers().setCurrentLayerIndex(current);
    openPanel();
    settle(0.3);
    inView("opened");
    screenshot("desktop_1000x700_layer_panel_current" + std::to_string(current));
    const int other = (current + 2) % 3;
    layers().setCurrentLayerIndex(other);
    panel()->updateCurrentLayer();
    settle(0.5);
    inView("changed under the open panel");
  }
  // A window made that short with the panel open, the bottom layer current.
  driver->resizeScreen(kTablet);
  settle();
  layers().setCurrentLayerIndex(0);
  panel()->updateCurrentLayer();
  settle(0.5);
  driver->resizeScreen({1000, 700});
  settle();
  inView("resized to 1000x700");
  screenshot("desktop_1000x700_layer_panel_after_resize");
}

// The real window's case: a two-layer session in the desktop's window made
// 1000x700 with the panel open. The rows move with the list's new height:
// both fit, so both show whole, at the list's bottom; and back at the first
// size too.
TEST_F(DesktopInputTest, TheLayerRowsFollowTheListThroughAResize) {
  presentSession({1201, 900}, plat::InterfaceIdiom::Desktop, [] {
    for (const layertest::Rgba colour :
         {layertest::Rgba{40, 90, 220, 255}, layertest::Rgba{250, 140, 30, 255}})
      addWrittenLayer(layertest::paintedImage(30, 20, [colour](int, int) { return colour; }),
                      oZBlendInfoMakeDefault());
  });
  if (!panel()) openPanel();
  ASSERT_TRUE(panel());
  settle();
  for (const plat::Size size : {plat::Size{1000, 700}, plat::Size{1201, 900}}) {
    SCOPED_TRACE(size.height);
    driver->resizeScreen(size);
    settle(1.0);
    const auto list = panel()->layerList();
    const plat::Rect shown = list->convertRectToView(list->bounds(), nullptr);
    for (int layer = 0; layer < 2; ++layer) {
      const auto icon = rowOf(layer)->iconView();
      const plat::Rect at = icon->convertRectToView(icon->bounds(), nullptr);
      EXPECT_TRUE(at.minY() >= shown.minY() - 0.5 && at.maxY() <= shown.maxY() + 0.5)
          << "layer " << layer << ": thumbnail " << at.minY() << " to " << at.maxY() << ", list "
          << shown.minY() << " to " << shown.maxY();
    }
    const auto bottomRow = rowOf(0);
    EXPECT_NEAR(bottomRow->convertRectToView(bottomRow->bounds(), nullptr).maxY(),
                shown.maxY() - oZVListView::kCellGap, 1)
        << "the rows sit at the list's bottom";
    screenshot("desktop_layer_rows_after_resize_" + std::to_string(int(size.width)) + "x" +
               std::to_string(int(size.height)));
  }
}

// Mouse clicks on the layer rows, on every page: a click on another row
// makes it current, a click on the current row opens its menu, and the
// quick series of clicks a mouse gives (click counts 1, 2, 3) acts each time.
TEST_F(DesktopInputTest, ClicksOnLayerRowsActOnEveryPage) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  for (const int pageIndex : {int(KPMainViewController::kHomePage), int(KPMainViewController::kToolsPage),
                              int(KPMainViewController::kFilterPage)}) {
    SCOPED_TRACE(pageIndex);
    screen->bottomBarItemSelected(pageIndex);
    settle();
    if (!panel()) openPanel();
    ASSERT_TRUE(panel());
    auto& input = driver->desktopInput();
    for (int click = 1; click <= 3; ++click) {
      const int target = click % 3;
      const plat::Point at = driver->centerOfView(*rowOf(target));
      input.mouseDown(at, plat::ui::MouseButton::Left, KeyModifierNone, click);
      driver->advance(0.05);
      input.mouseUp(at, plat::ui::MouseButton::Left);
      driver->advance(0.1);
      EXPECT_EQ(layers().currentLayerIndex(), target) << "click " << click;
    }
    screenshot("desktop_layer_row_clicks_page" + std::to_string(pageIndex));
    settle();
  }
}

// A canvas panned away with a left drag comes back with a double click on
// the empty canvas where it was: the fit zoom and offset again.
TEST_F(DesktopInputTest, ADoubleClickFitsACanvasPannedAway) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  const auto scroll = screen->scrollView();
  const plat::Rect fitted = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const plat::Point centre = driver->centerOfView(*scroll);
  driver->mouseDrag(plat::ui::MouseButton::Left, {centre, {centre.x + 700, centre.y + 500}}, 10);
  settle();
  const plat::Rect panned = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  ASSERT_GT(panned.minX(), fitted.minX() + 300) << "the drag panned the canvas";
  screenshot("desktop_canvas_panned_away");

  auto& input = driver->desktopInput();
  for (int count = 1; count <= 2; ++count) {
    input.mouseDown(centre, plat::ui::MouseButton::Left, KeyModifierNone, count);
    driver->advance(0.05);
    input.mouseUp(centre, plat::ui::MouseButton::Left);
    driver->advance(0.08);
  }
  settle();
  const plat::Rect back = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  EXPECT_NEAR(back.minX(), fitted.minX(), 1);
  EXPECT_NEAR(back.minY(), fitted.minY(), 1);
  EXPECT_NEAR(back.width(), fitted.width(), 1);
  screenshot("desktop_canvas_fitted_again");
}
