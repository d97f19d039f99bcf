// The classic editor's Tools page driven headless: starting, refusing, the
// parameter hand-off on the virtual clock, applying into the layer (history,
// files, pixels against a CPU reference), cancelling, undo routing, the
// geometry of outline-changing features and the text and shape paths.

#include <gtest/gtest.h>

#include <cmath>

#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "features/KPEditorToolbar.h"
#include "features/KPFeatureApply.h"
#include "features/KPToolSettings.h"
#include "features/ToolsPageFixture.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "support/RecordingItems.h"
#include "support/SaveFailureShown.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZSlider.h"

namespace {

using toolspage::Rgba;

// Builds the CPU reference for the test filter. The vector is taken by value, so the caller's
// pixels stay as they were. Channels 0 and 2 change places and green and alpha stay: {10, 40, 200,
// 255} becomes {200, 40, 10, 255}.
std::vector<Rgba> swapped(std::vector<Rgba> pixels) {
  for (auto& p : pixels) std::swap(p[0], p[2]);
  return pixels;
}

// Counts the channels that are off and reports them once, instead of failing once per pixel. A
// difference of 1 passes as rounding, 2 does not.
void expectPixelsNear(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected) {
  // The sizes must match before the loop, which indexes both vectors by the length of the first. A
  // failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  int off = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    for (int c = 0; c < 4; ++c) off += std::abs(int(actual[i][c]) - int(expected[i][c])) > 1;
  EXPECT_EQ(off, 0) << "channels differing by more than 1";
}

// The current action is held apart from the undo list, so it is added as one more step. With two
// entries in the list and a current action the result is 3; with an empty history it is 0.
size_t historySteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

}  // namespace

TEST_F(ToolsPageTest, StartsAFeatureFromTheStripWithToolbarPanelAndButtons) {
  present();
  startFeature();
  ASSERT_TRUE(page->isRunning());
  EXPECT_EQ(oZAppData::getAppData()->currentFilter(), filter);
  EXPECT_TRUE(page->loopEnabled());
  EXPECT_EQ(page->editName(), record.displayName());
  EXPECT_EQ(page->editorToolbar()->toolNameLabel()->text(), record.displayName());
  // The screen takes the page's toolbar and settings panel as temporary bars while a feature runs.
  // A refused start and a cancel must both leave no temporary top bar behind.
  EXPECT_EQ(screen->tmpTopBar(), page->editorToolbar()->view());
  EXPECT_EQ(screen->tmpBottomBar(), page->toolSettings()->view());
  EXPECT_EQ(screen->scrollView()->targetView(), view);
  EXPECT_FALSE(screen->enableContextMenu());
  EXPECT_TRUE(page->filterView()->disabledDrawLayerBoundary());
  EXPECT_EQ(screen->rowButton(4)->alpha(), 1);  // Mask
  EXPECT_EQ(screen->rightButtonLabel(1)->text(), "Mask");
  EXPECT_EQ(screen->rightButtonLabel(2)->text(), "Compare");
  screenshot("tools_phone_running");

  page->toolbarCancel();
  settle();
  EXPECT_FALSE(page->isRunning());
  // The Tools page is a page with the canvas context menu.
  EXPECT_TRUE(screen->enableContextMenu());
  EXPECT_EQ(screen->rightButtonLabel(1)->text(), "");
  EXPECT_EQ(screen->rightButtonLabel(2)->text(), "");
}

