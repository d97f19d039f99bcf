// The stylise effects from end to end on the classic editor's Tools page over
// a written session: each of the seven opened from its record, its panel and
// canvas view driven, applied as one undo step whose pixels are the CPU
// reference's, undone and redone; the session reopened shows the applied
// canvas. Screenshots of the handles and panels along the way.

#include <cmath>
#include <cstring>

#include "colortools/AppliedToolsPageTest.h"
#include "colortools/ColourToolFixture.h"
#include "document/KPActionHistory.h"
#include "effects/stylise/KPColorFillFilter.h"
#include "effects/stylise/KPColorSliderSettings.h"
#include "effects/stylise/KPFrameFilter.h"
#include "effects/stylise/KPGradientBlendIcons.h"
#include "effects/stylise/KPGrainFilter.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "effects/stylise/KPLinearGradientSettings.h"
#include "effects/stylise/KPLinearGradientView.h"
#include "effects/stylise/KPPosterizeFilter.h"
#include "effects/stylise/KPRadialGradientFilter.h"
#include "effects/stylise/KPRadialGradientView.h"
#include "effects/stylise/KPStyliseTools.h"
#include "effects/stylise/KPThresholdFilter.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Touch.h"
#include "support/StackComposite.h"
#include "support/StyliseReference.h"

namespace {

using colourtest::Rgba;
using colourtest::store;
namespace ref = styliseref;

// The sides differ, so swapping width and height in a pass or a twin would show up in the pixels.
constexpr int kLayerWidth = 32;
constexpr int kLayerHeight = 24;

// Within 32 x 24 no channel wraps: red ends at 232, green at 237 and blue at 27. A layer wider
// than 35 columns or taller than 26 rows would overflow a byte. The eight left columns are half
// transparent, so that the handling of alpha is tested too.
Rgba photoPixel(int x, int y) {
  return {uint8_t(15 + 7 * x), uint8_t(30 + 9 * y), uint8_t(220 - 4 * x - 3 * y), uint8_t(x < 8 ? 128 : 255)};
}

// The latest action is held apart from the undo list, so it is added when there is one; counting
// the list alone would miss it.
size_t undoSteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

// Gives null when no filter is current or it is of another type. The twins below use the result
// unchecked, so they may be made only while their tool is open.
template <class Filter>
std::shared_ptr<Filter> currentPass() {
  return std::dynamic_pointer_cast<Filter>(oZAppData::getAppData()->currentFilter());
}

// The expected bytes of pixel (x, y) whose input is `p`.
using ExpectedPixel = std::function<Rgba(const Rgba& p, int x, int y)>;

// Takes the image's pixels in order as one row. The ramp is the one the panel left in the store,
// so call this after the panel has been driven.
std::vector<ref::Bytes> appliedRampRow() {
  const auto pixels = testsupport::pixelsOf(store()->gradientImage());
  return {pixels.begin(), pixels.end()};
}

}  // namespace

class StyliseScreenTest : public AppliedToolsPageTest {
 protected:
  void SetUp() override {
    AppliedToolsPageTest::SetUp();
    // Installed before a test begins, so that startTool can open the effects by name.
    KPStyliseTools::install();
  }

  void presentStyliseSession() {
    presentToolsSession(
        {{layertest::paintedImage(kLayerWidth, kLayerHeight, photoPixel), classictest::placement(0.6, 0.2)}});
  }
  template <class View>
  std::shared_ptr<View> toolView() const {
    // Null when the open tool shows another kind of view; the callers assert on it before use.
    return std::dynamic_pointer_cast<View>(page()->toolView());
  }
  // A window point of the tool view's point `p`.
  plat::Point inWindow(plat::Point p) const { return page()->toolView()->convertPointToView(p, nullptr); }
  // The first point is the touch down, each later one a move, and the finger lifts where the last
  // move ended. `points` must not be empty; a single point makes a tap.
  void dragThrough(const std::vector<plat::Point>& points) {
    const int id = driver->touchDown(points.front());
    for (size_t i = 1; i < points.size(); ++i) driver->touchMove(id, points[i]);
    driver->touchUp(id);
    settle(0.05);
  }
  // A drag of `steps` moves from `from` by (dx, dy), in window points.
  void drag(plat::Point from, double dx, double dy, int steps = 10) {
    // Holds steps + 1 points, the first being the touch down, so (16, 8) in 8 steps moves by (2,
    // 1) each time. `steps` must be at least 1, as it is the divisor.
    std::vector<plat::Point> path;
    for (int step = 0; step <= steps; ++step)
      path.push_back({from.x + dx * step / steps, from.y + dy * step / steps});
    dragThrough(path);
  }

