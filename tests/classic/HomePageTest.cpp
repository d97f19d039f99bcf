/*
 * Exercises the classic screen's home page over the fixture's session of three layers: blue at
 * index 0, green at 1, orange at 2 and current. A test presents the screen, acts through driver
 * taps or by calling the page's methods, then lets frames pass so that animations and run-loop
 * work finish before it reads the result. Results are read from shared state: the application data
 * with its layer stack, outline flag and history, the toast, and the screen's bars and buttons.
 * Edition and interface settings are made before the screen is presented, and a home tool must be
 * registered before the strip command that opens it.
 */
#include <chrono>
#include <thread>

#include "LayerPanelFixture.h"
#include "classic/KPFilterView.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/pages/KPHomeBottomStrip.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "features/KPSlideDownBar.h"
#include "features/KPToolsFrontPage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Touch.h"
#include "support/FramesUntil.h"
#include "support/TestHomeTool.h"
#include "transform/oZTransformSettingsViewController.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

using plat::ui::IndexPath;

class HomePageTest : public LayerPanelTest {
 protected:
  void TearDown() override {
    // The registry is static and so outlives the test object; emptying it keeps a tool registered
    // by one test from being found by the next.
    KPHomeToolsBottomBar::resetRegistry();
    LayerPanelTest::TearDown();
  }

  // The cast gives null when the first front page is of another type, which is why the first test
  // asserts on it before going further.
  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->frontPages()[0]);
  }
  double buttonAlpha(int index) const { return screen->rowButton(index)->alpha(); }
  std::string caption(int index) const { return screen->rightButtonLabel(index)->text(); }

  // Frames pass until `done` holds: the tap's hit test answers from another thread.
  bool waitUntil(const std::function<bool()>& done) {
    // Time advances one headless frame per step, so the wait ends soon after the answer arrives
    // instead of after a fixed delay. It suits only conditions that are expected to become true.
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  // Must run before the screen is presented: the shared application data is dropped so that its
  // next use creates it under the new identifier, and layers added earlier would go with it.
  static void useClassicEdition() {
    plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
    oZAppData::releaseSharedInstance();
  }
};

TEST_F(HomePageTest, TheTopBarOffersUndoRedoAndAddLayerAndTheAddButtonGivesWayToThePanel) {
  presentSession();
  ASSERT_TRUE(home());
  screenshot("home_layers_phone");
  EXPECT_EQ(buttonAlpha(0), 1);
  EXPECT_EQ(buttonAlpha(1), 1);
  // The three middle buttons must be disabled as well as transparent.
  for (int hidden : {2, 3, 4}) {
    EXPECT_EQ(buttonAlpha(hidden), 0) << hidden;
    EXPECT_FALSE(screen->rowButton(hidden)->isEnabled()) << hidden;
  }
  EXPECT_EQ(buttonAlpha(5), 1);
  // Right label 2 goes with row button 5: the caption empties while the button is faded out and
  // returns with it.
  EXPECT_EQ(caption(2), "Add Layer");

  openPanel();
  settle(0.3);
  EXPECT_EQ(buttonAlpha(5), 0);
  EXPECT_EQ(caption(2), "");
  // The same button toggles the panel, so this second tap closes it.
  driver->tapView(*screen->layerStackButton());
  settle(0.3);
  EXPECT_EQ(buttonAlpha(5), 1);
  EXPECT_EQ(caption(2), "Add Layer");
}

TEST_F(HomePageTest, AddLayerOpensTheMenuBelowTheLimitAndOnlyATheToastAtIt) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  auto& stack = layers();
  // Filling up to the limit read from the application data keeps the test valid whatever that
  // limit is.
  while (stack.numberOfLayers() < oZAppData::getAppData()->maxNumLayerSupported())
    stack.addLayer(classictest::colourLayer({8, 8}, 0.5f, 0.5f, 0.5f, classictest::placement(0.1, 0.1)));
  driver->tapView(*screen->rowButton(5));
  settle(0.3);
  EXPECT_EQ(shownToast(), "Maximum layers reached");
  EXPECT_FALSE(screen->addLayerMenu());

  // One layer fewer puts the count just below the limit, so the identical tap now opens the menu.
  stack.removeLayer(stack.numberOfLayers() - 1);
  driver->tapView(*screen->rowButton(5));
  settle(0.4);
  ASSERT_TRUE(screen->addLayerMenu());
  screenshot("home_add_layer_menu_tablet");
  screen->addLayerMenu()->hide();
  settle(0.4);
  EXPECT_FALSE(screen->addLayerMenu()) << "a menu closed without a choice is released";
}

