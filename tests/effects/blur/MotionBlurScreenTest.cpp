// Motion and zoom blur from end to end on the classic editor's Tools page
// over a written cut-out: opened from the record, the canvas view and panel
// driven, applied as one step whose pixels are the CPU law's over the
// prepared input, and the session reopened showing the applied layer. Also
// the zoom ring's handles, its zoom mode and timer, and the panels' refusal
// of background blur on a layer without a mask. Screenshots of each.

#include "effects/blur/BlurToolScreenTest.h"
#include "effects/blur/KPMotionLinearFilter.h"
#include "effects/blur/KPMotionLinearSettings.h"
#include "effects/blur/KPMotionLinearView.h"
#include "effects/blur/KPMotionRadialFilter.h"
#include "effects/blur/KPMotionRadialSettings.h"
#include "effects/blur/KPMotionRadialView.h"
#include "platform/ui/Touch.h"
#include "uikit/oZInfoView.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

using MotionBlurScreenTest = BlurToolScreenTest;

// The law over the pass's prepared input.
template <class Pass, class PixelLaw>
std::vector<Rgba> preparedLaw(Pass& pass, const std::vector<Rgba>& before, const PixelLaw& law) {
  // Needs a pass that has already rendered, because the prepared image is dereferenced here; the
  // callers assert that it exists first.
  const auto prepared = testsupport::pixelsOf(pass.inPaintedImage());
  // A non-fatal check, since the fatal kind works only in functions returning void.
  EXPECT_EQ(prepared.size(), before.size()) << "the prepared input has the layer's size";
  const blurref::Sampled sampled{prepared, blurscreen::kLayerWidth, blurscreen::kLayerHeight};
  // lawPixels hands over an index and a position; the lambda adds the sharp pixel at that index
  // and the shared sampler, so the law sees the same inputs as the pass.
  return BlurToolScreenTest::lawPixels(
      [&](size_t i, float u, float v) { return law(before[i], sampled, u, v); });
}

}  // namespace

TEST_F(MotionBlurScreenTest, MotionBlurDraggedAndSetIsTheLawAsOneStepAndSurvivesAReopen) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Motion Blur"));
  const auto view = toolView<KPMotionLinearView>();
  ASSERT_TRUE(view);
  const plat::Point centre = view->center();
  // The step points from the tip to the centre. A tip 60 points left and 30 below gives a positive
  // x and, with y growing downwards, a negative y.
  drag({centre.x - 20, centre.y}, {centre.x - 60, centre.y + 30});
  EXPECT_GT(store()->motionLinearDeltaStepX(), 0.0f) << "the tip left of the centre steps right";
  EXPECT_LT(store()->motionLinearDeltaStepY(), 0.0f);
  screenshot("blur_motion_dragged");

  const auto settings = panel<KPMotionLinearSettings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->getSettingNames(), (std::vector<std::string>{"Image"}));
  EXPECT_TRUE(settings->imageHasAlpha());
  ASSERT_TRUE(settings->typeSegment());
  // The segment and the slider both exist at once; the panel shows one by its alpha and hides the
  // other, so alpha is what tells which control is in use.
  EXPECT_EQ(settings->typeSegment()->alpha(), 1);
  EXPECT_EQ(settings->sliderView()->alpha(), 0);
  EXPECT_EQ(settings->typeSegment()->selectedSegmentIndex(), 0u);
  // Index 0 is foreground and 1 is background, so this choice must clear the stored flag.
  choose(*settings->typeSegment(), *settings, 1);
  EXPECT_FALSE(store()->motionLinearIsForeground());
  screenshot("blur_motion_background_panel");

  const auto pass = std::dynamic_pointer_cast<KPMotionLinearFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  EXPECT_FALSE(pass->isForeground()) << "the choice reached the pass";
  // Taken after both the drag and the panel choice, so it holds the state that is about to be
  // applied.
  const MotionLinearFSBuffer block = pass->makeBlock();
  EXPECT_EQ(block.step[0], store()->motionLinearDeltaStepX() / 3);
  ASSERT_TRUE(pass->inPaintedImage());
  // The layer's pixels are read and the expected result is formed before applying, as applying
  // replaces the very pixels the law starts from. The last argument of the law is 0 because
  // nothing is erased.
  const auto want = preparedLaw(*pass, testsupport::pixelsOf(top()->image()),
                                [&](const Rgba& sharp, const blurref::Sampled& prepared, float u, float v) {
                                  return blurref::motionLinear(sharp, prepared, u, v, block, 0);
                                });
  applyAndReopen(want, "Motion Blur");
}

