// The distortions from end to end on the classic editor's Tools page over a
// written session: each opened from its record, its canvas view and panel
// driven, applied as one step whose pixels are the CPU law's; then the
// session reopened showing the last applied canvas. Screenshots of each.

// The fixture names the feature records it starts.
#include "features/oZEditFeature.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>

#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPUndoRedoManager.h"
#include "effects/blur/KPCircleDistortFilter.h"
#include "effects/blur/KPCircleDistortView.h"
#include "effects/blur/KPDistortTools.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "effects/blur/KPFreeTransformSettings.h"
#include "effects/blur/KPFreeTransformView.h"
#include "effects/blur/KPGlassFilter.h"
#include "effects/blur/KPGlassSettings.h"
#include "effects/blur/KPMeshSettings.h"
#include "effects/blur/KPMeshView.h"
#include "effects/blur/KPPolarTransformFilter.h"
#include "effects/blur/KPResizeView.h"
#include "effects/blur/KPRipleView.h"
#include "effects/blur/KPRippleFilter.h"
#include "effects/blur/KPSwirlView.h"
#include "effects/blur/KPTiltView.h"
#include "gpu/KPMeshFilter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Event.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "support/DistortReference.h"
#include "uikit/oZMagnifierView.h"
#include "uikit/oZSegmentedControl.h"

namespace {

using colourtest::Rgba;
using colourtest::store;
using distortref::Point;

constexpr int kDistortLayerWidth = 32;
constexpr int kDistortLayerHeight = 24;

// A cut-out: the left quarter half-transparent, smooth elsewhere.
Rgba distortPhotoPixel(int x, int y) {
  return {uint8_t(15 + 7 * x), uint8_t(30 + 9 * y), uint8_t(220 - 4 * x - 3 * y), uint8_t(x < 8 ? 128 : 255)};
}

void expectCornersNear(const KPFreeTransformParams& got, const KPFreeTransformParams& want,
                       double tolerance) {
  for (const auto& [g, w] :
       {std::pair{got.TL_X, want.TL_X}, std::pair{got.TL_Y, want.TL_Y}, std::pair{got.TR_X, want.TR_X},
        std::pair{got.TR_Y, want.TR_Y}, std::pair{got.BL_X, want.BL_X}, std::pair{got.BL_Y, want.BL_Y},
        std::pair{got.BR_X, want.BR_X}, std::pair{got.BR_Y, want.BR_Y}})
    EXPECT_NEAR(g, w, tolerance);
}

bool isConvex(const KPFreeTransformView::Corners& c) {
  const auto& [tl, tr, br, bl] = c;
  return oZUtility::isPolygonConvexY1X2Y2X3Y3X4Y4(tl.x, tl.y, tr.x, tr.y, bl.x, bl.y, br.x, br.y);
}

// The current layer's fractions as shown: (u, v) at o + u ex + v ey (view
// points), kept across an apply that places the layer anew.
struct ShownLayer {
  plat::Point o, ex, ey;
  static ShownLayer current() {
    const auto ui = KPDataUIInterface::getDataUIInterface();
    const auto at = [&](plat::Point f) { return ui->convertCurrentLayerPointToViewPoint(f).value(); };
    const plat::Point o = at({0, 0}), right = at({1, 0}), down = at({0, 1});
    return {o, {right.x - o.x, right.y - o.y}, {down.x - o.x, down.y - o.y}};
  }
  plat::Point at(plat::Point f) const {
    return {o.x + f.x * ex.x + f.y * ey.x, o.y + f.x * ex.y + f.y * ey.y};
  }
  plat::Point fractionOf(plat::Point p) const {
    const double det = ex.x * ey.y - ex.y * ey.x, dx = p.x - o.x, dy = p.y - o.y;
    return {(dx * ey.y - dy * ey.x) / det, (ex.x * dy - ex.y * dx) / det};
  }
};

uint64_t haptics() {
  return plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact);
}

}  // namespace

class DistortScreenTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPDistortTools::install();
  }
  void presentDistortSession() {
    presentToolsSession({{layertest::paintedImage(kDistortLayerWidth, kDistortLayerHeight, distortPhotoPixel),
                          classictest::placement(0.6, 0.2)}});
  }
  template <class View>
  std::shared_ptr<View> toolView() const {
    return std::dynamic_pointer_cast<View>(page()->toolView());
  }
  template <class Filter>
  static std::shared_ptr<Filter> pass() {
    return std::dynamic_pointer_cast<Filter>(oZAppData::getAppData()->currentFilter());
  }
  plat::Point inWindow(plat::Point p) const { return page()->toolView()->convertPointToView(p, nullptr); }
  // One finger from `from` by (dx, dy) points in `moves` equal moves.
  void drag(plat::Point from, double dx, double dy, int moves) {
    const int id = driver->touchDown(inWindow(from));
    for (int step = 1; step <= moves; ++step)
      driver->touchMove(id, inWindow({from.x + dx * step / moves, from.y + dy * step / moves}));
    driver->touchUp(id);
    settle(0.1);
  }
  void slide(int64_t category, float value) {
    const auto settings = panel<KPToolSettings>();
    ASSERT_TRUE(settings);
    settings->selectCategory(category);
    colourtest::dragSlider(*settings, value);
    settle(0.2);
  }
  // One finger along a line, a frame between moves, so that no move is
  // throttled away.
  void slowDrag(plat::Point from, plat::Point to, int moves) {
    const int id = driver->touchDown(inWindow(from));
    for (int step = 1; step <= moves; ++step) {
      settle(0.02);
      driver->touchMove(
          id, inWindow({from.x + (to.x - from.x) * step / moves, from.y + (to.y - from.y) * step / moves}));
    }
    driver->touchUp(id);
    settle(0.1);
  }
  // A finger held still for `seconds` (the ticking brushes).
  void hold(plat::Point at, double seconds) {
    const int id = driver->touchDown(inWindow(at));
    settle(seconds);
    driver->touchUp(id);
    settle(0.1);
  }
  static std::vector<Rgba> displacedLaw(const std::vector<Rgba>& before,
                                        const std::function<Point(Point)>& from) {
    return distortref::displaced({kDistortLayerWidth, kDistortLayerHeight, before}, from,
                                 distortref::noEraser);
  }
};

