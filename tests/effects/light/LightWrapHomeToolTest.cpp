// The light wrap as a Home tool on the classic screen over a written
// session: opened from the Home strip on a cut-out, a selection painted in
// mask mode, mode and spread changed, accepted as one "Light Wrap" step
// whose pixels are the fragment law's over the pass's prepared images; undo
// restores pixels and attributes; the reopened session shows the result.
// Closing writes nothing. Screenshots of the bar in both modes.

#include "brushes/KPObjectRemoverTools.h"
#include "brushes/KPSelectionView.h"
#include "classic/LayerPanelFixture.h"
#include "classic/ViewController.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "colortools/ColourToolFixture.h"
#include "document/KPActionHistory.h"
#include "effects/light/KPLightWrapBottomBar.h"
#include "effects/light/KPLightWrapFilter.h"
#include "effects/light/KPLightWrapSettings.h"
#include "effects/light/KPLightWrapTools.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "support/BlendReference.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kCutW = 40;
constexpr int kCutH = 30;

// The largest values, 225, 220 and 245, fit a byte, and the gradients make each pixel's colour
// depend on its place.
Rgba behindPixel(int x, int y) {
  return {uint8_t(30 + 5 * x), uint8_t(220 - 6 * y), uint8_t(80 + 2 * x + 3 * y), 255};
}

Rgba cutOutPixel(int x, int y) {
  // Radius 10 around (20, 15), so the disc spans columns 10 to 30 and rows 5 to 25.
  const bool inside = (x - 20) * (x - 20) + (y - 15) * (y - 15) <= 100;
  return inside ? Rgba{230, 160, uint8_t(60 + 3 * x), 255} : Rgba{0, 0, 0, 0};
}

size_t historySteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

// Alpha of `image` sampled bilinearly at layer fraction (u, v).
float alphaAt(const std::vector<Rgba>& image, int width, int height, float u, float v) {
  // Working in fractions lets the image differ in size from the layer. When the sizes agree, the
  // centre of column 0 of 40 is u = 0.0125, which gives fx = 0 and reads exactly that pixel.
  const float fx = u * float(width) - 0.5f, fy = v * float(height) - 0.5f;
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const float ax = fx - float(x0), ay = fy - float(y0);
  const auto at = [&](int x, int y) {
    // Coordinates beyond the edge read the nearest border pixel.
    return image[size_t(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))][3] / 255.0f;
  };
  return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
         (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
}

blendref::Rgb rgbOf(const Rgba& p) {
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// The selection comes in as a fraction and not as a pixel, because the caller samples it from the
// blurred image. At 1 the pixel is returned unchanged; at 0 wrap and ambience act in full.
Rgba homeLaw(int mode, float opacity, float ambience, const Rgba& p, const Rgba& l, const Rgba& a,
             float selection) {
  const auto P = rgbOf(p);
  const auto tinted = blendref::blendColor(14, rgbOf(a), P);
  const float at = ambience * (1 - selection), o = opacity * (1 - selection), band = l[3] / 255.0f;
  blendref::Rgb C;
  for (size_t k = 0; k < 3; ++k) C[k] = P[k] + (tinted[k] - P[k]) * at;
  const auto W = blendref::blendColor(mode, rgbOf(l), C);
  Rgba out;
  for (size_t k = 0; k < 3; ++k) {
    // The band's alpha holds the wrap back: with C = 0.2, W = 0.6 and band 0.75, X is 0.3, and at
    // 0 it would be 0.6.
    const float X = W[k] + (C[k] - W[k]) * band;
    out[k] = uint8_t(std::lround(std::clamp(C[k] + (X - C[k]) * o, 0.0f, 1.0f) * 255));
  }
  out[3] = p[3];
  return out;
}

}  // namespace

