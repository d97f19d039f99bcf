// The Kova tool section driven headless: a feature started from the tool
// chooser, its refusals, the parameter hand-off on the virtual clock, the
// context buttons, accept (pixels against the compositor's picture, undo,
// redo, reopen), an apply that cannot be saved, cancel, canvas-sized results,
// text and shape commits, home tools, selection mode and the canvas tap.

#include <gtest/gtest.h>

#include "classic/KPFilterView.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "document/KPAction.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPUndoRedoManager.h"
#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "gpu/KPLayerVisualizer.h"
#include "kova/main/KPFilterSection.h"
#include "kova/main/KovaToolSectionFixture.h"
#include "kova/panels/KPHalfScreenController.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/Event.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "support/LayerNeighbourStandIns.h"
#include "support/RecordingItems.h"
#include "support/SaveFailureShown.h"
#include "support/TestHomeTool.h"
#include "transform/oZTransformSettingsViewController.h"

namespace {

using testsupport::Rgba;

// Exchanges the first and third channel and leaves the second and the alpha alone, so {10, 20, 30,
// 255} becomes {30, 20, 10, 255}. This is the edit the accepted canvas and the geometry result are
// compared with. The pixel comes in by value, so the caller's copy stays as it was.
Rgba swappedColour(Rgba p) {
  std::swap(p[0], p[2]);
  return p;
}

}  // namespace

TEST_F(KovaToolSectionTest, AFeatureStartsFromTheChooserWithItsToolbarPanelAndButtons) {
  open();
  // Counted before the start, so that the push and the later pop are both judged against what the
  // open screen already had on its stack.
  const size_t layersBefore = screen->pushedUILayers().size();
  startFeature();
  ASSERT_TRUE(KPToolSection::isRunning());
  EXPECT_EQ(oZAppData::getAppData()->currentFilter(), filter);
  EXPECT_TRUE(section->loopEnabled());
  EXPECT_EQ(section->editName(), record.displayName());
  EXPECT_EQ(section->editorToolbar()->toolNameLabel()->text(), record.displayName());
  ASSERT_EQ(screen->pushedUILayers().size(), layersBefore + 1);
  const auto& layer = screen->pushedUILayers().back();
  EXPECT_EQ(layer.topToolbar, section->editorToolbar());
  EXPECT_EQ(layer.middleView, view);
  EXPECT_EQ(layer.bottomBar, section->toolSettings());
  EXPECT_TRUE(layer.hideLayerStack);
  EXPECT_FALSE(layer.showContextMenu);
  EXPECT_TRUE(section->filterView()->disabledDrawLayerBoundary());
  // The press helpers take one flat index that runs through the left buttons first: 0 is undo, and
  // with three on the left, right[1] is 4 (mask) and right[2] is 5 (compare). Moving a button in
  // this set shifts the numbers used throughout the tests below.
  const auto& set = screen->pushedContextButtons().back();
  EXPECT_EQ(set.ID, KPToolSection::kRunningToolSetID);
  EXPECT_EQ(set.left[0].iconName, std::optional<std::string>("undo"));
  EXPECT_EQ(set.right[1].iconName, std::optional<std::string>("editSectionMask"));
  EXPECT_EQ(set.right[1].title, std::optional<std::string>("Mask"));
  EXPECT_EQ(set.right[2].title, std::optional<std::string>("Compare"));
  screenshot("tool_section_phone_running");

  // Compare: held, the canvas shows the layer without the tool.
  pressContextButton(5);
  EXPECT_TRUE(oZAppData::getAppData()->disableFilter());
  // Compare lasts only as long as the press: the flag has to fall again on release, or the canvas
  // would go on showing the layer without the tool.
  releaseContextButton(5);
  EXPECT_FALSE(oZAppData::getAppData()->disableFilter());

  // Cancel has to undo each thing the start put in place: the UI layer, the button set and the
  // suppressed layer outline. The checks come after settle(), when the section has had time to
  // finish.
  section->toolbarCancel();
  settle();
  EXPECT_FALSE(KPToolSection::isRunning());
  EXPECT_EQ(screen->pushedUILayers().size(), layersBefore);
  EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
  EXPECT_FALSE(section->filterView()->disabledDrawLayerBoundary());
}

