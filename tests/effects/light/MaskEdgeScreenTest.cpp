// The mask-edge light effects from end to end on the classic editor's Tools
// page over a written session: each of the four refused on an opaque layer
// and opened from its record on a cut-out, driven through its panel, applied
// as one undo step whose pixels and alpha are the CPU reference's; the
// session reopened shows the applied canvas, and a second opening starts
// from the defaults. Screenshots of the panels and results along the way.

#include <cmath>

#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "document/KPActionHistory.h"
#include "effects/light/KPContourGlowSettings.h"
#include "effects/light/KPEdgeContourFilter.h"
#include "effects/light/KPElectricSparkFilter.h"
#include "effects/light/KPInnerGlowFilter.h"
#include "effects/light/KPMaskEdgeTools.h"
#include "effects/light/KPOutlineFilter.h"
#include "effects/light/MaskEdgeFixture.h"
#include "effects/stylise/KPColorSliderSettings.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/MenuItem.h"
#include "support/MaskEdgeReference.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSlider.h"

// Named, so that the helpers and using-directives here stay out of the
// other test files compiled in the same unit.
namespace maskedgescreentest {

namespace {

using colourtest::Rgba;
using colourtest::store;
using namespace maskedgetest;

constexpr int kLayerWidth = 48;
constexpr int kLayerHeight = 36;

// A soft-edged ellipse cut out of a colourful photo.
Rgba cutOutPixel(int x, int y) {
  const double dx = (x + 0.5 - 24) / 17.0, dy = (y + 0.5 - 18) / 12.0;
  const double alpha = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 5.0, 0.0, 1.0);
  return {uint8_t(30 + 4 * x), uint8_t(210 - 3 * y), uint8_t(60 + 2 * x + y),
          uint8_t(std::lround(alpha * 255))};
}

size_t undoSteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

template <class Filter>
std::shared_ptr<Filter> currentPass() {
  return std::dynamic_pointer_cast<Filter>(oZAppData::getAppData()->currentFilter());
}

template <class Filter>
Filter& currentFilter() {
  return *currentPass<Filter>();
}

}  // namespace

class MaskEdgeScreenTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPMaskEdgeTools::install();
  }

  // A blue background, an opaque photo, and the cut-out on top (current).
  void presentMaskSession() {
    presentToolsSession(
        {{layertest::paintedImage(20, 16,
                                  [](int x, int y) {
                                    return Rgba{uint8_t(200 - 5 * x), uint8_t(40 + 6 * y), 90, 255};
                                  }),
          classictest::placement(0.4, 0.3)},
         {layertest::paintedImage(kLayerWidth, kLayerHeight, cutOutPixel),
          classictest::placement(0.7, 0.1)}});
  }
  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown && shown->label() ? shown->label()->text() : "";
  }

  // The record of that name started; a failure when the page has none.
  bool startRecord(const std::string& name) {
    for (const auto& category : page()->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) return startTool(name);
    ADD_FAILURE() << name << " has no record on the Tools page";
    return false;
  }

  // A tap, then a drag of `steps` moves, at fractions of the ramp bar.
  void tapBar(KPContourGlowSettings& settings, double at) {
    const auto bar = settings.gradientPreview();
    const plat::Point point = bar->convertPointToView({at * bar->bounds().size.width, 4}, nullptr);
    driver->touchUp(driver->touchDown(point));
    settle(0.05);
  }
  void dragBar(KPContourGlowSettings& settings, double from, double to, int steps = 12) {
    const auto bar = settings.gradientPreview();
    const double width = bar->bounds().size.width;
    const plat::Point start = bar->convertPointToView({from * width, 4}, nullptr);
    const plat::Point end = bar->convertPointToView({to * width, 4}, nullptr);
    const int id = driver->touchDown(start);
    for (int step = 1; step <= steps; ++step)
      driver->touchMove(id, {start.x + (end.x - start.x) * step / steps, start.y});
    driver->touchUp(id);
    settle(0.05);
  }

  // The ramp editor driven as a user would: two stops added by taps, one
  // dragged past the other, one recoloured, one deleted from its menu; then
  // every slider tab moved.
  void driveContourGlowPanel(const std::string& prefix, const KPContourGlowGroup& group) {
    const auto settings = panel<KPContourGlowSettings>();
    ASSERT_TRUE(settings);
    const auto positions = [&] { return *group.positions(*store()); };
    settings->selectCategory(KPContourGlowSettings::kGradient);
    tapBar(*settings, 0.3);
    tapBar(*settings, 0.7);
    ASSERT_EQ(positions().size(), 2u) << "two stops added";
    dragBar(*settings, 0.3, 0.85);
    ASSERT_EQ(positions().size(), 2u);
    EXPECT_NEAR(positions()[1], 0.85, 0.02) << "the dragged stop passed the other";
    const double width = settings->gradientPreview()->bounds().size.width;
    settings->editColorForPoint({positions()[1] * width, -8});
    settings->colorPickerColorChanged(oZRGBAColor{{250, 240, 30, 255}});
    settle(0.2);
    screenshot(prefix + "_ramp_selected_stop_picker");
    EXPECT_FLOAT_EQ((*group.colors(*store()))[8], 250 / 255.0f) << "the dragged stop recoloured";
    settings->colorPickerClosed();
    settle(0.3);
    settings->showContextMenuAtPoint({positions()[0] * width, 4});
    settle(0.2);
    screenshot(prefix + "_stop_menu");
    auto& menu = plat::ui::MenuController::sharedMenuController();
    ASSERT_EQ(menu.menuItems().size(), 2u);
    menu.menuItems()[1].action();
    menu.hideMenu();
    settle(0.5);
    ASSERT_EQ(positions().size(), 1u) << "one stop deleted";
    const std::vector<float> values{0, 0.3f, 0.2f, 0.25f, 0.03f, 0.6f};
    for (int64_t tab = 1; tab <= 5; ++tab) {
      settings->selectCategory(tab);
      colourtest::dragSlider(*settings, values[size_t(tab)]);
    }
    screenshot(prefix + "_slider_tab");
  }
};