TEST_F(MotionBlurScreenTest, ZoomBlurMovedResizedAndSetIsTheLawAsOneStepAndSurvivesAReopen) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Zoom Blur"));
  const auto view = toolView<KPMotionRadialView>();
  ASSERT_TRUE(view);
  screenshot("blur_zoom_ring");
  const plat::Point c = view->centreInView();
  // 12 points right and 8 up, so centre x rises above its 0.5 and centre y falls below it.
  drag(c, {c.x + 12, c.y - 8});
  EXPECT_GT(store()->motionRadialCenterX(), 0.5f) << "the centre moved right";
  EXPECT_LT(store()->motionRadialCenterY(), 0.5f);
  const double ring = view->ringRadius();
  const plat::Point moved = view->centreInView();
  // Ten points beyond whichever is larger, the ring or the 18-point zone round the centre. A ring
  // of 12 gives a start 28 points out, a ring of 50 one 60 points out.
  const plat::Point outside{moved.x + std::max(ring, 18.0) + 10, moved.y};
  // Fatal, because a touch taken as a move would shift the centre and make the radius check below
  // misleading.
  ASSERT_EQ(view->getActionAtPoint(outside), KPMotionRadialView::kResizeRing);
  drag(outside, {outside.x + 15, outside.y});
  // The ring grows by the distance the finger travels and does not jump to the finger: with a ring
  // of 50 the touch goes from 60 to 75 points out and the ring ends at 65.
  EXPECT_NEAR(view->ringRadius(), ring + 15, 0.5) << "the ring follows the finger";
  EXPECT_FALSE(view->zoomEnabled()) << "drags are no taps";
  screenshot("blur_zoom_ring_moved");

  const auto settings = panel<KPMotionRadialSettings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->getSettingNames(), (std::vector<std::string>{"Image", "Type", "Amount"}));
  // The controls share the panel, and the category decides which is visible: the shape segment for
  // Type, the slider for Amount.
  settings->selectCategory(KPMotionRadialSettings::kType);
  EXPECT_EQ(settings->shapeSegment()->alpha(), 1);
  EXPECT_EQ(settings->typeSegment()->alpha(), 0);
  choose(*settings->shapeSegment(), *settings, 1);
  EXPECT_EQ(store()->motionRadialIsSpin(), 1.0f);
  settings->selectCategory(KPMotionRadialSettings::kAmount);
  EXPECT_EQ(settings->sliderView()->alpha(), 1);
  EXPECT_EQ(settings->shapeSegment()->alpha(), 0);
  // The scale of 100 belongs to the slider alone: dragging to 0.8 stores 0.8, not 80.
  EXPECT_FLOAT_EQ(settings->sliderView()->scale(), 100);
  colourtest::dragSlider(*settings, 0.8f);
  // Gives the released slider time to take effect before the store is read.
  settle(0.1);
  EXPECT_FLOAT_EQ(store()->motionRadialSampleStrength(), 0.8f);
  EXPECT_TRUE(store()->motionRadialUseHighRes()) << "a released slider renders at full quality";
  screenshot("blur_zoom_spin_panel");

  const auto pass = std::dynamic_pointer_cast<KPMotionRadialFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  // Uses the layer's size in pixels, not its size on screen, since the block's aspect comes from
  // these two numbers and the law must work with the pass's own.
  const MotionRadialFSBuffer block =
      motionblocks::makeRadial(pass->values(), blurscreen::kLayerWidth, blurscreen::kLayerHeight);
  EXPECT_EQ(block.isSpin, 1);
  EXPECT_EQ(block.centre[0], store()->motionRadialCenterX());
  ASSERT_TRUE(pass->inPaintedImage());
  // As with motion blur, the expected pixels are formed while the layer is still unblurred.
  const auto want = preparedLaw(*pass, testsupport::pixelsOf(top()->image()),
                                [&](const Rgba& sharp, const blurref::Sampled& prepared, float u, float v) {
                                  return blurref::motionRadial(sharp, prepared, u, v, block, 0);
                                });
  applyAndReopen(want, "Zoom Blur");
}