TEST_F(KovaToolSectionTest, AStartIsRefusedOrRolledBackWithNothingOnScreen) {
  struct Case {
    const char* name;
    // Gets the fixture as an argument because the lambdas in the table capture nothing. It runs
    // with the chooser already open, just before the tap that tries to start the feature.
    std::function<void(KovaToolSectionTest&)> arrange;
    const char* toast;  // empty: refused without one
  };
  const std::vector<Case> cases{
      {"hidden", [](KovaToolSectionTest& t) { t.top->setHidden(true); }, "Current layer is hidden"},
      {"adjustment",
       [](KovaToolSectionTest&) {
         // The adjustment layer is added on top of the opened document and then made current,
         // since the refusal depends on the current layer and not on what else the stack holds.
         auto& stack = layers();
         auto adjustment = KPLayer::initWithAdjustmentTypeBaseSize(1, stack.baseSize());
         ASSERT_TRUE(adjustment);
         stack.setCurrentLayerIndex(stack.addLayer(adjustment));
       },
       "Current layer is adjustment"},
      {"opaque layer, mask needed",
       [](KovaToolSectionTest& t) { t.configure = [](auto& f) { f.mask = true; }; },
       "Current layer has no mask"},
      {"classes not registered",
       [](KovaToolSectionTest& t) { oZFeatureClassRegistry::unregister(t.record.view()); }, ""},
      {"tool view not made",
       [](KovaToolSectionTest& t) {
         // The class is registered here, unlike in the case before, but its factory gives null.
         // The start therefore gets further before it fails, and what it had set up by then must
         // be taken back.
         oZFeatureClassRegistry::registerView(t.record.view(), [](plat::Rect) { return nullptr; });
       },
       ""},
      {"panel not made",
       [](KovaToolSectionTest& t) {
         // Here the tool view can be made and only the panel's factory gives null, so the rollback
         // has to cover a view that already exists.
         oZFeatureClassRegistry::registerSettings(t.record.settings(), [] { return nullptr; });
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh fixture, so a hidden layer or a null factory can't leak into the next
    // one. The framework has already run SetUp() once and runs TearDown() after the body, so
    // tearing down first keeps the pairs balanced.
    TearDown();
    SetUp();
    open();
    openChooser();
    c.arrange(*this);
    // A marker toast: a refusal that says nothing must leave this text standing, and one that
    // speaks must replace it.
    oZInfoView::showMessageInternal("before");
    // Taken after the chooser is open and the case arranged, so that only the effect of the tap is
    // measured. The adjustment case, for one, has changed the document by then.
    const size_t uiLayers = screen->pushedUILayers().size();
    const size_t steps = historyCount();
    tapChooserItem(0, 1);
    EXPECT_FALSE(KPToolSection::isRunning());
    // Filter and tool view are both checked because the last two cases fail after part of the
    // feature could have been made; neither may stay behind.
    EXPECT_FALSE(oZAppData::getAppData()->currentFilter());
    EXPECT_FALSE(section->toolView());
    EXPECT_EQ(screen->pushedUILayers().size(), uiLayers);
    EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
    // *c.toast reads the first character: for an empty string it is the terminating zero, so the
    // marker text is expected, otherwise the case's own message.
    EXPECT_EQ(toast(), *c.toast ? c.toast : "before");
    // Drops and double-tap zoom are not held back by a tool that never ran.
    EXPECT_TRUE(screen->shouldDoubleTapZoom(*screen->scrollView()));
    // Accept with no tool running must be harmless: it may not record a step for a feature that
    // was refused.
    section->toolbarAccept();
    EXPECT_EQ(historyCount(), steps);
  }
}

TEST_F(KovaToolSectionTest, ALayerWithOnePixelBelowTheMaskLimitStartsAMaskFeature) {
  open();
  // The same mask feature is refused on the fixture's usual layer with "Current layer has no
  // mask"; the only difference here is the alpha of one pixel.
  configure = [](auto& f) { f.mask = true; };
  top->image()->copyImageWaitUntilCompleted(testsupport::paintedImage(32, 24,
                                                                      [](int x, int y) {
                                                                        Rgba p = quarter(x, y, 32, 24);
                                                                        // One pixel of the 768 gets alpha 253, and that
                                                                        // alone has to make the layer count as masked. A
                                                                        // check that samples or averages the alpha could
                                                                        // miss it.
                                                                        if (x == 5 && y == 7) p[3] = 253;
                                                                        return p;
                                                                      }),
                                            true);
  startFeature();
  EXPECT_TRUE(KPToolSection::isRunning());
}

TEST_F(KovaToolSectionTest, ASliderDragReachesTheFilterOnTheVirtualClock) {
  open();
  // The rate has to agree with the 30 handed to the drag helper below, which checks the hand-off
  // against it.
  configure = [](auto& f) { f.fps = 30; };
  startFeature();
  settle(0.2);
  testsupport::expectSliderDragReachesFilter(*driver, *section->toolSettings()->sliderView(), *filter, *view,
                                             30);
}

TEST_F(KovaToolSectionTest, AThrottledTickHandsTheDictionaryOverButLeavesRenderAndButtons) {
  open();
  startFeature();
  settle(0.2);
  // With the timer stopped, dictionaries are handed over only by the direct paramsProcessLoop()
  // calls below. Otherwise advancing the clock could run a tick of its own and take the dictionary
  // first.
  section->paramPickTimer()->invalidate();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto push = [&](int64_t id, bool must) {
    view->pushParams(plat::Value::dictionary({{"paramID", id}, {"mustRender", must}}));
  };
  // This first tick goes through in full and sets the moment from which the next one is measured.
  push(100, true);
  section->paramsProcessLoop();
  EXPECT_FALSE(section->editorToolbar()->disabled());
  // Both values are planted opposite to what a full tick leaves, so that a tick which skips the
  // render request and the button updates can be told from one that does them.
  geometry->setNeedsRender(false);
  section->editorToolbar()->setDisabled(true);
  // Ten milliseconds after the full tick falls inside the throttle. The filter still gets
  // dictionary 101, so no parameter is lost; only the render request and the toolbar wait.
  clock_->advance(0.010);
  push(101, false);
  section->paramsProcessLoop();
  EXPECT_EQ(filter->received.back().paramID, 101);
  EXPECT_FALSE(geometry->needsRender());
  EXPECT_TRUE(section->editorToolbar()->disabled()) << "a throttled tick skips the button updates";
  // The clock has not moved since the throttled tick, so it is mustRender alone that carries this
  // one past the throttle.
  push(102, true);
  section->paramsProcessLoop();
  EXPECT_EQ(filter->received.back().paramID, 102);
  EXPECT_TRUE(geometry->needsRender());
  EXPECT_FALSE(section->editorToolbar()->disabled());
}

TEST_F(KovaToolSectionTest, AcceptRecordsOneStepThatMatchesTheCompositorAndSurvivesUndoRedoAndReopen) {
  open();
  const auto placement = top->blendInfo();
  startFeature();
  const size_t steps = historyCount();
  // An empty dictionary is enough to make the queue non-empty. No time passes before the accept,
  // so it is still waiting and the accept is turned down without ending the tool.
  view->pushParams(plat::Value::dictionary());
  section->toolbarAccept();
  EXPECT_TRUE(KPToolSection::isRunning()) << "not while dictionaries wait";
  // Gives the loop time to empty the queue; the second accept then succeeds. A test that pushes
  // parameters has to settle like this before it accepts.
  settle(0.1);
  section->toolbarAccept();
  settle();
  EXPECT_FALSE(KPToolSection::isRunning());
  EXPECT_EQ(historyCount(), steps + 1);
  const auto action =
      std::dynamic_pointer_cast<KPActionImageEditFilter>(oZAppData::getAppData()->history()->currentAction());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionName(), record.displayName());
  // The filter changes pixels only, so the placement must come through the accept unchanged.
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(top->blendInfo(), placement));
  EXPECT_FALSE(std::filesystem::exists(top->getMaskPathForWrite()))
      << "a filter that keeps alpha writes no mask";

  // The whole canvas against a CPU picture of the two layers.
  const auto expectCanvas = [&](bool edited, const std::string& when) {
    // An ASSERT inside this lambda leaves only the lambda, so after a failed comparison the test
    // goes on to the later states; the text in `when` tells which one failed.
    const auto shown = testsupport::screenComposite(layers(), {kWidth, kHeight});
    ASSERT_TRUE(shown) << when;
    int compared = 0;
    for (int y = 1; y < kHeight - 1; ++y)
      for (int x = 1; x < kWidth - 1; ++x) {
        // Colour edges are left out: JPEG rings beside them.
        const auto nearEdge = [](int v, std::initializer_list<int> edges) {
          for (int edge : edges)
            if (std::abs(v - edge) <= 3) return true;
          return false;
        };
        // The upper layer covers x 16 to 48 and y 12 to 36, and its colour quarters meet at 32 and
        // 24. Three pixels either side of each edge are skipped, so columns 13-19, 29-35 and 45-51
        // and rows 9-15, 21-27 and 33-39 drop out.
        if (nearEdge(x, {16, 32, 48}) || nearEdge(y, {12, 24, 36})) continue;
        const bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
        // Canvas coordinates become layer coordinates by taking off the layer's corner: canvas
        // (20, 16) is layer (4, 4), in the upper left quarter. Outside the layer the plain blue
        // below shows, edited or not.
        Rgba want = inside ? quarter(x - 16, y - 12, 32, 24) : kBlue;
        if (inside && edited) want = swappedColour(want);
        const uint8_t* got = shown->getPixelY(x, y);
        // The layers were read from their JPEG files.
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[c], want[c], 10) << when << " at " << x << "," << y;
        ++compared;
      }
    // Keeps the loop from passing by comparing next to nothing. On the 64 x 48 canvas, 62 - 21 =
    // 41 columns and 46 - 21 = 25 rows remain, which is 1025 pixels.
    EXPECT_GT(compared, 1000) << when;
  };
  expectCanvas(true, "accepted");
  screen->undo();
  settle();
  expectCanvas(false, "undone");
  screen->redo();
  settle();
  expectCanvas(true, "redone");
  expectCanvasShowsStack("redone");

  reopenLastSession();
  // The session loads over time, so the test waits until both layers are there and rendering is no
  // longer paused. attach() follows before the fixture is used on the reopened document.
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
  settle(3.0);
  attach();
  expectCanvas(true, "reopened");
  expectCanvasShowsStack("reopened");
  // The step itself must have been stored, not just its result: undo has to find the earlier
  // pixels after the reopen too.
  screen->undo();
  settle();
  expectCanvas(false, "undone after the reopen");
}

