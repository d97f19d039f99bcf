// The rectangle and ellipse tool through the mask view: a figure dragged
// out, sized by an edge grip, turned by a tap on its quarter-turn grip,
// pinched, and accepted into the layer's alpha against a CPU reference of
// the figure away from its edge; the figure kinds keep opposite sides.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "masks/KPMaskEllipse.h"
#include "masks/KPMaskSettings.h"
#include "masks/MaskFigureFixture.h"

namespace {

using namespace masktest;

// The figure's signed distance at a pixel's centre in units of the layer's
// height (negative inside), as the figure shaders measure it.
struct FigureReference {
  plat::Point centre;
  plat::Size size;
  float angle;
  double aspect;
  bool ellipse;

  plat::Point local(int x, int y, int width, int height) const {
    const double px = ((x + 0.5) / width - centre.x) * aspect, py = (y + 0.5) / height - centre.y;
    const double c = std::cos(-angle), s = std::sin(-angle);
    return {px * c - py * s, px * s + py * c};
  }
  // For an ellipse the normalised radius minus 1, for a rectangle the
  // distance to the outline.
  double edge(int x, int y, int width, int height) const {
    const plat::Point p = local(x, y, width, height);
    const double hx = std::abs(size.width) * aspect / 2, hy = std::abs(size.height) / 2;
    if (ellipse) return std::hypot(p.x / hx, p.y / hy) - 1;
    const double qx = std::abs(p.x) - hx, qy = std::abs(p.y) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
  }
};

class MaskShapeToolTest : public MaskFigureFixture {
 protected:
  std::shared_ptr<KPMaskEllipse> makeFigureTool(bool ellipse) {
    auto tool = std::make_shared<KPMaskEllipse>();
    tool->setIsEllipse(ellipse);
    useTool(tool);
    return tool;
  }
  FigureReference reference(const KPMaskEllipse& tool) const {
    return {tool.ellipseCenter(), tool.ellipseSize(), tool.ellipseAngle(), double(kWidth) / kHeight,
            tool.isEllipse()};
  }
  std::shared_ptr<KPMaskSettings> settings() const { return appData_->maskSettings(); }
};

TEST_F(MaskShapeToolTest, RectangleIsDraggedSizedTurnedAndAcceptedAsOneStep) {
  const auto tool = makeFigureTool(false);
  ASSERT_EQ(tool->renderTarget()->size(), (plat::Size{kWidth, kHeight}));
  EXPECT_FALSE(tool->readyToApply());

  drag({view({0.25, 0.3}), view({0.4, 0.5}), view({0.55, 0.6}), view({0.65, 0.7})});
  EXPECT_TRUE(tool->ellipseAdded());
  EXPECT_TRUE(maskView_->isGestureEnabled()) << "a figure switches the tool gestures on";
  EXPECT_NEAR(tool->ellipseCenter().x, 0.45, 1e-3);
  EXPECT_NEAR(tool->ellipseCenter().y, 0.5, 1e-3);
  EXPECT_NEAR(tool->ellipseSize().width, 0.4, 1e-3);
  EXPECT_NEAR(tool->ellipseSize().height, 0.4, 1e-3);
  screenshot("rectangle_overlay");

  // The right edge's grip moves that edge alone.
  drag({view({0.65, 0.5}), view({0.7, 0.5}), view({0.75, 0.5})});
  EXPECT_NEAR(tool->ellipseSize().width, 0.5, 1e-3);
  EXPECT_NEAR(tool->ellipseSize().height, 0.4, 1e-3);
  EXPECT_NEAR(tool->ellipseCenter().x, 0.5, 1e-3);

  // A tap on the top-left grip turns the figure a quarter at once.
  settle(0.5);
  tap(tool->getPointForTypeUseRotation(1, true));
  EXPECT_NEAR(tool->ellipseAngle(), std::numbers::pi / 2, 1e-5);
  EXPECT_FALSE(tool->hasPendingSingleTap());
  tick();
  screenshot("rectangle_turned");

  const FigureReference figure = reference(*tool);
  tool->buttonPressed(1);
  EXPECT_FALSE(maskView_->isGestureEnabled());
  tick();
  EXPECT_EQ(history_->undoHead(), 1);
  const auto alpha = layerAlpha();
  int compared = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double edge = figure.edge(x, y, kWidth, kHeight);
      if (std::abs(edge) < 2.0 / kHeight) continue;
      ASSERT_EQ(at(alpha, x, y), edge < 0 ? kLayerAlpha : 0) << x << ", " << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, kWidth * kHeight * 9 / 10);
  // Upright it would not reach (200, 60) and would cover (90, 150).
  EXPECT_EQ(at(alpha, 200, 60), kLayerAlpha);
  EXPECT_EQ(at(alpha, 90, 150), 0);