TEST_F(DistortScreenTest, EachDistortionAppliesItsLawAsOneStepAndTheLastSurvivesAReopen) {
  using Want = std::function<std::vector<Rgba>(const std::vector<Rgba>&)>;
  struct Case {
    std::string record;
    std::function<void()> drive;
    std::function<Want()> law;
  };
  const auto circleLaw = [](distortref::Point (*law)(Point, float, Point, float)) {
    return [law]() -> Want {
      const auto filter = pass<KPCircleDistortFilter>();
      EXPECT_TRUE(filter);
      if (!filter) return {};
      const CircleDistortFSBuffer b = filter->makeBlock({kDistortLayerWidth, kDistortLayerHeight});
      return [=](const std::vector<Rgba>& before) {
        return displacedLaw(before, [&](Point p) {
          return law(p, b.amount, {b.centre[0], b.centre[1]}, b.invRadius);
        });
      };
    };
  };
  const std::vector<Case> cases{
      {"Swirl",
       [&] {
         const auto view = toolView<KPCircleDistortView>();
         ASSERT_TRUE(view);
         screenshot("distort_swirl_circle");
         drag(view->circleCentre(), 6, -4, 10);
         EXPECT_NE(store()->swirlCenterX(), 0.5f) << "a drag from the knob moves the circle";
         slide(0, 0.9f);
         EXPECT_FLOAT_EQ(store()->swirlAmount(), 0.8f);
         screenshot("distort_swirl_moved");
       },
       circleLaw(distortref::swirlFrom)},
      {"Bump",
       [&] {
         const auto view = toolView<KPCircleDistortView>();
         ASSERT_TRUE(view);
         const plat::Point c = view->circleCentre();
         const double r = view->circleRadius();
         drag({c.x + r + 4, c.y}, 12, 0, 10);
         EXPECT_GT(store()->bumpRadius(), 0.3f) << "a drag from outside grows the circle";
         EXPECT_EQ(store()->bumpCenterX(), 0.5f);
         slide(0, 1);
         screenshot("distort_bump");
       },
       circleLaw(distortref::bumpFrom)},
      {"Pinch",
       [&] {
         const auto view = toolView<KPCircleDistortView>();
         ASSERT_TRUE(view);
         driver->pinch(inWindow(view->circleCentre()), 40, 60);
         settle(0.2);
         EXPECT_GT(store()->pinchRadius(), 0.3f) << "the pinch grew the circle";
         slide(0, 1);
         EXPECT_FLOAT_EQ(store()->pinchAmount(), 2);
         screenshot("distort_pinch");
       },
       circleLaw(distortref::pinchFrom)},
      {"Ripple",
       [&] {
         const auto view = toolView<KPRipleView>();
         ASSERT_TRUE(view);
         const auto ui = KPDataUIInterface::getDataUIInterface();
         const auto middle = ui->convertCurrentLayerPointToViewPoint({0.5, 0.5});
         ASSERT_TRUE(middle);
         drag(*middle, 12, 6, 6);
         EXPECT_EQ(view->centerPoint().x, 0.5) << "six moves leave the centre";
         drag(*middle, 12, 6, 12);
         EXPECT_GT(view->centerPoint().x, 0.5) << "the seventh catches up";
         slide(1, 0.8f);
         screenshot("distort_ripple");
       },
       [] {
         const auto filter = pass<KPRippleFilter>();
         EXPECT_TRUE(filter);
         if (!filter) return Want{};
         const RippleFSBuffer b = filter->makeBlock({kDistortLayerWidth, kDistortLayerHeight});
         return Want([=](const std::vector<Rgba>& before) {
           return displacedLaw(before, [&](Point p) {
             return distortref::rippleFrom(p, b.period, b.amplitude, {b.aspectScale[0], b.aspectScale[1]},
                                           {b.centre[0], b.centre[1]});
           });
         });
       }},
      {"Glass",
       [&] {
         const auto settings = panel<KPGlassSettings>();
         ASSERT_TRUE(settings);
         settings->selectCategory(KPGlassSettings::kTypeCategory);
         settle(0.1);
         EXPECT_EQ(settings->typeSegment()->alpha(), 1);
         settings->typeSegment()->setSelectedSegmentIndex(2);
         settings->segmentControlSegmentSelected(*settings->typeSegment(), 2);
         settle(0.2);
         EXPECT_EQ(store()->glassType(), 2);
         screenshot("distort_glass");
       },
       [] {
         const auto filter = pass<KPGlassFilter>();
         EXPECT_TRUE(filter && filter->randomImage());
         if (!filter || !filter->randomImage()) return Want{};
         const GlassFSBuffer b = filter->makeBlock();
         distortref::Pixels noise{filter->randomImage()->width(), filter->randomImage()->height(), {}};
         const uint8_t* p = filter->randomImage()->pixelArray();
         for (int i = 0; i < noise.width * noise.height; ++i, p += 4)
           noise.bytes.push_back({p[0], p[1], p[2], p[3]});
         return Want([=](const std::vector<Rgba>& before) {
           return displacedLaw(before, [&](Point q) {
             return distortref::glassFrom(q, b.frequency, b.amplitude, b.glassType, noise);
           });
         });
       }},
      {"Planet",
       [&] {
         slide(2, 0.3f);
         slide(5, 0.8f);
         EXPECT_DOUBLE_EQ(store()->polarSize(), double(0.3f));
         screenshot("distort_planet");
       },
       [] {
         const auto filter = pass<KPPolarTransformFilter>();
         EXPECT_TRUE(filter);
         if (!filter) return Want{};
         const PolarFSBuffer b = filter->makeBlock();
         return Want([=](const std::vector<Rgba>& before) {
           return distortref::polar({kDistortLayerWidth, kDistortLayerHeight, before},
                                    {b.zoom, b.gravity, b.rotation, b.fadeFactor, b.sizeFactor, b.twist});
         });
       }},
  };

  presentDistortSession();
  const auto layer = top();
  ASSERT_TRUE(layer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const auto before = testsupport::pixelsOf(layer->image());
    ASSERT_TRUE(startTool(c.record));
    c.drive();
    const Want law = c.law();
    ASSERT_TRUE(law);
    const auto want = law(before);
    apply();
    ASSERT_FALSE(page()->isRunning());
    const auto applied = testsupport::pixelsOf(layer->image());
    EXPECT_EQ(distortref::offBy(applied, want, 1), 0) << "the law's pixels";
    EXPECT_GT(distortref::offBy(applied, before, 2), 0) << "the effect changed the layer";
  }
  // The layer's colour is kept as a JPEG: the reopen shows what was stored.
  const auto stored = testsupport::storedPixelsOf(*layer);
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(top());
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "the reopened layer holds the applied pixels";
  ASSERT_TRUE(startTool("Swirl"));
  EXPECT_FLOAT_EQ(store()->swirlRadius(), 0.3f) << "a reopened effect starts at its defaults";
  page()->toolbarCancel();
  settle();
}