TEST_F(MaskEdgeScreenTest, EachEffectIsRefusedOnAnOpaqueLayerAndAppliesItsReferenceOnACutOut) {
  presentMaskSession();
  ASSERT_TRUE(page());
  struct Tool {
    std::string name;
    std::string slug;
    std::function<void()> drive;
    std::function<Twin()> twin;
  };
  const std::vector<Tool> tools{
      {"Mask Contour", "contour",
       [this] { driveContourGlowPanel("mask_edge_contour", KPContourGlowGroup::edgeContour()); },
       [] { return contourGlowTwin(currentFilter<KPContourGlowFilter>(), false); }},
      {"Inner Glow", "glow",
       [this] { driveContourGlowPanel("mask_edge_glow", KPContourGlowGroup::innerGlow()); },
       [] { return contourGlowTwin(currentFilter<KPContourGlowFilter>(), true); }},
      {"Mask Outline", "outline",
       [this] {
         const auto outline = panel<KPColorSliderSettings>();
         ASSERT_TRUE(outline);
         colourtest::dragSlider(*outline, 0.6f);
         outline->color();
         outline->colorPickerColorChanged(oZRGBAColor{{250, 120, 20, 255}});
         settle(0.2);
         screenshot("mask_edge_outline_colour_button");
         outline->colorPickerClosed();
         outline->selectCategory(1);
         colourtest::dragSlider(*outline, 0.5f);
         EXPECT_FLOAT_EQ(store()->outlineThickness(), 60);
       },
       [] { return outlineTwin(currentFilter<KPOutlineFilter>()); }},
      {"Electric Spark", "spark",
       [this] {
         const auto spark = panel<KPColorSliderSettings>();
         ASSERT_TRUE(spark);
         spark->selectCategory(1);
         colourtest::dragSlider(*spark, 0.8f);
         spark->selectCategory(2);
         colourtest::dragSlider(*spark, 0.75f);
         spark->selectCategory(7);
         colourtest::dragSlider(*spark, 0.3f);
         screenshot("mask_edge_spark_slider_tab");
       },
       [] { return sparkTwin(currentFilter<KPElectricSparkFilter>()); }},
  };
  auto& stack = oZAppData::getAppData()->layerStack();
  std::vector<Rgba> storedBeforeLast;
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    stack.setCurrentLayerIndex(1);
    EXPECT_FALSE(startRecord(tool.name)) << "refused on the opaque photo";
    EXPECT_EQ(toast(), "Current layer has no mask");
    settle();
    stack.setCurrentLayerIndex(2);
    const auto layer = top();
    ASSERT_TRUE(layer);
    const auto before = testsupport::pixelsOf(layer->image());
    storedBeforeLast = testsupport::storedPixelsOf(*layer);
    const size_t steps = undoSteps();
    ASSERT_TRUE(startRecord(tool.name));
    tool.drive();
    settle(0.2);
    const Twin twin = tool.twin();
    apply();
    ASSERT_FALSE(page()->isRunning());
    EXPECT_EQ(undoSteps(), steps + 1) << "one undo step";
    std::vector<Rgba> want(before.size());
    for (size_t i = 0; i < before.size(); ++i) want[i] = ref::toBytes(twin(ref::fromBytes(before[i]), i));
    const auto applied = testsupport::pixelsOf(layer->image());
    EXPECT_EQ(colourtest::offByMoreThanOne(applied, want), 0) << "the reference's pixels and alpha";
    EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0) << "the effect changed the layer";
    screenshot("mask_edge_" + tool.slug + "_applied_on_cut_out");
  }

  ASSERT_TRUE(startRecord("Inner Glow"));
  EXPECT_TRUE(store()->innerGlowPositions()->empty()) << "a second opening starts from the defaults";
  EXPECT_EQ(*store()->innerGlowColors(), (std::vector<float>{0, 1, 1, 1, 1, 0, 1, 1}));
  EXPECT_FLOAT_EQ(store()->innerGlowFade(), 0.8f);
  screenshot("mask_edge_glow_second_opening_defaults");
  page()->toolbarCancel();
  settle();

  // The session keeps the layer's colour as a JPEG and its alpha losslessly;
  // the reopened layer is exactly what its files hold.
  const auto stored = testsupport::storedPixelsOf(*top());
  application.reset();
  reopenLastSession();
  showToolsPage();
  const auto reopened = top();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(testsupport::pixelsOf(reopened->image()), stored) << "the applied layer after the reopen";
  page()->undo();
  settle();
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBeforeLast)
      << "the last effect undone after the reopen";
  page()->redo();
  settle();
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), stored) << "and redone";
  ASSERT_TRUE(startRecord("Mask Contour")) << "the effects open on the reopened cut-out";
  page()->toolbarCancel();
  settle();
}

}  // namespace maskedgescreentest