TEST_F(HomePageTest, UndoWithNothingToUndoStillWritesTheStackAndAsksForARender) {
  presentSession();
  const auto stackFile = oZCommon::getLibraryPathForFileForSession("layerStack", true);
  // The file is deleted and the render flag cleared beforehand, so finding both afterwards can
  // only be the work of undo().
  std::filesystem::remove(stackFile);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(false);
  home()->undo();
  // Checked before shownToast(), which lets frames run.
  EXPECT_TRUE(KPDataUIInterface::getDataUIInterface()->needsRender());
  EXPECT_TRUE(std::filesystem::exists(stackFile));
  EXPECT_EQ(shownToast(), "Nothing to undo");
}

TEST_F(HomePageTest, ATapPicksTheLayerUnderTheFingerOrTogglesTheOutline) {
  presentSession();
  const auto data = oZAppData::getAppData();
  const auto page = home();
  struct Case {
    int found;
    int current;
    bool outline;
  };
  // Orange (2) current with its outline shown, bottom to top blue, green, orange.
  data->setDisplayLayerBorundary(true);
  // The cases build on each other, starting from layer 2 with its outline on. Finding 2 again
  // turns the outline off, and once more turns it on; -1, nothing found, keeps layer 2 but leaves
  // the outline off; finding 0 makes it current and shows its outline.
  for (const Case c : {Case{2, 2, false}, Case{2, 2, true}, Case{-1, 2, false}, Case{0, 0, true}}) {
    page->applyTappedLayer(c.found);
    EXPECT_EQ(layers().currentLayerIndex(), c.current) << c.found;
    EXPECT_EQ(data->displayLayerBorundary(), c.outline) << c.found;
  }

  // A tap at the canvas centre finds the green square: the orange one's
  // half there is transparent.
  const auto canvas = screen->imageView();
  // The image's rectangle is converted out of the canvas view's own coordinates because the
  // touches below are built from points in the converted space.
  const plat::Rect frame = canvas->convertRectToView(canvas->getImageRect(), nullptr);
  const auto tapAt = [&](plat::Point point) {
    const auto touch = std::make_shared<plat::ui::Touch>(point, driver->now());
    page->filterViewTappedWithEvent({touch}, plat::ui::Event(driver->now(), {touch}));
  };
  tapAt({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  EXPECT_TRUE(waitUntil([&] { return layers().currentLayerIndex() == 1; }));
  EXPECT_TRUE(data->displayLayerBorundary());
  screenshot("home_tap_selects_green_phone");

  // With one layer shown alone the pick is off. The tap lands 2 points inside the image's corner,
  // away from the centre used before, and layer 1 must stay current.
  data->setViewOnlyLayer(true);
  tapAt({frame.origin.x + 2, frame.origin.y + 2});
  // Nothing is expected to change, so there is no condition to wait for; a fixed half second gives
  // a wrong pick time to arrive.
  settle(0.5);
  EXPECT_EQ(layers().currentLayerIndex(), 1) << "nothing is picked while one layer is shown alone";
  data->setViewOnlyLayer(false);

  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kLightWrapToolName, true, true);
  // Light wrap refuses a layer without a mask, and the orange layer with its transparent half has
  // one.
  layers().setCurrentLayerIndex(2);
  page->bottomStripLightWrap();
  settle(0.3);
  ASSERT_TRUE(page->homeToolBottomBar());
  tapAt({frame.origin.x + 2, frame.origin.y + 2});
  settle(0.5);
  EXPECT_EQ(layers().currentLayerIndex(), 2) << "the light-wrap bar disables picking";
}

// The Tools page picks layers with the same tap as the Home page.
TEST_F(HomePageTest, TheToolsPagePicksTheLayerUnderATapLikeTheHomePage) {
  presentSession();
  const auto data = oZAppData::getAppData();
  screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
  settle(0.3);
  const auto tools = std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  ASSERT_TRUE(tools);
  const auto canvas = screen->imageView();
  const plat::Rect frame = canvas->convertRectToView(canvas->getImageRect(), nullptr);
  const auto tapAt = [&](plat::Point point) {
    const auto touch = std::make_shared<plat::ui::Touch>(point, driver->now());
    tools->filterViewTappedWithEvent({touch}, plat::ui::Event(driver->now(), {touch}));
  };
  // Switched off first, so that the check after the tap shows the pick itself turning the outline
  // on.
  data->setDisplayLayerBorundary(false);
  tapAt({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  EXPECT_TRUE(waitUntil([&] { return layers().currentLayerIndex() == 1; }));
  EXPECT_TRUE(data->displayLayerBorundary());
  tapAt({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  // The second tap hits the layer that is already current, so the index cannot signal the answer;
  // the wait watches the outline flag instead.
  EXPECT_TRUE(waitUntil([&] { return !data->displayLayerBorundary(); })) << "the current layer toggles";
  EXPECT_EQ(layers().currentLayerIndex(), 1);
}

TEST_F(HomePageTest, OnATabletTheOutlineShowsAndAHomeToolOpens) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  oZAppData::getAppData()->setDisplayLayerBorundary(true);
  // Called after the flag is set, so the screenshot shows the outline on the tablet layout.
  home()->showLayerFrame();
  settle(0.2);
  screenshot("home_layers_outline_tablet");
  testsupport::RegisteredTestTool tablet(KPHomeFrontPage::kShadowToolName);
  home()->bottomStripDropShadow();
  settle(0.4);
  ASSERT_TRUE(home()->homeToolBottomBar());
  screenshot("home_tool_open_tablet");
  // Closes the tool through its toolbar's callback instead of a tap on a button, then settles so
  // that the closing ends while the registration is still in scope.
  tablet.made->homeToolToolbarClose();
  settle(0.4);
}

TEST_F(HomePageTest, AnOpenHomeToolTakesTheBarsAndTheCanvasTouchesAndClosingGivesThemBack) {
  presentSession();
  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kShadowToolName, false);
  const auto page = home();
  page->bottomStripDropShadow();
  settle(0.4);
  const auto bar = tool.made;
  ASSERT_TRUE(bar);
  // The page must hold the very instance the registered tool made; the test uses that pointer for
  // its later checks.
  ASSERT_EQ(page->homeToolBottomBar(), bar);
  const auto toolView = bar->testView();
  const auto overlay = page->filterView();
  EXPECT_FALSE(screen->enableContextMenu());
  EXPECT_TRUE(overlay->disabledDrawLayerBoundary());
  // The tool's view lies inside the page's filter view and fills it. The filter view accepts
  // touches only during the tool's stay: interaction is on here and off again after cancelling.
  EXPECT_EQ(toolView->superview().get(), overlay.get());
  EXPECT_EQ(toolView->frame(), overlay->bounds());
  EXPECT_TRUE(overlay->isUserInteractionEnabled());
  // The scroll view now serves the tool's view, and single-finger panning is off so that one
  // finger can work the tool. The drag further down confirms that its touches arrive there.
  EXPECT_EQ(screen->scrollView()->targetView(), toolView);
  EXPECT_FALSE(screen->scrollView()->enableSingleTouchPan());
  EXPECT_EQ(screen->tmpTopBar(), bar->toolbar()->view());
  EXPECT_EQ(screen->tmpBottomBar(), bar->view());
  // The tool's toolbar stands in for the top row, so the row's six buttons fade out, including
  // undo, redo and Add Layer.
  for (int index = 0; index < 6; ++index) EXPECT_EQ(buttonAlpha(index), 0) << index;
  const auto toolbar = bar->toolbar();
  EXPECT_EQ(toolbar->shadowLabel()->text(), "Cast Shadow");
  EXPECT_TRUE(toolbar->tutorialButton()->isHidden()) << "no tutorial link, no button";
  EXPECT_EQ(toolbar->viewLayerButton()->alpha(), 0) << "the base toolbar never offers the view-layer button";
  EXPECT_EQ(bar->view()->backgroundColor(), plat::graphics::Color::clear());
  EXPECT_FALSE(bar->slideBar()) << "no slide-down in the classic interface";
  screenshot("home_tool_open_phone");

  driver->drag({{150, 300}, {220, 340}});
  settle(0.2);
  EXPECT_GT(toolView->touches, 0);

  // Rotation comes as a pair of calls: the first hides the tool's view, the second shows it again
  // and synchronises it exactly once. As in UIKit, the first takes the new orientation and the
  // second the one just left.
  page->willRotateToInterfaceOrientationDuration(3, 0.3);
  EXPECT_EQ(toolView->alpha(), 0);
  page->didRotateFromInterfaceOrientation(1);
  EXPECT_EQ(toolView->alpha(), 1);
  EXPECT_EQ(toolView->syncs, 1);

  page->maskViewRemoved();
  // The page passes the notice on to the open tool, which counts it.
  EXPECT_EQ(bar->maskViewsRemoved, 1);

  driver->tapView(*toolbar->cancelButton());
  // Closing is animated, so the checks for restored state wait. They mirror those made on opening,
  // because anything left behind would keep the canvas or the bars in tool mode.
  settle(0.5);
  EXPECT_FALSE(page->homeToolBottomBar());
  EXPECT_FALSE(toolView->superview());
  EXPECT_TRUE(screen->enableContextMenu());
  EXPECT_FALSE(overlay->disabledDrawLayerBoundary());
  EXPECT_FALSE(overlay->isUserInteractionEnabled());
  EXPECT_EQ(screen->scrollView()->targetView(), overlay);
  EXPECT_TRUE(screen->scrollView()->enableSingleTouchPan());
  EXPECT_FALSE(screen->tmpTopBar());
  EXPECT_EQ(buttonAlpha(0), 1);
  EXPECT_EQ(buttonAlpha(5), 1);
  EXPECT_EQ(caption(2), "Add Layer");
}

TEST_F(HomePageTest, RefusedOrMissingToolsChangeNothing) {
  presentSession();
  const auto page = home();
  page->bottomStripCropBase();
  settle(0.3);
  EXPECT_FALSE(page->homeToolBottomBar()) << "no crop tool in the program yet";
  EXPECT_TRUE(screen->enableContextMenu());

  // A light-wrap tool is registered, so the refusals below come from the state of the layer and
  // not from a missing tool. That `made` stays empty shows that the check precedes creation.
  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kLightWrapToolName);
  const auto orange = layers().layerAtIndex(2);
  auto place = orange->blendInfo();
  // Zero opacity counts as hidden here although the hidden flag is not set. The orange layer has a
  // mask, so the mask check cannot be the one that refuses.
  place.alpha = 0;
  orange->setBlendInfo(place);
  page->bottomStripLightWrap();
  EXPECT_EQ(shownToast(), "Layer is hidden");
  // The blue layer is visible but opaque throughout, which leaves the missing mask as the only
  // reason to refuse.
  layers().setCurrentLayerIndex(0);
  page->bottomStripLightWrap();
  EXPECT_EQ(shownToast(), "Layer needs to have a mask");
  EXPECT_FALSE(tool.made);
  EXPECT_TRUE(screen->enableContextMenu());

  // This time the hidden flag is set, and drop shadow answers with a wording of its own.
  layers().layerAtIndex(0)->setHidden(true);
  page->bottomStripDropShadow();
  EXPECT_EQ(shownToast(), "Current layer is hidden");
}

TEST_F(HomePageTest, InTheKovaInterfaceTheBarSlidesDownToCancel) {
  // Set before the screen is presented, so that the page and its tool bar come up in this
  // interface.
  oZSettings::getSettings().setUseKovaUI(true);
  presentSession();
  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kShadowToolName);
  const auto page = home();
  page->bottomStripDropShadow();
  settle(0.4);
  const auto bar = tool.made;
  ASSERT_TRUE(bar && bar->slideBar());
  EXPECT_EQ(bar->toolbar()->acceptButton()->alpha(), 0) << "the bar carries accept and cancel";
  const auto slide = bar->slideBar();
  const double height = bar->view()->bounds().size.height;
  slide->panStep(plat::ui::GestureState::Began, 0);
  slide->panStep(plat::ui::GestureState::Changed, -30);
  EXPECT_EQ(bar->view()->transform(), plat::AffineTransform::identity()) << "an upward drag changes nothing";
  slide->panStep(plat::ui::GestureState::Changed, height * 0.15);
  // Released at 15% of the bar's height, the bar returns and the tool stays open; released at 50%,
  // the tool closes. The deciding distance therefore lies between the two, and this test does not
  // fix it more closely.
  slide->panStep(plat::ui::GestureState::Ended, height * 0.15);
  settle(0.5);
  EXPECT_EQ(page->homeToolBottomBar(), bar) << "a short slide springs back";
  slide->panStep(plat::ui::GestureState::Began, 0);
  slide->panStep(plat::ui::GestureState::Changed, height * 0.5);
  slide->panStep(plat::ui::GestureState::Ended, height * 0.5);
  settle(0.6);
  EXPECT_FALSE(page->homeToolBottomBar()) << "a long slide cancels the tool";
}

TEST_F(HomePageTest, BlendTogglesThePanelAndTheSecondRequestClearsTheStrip) {
  presentSession();
  const auto page = home();
  const auto strip = page->homeStrip()->collectionView();
  // Item 4 is Blend, the fifth entry of the default edition's strip; the classic edition has it at
  // index 3.
  const auto blend = strip->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0));
  ASSERT_TRUE(blend);
  driver->tapView(*blend);
  settle(0.5);
  ASSERT_TRUE(page->transformSettings());
  EXPECT_TRUE(page->transformSettings()->isShown());
  EXPECT_EQ(strip->indexPathsForSelectedItems().size(), 1u) << "Blend stays selected while its panel shows";
  screenshot("home_blend_panel_phone");
  // The second request comes by a direct call, not by a tap on the strip, so the page itself has
  // to clear the selection. The settings object stays and only its shown state changes.
  page->bottomStripBlendLayer();
  settle(0.5);
  EXPECT_FALSE(page->transformSettings()->isShown());
  EXPECT_TRUE(strip->indexPathsForSelectedItems().empty());
}

