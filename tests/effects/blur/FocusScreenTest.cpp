// Focus from end to end on the classic editor's Tools page over a written
// cut-out: each shape shown, the band dragged and turned on the canvas, the
// panel's amount, image and shape set, applied as one step whose pixels are
// the law's over the pass's levels, the session reopened and the step
// undone. Also the view's hit test, its zoom mode and a relayout.
// Screenshots of each shape and the panel.

#include <cstring>

#include "effects/blur/BlurToolScreenTest.h"
#include "effects/blur/KPFocusFilter.h"
#include "effects/blur/KPFocusSettings.h"
#include "effects/blur/KPFocusView.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

using FocusScreenTest = BlurToolScreenTest;

}  // namespace

TEST_F(FocusScreenTest, FocusShapedAndSetIsTheLawAsOneStepAndSurvivesAReopen) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Focus"));
  const auto view = toolView<KPFocusView>();
  ASSERT_TRUE(view);
  const auto settings = panel<KPFocusSettings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->getSettingNames(), (std::vector<std::string>{"Amount", "Image", "Shape"}));
  EXPECT_TRUE(settings->imageHasAlpha());
  settings->selectCategory(KPFocusSettings::kShape);
  ASSERT_TRUE(settings->shapeSegment());
  EXPECT_EQ(settings->shapeSegment()->alpha(), 1);
  for (int shape : {1, 2, 3, 0}) {
    choose(*settings->shapeSegment(), *settings, shape);
    EXPECT_EQ(store()->focusShapeType(), shape);
    EXPECT_EQ(view->shapeType(), shape);
    screenshot("blur_focus_shape_" + std::to_string(shape));
  }

  // The single band: above the inner line drags it, and the outer follows.
  const plat::Point above = view->shapePointInView(0, view->innerRadius() + 0.1);
  ASSERT_EQ(view->getActionAtPoint(above), KPFocusView::kDragInner);
  drag(above, {above.x, above.y + 6});
  EXPECT_LT(store()->focusInnerRadius(), 0.2f) << "the inner line came down";
  EXPECT_FLOAT_EQ(store()->focusOuterRadius(), store()->focusInnerRadius() + KPFocusView::kLinearBand);
  EXPECT_FALSE(view->zoomEnabled()) << "drags are no taps";

  settings->selectCategory(KPFocusSettings::kAmount);
  EXPECT_EQ(settings->sliderView()->alpha(), 1);
  colourtest::dragSlider(*settings, 1.0f);
  settings->selectCategory(KPFocusSettings::kImage);
  choose(*settings->typeSegment(), *settings, 1);
  EXPECT_FALSE(store()->focusIsForeground());
  settle(0.2);
  screenshot("blur_focus_background_panel");

  const auto pass = std::dynamic_pointer_cast<KPFocusFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->blurRadius(), 15.0f);
  EXPECT_FALSE(pass->isForeground());
  const auto before = testsupport::pixelsOf(top()->image());
  std::array<std::vector<Rgba>, 4> levels;
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(pass->blurTargets()[i]);
    levels[i] = testsupport::pixelsOf(pass->blurTargets()[i]);
    ASSERT_EQ(levels[i].size(), before.size()) << "the levels have the layer's size";
  }
  const FocusShapeFSBuffer block = pass->makeBlock({blurscreen::kLayerWidth, blurscreen::kLayerHeight});
  const int shape = pass->shapeType();
  EXPECT_EQ(shape, focusshape::kLinear);
  const auto want = lawPixels([&](size_t i, float u, float v) {
    return blurref::focus(before[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]},
                          blurref::focusAmount(shape, block, u, v), false, 0);
  });
  applyAndReopen(want, "Focus");
}