// On a full or read-only data folder the applied pixels cannot be written:
// the apply is taken back on screen, no step is recorded, and an alert that
// stays until it is closed says why; the session reopens with the layer as
// its files hold it.
TEST_F(KovaToolSectionTest, AnApplyWhoseFilesCannotBeWrittenIsTakenBackWithAnAlertThatStays) {
  open();
  // The layer's stored pixels, not the ones on screen, are the reference, because a refused apply
  // goes back to what the files hold.
  const auto storedBefore = testsupport::storedPixelsOf(*top);
  const int sequence = top->editSequence();
  startFeature();
  settle(0.1);
  const size_t steps = historyCount();
  // The fault is on only during the accept, so the failing write has to be tried inside that call.
  // It is cleared at once, because the settling and the reopen that follow need files that can be
  // written.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  section->toolbarAccept();
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  settle();
  // A failed save still ends the tool; it does not leave the user in a running feature. Step
  // count, edit sequence and pixels together show that nothing of the apply stayed.
  ASSERT_FALSE(KPToolSection::isRunning());
  EXPECT_EQ(historyCount(), steps);
  EXPECT_EQ(top->editSequence(), sequence);
  EXPECT_EQ(testsupport::pixelsOf(top->image()), storedBefore);

  // Five seconds is the test of "stays": a message that goes away by itself would be gone before
  // the text is read.
  settle(5.0);
  const std::string shown = testsupport::saveFailureShown();
  // Only the beginning is compared, so the alert may add details after the fixed message.
  EXPECT_TRUE(shown.starts_with(KPActionHistory::kUnsavedStepMessage)) << shown;
  screenshot("apply_not_saved_alert_phone");
  testsupport::closeSaveFailure();
  settle(0.5);
  EXPECT_EQ(testsupport::saveFailureShown(), "");

  reopenLastSession();
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
  settle(3.0);
  attach();
  EXPECT_EQ(testsupport::pixelsOf(top->image()), storedBefore);
}

