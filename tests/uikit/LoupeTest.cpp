/*
 * Tests where the magnifying loupes place themselves around a finger and what they show. The round
 * and square loupes magnify a snapshot of a screen filled with coloured stripes. The Metal loupe
 * instead has the editor screen render part of a known picture into its target, whose pixels are
 * then read back. Touch points decide the placement and image points trigger the rendering, and
 * time passes only when a test advances the driver, so animations and the render limit can be
 * checked exactly.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "UIKitScreenTest.h"
#include "classic/KPCommonViewController.h"
#include "core/oZImage.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMTLImageView.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPMetalImageView.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZBlendGlassView.h"
#include "uikit/oZRoundMagnifierView.h"
#include "uikit/oZSquareMagnifierView.h"

using plat::Point;

namespace {

using Rgba = std::array<uint8_t, 4>;

// A picture of four coloured quarters.
constexpr Rgba kQuarters[4] = {
    {230, 40, 40, 255}, {40, 200, 60, 255}, {40, 80, 230, 255}, {240, 220, 40, 255}};

// The quarters are numbered 0 and 1 along the top, 2 and 3 along the bottom. A point on a middle
// line counts as right or lower: in a 300 x 300 picture x = 150 is already the right half.
Rgba quarterAt(Point p, plat::Size size) {
  return kQuarters[(p.x >= size.width / 2 ? 1 : 0) + (p.y >= size.height / 2 ? 2 : 0)];
}

// The editor screen as the Metal loupe sees it: a canvas view showing a
// known picture, whose crops it copies into the loupe's target.
class PictureScreen : public KPCommonViewController {
 public:
  // The rectangle comes in fractions of the picture and is scaled to its pixels: with a 300 x 300
  // picture, x = 0.5 and width = 0.1 crop 30 pixels from x = 150. The picture must be set before
  // the first call, as it is used without a check.
  void renderOnTarget(const plat::Rect& rect, const std::shared_ptr<KPMetalImage>& target) override {
    ++renders;
    const plat::Size size = picture->size();
    cropper.cropImageWithCropRectOnTarget(picture,
                                          {rect.x() * size.width, rect.y() * size.height,
                                           rect.width() * size.width, rect.height() * size.height},
                                          target);
  }

  std::shared_ptr<KPMetalImage> picture;
  KPMetalImageCropper cropper;
  // Counts calls to renderOnTarget, which lets a test see which image points led to a render.
  int renders = 0;

 protected:
  PictureScreen() = default;
};

class LoupeTest : public UIKitScreenTest {
 protected:
  static constexpr double kStatusBar = 44;

  void SetUp() override {
    UIKitScreenTest::SetUp();
    // The insets are set before the geometry is created, and the assertion below confirms that it
    // reports this status bar height. A different height would shift the expected frames, so a
    // mismatch stops the test before its body runs.
    driver->screen().setSafeAreaInsets(plat::ui::EdgeInsets{kStatusBar, 0, 34, 0});
    geometry = KPDataUIInterface::create();
    ASSERT_EQ(geometry->statusBarHeight(), kStatusBar);
    for (int i = 0; i < 6; ++i) {
      auto stripe = plat::ui::View::make<plat::ui::Label>(plat::Rect{0, 44.0 + 40 * i, 375, 40});
      stripe->setText("Row " + std::to_string(i) + " of the screen under the finger");
      // Six stripes share four colours, so stripes 4 and 5 repeat the colours of 0 and 1.
      const Rgba c = kQuarters[i % 4];
      stripe->setBackgroundColor(plat::graphics::Color::fromBytes(c[0], c[1], c[2]));
      screen->view()->addSubview(stripe);
    }
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    geometry.reset();
    UIKitScreenTest::TearDown();
  }

  static Point centre(const plat::ui::View& view) { return {view.frame().midX(), view.frame().midY()}; }

  std::shared_ptr<KPDataUIInterface> geometry;
};

TEST_F(LoupeTest, RoundLoupesJumpBelowTheFingerNearTheTopAndReturnWithAMargin) {
  const auto loupe = oZRoundMagnifierView::createWithCrossHair();
  loupe->setViewToMagnify(screen->view());
  screen->view()->addSubview(loupe);
  EXPECT_EQ(loupe->liftBy(), 140);
  // With lift 140 and half a loupe 65 the side is above while y - 205 stays
  // clear of the status bar (44), and once below until it clears it by 20.
  struct Step {
    double y;
    bool below;
    bool animated;
  };
  // The steps depend on their order, since the side already taken decides the limit. 250 - 205 =
  // 45 is clear of 44 and stays above, while 248 leaves 43 and jumps below. On the way back 268
  // leaves 63, short of 44 + 20, and 269 leaves 64 and returns.
  const Step steps[] = {
      {300, false, false}, {250, false, false}, {248, true, true}, {268, true, false}, {269, false, true},
  };
  for (const Step& step : steps) {
    loupe->setTouchPoint({100, step.y});
    EXPECT_EQ(loupe->showingBelow(), step.below) << "y = " << step.y;
    EXPECT_EQ(loupe->frame(), (plat::Rect{35, step.y + (step.below ? 140 : -140) - 65, 130, 130}));
    EXPECT_EQ(plat::ui::ViewAnimator::hasAnimations(*loupe), step.animated) << "y = " << step.y;
    // Long enough for the jump to finish, so hasAnimations in the next step answers for that step
    // alone.
    driver->advance(0.35);
  }

  // The Metal loupe's edge is the top of the view itself.
  const auto metal = plat::ui::View::make<oZBlendGlassView>(130);
  screen->view()->addSubview(metal);
  // With the edge at 0, y = 205 leaves exactly 0 and still counts as above; 204 leaves -1 and
  // sends the loupe below.
  for (double y : {248.0, 205.0}) {
    metal->setTouchPoint({100, y});
    EXPECT_FALSE(metal->showingBelow()) << y;
  }
  metal->setTouchPoint({100, 204});
  EXPECT_TRUE(metal->showingBelow());
}

TEST_F(LoupeTest, SquareLoupesChangeCornerNearTheFingerAndShowOnlyTheScreen) {
  const auto loupe = oZSquareMagnifierView::createWithSize(130);
  loupe->setViewToMagnify(screen->view());
  screen->view()->addSubview(loupe);
  // Top of the second corner's position: the loupe rests on the bottom margin.
  const double low = kPhone.height - 130 - geometry->bottomMargin();
  loupe->setTouchPoint({300, 400});
  EXPECT_EQ(loupe->frame(), (plat::Rect{0, kStatusBar, 130, 130}));
  // The first corner's centre is (65, 109): within 105 along both axes moves.
  loupe->setTouchPoint({169, 213});
  // 169 - 65 and 213 - 109 are both 104, just inside the limit.
  EXPECT_TRUE(loupe->showingBelow());
  EXPECT_EQ(loupe->frame(), (plat::Rect{0, low, 130, 130}));
  loupe->setTouchPoint({100, 100});  // far from the second corner: stays
  // Nearness is judged against the corner in use. This finger is close to the first corner, yet
  // the loupe stays in the second.
  EXPECT_TRUE(loupe->showingBelow());

  loupe->setTouchPoint({0, 60});  // at the screen's edge
  // The point is kept half a loupe, 65, away from the edges, so the magnified square never reaches
  // past the screen. At (65, 65) that square starts at the screen's own corner, which is why the
  // snapshot's origin is (0, 0) below.
  EXPECT_EQ(loupe->touchPoint(), (Point{65, 65}));
  loupe->updateScreen();
  EXPECT_EQ(loupe->snapshotView()->frame().origin, (Point{0, 0}));
}

TEST_F(LoupeTest, SnapshotLoupesPopOutOfTheFingerAndBackNearThePhonesTop) {
  const auto round = oZRoundMagnifierView::createWithCrossHair();
  round->setViewToMagnify(screen->view());
  screen->view()->addSubview(round);
  const Point finger{120, 150};
  round->setTouchPoint(finger);
  // 150 - 205 is negative, so the loupe must go below; the final centre checked later, 150 + 140 =
  // 290, depends on it.
  ASSERT_TRUE(round->showingBelow());
  round->showAnimated();
  EXPECT_EQ(round->presentationCenter(), (Point{120, 150})) << "starts at the finger";
  EXPECT_EQ(round->snapshotView()->superview(), round);
  // The last subview is drawn on top. The cast brings the glass to the same pointer type as the
  // list's entries.
  EXPECT_EQ(round->subviews().back().get(), static_cast<plat::ui::View*>(round->theGlass().get()))
      << "the glass stays on top";

  const auto square = oZSquareMagnifierView::createWithSize(130);
  square->setViewToMagnify(screen->view());
  screen->view()->addSubview(square);
  square->setTouchPoint({300, 120});
  square->showAnimated();
  driver->advance(0.35);  // past the jump below as well
  EXPECT_EQ(centre(*round), (Point{120, 290}));
  EXPECT_EQ(round->presentationTransform().a, 1);
  screenshot("snapshot-loupes");

  round->hideAnimated();
  square->hideAnimated();
  driver->advance(0.15);
  // Hiding also takes the loupes out of the view tree, and 0.15 seconds must be enough for that.
  EXPECT_FALSE(round->superview());
  EXPECT_FALSE(square->superview());
}

class MetalLoupeTest : public LoupeTest {
 protected:
  void SetUp() override {
    LoupeTest::SetUp();
    editor = plat::ui::ViewController::make<PictureScreen>();
    oZImage pixels(300, 300);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 300; ++x) {
        // Sampling at pixel centres keeps the colour border between pixels 149 and 150: 149.5
        // falls in the first half and 150.5 in the second.
        const Rgba c = quarterAt({x + 0.5, y + 0.5}, {300, 300});
        std::copy(c.begin(), c.end(), pixels.pixelArray() + 4 * (y * 300 + x));
      }
    }
    editor->picture = KPMetalImage::createWithImage(pixels);
    driver->window().setRootViewController(editor);
    canvas = plat::ui::View::make<KPMetalImageView>(plat::Rect{40, 100, 300, 300});
    canvas->setMetalContext(KPMetalContext::defaultContext());
    canvas->setImage(editor->picture);
    editor->view()->addSubview(canvas);
    // The tests never hand a loupe its canvas or editor; registering both with the geometry is the
    // link they set up.
    geometry->setImageView(canvas);
    geometry->setViewController(editor);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    canvas.reset();
    editor.reset();
    LoupeTest::TearDown();
  }

  std::shared_ptr<PictureScreen> editor;
  std::shared_ptr<KPMetalImageView> canvas;
};

TEST_F(MetalLoupeTest, ShowsTheCanvasAroundTheBrushAtMostSixtyTimesASecond) {
  const auto loupe = plat::ui::View::make<oZBlendGlassView>(130);
  editor->view()->addSubview(loupe);
  // The loupe covers x from 65 to 195 and y from 135 to 265 of the canvas, which crosses both
  // middle lines at 150. All four colours are therefore visible, and a flipped or shifted crop
  // would show.
  const Point inCanvas{130, 200};  // near the middle of the picture, in its lower-left quarter
  // Touch points are in the coordinates of the view holding the loupe, image points in those of
  // the canvas, so the same spot is converted for one and passed unchanged to the other.
  loupe->setTouchPoint(canvas->convertPointToView(inCanvas, editor->view().get()));
  loupe->setBrushSize(40);
  loupe->showAnimated();
  loupe->setImagePoint(inCanvas);
  driver->advance(0.2);
  ASSERT_TRUE(loupe->target());
  EXPECT_EQ(loupe->target()->size(), (plat::Size{130, 130}));
  const auto pixels = loupe->target()->getPixelRepresentation();
  ASSERT_TRUE(pixels);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = pixels->pixelArray() + 4 * (y * 130 + x);
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  // The loupe's pixel (x, y) shows the canvas at the brush plus (x - 65, y - 65).
  for (const Point at : {Point{65, 65}, Point{5, 5}, Point{125, 5}, Point{5, 125}, Point{125, 125}}) {
    const Point source{inCanvas.x + at.x - 65 + 0.5, inCanvas.y + at.y - 65 + 0.5};
    EXPECT_EQ(pixel(static_cast<int>(at.x), static_cast<int>(at.y)), quarterAt(source, {300, 300}))
        << at.x << "," << at.y;
  }
  // The 40-point brush sits in the middle of the loupe: (130 - 40) / 2 = 45.
  EXPECT_EQ(loupe->brushIndicator()->frame(), (plat::Rect{45, 45, 40, 40}));
  EXPECT_EQ(loupe->renderView()->texture(), loupe->target()->texture());
  const auto shot = driver->compositedScreenshot();
  ASSERT_FALSE(shot.isEmpty());
  EXPECT_TRUE(plat::graphics::writePng(shot, uikittest::screenshotPath("metal-loupe")));

  // Two points 10 ms apart render once; the second is lost.
  const int renders = editor->renders;
  loupe->setImagePoint({60, 60});
  driver->advance(0.010);
  loupe->setImagePoint({70, 70});
  EXPECT_EQ(editor->renders, renders + 1);
  // 10 + 7 = 17 ms since the last render is just over a sixtieth of a second, 16.7 ms, so the next
  // point renders. The skipped point is not made up for, or the count would be one higher.
  driver->advance(0.007);
  loupe->setImagePoint({80, 80});
  EXPECT_EQ(editor->renders, renders + 2);
}

TEST_F(MetalLoupeTest, TheLoupeSizeIsSharedByEveryLoupe) {
  plat::DeviceProfile phone = plat::DeviceProfile::desktop();
  phone.idiom = plat::InterfaceIdiom::Phone;
  plat::DeviceProfile::setCurrent(phone);
  EXPECT_EQ(plat::ui::View::make<oZBlendGlassView>()->bounds().size, (plat::Size{100, 100}));
  // The current profile is shared state, so going back to the desktop also keeps the phone from
  // leaking into later tests.
  plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
  EXPECT_EQ(plat::ui::View::make<oZBlendGlassView>()->bounds().size, (plat::Size{160, 160}));

  const auto maskBrush = plat::ui::View::make<oZBlendGlassView>(130);
  maskBrush->setBrushSize(20);
  maskBrush->setIsSquare(true);
  // Creating this loupe changes the shared size from 130 to 140, which the older maskBrush has to
  // follow as well.
  const auto smartBrush = plat::ui::View::make<oZBlendGlassView>(140);
  EXPECT_EQ(oZBlendGlassView::loupeSize(), 140);
  // Centres the brush again for the new size: (140 - 20) / 2 = 60, where 130 would have given 55.
  maskBrush->adjustZoom();
  EXPECT_EQ(maskBrush->brushIndicator()->frame(), (plat::Rect{60, 60, 20, 20}));
  maskBrush->setTouchPoint({300, 500});
  // The first corner lies below the top bar, inside the canvas margins.
  EXPECT_EQ(maskBrush->frame(), (plat::Rect{0, geometry->margins()[2], 140, 140}));
  EXPECT_EQ(smartBrush->liftBy(), 150);
}

}  // namespace