// Runs one refusal per case, each on a fresh session, and checks that nothing of the feature is
// left: no filter, no tool view, no temporary bar and no history step. Both the toast and the
// later reselection depend on virtual time, so the clock is moved in two small steps.
TEST_F(ToolsPageTest, RefusesToStartWithAToastAndReselectsTheCategory) {
  struct Case {
    const char* name;
    std::function<void(ToolsPageTest&)> arrange;
    const char* toast;  // empty: refused without one
  };
  const std::vector<Case> cases{
      {"hidden", [](ToolsPageTest& t) { t.top->setHidden(true); }, "Current layer is hidden"},
      {"adjustment",
       [](ToolsPageTest&) {
         // The adjustment layer has to become the current one, because the refusal looks at the
         // current layer. addLayer returns the index that is passed straight on to
         // setCurrentLayerIndex.
         auto& stack = *oZAppData::getAppData()->getLayerStack();
         auto adjustment = KPLayer::initWithAdjustmentTypeBaseSize(1, stack.baseSize());
         ASSERT_TRUE(adjustment);
         stack.setCurrentLayerIndex(stack.addLayer(adjustment));
       },
       "Current layer is adjustment"},
      {"opaque layer, mask needed", [](ToolsPageTest& t) { t.configure = [](auto& f) { f.mask = true; }; },
       "Current layer has no mask"},
      {"no layer",
       [](ToolsPageTest&) {
         // Removing index 0 moves the remaining layers down, so the loop empties the stack
         // whatever its size.
         auto& stack = *oZAppData::getAppData()->getLayerStack();
         while (stack.numberOfLayers() > 0) stack.removeLayer(0);
         // With the stack empty no index is valid, so the selection is set to -1 for no current
         // layer.
         stack.setCurrentLayerIndex(-1);
       },
       "No image loaded"},
      {"classes not registered",
       [](ToolsPageTest& t) { oZFeatureClassRegistry::unregister(t.record.view()); }, ""},
  };
  // The framework calls SetUp and TearDown once per test, not once per case, so the loop does it
  // by hand. TearDown comes first because the framework, or the round before, has already set up
  // the state, and the framework's own TearDown closes the last round.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    present();
    expandCategory(0);
    // The arrangement comes after present() and the expansion: it needs the layers and the
    // registered record that present() creates, and the feature cell must already be in the strip
    // to be tapped.
    c.arrange(*this);
    // Puts a known text in the toast, so that a refusal without a message can be told from one
    // with a message.
    oZInfoView::showMessageInternal("before");
    const size_t steps = historySteps();
    const auto strip = page->toolsStrip()->collectionView();
    driver->tapView(*strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(1, 0)));
    // Stops after 0.1 s, before the strip reselects its category; the reselection is checked after
    // a further 0.15 s, 0.25 s after the tap.
    driver->advance(0.1);
    EXPECT_FALSE(page->isRunning());
    EXPECT_FALSE(oZAppData::getAppData()->currentFilter());
    EXPECT_FALSE(page->toolView());
    EXPECT_FALSE(screen->tmpTopBar());
    // An empty expected text has the terminator as its first character, so the condition is false
    // and the toast must still read "before".
    EXPECT_EQ(toast(), *c.toast ? c.toast : "before");
    // The feature cell holds the selection until the strip reselects its category.
    driver->advance(0.15);
    // The tap selected item 1, the feature cell. After the delay item 0, the category cell, must
    // be the only selection again.
    EXPECT_EQ(strip->indexPathsForSelectedItems(),
              std::vector<plat::ui::IndexPath>{plat::ui::IndexPath::forItemInSection(0, 0)});
    // Accepting with no feature running must be harmless: the step count has to equal the one
    // taken before the tap.
    page->toolbarAccept();
    EXPECT_EQ(historySteps(), steps);
  }
}

TEST_F(ToolsPageTest, ALayerWithOnePixelBelowTheMaskLimitStartsAMaskFeature) {
  present();
  configure = [](auto& f) { f.mask = true; };
  // The fixture's gradient has alpha 255 in all its pixels, which the refusal test treats as
  // having no mask. The image is replaced before the start, since the mask is judged when the
  // feature starts.
  top->image()->copyImageWaitUntilCompleted(toolspage::paintedImage(32, 24,
                                                                    [](int x, int y) {
                                                                      Rgba p = toolspage::gradient(x, y);
                                                                      // One pixel out of 32 x 24 = 768 gets alpha 253, and
                                                                      // that alone must be enough for the layer to count
                                                                      // as masked.
                                                                      if (x == 5 && y == 7) p[3] = 253;
                                                                      return p;
                                                                    }),
                                            true);
  startFeature();
  EXPECT_TRUE(page->isRunning());
}

TEST_F(ToolsPageTest, ASliderDragReachesTheFilterOnTheVirtualClock) {
  present();
  // The rate must agree with the 30 passed to the helper below, and must be set before
  // startFeature() so that the filter is created with it.
  configure = [](auto& f) { f.fps = 30; };
  startFeature();
  settle(0.2);
  testsupport::expectSliderDragReachesFilter(*driver, *page->toolSettings()->sliderView(), *filter, *view,
                                             30);
}