TEST_F(KovaToolSectionTest, CancelLeavesLayerFilesAndHistoryAsTheyWere) {
  open();
  const auto before = testsupport::pixelsOf(top->image());
  // The files are recorded before the start, so that anything the running tool writes and leaves
  // behind shows up as a difference after the cancel.
  const auto files = sessionFiles();
  const size_t steps = historyCount();
  startFeature();
  settle(0.1);
  section->toolbarCancel();
  settle();
  EXPECT_FALSE(KPToolSection::isRunning());
  EXPECT_EQ(testsupport::pixelsOf(top->image()), before);
  EXPECT_EQ(sessionFiles(), files);
  EXPECT_EQ(historyCount(), steps);
  // The feature has an undo manager of its own beside the document history; steps left in it would
  // outlive the tool they belong to.
  EXPECT_EQ(oZAppData::getAppData()->featureUndoRedoManager()->numberOfUndo(), 0);
}

TEST_F(KovaToolSectionTest, ACanvasSizedResultOnTheLeftHalfTakesTheWorkedPlacementAndSize) {
  // A 40 x 20 image stretched over the left half of the 64 x 48 canvas:
  // outline (0, 0, 32, 48), aspect 2/3, longer side 40: a 27 x 40 image at
  // scale (0.5, 1), offset 0.5 from the right and 0 from the bottom.
  open(kPhone, plat::InterfaceIdiom::Phone,
       testsupport::paintedImage(40, 20, [](int x, int y) { return quarter(x, y, 40, 20); }),
       testsupport::placed(0.5, 1, 0.5, 0));
  configure = [](auto& f) { f.geometry = true; };
  startFeature();
  settle(0.1);
  section->toolbarAccept();
  settle();
  EXPECT_FALSE(KPToolSection::isRunning());
  // The outline is measured on the canvas's preview: within a canvas pixel.
  const auto& placed = top->blendInfo();
  EXPECT_NEAR(placed.scale.width, 0.5, 1.0 / 64);
  EXPECT_NEAR(placed.scale.height, 1.0, 1.0 / 48);
  EXPECT_NEAR(placed.offset.x, 0.5, 1.0 / 64);
  EXPECT_NEAR(placed.offset.y, 0.0, 1.0 / 48);
  // The offset is measured from the right, so the left edge lies at 1 - offset - scale, here 1 -
  // 0.5 - 0.5 = 0. The single values may be a canvas pixel off, but their sum must be exact, or a
  // gap opens at the edge.
  EXPECT_NEAR(placed.offset.x + placed.scale.width, 1.0, 1e-9) << "the outline starts at the left edge";
  // The longer side kept; the other from the outline's aspect.
  const double aspect = placed.scale.width * 64 / (placed.scale.height * 48);
  EXPECT_EQ(top->image()->size().height, 40);
  // With the ideal placement the aspect is 0.5 * 64 / (1 * 48) = 0.667, and 40 * 0.667 = 26.7
  // rounds to 27. Using the measured scale keeps the check right when the outline is a fraction of
  // a pixel off.
  EXPECT_EQ(top->image()->size().width, std::round(40 * aspect));
  // The upper left quarter, swapped, is still upper left.
  const auto pixels = top->image()->getPixelRepresentation();
  // (3, 3) lies well inside the upper left quarter of the 27 x 40 result, which reaches to about
  // (13, 20), so the resampling at the colour edges does not touch it.
  const uint8_t* p = pixels->getPixelY(3, 3);
  const Rgba want = swappedColour(quarter(0, 0, 40, 20));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want[c], 3);
}