// Warp: refine, restore and twirl strokes are one step each of the tool's
// ring; undo and redo read the steps back, and a damaged step file is never
// read (undo falls back to rest, redo keeps the grid). The applied layer
// keeps the warp through a reopen.
TEST_F(DistortScreenTest, WarpStrokesUndoRedoADamagedStepAndApply) {
  presentDistortSession();
  const auto layer = top();
  ASSERT_TRUE(layer);
  ASSERT_TRUE(startTool("Warp"));
  const auto view = toolView<KPMeshView>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->grid());
  EXPECT_TRUE(view->grid()->atRest());
  EXPECT_EQ(view->grid()->pointsX() % 2, 1);
  EXPECT_EQ(view->grid()->pointsY() % 2, 1);
  const auto settings = panel<KPMeshSettings>();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(settings->toolCollectionView());
  EXPECT_EQ(settings->toolCollectionView()->numberOfItemsInSection(0), 3);
  EXPECT_EQ(store()->meshDistortType(), KPMeshView::kRefine);
  EXPECT_FLOAT_EQ(store()->meshDistortDistance(), 150);
  screenshot("distort_warp_before");

  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto at = [&](double u, double v) { return ui->convertCurrentLayerPointToViewPoint({u, v}).value(); };
  const auto ring = oZAppData::getAppData()->featureUndoRedoManager();
  ASSERT_TRUE(ring);

  // Two processed moves only anchor: nothing moves and no step is made.
  slowDrag(at(0.3, 0.5), at(0.35, 0.5), 2);
  EXPECT_TRUE(view->grid()->atRest());
  EXPECT_EQ(ring->numberOfUndo(), 0);

  slowDrag(at(0.3, 0.5), at(0.7, 0.4), 12);
  ASSERT_FALSE(view->grid()->atRest()) << "the refine stroke bent the grid";
  EXPECT_TRUE(view->useHighResolution()) << "the fine grid after the stroke";
  EXPECT_EQ(ring->numberOfUndo(), 1);
  const auto refined = view->grid()->mesh();
  screenshot("distort_warp_after_strokes");

  settings->selectMode(2);
  hold(at(0.5, 0.45), 0.25);
  EXPECT_EQ(ring->numberOfUndo(), 2);
  const auto restored = view->grid()->mesh();
  EXPECT_NE(restored, refined) << "the restore brush pulled points back";

  store()->setMeshDistortType(KPMeshView::kTwirlLeft);
  hold(at(0.5, 0.5), 0.25);
  EXPECT_EQ(ring->numberOfUndo(), 3);
  const auto twirled = view->grid()->mesh();
  EXPECT_NE(twirled, restored);
  screenshot("distort_warp_twirled");

  page()->undo();
  EXPECT_EQ(view->grid()->mesh(), restored);
  page()->redo();
  EXPECT_EQ(view->grid()->mesh(), twirled);

  // Damage the second step: undoing to it finds it unreadable and rests.
  const auto secondStep = ring->pathForActionAtLevel(1);
  {
    std::ofstream damaged(secondStep, std::ios::binary | std::ios::trunc);
    const int32_t huge = 1 << 30;
    damaged.write(reinterpret_cast<const char*>(&huge), sizeof(huge));
  }
  page()->undo();
  EXPECT_TRUE(view->grid()->atRest()) << "an unreadable step is never read into the grid";
  page()->redo();
  EXPECT_EQ(view->grid()->mesh(), twirled) << "the third step is whole";
  page()->undo();
  ASSERT_TRUE(view->grid()->atRest());
  {
    std::ofstream damaged(ring->pathForActionAtLevel(2), std::ios::binary | std::ios::trunc);
    const int32_t negative = -8;
    damaged.write(reinterpret_cast<const char*>(&negative), sizeof(negative));
  }
  page()->redo();
  EXPECT_TRUE(view->grid()->atRest()) << "a redo of a damaged step keeps the grid";
  page()->redo();
  page()->undo();
  page()->undo();
  page()->redo();
  EXPECT_EQ(view->grid()->mesh(), refined);

  // The pass draws the layer through the fine grid's triangles; the applied
  // layer is their bounding box on the canvas, placed anew.
  const auto strip = view->grid()->strip(true);
  const auto texture =
      KPMeshFilter::gridTextureCoordinates(view->grid()->highResSizeX(), view->grid()->highResSizeY());
  const ShownLayer shown = ShownLayer::current();
  const auto before = testsupport::pixelsOf(layer->image());
  apply();
  ASSERT_FALSE(page()->isRunning());
  const auto applied = testsupport::pixelsOf(layer->image());
  const int width = int(layer->image()->size().width), height = int(layer->image()->size().height);
  const ShownLayer placed = ShownLayer::current();
  std::vector<float> onTarget(strip.size());
  for (size_t k = 0; k + 1 < strip.size(); k += 2) {
    const plat::Point now = placed.fractionOf(shown.at({(strip[k] + 1) / 2.0, (strip[k + 1] + 1) / 2.0}));
    onTarget[k] = float(2 * now.x - 1), onTarget[k + 1] = float(2 * now.y - 1);
  }
  const auto sources =
      distortref::stripSources(onTarget, texture, width, height, kDistortLayerWidth, kDistortLayerHeight);
  const auto want = distortref::drawnThrough(
      {kDistortLayerWidth, kDistortLayerHeight, before},
      [&](int x, int y) { return sources[size_t(y * width + x)]; }, width, height);
  int compared = 0;
  EXPECT_EQ(distortref::offInside(applied, want, 1, &compared), 0)
      << "the grid's triangles, sampled bilinearly";
  EXPECT_GT(compared, width * height / 2);
  EXPECT_TRUE(applied.size() != before.size() || distortref::offBy(applied, before, 2) > 0)
      << "the warp changed the layer";
  const auto stored = testsupport::storedPixelsOf(*layer);
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(top());
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "the reopened layer holds the warped pixels";
}