TEST_F(HomePageTest, TheStripListsTheEditionsItemsCentredAtAFractionOfTheWidthEach) {
  presentSession();
  const auto strip = home()->homeStrip();
  EXPECT_EQ(strip->toolNames(), (std::vector<std::string>{"Crop", "Canvas Size", "Cast Shadow", "Light Wrap",
                                                          "Blend", "Camera Fill"}));
  // The divisor is the float 5.1 widened to double, which differs from the double 5.1 by more than
  // this comparison tolerates. The extra tenth makes an item slightly narrower than an even share:
  // 410 points and 4 items give about 100 instead of 102.5.
  EXPECT_DOUBLE_EQ(KPHomeBottomStrip::itemWidth(375, 5), 375 / static_cast<double>(5.1F));
  EXPECT_DOUBLE_EQ(KPHomeBottomStrip::itemWidth(410, 4), 410 / static_cast<double>(4.1F));
  const auto view = strip->collectionView();
  const auto inset =
      strip->collectionViewLayoutInsetForSectionAtIndex(*view, *view->collectionViewLayout(), 0);
  ASSERT_TRUE(inset);
  const double width =
      std::dynamic_pointer_cast<plat::ui::CollectionViewFlowLayout>(view->collectionViewLayout())
          ->itemSize()
          .width;
  // Space left over by six items and 5 points of spacing is split between both sides. In a view
  // 375 wide with items of 60 the inset would be (375 - 360 - 5) / 2 = 5.
  EXPECT_NEAR(inset->left, (view->bounds().size.width - 6 * width - 5) / 2, 1e-9);

  strip->changeOrientationTo(strip->currentOrientation());
  EXPECT_EQ(strip->currentOrientation(), 1) << "the same orientation changes nothing";
}