  // The stop editor driven as a user would: add a stop, move it, recolour
  // one, delete one, then pick the mode from the Blend strip.
  void driveGradientPanel(int mode) {
    // The panel opens with one inner stop at 0.5. Adding one at 0.2 makes two, and deleting the
    // first leaves only the recoloured one. A failed ASSERT returns from this helper alone; the
    // calling test carries on.
    const auto gradient = panel<KPLinearGradientSettings>();
    ASSERT_TRUE(gradient);
    gradient->selectCategory(KPLinearGradientSettings::kColors);
    // Positions along the preview are fractions of its width, so 0.2 * width puts the new stop at
    // 0.2.
    const double width = gradient->gradientPreview()->bounds().size.width;
    gradient->addControlAtPoint({0.2 * width, 4});
    ASSERT_EQ(store()->gradientPositions()->size(), 2u) << "a stop added at 0.2";
    // The same x as the stop just added, but above the preview's top edge; this selects the stop
    // that the colour change below applies to.
    gradient->editColorForPoint({0.2 * width, -8});
    gradient->colorPickerColorChanged(oZRGBAColor{{250, 30, 60, 255}});
    settle(0.2);
    screenshot("stylise_gradient_colors_selected_stop");
    // Aimed at the other stop, the one at 0.5, while the recoloured one at 0.2 is still selected.
    gradient->showContextMenuAtPoint({0.5 * width, 4});
    settle(0.2);
    screenshot("stylise_gradient_stop_menu");
    auto& menu = plat::ui::MenuController::sharedMenuController();
    ASSERT_EQ(menu.menuItems().size(), 2u);
    EXPECT_EQ(menu.menuItems()[1].title, "Delete");
    gradient->colorPickerClosed();
    // The action is picked by index, so the title check above has to hold for this to delete. The
    // controller is shared, hence the menu is hidden by hand afterwards.
    menu.menuItems()[1].action();
    menu.hideMenu();
    settle(0.5);
    ASSERT_EQ(store()->gradientPositions()->size(), 1u) << "the 0.5 stop deleted";
    gradient->selectCategory(KPLinearGradientSettings::kOpacity);
    colourtest::dragSlider(*gradient, 0.85f);
    gradient->selectCategory(KPLinearGradientSettings::kBlend);
    // The empty block waits for the work queued ahead of it, and the short settle lets its results
    // arrive; without both, the icon count could be read too early.
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    settle(0.1);
    EXPECT_EQ(gradient->icons()->numValidIcons(), KPGradientBlendIcons::kModeCount);
    screenshot("stylise_gradient_blend_strip");
    const auto strip = gradient->blendModeCollectionView();
    // The delegate is called directly instead of touching a cell, so a mode scrolled out of sight
    // can be chosen too. The item's index is the mode's number.
    strip->delegate()->collectionViewDidSelectItemAtIndexPath(*strip,
                                                              plat::ui::IndexPath::forItemInSection(mode, 0));
    settle(0.3);
  }
};

