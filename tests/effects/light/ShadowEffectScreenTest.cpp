// The long and radial shadows through the Tools page: refused on a layer
// without a mask, their views and panels as a user drives them, and the
// applied layer against the C++ twin of both passes.

#include <cmath>
#include <cstring>

#include "classic/LayerPanelFixture.h"
#include "classic/ViewController.h"
#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/light/KPLongShadowSettings.h"
#include "effects/light/KPLongShadowView.h"
#include "effects/light/KPRadialShadowFilter.h"
#include "effects/light/KPRadialShadowSettings.h"
#include "effects/light/KPRadialShadowView.h"
#include "effects/light/KPShadowTools.h"
#include "effects/light/ShadowEffectFixture.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "gpu/KPDataUIInterface.h"
#include "support/ShadowEffectReference.h"
#include "uikit/KPGradient.h"
#include "uikit/oZSegmentedControl.h"

// Named, so that the helpers and using-directives here stay out of the
// other test files compiled in the same unit.
namespace shadoweffectscreentest {

namespace {

using namespace shadowtest;

}  // namespace

// Drives the tools by touches and panel calls on a phone screen. A test presents the session,
// starts a tool by its name, changes its values, notes what was published, and only then applies
// and compares the layer with the twin.
class ShadowEffectScreenTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPShadowTools::install();
  }

  // Layer 0 is opaque grey and so has no mask; layer 1 is the soft disc. Tests that choose no
  // layer themselves work on the disc. The base size equals the layers' 48 x 32.
  void presentShadowSession() {
    presentSession(kPhone, plat::InterfaceIdiom::Phone, [] {
      addWrittenLayer(layertest::paintedImage(kW, kH,
                                              [](int, int) {
                                                return layertest::Rgba{90, 90, 90, 255};
                                              }),
                      oZBlendInfoMakeDefault());
      addWrittenLayer(layertest::paintedImage(kW, kH, softDisc), oZBlendInfoMakeDefault());
      layers().updateBaseSize({kW, kH});
    });
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }
  // Null while another page is in front. The helpers below, apart from `startTool`, use it
  // unchecked, so the Tools page must be showing.
  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  // False has several causes: no Tools page, no feature of that name, or a tool that was opened
  // but is not running. A test of a refusal therefore has to check the toast as well.
  bool startTool(const std::string& name) {
    const auto tools = page();
    if (!tools) return false;
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          return tools->isRunning();
        }
    return false;
  }
  // Presses accept until the tool closes, since it may still be running after one press. The limit
  // of 20 rounds keeps a tool that stays open from hanging the test.
  void apply() {
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarAccept();
      settle(0.1);
    }
    settle();
  }
  // Touches are given in window coordinates, while the tool views report their points in their
  // own.
  plat::Point inWindow(plat::Point p) const { return page()->toolView()->convertPointToView(p, nullptr); }
  // `dx` and `dy` are the whole movement. Each move is reckoned from the start, so rounding does
  // not add up: 30 over 8 steps advances 3.75 at a time.
  void drag(plat::Point from, double dx, double dy, int steps = 8) {
    const int id = driver->touchDown(from);
    for (int i = 1; i <= steps; ++i)
      driver->touchMove(id, {from.x + dx * i / steps, from.y + dy * i / steps});
    driver->touchUp(id);
    settle(0.1);
  }
  // The applied layer against the twin: helper and main pass on the layer's pixels.
  void expectApplied(const std::vector<shadowref::Bytes>& before, const shadowref::Direction& direction,
                     float length, float opacity, const KPGradient& gradient) {
    // The lengths and the step count come from the filter's own functions, so this checks the
    // pixels and not those laws, which the pass tests pin down with numbers. `true` asks for the
    // step count of a final render, and the empty last argument means nothing is erased.
    const shadowref::Image source{kW, kH, before};
    const auto helper =
        shadowref::helper(source, direction, KPShadowEffectFilter::helperLengthPixels(length) / kW);
    const auto twin = shadowref::mainPass(
        source, helper, rampOf(gradient), direction,
        {KPShadowEffectFilter::mainLength(length), opacity, KPShadowEffectFilter::steps(length, true)}, {});
    const auto applied = testsupport::pixelsOf(layers().getCurrentLayer()->image());
    const std::vector<shadowref::Bytes> drawn(applied.begin(), applied.end());
    // The helper here is the twin's too, not one read back from the GPU, so differences of both
    // passes can add up. The allowance is wider for it: 1536 / 30 gives 51 pixels.
    EXPECT_LE(pixelsApart(drawn, twin.pixels), kW * kH / 30) << "the twin's pixels";
    EXPECT_GT(pixelsApart(drawn, before), 40) << "the shadow was applied";
  }
};