// The circle: a drag from outside resizes down to 10 points and no further,
// a tap toggles zoom mode (nothing drawn), the swirl slider maps its ends,
// and releasing the view resets its group.
TEST_F(DistortScreenTest, TheCircleResizesDownToTenPointsAndATapTogglesZoom) {
  presentDistortSession();
  ASSERT_TRUE(startTool("Swirl"));
  const auto view = toolView<KPCircleDistortView>();
  ASSERT_TRUE(view);
  const plat::Point c = view->circleCentre();
  const double r = view->circleRadius();
  ASSERT_GT(r, 10);
  // Inwards from just outside the rim to a point beside the centre.
  const int id = driver->touchDown(inWindow({c.x + r + 2, c.y}));
  for (int step = 1; step <= 12; ++step)
    driver->touchMove(id, inWindow({c.x + r + 2 - (r + 1) * step / 12, c.y}));
  driver->touchUp(id);
  settle(0.1);
  EXPECT_NEAR(view->circleRadius(), KPCircleDistortView::kMinScreenRadius, 1e-3) << "never below 10 points";
  EXPECT_EQ(store()->swirlCenterX(), 0.5f) << "a drag from outside leaves the centre";
  EXPECT_FALSE(view->zoomEnabled()) << "a drag is no tap";

  driver->touchUp(driver->touchDown(inWindow(c)));
  settle(0.05);
  EXPECT_TRUE(view->zoomEnabled()) << "a tap turns zoom mode on";
  screenshot("distort_swirl_zoom_mode");
  auto touch = std::make_shared<plat::ui::Touch>(view->circleCentre(), driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  view->touchesBeganWithEvent({touch}, event);
  view->touchesEndedWithEvent({touch}, event);
  EXPECT_FALSE(view->zoomEnabled()) << "and the next turns it off";

  const auto settings = panel<KPToolSettings>();
  ASSERT_TRUE(settings);
  for (const auto& [slider, amount] :
       {std::pair{0.5f, 0.0f}, std::pair{0.0f, -1.0f}, std::pair{1.0f, 1.0f}}) {
    colourtest::dragSlider(*settings, slider);
    EXPECT_FLOAT_EQ(store()->swirlAmount(), amount) << slider;
  }
  EXPECT_FLOAT_EQ(settings->sliderView()->scale(), 100);
  EXPECT_FLOAT_EQ(settings->sliderView()->bias(), -0.5f) << "shown -50..50";
  page()->toolbarCancel();
  settle();

  // Releasing a view returns its group to the defaults.
  store()->setSwirlAmount(0.7f);
  store()->setSwirlRadius(0.9f);
  plat::ui::View::make<KPSwirlView>(plat::Rect{0, 0, 100, 100}).reset();
  EXPECT_FLOAT_EQ(store()->swirlAmount(), 0) << "released: the defaults again";
  EXPECT_FLOAT_EQ(store()->swirlRadius(), 0.3f);
}

// Planet's view publishes twice 13 ms apart while a slider is dragged, but
// not 10 ms apart; a final change always goes out.
TEST_F(DistortScreenTest, PlanetPublishesAtMostEvery12AndAHalfMilliseconds) {
  presentDistortSession();
  ASSERT_TRUE(startTool("Planet"));
  const auto view = page()->toolView();
  ASSERT_TRUE(view);
  while (view->popParams()) {
  }
  store()->setFinalChange(false);
  view->publishParams();
  const int32_t first = view->lastParamID();
  settle(0.010);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first) << "10 ms later: held back";
  settle(0.003);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first + 1) << "13 ms after the first: out";
  store()->setFinalChange(true);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first + 2) << "a final change is never held back";
  const auto published = view->popParams();
  ASSERT_TRUE(published);
  EXPECT_FALSE(published->find("mustRender")) << "planet sends no mustRender";
  EXPECT_TRUE(published->find("polarTwist"));
  page()->toolbarCancel();
  settle();
}

