// The Kova transform section over a two-layer document: gestures, nudges,
// flips and jumps each make one history step (no-ops none), undo and redo
// give every placement and pixel back, jumps are in the history at once and
// only shown by the animation, and the section's own settings and guards.

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/oZSettings.h"
#include "document/KPActionBlendInfo.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaSectionsTest.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "transform/KPStepMoveController.h"
#include "transform/YBTransformView.h"
#include "transform/oZBlendInfoAnimator.h"
#include "transform/oZTransformSettingsViewController.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// What undo has to give back: the placement and the pixels together, since a flip changes the
// pixels and a move only the placement.
struct Shown {
  oZBlendInfo placement;
  std::vector<testsupport::Rgba> pixels;
};

// Scale, offset and angle may differ by rounding, but opacity and blend mode must match exactly,
// as no gesture here computes them.
bool samePlacement(const oZBlendInfo& a, const oZBlendInfo& b) {
  return oZBlendInfoNearlyEqual(a, b) && a.alpha == b.alpha && a.blendMode == b.blendMode;
}

std::string describe(const oZBlendInfo& info) {
  return testing::PrintToString(std::vector<double>{info.scale.width, info.scale.height, info.offset.x,
                                                    info.offset.y, info.angle, info.alpha});
}

}  // namespace

// Adds to the shared section fixture the three views of a placement that must agree: the layer's
// own, the gizmo's and the one in the newest history step.
class KovaTransformSectionTest : public KovaSectionsTest {
 protected:
  // An ASSERT cannot be used in a function that returns a value, so a failure is only noted here
  // and each test asserts the pointer before using it.
  std::shared_ptr<KPTransformSection> openTransform() {
    auto section = openSection<KPTransformSection>(KPSectionType::transform);
    EXPECT_TRUE(section);
    return section;
  }

  static Shown shown() { return {current()->blendInfo(), testsupport::pixelsOf(current()->image())}; }

  // The gizmo's placement as the section reads it back.
  oZBlendInfo gizmoPlacement(const KPTransformSection& section) const {
    // The gizmo works in screen coordinates, so image rectangle, scroll offset and zoom are read
    // afresh on each call. Values kept from before a scroll would turn a matching gizmo into a
    // false difference.
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    const auto& scroll = screen->scrollView();
    oZBlendInfo info = section.transformView()->getBlendInfoContentOffsetZoomScale(
        geometry->getImageRect(), scroll->contentOffset(), scroll->zoomScale());
    return info;
  }

  static oZBlendInfo lastRecordedPlacement() {
    // If the newest step is of another kind, an untouched placement comes back, so the caller's
    // comparison fails instead of reading through a null pointer.
    const auto step = std::dynamic_pointer_cast<KPActionBlendInfo>(newestStep());
    return step ? step->newInfo() : oZBlendInfo{};
  }
};

