/*
 * Drives the classic picker, its colour wheel and the swatch grid with synthetic touches on a
 * headless screen, and compares what they report with exact text, frames and colours. The shared
 * setup opens the picker over four flat bands of colour, and its caller writes down each callback
 * in order, so a test checks the count and sequence of reports as well as their values. A touch on
 * the wheel reaches the caller through the picker, while the palette grid is tested alone with a
 * delegate of its own. Time moves only when the driver is advanced, so each wait must be long
 * enough for the fade, capture or layout that the next check relies on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKitScreenTest.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZPaletteColorViewController.h"
#include "uikit/oZRainbowColorViewController.h"
#include "uikit/oZRoundMagnifierView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;

namespace {

// Alpha defaults to 255, so an expected colour is opaque unless a test says otherwise.
oZRGBAColor rgba(int r, int g, int b, int a = 255) {
  oZRGBAColor c;
  oZSetRGBA(c, r, g, b, a);
  return c;
}

// Gives the four channels in decimal without spaces, so rgba(40, 60, 210) reads 40,60,210,255. The
// expected strings in the tests depend on this exact form.
std::string text(const oZRGBAColor& c) {
  return std::to_string(c.color[0]) + "," + std::to_string(c.color[1]) + "," + std::to_string(c.color[2]) +
         "," + std::to_string(c.color[3]);
}

// Writes what the picker tells its caller, as text.
class PickerCaller : public KPColorPickerDelegate {
 public:
  // The answer to handlesColorPickerClosed is fixed here for the life of the object; a test that
  // needs the other answer makes a second caller and swaps the delegate.
  explicit PickerCaller(bool wantsClose) : wantsClose_(wantsClose) {}
  void colorPickerColorChanging(const oZRGBAColor& c) override { calls.push_back("changing " + text(c)); }
  void colorPickerColorChanged(const oZRGBAColor& c) override { calls.push_back("changed " + text(c)); }
  bool handlesColorPickerClosed() const override { return wantsClose_; }
  void colorPickerClosed() override { calls.push_back("closed"); }

  std::vector<std::string> calls;

 private:
  bool wantsClose_;
};

// Keeps the same kind of record for a palette grid used without the picker. Its interface has no
// closing calls, so only colours are written down.
class PanelOwner : public oZColorPickerInternalDelegate {
 public:
  void colorChanging(const oZRGBAColor& c) override { calls.push_back("changing " + text(c)); }
  void colorChanged(const oZRGBAColor& c) override { calls.push_back("changed " + text(c)); }
  std::vector<std::string> calls;
};

class ClassicColorPickerTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    // The base class goes first because the rest of this method uses the screen and driver it
    // provides.
    UIKitScreenTest::SetUp();
    // Touches reach the touch observers before dispatch, as in the editor.
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    // The lambda holds its own reference to the state, so the state lives on after this method for
    // as long as the lambda is kept.
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    // A known screen for the eyedropper: four bands of flat colour.
    for (int i = 0; i < 4; ++i) {
      // Band i covers y from 40 + 100 * i, so the second runs from 140 to 240 and the third from
      // 240 to 340. The eyedropper test picks its touch points by these limits.
      auto band = plat::ui::View::make<plat::ui::View>(Rect{0, 40.0 + 100 * i, 375, 100});
      band->setBackgroundColor(Color::fromBytes(kBands[i][0], kBands[i][1], kBands[i][2]));
      screen->view()->addSubview(band);
    }
    picker = plat::ui::ViewController::make<KPColorPicker>();
    picker->setDelegate(caller);
    picker->view();
    picker->showColorPickerAboveWithColor(60, rgba(40, 120, 200));
    driver->advance(0.5);
    // Whatever the opening reported is dropped here, so a test can compare the whole list with
    // just its own touches.
    caller->calls.clear();
  }

  // Releases in the reverse order of SetUp: the picker, then the application, then what the base
  // class holds.
  void TearDown() override {
    picker.reset();
    application.reset();
    UIKitScreenTest::TearDown();
  }

  // Dereferences without a check, so it may be called only once SetUp has made the picker.
  oZRainbowColorViewController& wheel() { return *picker->colorWheelViewController(); }
  // A null target converts to screen points, which is what the driver's touches take.
  Point inWheel(Point local) { return wheel().view()->convertPointToView(local, nullptr); }
  // A frame is in the coordinates of the superview, so f.y() has to be part of a point before it
  // goes to inWheel.
  Rect field() { return wheel().rainbowView()->frame(); }
  Rect bar() { return wheel().sliderBackground()->frame(); }

  // Sends one touch-down, one move and one lift. With equal points it serves as a press in place,
  // though the move is still sent. The last wait gives animations time to settle before the caller
  // looks.
  void drag(Point from, Point to) {
    const int id = driver->touchDown(from);
    driver->advance(0.05);
    driver->touchMove(id, to);
    driver->advance(0.05);
    driver->touchUp(id);
    driver->advance(0.3);
  }

  static double topOfPreview() {
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    return geometry->topMargin() + geometry->statusBarHeight();
  }

  // Red, green and blue bytes from the top band down. The eyedropper test repeats the second and
  // third rows as literals, so a change here has to be made there too.
  static constexpr int kBands[4][3] = {{200, 30, 30}, {30, 160, 60}, {40, 60, 210}, {230, 210, 40}};

  std::unique_ptr<KPApplication> application;
  std::shared_ptr<PickerCaller> caller = std::make_shared<PickerCaller>(true);
  std::shared_ptr<KPColorPicker> picker;
};

}  // namespace

TEST_F(ClassicColorPickerTest, OpensAboveTheCallersPanelWithBothSwatchesInTheColour) {
  // The panel is 180 high and stands 60 above the bottom of a 667-point screen, which puts its top
  // at 427.
  EXPECT_EQ(picker->view()->frame(), (Rect{0, 667 - 180 - 60, 375, 180}));
  const Color shown = Color::fromBytes(40, 120, 200);
  EXPECT_EQ(picker->colorViewOld()->backgroundColor(), shown);
  EXPECT_EQ(picker->colorViewNew()->backgroundColor(), shown);
  EXPECT_EQ(wheel().currentColor(), rgba(40, 120, 200));
  screenshot("classic_picker");
}

TEST_F(ClassicColorPickerTest, TheFieldImageHoldsLightnessByRowSoAColourFindsItsRowAgain) {
  const Rect f = field();
  // From here on this name hides the fixture's field() method, which is why the frame was taken
  // first.
  const auto field = oZUtility::imageNamed("rainbow");
  ASSERT_TRUE(field);
  const auto image = oZImage::createWithImageDirect(*field);
  ASSERT_TRUE(image);
  // With a height that divides 255, neighbouring rows can differ by a whole number of lightness
  // steps; 51 rows, for example, would be 5 apart.
  ASSERT_EQ(255 % image->height(), 0);
  for (double y = f.y(); y < f.maxY(); y += 7) {
    for (double x = 3; x < f.width(); x += 37) {
      const oZRGBAColor c = wheel().computeColorAtPoint({x, y});
      const Point back = wheel().computePointFromColor(c);
      const int row = static_cast<int>(image->height() * (y - f.y()) / f.height());
      // The way back can land a hair under a row's edge, where the cast would give the row before:
      // 11.99999 would become 11. The small addition lifts it to 12. Rows are compared, not
      // heights, since all heights within a row share one colour.
      const int backRow = static_cast<int>(image->height() * (back.y - f.y()) / f.height() + 1e-4);
      EXPECT_EQ(backRow, row) << "at " << x << "," << y << " colour " << text(c);
    }
  }
  // Black lies past the last row and reads it.
  EXPECT_FLOAT_EQ(static_cast<float>(wheel().computePointFromColor(rgba(0, 0, 0)).y),
                  static_cast<float>(f.maxY()));
}

TEST_F(ClassicColorPickerTest, SwatchesAreGreysThenTwentyHueColumnsThatWrapAfterFourteen) {
  const auto& colors = wheel().colors();
  // Five greys and twenty columns of five swatches make 5 + 20 * 5 = 105.
  ASSERT_EQ(colors.size(), 105U);
  EXPECT_EQ(colors[0], Color::white());
  EXPECT_EQ(colors[4], Color::black());
  // Column 14 starts at index 5 + 14 * 5 = 75 and repeats column 0, so 75 to 79 equal 5 to 9.
  for (int j = 0; j < 5; ++j) EXPECT_EQ(colors[5 + 14 * 5 + j], colors[5 + j]) << j;
  bool exact = false;
  // The nearest index comes back in either case, and the flag tells whether it counts as a match.
  // One channel off by 2 still does; all three off by 5 do not.
  EXPECT_EQ(wheel().nearestColorIndex(rgba(255, 255, 253), exact), 0U);
  EXPECT_TRUE(exact);
  EXPECT_EQ(wheel().nearestColorIndex(rgba(250, 250, 250), exact), 0U);
  EXPECT_FALSE(exact);
}

TEST_F(ClassicColorPickerTest, DraggingInTheFieldReportsEachStepAndTheLiftWithSaturationApplied) {
  const Rect f = field();
  const Point from = inWheel({f.width() * 0.3, f.y() + f.height() * 0.5});
  const Point to = inWheel({f.width() * 0.6, f.y() + f.height() * 0.4});
  drag(from, to);
  // The touch-down and the move each report a changing colour and the lift a changed one. The
  // assertion stops the test before the list is indexed.
  ASSERT_EQ(caller->calls.size(), 3U);
  const oZRGBAColor last = wheel().tempColor();
  EXPECT_EQ(caller->calls.back(), "changed " + text(last));
  EXPECT_EQ(caller->calls[1], "changing " + text(last));
  EXPECT_EQ(picker->colorViewNew()->backgroundColor(),
            oZColorFromRGBA(rgba(last.color[0], last.color[1], last.color[2])));

  // Half saturation mixes the field colour half-way to its grey.
  const Rect b = bar();
  // The middle of the bar stands for a slider value of 0.5, and the field view takes that value as
  // its alpha.
  const Point half = inWheel({b.midX(), b.midY()});
  drag(half, half);
  EXPECT_FLOAT_EQ(wheel().sliderValue(), 0.5F);
  EXPECT_DOUBLE_EQ(wheel().rainbowView()->alpha(), 0.5);
  // The wheel keeps the unmixed field colour here, while tempColor holds the mixed one that is
  // reported.
  const oZRGBAColor full = wheel().currentColor();
  // The grey is midway between the smallest and largest channel. For 40,120,200 it is (40 + 200) *
  // 0.5 = 120, and half saturation turns the red into 0.5 * 120 + 0.5 * 40 = 80.
  const float grey = (std::min({full.color[0], full.color[1], full.color[2]}) +
                      std::max({full.color[0], full.color[1], full.color[2]})) *
                     0.5F;
  EXPECT_EQ(wheel().tempColor().color[0], static_cast<uint8_t>(0.5F * grey + 0.5F * full.color[0]));
  EXPECT_EQ(caller->calls.back(), "changed " + text(wheel().tempColor()));
  screenshot("classic_picker_half_saturation");
}

TEST_F(ClassicColorPickerTest, ASwatchReportsItsOwnColourAndWhiteLeavesTheThumbAtTheRight) {
  const Rect b = bar();
  // Lowers the saturation to a quarter first, so the test would notice if a swatch were reported
  // with the slider's mix applied.
  const Point low = inWheel({b.x() + b.width() * 0.25, b.midY()});
  drag(low, low);
  caller->calls.clear();
  auto& strip = *wheel().collectionView();
  // Goes straight to the strip's delegate, so the swatch need not be scrolled into view and
  // tapped.
  strip.delegate()->collectionViewDidSelectItemAtIndexPath(strip,
                                                           plat::ui::IndexPath::forItemInSection(7, 0));
  // The channels are fractions and the casts cut them off instead of rounding, which has to agree
  // with the bytes the wheel reports.
  const oZRGBAColor swatch =
      rgba(static_cast<int>(wheel().colors()[7].red * 255), static_cast<int>(wheel().colors()[7].green * 255),
           static_cast<int>(wheel().colors()[7].blue * 255));
  EXPECT_EQ(caller->calls, std::vector<std::string>{"changed " + text(swatch)});

  caller->calls.clear();
  strip.delegate()->collectionViewDidSelectItemAtIndexPath(strip,
                                                           plat::ui::IndexPath::forItemInSection(0, 0));
  driver->advance(0.3);
  EXPECT_EQ(caller->calls, std::vector<std::string>{"changed 255,255,255,255"});
  // After white the slider value is 0 and the field invisible, yet the thumb stands at the right
  // end. The thumb's place therefore does not give the slider value here.
  EXPECT_DOUBLE_EQ(wheel().rainbowView()->alpha(), 0.0);
  EXPECT_FLOAT_EQ(wheel().sliderValue(), 0.0F);
  EXPECT_DOUBLE_EQ(wheel().sliderThumbView()->center().x, b.maxX());
}

TEST_F(ClassicColorPickerTest, SettingAColourSelectsOnlyAnExactSwatchAndPlacesTheThumb) {
  struct Case {
    oZRGBAColor color;
    bool selects;
    double thumbAt;  // fraction of the bar
  };
  const std::vector<Case> cases{
      {rgba(1, 1, 2), false, 1.0},       // near black: full colour, no swatch close enough
      {rgba(255, 255, 254), true, 1.0},  // near white: full colour
      {rgba(128, 128, 128), true, 0.0},  // grey: no saturation
  };
  // Carries the selection from one case to the next, so a second exact colour has to move it. It
  // starts empty, which any selection differs from.
  std::vector<plat::ui::IndexPath> lastSelected;
  for (const auto& c : cases) {
    wheel().setCurrentColor(c.color);
    driver->advance(0.3);
    const auto selected = wheel().collectionView()->indexPathsForSelectedItems();
    EXPECT_EQ(!selected.empty(), c.selects) << text(c.color);
    if (c.selects) {
      EXPECT_NE(selected, lastSelected) << text(c.color) << " selects its own swatch";
      lastSelected = selected;
    }
    EXPECT_NEAR(wheel().sliderThumbView()->center().x, bar().x() + bar().width() * c.thumbAt, 1e-9)
        << text(c.color);
  }
  // A colour without an exact swatch only scrolls the strip: the swatch
  // selected before stays selected.
  wheel().setCurrentColor(rgba(1, 1, 2));
  driver->advance(0.3);
  EXPECT_EQ(wheel().collectionView()->indexPathsForSelectedItems(), lastSelected);
  // Colours set from code are not reported to the caller; none of the four set here may leave an
  // entry.
  EXPECT_TRUE(caller->calls.empty());
}

TEST_F(ClassicColorPickerTest, EyedropperPicksTheCapturedPixelUnderTheLift) {
  const Point handle = picker->colorPickerView()->convertPointToView({22, 22}, nullptr);
  const int id = driver->touchDown(handle);
  // The capture comes only after a hold. The 0.35 seconds here are enough for it, while a lift
  // after 0.1 seconds ends without one.
  driver->advance(0.35);
  ASSERT_TRUE(picker->isPickingColor());
  ASSERT_TRUE(picker->loup());
  ASSERT_TRUE(picker->colorPreview());
  EXPECT_EQ(picker->colorPreview()->frame(), (Rect{0, topOfPreview(), 44, 44}));
  driver->touchMove(id, {100, 160});
  driver->advance(0.05);
  EXPECT_EQ(picker->colorPreview()->backgroundColor(), Color::fromBytes(30, 160, 60));
  screenshot("classic_picker_eyedropper");
  // Changes after the capture do not change what is picked.
  screen->view()->setBackgroundColor(Color::white());
  // The point lies in the third band, 240 to 340, so the lift must give 40,60,210 and not the
  // green previewed before.
  driver->touchMove(id, {120, 270});
  driver->advance(0.05);
  driver->touchUp(id);
  driver->advance(0.5);
  // Moves only repaint the preview square; the single report comes with the lift.
  EXPECT_EQ(caller->calls, std::vector<std::string>{"changed 40,60,210,255"});
  EXPECT_EQ(wheel().currentColor(), rgba(40, 60, 210));
  EXPECT_DOUBLE_EQ(picker->view()->alpha(), 1.0);
  EXPECT_FALSE(picker->isPickingColor());
  EXPECT_FALSE(picker->colorPreview());
}

TEST_F(ClassicColorPickerTest, ALiftWithinTheFadeBringsThePanelBackAndReportsNothing) {
  const Point handle = picker->colorPickerView()->convertPointToView({22, 22}, nullptr);
  const int id = driver->touchDown(handle);
  driver->advance(0.1);
  driver->touchUp(id);
  // Waits long enough for the panel to fade back in, and for a capture that was wrongly left
  // pending to show itself.
  driver->advance(0.8);
  EXPECT_TRUE(caller->calls.empty());
  EXPECT_FALSE(picker->isPickingColor());
  EXPECT_FALSE(picker->loup());
  EXPECT_DOUBLE_EQ(picker->view()->alpha(), 1.0);
}

TEST_F(ClassicColorPickerTest, ThePreviewSquareFollowsTheOrientation) {
  picker->changeOrientationTo(3);
  // Orientation 3 puts the square at the right edge, x = 375 - 44 = 331, and orientation 4 at the
  // bottom left, y = 667 - 44 = 623. The frame can be asked for without an eyedropper touch in
  // progress.
  EXPECT_EQ(picker->getPreviewFrame(), (Rect{375 - 44, topOfPreview(), 44, 44}));
  picker->changeOrientationTo(4);
  EXPECT_EQ(picker->getPreviewFrame(), (Rect{0, 667 - 44, 44, 44}));
}

TEST_F(ClassicColorPickerTest, ATouchOutsideAsksOnlyACallerThatWantsToCloseIt) {
  // The panel's top is at 427, so a touch at y 50 is well outside it.
  driver->tap({200, 50});
  EXPECT_EQ(caller->calls, std::vector<std::string>{"closed"});

  auto quiet = std::make_shared<PickerCaller>(false);
  picker->setDelegate(quiet);
  driver->tap({200, 50});
  EXPECT_TRUE(quiet->calls.empty());

  picker->setDelegate(caller);
  caller->calls.clear();
  // The picker still exists and has its delegate, but with its view off the screen an outside
  // touch must no longer ask for closing.
  picker->view()->removeFromSuperview();
  driver->tap({200, 50});
  EXPECT_TRUE(caller->calls.empty());
}

TEST_F(ClassicColorPickerTest, AFieldWithoutSizeIgnoresTouches) {
  // Narrower than one point, as a field can be while its panel first lays out.
  wheel().rainbowView()->setFrame({0, 0, 0.5, 100});
  const oZRGBAColor before = wheel().currentColor();
  // Both points lie inside the field of 0.5 by 100, so the touches are aimed at the field itself.
  drag(inWheel({0.2, 50}), inWheel({0.4, 60}));
  EXPECT_TRUE(caller->calls.empty());
  EXPECT_EQ(wheel().currentColor(), before);
}

TEST_F(ClassicColorPickerTest, PaletteGridFillsWholeRowsAndReportsOpaqueColours) {
  struct Case {
    double width;
    size_t buttons;
  };
  // The count does not simply grow with the width: 290 gives 102 buttons, 360 gives 96, and 40 has
  // room for none.
  for (const Case c : {Case{360, 96}, Case{290, 102}, Case{40, 0}}) {
    auto grid = plat::ui::ViewController::make<oZPaletteColorViewController>();
    auto owner = std::make_shared<PanelOwner>();
    grid->setDelegate(owner);
    grid->view()->setFrame({0, 100, c.width, 300});
    screen->view()->addSubview(grid->view());
    driver->advance(0.1);
    EXPECT_EQ(grid->buttons().size(), c.buttons) << c.width;
    if (c.buttons == 0) {
      grid->view()->removeFromSuperview();
      continue;
    }
    // Button 12 reports the same colour at both widths, so a colour belongs to the index and not
    // to a place in the row.
    const auto& button = grid->buttons()[12];
    driver->tap(button->convertPointToView({16, 16}, nullptr));
    driver->advance(0.05);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"changed 187,30,9,255"});
    // The halo's alpha falls with the squared distance d from 10, 10 and reaches 0 at 9 pixels,
    // where d = 81. At 8 pixels d = 64, and 255 - 255 * 64 / 81 = 53.5 is cut to 53.
    EXPECT_EQ(grid->haloImage().getAlphaY(10, 10), 255);
    EXPECT_EQ(grid->haloImage().getAlphaY(1, 10), 0);  // d = 81
    EXPECT_EQ(grid->haloImage().getAlphaY(2, 10), static_cast<uint8_t>(255 - 255.0 * 64 / 81));
    if (c.buttons == 102) screenshot("classic_palette_grid");
    grid->view()->removeFromSuperview();
  }
}