TEST_F(ShadowEffectScreenTest, ALayerWithoutAMaskIsRefused) {
  presentShadowSession();
  // The grey layer has alpha 255 everywhere, which counts as having no mask. The disc after it
  // shows that the refusal depends on the layer.
  layers().setCurrentLayerIndex(0);
  EXPECT_FALSE(startTool("Long Shadow"));
  EXPECT_EQ(shownToast(), "Current layer has no mask");
  layers().setCurrentLayerIndex(1);
  EXPECT_TRUE(startTool("Radial Shadow"));
  apply();
}

// The arrow is dragged by the finger's movement from anywhere; "Fill" sets
// the opacity; the applied layer is the twin's for the published values.
TEST_F(ShadowEffectScreenTest, TheLongShadowAppliesItsTwinForTheDraggedArrow) {
  presentShadowSession();
  // Read before the tool opens, because the twin starts from the pixels without a shadow.
  const auto before = testsupport::pixelsOf(layers().getCurrentLayer()->image());
  ASSERT_TRUE(startTool("Long Shadow"));
  const auto view = std::dynamic_pointer_cast<KPLongShadowView>(page()->toolView());
  ASSERT_TRUE(view);
  // The published angle is in turns, so 0.16 is a little under a sixth of a circle.
  const auto start = view->published();
  EXPECT_NEAR(start.length, 0.3f, 1e-4);
  EXPECT_NEAR(start.angle, 0.16f, 1e-4);
  const plat::Point tip = view->directionPoint();
  // The touch begins 60 left of the tip and 50 below it. A tip that jumped to the finger would end
  // at (-30, +75) from its old place, while one that follows the movement ends at (+30, +25).
  drag(inWindow({tip.x - 60, tip.y + 50}), 30, 25);
  EXPECT_NEAR(view->directionPoint().x, tip.x + 30, 0.5) << "the tip follows the movement, not the finger";
  EXPECT_NEAR(view->directionPoint().y, tip.y + 25, 0.5);
  screenshot("long_shadow_arrow");
  const auto panel = std::dynamic_pointer_cast<KPLongShadowSettings>(page()->toolSettings());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->gradientView()->alpha(), 1);
  // Compares the pointers: the panel holds the store's own gradient and not a copy, so an edit
  // reaches the filter without being written back.
  EXPECT_EQ(panel->gradientView()->gradient(), colourtest::store()->longShadowGradient())
      << "edited in place";
  screenshot("long_shadow_gradient_tab");
  panel->selectCategory(KPLongShadowSettings::kFill);
  colourtest::dragSlider(*panel, 0.8f);
  settle(0.2);
  screenshot("long_shadow_fill_tab");
  // Values and gradient are taken while the tool is open. Releasing the view resets values in the
  // store, as the end of this test shows, so reading them after `apply` could give the defaults.
  const auto values = view->published();
  shadowref::Direction direction;
  // The same law as in the filter's block: turns to radians, plus half a turn.
  direction.angle = 2 * kPi * values.angle + kPi;
  const auto gradient = colourtest::store()->longShadowGradient()->copy();
  apply();
  expectApplied({before.begin(), before.end()}, direction, values.length, 0.8f, *gradient);
  // 0.5 differs from the default of 1, so the reset can be seen. The view is made and dropped
  // within one statement, with no tool running.
  colourtest::store()->setLongShadowOpacity(0.5f);
  plat::ui::View::make<KPLongShadowView>(plat::Rect{0, 0, 100, 100}).reset();
  EXPECT_FLOAT_EQ(colourtest::store()->longShadowOpacity(), 1.0f) << "releasing a view resets the group";
}