TEST_F(ToolsPageTest, ADictionaryWithinTheFrameIntervalReachesTheFilterWithoutARender) {
  present();
  startFeature();
  settle(0.2);
  // Stops the page's own timer, so that parameters move only when the test calls
  // paramsProcessLoop(). Otherwise advancing the clock could drain the queue before the test looks
  // at it.
  page->paramPickTimer()->invalidate();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  // The paramID marks each dictionary, so the last one received shows which push got through.
  const auto push = [&](int64_t id, bool must) {
    view->pushParams(plat::Value::dictionary({{"paramID", id}, {"mustRender", must}}));
  };
  // This first rendered pass fixes the moment from which the frame interval of the next push is
  // measured.
  push(100, true);
  page->paramsProcessLoop();
  // Clears the request left by the first pass; only then does the flag tell whether the second
  // pass asks for a render.
  geometry->setNeedsRender(false);
  // Only 10 ms pass, which is still inside the frame interval. Dictionary 101 must therefore reach
  // the filter without asking for a render.
  clock_->advance(0.010);
  push(101, false);
  page->paramsProcessLoop();
  EXPECT_EQ(filter->received.back().paramID, 101);
  EXPECT_FALSE(geometry->needsRender());
  // No time passes before this pass either, so only mustRender can explain the render request: it
  // overrides the interval.
  push(102, true);
  page->paramsProcessLoop();
  EXPECT_EQ(filter->received.back().paramID, 102);
  EXPECT_TRUE(geometry->needsRender());
}

TEST_F(ToolsPageTest, ApplyWritesTheLayerAsOneStepThatUndoesAndRedoes) {
  present();
  const auto before = toolspage::pixelsOf(top->image());
  const auto placement = top->blendInfo();
  const int sequence = top->editSequence();
  // The write path is noted before the apply. It must differ afterwards, so that the new pixels do
  // not overwrite the file of the earlier version.
  const auto oldImageFile = top->getImagePathForWrite();
  startFeature();
  const size_t steps = historySteps();

  // Not while dictionaries wait.
  view->pushParams(plat::Value::dictionary());
  // Accepting now must leave the feature running, because a pushed dictionary has not reached the
  // filter yet. The 0.1 s that follow let the parameter loop empty the queue, and the second
  // accept goes through.
  page->toolbarAccept();
  EXPECT_TRUE(page->isRunning());
  settle(0.1);

  page->toolbarAccept();
  settle();
  EXPECT_FALSE(page->isRunning());
  EXPECT_FALSE(oZAppData::getAppData()->currentFilter());
  EXPECT_EQ(historySteps(), steps + 1);
  const auto action =
      std::dynamic_pointer_cast<KPActionImageEditFilter>(oZAppData::getAppData()->history()->currentAction());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionName(), record.displayName());
  // One apply raises the sequence by exactly one, together with the change of file path checked
  // next.
  EXPECT_EQ(top->editSequence(), sequence + 1);
  const auto newImageFile = top->getImagePathForWrite();
  EXPECT_NE(newImageFile, oldImageFile);
  EXPECT_FALSE(std::filesystem::exists(top->getMaskPathForWrite()))
      << "a filter that keeps alpha writes no mask";
  expectPixelsNear(toolspage::pixelsOf(top->image()), swapped(before));
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(top->blendInfo(), placement));
}

TEST_F(ToolsPageTest, ApplyOfAnAlphaFilterWritesTheMaskAndResetsTheMaskHistory) {
  present();
  // Marks the filter as one that changes alpha. That makes the apply write a mask file, which the
  // colour-only apply in the test above must not do.
  configure = [](auto& f) { f.alpha = true; };
  startFeature();
  // Gives the parameter loop time to hand over what waits, since an accept with dictionaries still
  // waiting leaves the feature running.
  settle(0.1);
  page->toolbarAccept();
  settle();
  EXPECT_TRUE(std::filesystem::exists(top->getMaskPathForWrite()));
  EXPECT_TRUE(top->shadowSourceModified());
}

TEST_F(ToolsPageTest, CancelLeavesLayerFilesAndHistoryAsTheyWere) {
  present();
  const auto before = toolspage::pixelsOf(top->image());
  // The snapshot maps file names to sizes, so an added, missing or resized file shows up as a
  // difference. The layer's pixels are compared separately.
  const auto files = toolspage::sessionFiles();
  const size_t steps = historySteps();
  startFeature();
  settle(0.1);
  page->toolbarCancel();
  settle();
  EXPECT_FALSE(page->isRunning());
  EXPECT_FALSE(page->toolSettings());
  EXPECT_FALSE(screen->tmpTopBar());
  EXPECT_EQ(historySteps(), steps);
  EXPECT_EQ(toolspage::sessionFiles(), files);
  expectPixelsNear(toolspage::pixelsOf(top->image()), before);
}