// Runs the tool through the real Home page, bottom bar and selection brush. Call presentCutOut
// before the helpers: bar() uses home() unchecked, and windowPoint needs a current layer to
// convert from.
class LightWrapHomeToolTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPLightWrapTools::install();
    KPObjectRemoverTools::install();  // the real selection brush
  }
  void TearDown() override {
    // The tool's registration outlasts a test, so an empty one replaces it before the next.
    KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kLightWrapToolName, {});
    LayerPanelTest::TearDown();
  }

  // Both layers have the same size and the default placement, so the cut-out lies pixel for pixel
  // over its background. It is added last and is the layer the tests work on.
  void presentCutOut() {
    presentSession(kPhone, plat::InterfaceIdiom::Phone, [] {
      addWrittenLayer(layertest::paintedImage(kCutW, kCutH, behindPixel), oZBlendInfoMakeDefault());
      addWrittenLayer(layertest::paintedImage(kCutW, kCutH, cutOutPixel), oZBlendInfoMakeDefault());
    });
  }
  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->currentFrontPage());
  }
  // Null once the bar has closed or while another tool's bar is up.
  std::shared_ptr<KPLightWrapBottomBar> bar() const {
    return std::dynamic_pointer_cast<KPLightWrapBottomBar>(home()->homeToolBottomBar());
  }
  // Turns a fraction of the current layer into a point in the view and then in the window, where
  // touches are given. If the layer point cannot be converted, the view's origin is used.
  static plat::Point windowPoint(const plat::ui::View& over, double fx, double fy) {
    const auto inView =
        KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint({fx, fy}).value_or(
            plat::Point{});
    return over.convertPointToView(inView, nullptr);
  }
};

