#pragma once

// Painters driven by the headless driver on a test view over the classic
// editor's canvas, their delegate calls recorded: the view hands its
// touches and its pinch to the painter and draws its live shape, as the
// shape tool view does.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "classic/ClassicFixture.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImageView.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/View.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"
#include "shapes/KPShapePainterDelegate.h"

namespace shapetest {

using plat::Point;

class RecordingDelegate : public KPShapePainterDelegate {
 public:
  void shapeCreated() override { calls.emplace_back("created"); }
  void shapeCancelled() override { calls.emplace_back("cancelled"); }
  void shapeAdded(const std::shared_ptr<KPShapeData>& data) override { record("added", data); }
  void shapeAccepted(const std::shared_ptr<KPShapeData>& data) override { record("accepted", data); }
  void shapeChanged(const std::shared_ptr<KPShapeData>& data) override { record("changed", data); }
  void shapeTransformed(const std::shared_ptr<KPShapeData>& data) override { record("transformed", data); }
  void shapeRenderChange(const std::shared_ptr<KPShapeData>& data) override { record("render", data); }

  std::vector<std::string> calls;
  std::shared_ptr<KPShapeData> last;

 private:
  void record(const char* name, const std::shared_ptr<KPShapeData>& data) {
    calls.emplace_back(name);
    last = data;
  }
};

// A view over the canvas that hands its touches and its pinch to a painter
// and draws the painter's live shape, as the shape tool view does.
class PainterView : public plat::ui::View {
 public:
  std::shared_ptr<KPShapePainter> painter;
  std::vector<bool> ended;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override {
    painter->touchesBeganWithEvent(touches, event);
  }
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override {
    painter->touchesMovedWithEvent(touches, event);
  }
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override {
    ended.push_back(painter->touchesEndedWithEvent(touches, event));
  }
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override {
    painter->touchesCancelledWithEvent(touches, event);
  }
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override {
    if (!painter) return;
    const oZBlendInfo placement = KPShapePainter::getCurrentBlendInfo();
    painter->drawOnContextBlendInfoScale(
        context, placement, static_cast<float>(std::max(placement.scale.width, placement.scale.height)));
  }

  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinch;

 protected:
  explicit PainterView(plat::Rect frame) : View(frame) {}
  void didMake() override {
    View::didMake();
    setOpaque(false);
    std::weak_ptr<PainterView> weakSelf = std::static_pointer_cast<PainterView>(shared_from_this());
    pinch = plat::ui::GestureRecognizer::make<plat::ui::PinchGestureRecognizer>([weakSelf](auto& recognizer) {
      if (const auto self = weakSelf.lock())
        self->painter->scale(static_cast<plat::ui::PinchGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(pinch);
  }
};

class ShapeTouchFixture : public ClassicScreenTest {
 protected:
  template <class P>
  std::shared_ptr<P> makePainter() {
    present();
    canvas = KPDataUIInterface::getDataUIInterface()->imageView();
    if (!canvas) {
      ADD_FAILURE() << "no canvas on the classic screen";
      return nullptr;
    }
    // Over everything, exactly where the canvas is: its points are the
    // canvas's view points.
    origin = canvas->convertPointToView({0, 0}, nullptr);
    view = plat::ui::View::make<PainterView>(plat::Rect{origin, canvas->bounds().size});
    driver->window().addSubview(view);
    auto painter = KPShapePainter::initWithView<P>(view);
    painter->setDelegate(delegate);
    view->painter = painter;
    settle(0.2);
    return painter;
  }

  // A canvas point in window coordinates, for the driver.
  Point window(Point canvasPoint) const { return {canvasPoint.x + origin.x, canvasPoint.y + origin.y}; }
  static Point layerPoint(Point canvasPoint) {
    return *KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(canvasPoint);
  }
  static Point viewPoint(Point layerPoint) {
    return *KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(layerPoint);
  }

  // One finger from `from`, `moves` steps to `to`, lifted there.
  void dragWithMoves(Point from, Point to, int moves, bool cancel = false) {
    const int id = driver->touchDown(window(from));
    for (int i = 1; i <= moves; ++i) {
      const double t = double(i) / moves;
      driver->touchMove(id, window({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
    }
    if (cancel)
      driver->touchCancel(id);
    else
      driver->touchUp(id);
    settle(0.1);
  }
  void tapAt(Point at) { dragWithMoves(at, at, 0); }

  void expectNear(Point a, Point b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  }

  std::shared_ptr<KPMetalImageView> canvas;
  Point origin;
  std::shared_ptr<PainterView> view;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

using Calls = std::vector<std::string>;

}  // namespace shapetest