TEST_F(ToolsPageTest, UndoGoesToTheToolViewWhileRunningAndToTheSelectionInMaskMode) {
  // Declared before present() and alive for the whole test, so the selection view created on
  // entering mask mode is the recording one.
  testsupport::LayerNeighbourStandIns standIns;
  present();
  startFeature();
  const size_t steps = historySteps();
  page->undo();
  page->redo();
  EXPECT_EQ(view->calls, (std::vector<std::string>{"undo", "redo"}));
  EXPECT_EQ(historySteps(), steps);

  // The first tap on this button enters mask mode. From here undo and redo must go to the
  // selection view, and the tool view may record nothing but maskStart.
  page->rightButton2Tapped();
  settle();
  EXPECT_TRUE(page->isInMaskMode());
  ASSERT_TRUE(standIns.selectionView);
  screenshot("tools_phone_mask_mode");
  page->undo();
  page->redo();
  EXPECT_EQ(standIns.selectionView->calls, (std::vector<std::string>{"undo", "redo"}));
  EXPECT_EQ(view->calls, (std::vector<std::string>{"undo", "redo", "maskStart"}));
  // A second tap switches between painting and erasing.
  page->rightButton2Tapped();
  EXPECT_EQ(screen->rightButtonLabel(1)->text(), "Erase");
  // Removing the mask view ends mask mode without ending the feature: the tool view is told
  // maskDone and becomes the scroll view's target again.
  page->maskViewRemoved();
  EXPECT_FALSE(page->isInMaskMode());
  EXPECT_EQ(view->calls.back(), "maskDone");
  EXPECT_EQ(screen->scrollView()->targetView(), view);
}

TEST_F(ToolsPageTest, TheClassicEditionSwitchesForegroundAndBackground) {
  // The identifier is set before present(), so the screen and the page are built as the classic
  // edition.
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  present();
  page->setupButtons();
  const auto stack = oZAppData::getAppData()->getLayerStack();
  ASSERT_EQ(stack->currentLayerIndex(), 1);
  EXPECT_EQ(screen->rightButtonLabel(0)->text(), "Foreground");
  // With two layers the current index is 1, shown as Foreground. The tap moves it to 0 and the
  // label and the toast follow.
  page->rightButton1Tapped();
  settle(0.1);
  EXPECT_EQ(stack->currentLayerIndex(), 0);
  EXPECT_EQ(screen->rightButtonLabel(0)->text(), "Background");
  EXPECT_EQ(toast(), "Background selected");
}

TEST_F(ToolsPageTest, ATapSelectsTheTopmostLayerUnderItAndTogglesTheBoundaryOfTheCurrentOne) {
  present();
  const auto data = oZAppData::getAppData();
  const auto stack = data->getLayerStack();
  ASSERT_EQ(stack->currentLayerIndex(), 1);
  const auto imageView = screen->imageView();
  const plat::Rect rect = imageView->getImageRect();
  // Takes the position as fractions of the image rectangle, so the points below do not depend on
  // the screen size. The result is converted to window coordinates, which the driver's tap
  // expects.
  const auto tapAt = [&](double x, double y) {
    const plat::Point local{rect.origin.x + x * rect.size.width, rect.origin.y + y * rect.size.height};
    driver->tap(imageView->convertPointToView(local, nullptr));
    // The tap fires after its delay; the hit test then runs on the
    // background queue and answers on the main one.
    settle(0.3);
    // The empty block returns only after the hit test queued before it has run. Moving the virtual
    // clock alone would not wait for that work; the second settle then delivers its answer on the
    // main queue.
    data->backgroundQueue().sync([] {});
    settle(0.3);
  };
  // The bottom layer fills the canvas's width in a band across its middle;
  // the top layer lies over the band's centre.
  const plat::Point bottomOnly{0.08, 0.5};
  const plat::Point both{0.5, 0.5};
  // The top layer has scale 0.5 and offset 0.25 and so spans 0.25 to 0.75 both ways. An x of 0.08
  // misses it on the left, and a y of 0.2 misses it above.
  const plat::Point neither{0.5, 0.2};
  tapAt(bottomOnly.x, bottomOnly.y);
  EXPECT_EQ(stack->currentLayerIndex(), 0);
  EXPECT_TRUE(data->displayLayerBorundary());
  tapAt(bottomOnly.x, bottomOnly.y);
  EXPECT_EQ(stack->currentLayerIndex(), 0);
  EXPECT_FALSE(data->displayLayerBorundary()) << "a tap on the current layer toggles its boundary";
  tapAt(both.x, both.y);
  EXPECT_EQ(stack->currentLayerIndex(), 1);
  EXPECT_TRUE(data->displayLayerBorundary());
  // A miss must not clear the selection: the index stays 1 and only the boundary goes.
  tapAt(neither.x, neither.y);
  EXPECT_EQ(stack->currentLayerIndex(), 1);
  EXPECT_FALSE(data->displayLayerBorundary()) << "a tap beside every layer hides the boundary";
}

