// The Paint, Effect and Clone brushes from end to end on the classic
// editor's Tools page over a written 5000 x 3000 layer, driven by the
// driver's touches: strokes, undo, redo and the bake of the 21st stroke
// give back the committed states; a second finger loses no paint; the clone
// samples where its source says; accepting writes the pass's composite as
// one history action, and the reopened session shows it.

#include <functional>

#include "brushes/BrushScreenFixture.h"
#include "brushes/KPBezierPainter.h"
#include "brushes/KPBrushIndicator.h"
#include "brushes/KPBrushView.h"
#include "brushes/KPCloneFilter.h"
#include "brushes/KPCloneView.h"
#include "brushsettings/KPBrushChooser.h"
#include "brushsettings/KPBrushSettingsPanel.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace {

using brushtest::expectSamePicture;
using brushtest::hashOf;
using brushtest::pixelAt;
using brushtest::Point;
using brushtest::Rgba;
using brushtest::store;

constexpr int kLayerWidth = 5000;
constexpr int kLayerHeight = 3000;

// Smooth in every channel (the layer file is a JPEG); red follows x, alpha
// falls towards the bottom.
Rgba layerPixel(int x, int y) {
  return {uint8_t(x * 255 / (kLayerWidth - 1)), uint8_t(60 + y * 120 / kLayerHeight), 140,
          uint8_t(255 - y * 55 / kLayerHeight)};
}

class BrushToolsScreenTest : public brushtest::BrushScreenTest {
 protected:
  void presentBrushSession() {
    BrushScreenTest::presentBrushSession(layertest::paintedImage(kLayerWidth, kLayerHeight, layerPixel));
  }

  // Paint takes the canvas's colour; Effect keeps what its panel set.
  bool startPaint(const std::string& name) {
    if (!startTool(name)) return false;
    if (name == "Paint") store()->setPaintUseCanvasAsPaintColor(true);
    return true;
  }

  size_t absorberHash() const { return hashOf(pass()->absorberTarget()); }

  bool historyRequest(bool undo) {
    const size_t before = pass()->undoList().size();
    undo ? page()->undo() : page()->redo();
    drain();
    EXPECT_FALSE(oZAppCoverView::isCovered()) << "the cover stayed up";
    return pass()->undoList().size() != before;
  }

  // 21 strokes of changing sizes, each state taken; undos and redos give
  // them back, the first stroke baked into the base.
  void strokesUndoRedoAndBake(const std::string& shotName) {
    std::vector<size_t> states{absorberHash()};
    for (int i = 0; i < KPPaintFilter::kMaxUndoStrokes + 1; ++i) {
      store()->setPaintBrushSize(float(20 + (i * 11) % 40));
      const auto shot = [&] {
        if (i == 3) screenshot(shotName);
      };
      stroke({0.1 + 0.035 * i, 0.2 + 0.05 * (i % 9)}, {0.035, 0.018 * ((i % 3) - 1)}, 5, shot);
      ASSERT_EQ(pass()->undoList().size(), size_t(std::min(i + 1, KPPaintFilter::kMaxUndoStrokes))) << i;
      states.push_back(absorberHash());
    }
    size_t position = states.size() - 1;
    // The pass's own test walks every order; here the page's buttons.
    for (const bool undo : {true, true, false, false}) {
      EXPECT_TRUE(historyRequest(undo));
      position += undo ? -1 : 1;
      EXPECT_EQ(absorberHash(), states[position]) << "at " << position;
    }
    EXPECT_FALSE(historyRequest(false)) << "nothing left to redo";
  }

