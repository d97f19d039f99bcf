/*
 * Checks the geometry, tree and layout rules of views, then the 3D transform. Frames are worked
 * out from bounds, center, anchor point and transform, and point conversion runs through the same
 * values up and down the tree. Further tests cover resizing of children with their parent, sibling
 * order, parent links and layout passes. Most build small trees without a window; one uses the
 * headless driver to show that its frames trigger layout too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Compares with a tolerance because a turn by pi / 2 goes through sine and cosine, which leave
// small rounding errors.
void expectRectNear(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

void expectPointNear(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

class CountingLayoutView : public View {
 protected:
  using View::View;
  CountingLayoutView() = default;

 public:
  int layouts = 0;

 protected:
  // Counts layout passes and moves nothing, so a test can tell exactly when a pass reached this
  // view.
  void layoutSubviews() override { ++layouts; }
};

}  // namespace

TEST(ViewGeometry, FrameBoundsAndCenterStayConsistent) {
  auto view = View::make<View>(Rect{10, 20, 100, 50});
  EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
  // The origin plus half the size: (10 + 50, 20 + 25).
  EXPECT_EQ(view->center(), (Point{60, 45}));

  view->setCenter({200, 200});
  // The size stays, so the origin follows the center: (200 - 50, 200 - 25).
  EXPECT_EQ(view->frame(), Rect(150, 175, 100, 50));

  // Moving the bounds' origin scrolls the content, not the view->
  view->setBounds({30, 40, 100, 50});
  EXPECT_EQ(view->frame(), Rect(150, 175, 100, 50));

  // Resizing the bounds grows about the centre.
  view->setBounds({30, 40, 120, 60});
  // Half the new size is taken from the fixed center: (200 - 60, 200 - 30).
  EXPECT_EQ(view->frame(), Rect(140, 170, 120, 60));
  EXPECT_EQ(view->center(), (Point{200, 200}));
}

TEST(ViewGeometry, TransformChangesFrameButNotBoundsOrCenter) {
  auto view = View::make<View>(Rect{0, 0, 100, 50});
  view->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
  EXPECT_EQ(view->center(), (Point{50, 25}));
  // The frame is the box around the turned view. 100 by 50 becomes 50 by 100 about (50, 25), so it
  // starts at (25, -25).
  expectRectNear(view->frame(), {25, -25, 50, 100});

  view->setTransform(AffineTransform::scaling(2, 2));
  expectRectNear(view->frame(), {-50, -25, 200, 100});
  // Setting the frame keeps the transform and sizes the bounds to match.
  view->setFrame({0, 0, 300, 100});
  expectRectNear(view->frame(), {0, 0, 300, 100});
  // The frame's 300 by 100 is divided by the scale of 2.
  EXPECT_EQ(view->bounds().size, (Size{150, 50}));
  EXPECT_EQ(view->transform(), AffineTransform::scaling(2, 2));
}

TEST(ViewGeometry, AnchorPointIsThePivotOfTheTransform) {
  auto view = View::make<View>(Rect{0, 0, 100, 100});
  view->setAnchorPoint({0, 0});
  // With the anchor at the top left corner, the center gives that corner's place in the parent.
  // Scaling then grows the view right and down and leaves the corner at the origin.
  view->setCenter({0, 0});
  view->setTransform(AffineTransform::scaling(2, 2));
  expectRectNear(view->frame(), {0, 0, 200, 200});
}

TEST(ViewGeometry, ConvertsPointsAndRectsThroughTransformsAndBoundsOrigins) {
  auto root = View::make<View>(Rect{0, 0, 400, 400});
  auto parent = View::make<View>(Rect{100, 100, 200, 200});
  auto child = View::make<View>(Rect{10, 20, 50, 50});
  root->addSubview(parent);
  parent->addSubview(child);

  expectPointNear(child->convertPointToView({0, 0}, root.get()), {110, 120});
  // A null target means the top of the tree, here the same as naming the root.
  expectPointNear(child->convertPointToView({0, 0}, nullptr), {110, 120});
  expectPointNear(root->convertPointToView({110, 120}, child.get()), {0, 0});
  expectPointNear(child->convertPointFromView({110, 120}, root.get()), {0, 0});

  parent->setBounds({-10, 0, 200, 200});  // scrolled: content moves right by 10
  // The child's x of 10 is now 20 from the left edge of the bounds, which begin at -10, and the
  // parent adds 100.
  expectPointNear(child->convertPointToView({0, 0}, root.get()), {120, 120});

  parent->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  // Parent's centre stays at (200, 200); its local (x, y) offsets from the
  // centre turn a quarter: (dx, dy) -> (-dy, dx).
  const Point inParent = child->convertPointToView({0, 0}, parent.get());
  // The middle of the scrolled bounds is (90, 100). The child's corner (10, 20) is therefore (-80,
  // -80) away from it, and the quarter turn puts it at (280, 120) in the root.
  const Point fromCenter{inParent.x - (-10 + 100), inParent.y - 100};
  expectPointNear(child->convertPointToView({0, 0}, root.get()), {200 - fromCenter.y, 200 + fromCenter.x});
  expectPointNear(root->convertPointToView(child->convertPointToView({5, 7}, root.get()), child.get()),
                  {5, 7});
  // Child to parent involves the child's own geometry alone, so the parent's turn and scroll do
  // not show and the result is the child's frame.
  expectRectNear(child->convertRectToView(child->bounds(), parent.get()), {10, 20, 50, 50});
  expectRectNear(parent->convertRectFromView(child->bounds(), child.get()), {10, 20, 50, 50});
}

// One row of the autoresizing table; the name labels a failure in the trace.
struct AutoresizeCase {
  const char* name;
  uint32_t mask;
  Rect expected;  // of a {10, 20, 30, 40} child when 100x100 becomes 200x150
};

TEST(ViewGeometry, AutoresizingSharesSizeChangesOverFlexibleParts) {
  const AutoresizeCase cases[] = {
      {"fixed", AutoresizingNone, {10, 20, 30, 40}},
      {"flexible width", AutoresizingFlexibleWidth, {10, 20, 130, 40}},
      {"flexible left", AutoresizingFlexibleLeftMargin, {110, 20, 30, 40}},
      {"flexible right", AutoresizingFlexibleRightMargin, {10, 20, 30, 40}},
      {"flexible height and top",
       AutoresizingFlexibleHeight | AutoresizingFlexibleTopMargin,
       // 50 shared over top 20 and height 40 in proportion.
       {10, 20 + 50 * 20.0 / 60, 30, 40 + 50 * 40.0 / 60}},
      {"all horizontal",
       AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin,
       // 100 over left 10, width 30, right 60.
       {20, 20, 60, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = View::make<View>(Rect{0, 0, 100, 100});
    auto child = View::make<View>(Rect{10, 20, 30, 40});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // This resize is what triggers the adjustment, so the child must already have its mask and its
    // parent. The parent gains 100 in width and 50 in height to hand out.
    parent->setFrame({0, 0, 200, 150});
    expectRectNear(child->frame(), c.expected);
  }
}

TEST(ViewGeometry, AutoresizingIsOffWhenTheSuperviewSaysSo) {
  auto parent = View::make<View>(Rect{0, 0, 100, 100});
  auto child = View::make<View>(Rect{10, 10, 10, 10});
  child->setAutoresizingMask(AutoresizingFlexibleWidth);
  parent->setAutoresizesSubviews(false);
  parent->addSubview(child);
  parent->setFrame({0, 0, 300, 100});
  // With resizing on, the flexible width would have taken all 200 extra points and become 210.
  EXPECT_EQ(child->frame(), Rect(10, 10, 10, 10));
}

TEST(ViewHierarchy, SubviewOrderOperations) {
  auto parent = View::make<View>();
  auto a = View::make<View>(), b = View::make<View>(), c = View::make<View>();
  auto d = View::make<View>();
  parent->addSubview(a);
  parent->addSubview(b);
  parent->insertSubviewAtIndex(c, 0);       // c a b
  parent->insertSubviewAboveSubview(d, c);  // c d a b
  using List = std::vector<std::shared_ptr<View>>;
  // Index 0 is the back and the last entry the front, so "above" means the next higher index.
  EXPECT_EQ(parent->subviews(), (List{c, d, a, b}));
  parent->bringSubviewToFront(c);  // d a b c
  parent->sendSubviewToBack(b);    // b d a c
  EXPECT_EQ(parent->subviews(), (List{b, d, a, c}));
  parent->exchangeSubviewAtIndexWithSubviewAtIndex(0, 3);  // c d a b
  // The view is already a child, so it is moved rather than listed twice.
  parent->insertSubviewBelowSubview(b, d);                 // c b d a
  EXPECT_EQ(parent->subviews(), (List{c, b, d, a}));
  parent->addSubview(c);  // re-adding moves to the front: b d a c
  EXPECT_EQ(parent->subviews(), (List{b, d, a, c}));

  a->removeFromSuperview();
  EXPECT_EQ(parent->subviews(), (List{b, d, c}));
  EXPECT_EQ(a->superview(), nullptr);

  auto other = View::make<View>();
  other->addSubview(d);  // moving to another parent leaves the first
  EXPECT_EQ(parent->subviews(), (List{b, c}));
  EXPECT_EQ(d->superview(), other);
}

TEST(ViewHierarchy, RefusesCycles) {
  auto grandparent = View::make<View>();
  auto parent = View::make<View>();
  grandparent->addSubview(parent);
  // The result tells whether the view was added. An ancestor or the view itself is refused, and
  // the checks below show that no link was left half made.
  EXPECT_FALSE(parent->addSubview(grandparent));
  EXPECT_FALSE(parent->addSubview(parent));
  EXPECT_EQ(grandparent->superview(), nullptr);
  EXPECT_TRUE(parent->subviews().empty());
}

TEST(ViewHierarchy, SuperviewLinkIsWeakAndTagsAreFound) {
  auto child = View::make<View>();
  child->setTag(7);
  {
    // The block holds the sole outside reference to the parent, so the parent dies at its end. The
    // child outlives it and must then report no superview.
    auto parent = View::make<View>();
    parent->addSubview(child);
    EXPECT_EQ(parent->viewWithTag(7), child);
    EXPECT_EQ(parent->viewWithTag(8), nullptr);
  }
  EXPECT_EQ(child->superview(), nullptr);
}

TEST(ViewLayout, LayoutIsDeferredAndCoalesced) {
  auto parent = View::make<CountingLayoutView>(Rect{0, 0, 100, 100});
  auto child = View::make<CountingLayoutView>(Rect{0, 0, 10, 10});
  parent->addSubview(child);
  parent->layoutIfNeeded();
  // New views start out needing layout, so the first pass reaches both.
  EXPECT_EQ(parent->layouts, 1);
  EXPECT_EQ(child->layouts, 1);

  parent->setNeedsLayout();
  parent->setNeedsLayout();
  EXPECT_EQ(parent->layouts, 1);  // nothing until the pass
  parent->layoutIfNeeded();
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 2);
  // Marking the parent does not mark the child, which the second pass leaves alone.
  EXPECT_EQ(child->layouts, 1);

  child->setFrame({0, 0, 20, 20});  // a size change lays out the view and its superview
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 3);
  EXPECT_EQ(child->layouts, 2);
}

TEST(ViewLayout, HeadlessFramesLayOutTheWindowAsTheDesktopsDo) {
  HeadlessDriver driver{{.size = {300, 200}}};
  auto view = View::make<CountingLayoutView>(Rect{0, 0, 100, 100});
  driver.window().addSubview(view);
  // No test code asks for layout here; the driver's own frames have to run the pass.
  driver.advance(HeadlessDriver::kFrame * 2);
  EXPECT_EQ(view->layouts, 1);
  view->setNeedsLayout();
  driver.advance(HeadlessDriver::kFrame * 2);
  EXPECT_EQ(view->layouts, 2);
  driver.advance(HeadlessDriver::kFrame * 4);  // nothing changed: no pass
  EXPECT_EQ(view->layouts, 2);
}

TEST(Transform3DTest, AgreesWithThePlaneAndProjectsSoundly) {
  // Rotations about z, scales and translations act as their affine twins.
  const AffineTransform plane = AffineTransform::rotation(0.7)
                                    .concatenating(AffineTransform::scaling(2, 3))
                                    .concatenating(AffineTransform::translation(5, -4));
  const Transform3D solid = Transform3D::rotation(0.7, 0, 0, 1)
                                .concatenating(Transform3D::scaling(2, 3))
                                .concatenating(Transform3D::translation(5, -4));
  for (Point p : {Point{0, 0}, Point{10, 3}, Point{-7, 12}}) {
    const Point a = plane.apply(p);
    // Projection gives an optional point. Without perspective there is always one, so it can be
    // read directly.
    const Point b = *solid.projectPoint(p);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
  }
  EXPECT_TRUE(solid.isAffine());

  Transform3D perspective;
  // This term makes the divisor 1 - z / 500, which puts the eye 500 in front of the plane.
  perspective.m34 = -1.0 / 500;
  const Transform3D tilt = Transform3D::rotation(0.5, 0, 1, 0).concatenating(perspective).flattened();
  EXPECT_FALSE(tilt.isAffine());
  const Point p{40, -30};
  // Flattening drops depth but keeps the perspective, so the plane can still be mapped there and
  // back.
  const Point back = *tilt.unprojectPoint(*tilt.projectPoint(p));
  EXPECT_NEAR(back.x, p.x, 1e-9);
  EXPECT_NEAR(back.y, p.y, 1e-9);
  // Far enough to the side, the plane turns behind the eye: no point to show.
  EXPECT_FALSE(tilt.projectPoint({-2000, 0}));
  EXPECT_TRUE(tilt.projectPoint({2000, 0}));
  // Scaling x by zero folds all points onto a line, which no inverse can undo.
  EXPECT_FALSE(Transform3D::scaling(0, 1).inverted());
}