TEST_F(KovaTransformSectionTest, EveryChangeIsOneStepAndUndoAndRedoGiveEveryPlacementAndPixelBack) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  const plat::Size canvas = layers().baseSize();
  const auto gizmo = section->transformView();
  struct Change {
    std::string name;
    std::function<void()> act;
    // False for a change that ends where it began: it must add no step and leave the placement as
    // it was.
    bool recorded;
  };
  // Arrows pressed on the popup, which its own corner then closes.
  const auto nudges =
      [&](const std::vector<std::shared_ptr<plat::ui::Button> (KPStepMoveController::*)() const>& arrows) {
        // The popup is opened by a long press on the layer, and all arrows are pressed before it
        // is closed, so a whole series counts as one change. With no arrows it must record
        // nothing.
        driver->longPress(currentLayerCentreOnScreen(), 1.0);
        settle();
        const auto popup = section->stepMoveController();
        ASSERT_TRUE(popup && popup->isShown());
        for (const auto arrow : arrows) driver->tapView(*((*popup).*arrow)());
        driver->tap(popup->view()->convertPointToView({12, 12}, nullptr));
        EXPECT_FALSE(popup->isShown());
      };
  const std::vector<Change> changes = {
      {"drag",
       [&] {
         const plat::Point c = currentLayerCentreOnScreen();
         driver->drag({c, {c.x + 30, c.y + 20}});
       },
       true},
      {"drag back to where it started",
       [&] {
         const plat::Point c = currentLayerCentreOnScreen();
         driver->drag({c, {c.x + 25, c.y}, c});
       },
       false},
      {"pinch", [&] { driver->pinch(currentLayerCentreOnScreen(), 60, 90); }, true},
      {"rotate", [&] { driver->rotate(currentLayerCentreOnScreen(), 70, 0.4); }, true},
      {"three nudges right and one up",
       [&] {
         // Offsets count from the right and the bottom, so a nudge to the right lowers offset.x
         // and one up raises offset.y. Three to the right therefore subtract 3 / canvas.width.
         const oZBlendInfo before = current()->blendInfo();
         nudges({&KPStepMoveController::rightButton, &KPStepMoveController::rightButton,
                 &KPStepMoveController::rightButton, &KPStepMoveController::upButton});
         // One screen point is less than a canvas pixel here: one pixel a step.
         EXPECT_NEAR(current()->blendInfo().offset.x, before.offset.x - 3 / canvas.width, 1e-6);
         EXPECT_NEAR(current()->blendInfo().offset.y, before.offset.y + 1 / canvas.height, 1e-6);
       },
       true},
      {"popup opened and closed", [&] { nudges({}); }, false},
      {"flip", [&] { section->transformPanelFlipH(); }, true},
      {"fit", [&] { section->transformPanelFitToBase(); }, true},
      {"fit again", [&] { section->transformPanelFitToBase(); }, false},
      {"double tap", [&] { driver->tap(currentLayerCentreOnScreen(), 2); }, true},
      {"double tap back", [&] { driver->tap(currentLayerCentreOnScreen(), 2); }, true},
      {"quarter turn", [&] { section->transformViewRotatedToAngle(*gizmo, float(std::numbers::pi / 2)); },
       true},
  };
  // Entry 0 is the start, and only recorded changes add an entry, so entry i is the state after
  // step i. The undo and redo loops below depend on that.
  std::vector<Shown> states{shown()};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const size_t before = steps();
    const Shown was = shown();
    change.act();
    finishWork();
    ASSERT_EQ(steps(), before + (change.recorded ? 1 : 0));
    EXPECT_EQ(layers().currentLayerIndex(), 1);
    if (!change.recorded) {
      EXPECT_TRUE(samePlacement(current()->blendInfo(), was.placement)) << describe(current()->blendInfo());
      continue;
    }
    // A flip is let off because it mirrors the pixels and may leave the placement alone.
    EXPECT_TRUE(change.name == "flip" || !samePlacement(current()->blendInfo(), was.placement));
    states.push_back(shown());
    EXPECT_TRUE(samePlacement(gizmoPlacement(*section), current()->blendInfo()));
  }
  EXPECT_EQ(history()->undoList()[history()->undoList().size() - 4]->actionName(), L("Flip"));
  // Drag, pinch, rotate and nudges are states 1 to 4, so 4 and 5 are the states around the flip.
  // More than a quarter of the pixels must differ.
  EXPECT_GT(differingPixels(states[4].pixels, states[5].pixels), states[4].pixels.size() / 4)
      << "the flip mirrors the pixels";

  const auto expectState = [&](const Shown& want, const std::string& when) {
    EXPECT_EQ(layers().currentLayerIndex(), 1) << when;
    EXPECT_TRUE(samePlacement(current()->blendInfo(), want.placement))
        << when << ": " << describe(current()->blendInfo()) << " wanted " << describe(want.placement);
    EXPECT_TRUE(samePlacement(gizmoPlacement(*section), want.placement)) << when;
    EXPECT_LT(differingPixels(testsupport::pixelsOf(current()->image()), want.pixels),
              want.pixels.size() / 20)
        << when;
  };
  // Each undo arrives one state earlier, so the loop compares with i - 1 and stops at the start
  // state. With nine recorded changes that is nine undos, and the redo loop walks the same states
  // forward.
  for (size_t i = states.size() - 1; i > 0; --i) {
    screen->undo();
    finishWork();
    expectState(states[i - 1], "undone to state " + std::to_string(i - 1));
  }
  for (size_t i = 1; i < states.size(); ++i) {
    screen->redo();
    finishWork();
    expectState(states[i], "redone to state " + std::to_string(i));
  }
  expectCanvasShowsStack("before the reopen");
  reopenLastSession();
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 2 && !screen->pauseRender(); }));
  finishWork();
  settle(3.0);
  // Read by index, since the claim is about the upper layer and not about which layer is current
  // after the reopen.
  EXPECT_TRUE(samePlacement(layers().layerAtIndex(1)->blendInfo(), states.back().placement));
  expectCanvasShowsStack("reopened");
}