  // A second finger while painting: the first stroke is kept and undoable.
  void secondFingerKeepsPaint() {
    const size_t before = absorberHash();
    const int first = driver->touchDown(windowPoint({0.2, 0.85}));
    driver->advance(0.02);
    for (int i = 1; i <= 6; ++i) {
      driver->touchMove(first, windowPoint({0.2 + 0.04 * i, 0.85}));
      driver->advance(0.02);
    }
    const int second = driver->touchDown(windowPoint({0.8, 0.6}));
    driver->advance(0.02);
    driver->touchMove(second, windowPoint({0.7, 0.6}));
    driver->advance(0.02);
    driver->touchUp(second);
    driver->advance(0.02);
    driver->touchUp(first);
    drain();
    EXPECT_EQ(pass()->numberOfTouches(), 0);
    const size_t after = absorberHash();
    EXPECT_NE(after, before) << "the first finger's stroke was committed";
    EXPECT_TRUE(historyRequest(true));
    EXPECT_EQ(absorberHash(), before);
    EXPECT_TRUE(historyRequest(false));
    EXPECT_EQ(absorberHash(), after);
  }

  // Accepts; the layer then holds the pass's composite, in one history step,
  // and the reopened session shows the same pixels.
  void acceptAndReopen(const std::string& shotName, bool alphaKept) {
    const auto composite = pass()->absorberTarget()->getPixelRepresentation();
    const auto before = layer()->image()->getPixelRepresentation();
    const auto accepted = acceptTool();
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->width(), kLayerWidth);
    EXPECT_EQ(hashOf(layer()->image()), hashOf(*composite)) << "the layer holds the pass's composite";
    if (alphaKept) expectSamePicture(*composite, *before, "alpha", true);
    screenshotAndReopen(*accepted, shotName);
  }
};

TEST_F(BrushToolsScreenTest, PaintStrokesUndoRedoAndBake) {
  presentBrushSession();
  ASSERT_TRUE(startPaint("Paint"));
  strokesUndoRedoAndBake("brush-paint-mid-stroke");
}

// Escape closes the top-most thing first: the brush designer over the
// Paint panel goes and the tool keeps running with its stroke; the stroke
// stays until the user cancels the tool.
TEST_F(BrushToolsScreenTest, EscapeClosesTheBrushDesignerAndKeepsThePaintToolAndItsStroke) {
  BrushScreenTest::presentBrushSession(layertest::paintedImage(400, 240, layerPixel));
  ASSERT_TRUE(startPaint("Paint"));
  const size_t untouched = absorberHash();
  stroke({0.2, 0.3}, {0.04, 0.01}, 6);
  const size_t painted = absorberHash();
  ASSERT_NE(painted, untouched);
  auto* panel = dynamic_cast<KPBrushSettingsPanel*>(page()->toolSettings().get());
  ASSERT_TRUE(panel);
  panel->selectCategory(1);
  settle(0.3);
  driver->tapView(*panel->settingsButton());
  settle(0.4);
  const auto designer = KPBrushChooser::sharedInstance();
  ASSERT_TRUE(designer && designer->view()->window());
  screenshot("brush-designer-before-escape");

  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
  settle(0.4);
  EXPECT_FALSE(designer->view()->window()) << "the designer closed";
  ASSERT_TRUE(page()->isRunning()) << "the tool goes on";
  EXPECT_EQ(absorberHash(), painted) << "with its stroke";
  screenshot("brush-designer-after-escape");
  KPBrushChooser::releaseSharedInstance();
}

TEST_F(BrushToolsScreenTest, PaintSecondFingerAcceptAndReopen) {
  presentBrushSession();
  ASSERT_TRUE(startPaint("Paint"));
  stroke({0.2, 0.3}, {0.04, 0.01}, 5);
  secondFingerKeepsPaint();
  acceptAndReopen("brush-paint-accepted", false);
}

TEST_F(BrushToolsScreenTest, EffectStrokesUndoRedoAndBake) {
  presentBrushSession();
  ASSERT_TRUE(startPaint("Effect"));
  strokesUndoRedoAndBake("brush-effect-mid-stroke");
}

TEST_F(BrushToolsScreenTest, EffectSecondFingerAcceptAndReopen) {
  presentBrushSession();
  ASSERT_TRUE(startPaint("Effect"));
  stroke({0.2, 0.3}, {0.04, 0.01}, 5);
  secondFingerKeepsPaint();
  acceptAndReopen("brush-effect-accepted", false);
}