TEST(ToolsPageGeometry, TheFourOperationsOnWorkedNumbers) {
  const plat::Size canvas{200, 100};
  const plat::Rect r{20, 10, 100, 50};
  oZBlendInfo base = oZBlendInfoMakeDefault();
  base.alpha = 0.5f;
  base.angle = 0.3f;
  base.blendMode = 3;
  // The container's origin (7, 9) does not enter the result; only its size does. The offset is the
  // gap that remains beyond the far edge, 200 - 20 - 100 = 80, divided by 200. The angle is reset,
  // while alpha and blend mode carry over.
  const auto placed = KPFeatureApply::blendInfoForRectInRect(base, r, {7, 9, 200, 100});
  EXPECT_DOUBLE_EQ(placed.scale.width, 0.5);
  EXPECT_DOUBLE_EQ(placed.scale.height, 0.5);
  EXPECT_DOUBLE_EQ(placed.offset.x, 0.4);  // (200 - 20 - 100) / 200
  EXPECT_DOUBLE_EQ(placed.offset.y, 0.4);  // (100 - 10 - 50) / 100
  EXPECT_EQ(placed.angle, 0);
  EXPECT_EQ(placed.alpha, 0.5f);
  EXPECT_EQ(placed.blendMode, 3);

  // Divides position and size by the canvas: 20 / 200 = 0.1 and 100 / 200 = 0.5 across, 10 / 100 =
  // 0.1 and 50 / 100 = 0.5 down.
  const auto n = KPFeatureApply::normalizeRectWithSize(r, canvas);
  EXPECT_DOUBLE_EQ(n.origin.x, 0.1);
  EXPECT_DOUBLE_EQ(n.origin.y, 0.1);
  EXPECT_DOUBLE_EQ(n.size.width, 0.5);
  EXPECT_DOUBLE_EQ(n.size.height, 0.5);

  oZBlendInfo p = base;
  p.scale = {0.8, 0.6};
  p.offset = {0.1, 0.2};
  // Takes the crop in normalized form, so n is passed and not r. The layer keeps its place while
  // the canvas shrinks to the crop: the scale grows to 1.6 by 1.2 and the offset becomes -0.6 and
  // -0.4. Unlike the placement above, the angle is kept.
  const auto q = KPFeatureApply::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(canvas, p, n);
  // m = (200 - 20 - 100, 100 - 10 - 50) = (80, 40).
  EXPECT_NEAR(q.scale.width, 200 * 0.8 / 100, 1e-9);
  EXPECT_NEAR(q.scale.height, 100 * 0.6 / 50, 1e-9);
  EXPECT_NEAR(q.offset.x, (200 * 0.1 - 80) / 100, 1e-6);
  EXPECT_NEAR(q.offset.y, (100 * 0.2 - 40) / 50, 1e-6);
  EXPECT_EQ(q.angle, 0.3f);
  EXPECT_EQ(q.alpha, 0.5f);
}

TEST(ToolsPageGeometry, AnOutlineOfOneRowOrColumnStaysAtLeastOnePreviewPixel) {
  // Canvas 2048 × 1024 previews at 1024 × 512: one preview pixel is 2 canvas
  // pixels. Canvas 64 × 48 previews at 1024 × 768: a preview pixel is 1/16
  // canvas pixel, and the outline keeps one canvas pixel.
  const plat::Size large{2048, 1024};
  const plat::Size largePreview{1024, 512};
  const plat::Size small{64, 48};
  const plat::Size smallPreview{1024, 768};
  // Both rectangles are in canvas pixels: in is the outline as measured, out the outline after it
  // has been widened.
  struct Case {
    plat::Size canvas;
    plat::Size preview;
    plat::Rect in;
    plat::Rect out;
  };
  const std::vector<Case> cases{
      {large, largePreview, {100, 50, 0, 300}, {100, 50, 2, 300}},  // one column
      {large, largePreview, {100, 50, 300, 0}, {100, 50, 300, 2}},  // one row
      {large,
       largePreview,
       {2048, 1024, 0, 0},
       {2046, 1022, 2, 2}},  // a point at the far corner stays inside
      {large, largePreview, {100, 50, 300, 200}, {100, 50, 300, 200}},  // already wide enough
      {small, smallPreview, {10, 5, 0, 20}, {10, 5, 1, 20}},
      {small, smallPreview, {10, 5, 20, 0.0625}, {10, 5, 20, 1}},
      {small, smallPreview, {64, 48, 0, 0}, {63, 47, 1, 1}},
  };
  for (const auto& c : cases) {
    // The minimum is the larger of one preview pixel and one canvas pixel: 2 on the large canvas,
    // 1 on the small one, where a preview pixel is only 0.0625. At the far edge the origin moves
    // back instead, from 2048 to 2046, so the widened outline stays on the canvas.
    const auto r = KPFeatureApply::atLeastOnePreviewPixel(c.in, c.canvas, c.preview);
    EXPECT_EQ(r.origin.x, c.out.origin.x);
    EXPECT_EQ(r.origin.y, c.out.origin.y);
    EXPECT_EQ(r.size.width, c.out.size.width);
    EXPECT_EQ(r.size.height, c.out.size.height);
    // The crop computation divides by the outline's width and height. An outline of zero width
    // would give an infinite or undefined placement, which is why the widening has to come first.
    const auto q = KPFeatureApply::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(
        c.canvas, oZBlendInfoMakeDefault(), KPFeatureApply::normalizeRectWithSize(r, c.canvas));
    EXPECT_TRUE(std::isfinite(q.scale.width) && std::isfinite(q.scale.height) && std::isfinite(q.offset.x) &&
                std::isfinite(q.offset.y));
  }
}