// Resize with the middle columns protected by a painted selection: the
// squeeze falls on the free columns, a burst of changes ends on the last
// final one, and the applied layer is the grid's separable map.
TEST_F(DistortScreenTest, ResizeWithAProtectedMiddleEndsOnTheLastFinalChange) {
  presentDistortSession();
  const auto layer = top();
  ASSERT_TRUE(layer);
  ASSERT_TRUE(startTool("Resize"));
  const auto view = toolView<KPResizeView>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->grid());
  // The selection's middle third fully painted; at 1024 x 768 its mask is
  // 513 x 385, one mask column to each grid column.
  oZAppData::getAppData()->setSelectionTarget(testsupport::paintedImage(1024, 768, [](int x, int) {
    return Rgba{255, 255, 255, uint8_t(x >= 341 && x < 683 ? 255 : 0)};
  }));
  view->maskToolsDone();
  ASSERT_TRUE(runUntil([&] { return !view->processing(); }));
  const auto weights = view->weightsX();
  ASSERT_EQ(weights.size(), size_t(view->grid()->pointsX()));
  EXPECT_NEAR(weights[weights.size() / 2], 0.05f, 0.02f) << "the middle is protected";
  EXPECT_FLOAT_EQ(weights[2], 1) << "the edges are free";

  // A burst of passing changes and one final one: the grid ends on it.
  const auto settings = panel<KPToolSettings>();
  ASSERT_TRUE(settings);
  settings->selectCategory(0);
  auto& slider = *settings->sliderView();
  settings->sliderValueWillChange(slider);
  for (int k = 1; k <= 6; ++k) {
    slider.setValue(0.1f * float(k));
    settings->sliderValueChanging(slider, slider.value());
  }
  slider.setValue(0.8f);
  settings->sliderValueChanged(slider, 0.8f);
  ASSERT_TRUE(runUntil([&] { return !view->processing() && view->lastDeltas().first == 0.4f; }));
  EXPECT_FLOAT_EQ(store()->resizeHorizontal(), 0.4f);
  const KPMeshGrid& grid = *view->grid();
  const int middle = grid.pointsX() / 2;
  const double middleStep = grid.point(middle + 1, 0).x - grid.point(middle, 0).x;
  const double edgeStep = grid.point(3, 0).x - grid.point(2, 0).x;
  EXPECT_NEAR(middleStep, grid.restPoint(middle + 1, 0).x - grid.restPoint(middle, 0).x, 1e-4)
      << "protected columns keep their spacing";
  EXPECT_LT(edgeStep, middleStep * 0.9) << "free columns take the squeeze";
  settle(0.2);
  screenshot("distort_resize_protected_middle");

  // The grid is separable: column j at x[j], row i at y[i].
  std::vector<double> xs, ys;
  for (int j = 0; j < grid.pointsX(); ++j) xs.push_back(grid.point(j, 0).x);
  for (int i = 0; i < grid.pointsY(); ++i) ys.push_back(grid.point(0, i).y);
  const auto restOf = [](const std::vector<double>& lines, double at) -> std::optional<double> {
    for (size_t j = 0; j + 1 < lines.size(); ++j)
      if (at >= lines[j] && at < lines[j + 1])
        return (double(j) + (at - lines[j]) / (lines[j + 1] - lines[j])) / double(lines.size() - 1);
    return std::nullopt;
  };
  const auto before = testsupport::pixelsOf(layer->image());
  apply();
  ASSERT_FALSE(page()->isRunning());
  const auto applied = testsupport::pixelsOf(layer->image());
  ASSERT_EQ(applied.size(), before.size()) << "the layer keeps its size";
  const distortref::Pixels source{kDistortLayerWidth, kDistortLayerHeight, before};
  int compared = 0, off = 0;
  for (int y = 0; y < kDistortLayerHeight; ++y)
    for (int x = 0; x < kDistortLayerWidth; ++x) {
      const double px = (x + 0.5) / kDistortLayerWidth, py = (y + 0.5) / kDistortLayerHeight;
      const auto u = restOf(xs, px), v = restOf(ys, py);
      // Pixels next to the squeezed layer's sides depend on the rasteriser.
      const double pixelX = 1.0 / kDistortLayerWidth;
      if (!u || !restOf(xs, px - pixelX) || !restOf(xs, px + pixelX) || !v) continue;
      const auto colour =
          distortref::bilinearAt(source, {float(*u * kDistortLayerWidth), float(*v * kDistortLayerHeight)});
      const Rgba& got = applied[size_t(y * kDistortLayerWidth + x)];
      ++compared;
      for (size_t k = 0; k < 4; ++k)
        off += std::abs(int(got[k]) - int(std::lround(std::clamp(colour[k], 0.0f, 1.0f) * 255))) > 2;
    }
  EXPECT_GT(compared, kDistortLayerWidth * kDistortLayerHeight / 3);
  EXPECT_EQ(off, 0) << "the grid's map";
  EXPECT_EQ(applied[0][3], 0) << "the squeezed layer leaves its sides clear";
  const auto stored = testsupport::storedPixelsOf(*layer);
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(top());
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "the reopened layer holds the resized pixels";
}