// The source dragged to (0.3, 0.5); a stroke begun at (0.6, y) paints at
// (0.7, y) what lies at (0.4, 0.5), or at (0.2, 0.5) with the flip.
TEST_F(BrushToolsScreenTest, CloneSamplesItsSourceAndKeepsTheAlpha) {
  presentBrushSession();
  ASSERT_TRUE(startTool("Clone"));
  const auto view = std::dynamic_pointer_cast<KPCloneView>(page()->toolView());
  ASSERT_TRUE(view);
  store()->setPaintBrushSize(40);
  const int drag = driver->touchDown(windowPoint(view->cloneStartPoint()));
  for (int i = 1; i <= 5; ++i) {
    const Point from = view->cloneStartPoint();
    driver->touchMove(drag,
                      windowPoint({from.x + (0.3 - from.x) / (6 - i), from.y + (0.5 - from.y) / (6 - i)}));
    driver->advance(0.02);
  }
  driver->touchUp(drag);
  drain();
  EXPECT_NEAR(view->cloneStartPoint().x, 0.3, 0.002);
  EXPECT_NEAR(view->cloneStartPoint().y, 0.5, 0.002);
  EXPECT_EQ(pass()->numberOfTouches(), 0);
  EXPECT_TRUE(pass()->undoList().empty()) << "a drag of the source paints nothing";

  for (const bool flip : {false, true}) {
    store()->setCloneFlipHorizontal(flip);
    const double y = flip ? 0.3 : 0.7;
    stroke({0.6, y}, {0.02, 0}, 10, [&] {
      EXPECT_EQ(view->crossView()->alpha(), 1);
      screenshot(flip ? "brush-clone-mid-stroke-flipped" : "brush-clone-mid-stroke");
    });
    const Rgba dab = pixelAt(pass()->absorberTarget(), {0.7, y});
    EXPECT_NEAR(dab[0], (flip ? 0.2 : 0.4) * 255, 6) << (flip ? "flipped" : "straight");
  }
  EXPECT_EQ(pass()->undoList().size(), 2U);
  EXPECT_TRUE(historyRequest(true));
  EXPECT_TRUE(historyRequest(false));
  acceptAndReopen("brush-clone-accepted", true);
}

// One touch at a window point, as the gesture layer hands it to a view.
plat::ui::TouchList touchAt(Point window) {
  auto touch = std::make_shared<plat::ui::Touch>(window, 0.0);
  touch->setWindow(plat::ui::Application::shared().keyWindow());
  return {touch};
}

// Moves pass at most once per 10 ms unless a final change is pending;
// beginnings and ends always pass; every dictionary has a new number. The
// outline is size + extra - 5 points, never below 0, and only when shown.
TEST_F(BrushToolsScreenTest, BrushViewThrottlesMovesAndSizesItsOutline) {
  presentBrushSession();
  ASSERT_TRUE(startTool("Paint"));
  const auto view = std::dynamic_pointer_cast<KPBrushView>(page()->toolView());
  ASSERT_TRUE(view);
  page()->setLoopEnabled(false);
  const plat::ui::Event event(0);
  const auto at = touchAt(windowPoint({0.5, 0.5}));
  const auto published = [&](const std::function<void()>& act) {
    const int32_t before = view->lastParamID();
    act();
    return view->lastParamID() - before;
  };
  store()->setPaintBrushSize(5);
  store()->setPaintBrushExtraSize(0);
  EXPECT_EQ(published([&] { view->touchesBeganWithEvent(at, event); }), 1);
  ASSERT_TRUE(view->brushIndicator().view()->superview());
  EXPECT_EQ(view->brushIndicator().view()->frame().size, (plat::Size{0, 0}));
  store()->setFinalChange(false);
  driver->advance(0.011);
  EXPECT_EQ(published([&] { view->touchesMovedWithEvent(at, event); }), 1);
  EXPECT_EQ(published([&] { view->touchesMovedWithEvent(at, event); }), 0) << "within 10 ms";
  store()->setFinalChange(true);
  EXPECT_EQ(published([&] { view->touchesMovedWithEvent(at, event); }), 1) << "a final change passes";
  EXPECT_EQ(published([&] { view->touchesEndedWithEvent(at, event); }), 1);
  EXPECT_FALSE(view->brushIndicator().view()->superview());
  EXPECT_EQ(published([&] { view->undo(); }), 1);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  store()->setPaintBrushSize(30);
  store()->setPaintBrushExtraSize(7);
  view->touchesBeganWithEvent(at, event);
  EXPECT_EQ(view->brushIndicator().view()->frame().size, (plat::Size{32, 32}));
  view->touchesCancelledWithEvent(at, event);
  store()->setPaintBrushShowOutline(false);
  view->touchesBeganWithEvent(at, event);
  EXPECT_FALSE(view->brushIndicator().view()->superview());
  view->touchesCancelledWithEvent(at, event);
  page()->setLoopEnabled(true);
  drain();
  EXPECT_FALSE(oZAppCoverView::isCovered()) << "the pass took the cover down with nothing to undo";
}

