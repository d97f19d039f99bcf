// The shape tool view on the classic screen: its list of shapes, its own
// undo and redo steps, the shape target it draws committed shapes into, and
// the layer it opens on. Painter reports are sent as the painters send them:
// each carries the painter's shape under edit at that moment.

#include <gtest/gtest.h>

#include <memory>

#include "classic/ClassicFixture.h"
#include "document/KPLayer.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/graphics/BitmapContext.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"
#include "shapes/KPShapeView.h"
#include "support/WrittenSession.h"

using plat::Value;

namespace {

// The channels are ints, so a failed check prints them as numbers and not as characters.
struct Pixel {
  int r, g, b, a;
};

// Builds a shape through the same dictionary a layer stores. It is filled, so its centre pixel
// carries ink: the tests pass the centre given here to targetAt() and expect alpha there once the
// shape is drawn.
std::shared_ptr<KPShapeData> box(int toolID, double x, double y, Value colour = Value::array({0, 0, 0, 255}),
                                 double opacity = 1) {
  return KPShapeData::fromData(Value::dictionary({{"shapeID", toolID},
                                                  {"centerX", Value::array({x, y})},
                                                  {"sizeX", Value::array({0.3, 0.3})},
                                                  {"strokeColor", colour},
                                                  {"opacity", opacity},
                                                  {"fill", true},
                                                  {"symmetry", toolID == 3 || toolID == 5},
                                                  {"strokeWidth", 3},
                                                  {"scale", 1}}));
}

class ShapeViewTest : public ClassicScreenTest {
 protected:
  // Kept as two steps because the view reads the layer's shapes when it is made. A test that needs
  // shapes on the layer calls present(), sets them, then calls makeView() itself.
  void open() {
    present();
    makeView();
  }
  // Over the canvas, as a host makes it.
  void makeView() {
    const auto canvas = KPDataUIInterface::getDataUIInterface()->imageView();
    ASSERT_TRUE(canvas);
    // The view is added to the window, not to the canvas, so its origin is the canvas's corner in
    // window coordinates. With the same size, both cover the same area.
    view = plat::ui::View::make<KPShapeView>(
        plat::Rect{canvas->convertPointToView({0, 0}, nullptr), canvas->bounds().size});
    driver->window().addSubview(view);
    settle(0.1);
  }

  // As a painter reports a new shape: it holds it under edit, then files it.
  void add(const std::shared_ptr<KPShapeData>& shape) {
    // The order is the painter's: a shape under edit first, then the two reports. What is filed is
    // the painter's current data and not the argument, so the tests check shapeList() instead of
    // the shape they passed in.
    view->activate(*shape);
    view->shapeCreated();
    view->shapeAdded(view->shapePainter()->getCurrentShapeData());
  }
  void accept() { view->shapeAccepted(view->shapePainter()->getCurrentShapeData()); }
  // The painter's shape changed to `shape`, reported as a move or a restyle.
  void change(const std::shared_ptr<KPShapeData>& shape, bool style) {
    // The painter is set directly, past the view, and the view is then told by the report for that
    // kind of change. A move must end up as a kTransform step.
    view->shapePainter()->activate(*shape);
    const auto current = view->shapePainter()->getCurrentShapeData();
    style ? view->shapeRenderChange(current) : view->shapeTransformed(current);
  }