TEST_F(KovaTransformSectionTest, JumpsAreRecordedAtOnceAndLayerAndGizmoAgreeAtEveryTick) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  // Puts the layer at a known scale and records that as a step of its own, then brings the gizmo
  // along. This is why the step count is taken only after prepare().
  const auto placeAt = [&](double scale) {
    oZBlendInfo info = current()->blendInfo();
    info.scale = {scale, scale};
    info.offset = {0, 0};
    info.angle = 0;
    section->recordBlendInfo(info);
    section->updateTransformView();
  };
  struct Jump {
    std::string name;
    std::function<void()> prepare;
    std::function<void()> act;
    bool animates;
  };
  // The first two cases bracket the tolerance for "already fitted": 0.9995 is 0.0005 away from 1
  // and counts as fitted, while 0.998 is 0.002 away and must still jump.
  const std::vector<Jump> jumps = {
      {"fit from 0.9995", [&] { placeAt(0.9995); }, [&] { section->fitLayerToCanvas(); }, false},
      {"fit from 0.998", [&] { placeAt(0.998); }, [&] { section->fitLayerToCanvas(); }, true},
      {"double tap", [] {}, [&] { section->transformViewDoubleTapped(*section->transformView()); }, true},
      {"quarter turn", [] {},
       [&] { section->transformViewRotatedToAngle(*section->transformView(), float(std::numbers::pi / 2)); },
       true},
      {"undo", [] {}, [&] { section->undo(); }, true},
  };
  for (const Jump& jump : jumps) {
    SCOPED_TRACE(jump.name);
    jump.prepare();
    const size_t before = steps();
    const oZBlendInfo start = current()->blendInfo();
    jump.act();
    ASSERT_EQ(section->placement().isAnimating(), jump.animates);
    if (!jump.animates) {
      EXPECT_EQ(steps(), before);
      EXPECT_TRUE(samePlacement(current()->blendInfo(), start));
      continue;
    }
    const bool undoing = jump.name == "undo";
    // Checked before any time passes: the step is already written, or for undo already taken off,
    // when the animation begins.
    EXPECT_EQ(steps(), undoing ? before - 1 : before + 1);
    const oZBlendInfo target = section->placement().blendInfoAnimator()->getEndInfo();
    if (!undoing) {
      EXPECT_TRUE(samePlacement(lastRecordedPlacement(), target)) << "in the history from the start";
    }
    const size_t during = steps();
    // Both calls are made in mid-animation and must do nothing, otherwise a history step would
    // change the layer while the running animation is still placing it.
    section->undo();
    section->redo();
    EXPECT_EQ(steps(), during) << "undo and redo are refused while the animation runs";
    int ticks = 0;
    // The bound of 100 ticks turns an animation that never ends into a failure instead of a hang.
    while (section->placement().isAnimating() && ticks < 100) {
      driver->advance(KPPlacementEditor::kAnimationStep);
      ++ticks;
      // Asked again after the advance, because the last tick ends the animation and the freeze
      // with it. The comparison of gizmo and layer below holds for that last tick too.
      if (section->placement().isAnimating()) {
        EXPECT_TRUE(oZAppCoverView::isUIFrozen()) << "tick " << ticks;
      }
      EXPECT_TRUE(samePlacement(gizmoPlacement(*section), current()->blendInfo()))
          << "tick " << ticks << ": gizmo " << describe(gizmoPlacement(*section)) << " layer "
          << describe(current()->blendInfo());
    }
    EXPECT_GT(ticks, 5);
    EXPECT_FALSE(section->placement().isAnimating());
    EXPECT_FALSE(oZAppCoverView::isUIFrozen());
    EXPECT_TRUE(samePlacement(current()->blendInfo(), target)) << describe(current()->blendInfo());
  }
  // The double tap toggles between the aspect fit and the centred 80 % fit.
  oZBlendInfo aspect = current()->blendInfo();
  // Both start as copies of the current placement, so whatever the two fit calls do not set, such
  // as the opacity, stays equal to the layer's.
  oZBlendInfo centred = aspect;
  ASSERT_TRUE(layers().getAspectFitBlendInfoForLayer(aspect, 1));
  ASSERT_TRUE(layers().getCenterFitBlendInfoForLayer(centred, 1));
  // Three taps show the toggle in both directions: to the aspect fit, away from it and back again.
  for (const oZBlendInfo& want : {aspect, centred, aspect}) {
    section->transformViewDoubleTapped(*section->transformView());
    finishWork();
    EXPECT_TRUE(oZBlendInfoNearlyEqual(current()->blendInfo(), want)) << describe(current()->blendInfo());
  }
}