// The hit test: within 18 points of the centre or on or inside the ring
// moves the centre; only outside both it resizes the ring.
TEST_F(MotionBlurScreenTest, TheZoomRingsHitTestTapTimerAndPinch) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Zoom Blur"));
  auto view = toolView<KPMotionRadialView>();
  ASSERT_TRUE(view);
  struct Case {
    const char* name;
    float sampleDist;
    double offset;
    int action;
  };
  const double width = view->imageWidthOnScreen();
  // The offsets are fractions of this width; at zero, the large-ring cases would all land on the
  // centre and test nothing.
  ASSERT_GT(width, 0);
  // The ring's radius is the sample distance times the image width on screen. The case on the ring
  // widens 0.3f to double, because the literal 0.3 is slightly smaller and would land just inside.
  // The two edges differ: a point exactly on the ring still moves the centre, while one exactly 18
  // points out already resizes.
  for (const Case& c : {Case{"inside a large ring", 0.3f, 0.2 * width, KPMotionRadialView::kMoveCentre},
                        Case{"on the ring", 0.3f, double(0.3f) * width, KPMotionRadialView::kMoveCentre},
                        Case{"outside a large ring", 0.3f, 0.35 * width, KPMotionRadialView::kResizeRing},
                        Case{"near the centre, tiny ring", 0.0f, 17, KPMotionRadialView::kMoveCentre},
                        Case{"18 points out, tiny ring", 0.0f, 18, KPMotionRadialView::kResizeRing}}) {
    SCOPED_TRACE(c.name);
    store()->setMotionRadialSampleDist(c.sampleDist);
    const plat::Point centre = view->centreInView();
    // The offset runs down the y axis although the radius comes from the width, so the ring has to
    // be a circle in points.
    EXPECT_EQ(view->getActionAtPoint({centre.x, centre.y + c.offset}), c.action);
  }
  // Back to the default size, which the pinch below must exceed and the close must restore.
  store()->setMotionRadialSampleDist(0.1f);

  const int32_t published = view->lastParamID();
  // Two intervals and a little slack leave room for at least two timer ticks; the check is a lower
  // bound because a further one may fall into the wait.
  settle(KPMotionRadialView::kHighResInterval * 2 + 0.05);
  EXPECT_GE(view->lastParamID(), published + 2) << "the timer republishes without touches";

  // Down and up with no wait between them, which makes it a short tap.
  driver->touchUp(driver->touchDown(inWindow(view->centreInView())));
  settle(0.05);
  EXPECT_TRUE(view->zoomEnabled()) << "a short tap turns zoom mode on";
  const float centreX = store()->motionRadialCenterX();
  screenshot("blur_zoom_zoom_mode");
  // Touches are built by hand from here on, so that the state can be checked between the move and
  // the lift.
  auto touch = std::make_shared<plat::ui::Touch>(inWindow(view->centreInView()), driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  view->touchesBeganWithEvent({touch}, event);
  touch->update(plat::ui::TouchPhase::Moved, inWindow({view->centreInView().x + 30, view->centreInView().y}),
                driver->now());
  view->touchesMovedWithEvent({touch}, event);
  EXPECT_EQ(store()->motionRadialCenterX(), centreX) << "zoom mode edits nothing";
  // No time is let pass since the touch began, so it still counts as a short tap although it moved
  // 30 points, and it turns the mode off.
  view->touchesEndedWithEvent({touch}, event);
  EXPECT_FALSE(view->zoomEnabled()) << "and the next short tap turns it off";

  const float ring = store()->motionRadialSampleDist();
  // Done once zoom mode is off, when touches edit the ring again. The fingers spread from 40 to 80
  // points.
  driver->pinch(inWindow(view->centreInView()), 40, 80);
  settle(0.1);
  EXPECT_GT(store()->motionRadialSampleDist(), ring) << "a spreading pinch grows the ring";
  EXPECT_TRUE(store()->motionRadialUseHighRes());
  // The test's own reference is dropped before the tool closes, so that it does not keep the view
  // alive past the page's teardown.
  view.reset();
  page()->toolbarCancel();
  settle();
  EXPECT_EQ(store()->motionRadialSampleDist(), 0.1f) << "closing resets the group";
}

// A layer without transparent pixels keeps foreground blur: picking
// "Background" snaps back with the toast.
TEST_F(MotionBlurScreenTest, BackgroundBlurNeedsAMask) {
  struct Case {
    const char* feature;
    const char* key;
  };
  presentLayer(blurscreen::opaquePixel);
  for (const Case& c :
       {Case{"Motion Blur", "motionLinearIsForeground"}, Case{"Zoom Blur", "motionRadialIsForeground"}}) {
    SCOPED_TRACE(c.feature);
    // Empties a toast left by the previous case; otherwise its text could satisfy the message
    // check for the second tool.
    if (const auto shown = oZInfoView::sharedToast()) shown->label()->setText("");
    // Stored before the tool starts, since it is the start that must turn it back into foreground.
    store()->setValueForKey(plat::Value(false), c.key);
    ASSERT_TRUE(startTool(c.feature));
    EXPECT_TRUE(store()->valueForKey(c.key)->asBool()) << "a stored background choice turns into foreground";
    // Asking for the base class lets one loop body serve the panels of both tools.
    const auto settings = panel<KPBlurSubjectSettings>();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->imageHasAlpha());
    settings->selectCategory(0);
    // Picking background must leave three traces: the segment back at 0, the stored flag still
    // true, and the message shown.
    choose(*settings->typeSegment(), *settings, 1);
    EXPECT_EQ(settings->typeSegment()->selectedSegmentIndex(), 0u);
    EXPECT_TRUE(store()->valueForKey(c.key)->asBool());
    EXPECT_EQ(shownToast(), KPBlurSubjectSettings::kNoMaskMessage);
    screenshot(std::string("blur_no_mask_") + c.key);
    // Closes this tool so that the next case can start its own on the same layer.
    page()->toolbarCancel();
    settle();
  }
}