  // The target's premultiplied pixel at a layer point.
  Pixel targetAt(double x, double y) const {
    // Takes fractions of the layer from 0 up to but not including 1; x = 1 would give a column
    // past the row's end. On a 200 by 150 target (0.25, 0.5) is column 50, row 75. Rows are found
    // by bytesPerRow(), which may be larger than four bytes a pixel.
    const auto& context = *view->bitmapContext();
    const int px = int(x * context.width());
    const int py = int(y * context.height());
    const auto bytes = context.data().subspan(size_t(py) * size_t(context.bytesPerRow()) + size_t(px) * 4, 4);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // Null until makeView() has run, so the helpers that add, accept, change or read pixels can only
  // follow it.
  std::shared_ptr<KPShapeView> view;
};

TEST_F(ShapeViewTest, OpensEmptyInZoomModeWithALinePainterAndAClearTarget) {
  open();
  EXPECT_TRUE(view->shapeList().empty());
  EXPECT_TRUE(view->undoQueue().empty());
  EXPECT_TRUE(view->redoQueue().empty());
  EXPECT_TRUE(view->zoomEnabled());
  EXPECT_FALSE(view->isShapeEditor());
  EXPECT_EQ(view->currentToolIndex(), 0);
  ASSERT_TRUE(view->bitmapContext());
  // Alpha is what tells a clear pixel here: an opaque black shape has zero colour too, but alpha
  // 255.
  EXPECT_EQ(targetAt(0.5, 0.5).a, 0);
  EXPECT_EQ(oZAppData::getAppData()->featureSettings()->shapeTarget()->size(), (plat::Size{200, 150}));
}

TEST_F(ShapeViewTest, AddMoveUndoRedoFollowTheSteps) {
  open();
  const auto added = box(6, 0.3, 0.3);
  add(added);
  change(box(6, 0.7, 0.6), false);
  ASSERT_EQ(view->undoQueue().size(), 2u);
  EXPECT_EQ(view->undoQueue()[1].actionType(), KPShapeAction::kTransform);
  EXPECT_NEAR(view->shapeList().back()->center().x, 0.7, 1e-9);

  view->undo();
  ASSERT_EQ(view->shapeList().size(), 1u);
  EXPECT_NEAR(view->shapeList().back()->center().x, 0.3, 1e-9) << "the move is undone to the added place";
  view->undo();
  EXPECT_TRUE(view->shapeList().empty());
  // The list and the painter must agree. If the painter kept its shape after the add was undone,
  // it would still be under edit with no entry in the list.
  EXPECT_FALSE(view->shapePainter()->shapeCreated());
  view->redo();
  view->redo();
  ASSERT_EQ(view->shapeList().size(), 1u);
  EXPECT_NEAR(view->shapeList().back()->center().x, 0.7, 1e-9);
  EXPECT_TRUE(view->shapePainter()->shapeCreated());

  // A new step empties the redo queue.
  view->undo();
  // The undo left the move to 0.7 waiting for redo. This new move to 0.5 must drop it, so the redo
  // below changes nothing; a stale step would bring the centre back to 0.7.
  change(box(6, 0.5, 0.5), false);
  view->redo();
  EXPECT_NEAR(view->shapeList().back()->center().x, 0.5, 1e-9);
}

// The step just before the restyle concerns another shape, the deleted one. Undo therefore has to
// return to what shape 6 itself looked like, red at 0.3, and not to the data of the previous step
// in the queue.
TEST_F(ShapeViewTest, UndoOfARestyleAfterADeleteRestoresTheRestyledShapesOwnState) {
  open();
  const auto first = box(6, 0.3, 0.3, Value::array({255, 0, 0, 255}));
  add(first);
  accept();
  add(box(4, 0.7, 0.7, Value::array({0, 0, 255, 255})));
  ASSERT_TRUE(view->customButtonPressed(KPShapeView::kDeleteButton));
  ASSERT_EQ(view->shapeList().size(), 1u);
  EXPECT_EQ(view->shapeList().back()->shapeToolID(), 6) << "the shape below is under edit again";

  // The colour is set on a duplicate, so the shape in the list stays red until the change is
  // reported.
  const auto restyled = view->shapeList().back()->duplicate();
  restyled->setStrokeColor(plat::graphics::Color{0, 1, 0, 1});
  change(restyled, true);
  EXPECT_EQ(view->shapeList().back()->strokeColor(), (plat::graphics::Color{0, 1, 0, 1}));

  view->undo();
  ASSERT_EQ(view->shapeList().size(), 1u);
  const auto& back = *view->shapeList().back();
  EXPECT_EQ(back.shapeToolID(), 6) << "not the deleted ellipse";
  EXPECT_NEAR(back.center().x, 0.3, 1e-9);
  // Exact comparison works because a stored 255 becomes 255 / 255, which is exactly 1.
  EXPECT_EQ(back.strokeColor().red, 1.0);
  EXPECT_EQ(back.strokeColor().green, 0.0);
}

TEST_F(ShapeViewTest, DeleteOfTheOnlyShapeClearsTheTargetAndUndoBringsItBackUnderEdit) {
  open();
  // With nothing under edit the delete button answers false; with a shape it answers true, as
  // below.
  EXPECT_FALSE(view->customButtonPressed(KPShapeView::kDeleteButton)) << "nothing under edit";
  add(box(6, 0.5, 0.5));
  EXPECT_TRUE(view->customButtonPressed(KPShapeView::kDeleteButton));
  EXPECT_TRUE(view->shapeList().empty());
  EXPECT_EQ(targetAt(0.5, 0.5).a, 0);
  view->undo();
  ASSERT_EQ(view->shapeList().size(), 1u);
  EXPECT_TRUE(view->shapePainter()->shapeCreated());
}

TEST_F(ShapeViewTest, ActivationMovesAShapeToTheTopAndUndoPutsItBack) {
  open();
  add(box(6, 0.3, 0.3));
  accept();
  add(box(5, 0.6, 0.6));
  accept();
  // The list runs from bottom to top, so the back is the shape under edit. The kinds go from 6, 5
  // to 5, 6 here, and undo restores 6, 5. Activation also turns zooming off and makes the shape's
  // kind the current tool.
  view->activateShapeAtIndex(0);
  EXPECT_EQ(view->shapeList().back()->shapeToolID(), 6);
  EXPECT_FALSE(view->zoomEnabled());
  EXPECT_EQ(view->currentToolIndex(), 6);
  view->undo();
  EXPECT_EQ(view->shapeList().front()->shapeToolID(), 6);
  EXPECT_EQ(view->shapeList().back()->shapeToolID(), 5);
}

TEST_F(ShapeViewTest, CommitCodeCommitsAndAnswersNo) {
  open();
  EXPECT_FALSE(view->customButtonPressed(KPShapeView::kCommitButton));
  add(box(6, 0.5, 0.5));
  // The answer is false with or without a shape, so it does not tell whether anything was
  // committed. The painter's state and the target's pixels do.
  EXPECT_FALSE(view->customButtonPressed(KPShapeView::kCommitButton));
  EXPECT_FALSE(view->shapePainter()->shapeCreated());
  EXPECT_GT(targetAt(0.5, 0.5).a, 0);
  EXPECT_TRUE(view->customButtonPressed(3));
}

TEST_F(ShapeViewTest, AKindChangeCommitsTheShapeUnderEditWithoutAStep) {
  open();
  add(box(6, 0.5, 0.5));
  const auto steps = view->undoQueue().size();
  // The new kind is written to the shared settings first, and paramsChanged() then makes the view
  // take it up. The shape under edit is drawn into the target and stays in the list, but the
  // commit cannot be undone on its own since it adds no step.
  oZAppData::getAppData()->featureSettings()->setShapeToolIndex(3);
  view->paramsChanged();
  EXPECT_EQ(view->undoQueue().size(), steps);
  EXPECT_EQ(view->shapeList().size(), 1u);
  EXPECT_EQ(view->currentToolIndex(), 3);
  EXPECT_GT(targetAt(0.5, 0.5).a, 0);
}

// The target is premultiplied: a black shape, a half-opaque one and a
// shadow are told from the cleared background.
TEST_F(ShapeViewTest, TheTargetKeepsBlackAndTranslucentShapes) {
  open();
  add(box(6, 0.25, 0.5, Value::array({0, 0, 0, 255})));
  accept();
  add(box(6, 0.75, 0.5, Value::array({255, 255, 255, 255}), 0.5));
  accept();
  const auto black = targetAt(0.25, 0.5);
  EXPECT_EQ(black.a, 255);
  EXPECT_EQ(black.r, 0);
  // White at opacity 0.5 gives alpha 127.5, about 128, and premultiplied colour is scaled by the
  // same half, so red is about 128 as well. Straight colour would read 255.
  const auto half = targetAt(0.75, 0.5);
  EXPECT_NEAR(half.a, 128, 2);
  EXPECT_NEAR(half.r, 128, 2);
}

TEST_F(ShapeViewTest, TheTargetKeepsTheBlackShadowOfAWhiteShape) {
  open();
  const auto shadowed = box(6, 0.5, 0.5, Value::array({255, 255, 255, 255}));
  shadowed->setSize({0.2, 0.2});
  shadowed->setShadowOpacity(1);
  shadowed->setShadowColor(plat::graphics::Color{0, 0, 0, 1});
  shadowed->setShadowOffset({0.9, 0.9});
  // Without blur the shadow keeps its full darkness up to its edge, so its pixels pass the
  // thresholds below.
  shadowed->setShadowBlurRadius(0);
  add(shadowed);
  accept();
  int shadowPixels = 0;
  // Samples a grid of 100 by 100 points, from 0.005 to 0.995, which stays inside the range
  // targetAt() accepts.
  for (double y = 0.005; y < 1; y += 0.01)
    for (double x = 0.005; x < 1; x += 0.01) {
      const auto p = targetAt(x, y);
      // Cleared pixels fail on alpha. Pixels of the white shape fail on red, even at its soft
      // edge: premultiplied white with alpha 120 has red 120 too. Only something dark and mostly
      // opaque is counted.
      if (p.a > 100 && p.r < 60) ++shadowPixels;
    }
  EXPECT_GT(shadowPixels, 0) << "the black shadow shows on the cleared target";
}

TEST_F(ShapeViewTest, OpeningOnALayerWithShapesPutsTheTopOneUnderEdit) {
  present();
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // Must come before makeView(), which loads the list. The array runs from bottom to top, so shape
  // 4 opens under edit and the other two are below it.
  layer->setShapeData(
      Value::array({box(6, 0.2, 0.3)->getData(), box(5, 0.5, 0.5)->getData(), box(4, 0.8, 0.7)->getData()}));
  makeView();
  ASSERT_EQ(view->shapeList().size(), 3u);
  EXPECT_EQ(view->shapeList().back()->shapeToolID(), 4);
  // Opening on shapes files one activation step, while opening on an empty layer files none.
  // Zooming stays on here, unlike after activateShapeAtIndex().
  ASSERT_EQ(view->undoQueue().size(), 1u);
  EXPECT_EQ(view->undoQueue()[0].actionType(), KPShapeAction::kActivate);
  EXPECT_TRUE(view->zoomEnabled());
  EXPECT_GT(targetAt(0.2, 0.3).a, 0);
  EXPECT_EQ(targetAt(0.8, 0.7).a, 0) << "the shape under edit is drawn live, not into the target";
}

// A written layer holding a text and a black box: while the tool runs the
// layer shows the text but not the box (which the tool draws); cancelling
// draws the box over the layer again.
TEST_F(ShapeViewTest, OnALayerWithTextAndShapesTheTextStaysAndCancelBringsTheShapesBack) {
  // The session and its layer, with shapes and text already set, have to exist before
  // showScreen(), so this test does not use present().
  startDriver();
  testsupport::openWrittenSession();
  const auto layer =
      testsupport::addWrittenLayer(testsupport::paintedImage(200, 150,
                                                             [](int, int) {
                                                               return testsupport::Rgba{120, 120, 120, 255};
                                                             }),
                                   oZBlendInfoMakeDefault());
  // Centred at 0.1, 0.1 of a 200 by 150 layer, the box covers pixel (20, 15), the one read below.
  const auto shape = box(6, 0.1, 0.1);
  shape->setSize({0.1, 0.1});
  layer->setShapeData(Value::array({shape->getData()}));
  layer->setTextData(Value::array({Value::dictionary({{"text", "HI"}, {"scale", 0.3}})}));
  showScreen();
  makeView();
  const auto shown = testsupport::pixelsOf(layer->image());
  const auto at = [&](const std::vector<testsupport::Rgba>& pixels, int x, int y) {
    return pixels[size_t(y) * 200 + size_t(x)];
  };
  EXPECT_EQ(at(shown, 20, 15)[0], 120) << "the box is not on the layer while the tool runs";
  size_t changed = 0;
  // The layer was painted an even grey of 120, so any other red value comes from something drawn
  // over it. The box is ruled out above, which leaves the text.
  for (const auto& pixel : shown) changed += pixel[0] != 120;
  EXPECT_GT(changed, 0u) << "the text is drawn over the reloaded pixels";
  EXPECT_EQ(view->shapeList().size(), 1u) << "the box is in the tool, under edit";

  view->cleanup();
  EXPECT_LT(at(testsupport::pixelsOf(layer->image()), 20, 15)[0], 10) << "cancel draws the box again";
  testsupport::closeWrittenSession();
}

}  // namespace
