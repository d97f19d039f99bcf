// The cast shadow's Home tool: the bar's numbers, the canvas view's grabs,
// taps and coalesced renders, the guarded parameters, the Kova variant, and
// the whole tool from the Home strip to a saved, reopened session.

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "classic/LayerPanelFixture.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "classic/pages/KPHomeToolBottomBarDelegate.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "document/KPLayer.h"
#include "document/KPShadowParams.h"
#include "effects/light/KPShadowBottomBar.h"
#include "effects/light/KPShadowTools.h"
#include "effects/light/KPShadowView.h"
#include "platform/foundation/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

// The tests put one painted disc layer in a session, edit its shadow through the bar or through
// touches on the canvas view, and check what reached the layer's parameters and shadow image.
// Opening the tool already gives the layer a shadow, and cancelling puts back what was there
// before. An edit replaces the parameter object, so it has to be fetched again after each one.
// View renders and single taps wait for the virtual clock, so a gesture needs a settle before its
// result can be read.
constexpr int kCanvasW = 60;
constexpr int kCanvasH = 40;

// An orange disc of radius 12 in the middle of a transparent canvas-sized layer.
layertest::Rgba discPixel(int x, int y) {
  // Distances are taken from pixel centres. In row 20, x = 41 lies 11.51 away and is inside, x =
  // 42 lies 12.51 away and is outside. Alpha is either 0 or 255, with no soft rim.
  const double d = std::hypot(x + 0.5 - 30, y + 0.5 - 20);
  return d < 12 ? layertest::Rgba{230, 120, 40, 255} : layertest::Rgba{0, 0, 0, 0};
}

// Stands in for the page that owns the bar and counts how often the bar reports itself closed.
struct RecordingHost : KPHomeToolBottomBarDelegate {
  void homeToolBottomBarClosed(KPHomeToolsBottomBar&) override { ++closes; }
  int closes = 0;
};

}  // namespace

class CastShadowTest : public LayerPanelTest {
 protected:
  // The tool is installed once the base fixture is up; TearDown clears the tool registry before
  // the base fixture goes, so no registration outlives its test.
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPShadowTools::install();
  }
  void TearDown() override {
    KPHomeToolsBottomBar::resetRegistry();
    LayerPanelTest::TearDown();
  }

  // The layer is added before the base size is set, both inside the session's callback, and the
  // two share the canvas size, so layer and canvas pixels coincide.
  void presentDisc() {
    presentSession(kPhone, plat::InterfaceIdiom::Phone, [] {
      addWrittenLayer(layertest::paintedImage(kCanvasW, kCanvasH, discPixel), oZBlendInfoMakeDefault());
      layers().updateBaseSize({kCanvasW, kCanvasH});
    });
  }
  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->frontPages()[0]);
  }
  // Goes through the Home strip's own action and lets 0.4 s pass for the bar to open. The result
  // is null if no bar opened or if it is another tool's.
  std::shared_ptr<KPShadowBottomBar> openCastShadow() {
    home()->bottomStripDropShadow();
    settle(0.4);
    return std::dynamic_pointer_cast<KPShadowBottomBar>(home()->homeToolBottomBar());
  }
  // Null means the layer has no shadow.
  static std::shared_ptr<KPShadowParams> params() { return layers().getCurrentLayer()->shadowParams(); }
  // The slider is set first so that its shown value agrees with the value handed to the bar.
  // `final` picks the handler for a finished edit; without it the call stands for a finger still
  // dragging.
  static void slide(KPShadowBottomBar& bar, float value, bool final = true) {
    bar.sliderView()->setValue(value);
    if (final)
      bar.sliderValueChanged(*bar.sliderView(), value);
    else
      bar.sliderValueChanging(*bar.sliderView(), value);
  }
  plat::Point inWindow(const KPShadowView& view, plat::Point p) const {
    return view.convertPointToView(p, nullptr);
  }
  // One finger down at `at` (view points) and up again without moving.
  void touchAndLift(KPShadowView& view, plat::Point at) {
    // The touch is never updated, so it lifts exactly where it landed and counts as a tap.
    auto touch = std::make_shared<plat::ui::Touch>(inWindow(view, at), driver->now());
    const plat::ui::Event event(driver->now(), {touch});
    view.touchesBeganWithEvent({touch}, event);
    view.touchesEndedWithEvent({touch}, event);
  }
  // One finger from `from` moved by `by` in `steps` events (view points).
  void dragView(KPShadowView& view, plat::Point from, plat::Point by, int steps = 1) {
    auto touch = std::make_shared<plat::ui::Touch>(inWindow(view, from), driver->now());
    const plat::ui::Event event(driver->now(), {touch});
    view.touchesBeganWithEvent({touch}, event);
    for (int i = 1; i <= steps; ++i) {
      // Every position is worked out from the start point, so rounding does not add up and the
      // last event lands on the full movement: for {7, 5} in 12 steps, event 6 is at {3.5, 2.5}.
      // The clock stands still throughout, which puts all the moves between two ticks.
      touch->update(plat::ui::TouchPhase::Moved,
                    inWindow(view, {from.x + by.x * i / steps, from.y + by.y * i / steps}), driver->now());
      view.touchesMovedWithEvent({touch}, event);
    }
    view.touchesEndedWithEvent({touch}, event);
  }
};