// A touch 20 points from the source marker drags it, one 20.5 points away
// paints; the offset and the cross follow the source geometry.
TEST_F(BrushToolsScreenTest, CloneViewGrabsItsSourceAndPlacesItsCross) {
  presentBrushSession();
  ASSERT_TRUE(startTool("Clone"));
  const auto view = std::dynamic_pointer_cast<KPCloneView>(page()->toolView());
  ASSERT_TRUE(view);
  page()->setLoopEnabled(false);
  const plat::ui::Event event(0);
  view->setCloneStartPoint({0.3, 0.5});
  const Point marker = windowPoint({0.3, 0.5});
  view->touchesBeganWithEvent(touchAt({marker.x + 20, marker.y}), event);
  EXPECT_TRUE(view->cloneSourceMoving());
  view->touchesEndedWithEvent(touchAt({marker.x + 20, marker.y}), event);
  view->touchesBeganWithEvent(touchAt({marker.x + 20.5, marker.y}), event);
  EXPECT_FALSE(view->cloneSourceMoving());
  EXPECT_TRUE(view->paining());
  view->touchesCancelledWithEvent(touchAt({marker.x + 20.5, marker.y}), event);
  EXPECT_EQ(view->numberOfTouches(), 0);
  for (const bool flip : {false, true}) {
    store()->setCloneFlipHorizontal(flip);
    view->touchesBeganWithEvent(touchAt(windowPoint({0.6, 0.5})), event);
    EXPECT_NEAR(view->cloneDelta().x, -0.3, 1e-3);
    EXPECT_NEAR(view->cloneDelta().y, 0, 1e-3);
    for (int i = 0; i < 2; ++i) {
      driver->advance(0.02);
      view->touchesMovedWithEvent(touchAt(windowPoint({0.7, 0.5})), event);
    }
    const plat::Rect cross = view->crossView()->frame();
    const Point centre{cross.origin.x + cross.size.width / 2, cross.origin.y + cross.size.height / 2};
    const auto inLayer = KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(centre);
    ASSERT_TRUE(inLayer);
    EXPECT_NEAR(inLayer->x, flip ? 0.2 : 0.4, 1e-3);
    EXPECT_NEAR(inLayer->y, 0.5, 1e-3);
    EXPECT_EQ(view->crossView()->alpha(), 1);
    view->touchesEndedWithEvent(touchAt(windowPoint({0.7, 0.5})), event);
    EXPECT_EQ(view->crossView()->alpha(), 0);
  }
  page()->setLoopEnabled(true);
  drain();
}

}  // namespace