// The perspective tilt over the canvas: a drag up by a tenth of the view's
// diagonal divides the top edge's half-width by 1.1 and multiplies the
// bottom edge's by 1.1, leaving every y; its corners drive the free
// transform's pass; a reset request puts the rectangle back.
TEST_F(DistortScreenTest, APerspectiveTiltUpNarrowsTheTopAndDrivesTheFreeTransform) {
  presentDistortSession();
  const auto host = screen->view();
  ASSERT_TRUE(host);
  const auto tilt = plat::ui::View::make<KPTiltView>(host->bounds());
  host->addSubview(tilt);
  settle(0.1);
  const double diagonal = std::hypot(tilt->bounds().size.width, tilt->bounds().size.height);
  const plat::Point from = tilt->center();
  auto touch = std::make_shared<plat::ui::Touch>(from, driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  tilt->touchesBeganWithEvent({touch}, event);
  touch->update(plat::ui::TouchPhase::Moved, {from.x, from.y - diagonal / 10}, driver->now());
  tilt->touchesMovedWithEvent({touch}, event);
  tilt->touchesEndedWithEvent({touch}, event);
  const KPFreeTransformParams& p = tilt->params();
  EXPECT_NEAR((p.TR_X - p.TL_X) / 2, 1 / 1.1, 1e-5) << "the top edge narrowed";
  EXPECT_NEAR((p.BR_X - p.BL_X) / 2, 1.1, 1e-5) << "the bottom edge widened";
  for (const double y : {p.TL_Y, p.TR_Y}) EXPECT_NEAR(y, -1, 1e-5) << "a vertical drag changes no y";
  for (const double y : {p.BL_Y, p.BR_Y}) EXPECT_NEAR(y, 1, 1e-5);
  EXPECT_NEAR(tilt->rotationY(), 0.1, 1e-9);

  std::optional<plat::Value> last;
  while (auto next = tilt->popParams()) last = std::move(next);
  ASSERT_TRUE(last);
  auto pass = KPFilterProjector::create<KPFreeTransformFilter>();
  pass->updateParams(*last);
  EXPECT_EQ(pass->currentParams(), tilt->params()) << "the tilt's corners are the free transform's";

  store()->setFreeTransformReset(true);
  store()->setFinalChange(true);
  tilt->publishParams();
  EXPECT_FALSE(store()->freeTransformReset()) << "the request is consumed";
  expectCornersNear(tilt->params(), KPFreeTransformParams{}, 1e-6);
  tilt->removeFromSuperview();
}

// Free transform from the Tools page: three corners dragged to a quad, a
// drag of the fourth across the opposite diagonal refused, then applied as
// one step whose pixels are the projective map's (bilinear); undo and redo
// step over it, and the reopened session holds it.
TEST_F(DistortScreenTest, FreeTransformDragsCornersToAQuadAndAppliesTheProjectiveMap) {
  presentDistortSession();
  const auto layer = top();
  ASSERT_TRUE(layer);
  const auto before = testsupport::pixelsOf(layer->image());
  ASSERT_TRUE(startTool("Transform"));
  const auto view = toolView<KPFreeTransformView>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(panel<KPFreeTransformSettings>());
  EXPECT_EQ(store()->freeTransformGridSize(), 0) << "No Grid at first";
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto at = [&](plat::Point layerPoint) {
    return ui->convertCurrentLayerPointToViewPoint(layerPoint).value();
  };

  // A drag away from the corners moves the whole quad.
  const auto rest = view->vertices();
  drag(at({0.5, 0.5}), 12, -8, 4);
  for (size_t k = 0; k < rest.size(); ++k) {
    EXPECT_NEAR(view->vertices()[k].x, rest[k].x + 12, 1e-4) << k;
    EXPECT_NEAR(view->vertices()[k].y, rest[k].y - 8, 1e-4) << k;
  }

  struct Drag {
    size_t corner;
    plat::Point to;
  };
  for (const Drag& d : {Drag{0, {0.15, 0.1}}, Drag{1, {0.9, 0.2}}, Drag{2, {0.8, 0.85}}}) {
    SCOPED_TRACE(d.corner);
    const plat::Point from = view->vertices()[d.corner], to = at(d.to);
    drag(from, to.x - from.x, to.y - from.y, 6);
    EXPECT_NEAR(view->coordinates()[d.corner].x, d.to.x, 1e-6);
    EXPECT_NEAR(view->coordinates()[d.corner].y, d.to.y, 1e-6);
  }
  const auto quad = view->coordinates();
  const plat::Point bl = view->vertices()[3], beyond = at({1.1, 0.0});
  drag(bl, beyond.x - bl.x, beyond.y - bl.y, 6);
  EXPECT_TRUE(isConvex(view->vertices())) << "the quad never turns concave or crossed";
  EXPECT_LT(view->coordinates()[3].x, 0.8) << "the move across the diagonal was refused";
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(view->coordinates()[k].x, quad[k].x, 1e-9);
    EXPECT_NEAR(view->coordinates()[k].y, quad[k].y, 1e-9);
  }

  const auto m = KPFreeTransformFilter::computeTransform3D(view->params());
  const ShownLayer shown = ShownLayer::current();
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  apply();
  ASSERT_FALSE(page()->isRunning());
  // The applied layer is the quad's bounding box on the canvas, placed anew.
  const auto applied = testsupport::pixelsOf(layer->image());
  const int width = int(layer->image()->size().width), height = int(layer->image()->size().height);
  const ShownLayer placed = ShownLayer::current();
  const auto want = distortref::drawnThrough(
      {kDistortLayerWidth, kDistortLayerHeight, before},
      [&](int x, int y) {
        const plat::Point was = shown.fractionOf(placed.at({(x + 0.5) / width, (y + 0.5) / height}));
        return distortref::projectiveFrom(
            m, kDistortLayerWidth, kDistortLayerHeight,
            {float(was.x * kDistortLayerWidth), float(was.y * kDistortLayerHeight)});
      },
      width, height);
  int compared = 0;
  EXPECT_EQ(distortref::offInside(applied, want, 1, &compared), 0) << "the projective map's pixels";
  EXPECT_GT(compared, width * height / 2);
  EXPECT_TRUE(std::ranges::any_of(want.bytes, [](const distortref::Bytes& b) { return b[3] == 0; }))
      << "the check covers the clear corners beside the quad";

  const auto storedApplied = testsupport::storedPixelsOf(*layer);
  page()->undo();
  settle(0.1);
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "one undo takes the whole transform back";
  page()->redo();
  settle(0.1);
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedApplied);
  const auto stored = testsupport::storedPixelsOf(*top());
  application.reset();
  reopenLastSession();
  showToolsPage();
  ASSERT_TRUE(top());
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored)
      << "the reopened layer holds the transformed pixels";
}