TEST_F(StyliseScreenTest, EachEffectAppliesItsReferenceAsOneStepThatUndoesAndSurvivesAReopen) {
  presentStyliseSession();
  ASSERT_TRUE(page());
  // `twin` is a factory, not the expectation itself, because it reads the values that `drive` has
  // left in the open tool's filter. The function it returns must own copies of them, as it is used
  // after the tool has closed.
  struct Tool {
    std::string name;
    std::function<void()> drive;
    std::function<ExpectedPixel()> twin;
    bool changesAlpha = false;
  };
  const auto colourTwin = [](std::function<ref::Rgb(const ref::Rgb&, int, int)> twin) {
    return ExpectedPixel(
        [twin](const Rgba& p, int x, int y) { return ref::toBytes(twin(ref::fromBytes(p), x, y), p[3]); });
  };
  const std::vector<Tool> tools{
      {"Grain", [this] { colourtest::dragSlider(*panel<KPToolSettings>(), 0.9f); },
       [&] {
         const auto pass = currentPass<KPGrainFilter>();
         // The amplitude comes from the pass and not from the slider's 0.9, so the pixels are
         // checked against whatever value the drag reached.
         const float amplitude = pass->makeBlock().amplitude;
         const int nw = int(pass->randomTexture()->size().width),
                   nh = int(pass->randomTexture()->size().height);
         const auto noise = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(pass->randomTexture()));
         return colourTwin([=](const ref::Rgb& c, int x, int y) {
           // The noise has the size of the pass's first input, which need not be the layer's.
           // Pixels beyond it repeat its last column or row, and the clamp also keeps the index in
           // range.
           const Rgba& n = (*noise)[size_t(std::min(y, nh - 1) * nw + std::min(x, nw - 1))];
           return ref::grain(c, n[0], n[1], amplitude);
         });
       }},
      {"Threshold", [this] { colourtest::dragSlider(*panel<KPToolSettings>(), 0.4f); },
       [&] {
         const float value = currentPass<KPThresholdFilter>()->value();
         return colourTwin([=](const ref::Rgb& c, int, int) { return ref::threshold(c, value); });
       }},
      {"Posterize", [this] { colourtest::dragSlider(*panel<KPToolSettings>(), 0.2f); },
       [&] {
         const float value = currentPass<KPPosterizeFilter>()->value();
         return colourTwin([=](const ref::Rgb& c, int, int) { return ref::posterize(c, value); });
       }},
      {"Frame",
       [this] {
         const auto frame = panel<KPColorSliderSettings>();
         ASSERT_TRUE(frame);
         // Category 0 is given both a width and a colour; category 1 gets only a width and keeps
         // its default colour. The slider and the picker act on the category selected at the time.
         frame->selectCategory(0);
         colourtest::dragSlider(*frame, 0.2f);
         frame->color();
         frame->colorPickerColorChanged(oZRGBAColor{{240, 200, 20, 128}});
         settle(0.2);
         screenshot("stylise_frame_panel_picker");
         frame->colorPickerClosed();
         frame->selectCategory(1);
         colourtest::dragSlider(*frame, 0.15f);
       },
       [&] {
         // Band widths scale with the long side, so the block has to be made for the layer's own
         // size and not for that of a preview.
         const auto block = currentPass<KPFrameFilter>()->makeBlock({kLayerWidth, kLayerHeight});
         const ref::Rgb inner{block.innerColor[0], block.innerColor[1], block.innerColor[2]};
         const ref::Rgb outer{block.outerColor[0], block.outerColor[1], block.outerColor[2]};
         return ExpectedPixel([=](const Rgba& p, int x, int y) {
           const auto band = ref::frameBand(float(x) + 0.5f, float(y) + 0.5f, kLayerWidth, kLayerHeight,
                                            block.totalWidth, block.outerWidth, inner, outer);
           // A band is opaque even over the half-transparent left columns and despite the picked
           // colour's alpha of 128; elsewhere the input stays as it was.
           return band ? ref::toBytes(*band, 255) : p;
         });
       },
       true},
      {"Color Fill",
       [this] {
         const auto fill = panel<KPColorSliderSettings>();
         ASSERT_TRUE(fill);
         fill->color();
         fill->colorPickerColorChanged(oZRGBAColor{{20, 200, 240, 60}});
         settle(0.2);
         screenshot("stylise_color_fill_panel_picker");
         fill->colorPickerClosed();
         colourtest::dragSlider(*fill, 0.7f);
       },
       [&] {
         // The block's amount sets the strength; the picked colour's alpha of 60 does not enter
         // the reference.
         const auto block = currentPass<KPColorFillFilter>()->makeBlock();
         return colourTwin([=](const ref::Rgb& c, int, int) {
           return ref::colorFill(c, {block.color[0], block.color[1], block.color[2]}, block.amount);
         });
       }},
      {"Gradient L",
       [this] {
         const auto view = toolView<KPLinearGradientView>();
         ASSERT_TRUE(view);
         // The end point is moved before the panel is used, so the applied line differs from the
         // default one.
         drag(inWindow(view->viewPoint2()), -30, -20);
         screenshot("stylise_linear_gradient_handles");
         driveGradientPanel(1);
       },
       [&] {
         const auto pass = currentPass<KPLinearGradientFilter>();
         // Mode and opacity are read from the resolved settings, the line's geometry from the
         // block made of them, both at the layer's size.
         const auto r = pass->resolve({kLayerWidth, kLayerHeight});
         const auto block = pass->makeBlock(r);
         const std::array<float, 4> line{block.preLine1[0], block.preLine1[1], block.preLine1[2],
                                         block.preLine1[3]};
         const std::array<float, 2> p1{block.point1[0], block.point1[1]},
             p2{block.point2[0], block.point2[1]};
         const auto ramp = appliedRampRow();
         return colourTwin([=](const ref::Rgb& c, int x, int y) {
           const float at = ref::linearColorX(ref::pixelCentre(x, kLayerWidth),
                                              ref::pixelCentre(y, kLayerHeight), line, p1, p2);
           return ref::gradientOver(c, ref::rampAt(ramp, at), r.blendMode, r.alpha);
         });
       }},
      {"Gradient R",
       [this] {
         const auto view = toolView<KPRadialGradientView>();
         ASSERT_TRUE(view);
         drag(inWindow(view->getPointForTypeUseRotation(4, true)), 15, 10);
         screenshot("stylise_radial_gradient_handles");
         driveGradientPanel(10);
       },
       [&] {
         const auto pass = currentPass<KPRadialGradientFilter>();
         const auto block = pass->makeBlock({kLayerWidth, kLayerHeight});
         const int mode = pass->drawnBlendMode();
         const auto ramp = appliedRampRow();
         return colourTwin([=](const ref::Rgb& c, int x, int y) {
           // The block's angle is already negated, so it goes to the reference as it is; negating
           // it again here would mirror the ellipse's tilt.
           const float at = ref::radialColorX(
               ref::pixelCentre(x, kLayerWidth), ref::pixelCentre(y, kLayerHeight),
               {block.ellipseOrigin[0], block.ellipseOrigin[1]}, {block.ellipseSize[0], block.ellipseSize[1]},
               block.ellipseAngle, block.aspect);
           return ref::gradientOver(c, ref::rampAt(ramp, at), mode, block.gradientAlpha);
         });
       }},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    const auto layer = top();
    ASSERT_TRUE(layer);
    // Read anew in each round, as the tools run one after another on the same layer and each
    // starts from what the one before has left.
    const auto before = testsupport::pixelsOf(layer->image());
    const auto storedBefore = testsupport::storedPixelsOf(*layer);
    const size_t steps = undoSteps();
    ASSERT_TRUE(startTool(tool.name));
    tool.drive();
    settle(0.2);
    // Must come after the settle, so that the driven values have arrived, and before apply, which
    // ends the tool whose filter is read.
    const ExpectedPixel twin = tool.twin();
    apply();
    ASSERT_FALSE(page()->isRunning());
    EXPECT_EQ(undoSteps(), steps + 1) << "one undo step";
    std::vector<Rgba> want(before.size());
    for (int y = 0; y < kLayerHeight; ++y)
      for (int x = 0; x < kLayerWidth; ++x)
        want[size_t(y * kLayerWidth + x)] = twin(before[size_t(y * kLayerWidth + x)], x, y);
    // The stored pixels are handed over besides the shown ones, so that the undo can be held
    // against what was stored before the tool ran.
    expectAppliedThenUndoAndRedo(*layer, before, want, storedBefore);
  }

  // The helper's own fatal checks would only leave the helper; this wrapper stops the test as
  // well, so nothing below runs on a failed reopen.
  ASSERT_NO_FATAL_FAILURE(expectCanvasKeptOverReopen());
  // The first round dragged this slider towards 0.9, so reading 0.5 shows that the earlier value
  // was not carried over.
  ASSERT_TRUE(startTool("Grain"));
  EXPECT_FLOAT_EQ(store()->grainStrength(), 0.5f) << "a reopened effect starts at its defaults";
  page()->toolbarCancel();
  settle();
}

