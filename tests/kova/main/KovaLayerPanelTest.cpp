// The layer panel of the Kova main screen: its size between the bars and
// the button row, the slide in and out with the add-layer button out of its
// way, and refreshes asked for from other threads.

#include <thread>

#include "classic/layers/KPLayerStackViewer.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/RecordingSection.h"
#include "uikit/oZVListView.h"

namespace {

using testsupport::RecordingSection;

// The tallest of three heights that leaves the top bar clear of the button
// row: 7m + 30, 5m + 30, else 4m + 20.
TEST(KovaLayerPanelSize, HeightsForPhoneAndTablet) {
  struct Case {
    double m, topBar, rowTop, height;
  };
  for (const Case& c : {Case{59, 44, 487, 443}, Case{59, 44, 486.9, 325}, Case{59, 44, 369, 325},
                        Case{59, 44, 368, 256}, Case{59, 0, 100, 256}, Case{91, 64, 731, 667},
                        Case{91, 64, 730, 485}, Case{91, 64, 549, 485}, Case{91, 64, 548, 384}}) {
    EXPECT_EQ(KPKovaViewController::layerStackViewerHeight(c.m, c.topBar, c.rowTop), c.height)
        << "m " << c.m << ", row at " << c.rowTop;
  }
}

// The middle of the room between the bars, summed in single precision.
TEST(KovaLayerPanelSize, PlaceIsSummedInSinglePrecision) {
  const double y = KPKovaViewController::layerStackViewerY(667.3, 50.1, 56, 44.7, 443);
  const float sum = static_cast<float>(667.3 - 50.1 - 56) + static_cast<float>(44.7);
  EXPECT_EQ(y, static_cast<double>(sum) / 2 - 221.5);
  EXPECT_NE(y, (667.3 - 50.1 - 56 + 44.7) / 2 - 221.5) << "a double sum would differ";
}

using KovaLayerPanelTest = KovaDocumentTest;

// Shown after a load; a toggle while it slides is ignored; out and in again
// with the add-layer button and the toolbar's icon following; the panel
// sits flush with the right edge, its height from the button row.
TEST_F(KovaLayerPanelTest, SlidesInAndOutAndIgnoresAToggleWhileSliding) {
  for (const auto& [size, idiom, name] :
       {std::tuple{kPhone, plat::InterfaceIdiom::Phone, "kova_layer_panel_phone"},
        std::tuple{kTablet, plat::InterfaceIdiom::Tablet, "kova_layer_panel_tablet"}}) {
    openDocument(size, idiom);
    const auto panel = screen->layerStackViewer();
    ASSERT_TRUE(panel) << "a load shows the panel";
    EXPECT_TRUE(screen->layerStackVisible());
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    const double w = KPLayerStackViewer::getWidth();
    const double h = KPKovaViewController::layerStackViewerHeight(w - 6, geometry->topBarHeight(),
                                                                  screen->contextButton(3)->frame().origin.y);
    EXPECT_EQ(h, idiom == plat::InterfaceIdiom::Phone ? 325 : 485);
    const plat::Size room = screen->view()->bounds().size;
    EXPECT_EQ(panel->view()->frame(),
              (plat::Rect{room.width - w,
                          KPKovaViewController::layerStackViewerY(room.height, geometry->bottomBarHeight(),
                                                                  geometry->bottomStripHeight(),
                                                                  geometry->topBarHeight(), h),
                          w, h}));
    EXPECT_EQ(screen->addLayerButton()->alpha(), 0);
    EXPECT_EQ(screen->mainToolbar()->layerStackButton()->tintColor(),
              oZSettings::getSettings().getSchemeColorPrimary());
    screenshot(name);
    log->clear();

    screen->mainToolbar()->layerStackButton()->sendActionsForControlEvents(
        plat::ui::ControlEventTouchUpInside);
    EXPECT_TRUE(screen->layerStackViewerAnimating());
    EXPECT_FALSE(screen->layerStackVisible());
    screen->toggleLayerStackViewer();
    settle(0.3);
    EXPECT_FALSE(screen->layerStackViewer()) << "the second toggle was ignored: the panel went";
    EXPECT_FALSE(panel->view()->superview());
    EXPECT_EQ(screen->addLayerButton()->alpha(), 1) << "the root set is shown";
    EXPECT_EQ(screen->mainToolbar()->layerStackButton()->tintColor(), oZSettings::getLightWhiteColor());

    screen->toggleLayerStackViewer();
    settle(0.3);
    ASSERT_TRUE(screen->layerStackViewer());
    EXPECT_NE(screen->layerStackViewer(), panel) << "a new panel for each showing";
    EXPECT_EQ(*log,
              (std::vector<std::string>{"tools layerStackViewerWillHide", "tools layerStackViewerWillShow"}));
    closeScreen();
  }
}

// A window resize moves the shown panel with the view: flush with the new
// right edge, between the bars, with its add button on screen; and a panel
// that slides in while the size changes ends in the new place.
TEST_F(KovaLayerPanelTest, FollowsWindowResizes) {
  openDocument({1366, 1024}, plat::InterfaceIdiom::Tablet);
  const auto expectInPlace = [&](const std::string& when) {
    const auto panel = screen->layerStackViewer();
    ASSERT_TRUE(panel) << when;
    const plat::Rect room = screen->view()->bounds();
    const plat::Rect frame = panel->view()->frame();
    EXPECT_EQ(frame.maxX(), room.maxX()) << when;
    EXPECT_GE(frame.minY(), KPDataUIInterface::getDataUIInterface()->topBarHeight()) << when;
    EXPECT_LE(frame.maxY(), screen->contextButton(3)->frame().minY()) << when;
    const auto add = driver->findViewByIdentifier("addLayerButton");
    ASSERT_TRUE(add) << when;
    const plat::Rect shown = add->convertRectToView(add->bounds(), nullptr);
    EXPECT_EQ(room.united(shown), room)
        << when << ": the panel's add button at " << shown.x() << ", " << shown.y();
  };
  for (const plat::Size size : {plat::Size{1000, 700}, plat::Size{1580, 1080}}) {
    driver->resizeScreen(size);
    settle(0.5);
    expectInPlace(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    screenshot("kova_layer_panel_resized_" + std::to_string(int(size.width)));
  }
  screen->toggleLayerStackViewer();
  settle(0.3);
  screen->toggleLayerStackViewer();
  driver->resizeScreen({1000, 700});
  settle(0.5);
  expectInPlace("resized while sliding in");
}

// Refreshes asked for on another thread run on the main thread and find
// the panel then; with no panel they do nothing. After a load the panel is
// shown again if it was closed.
TEST_F(KovaLayerPanelTest, RefreshesFromOtherThreadsHopToTheMainThread) {
  openDocument();
  screen->toggleLayerStackViewer();
  settle(0.3);
  ASSERT_FALSE(screen->layerStackViewer());
  std::thread([&] {
    screen->updateLayerStackView();
    screen->selectCurrentLayerInStackView();
    screen->updateCurrentLayerInStackView();
  }).join();
  settle(0.1);
  EXPECT_FALSE(screen->layerStackViewer()) << "nothing to refresh";

  screen->refreshLayerStackViewerSoon();
  settle(0.3);
  ASSERT_TRUE(screen->layerStackViewer());
  const auto& list = *screen->layerStackViewer()->layerList();
  ASSERT_EQ(list.numberOfItems(), 3);
  layers().removeLayer(0);
  std::thread([&] { screen->updateLayerStackView(); }).join();
  EXPECT_EQ(list.numberOfItems(), 3) << "not on this thread";
  settle(0.1);
  EXPECT_EQ(list.numberOfItems(), 2) << "the rows follow the stack once the main thread runs";
}

// The panel's reports reach the current section; a changed stack asks for
// a render, a new current layer refits the single-layer view, and the
// panel's close button slides it out.
TEST_F(KovaLayerPanelTest, ThePanelsReportsReachTheSection) {
  openDocument();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  log->clear();
  geometry->setNeedsRender(false);
  screen->lsViewLayerStackWillModify();
  screen->lsViewLayerStackModified();
  EXPECT_TRUE(geometry->needsRender());
  screen->lsViewLayerStackWillShowMenu();
  screen->lsViewLayerStackWillEditLayer();
  screen->toggleViewStack();
  layers().setCurrentLayerIndex(0);
  while (geometry->hasPendingEvents()) geometry->popZoomInfo();
  screen->lsViewCurrentLayerChanged();
  EXPECT_TRUE(geometry->hasPendingEvents()) << "the single-layer view fits the new current layer";
  EXPECT_EQ(*log, (std::vector<std::string>{"tools layerStackWillModify", "tools layerStackModified",
                                            "tools layerStackWillShowMenu", "tools layerWillBeEdited",
                                            "tools viewOnlyLayerToggled", "tools layerStackModified"}));
  screen->lsViewCloseLayerStackViewer();
  settle(0.3);
  EXPECT_FALSE(screen->layerStackViewer());
}

}  // namespace