TEST_F(KovaToolSectionTest, TextAndShapeEditorsCommitTheirItemsAsOneStep) {
  struct Case {
    bool text;
    int32_t type;
  };
  for (const Case c : {Case{true, KPAction::kTextEdit}, Case{false, KPAction::kShapeEdit}}) {
    SCOPED_TRACE(c.text ? "text" : "shape");
    TearDown();
    SetUp();
    // Lives for one turn of the loop, so each case starts with an empty list of calls.
    testsupport::RecordingItems items;
    open();
    // The case is captured by value because the fixture keeps this function and calls it later,
    // when the feature's view is made.
    configureView = [c](auto& v) {
      (c.text ? v.text : v.shape) = true;
      v.items = {testsupport::RecordingItems::item(2, 3, 255, 0, 0)};
    };
    startFeature();
    settle(0.1);
    const size_t steps = historyCount();
    section->toolbarAccept();
    settle();
    EXPECT_FALSE(KPToolSection::isRunning());
    EXPECT_EQ(historyCount(), steps + 1);
    EXPECT_EQ(oZAppData::getAppData()->history()->currentAction()->actionType(), c.type);
    // One item in the tool view must give exactly one call, of the kind that matches the editor.
    // The layer's own list is then checked too, since the recorded call alone does not show that
    // the data reached the layer.
    ASSERT_EQ(items.calls.size(), 1U);
    EXPECT_EQ(items.calls[0].kind, c.text ? "text" : "shape");
    const auto list = c.text ? top->textData() : top->shapeData();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1U);
  }
}

TEST_F(KovaToolSectionTest, UndoGoesToTheToolViewWhileRunningToTheBrushInSelectionModeElseToTheHistory) {
  testsupport::LayerNeighbourStandIns standIns;
  open();
  startFeature();
  settle(0.1);
  tapContextButton(0);
  EXPECT_EQ(view->calls, std::vector<std::string>{"undo"});

  // Entering selection mode swaps the middle view and the button set, so the same button 0 that
  // reached the tool view above now reaches the brush.
  tapContextButton(4);
  ASSERT_TRUE(section->isInMaskMode());
  ASSERT_TRUE(standIns.selectionView);
  EXPECT_EQ(buttonSetIDs().back(), KPToolSection::kSelectionSetID);
  EXPECT_EQ(screen->pushedUILayers().back().middleView, standIns.selectionView->view());
  tapContextButton(0);
  tapContextButton(1);
  // This third call leaves no entry in either list below: in selection mode the undo and redo
  // buttons reach the brush, while the screen's own undo reaches neither brush nor tool view.
  screen->undo();
  EXPECT_EQ(standIns.selectionView->calls, (std::vector<std::string>{"undo", "redo"}));
  // "maskStart" is what the tool view is told on entering; the single "undo" is still the one from
  // before.
  EXPECT_EQ(view->calls, (std::vector<std::string>{"undo", "maskStart"}));
  screenshot("tool_section_phone_selection");
  section->selectionBottombarCancel();
  settle();
  EXPECT_FALSE(section->isInMaskMode());
  EXPECT_EQ(buttonSetIDs().back(), KPToolSection::kRunningToolSetID);

  section->toolbarAccept();
  settle();
  ASSERT_FALSE(KPToolSection::isRunning());
  const size_t steps = historyCount();
  // Makes sure there is a step to go back to, so that the idle undo below can be seen in the
  // count.
  ASSERT_GT(steps, 1U);
  screen->undo();
  EXPECT_EQ(historyCount(), steps - 1) << "idle, undo steps the document history";
}