// The centre moves by the finger's movement; "Outward" renders at once with
// direction -1; the applied layer is the twin's.
TEST_F(ShadowEffectScreenTest, TheRadialShadowMovesItsCentreAndRendersOutwardAtOnce) {
  presentShadowSession();
  const auto before = testsupport::pixelsOf(layers().getCurrentLayer()->image());
  ASSERT_TRUE(startTool("Radial Shadow"));
  const auto view = std::dynamic_pointer_cast<KPRadialShadowView>(page()->toolView());
  ASSERT_TRUE(view);
  EXPECT_EQ(colourtest::store()->radialShadowCenter(), (plat::Point{0.5, 0.8}));
  const plat::Point centre = view->centerInView();
  // The touch begins 40 right of the centre and 60 above it, so a centre that jumped to the finger
  // would end at (-10, -90) and not at (-50, -30).
  drag(inWindow({centre.x + 40, centre.y - 60}), -50, -30);
  const plat::Point moved = view->centerInView();
  EXPECT_NEAR(moved.x, centre.x - 50, 0.5);
  EXPECT_NEAR(moved.y, centre.y - 30, 0.5);
  screenshot("radial_shadow_centre");
  const auto panel = std::dynamic_pointer_cast<KPRadialShadowSettings>(page()->toolSettings());
  ASSERT_TRUE(panel);
  screenshot("radial_shadow_gradient_tab");
  panel->selectCategory(KPRadialShadowSettings::kLength);
  // This 0.4 is the length handed to the twin at the end. The "Fill" tab is only opened for its
  // screenshot, so the opacity stays 1.
  colourtest::dragSlider(*panel, 0.4f);
  screenshot("radial_shadow_length_tab");
  panel->selectCategory(KPRadialShadowSettings::kFill);
  screenshot("radial_shadow_fill_tab");
  panel->selectCategory(KPRadialShadowSettings::kType);
  EXPECT_EQ(panel->typeSegment()->alpha(), 1);
  // Setting the index only moves the control; the panel's handler is then called directly in place
  // of a tap. Index 1 is "Outward".
  panel->typeSegment()->setSelectedSegmentIndex(1);
  panel->segmentControlSegmentSelected(*panel->typeSegment(), 1);
  settle(0.1);
  screenshot("radial_shadow_type_tab");
  EXPECT_TRUE(colourtest::store()->radialShadowSpreadOut());
  // The block must be read before `apply`, while the tool's filter is still the current one.
  const auto pass = std::dynamic_pointer_cast<KPRadialShadowFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  const auto bytes = pass->blockBytes();
  // The size is checked first so that the copy below cannot read past the bytes if the block's
  // layout changes.
  ASSERT_EQ(bytes.size(), sizeof(KPRadialShadowUniforms));
  KPRadialShadowUniforms block{};
  std::memcpy(&block, bytes.data(), sizeof block);
  EXPECT_FLOAT_EQ(block.direction, -1.0f) << "Outward drawn at once";
  // Dragging takes 40 steps, so more than that shows that the change of type was rendered as a
  // final one.
  EXPECT_GT(block.steps, 40) << "a final change";
  // Noted before `apply` for the twin, as fractions of the image, with -1 for outward.
  const plat::Point c = colourtest::store()->radialShadowCenter();
  const shadowref::Direction direction{true, 0, {float(c.x), float(c.y)}, -1};
  const auto gradient = colourtest::store()->radialShadowGradient()->copy();
  apply();
  expectApplied({before.begin(), before.end()}, direction, 0.4f, 1, *gradient);
}

}  // namespace shadoweffectscreentest