// The reference grid of the panel: 9 cells give crossings that a point
// closer than 15 points snaps to, one light haptic per newly reached
// crossing; 15 points away is free, and without a grid nothing snaps.
TEST_F(DistortScreenTest, FreeTransformSnapsUnderFifteenPointsWithOneHapticPerNewCrossing) {
  presentDistortSession();
  ASSERT_TRUE(startTool("Transform"));
  const auto view = toolView<KPFreeTransformView>();
  const auto settings = panel<KPFreeTransformSettings>();
  ASSERT_TRUE(view && settings);
  ASSERT_TRUE(settings->toolCollectionView());
  EXPECT_EQ(settings->toolCollectionView()->numberOfItemsInSection(0), 3);
  for (const auto& [row, cells] : {std::pair{2, 19}, std::pair{0, 0}, std::pair{1, 9}}) {
    settings->selectMode(row);
    EXPECT_EQ(store()->freeTransformGridSize(), cells) << row;
  }
  const plat::Rect r = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  ASSERT_GT(std::min(r.size.width, r.size.height) / 9, 2 * KPFreeTransformView::kSnapDistance);
  const auto crossing = [&](int k, int m) {
    return plat::Point{r.origin.x + r.size.width * k / 9, r.origin.y + r.size.height * m / 9};
  };
  const auto off = [](plat::Point p, double dx, double dy) { return plat::Point{p.x + dx, p.y + dy}; };
  struct Case {
    const char* name;
    plat::Point touch;
    std::optional<plat::Point> snapsTo;
    uint64_t haptics;
  };
  const std::vector<Case> cases{
      {"14 points right of a crossing", off(crossing(3, 4), 14, 0), crossing(3, 4), 1},
      {"14 points below the same crossing", off(crossing(3, 4), 0, 14), crossing(3, 4), 0},
      {"15 points away is free", off(crossing(3, 4), 15, 0), std::nullopt, 0},
      {"back to the crossing: reached anew", off(crossing(3, 4), 0, -14), crossing(3, 4), 1},
      {"straight to the next crossing", off(crossing(4, 4), 9, 9), crossing(4, 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t earlier = haptics();
    const plat::Point got = view->getSnappedPoint(c.touch);
    EXPECT_EQ(view->snapped(), c.snapsTo.has_value());
    EXPECT_EQ(got, c.snapsTo.value_or(c.touch));
    EXPECT_EQ(haptics() - earlier, c.haptics);
  }
  settings->selectMode(0);
  const plat::Point near = off(crossing(3, 4), 1, 1);
  EXPECT_EQ(view->getSnappedPoint(near), near) << "no grid, no snap";
  EXPECT_FALSE(view->snapped());
  page()->toolbarCancel();
  settle();
}

// Two fingers: a pinch's step scales the corners about the gesture's centre
// by 1 + (scale - the last scale), so 1.2 then 1.5 scales by 1.2, then 1.3.
// The panel's reset brings the rectangle back with a final publication.
// Rotation and pan steps turn and move the corners.
TEST_F(DistortScreenTest, FreeTransformTwoFingerStepsAndThePanelReset) {
  presentDistortSession();
  ASSERT_TRUE(startTool("Transform"));
  const auto view = toolView<KPFreeTransformView>();
  const auto settings = panel<KPFreeTransformSettings>();
  ASSERT_TRUE(view && settings);
  struct Case {
    const char* name;
    std::vector<double> scales;
    std::vector<double> factors;
  };
  const std::vector<Case> cases{{"one step", {1.5}, {1.5}}, {"two steps", {1.2, 1.5}, {1.2, 1.3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pinch = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>();
    for (size_t step = 0; step < c.scales.size(); ++step) {
      pinch->applyState(step == 0 ? plat::ui::GestureState::Began : plat::ui::GestureState::Changed);
      pinch->setScale(c.scales[step]);
      const auto corners = view->vertices();
      view->scale(*pinch);
      const plat::Point centre = view->gestureCenter();
      for (size_t k = 0; k < corners.size(); ++k) {
        const double was = std::hypot(corners[k].x - centre.x, corners[k].y - centre.y);
        const double now = std::hypot(view->vertices()[k].x - centre.x, view->vertices()[k].y - centre.y);
        EXPECT_NEAR(now / was, c.factors[step], 1e-4) << step << " corner " << k;
      }
    }
    pinch->applyState(plat::ui::GestureState::Ended);
    view->scale(*pinch);
    EXPECT_TRUE(store()->finalChange()) << "the gesture's end is final";
    const int32_t published = view->lastParamID();
    ASSERT_TRUE(settings->resetButton());
    driver->tapView(*settings->resetButton());
    EXPECT_GT(view->lastParamID(), published) << "the reset is published at once";
    EXPECT_FALSE(store()->freeTransformReset()) << "the request is consumed";
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(view->coordinates()[k].x, KPLayerQuad::kRestCorners[k].x, 1e-6);
      EXPECT_NEAR(view->coordinates()[k].y, KPLayerQuad::kRestCorners[k].y, 1e-6);
    }
    expectCornersNear(view->params(), KPFreeTransformParams{}, 1e-6);
  }

  // A rotation turns the corners about its centre by the change of angle
  // (its first step by nothing); a two-finger pan moves them by the change
  // of its translation.
  using plat::ui::GestureState;
  auto rotation = plat::ui::GestureRecognizer::make<plat::ui::RotationGestureRecognizer>();
  rotation->applyState(GestureState::Began);
  rotation->setRotation(0.3);
  const auto start = view->vertices();
  view->rotate(*rotation);
  for (size_t k = 0; k < start.size(); ++k) EXPECT_NEAR(view->vertices()[k].x, start[k].x, 1e-3) << k;
  rotation->applyState(GestureState::Changed);
  rotation->setRotation(0.5);
  view->rotate(*rotation);
  const plat::Point c = view->gestureCenter();
  for (size_t k = 0; k < start.size(); ++k) {
    const plat::Point a{start[k].x - c.x, start[k].y - c.y},
        b{view->vertices()[k].x - c.x, view->vertices()[k].y - c.y};
    EXPECT_NEAR(std::abs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y)), 0.2, 1e-4) << k;
    EXPECT_NEAR(std::hypot(b.x, b.y) / std::hypot(a.x, a.y), 1, 1e-4) << k;
  }
  rotation->applyState(GestureState::Ended);
  view->rotate(*rotation);
  auto pan = plat::ui::GestureRecognizer::make<plat::ui::PanGestureRecognizer>();
  pan->applyState(GestureState::Began);
  pan->setTranslationInView({5, 5}, view.get());
  view->move(*pan);
  const auto turned = view->vertices();
  pan->applyState(GestureState::Changed);
  pan->setTranslationInView({15, -3}, view.get());
  view->move(*pan);
  for (size_t k = 0; k < turned.size(); ++k) {
    EXPECT_NEAR(view->vertices()[k].x, turned[k].x + 10, 1e-3) << k;
    EXPECT_NEAR(view->vertices()[k].y, turned[k].y - 8, 1e-3) << k;
  }
  pan->applyState(GestureState::Ended);
  view->move(*pan);
  EXPECT_TRUE(store()->finalChange()) << "each gesture's end is final";
  page()->toolbarCancel();
  settle();
}

// Publication while dragging: at most once per 1/70 s (held 14 ms after the
// last, out at 15 ms); a final change always goes out.
TEST_F(DistortScreenTest, FreeTransformPublishesAtMostSeventyTimesASecond) {
  presentDistortSession();
  ASSERT_TRUE(startTool("Transform"));
  const auto view = toolView<KPFreeTransformView>();
  ASSERT_TRUE(view);
  store()->setFinalChange(false);
  settle(0.02);
  view->publishParams();
  const int32_t first = view->lastParamID();
  settle(0.014);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first) << "14 ms later: held back";
  settle(0.001);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first + 1) << "15 ms after the first: out";
  store()->setFinalChange(true);
  view->publishParams();
  EXPECT_EQ(view->lastParamID(), first + 2) << "a final change is never held back";
  std::optional<plat::Value> last;
  while (auto next = view->popParams()) last = std::move(next);
  ASSERT_TRUE(last);
  EXPECT_TRUE(KPFreeTransformParams::fromValue(*last->find(KPFreeTransformFilter::kParamsKey)));
  EXPECT_TRUE(last->find("mustRender"));
  page()->toolbarCancel();
  settle();
}