// The numbers of the bar: a new shadow, its removal through the opacity
// slider and a fresh one after it, the blur's range, and cancel putting
// back "no shadow".
TEST_F(CastShadowTest, TheBarFollowsItsTableOfNumbers) {
  presentDisc();
  ASSERT_FALSE(params());
  const auto bar = openCastShadow();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(params()) << "opening gives the layer a shadow";
  // The bar remembers that the layer had no shadow, which is what cancel must restore.
  EXPECT_FALSE(bar->oldParams());
  EXPECT_EQ(params()->alpha(), 200);
  EXPECT_FLOAT_EQ(params()->blurRadius(), 5);
  // Components cannot be negative, so a sum of 0 means black.
  EXPECT_EQ(params()->red() + params()->green() + params()->blue(), 0);
  EXPECT_FLOAT_EQ(bar->sliderView()->value(), 200.0f / 255);
  screenshot("cast_shadow_opacity_tab");

  struct Step {
    int64_t category;
    float value;
    bool hasShadow;
    int alpha;
    float blur;
    const char* toast;
  };
  // The steps build on each other. Opacity 0.005 removes the shadow, and the blur edit after it
  // must not bring one back. Opacity 0.5 makes a fresh one with alpha 127, from 127.5 cut down,
  // and the default blur of 5, not the 35 that the ignored 0.7 would give. Blur is the slider
  // value times 50.
  const Step steps[] = {
      {KPShadowBottomBar::kOpacity, 0.005f, false, 0, 0, "Shadow removed"},
      {KPShadowBottomBar::kBlur, 0.7f, false, 0, 0, ""},
      {KPShadowBottomBar::kOpacity, 0.5f, true, 127, 5, ""},
      {KPShadowBottomBar::kBlur, 1.0f, true, 127, 50, ""},
      {KPShadowBottomBar::kBlur, 0.1f, true, 127, 5, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    // The old text is wiped, otherwise "Shadow removed" would still be showing in the steps that
    // expect no toast.
    if (const auto shown = oZInfoView::sharedToast()) shown->label()->setText("");
    bar->selectCategory(s.category);
    slide(*bar, s.value);
    EXPECT_EQ(shownToast(), s.toast);
    ASSERT_EQ(params() != nullptr, s.hasShadow);
    EXPECT_EQ(bar->deleteButton()->isEnabled(), s.hasShadow);
    if (!s.hasShadow) {
      EXPECT_FALSE(layers().getCurrentLayer()->shadowImage());
      continue;
    }
    EXPECT_EQ(params()->alpha(), s.alpha);
    EXPECT_FLOAT_EQ(params()->blurRadius(), s.blur);
    EXPECT_TRUE(layers().getCurrentLayer()->shadowImage()) << "a final edit renders";
  }
  screenshot("cast_shadow_blur_tab");
  // Deletion is tried from the blur tab, right after a step that left a shadow in place.
  bar->deleteShadow();
  EXPECT_FALSE(params());
  EXPECT_FLOAT_EQ(bar->sliderView()->value(), 0.1f) << "the blur tab keeps its slider";
  driver->tapView(*bar->toolbar()->cancelButton());
  settle(0.4);
  EXPECT_FALSE(params()) << "cancel leaves the layer without a shadow, as it was";
  EXPECT_FALSE(layers().getCurrentLayer()->shadowImage());
  EXPECT_FALSE(home()->homeToolBottomBar());
}

// Every bar edit swaps in a new parameter object, so that a render holding
// the old one never sees a half-made edit; a non-final blur edit with an
// image renders off the main thread.
TEST_F(CastShadowTest, EditsSwapInNewParametersAndDraggedBlurRendersInTheBackground) {
  presentDisc();
  const auto bar = openCastShadow();
  ASSERT_TRUE(bar && params());
  // An image has to exist before the drag, because the background path applies to a layer that
  // already has one.
  layers().updateShadowImageForLayerCommandBuffer(layers().getCurrentLayer(), nullptr);
  // This reference plays the part of a running render. If the edit wrote in place, it would read
  // 30 below.
  const auto before = params();
  bar->selectCategory(KPShadowBottomBar::kBlur);
  slide(*bar, 0.6f, false);
  ASSERT_TRUE(params());
  EXPECT_NE(params(), before);
  EXPECT_FLOAT_EQ(before->blurRadius(), 5) << "the object a render may hold is not written";
  // 0.6 of the 50 point range.
  EXPECT_FLOAT_EQ(params()->blurRadius(), 30);
  EXPECT_EQ(bar->backgroundRenders(), 1);
  bar->selectCategory(KPShadowBottomBar::kOpacity);
  slide(*bar, 0.8f, false);
  EXPECT_EQ(bar->backgroundRenders(), 1) << "opacity only recomposites";
  // 0.8 * 255 is 204.
  EXPECT_EQ(params()->alpha(), 204);
  settle(0.2);
}

// Grabs: a corner within 30 points, else a side's midpoint within 30, else
// the whole shadow; a side drag moves its two corners by the finger's
// movement; any number of moves between two ticks render once; two quick
// taps reset, one tap toggles the mode after 0.2 s.
TEST_F(CastShadowTest, TheCanvasViewGrabsCornersSidesAndTheWholeAndTapsOnTheVirtualClock) {
  presentDisc();
  const auto bar = openCastShadow();
  ASSERT_TRUE(bar);
  const auto view = bar->shadowView();
  ASSERT_TRUE(view->shadowEnabled());
  EXPECT_TRUE(view->shadowMode());
  // Taken before any drag, these are the starting positions that the later checks measure from.
  const auto v = view->vertices();
  const auto e = view->edges();
  struct Grab {
    plat::Point at;
    int vertex;
    int action;
  };
  const plat::Point tl = v[KPShadowView::kTL];
  // Pairs of points sit on either side of the limit: exactly 30 away still grabs, 30.5 falls
  // through to the whole shadow. The edges run top, right, bottom, left. An action of -1 means
  // that only the corner is checked.
  const Grab grabs[] = {
      {{tl.x - 30, tl.y}, KPShadowView::kTL, -1},
      {{tl.x - 30.5, tl.y}, -1, KPShadowView::kMoveAll},
      {{e[0].x, e[0].y - 30}, -1, KPShadowView::kTopSide},
      {{e[1].x + 12, e[1].y}, -1, KPShadowView::kRightSide},
      {{e[2].x, e[2].y + 29}, -1, KPShadowView::kBottomSide},
      {{e[3].x - 20, e[3].y}, -1, KPShadowView::kLeftSide},
      {{e[0].x, e[0].y - 30.5}, -1, KPShadowView::kMoveAll},
  };
  for (const Grab& g : grabs) {
    auto touch = std::make_shared<plat::ui::Touch>(inWindow(*view, g.at), driver->now());
    view->touchesBeganWithEvent({touch}, plat::ui::Event(driver->now(), {touch}));
    EXPECT_EQ(view->movingVertex(), g.vertex) << g.at.x << "," << g.at.y;
    if (g.action >= 0) {
      EXPECT_EQ(view->actionType(), g.action) << g.at.x << "," << g.at.y;
    }
    // Cancelled, not lifted: a lift without movement is a tap, and two of these in quick
    // succession would reset the shadow.
    view->touchesCancelledWithEvent({touch}, plat::ui::Event(driver->now(), {touch}));
  }
  // Anything the probes left waiting runs now, before the render count is taken.
  settle(0.1);

  const int rendersBefore = view->renderCount();
  // The top side is grabbed at its midpoint, so both top corners must follow by 7 across and 5
  // down.
  dragView(*view, e[0], {7, 5}, 12);
  // The render is only noted as due at this point; it runs at the next tick, after the settle
  // below.
  EXPECT_EQ(view->currentTask(), KPShadowView::kRender);
  EXPECT_NEAR(view->vertices()[KPShadowView::kTL].x, v[KPShadowView::kTL].x + 7, 1e-3);
  EXPECT_NEAR(view->vertices()[KPShadowView::kTR].y, v[KPShadowView::kTR].y + 5, 1e-3);
  EXPECT_EQ(view->vertices()[KPShadowView::kBL], v[KPShadowView::kBL]) << "the bottom corners stay";
  EXPECT_EQ(view->vertices()[KPShadowView::kBR], v[KPShadowView::kBR]);
  settle(0.05);
  EXPECT_EQ(view->renderCount(), rendersBefore + 1) << "twelve moves, one render";
  EXPECT_LT(params()->pointTLY(), -1.0f + 1e-3f + 2) << "written into the layer";
  EXPECT_NE(params()->pointTLY(), -1.0f);

  if (const auto shown = oZInfoView::sharedToast()) shown->label()->setText("");
  touchAndLift(*view, e[1]);
  // The first tap is held back until it is clear whether a second follows. The next one comes
  // after 0.1 s, inside the 0.2 s window, so the pair resets and nothing stays pending.
  EXPECT_TRUE(view->tapPending());
  settle(0.1);
  touchAndLift(*view, e[1]);
  EXPECT_FALSE(view->tapPending());
  EXPECT_EQ(shownToast(), "Reset shadow");
  // The order is x, y for top left, top right, bottom left and bottom right, with y growing
  // downwards.
  EXPECT_EQ(view->coordinates(), (std::array<float, 8>{-1, -1, 1, -1, -1, 1, 1, 1}));
  // The view's coordinates reset at once, but the layer's parameters follow only with the next
  // tick.
  settle(0.05);
  EXPECT_FLOAT_EQ(params()->pointTLY(), -1.0f);

  // The reset used up both earlier taps, so this one starts a new wait: still undecided at 0.1 s,
  // decided by 0.25 s.
  touchAndLift(*view, e[1]);
  settle(0.1);
  EXPECT_TRUE(view->shadowMode()) << "not before 0.2 s";
  settle(0.15);
  EXPECT_FALSE(view->shadowMode());
  EXPECT_EQ(toast(), "Move/Scale image");
  screenshot("cast_shadow_image_mode");
  // The same drag in shadow mode would move the right side, so equal coordinates show that the
  // mode was respected.
  const auto coordinates = view->coordinates();
  dragView(*view, e[1], {20, 0}, 3);
  EXPECT_EQ(view->coordinates(), coordinates) << "image mode leaves the shadow alone";
  touchAndLift(*view, e[1]);
  settle(0.25);
  EXPECT_TRUE(view->shadowMode());
  EXPECT_EQ(toast(), "Move/Scale shadow");
  driver->tapView(*bar->toolbar()->cancelButton());
  settle(0.4);
}

// In the Kova interface the view is its own interaction host; the bar talks
// only to its delegate, and accepting records no history step.
TEST_F(CastShadowTest, InTheKovaInterfaceTheViewIsItsOwnHost) {
  // The setting must be in place before the session is presented; the assertion below confirms it
  // took effect.
  oZSettings::getSettings().setUseKovaUI(true);
  presentDisc();
  ASSERT_TRUE(oZAppData::getAppData()->isUIKova());
  // Made by name from the registry, with no Home page behind it, so the recording host is the only
  // delegate.
  const auto bar = std::dynamic_pointer_cast<KPShadowBottomBar>(
      KPHomeToolsBottomBar::makeTool(KPHomeFrontPage::kShadowToolName));
  ASSERT_TRUE(bar);
  const auto host = std::make_shared<RecordingHost>();
  bar->setDelegate(host);
  ASSERT_TRUE(bar->view());
  const auto view = bar->shadowView();
  EXPECT_EQ(view->interactionHost(), view);
  // Switched on explicitly, so that the toggle checked below starts from a known state.
  view->setUserInteractionEnabled(true);
  touchAndLift(*view, {5, 5});
  settle(0.25);
  EXPECT_FALSE(view->isUserInteractionEnabled()) << "a tap toggles the view itself";
  // Noted before accepting, since a recorded step would change the current action type.
  const int32_t action = currentActionType();
  bar->homeToolToolbarAccept();
  EXPECT_EQ(host->closes, 1);
  EXPECT_EQ(currentActionType(), action) << "no history step";
  EXPECT_TRUE(params());
  // The log is searched as plain text. The quotes are part of both needles, so only whole string
  // values match, wherever they stand in the file.
  std::ifstream log(plat::Analytics::logFilePath());
  const std::string events((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find("\"tool_used\""), std::string::npos);
  EXPECT_NE(events.find("\"Cast Shadow\""), std::string::npos);
}

// The whole tool from the Home strip: drags of corners and sides, a pinch,
// a rotation, opacity, blur and colour, accepted; the flattened canvas is the
// layer over its shadow over black, and the shadow is there after a reopen.
TEST_F(CastShadowTest, FromTheHomeStripToAFlattenedAndReopenedShadow) {
  presentDisc();
  const auto bar = openCastShadow();
  ASSERT_TRUE(bar);
  const auto view = bar->shadowView();
  screenshot("cast_shadow_handles");
  // Handles are asked for anew before each drag, because the one before has moved them. This drag
  // is also what takes pointBRX away from its default of 1.
  dragView(*view, view->vertices()[KPShadowView::kBR], {25, 10}, 6);
  dragView(*view, view->edges()[3], {-10, 0}, 4);
  settle(0.05);
  // Worked out once, before the pinch, so that both two-finger gestures share one centre, 60
  // points below the top side's midpoint.
  const plat::Point centre = inWindow(*view, view->edges()[0]);
  driver->pinch({centre.x, centre.y + 60}, 60, 75);
  settle(0.05);
  driver->rotate({centre.x, centre.y + 60}, 60, 0.25);
  settle(0.05);
  bar->selectCategory(KPShadowBottomBar::kBlur);
  slide(*bar, 0.1f);
  bar->selectCategory(KPShadowBottomBar::kOpacity);
  slide(*bar, 0.7f);
  bar->color();
  ASSERT_TRUE(bar->colorPicker());
  // Called again with the picker already open; the colour change that follows must still reach the
  // parameters.
  bar->color();
  bar->colorPickerColorChanged(oZRGBAColor{{20, 40, 160, 255}});
  settle(0.05);
  screenshot("cast_shadow_picker_open");
  bar->colorPickerClosed();
  settle(0.3);
  EXPECT_FALSE(bar->colorPicker());
  // A copy taken before accepting gives fixed values to compare the flattened canvas and the
  // reopened session with.
  const auto edited = KPShadowParams::initWithParams(*params());
  EXPECT_EQ(edited->blue(), 160);
  // 0.7 * 255 is 178.5, cut down to 178.
  EXPECT_EQ(edited->alpha(), 178);
  EXPECT_FLOAT_EQ(edited->blurRadius(), 5);
  EXPECT_NE(edited->pointBRX(), 1.0f);
  driver->tapView(*bar->toolbar()->acceptButton());
  settle(0.4);
  ASSERT_FALSE(home()->homeToolBottomBar());

  const auto layer = layers().getCurrentLayer();
  ASSERT_TRUE(layer->shadowImage());
  const auto shadow = testsupport::pixelsOf(layer->shadowImage());
  const auto flat = layers().getFlattenImageOfSizeIsBlackBackground(kCanvasW, true);
  ASSERT_TRUE(flat);
  const auto flatPixels = testsupport::pixelsOf(flat);
  ASSERT_EQ(flatPixels.size(), shadow.size());
  int apart = 0, shaded = 0;
  for (int y = 0; y < kCanvasH; ++y)
    for (int x = 0; x < kCanvasW; ++x) {
      const size_t i = size_t(y * kCanvasW + x);
      const auto l = discPixel(x, y);
      // The shadow image does not include the opacity, so its alpha is scaled here: full coverage
      // at alpha 178 gives 0.698, and a blue of 160 adds about 112 over black. Under the disc the
      // layer's alpha is 1 and the shadow drops out.
      const double sa = shadow[i][3] / 255.0 * edited->alpha() / 255.0, la = l[3] / 255.0;
      // Counts clearly shadowed pixels where the layer is transparent; without them the comparison
      // could pass with no visible shadow at all.
      shaded += l[3] == 0 && sa > 0.2;
      for (size_t c = 0; c < 3; ++c) {
        const double under = shadow[i][c] * sa;
        const double expected = l[c] * la + under * (1 - la);
        // Counted per channel, with 3 levels of slack for rounding, over 60 * 40 * 3 = 7200
        // comparisons.
        apart += std::abs(expected - flatPixels[i][c]) > 3;
      }
    }
  EXPECT_GT(shaded, 20) << "the shadow shows beside the disc";
  EXPECT_LE(apart, 6) << "the flatten is the layer over its shadow over black";

  reopenLastSession();
  // The layer is fetched again, because the earlier pointer belongs to the session before the
  // reopen.
  const auto reopened = layers().getCurrentLayer();
  ASSERT_TRUE(reopened && reopened->shadowParams());
  EXPECT_EQ(reopened->shadowParams()->blue(), 160);
  EXPECT_EQ(reopened->shadowParams()->alpha(), edited->alpha());
  EXPECT_FLOAT_EQ(reopened->shadowParams()->pointBRX(), edited->pointBRX());
}

// Opened on a layer without a shadow and cancelled, the tool leaves none.
TEST_F(CastShadowTest, ACancelledRunLeavesNoShadow) {
  presentDisc();
  const auto bar = openCastShadow();
  ASSERT_TRUE(bar);
  // A real edit comes first, and the settle after it lets the edit render, so cancel has both
  // changed parameters and an image to take away.
  dragView(*bar->shadowView(), bar->shadowView()->vertices()[KPShadowView::kTL], {-15, 8}, 3);
  settle(0.05);
  driver->tapView(*bar->toolbar()->cancelButton());
  settle(0.4);
  EXPECT_FALSE(params());
  EXPECT_FALSE(layers().getCurrentLayer()->shadowImage());
}