// Beyond the outer line the double band drags the outer distance, between
// the lines the inner one; near the centre it moves, near the centre line
// (beyond 50 points) it turns. A tap toggles zoom mode.
TEST_F(FocusScreenTest, TheFocusHitTestAndZoomMode) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Focus"));
  auto view = toolView<KPFocusView>();
  ASSERT_TRUE(view);
  store()->setFocusShapeType(focusshape::kBilinear);
  const plat::Point c = view->centreInView();
  struct Case {
    const char* name;
    plat::Point at;
    int action;
  };
  const double outerBelow = view->shapePointInView(0, -view->outerRadius() - 0.05).y;
  const double innerMid = view->shapePointInView(0, (view->innerRadius() + view->outerRadius()) / 2).y;
  for (const Case& k : {Case{"beyond the outer line below", {c.x, outerBelow}, KPFocusView::kDragOuter},
                        Case{"between the lines", {c.x, innerMid}, KPFocusView::kDragInner},
                        Case{"near the centre", {c.x + 30, c.y + 5}, KPFocusView::kMoveCentre},
                        Case{"on the centre line, far out", {c.x + 80, c.y + 5}, KPFocusView::kRotate}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(view->getActionAtPoint(k.at), k.action);
  }
  const float angle = view->rotationAngle();
  drag({c.x + 80, c.y}, {c.x + 80, c.y + 40});
  EXPECT_NE(view->rotationAngle(), angle) << "the drag on the line turned the shape";
  EXPECT_FLOAT_EQ(store()->focusAngle(), -view->rotationAngle()) << "the store holds the turn, negated";
  screenshot("blur_focus_turned");

  driver->touchUp(driver->touchDown(inWindow(view->centreInView())));
  settle(0.05);
  EXPECT_TRUE(view->zoomEnabled()) << "a short tap turns zoom mode on";
  view.reset();
  page()->toolbarCancel();
  settle();
  EXPECT_EQ(store()->focusShapeType(), 0) << "closing resets the group";
}

// The shape lives in layer coordinates and in the store: after a move, a
// drag of the outer line and a turn, a relayout to another size keeps the
// view's shape and the pass's block.
TEST_F(FocusScreenTest, ARelayoutKeepsTheShapedFocus) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Focus"));
  const auto view = toolView<KPFocusView>();
  ASSERT_TRUE(view);
  store()->setFocusShapeType(focusshape::kBilinear);
  const plat::Point c = view->centreInView();
  drag({c.x + 30, c.y + 5}, {c.x + 45, c.y + 15});
  const plat::Point moved = view->centreInView();
  const plat::Point outer = view->shapePointInView(0, -view->outerRadius() - 0.05);
  ASSERT_EQ(view->getActionAtPoint(outer), KPFocusView::kDragOuter);
  drag(outer, {outer.x, outer.y + 8});
  drag({moved.x + 80, moved.y}, {moved.x + 80, moved.y + 40});
  settle(0.2);
  const auto pass = std::dynamic_pointer_cast<KPFocusFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  const plat::Size size{blurscreen::kLayerWidth, blurscreen::kLayerHeight};
  const FocusShapeFSBuffer shaped = pass->makeBlock(size);
  const FocusShapeFSBuffer defaults = focusshape::makeBlock(focusshape::Values{});
  ASSERT_NE(shaped.centreX, defaults.centreX) << "the drag moved the shape";
  ASSERT_NE(shaped.outerRadius, defaults.outerRadius) << "the drag moved the outer line";
  ASSERT_NE(shaped.angle, 0.0f) << "the drag turned the shape";
  const plat::Point centre = view->centerPoint();
  const float inner = view->innerRadius(), outerRadius = view->outerRadius(), angle = view->rotationAngle();

  const plat::Rect frame = view->frame();
  view->setFrame({frame.origin.x, frame.origin.y, frame.size.width * 0.6, frame.size.height * 1.3});
  view->layoutIfNeeded();
  settle(0.2);
  EXPECT_EQ(view->centerPoint(), centre);
  EXPECT_EQ(view->innerRadius(), inner);
  EXPECT_EQ(view->outerRadius(), outerRadius);
  EXPECT_EQ(view->rotationAngle(), angle);
  const FocusShapeFSBuffer relaid = pass->makeBlock(size);
  EXPECT_EQ(std::memcmp(&relaid, &shaped, sizeof(shaped)), 0) << "the pass keeps the shaped block";
}
