/*
 * Opens the floating picker over three flat bands of colour and checks its controls, its reports
 * and its eyedropper through synthetic touches. A listener turns each callback into a word and a
 * colour in hex, so whole sequences compare as lists. The tests fix the order of the reports: a
 * drag gives will, changing for each step, then changed, while the eyedropper says changing first
 * and will only once the hold has lasted. Alpha has to survive each way of choosing a colour
 * except the alpha strip.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "UIKitScreenTest.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "platform/ui/ImageView.h"
#include "uikit/KPColorPaletteView.h"
#include "uikit/KPFloatingColorPicker.h"
#include "uikit/KPGradientView.h"
#include "uikit/KPLinearGradientMaker.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;

namespace {

// Writes red, green, blue and alpha as two digits each, so 200,80,80,128 reads c8505080. Rounding
// matters: a byte kept as a fraction can come out just under its value, and a plain cast would
// lose one.
std::string hex(const Color& c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02x%02x%02x%02x", static_cast<int>(std::lround(c.red * 255)),
                static_cast<int>(std::lround(c.green * 255)), static_cast<int>(std::lround(c.blue * 255)),
                static_cast<int>(std::lround(c.alpha * 255)));
  return buffer;
}

class PickerListener : public KPFloatingColorPickerControllerDelegate {
 public:
  void colorPickerWillChange(KPFloatingColorPicker&) override { calls.push_back("will"); }
  void colorPickerColorChanging(KPFloatingColorPicker&, const Color& c) override {
    calls.push_back("changing " + hex(c));
  }
  void colorPickerColorChanged(KPFloatingColorPicker&, const Color& c) override {
    calls.push_back("changed " + hex(c));
  }
  void colorPickerClosed(KPFloatingColorPicker&) override { calls.push_back("closed"); }
  // Entries stay in order of arrival. The list is shared by all pickers a test opens, so it has to
  // be cleared before a later one is examined.
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class FloatingColorPickerTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      // The bands cover 0 to 200, 200 to 400 and 400 to 600, so a point at y 450 reads the third
      // colour.
      auto band = plat::ui::View::make<plat::ui::View>(Rect{0, 200.0 * i, 375, 200});
      band->setBackgroundColor(Color::fromBytes(kBands[i][0], kBands[i][1], kBands[i][2]));
      screen->view()->addSubview(band);
    }
  }

  // The delegate is set before the panel opens, and the tests expect their first entry to come
  // from a touch. Opening must therefore report nothing.
  std::shared_ptr<KPFloatingColorPicker> show(uint64_t options, const Color& color, bool bgra = false) {
    auto picker = plat::ui::ViewController::make<KPFloatingColorPicker>(KPColorPickerOptions{options});
    picker->setIsBGRAFormat(bgra);
    picker->setOriginalColor(color);
    picker->setDelegate(listener);
    picker->showInAt(screen, {187, 300});
    driver->advance(0.3);
    return picker;
  }

  static Point on(const plat::ui::View& view, Point local) { return view.convertPointToView(local, nullptr); }

  static constexpr int kBands[3][3] = {{220, 60, 40}, {50, 170, 90}, {30, 70, 200}};
  std::shared_ptr<PickerListener> listener = std::make_shared<PickerListener>();
};

}  // namespace

TEST_F(FloatingColorPickerTest, OptionsChooseTheControlsAndThePanelHeight) {
  struct Case {
    uint64_t options;
    double height;
    bool strip, alpha, palette, dropper;
    // Items share what is left after gaps of 5 points: three items have four gaps, 20 in all, and
    // two have three, 15. For options 63 this gives (261 - 49 - 20) / 3 = 64.
    double item;  // height of a left-column item
  };
  // Comparing the rows shows two of the bits: 16 adds the alpha strip and 41 points of height, and
  // 32 adds the dropper at no extra height.
  const Case cases[] = {
      {47, 220, true, false, true, true, (220 - 49 - 20) / 3.0},
      {63, 261, true, true, true, true, 64},
      {15, 220, true, false, true, false, (220 - 49 - 15) / 2.0},
      {1, 130, false, false, false, false, (130 - 15) / 2.0},
  };
  for (const auto& c : cases) {
    auto picker = plat::ui::ViewController::make<KPFloatingColorPicker>(KPColorPickerOptions{c.options});
    // The size has to be right before the view is first asked for, since it follows from the
    // options alone.
    EXPECT_EQ(picker->preferredSize(), (plat::Size{375, c.height})) << c.options;
    picker->view();
    EXPECT_EQ(picker->siView() != nullptr, c.strip) << c.options;
    EXPECT_EQ(picker->alphaView() != nullptr, c.alpha) << c.options;
    EXPECT_EQ(picker->paletteView() != nullptr, c.palette) << c.options;
    // The dropper view exists whatever the options are, so its superview tells whether it is in
    // use. The other controls are null when left out.
    EXPECT_EQ(picker->dropperView()->superview() != nullptr, c.dropper) << c.options;
    EXPECT_DOUBLE_EQ(picker->newColorView()->frame().height(), c.item) << c.options;
  }
}

TEST_F(FloatingColorPickerTest, DraggingTheFieldMovesTheMarkerFromWhereItWasAndReportsEachStep) {
  auto picker = show(47, Color::fromBytes(200, 80, 80, 128));
  screenshot("floating_picker_47");
  const auto& field = *picker->hsiView();
  // Taken before the touch, since the marker is expected to move relative to this place.
  const Point marker = picker->hsiCenterView()->center();
  const int id = driver->touchDown(on(field, {20, 60}));
  driver->touchMove(id, on(field, {50, 40}));
  driver->touchUp(id);
  driver->advance(0.1);
  // The finger goes from 20,60 to 50,40, and the marker moves by the same 30 and -20. It does not
  // jump to the finger.
  EXPECT_EQ(picker->hsiCenterView()->center(), (Point{marker.x + 30, marker.y - 20}));
  const Color expected =
      picker->colorFromMarkers({marker.x + 30, marker.y - 20}, picker->siCenterView()->center(), {});
  ASSERT_EQ(listener->calls.size(), 4U);
  EXPECT_EQ(listener->calls[0], "will");
  // The touch-down reports the colour as it was, because nothing has moved yet.
  EXPECT_EQ(listener->calls[1], "changing c85050" + std::string("80"));
  EXPECT_EQ(listener->calls[2], "changing " + hex(expected));
  EXPECT_EQ(listener->calls[3], "changed " + hex(expected));
  EXPECT_EQ(hex(expected).substr(6), "80");  // no alpha strip: the alpha stays
  // The strip image now shows the new hue and saturation; it was made once.
  const auto stripImage = picker->siImage();
  EXPECT_EQ(stripImage->size(), (plat::Size{375, 2}));
  EXPECT_EQ(picker->hsiImage()->size(), picker->view()->bounds().size);
}

TEST_F(FloatingColorPickerTest, MarkersStopAtTheEdgesAndTheAlphaStripSetsTheAlphaByte) {
  auto picker = show(63, Color::fromBytes(40, 90, 200));
  screenshot("floating_picker_63");
  const auto& field = *picker->hsiView();
  int id = driver->touchDown(on(field, {100, 60}));
  // The finger ends far outside the field, so the marker must stop in the corner instead of
  // following it.
  driver->touchMove(id, on(field, {100 + 900, 60 + 900}));
  const double edgeX = field.bounds().width();
  EXPECT_EQ(picker->hsiCenterView()->center(), (Point{edgeX, field.bounds().height()}));
  driver->touchMove(id, on(field, {100 + 890, 60 + 900}));
  // Coming back by 10 moves the marker by 10 at once. The distance the finger went past the edge
  // is not saved up and need not be undone first.
  EXPECT_DOUBLE_EQ(picker->hsiCenterView()->center().x, edgeX - 10);
  driver->touchUp(id);

  const auto& alpha = *picker->alphaView();
  // Each end of the strip has to give an exact limit, ff far to the right and 00 far to the left.
  // The second pass begins with the marker where the first left it.
  for (const auto& [far, byte] :
       {std::pair{900.0, std::string("ff")}, std::pair{-900.0, std::string("00")}}) {
    listener->calls.clear();
    id = driver->touchDown(on(alpha, {100, 18}));
    driver->touchMove(id, on(alpha, {100 + far, 18}));
    driver->touchUp(id);
    driver->advance(0.1);
    ASSERT_FALSE(listener->calls.empty());
    EXPECT_EQ(listener->calls.back().substr(listener->calls.back().size() - 2), byte);
  }
}

TEST_F(FloatingColorPickerTest, ATouchThatMovesNothingReportsTheUnchangedColour) {
  auto picker = show(47, Color::fromBytes(10, 200, 30));
  driver->tap(on(*picker->hsiView(), {40, 40}));
  driver->advance(0.1);
  EXPECT_EQ(listener->calls, (Calls{"will", "changing 0ac81eff", "changed 0ac81eff"}));
  listener->calls.clear();
  // This point is in the panel's top right corner, 2 points from both edges. The touch gives a
  // lone changing with no will or changed around it.
  driver->tap(on(*picker->view(), {picker->view()->bounds().width() - 2, 2}));
  EXPECT_EQ(listener->calls, (Calls{"changing 0ac81eff"}));
}

TEST_F(FloatingColorPickerTest, RedAndBlueAreExchangedOnlyAtTheInterface) {
  auto picker = show(47, Color{1, 0, 0, 1}, true);
  // The colour handed in has its red and blue exchanged for display, so pure red shows as blue.
  // Reading it back or reporting it exchanges them again, and the caller gets its own order.
  EXPECT_EQ(picker->newColorView()->backgroundColor(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(picker->currentColor(), (Color{1, 0, 0, 1}));
  driver->tap(on(*picker->hsiView(), {40, 40}));
  EXPECT_EQ(listener->calls.back(), "changed ff0000ff");

  // A preset (reported by the palette with red and blue exchanged) keeps the alpha.
  auto plain = show(47, Color::fromBytes(1, 2, 3, 51));
  // The first picker wrote to the same list, so it is emptied before the second is tested.
  listener->calls.clear();
  // Calls the palette's callback directly. 30,60,90 is turned into 90,60,30, which is 5a3c1e, and
  // the 33 at the end is the earlier alpha of 51.
  plain->colorPaletteViewColorSelected(*plain->paletteView(), Color::fromBytes(30, 60, 90));
  EXPECT_EQ(listener->calls, (Calls{"will", "changed 5a3c1e33"}));
  EXPECT_EQ(plain->newColorView()->backgroundColor(), Color::fromBytes(90, 60, 30, 51));
}

TEST_F(FloatingColorPickerTest, TheEyedropperReadsTheScreenUnderTheFingerAndKeepsTheAlpha) {
  auto picker = show(63, Color::fromBytes(0, 0, 0, 102));
  const Point button = on(*picker->dropperView(), {25, 20});
  const int id = driver->touchDown(button);
  driver->advance(0.3);
  // The first entry comes from the touch-down and the second once the hold has lasted. An
  // eyedropper touch that ends sooner must not leave a will behind.
  EXPECT_EQ(listener->calls, (Calls{"changing 00000066", "will"}));
  ASSERT_TRUE(picker->pickerCrossHair()->superview());
  EXPECT_EQ(picker->pickerCrossHair()->maskFillRule(), plat::graphics::FillRule::EvenOdd);
  driver->touchMove(id, {100, 450});
  driver->advance(0.05);
  // The finger is over the third band, 30,70,200 or 1e46c8. The 66 is the alpha of 102 the picker
  // was opened with, not that of the screen.
  EXPECT_EQ(listener->calls.back(), "changing 1e46c866");
  EXPECT_EQ(picker->pickerCrossHair()->center(), (Point{100, 450}));
  screenshot("floating_picker_eyedropper");
  driver->touchUp(id);
  driver->advance(0.3);
  EXPECT_EQ(listener->calls.back(), "changed 1e46c866");
  EXPECT_FALSE(picker->pickerCrossHair()->superview());
  // The captured screen is let go after the lift, so the next eyedropper touch has to take a new
  // one.
  EXPECT_FALSE(picker->screenSnapshot());
  EXPECT_DOUBLE_EQ(picker->view()->alpha(), 1.0);
}

TEST_F(FloatingColorPickerTest, AnEyedropperLiftBeforeTheCaptureLeavesNoLoupeAndNoOpenChange) {
  auto picker = show(47, Color::fromBytes(5, 6, 7));
  const int id = driver->touchDown(on(*picker->dropperView(), {25, 20}));
  // Too short a hold for the capture, which the test before this one waits 0.3 seconds for.
  driver->advance(0.05);
  driver->touchUp(id);
  // Long enough for a capture left pending to run, so a late loupe or snapshot would be caught
  // below.
  driver->advance(0.6);
  EXPECT_EQ(listener->calls, (Calls{"changing 050607ff", "changed 050607ff"}));
  EXPECT_FALSE(picker->pickerCrossHair()->superview());
  EXPECT_FALSE(picker->screenSnapshot());
  EXPECT_DOUBLE_EQ(picker->view()->alpha(), 1.0);
}

TEST_F(FloatingColorPickerTest, TheFieldImageShowsTheColourItsMarkerStandsFor) {
  auto picker = show(47, Color::fromBytes(200, 120, 40));
  const auto pixels = picker->hsiImage()->getPixelRepresentation();
  const plat::Size image = picker->hsiImage()->size();
  // Positions are fractions because the field and its image differ in size. Each fraction is
  // scaled once by the field for the marker and once by the image for the pixel.
  for (const Point at : {Point{0.2, 0.3}, Point{0.7, 0.8}, Point{0.5, 0.1}}) {
    const auto& field = picker->hsiView()->bounds().size;
    const Color marker = picker->colorFromMarkers({at.x * field.width, at.y * field.height},
                                                  picker->siCenterView()->center(), {});
    const uint8_t* pixel =
        pixels->getPixelY(static_cast<int>(at.x * image.width), static_cast<int>(at.y * image.height));
    // The pixel position is cut to whole numbers while the marker is not, so the colours may
    // differ by up to 3 steps.
    EXPECT_NEAR(pixel[0], marker.red * 255, 3) << at.x << "," << at.y;
    EXPECT_NEAR(pixel[1], marker.green * 255, 3) << at.x << "," << at.y;
    EXPECT_NEAR(pixel[2], marker.blue * 255, 3) << at.x << "," << at.y;
  }
}

TEST_F(FloatingColorPickerTest, ATouchOnTheBackdropClosesThePanelAndTellsTheDelegateLast) {
  auto picker = show(47, Color::fromBytes(5, 6, 7));
  // The point is near the bottom left corner, outside the panel, so the touch lands on the
  // backdrop.
  driver->tap({10, 640});
  driver->advance(0.3);
  EXPECT_FALSE(picker->view()->superview());
  // Closing without having touched a control reports no colour, neither changing nor changed.
  EXPECT_EQ(listener->calls, (Calls{"closed"}));
}