TEST_F(HomePageTest, TheClassicEditionMergesDownAndRefusesWhatItCannotDo) {
  // Comes before presentSession(), which puts its layers into the shared application data.
  useClassicEdition();
  presentSession();
  const auto page = home();
  EXPECT_EQ(page->homeStrip()->toolNames(),
            (std::vector<std::string>{"Merge", "Swap Layers", "Cast Shadow", "Blend/Opa."}));
  // The baseline for the history: a refused merge must leave the count as it is, a completed one
  // must add exactly one action.
  const size_t actions = history()->undoList().size();
  layers().setCurrentLayerIndex(0);
  page->bottomStripMergeLayer();
  EXPECT_EQ(shownToast(), "No layer below");
  EXPECT_EQ(history()->undoList().size(), actions);

  // Orange merges into green, taking the stack from three layers to two.
  layers().setCurrentLayerIndex(2);
  page->bottomStripMergeLayer();
  settle(0.3);
  EXPECT_EQ(layers().numberOfLayers(), 2);
  EXPECT_EQ(history()->undoList().size(), actions + 1);

  page->bottomStripSwapLayer();
  EXPECT_EQ(layers().numberOfLayers(), 2) << "swap changes nothing";

  // Only the blue base is left, so each of these commands refuses for want of a foreground. Merge
  // now says this too, where with three layers it answered "No layer below" for the same index 0.
  layers().removeLayer(1);
  layers().setCurrentLayerIndex(0);
  page->bottomStripDropShadow();
  EXPECT_EQ(shownToast(), "No foreground image");
  page->bottomStripBlendLayer();
  EXPECT_EQ(shownToast(), "No foreground image");
  EXPECT_FALSE(page->transformSettings());
  page->bottomStripMergeLayer();
  EXPECT_EQ(shownToast(), "No foreground image");
}

TEST_F(HomePageTest, TheClassicBlendItemWithNoLayerShowsNoImageLoadedAndSelectsNothing) {
  useClassicEdition();
  // Presents the bare screen without the session's layers, since presentSession() would add three.
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  const auto strip = home()->homeStrip();
  strip->itemSelectedAtIndexClassic(3);
  EXPECT_EQ(shownToast(), "No image loaded");
  // The strip is read only after frames have passed, so a selection still being cleared does not
  // count.
  settle(0.3);
  EXPECT_TRUE(strip->collectionView()->indexPathsForSelectedItems().empty());
  EXPECT_FALSE(home()->transformSettings());
}