TEST_F(KovaToolSectionTest, AcceptingTheSelectionKeepsAPaintedTargetAndDropsAnEmptyOne) {
  struct Case {
    const char* name;
    // Painting shows as lowered alpha: 0 stands for painted, while a target that is 255 throughout
    // counts as empty.
    uint8_t alpha;  // of the painted target
    bool kept;
  };
  for (const Case c : {Case{"painted", 0, true}, Case{"nothing painted", 255, false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    testsupport::LayerNeighbourStandIns standIns;
    open();
    startFeature();
    settle(0.1);
    tapContextButton(4);
    ASSERT_TRUE(section->isInMaskMode());
    // What the brush leaves in the selection target.
    const auto target = testsupport::paintedImage(16, 16, [&](int x, int) {
      // Only the left 8 of 16 columns take the case's alpha. With 0, half the target is painted;
      // with 255, it is uniformly opaque and must be dropped.
      return Rgba{255, 255, 255, uint8_t(x < 8 ? c.alpha : 255)};
    });
    oZAppData::getAppData()->setSelectionTarget(target);
    section->selectionBottombarAccept();
    settle();
    EXPECT_FALSE(section->isInMaskMode());
    EXPECT_EQ(oZAppData::getAppData()->selectionTarget() != nullptr, c.kept);
    // The tool view is told that masking is over in both cases, whether or not a target was kept.
    EXPECT_EQ(view->calls.back(), "maskDone");
    EXPECT_EQ(buttonSetIDs().back(), KPToolSection::kRunningToolSetID);
    EXPECT_FALSE(section->selectionView());
  }
}

TEST_F(KovaToolSectionTest, AcceptInSelectionModeTakesTheSelectionAndTheToolOffTheStacks) {
  testsupport::LayerNeighbourStandIns standIns;
  open();
  const size_t uiLayers = screen->pushedUILayers().size();
  startFeature();
  settle(0.1);
  tapContextButton(4);
  ASSERT_TRUE(section->isInMaskMode());
  // The tool is accepted without leaving selection mode first, so two pushes have to come off.
  // Popping just one would leave the tool's layer and buttons on a screen with no tool running.
  section->toolbarAccept();
  settle();
  EXPECT_FALSE(KPToolSection::isRunning());
  EXPECT_FALSE(section->isInMaskMode());
  EXPECT_EQ(screen->pushedUILayers().size(), uiLayers);
  EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
}

TEST_F(KovaToolSectionTest, HomeToolsPushTheirBarWithAnEmptySetAndPopItWhenClosed) {
  struct Case {
    const char* name;
    const char* className;
    // A function, because the tools are reached in different ways: two through an item of the
    // chooser and the third straight from the home bar.
    std::function<void(KovaToolSectionTest&)> open;
    const char* title;
  };
  const std::vector<Case> cases{
      {"crop canvas", KPHomeFrontPage::kCropToolName,
       [](KovaToolSectionTest& t) {
         t.openChooser();
         t.tapChooserItem(0, 0);
       },
       "Crop Canvas"},
      {"canvas size", KPHomeFrontPage::kResizeToolName,
       [](KovaToolSectionTest& t) {
         t.openChooser();
         t.tapChooserItem(1, 0);
       },
       "Canvas Size"},
      {"cast shadow", KPHomeFrontPage::kShadowToolName, [](KovaToolSectionTest& t) { t.tapHomeBarItem(1); },
       "Cast Shadow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Made after SetUp() and before open(), so the test tool stands ready under this class name
    // when the tap asks for it.
    testsupport::RegisteredTestTool tool(c.className, false);
    open();
    const size_t uiLayers = screen->pushedUILayers().size();
    c.open(*this);
    ASSERT_TRUE(tool.made);
    EXPECT_EQ(section->homeToolBottomBar(), tool.made);
    EXPECT_EQ(tool.made->title(), c.title);
    EXPECT_EQ(buttonSetIDs().back(), KPToolSection::kHomeToolSetID);
    ASSERT_EQ(screen->pushedUILayers().size(), uiLayers + 1);
    EXPECT_EQ(screen->pushedUILayers().back().bottomBar, tool.made);
    EXPECT_TRUE(tool.made->toolView()->isUserInteractionEnabled()) << "a tool without zoom takes touches";
    EXPECT_TRUE(section->filterView()->disabledDrawLayerBoundary());
    if (std::string(c.name) == "cast shadow") screenshot("tool_section_phone_home_tool");
    // Closing goes through the tool's own bar, as a user would do it, and has to bring back the
    // root buttons and the layer outline.
    tool.made->homeToolToolbarClose();
    settle();
    EXPECT_EQ(screen->pushedUILayers().size(), uiLayers);
    EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
    EXPECT_FALSE(section->filterView()->disabledDrawLayerBoundary());
  }
}

TEST_F(KovaToolSectionTest, CastShadowIsRefusedOnAHiddenLayerAndTheHomeBarLeftUnselected) {
  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kShadowToolName);
  open();
  top->setHidden(true);
  tapHomeBarItem(1);
  // The refusal comes before anything is built: the tool must never have been made, not made and
  // thrown away.
  EXPECT_FALSE(tool.made);
  EXPECT_EQ(toast(), "Current layer is hidden");
  EXPECT_TRUE(section->homeBar()->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(KovaToolSectionTest, BlendTogglesItsPanelAndClearsTheSelectionWhenHiding) {
  open();
  tapHomeBarItem(3);
  ASSERT_TRUE(section->blendSettings());
  EXPECT_TRUE(section->blendSettings()->isShown());
  // The same item opens and closes the panel. Hiding also clears the bar's selection, or the item
  // would look active with nothing open; the third tap shows that the panel can come back.
  tapHomeBarItem(3);
  EXPECT_FALSE(section->blendSettings()->isShown());
  EXPECT_TRUE(section->homeBar()->collectionView()->indexPathsForSelectedItems().empty());
  tapHomeBarItem(3);
  EXPECT_TRUE(section->blendSettings()->isShown());
}

// Escape closes what the home bar opened as a tap beside it does: the tools
// sheet, then the blend panel; with nothing left open it does nothing.
TEST_F(KovaToolSectionTest, EscapeClosesTheToolsSheetAndTheBlendPanel) {
  open();
  const auto nothingSelected = [&] {
    return section->homeBar()->collectionView()->indexPathsForSelectedItems().empty();
  };
  tapHomeBarItem(0);
  // The sheet slides in and out, so each check waits a little longer than the slide. Looking
  // earlier would find the view still attached.
  settle(KPToolChooserVC::kSlideDuration + 0.1);
  const auto sheet = KPToolChooserVC::shared();
  ASSERT_TRUE(sheet && sheet->view()->superview());
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
  settle(KPToolChooserVC::kSlideDuration + 0.1);
  EXPECT_FALSE(sheet->view()->superview());
  EXPECT_TRUE(nothingSelected());

  tapHomeBarItem(3);
  settle(0.6);
  ASSERT_TRUE(section->blendSettings()->isShown());
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
  settle(0.6);
  EXPECT_FALSE(section->blendSettings()->isShown());
  EXPECT_FALSE(section->blendSettings()->view()->superview());
  EXPECT_TRUE(nothingSelected());
  // The key's return value tells whether anything took it. With sheet and panel closed nobody
  // does, and the layers are unchanged.
  EXPECT_FALSE(driver->pressKey(plat::ui::Key::Escape));
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

TEST_F(KovaToolSectionTest, FilterOnTheHomeBarOpensTheFilterSectionAndClosesIt) {
  // The filter section has to be installed before the home bar item can open it.
  KPFilterSection::install();
  open();
  tapHomeBarItem(2);
  settle(0.5);
  const auto shown = screen->currentSection();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->sectionType(), KPSectionType::filter);
  EXPECT_EQ(buttonSetIDs().back(), KPKovaViewController::filterContextButtonSetID);
  EXPECT_TRUE(section->homeBar()->collectionView()->indexPathsForSelectedItems().empty());
  // The same command that opened the section closes it again, and the tool section becomes current
  // with the root buttons.
  section->mainBottomBarFilter();
  settle(0.5);
  EXPECT_EQ(screen->currentSection(), section);
  EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
}

TEST_F(KovaToolSectionTest, ACanvasTapHitTestsAwayFromTheMainThreadAndAppliesOnIt) {
  open();
  auto& stack = layers();
  const auto data = oZAppData::getAppData();
  ASSERT_EQ(stack.currentLayerIndex(), 1);
  // Turns a fraction of the canvas into a window point through the image's rectangle, so the taps
  // hit the same spot whatever the screen size or zoom.
  const auto inWindow = [&](double fx, double fy) {
    const plat::Rect rect = screen->imageView()->getImageRect();
    return screen->imageView()->convertPointToView(
        {rect.origin.x + fx * rect.size.width, rect.origin.y + fy * rect.size.height}, nullptr);
  };
  const auto tapAtCanvas = [&](double fx, double fy) {
    const plat::ui::TouchList touches{std::make_shared<plat::ui::Touch>(inWindow(fx, fy), 0.0)};
    // Remembered before the tap and compared once the hit test is done but the main thread has not
    // run: the answer must not have been applied from the background queue.
    const int index = stack.currentLayerIndex();
    const bool outline = data->displayLayerBorundary();
    section->filterViewTappedWithEvent(touches, plat::ui::Event(0.0, touches));
    // The hit test has answered; the answer waits for the main thread.
    section->backgroundQueue().sync([] {});
    EXPECT_EQ(stack.currentLayerIndex(), index);
    EXPECT_EQ(data->displayLayerBorundary(), outline);
    settle(0.3);
  };
  data->setDisplayLayerBorundary(false);
  tapAtCanvas(0.5, 0.5);
  EXPECT_TRUE(data->displayLayerBorundary()) << "the current layer toggles its outline";
  tapAtCanvas(0.5, 0.5);
  EXPECT_FALSE(data->displayLayerBorundary());
  // 0.1 of 64 is x = 6.4, left of the upper layer, which begins at 16, so the tap falls through to
  // the bottom layer. The centre, x = 32, lies on the upper one.
  tapAtCanvas(0.1, 0.5);
  EXPECT_EQ(stack.currentLayerIndex(), 0);
  EXPECT_TRUE(data->displayLayerBorundary()) << "another layer is selected with its outline";

  // A finger on the canvas takes the same path through the gesture layer.
  driver->tap(inWindow(0.5, 0.5));
  // Settles twice around the queue: first so the gesture is recognised and the hit test queued,
  // then, once the queue is empty, so the answer is applied on the main thread.
  settle(0.3);
  section->backgroundQueue().sync([] {});
  settle(0.3);
  EXPECT_EQ(stack.currentLayerIndex(), 1);
  EXPECT_TRUE(data->displayLayerBorundary());
}

TEST_F(KovaToolSectionTest, ScreenshotsOfHomeChooserRunningToolSelectionAndHomeToolOnPhoneAndTablet) {
  struct Device {
    const char* name;
    plat::Size size;
    plat::InterfaceIdiom idiom;
  };
  for (const Device d : {Device{"phone", kPhone, plat::InterfaceIdiom::Phone},
                         Device{"tablet", kTablet, plat::InterfaceIdiom::Tablet}}) {
    SCOPED_TRACE(d.name);
    TearDown();
    SetUp();
    testsupport::LayerNeighbourStandIns standIns;
    testsupport::RegisteredTestTool tool(KPHomeFrontPage::kShadowToolName);
    open(d.size, d.idiom);
    const std::string prefix = std::string("tool_section_") + d.name + "_";
    screenshot(prefix + "home");
    openChooser();
    screenshot(prefix + "chooser");
    tapChooserItem(0, 1);
    ASSERT_TRUE(KPToolSection::isRunning());
    screenshot(prefix + "running");
    tapContextButton(4);
    screenshot(prefix + "selection");
    // The selection is left before the tool is cancelled, and both before the home tool opens, so
    // each screenshot shows one state only.
    section->selectionBottombarCancel();
    settle();
    section->toolbarCancel();
    settle();
    tapHomeBarItem(1);
    ASSERT_TRUE(tool.made);
    screenshot(prefix + "home_tool");
    tool.made->homeToolToolbarClose();
    settle();
  }
}

// The running feature's panel carries its own apply and cancel; they end
// the tool as the toolbar's accept and cancel do.
TEST_F(KovaToolSectionTest, ThePanelsOwnApplyAndCancelEndTheToolAsTheToolbarDoes) {
  for (const bool apply : {true, false}) {
    SCOPED_TRACE(apply ? "apply" : "cancel");
    TearDown();
    SetUp();
    open();
    const auto before = testsupport::pixelsOf(top->image());
    const size_t steps = historyCount();
    startFeature();
    view->pushParams(plat::Value::dictionary());
    // Empties the parameter queue first: apply is expected to end the tool, and an accept is
    // turned down while dictionaries wait.
    settle(0.1);
    ASSERT_TRUE(KPToolSection::isRunning());
    const auto panel = std::dynamic_pointer_cast<KPToolSettings>(screen->pushedUILayers().back().bottomBar);
    ASSERT_TRUE(panel);
    apply ? panel->apply() : panel->cancel();
    settle();
    EXPECT_FALSE(KPToolSection::isRunning());
    EXPECT_EQ(historyCount(), steps + (apply ? 1 : 0));
    // One check for both turns: the pixels equal the old ones exactly when the tool was cancelled.
    EXPECT_EQ(testsupport::pixelsOf(top->image()) == before, !apply);
    EXPECT_EQ(buttonSetIDs(), std::vector<int64_t>{KPKovaViewController::rootContextButtonSetID});
  }
}

// What the section presents with the custom style is the half-screen sheet.
TEST_F(KovaToolSectionTest, AControllerTheSectionPresentsCoversTheLowerThreeFifths) {
  open();
  const auto sheet = plat::ui::ViewController::make<plat::ui::ViewController>();
  // The custom style and the delegate belong together: the style makes the presentation ask the
  // delegate, here the section, for the controller that sets the frame.
  sheet->setModalPresentationStyle(plat::ui::ModalPresentationStyle::Custom);
  sheet->setTransitioningDelegate(
      std::static_pointer_cast<plat::ui::ViewControllerTransitioningDelegate>(section));
  ASSERT_TRUE(screen->presentViewControllerAnimatedCompletion(sheet, true));
  settle(0.5);
  const plat::Rect screenBounds = screen->view()->bounds();
  const plat::Rect frame = sheet->view()->frame();
  EXPECT_NEAR(frame.origin.x, 0, 1e-9);
  // Top and height are taken from the same share and add up to the screen's height, so the sheet
  // always ends at the lower edge.
  EXPECT_NEAR(frame.origin.y, screenBounds.size.height * KPHalfScreenController::kUncoveredShare, 1e-6);
  EXPECT_NEAR(frame.size.width, screenBounds.size.width, 1e-9);
  EXPECT_NEAR(frame.size.height, screenBounds.size.height * (1 - KPHalfScreenController::kUncoveredShare),
              1e-6);
  screen->dismissViewControllerAnimatedCompletion(false);
  // Waits until the sheet is really gone, so that the fixture is not torn down in the middle of a
  // presentation.
  ASSERT_TRUE(runUntil([&] { return !screen->presentedViewController(); }));
}

// An open home tool hides its view while the screen changes size and shows
// it again synchronised with the layer; a quarter turn synchronises it too.
TEST_F(KovaToolSectionTest, AnOpenHomeToolFollowsSizeTransitionsAndTurns) {
  testsupport::RegisteredTestTool tool(KPHomeFrontPage::kShadowToolName, false);
  open();
  tapHomeBarItem(1);
  ASSERT_TRUE(tool.made);
  const auto toolView = tool.made->testView();
  // Opening the tool may already have synchronised it, so the later checks count from here.
  const int syncs = toolView->syncs;

  section->viewWillTransitionTo({844, 390});
  EXPECT_EQ(toolView->alpha(), 0) << "hidden while the size changes";
  section->viewDidTransitionTo({844, 390});
  EXPECT_EQ(toolView->alpha(), 1);
  // Exactly one synchronisation for the whole transition; the turn below must add one more,
  // without hiding the view.
  EXPECT_EQ(toolView->syncs, syncs + 1);

  section->orientationChangedTo(3);
  EXPECT_EQ(toolView->syncs, syncs + 2);
  EXPECT_EQ(toolView->alpha(), 1);
}