TEST(ToolsPageGeometry, TheNewImageKeepsTheLongerSideAndEverySideAtLeastOnePixel) {
  struct Case {
    double longSide;
    // Width divided by height. Above 1 the width gets the long side, below 1 the height does: 40
    // at 32 / 48 gives a height of 40 and a width of 26.67, rounded to 27.
    double aspect;
    plat::Size size;
  };
  const std::vector<Case> cases{
      {40, 32.0 / 48.0, {27, 40}},                       // the left half of a 64 x 48 canvas
      {40, 2, {40, 20}},           {64, 1024, {64, 1}},  // one row: 64 / 1024 rounds to 0
      {64, 1.0 / 1024, {1, 64}},                         // one column
      {64, 1, {64, 64}},
  };
  for (const auto& c : cases) {
    const plat::Size size = KPFeatureApply::targetSizeForAspect(c.longSide, c.aspect);
    EXPECT_EQ(size.width, c.size.width) << c.aspect;
    EXPECT_EQ(size.height, c.size.height) << c.aspect;
  }
}

TEST_F(ToolsPageTest, AGeometryFilterPlacesTheLayerOnItsNewOutline) {
  present();
  configure = [](auto& f) { f.geometry = true; };
  startFeature();
  settle(0.1);
  page->toolbarAccept();
  settle();
  // The top layer covers the middle half of the canvas; its outline is kept.
  const auto& placed = top->blendInfo();
  EXPECT_NEAR(placed.scale.width, 0.5, 0.02);
  EXPECT_NEAR(placed.scale.height, 0.5, 0.02);
  EXPECT_NEAR(placed.offset.x, 0.25, 0.02);
  EXPECT_NEAR(placed.offset.y, 0.25, 0.02);
  // The outline keeps its 32 to 24 shape, so the width remains the longer side and stays at 32.
  EXPECT_EQ(top->image()->size().width, 32);
}

TEST_F(ToolsPageTest, TheTextPathDrawsTheEditedItemsIntoTheLayerAsOneTextStep) {
  testsupport::RecordingItems items;
  present();
  // Set before the start, so that the tool view comes up as a text view already holding both
  // items. They differ in place and colour, which lets the calls below be told apart.
  configureView = [](auto& v) {
    v.text = true;
    v.items = {testsupport::RecordingItems::item(2, 3, 255, 0, 0),
               testsupport::RecordingItems::item(10, 4, 0, 255, 0)};
  };
  const auto file = top->getImagePathForRead();
  const int sequence = top->editSequence();
  startFeature();
  settle(0.1);
  page->toolbarAccept();
  settle();
  ASSERT_EQ(items.calls.size(), 2U);
  EXPECT_EQ(items.calls[0].kind, "text");
  EXPECT_TRUE(items.calls[0].onBuffer);
  EXPECT_EQ(items.calls[1].item, testsupport::RecordingItems::item(10, 4, 0, 255, 0));
  EXPECT_EQ(oZAppData::getAppData()->history()->currentAction()->actionType(), KPAction::kTextEdit);
  ASSERT_TRUE(top->textData());
  EXPECT_EQ(top->textData()->size(), 2U);
  // Unlike a filter apply, the text path leaves the sequence and the image path alone. The change
  // is carried by the stored text list and a text step in the history.
  EXPECT_EQ(top->editSequence(), sequence);
  EXPECT_EQ(top->getImagePathForRead(), file);
  // The flipped context draws in image rows: an item at y lands on row y.
  const auto pixels = toolspage::pixelsOf(top->image());
  // Pixels are stored row by row, 32 to a row, so the item at x 2, y 3 is at index 98. The
  // gradient there has red 16 and blue 195, so 255 and 0 can only come from the drawn item.
  const Rgba red = pixels[static_cast<size_t>(3 * 32 + 2)];
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[2], 0);
}