// The gradient views' touches on the canvas: the radial body follows a drag
// of eight moves (no tap), a short tap toggles zoom mode, in which the view
// draws nothing and edits nothing; the linear end follows one finger and
// stays while two are down.
TEST_F(StyliseScreenTest, TheGradientViewsFollowTheirTouchesAndARadialTapTogglesZoom) {
  presentStyliseSession();
  ASSERT_TRUE(startTool("Gradient L"));
  const auto linear = toolView<KPLinearGradientView>();
  ASSERT_TRUE(linear);
  const plat::Point end = linear->viewPoint2();
  EXPECT_EQ(linear->targetAt(end), KPLinearGradientView::kPoint2);
  // The touches are built by hand and passed straight to the view, so that two fingers can be down
  // at once. `both` carries the two of them and serves every call; only `first` changes between
  // the calls.
  auto first = std::make_shared<plat::ui::Touch>(inWindow(end), driver->now());
  auto second = std::make_shared<plat::ui::Touch>(inWindow({20, 20}), driver->now());
  const plat::ui::Event both(driver->now(), {first, second});
  linear->touchesBeganWithEvent({first}, both);
  linear->touchesBeganWithEvent({second}, both);
  first->update(plat::ui::TouchPhase::Moved, inWindow({end.x - 40, end.y - 30}), driver->now());
  linear->touchesMovedWithEvent({first}, both);
  EXPECT_EQ(linear->viewPoint2(), end) << "two fingers down: moves are ignored";
  // Both fingers are lifted before the next drag; one left down would make that drag count as
  // two-fingered and be ignored.
  linear->touchesEndedWithEvent({second}, both);
  linear->touchesEndedWithEvent({first}, both);
  // The same movement that was ignored with two fingers down, so only the number of fingers
  // explains the different outcome.
  drag(inWindow(end), -40, -30);
  EXPECT_NEAR(linear->viewPoint2().x, end.x - 40, 0.5) << "one finger drags the end";
  EXPECT_NEAR(linear->viewPoint2().y, end.y - 30, 0.5);
  apply();
  ASSERT_TRUE(startTool("Gradient R"));
  const auto radial = toolView<KPRadialGradientView>();
  ASSERT_TRUE(radial);
  const plat::Point before = store()->gradientEllipseCenter();
  drag(inWindow(radial->ellipseCenterInView()), 16, 8, 8);
  EXPECT_GT(store()->gradientEllipseCenter().x, before.x) << "the body moves";
  EXPECT_GT(store()->gradientEllipseCenter().y, before.y);
  EXPECT_FALSE(radial->zoomEnabled()) << "eight moves are no tap";
  // A touch down and up with no move between them, on the very spot where the drag above began to
  // move the body.
  driver->touchUp(driver->touchDown(inWindow(radial->ellipseCenterInView())));
  settle(0.05);
  EXPECT_TRUE(radial->zoomEnabled()) << "a short tap turns zoom mode on";
  EXPECT_FALSE(radial->isUserInteractionEnabled());
  // Taken after the drag, which has already moved the centre, so the later check sees only what
  // happens in zoom mode.
  const plat::Point moved = store()->gradientEllipseCenter();
  // In zoom mode the view has user interaction switched off, so touches are handed to it directly
  // here instead of going through the driver.
  auto touch = std::make_shared<plat::ui::Touch>(inWindow(radial->ellipseCenterInView()), driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  radial->touchesBeganWithEvent({touch}, event);
  // Three moves, ending at (130, 200), would shift the body if the view were editing. They are
  // also few enough to count as a tap, whereas the eight above were not, so lifting the finger
  // switches zoom mode off.
  for (int step = 1; step <= 3; ++step) {
    touch->update(plat::ui::TouchPhase::Moved, inWindow({100.0 + 10 * step, 200}), driver->now());
    radial->touchesMovedWithEvent({touch}, event);
  }
  radial->touchesEndedWithEvent({touch}, event);
  EXPECT_EQ(store()->gradientEllipseCenter(), moved) << "zoom mode edits nothing";
  EXPECT_FALSE(radial->zoomEnabled()) << "and the next short tap turns it off";
  apply();
}