// A fast zig-zag (moves 2 ms apart, far closer than either view publishes)
// with a small brush, painted with Paint (green) and with Clone (from 0.1 to
// the right, over a layer whose red follows x): the committed stroke changes
// the layer within half the brush's radius of every position the pointer
// was at, the release point included.
TEST_F(BrushToolsScreenTest, AFastStrokePassesEveryPointerPositionAndEndsWhereReleased) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 600;
  const auto original = [](int x, int) { return Rgba{uint8_t(x * 255 / (kWidth - 1)), 128, 128, 255}; };
  std::vector<Point> path;
  for (int i = 0; i < 30; ++i) path.push_back({0.1 + 0.75 * i / 29.0, i % 2 ? 0.3 : 0.7});
  BrushScreenTest::presentBrushSession(layertest::paintedImage(kWidth, kHeight, original));
  for (const std::string tool : {"Paint", "Clone"}) {
    SCOPED_TRACE(tool);
    ASSERT_TRUE(startTool(tool));
    constexpr double kBrushPoints = 10;
    store()->setPaintUseCanvasAsPaintColor(false);
    store()->setPaintBrushColor(plat::graphics::Color{0, 1, 0, 1});
    store()->setPaintBrushSize(float(kBrushPoints));
    store()->setPaintBrushSizeChangeWithZoom(false);
    if (const auto clone = std::dynamic_pointer_cast<KPCloneView>(page()->toolView()))
      clone->setCloneStartPoint({path.front().x + 0.1, path.front().y});

    const int id = driver->touchDown(windowPoint(path.front()));
    for (size_t i = 1; i < path.size(); ++i) {
      driver->advance(0.002);
      driver->touchMove(id, windowPoint(path[i]));
    }
    driver->touchUp(id);
    drain();
    ASSERT_EQ(pass()->undoList().size(), 1u);

    // Half the brush's radius in layer pixels.
    const auto ui = KPDataUIInterface::getDataUIInterface();
    const auto view = page()->toolView();
    const Point centre = view->convertPointFromView(windowPoint({0.5, 0.5}), nullptr);
    const auto aside = ui->convertViewPointToCurrentLayerPoint({centre.x + kBrushPoints / 4, centre.y});
    ASSERT_TRUE(aside);
    const auto painted = pass()->absorberTarget()->getPixelRepresentation();
    const int width = painted->width(), height = painted->height();
    const int reach = std::max(1, int((aside->x - 0.5) * width));
    const auto changedNear = [&](Point layerPoint) {
      const int cx = int(layerPoint.x * width), cy = int(layerPoint.y * height);
      for (int y = std::max(0, cy - reach); y <= std::min(height - 1, cy + reach); ++y)
        for (int x = std::max(0, cx - reach); x <= std::min(width - 1, cx + reach); ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > reach * reach) continue;
          const uint8_t* p = painted->getPixelY(x, y);
          const Rgba before = original(x * kWidth / width, y * kHeight / height);
          for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(before[size_t(c)])) > 15) return true;
        }
      return false;
    };
    for (size_t i = 0; i < path.size(); ++i)
      EXPECT_TRUE(changedNear(path[i])) << "pointer position " << i << " (" << path[i].x << ", " << path[i].y
                                        << "), reach " << reach << " px";
    screenshot(tool == "Paint" ? "brush-fast-zigzag" : "brush-clone-fast-zigzag");
    page()->toolbarCancel();
    settle();
  }
}

// A press and its first move handled within one tick of the parameter loop,
// then a move a tick: the paint pass has every move's dictionary at the tick
// after it, and the canvas renders each, so the picture never falls a tick
// behind the finger for the rest of the stroke.
TEST_F(BrushToolsScreenTest, EveryMoveReachesThePaintPassAtTheNextTick) {
  BrushScreenTest::presentBrushSession(layertest::paintedImage(400, 300, [](int, int) {
    return Rgba{90, 120, 200, 255};
  }));
  ASSERT_TRUE(startPaint("Paint"));
  const auto view = page()->toolView();
  const int id = driver->touchDown(windowPoint({0.2, 0.3}));
  driver->touchMove(id, windowPoint({0.25, 0.32}));
  for (int i = 2; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const int rendered = screen->renderCount();
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    EXPECT_EQ(pass()->paramID(), view->lastParamID()) << "the pass is behind the finger";
    EXPECT_GT(screen->renderCount(), rendered) << "the move was not rendered";
    driver->touchMove(id, windowPoint({0.2 + 0.05 * i, 0.3 + 0.02 * i}));
  }
  driver->touchUp(id);
  drain();
  EXPECT_EQ(pass()->undoList().size(), 1u);
}