TEST_F(LightWrapHomeToolTest, PaintedModeAndSpreadAreAcceptedAsTheLawsPixelsInOneStepThatUndoesAndReopens) {
  presentCutOut();
  ASSERT_TRUE(home());
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto before = testsupport::pixelsOf(layer->image());
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  // Kept besides the pixels, since undo has to bring back both.
  const plat::Value attributesBefore = layer->attributes();
  const size_t steps = historySteps();
  home()->bottomStripLightWrap();
  settle(0.5);
  ASSERT_TRUE(bar());
  // Held here because the bar is gone after the accept, while the filter's prepared images are
  // still needed for the law.
  const auto filter = bar()->filter();
  ASSERT_EQ(oZAppData::getAppData()->currentFilter(), filter);
  screenshot("light_wrap_bar_normal");

  // Mask mode: paint over the left part of the subject.
  bar()->rightButton2Tapped();
  settle(0.5);
  ASSERT_TRUE(bar()->isInMaskMode());
  EXPECT_EQ(screen->rightButtonLabel(1)->text(), "Paint");
  const auto brush = std::dynamic_pointer_cast<KPSelectionView>(screen->scrollView()->targetView());
  // The brush becomes ready some time after mask mode opens, so the stroke waits for it.
  ASSERT_TRUE(brush && runUntil([&] { return brush->isReady(); }));
  // The stroke zigzags between 0.3 and 0.4 of the width and runs from 0.35 to 0.67 of the height:
  // about columns 12 to 16 and rows 10 to 20, well inside the disc.
  const int id = driver->touchDown(windowPoint(*brush, 0.3, 0.35));
  // Moves the driver's time on, so the stroke is spread over time and does not fall into a single
  // instant.
  driver->advance(0.03);
  for (int step = 1; step <= 8; ++step) {
    driver->touchMove(id, windowPoint(*brush, 0.3 + (step % 2) * 0.1, 0.35 + step * 0.04));
    driver->advance(0.03);
  }
  driver->touchUp(id);
  settle(0.5);
  screenshot("light_wrap_bar_mask_mode");
  ASSERT_TRUE(oZAppData::getAppData()->selectionTarget()) << "the painted selection";

  // Done with the mask: the bar's own buttons and panel come back.
  std::dynamic_pointer_cast<ViewController>(screen)->selectionToolbarAccept();
  settle(0.5);
  EXPECT_FALSE(bar()->isInMaskMode());
  ASSERT_TRUE(oZAppData::getAppData()->selectionTarget()) << "the painted selection stays";

  // The Blend tab tapped as a user would.
  const auto panel = bar()->settings();
  const auto tabs = panel->collectionView();
  const auto blendTab =
      tabs->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(KPLightWrapSettings::kBlend, 0));
  // The cell exists only if the tab is on show, and the tap below needs it.
  ASSERT_TRUE(blendTab);
  driver->tapView(*blendTab);
  settle(0.3);
  ASSERT_EQ(panel->currentCatagory(), KPLightWrapSettings::kBlend);
  // The mode is chosen through the strip's delegate, so its cell need not be visible.
  const auto strip = panel->blendModeCollectionView();
  strip->delegate()->collectionViewDidSelectItemAtIndexPath(*strip,
                                                            plat::ui::IndexPath::forItemInSection(0, 0));
  settle(0.2);
  EXPECT_EQ(store()->lightWrapBlendMode(), 0);
  panel->selectCategory(KPLightWrapSettings::kSpread);
  // A position of 0.06 along the slider comes out as thickness 6.
  colourtest::dragSlider(*panel, 0.06f);
  settle(0.5);
  EXPECT_NEAR(store()->lightWrapThickness(), 6.0f, 0.01f);

  // The pass as the accept runs it; then its prepared images give the law.
  bar()->homeToolToolbarAccept();
  settle();
  EXPECT_FALSE(home()->homeToolBottomBar());
  EXPECT_EQ(historySteps(), steps + 1) << "one step";
  ASSERT_TRUE(filter->lightWrapImage() && filter->ambienceImage());
  // The accepted run used the spread just set, so the images read below belong to the applied
  // result.
  EXPECT_FLOAT_EQ(filter->lastSize(), 6.0f);
  const auto band = testsupport::pixelsOf(filter->lightWrapImage());
  const auto ambience = testsupport::pixelsOf(filter->ambienceImage());
  // The pass weighs by the blurred selection and not by the stroke as painted, so the law must use
  // the same image.
  const auto selectionImage = filter->blurredSelectionImage();
  ASSERT_TRUE(selectionImage);
  const auto selection = testsupport::pixelsOf(selectionImage);
  const int sw = int(selectionImage->size().width), sh = int(selectionImage->size().height);
  std::vector<Rgba> want;
  for (int y = 0; y < kCutH; ++y)
    for (int x = 0; x < kCutW; ++x) {
      // One index serves the layer, the band and the ambience, all read at the layer's size; only
      // the selection is sampled by position.
      const size_t i = size_t(y * kCutW + x);
      const float s = alphaAt(selection, sw, sh, (x + 0.5f) / kCutW, (y + 0.5f) / kCutH);
      // Opacity 1 and ambience 0.2 are the settings in force, as this test changes only mode and
      // spread.
      want.push_back(homeLaw(0, 1.0f, 0.2f, before[i], band[i], ambience[i], s));
    }
  const auto applied = testsupport::pixelsOf(layer->image());
  EXPECT_LE(colourtest::offByMoreThanOne(applied, want), 0) << "the law's pixels";
  EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0) << "the wrap changed the layer";
  // Read before the undo, to compare with the session once it has been redone and opened again.
  const auto storedApplied = testsupport::storedPixelsOf(*layer);

  home()->undo();
  settle();
  EXPECT_EQ(testsupport::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), storedBefore)
      << "undo";
  EXPECT_EQ(oZAppData::getAppData()->getCurrentLayer()->attributes(), attributesBefore);
  // Puts the result back, so that the reopened session holds the applied pixels and not the undone
  // ones.
  home()->redo();
  settle();
  reopenLastSession();
  // Fetched anew, because the pointer taken at the start belongs to the session before the
  // reopening.
  const auto reopened = oZAppData::getAppData()->getCurrentLayer();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(testsupport::pixelsOf(reopened->image()), storedApplied) << "the reopened session";
}

TEST_F(LightWrapHomeToolTest, ClosingWritesNothingAndResetsTheGroup) {
  presentCutOut();
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  const size_t steps = historySteps();
  home()->bottomStripLightWrap();
  settle(0.5);
  ASSERT_TRUE(bar());
  // A value other than the default, so that the reset at the end can be seen.
  store()->setLightWrapOpacity(0.3f);
  bar()->showOriginal();
  EXPECT_FALSE(oZAppData::getAppData()->currentFilter()) << "Compare held";
  // Letting go of Compare must put back the same filter object, not a new one.
  bar()->showEdited();
  EXPECT_EQ(oZAppData::getAppData()->currentFilter(), bar()->filter());
  bar()->homeToolToolbarClose();
  settle();
  EXPECT_FALSE(home()->homeToolBottomBar());
  EXPECT_EQ(historySteps(), steps);
  EXPECT_EQ(testsupport::storedPixelsOf(*layer), storedBefore);
  EXPECT_FALSE(oZAppData::getAppData()->currentFilter());
  EXPECT_FLOAT_EQ(store()->lightWrapOpacity(), 1.0f) << "the group is reset with the bar";
}
