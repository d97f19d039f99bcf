/*
 * Drives the palette strip in a headless window and checks its presets, layout, taps, programmatic
 * selection and drawing. The fixture puts a 390 by 44 palette on a screen and attaches a Recorder
 * that keeps the reported colours in order. cell() scrolls a swatch into view and lets the driver
 * run so that the cell exists, and tap() builds on it. A tap is expected to reach the delegate,
 * while selectColorAnimated() marks a swatch silently.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Screenshots.h"
#include "core/oZNamedColors.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPColorConstants.h"
#include "uikit/KPColorPaletteView.h"
#include "uikit/KPPaletteColorCell.h"

using plat::graphics::Color;
using plat::ui::HeadlessDriver;
using plat::ui::IndexPath;

namespace {

class Recorder : public KPColorPaletteViewDelegate {
 public:
  void colorPaletteViewColorSelected(KPColorPaletteView&, const Color& color) override {
    colors.push_back(color);
  }
  std::vector<Color> colors;
};

Color bytes(int r, int g, int b) {
  return Color::fromBytes(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

class KPColorPaletteViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palette->setDelegate(recorder);
    palette->setColorBorderColor(oZNamedColor("textPrimaryColorDark-1"));
    auto screen = plat::ui::ViewController::make();
    screen->view()->setBackgroundColor(oZNamedColor("lightBackground"));
    screen->view()->addSubview(palette);
    driver.window().setRootViewController(screen);
    driver.advance(0.1);
  }

  // Scrolling comes first because the strip is far wider than the window and a swatch outside it
  // may have no cell. The result can be null, also when the cell has another class, so callers
  // check it.
  std::shared_ptr<KPPaletteColorCell> cell(int64_t item) {
    palette->collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(item, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    driver.advance(0.1);
    return std::dynamic_pointer_cast<KPPaletteColorCell>(
        palette->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
  }

  void tap(int64_t item) {
    const auto swatch = cell(item);
    // ASSERT leaves only this helper, not the calling test, which goes on after recording the
    // failure.
    ASSERT_TRUE(swatch) << item;
    driver.tapView(*swatch);
    driver.advance(0.1);
  }

  HeadlessDriver driver{{.size = {400, 200}}};
  std::shared_ptr<KPColorPaletteView> palette =
      plat::ui::View::make<KPColorPaletteView>(plat::Rect{5, 5, 390, 44});
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(KPColorPaletteViewTest, PresetsRunFromBlackThroughTwelveFamiliesOfShades) {
  const auto& presets = KPColorConstants::presetColors();
  // The samples fit seven greys at 0 to 6 followed by twelve runs of nine shades: 7 + 12 * 9 = 115
  // items. Indices 97 and 106 begin the last two runs and 114 ends the strip.
  const std::vector<std::pair<size_t, KPColorConstants::Preset>> samples{
      {0, {0, 0, 0}},    {6, {255, 255, 255}}, {7, {38, 61, 15}},     {55, {217, 81, 0}},
      {97, {0, 30, 87}}, {106, {0, 54, 74}},   {114, {202, 241, 255}}};
  for (const auto& [index, preset] : samples) EXPECT_EQ(presets[index], preset) << index;
  EXPECT_EQ(palette->collectionView()->numberOfItemsInSection(0), 115);
}

TEST_F(KPColorPaletteViewTest, SwatchesFillTheStripHeightWithoutGapsAndATrailingMargin) {
  auto& strip = *palette->collectionView();
  const auto first = strip.layoutAttributesForItemAtIndexPath(IndexPath::forItemInSection(0, 0));
  const auto second = strip.layoutAttributesForItemAtIndexPath(IndexPath::forItemInSection(1, 0));
  ASSERT_TRUE(first && second);
  // The width is 0.7 of the strip's height: 44 * 0.7 = 30.8.
  EXPECT_NEAR(first->frame.width(), 30.8, 1e-9);
  EXPECT_EQ(first->frame.height(), 44);
  EXPECT_NEAR(second->frame.minX(), first->frame.maxX(), 1e-9);
  // 115 swatches take 3542 points and the trailing margin adds 10, giving 3552. The tolerance is
  // wider than for a single frame because the sum gathers rounding errors.
  EXPECT_NEAR(strip.contentSize().width, 115 * 30.8 + 10, 1e-6);
}

TEST_F(KPColorPaletteViewTest, ATapReportsTheSwatchWithRedAndBlueExchangedOnce) {
  tap(55);
  // Tapping the swatch that is already selected reports nothing, so four taps give three colours.
  // Item 55 reports again at the end because item 3 was selected in between.
  tap(55);
  tap(3);
  tap(55);
  ASSERT_EQ(recorder->colors.size(), 3u);
  // Preset 55 is (217, 81, 0) and arrives as (0, 81, 217). The grey of item 3 has equal channels,
  // so the exchange does not show there.
  EXPECT_EQ(recorder->colors[0], bytes(0, 81, 217));
  EXPECT_EQ(recorder->colors[1], bytes(96, 96, 96));
  EXPECT_EQ(recorder->colors[2], bytes(0, 81, 217));
  EXPECT_EQ(palette->lastSelection(), IndexPath::forItemInSection(55, 0));
}

TEST_F(KPColorPaletteViewTest, SelectingAColourMarksOnlyAnExactPresetAndReportsNothing) {
  // Alpha plays no part in the match: half-transparent (217, 81, 0) still finds preset 55.
  palette->selectColorAnimated(bytes(217, 81, 0).withAlpha(0.5), false);
  driver.advance(0.1);
  EXPECT_EQ(palette->collectionView()->indexPathsForSelectedItems(),
            std::vector<IndexPath>{IndexPath::forItemInSection(55, 0)});
  EXPECT_TRUE(recorder->colors.empty());
  EXPECT_FALSE(palette->lastSelection());

  // The earlier selection is cleared first, otherwise item 55 could still be selected and hide the
  // result of the next call.
  palette->collectionView()->selectItemAtIndexPathAnimatedScrollPosition(std::nullopt, false, 0);
  // An offset of 0.0011 is about 0.28 of a byte step, so rounding to bytes would still give 217.
  // The empty selection shows that the comparison is finer than that.
  palette->selectColorAnimated({217 / 255.0 + 0.0011, 81 / 255.0, 0, 1}, false);
  EXPECT_TRUE(palette->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(KPColorPaletteViewTest, SwatchesShowTheirPresetAndTheSelectionRing) {
  const auto swatch = cell(55);
  ASSERT_TRUE(swatch);
  EXPECT_EQ(swatch->colorView()->backgroundColor(), bytes(217, 81, 0));
  EXPECT_EQ(swatch->colorView()->borderColor(), *oZNamedColor("textPrimaryColorDark-1"));
  tap(55);
  // Selection moves the outline from one view to another: borderView gets a ring 2 wide while
  // colorView's border drops to 0. Deselection below reverses both widths.
  EXPECT_TRUE(swatch->isSelected());
  EXPECT_EQ(swatch->borderView()->borderColor(), *oZNamedColor("schemeColorDefault"));
  EXPECT_EQ(swatch->borderView()->borderWidth(), 2);
  EXPECT_EQ(swatch->colorView()->borderWidth(), 0);

  ASSERT_TRUE(driver.screenshotToPng(uikittest::screenshotPath("palette-selected-swatch")));
  const auto shot = driver.screenshot();
  // The point is the middle of the 44-point-high swatch, converted out of the cell so that it can
  // index the screenshot. The pixel there keeps the preset's channel order, unlike the colour
  // given to the delegate.
  const auto centre = swatch->convertPointToView({swatch->bounds().width() / 2, 22}, nullptr);
  const auto shown = shot.pixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y));
  EXPECT_EQ((std::array<int, 3>{shown.r, shown.g, shown.b}), (std::array<int, 3>{217, 81, 0}));

  tap(56);
  // Item 56 is the direct neighbour, so centring it moves the strip by one swatch at most and item
  // 55 stays visible. The check makes sure that the cell still stands for item 55 and was not
  // reused before its deselected look is tested.
  ASSERT_EQ(palette->collectionView()->indexPathForCell(*swatch), IndexPath::forItemInSection(55, 0));
  EXPECT_FALSE(swatch->isSelected());
  EXPECT_EQ(swatch->borderView()->borderWidth(), 0);
  EXPECT_EQ(swatch->colorView()->borderWidth(), 1);
  EXPECT_EQ(swatch->colorView()->borderColor(), Color::white(0.3));
}