  EXPECT_TRUE(tool->undo());
  EXPECT_EQ(history_->undoHead(), 0);
  EXPECT_EQ(at(layerAlpha(), 90, 150), kLayerAlpha);
  screenshot("rectangle_after_undo");
}

TEST_F(MaskShapeToolTest, FeatheredEllipseOutsideKeepsTheOutsideAndPinchScalesIt) {
  settings()->setEllipseType(1);
  settings()->setShapeFeatherAmount(0.3f);
  const auto tool = makeFigureTool(true);
  drag({view({0.3, 0.3}), view({0.5, 0.5}), view({0.7, 0.7})});
  const plat::Size before = tool->ellipseSize();
  driver_->pinch(view({0.5, 0.5}), 80, 120);
  tick();
  EXPECT_NEAR(tool->ellipseSize().width / before.width, pinchFactor(80, 120), 1e-12);
  EXPECT_NEAR(tool->ellipseSize().height / before.height, pinchFactor(80, 120), 1e-12);
  EXPECT_NEAR(tool->ellipseCenter().x, 0.5, 0.01) << "pinched about the figure's own middle";
  screenshot("ellipse_overlay");

  const FigureReference figure = reference(*tool);
  tool->applyFloatingMask();
  tick();
  EXPECT_EQ(history_->undoHead(), 1);
  const auto alpha = layerAlpha();
  for (int y = 0; y < kHeight; y += 3) {
    for (int x = 0; x < kWidth; x += 3) {
      const double radius = figure.edge(x, y, kWidth, kHeight) + 1;
      // The feather band lies inside the outline, from 0.7 to 1.
      if (radius > 0.68 && radius < 1.02) continue;
      ASSERT_EQ(at(alpha, x, y), radius < 0.7 ? 0 : kLayerAlpha) << x << ", " << y;
    }
  }
  screenshot("ellipse_accepted");
}

TEST_F(MaskShapeToolTest, InsideAndOutsideKindsKeepOppositeSides) {
  const auto tool = makeFigureTool(true);
  drag({view({0.2, 0.2}), view({0.5, 0.6}), view({0.8, 0.8})});
  for (const int family : {0, 2}) {
    settings()->setEllipseType(family);
    tool->maskParamsChanged();
    tick();
    EXPECT_EQ(tool->lastEllipseType(), family);
    const auto inside = alphaOf(tool->renderTarget());
    settings()->setEllipseType(family + 1);
    tool->maskParamsChanged();
    tick();
    const auto outside = alphaOf(tool->renderTarget());
    for (size_t i = 0; i < inside.size(); ++i)
      ASSERT_NEAR(inside[i] + outside[i], 255, 1) << family << " @" << i;
    if (family == 2) {
      // The gradient kind rises towards the middle along the middle row.
      for (int x = 201; x < 320; ++x) ASSERT_LE(inside[150 * kWidth + x], inside[150 * kWidth + x - 1]) << x;
      EXPECT_EQ(inside[150 * kWidth + 200], 255);
      EXPECT_EQ(inside[150 * kWidth + 395], 0);
    }
  }
}

TEST_F(MaskShapeToolTest, CornerDragUpLeftHoldsOnePointAndCancelWipesThePreview) {
  const auto tool = makeFigureTool(false);
  // Dragged up and left of the first touch: the figure stays one point wide
  // and tall at the touch.
  drag({view({0.5, 0.5}), view({0.45, 0.45}), view({0.4, 0.4})});
  const plat::Rect rect = tool->getEllipseRect();
  EXPECT_NEAR(rect.size.width, 1, 1e-3);
  EXPECT_NEAR(rect.size.height, 1, 1e-3);
  EXPECT_NEAR(rect.origin.x, view({0.5, 0.5}).x, 1e-3);
  tool->buttonPressed(0);
  tick();

  // An edge dragged across the opposite one leaves an extent of -1 point.
  settle(0.5);
  drag({view({0.3, 0.3}), view({0.5, 0.5}), view({0.6, 0.6})});
  settle(0.5);
  const plat::Point top = tool->getPointForTypeUseRotation(5, true);
  drag({top, {top.x, top.y + 200}});
  EXPECT_NEAR(tool->getEllipseRect().size.height, -1, 1e-3);
  EXPECT_GT(tool->uniforms().size[1], 0) << "the renderer takes the size as an absolute value";

  tool->buttonPressed(0);
  EXPECT_FALSE(tool->readyToApply());
  tick();
  const auto target = alphaOf(tool->renderTarget());
  EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](uint8_t v) { return v == 255; }));
  EXPECT_EQ(history_->undoHead(), 0);
}

}  // namespace