// The restore reads the stored image file.
TEST_F(ToolsPageTest, CancellingAShapeEditRestoresTheStoredPixelsAndRedrawsTheStoredShapes) {
  testsupport::RecordingItems items;
  present();
  top->setShapeData(plat::Value::array({testsupport::RecordingItems::item(4, 4, 0, 0, 255)}));
  // Read before the feature starts, as the reference for what the cancel has to bring back.
  const auto stored = testsupport::storedPixelsOf(*top);
  // The edited shape differs from the stored one in place and colour, so a cancel that drew the
  // edited list would be noticed.
  configureView = [](auto& v) {
    v.shape = true;
    v.items = {testsupport::RecordingItems::item(8, 8, 255, 0, 0)};
  };
  startFeature();
  // The live preview painted the layer meanwhile.
  top->image()->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 0x7);
  settle(0.1);
  const size_t steps = historySteps();
  page->toolbarCancel();
  settle();
  EXPECT_EQ(historySteps(), steps);
  // Exactly one draw is allowed, that of the stored shape at (4, 4). The edited one at (8, 8) must
  // not be drawn.
  ASSERT_EQ(items.calls.size(), 1U);
  EXPECT_EQ(items.calls[0].kind, "shape");
  EXPECT_EQ(items.calls[0].item, testsupport::RecordingItems::item(4, 4, 0, 0, 255));
  auto expected = stored;
  // An item covers 2 x 2 pixels, here columns and rows 4 and 5, which are indices 132, 133, 164
  // and 165. The remaining pixels must equal the stored ones exactly.
  for (int y = 4; y <= 5; ++y)
    for (int x = 4; x <= 5; ++x) expected[static_cast<size_t>(y * 32 + x)] = {0, 0, 255, 255};
  EXPECT_EQ(toolspage::pixelsOf(top->image()), expected);
}

TEST_F(ToolsPageTest, ScreenshotsOfTheIdlePageRunningFeatureAndMaskMode) {
  testsupport::LayerNeighbourStandIns standIns;
  for (const auto& [size, idiom, name] : {std::tuple{kPhone, plat::InterfaceIdiom::Phone, "phone"},
                                          std::tuple{kTablet, plat::InterfaceIdiom::Tablet, "tablet"}}) {
    TearDown();
    SetUp();
    present(size, idiom);
    expandCategory(0);
    screenshot(std::string("tools_") + name + "_idle_expanded");
    const auto strip = page->toolsStrip()->collectionView();
    driver->tapView(*strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(1, 0)));
    settle();
    ASSERT_TRUE(page->isRunning());
    screenshot(std::string("tools_") + name + "_running");
    page->rightButton2Tapped();
    settle();
    screenshot(std::string("tools_") + name + "_mask");
    // Leaves the selection tools before the feature beneath them is cancelled.
    screen->hideSelectionTools();
    settle();
    page->toolbarCancel();
    settle();
  }
}

TEST_F(ToolsPageTest, ApplyWritesTheNewImageFileAndUndoRedoSwapsIt) {
  present();
  // Taken from the layer's file and not from the screen, so the comparisons after undo and redo
  // can be exact, without the rounding tolerance.
  const auto storedBefore = testsupport::storedPixelsOf(*top);
  startFeature();
  settle(0.1);
  page->toolbarAccept();
  settle();
  EXPECT_TRUE(std::filesystem::exists(top->getImagePathForWrite()));
  const auto storedApplied = testsupport::storedPixelsOf(*top);
  EXPECT_NE(storedApplied, storedBefore);
  // Undo goes to the document history while no feature runs.
  page->undo();
  settle();
  // The layer is fetched from the app data again instead of using top, so the check holds
  // whichever layer object the stack has after the undo.
  EXPECT_EQ(toolspage::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedBefore);
  page->redo();
  settle();
  EXPECT_EQ(toolspage::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedApplied);
}

// A filter bakes the layer's texts and shapes into the pixels: both lists
// go, so no reload draws them twice; undo brings them back.
TEST_F(ToolsPageTest, AFilterApplyDropsTheTextsAndShapesItBakedAndUndoBringsThemBack) {
  present();
  top->setShapeData(plat::Value::array({plat::Value::dictionary({{"shapeID", 6}})}));
  top->setTextData(plat::Value::array({plat::Value::dictionary({{"text", "kept"}})}));
  // The lists were set after the layer had been written, so its attributes are written again
  // before the feature starts.
  top->serializeAttributes();
  startFeature();
  settle(0.1);
  page->toolbarAccept();
  settle();
  EXPECT_FALSE(top->shapeData());
  EXPECT_FALSE(top->textData());
  page->undo();
  settle();
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  ASSERT_TRUE(layer->shapeData());
  EXPECT_EQ(layer->shapeData()->size(), 1U);
  ASSERT_TRUE(layer->textData());
  EXPECT_EQ(layer->textData()->size(), 1U);
}