TEST_F(KovaTransformSectionTest, UndoOfAnotherLayersPlacementMakesItCurrentAndStartsFromItsOwnPlacement) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  layers().setCurrentLayerIndex(0);
  section->reloadTransformView();
  oZBlendInfo moved = current()->blendInfo();
  moved.offset = {0.1, 0.05};
  section->recordBlendInfo(moved);
  // Read back from the layer after recording, as the place the undo animation has to start from.
  const oZBlendInfo bottomMoved = layers().layerAtIndex(0)->blendInfo();
  // The upper layer is made current and the gizmo moved to it, so the undo below concerns a layer
  // that is neither selected nor under the gizmo.
  layers().setCurrentLayerIndex(1);
  section->reloadTransformView();
  section->undo();
  ASSERT_TRUE(section->placement().blendInfoAnimator());
  EXPECT_EQ(layers().currentLayerIndex(), 0);
  // Starting from the gizmo's present placement would make the bottom layer jump to where the
  // upper one sits before it moves.
  EXPECT_TRUE(samePlacement(section->placement().blendInfoAnimator()->getStartInfo(), bottomMoved));
  finishWork();
  EXPECT_TRUE(samePlacement(current()->blendInfo(), oZBlendInfoMakeDefault()))
      << describe(current()->blendInfo());
  EXPECT_TRUE(samePlacement(gizmoPlacement(*section), current()->blendInfo()));
}

TEST_F(KovaTransformSectionTest, LiveMovesFollowOnlyTheGizmosLayerAndBlendChangesRecordNothing) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  const oZBlendInfo top = current()->blendInfo();
  // The current layer is changed without reloading the gizmo, which therefore still belongs to the
  // upper layer.
  layers().setCurrentLayerIndex(0);
  const oZBlendInfo bottom = current()->blendInfo();
  section->transformView()->setBlendInfoBoundRectContentOffsetZoomScale(
      bottom, KPDataUIInterface::getDataUIInterface()->getImageRect(), screen->scrollView()->contentOffset(),
      screen->scrollView()->zoomScale());
  section->transformChanging(*section->transformView());
  EXPECT_TRUE(samePlacement(layers().layerAtIndex(0)->blendInfo(), bottom))
      << "the gizmo holds another layer";
  // Back on the upper layer its placement must be unchanged: the live change above, carrying the
  // bottom layer's placement, may not have been written to it either.
  layers().setCurrentLayerIndex(1);
  section->reloadTransformView();
  EXPECT_TRUE(samePlacement(layers().layerAtIndex(1)->blendInfo(), top));

  const size_t before = steps();
  section->transformPanelBlend();
  finishWork();
  ASSERT_TRUE(section->blendSettings() && section->blendSettings()->isShown());
  screenshot("transform_section_blend_panel");
  oZBlendInfo faded = current()->blendInfo();
  faded.alpha = 0.5f;
  // The opacity is set on the layer directly while the panel is open. The second
  // transformPanelBlend() closes the panel, and neither call may add a step.
  current()->setBlendInfo(faded);
  section->transformPanelBlend();
  finishWork();
  EXPECT_EQ(steps(), before) << "opacity records nothing";
  const plat::Point c = currentLayerCentreOnScreen();
  driver->drag({c, {c.x - 20, c.y}});
  finishWork();
  ASSERT_EQ(steps(), before + 1);
  const auto step = std::dynamic_pointer_cast<KPActionBlendInfo>(newestStep());
  ASSERT_TRUE(step);
  // The opacity from before the drag is in both ends of the step, so undoing the drag does not
  // take the fade back with it.
  EXPECT_EQ(step->oldInfo().alpha, 0.5f);
  EXPECT_EQ(step->newInfo().alpha, 0.5f);
}