// A finger resting 0.6 s on a corner shows the loupe (not before), which
// follows the corner's drag and goes at the lift; a finger off the corners
// never starts it, and a tap toggles zoom mode, in which drags do not edit.
TEST_F(DistortScreenTest, FreeTransformShowsTheLoupeAfterARestOnACornerAndATapTogglesZoom) {
  oZSettings::getSettings().setMagnifierType(1);
  presentDistortSession();
  ASSERT_TRUE(startTool("Transform"));
  const auto view = toolView<KPFreeTransformView>();
  const auto settings = panel<KPFreeTransformSettings>();
  ASSERT_TRUE(view && settings);
  settings->selectMode(1);
  settle(0.05);

  const plat::Point corner = view->vertices()[2];
  const int id = driver->touchDown(inWindow(corner));
  EXPECT_TRUE(view->loupeTimerPending());
  settle(0.5);
  EXPECT_TRUE(view->loupe().hidden()) << "not before 0.6 s";
  settle(0.15);
  EXPECT_FALSE(view->loupe().hidden()) << "after 0.6 s on a corner";
  ASSERT_TRUE(view->loupe().view());
  EXPECT_TRUE(view->loupe().view()->superview());
  EXPECT_TRUE(view->loupeRefreshing());
  for (int step = 1; step <= 4; ++step) {
    driver->touchMove(id, inWindow({corner.x - 6 * step, corner.y - 4 * step}));
    settle(0.02);
  }
  EXPECT_NEAR(view->vertices()[2].x, corner.x - 24, 1e-4) << "the corner follows the finger";
  screenshot("distort_free_transform_grid_loupe");
  driver->touchUp(id);
  settle(0.05);
  EXPECT_TRUE(view->loupe().hidden());
  EXPECT_FALSE(view->loupeRefreshing());
  EXPECT_FALSE(view->zoomEnabled()) << "a drag is no tap";

  const plat::Point middle =
      KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint({0.4, 0.5}).value();
  const int tap = driver->touchDown(inWindow(middle));
  EXPECT_FALSE(view->loupeTimerPending()) << "off the corners: no loupe";
  driver->touchUp(tap);
  settle(0.05);
  EXPECT_TRUE(view->zoomEnabled()) << "a tap turns zoom mode on";
  screenshot("distort_free_transform_zoom_mode");

  const auto corners = view->coordinates();
  auto touch = std::make_shared<plat::ui::Touch>(view->vertices()[0], driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  view->touchesBeganWithEvent({touch}, event);
  touch->update(plat::ui::TouchPhase::Moved, {view->vertices()[0].x + 20, view->vertices()[0].y + 20},
                driver->now());
  view->touchesMovedWithEvent({touch}, event);
  view->touchesEndedWithEvent({touch}, event);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(view->coordinates()[k], corners[k]) << "zoom mode does not edit";
  EXPECT_TRUE(view->zoomEnabled()) << "a drag keeps zoom mode";
  view->touchesBeganWithEvent({touch}, event);
  view->touchesEndedWithEvent({touch}, event);
  EXPECT_FALSE(view->zoomEnabled()) << "the next tap turns it off";
  oZSettings::getSettings().setMagnifierType(0);
  page()->toolbarCancel();
  settle();

  store()->setFreeTransformGridSize(19);
  plat::ui::View::make<KPFreeTransformView>(plat::Rect{0, 0, 100, 100}).reset();
  EXPECT_EQ(store()->freeTransformGridSize(), 0) << "released: the group's defaults again";
}