// No apply leaves a layer without its files: the session reopened from its
// folder reads every layer back as it was stored, the applied layer with the
// applied pixels, and the apply still undoes.
TEST_F(ToolsPageTest, AfterEachKindOfApplyTheReopenedSessionReadsEveryLayerFromItsFiles) {
  const std::vector<std::pair<std::string, std::function<void(toolspage::SwapFilter&)>>> kinds{
      {"colour", [](auto&) {}},
      {"alpha", [](auto& f) { f.alpha = true; }},
      {"geometry", [](auto& f) { f.geometry = true; }},
  };
  // Each kind needs its own session, because the step and the files of one apply would otherwise
  // be part of the next comparison.
  for (const auto& [kind, configuration] : kinds) {
    SCOPED_TRACE(kind);
    TearDown();
    SetUp();
    present();
    const auto storedBefore = testsupport::storedPixelsOf(*top);
    // TearDown clears configure, so it has to be set again in each round, after present() and
    // before the feature starts.
    configure = configuration;
    startFeature();
    settle(0.1);
    page->toolbarAccept();
    settle();
    ASSERT_FALSE(page->isRunning());
    EXPECT_TRUE(std::filesystem::exists(top->getImagePathForWrite())) << "the applied version's colour file";
    // Holds copies of the pixels, because the layers they come from do not outlive the reopening.
    std::vector<std::vector<Rgba>> stored;
    const auto& stack = *oZAppData::getAppData()->getLayerStack();
    for (int index = 0; index < stack.numberOfLayers(); ++index)
      stored.push_back(testsupport::storedPixelsOf(*stack.layerAtIndex(index)));
    // The applied layer is the top one and therefore the last in the list. Without this check an
    // apply that stored nothing would pass the comparison below.
    ASSERT_NE(stored.back(), storedBefore) << "the apply changed the stored layer";

    reopenLastSession();
    // reopenLastSession() releases the shared app data, so the earlier stack reference must not be
    // used from here on and the stack is fetched anew.
    const auto& reopened = *oZAppData::getAppData()->getLayerStack();
    ASSERT_EQ(reopened.numberOfLayers(), int(stored.size()));
    for (int index = 0; index < reopened.numberOfLayers(); ++index)
      EXPECT_EQ(toolspage::pixelsOf(reopened.layerAtIndex(index)->image()), stored[size_t(index)])
          << "layer " << index;
    // reopenLastSession() does not check the page it finds, so a missing one must stop the test
    // before undo is called on it.
    ASSERT_TRUE(page);
    page->undo();
    settle();
    EXPECT_EQ(toolspage::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedBefore);
  }
}

// On a full disk the applied pixels cannot be written: the apply is taken
// back on screen, no step is recorded, the user is told why, and the session
// reopens with the layer as its files hold it.
TEST_F(ToolsPageTest, AnApplyWhoseFilesCannotBeWrittenIsTakenBackAndTheUserTold) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "alpha" : "colour");
    TearDown();
    SetUp();
    present();
    const auto storedBefore = testsupport::storedPixelsOf(*top);
    const int sequence = top->editSequence();
    // Captures the flag by value, because configure is a member of the fixture and outlives the
    // loop variable.
    configure = [alpha](auto& f) { f.alpha = alpha; };
    startFeature();
    settle(0.1);
    const size_t steps = historySteps();
    // The fault covers the accept call alone, so the apply has to write its files within that call
    // to meet it. It is lifted before the clock moves on, so later writes work normally.
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
    page->toolbarAccept();
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
    settle();
    ASSERT_FALSE(page->isRunning());
    EXPECT_EQ(historySteps(), steps);
    EXPECT_EQ(top->editSequence(), sequence);
    EXPECT_EQ(toolspage::pixelsOf(top->image()), storedBefore);
    // Reads the failure message and closes it, so that it is out of the way before the session is
    // reopened.
    const std::string shown = testsupport::readAndCloseSaveFailure(*driver);
    // Only the beginning is fixed; further text may follow it, so the whole message is printed on
    // failure.
    EXPECT_TRUE(shown.starts_with(KPActionHistory::kUnsavedStepMessage)) << shown;

    reopenLastSession();
    EXPECT_EQ(toolspage::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedBefore);
  }
}