TEST_F(KovaTransformSectionTest, AspectLockTakesTheCanvasAspectAndTheViewLayerButtonRestsWhileOpen) {
  startTwoLayers();
  auto& settings = oZSettings::getSettings();
  // Set before the section opens, because opening has to pick the lock up by itself, without a
  // settings change.
  settings.setAspectLock(true);
  const auto section = openTransform();
  ASSERT_TRUE(section);
  EXPECT_FALSE(screen->mainToolbar()->viewLayerButton()->isEnabled());
  const plat::Size canvas = layers().baseSize();
  const oZBlendInfo info = current()->blendInfo();
  // The locked ratio is that of the layer's outline on the canvas: on a 64 x 48 canvas at scale
  // (0.5, 0.5) it would be 32 / 24 = 1.33.
  EXPECT_EQ(section->transformView()->aspectRatio,
            float((canvas.width * info.scale.width) / (canvas.height * info.scale.height)));
  settings.setAspectLock(false);
  // Changing the setting alone does not reach the gizmo; this call makes it read the setting
  // again, and a ratio of 0 stands for no lock.
  section->transformPanelSettingsChanged();
  EXPECT_EQ(section->transformView()->aspectRatio, 0.0f);
  closeSection(KPSectionType::transform);
  EXPECT_TRUE(screen->mainToolbar()->viewLayerButton()->isEnabled());
}

TEST_F(KovaTransformSectionTest, AHiddenLayerIsNotFlippedFittedOrBlendedAndSaysSo) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  const oZBlendInfo placed = current()->blendInfo();
  current()->setHidden(true);
  // Taken after the layer is hidden, so that only files written by the refused actions would make
  // a difference at the end.
  const auto files = pixelFiles();
  const std::vector<std::pair<std::string, std::function<void()>>> refused = {
      {"flip", [&] { section->transformPanelFlipV(); }},
      {"fit", [&] { section->transformPanelFitToBase(); }},
      {"blend", [&] { section->transformPanelBlend(); }},
  };
  for (const auto& [name, act] : refused) {
    SCOPED_TRACE(name);
    // Cleared before each action, since the three refusals share one message and a toast left from
    // the last one would pass for the next.
    if (const auto toast = oZInfoView::sharedToast()) toast->label()->setText("");
    const size_t before = steps();
    act();
    finishWork();
    const auto toast = oZInfoView::sharedToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), L("Current layer is hidden"));
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(samePlacement(current()->blendInfo(), placed));
    // The panel may not exist at all yet, so both a missing and a hidden one count as not opened.
    EXPECT_FALSE(section->blendSettings() && section->blendSettings()->isShown());
  }
  EXPECT_EQ(pixelFiles(), files);
}

TEST_F(KovaTransformSectionTest, TheNudgePopupOpensOffTheGrips) {
  startTwoLayers();
  const auto section = openTransform();
  ASSERT_TRUE(section);
  // The press is held for a full second at the layer's centre, as in the nudge steps above; the
  // screenshot then records where the popup sits beside the gizmo.
  driver->longPress(currentLayerCentreOnScreen(), 1.0);
  settle();
  ASSERT_TRUE(section->stepMoveController() && section->stepMoveController()->isShown());
  screenshot("transform_section_nudge_popup");
}
