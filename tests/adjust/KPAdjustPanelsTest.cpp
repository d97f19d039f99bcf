// The slider panels and the solid colour panel of the adjustment layers.

#include <gtest/gtest.h>

#include "adjust/KPAdjustColorSettings.h"
#include "adjust/KPAdjustGrainSettings.h"
#include "adjust/KPAdjustVignetteSettings.h"
#include "adjust/KPLayerAdjustColor.h"
#include "adjust/KPLayerAdjustGrain.h"
#include "adjust/KPLayerAdjustVignette.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/FeatureScreenTest.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

using testsupport::RecordingSettingsHost;

// Drives one panel at a time, mostly by calling its slider, collection view and picker callbacks
// directly instead of sending touches. A test gets its adjustment from currentAdjustment, hands it
// to showPanel, then checks both the adjustment's fields and the messages recorded by the host.
class AdjustPanelsTest : public FeatureScreenTest {
 protected:
  // An adjustment layer of the kind, current in the stack.
  std::shared_ptr<KPLayerAdjust> currentAdjustment(uint64_t type) {
    auto layer = KPLayer::initWithAdjustmentTypeBaseSize(type, {64, 64});
    oZAppData::getAppData()->getLayerStack()->addLayer(layer);
    // The index is fixed at 0, not taken from addLayer, so this helper counts on the new layer
    // being the first in the stack.
    oZAppData::getAppData()->getLayerStack()->setCurrentLayerIndex(0);
    return layer->getAdjustment();
  }

  template <class Panel>
  std::shared_ptr<Panel> showPanel(const std::shared_ptr<KPLayerAdjust>& adjust) {
    auto panel = plat::ui::ViewController::make<Panel>();
    // The host and the adjustment are handed over before view() is first called, so whatever the
    // panel sets up for its view can already read them.
    panel->setDelegate(host);
    panel->setAdjust(adjust);
    auto view = panel->view();
    const double height = view->frame().size.height;
    // The panel keeps its own height and is moved to the bottom edge of the screen, stretched to
    // the phone's width.
    view->setFrame({0, screen->view()->bounds().size.height - height, kPhone.width, height});
    screen->view()->addSubview(view);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    return panel;
  }

  oZFeatureSettingsStore& store() { return *oZAppData::getAppData()->featureSettings(); }

  void selectCategory(KPToolSettings& panel, int64_t index) {
    panel.collectionViewDidSelectItemAtIndexPath(*panel.collectionView(),
                                                 plat::ui::IndexPath::forItemInSection(index, 0));
  }

  // Keeps each message as text such as "changing:0": the message, then the final flag as it stood
  // at that moment.
  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

}  // namespace

TEST_F(AdjustPanelsTest, TheVignettePanelOpensOnSizeAndSwitchingWritesNothing) {
  const auto adjust = currentAdjustment(14);
  auto panel = showPanel<KPAdjustVignetteSettings>(adjust);
  EXPECT_EQ(panel->getSettingNames(), (std::vector<std::string>{"Size", "Fade", "Brightness"}));
  EXPECT_EQ(panel->adjust(), adjust);
  auto slider = panel->sliderView();
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  screenshot("adjust_vignette_panel");
  selectCategory(*panel, 2);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  // Choosing the category that is already current must be as harmless as changing to another one.
  selectCategory(*panel, 2);
  selectCategory(*panel, 1);
  EXPECT_FLOAT_EQ(slider->value(), 0.7f);
  // Each switch moves the slider from code. If that counted as a drag, merely looking at a
  // category would edit the layer, so the host must have heard nothing and the record must still
  // equal that of a fresh object.
  EXPECT_TRUE(host->calls.empty());
  EXPECT_EQ(adjust->getParams(), KPLayerAdjust::createAdjustObjectForType(14)->getParams());
}

TEST_F(AdjustPanelsTest, DragsWriteTheLiveObjectWithTheFinalFlag) {
  const auto adjust = std::dynamic_pointer_cast<KPLayerAdjustVignette>(currentAdjustment(14));
  auto panel = showPanel<KPAdjustVignetteSettings>(adjust);
  auto slider = panel->sliderView();
  selectCategory(*panel, 1);
  panel->sliderValueWillChange(*slider);
  slider->setValue(0.3f);
  panel->sliderValueChanging(*slider, 0.3f);
  // The field is a double fed from a float slider, so the expected value is the widened 0.3f; the
  // literal 0.3 differs from it by about 1e-8 and would fail.
  EXPECT_DOUBLE_EQ(adjust->fadeRadius, double(0.3f));
  slider->setValue(1);
  panel->sliderValueChanging(*slider, 1);
  // sliderCancelled carries no value, so the panel has to read 0.6 from the slider; the last
  // changing message had carried 1.
  slider->setValue(0.6f);
  // A cancelled drag stays where it stopped and is final.
  panel->sliderCancelled(*slider);
  EXPECT_DOUBLE_EQ(adjust->fadeRadius, double(0.6f));
  slider->setValue(0);
  panel->sliderValueChanged(*slider, 0);
  EXPECT_DOUBLE_EQ(adjust->fadeRadius, 0);
  // Both moves are provisional, while the cancel and the release each arrive as a final change.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changing:0", "changed:1", "changed:1"}));
  EXPECT_DOUBLE_EQ(adjust->scale, 0.5);
}

// Only the release is sent, with no move before it, so that message alone has to write the
// strength.
TEST_F(AdjustPanelsTest, TheGrainPanelLeavesTheDensity) {
  const auto adjust = std::dynamic_pointer_cast<KPLayerAdjustGrain>(currentAdjustment(13));
  auto panel = showPanel<KPAdjustGrainSettings>(adjust);
  auto slider = panel->sliderView();
  slider->setValue(1);
  panel->sliderValueChanged(*slider, 1);
  EXPECT_DOUBLE_EQ(adjust->strength, 1);
  EXPECT_DOUBLE_EQ(adjust->density, 1);
}

TEST_F(AdjustPanelsTest, TheColourPanelOpensThePickerOnTheColourAndTakesItsColours) {
  const auto adjust = std::dynamic_pointer_cast<KPLayerAdjustColor>(currentAdjustment(15));
  auto panel = showPanel<KPAdjustColorSettings>(adjust);
  EXPECT_EQ(panel->getSettingNames(), (std::vector<std::string>{"Solid Color"}));
  // The slider still exists in this panel and is merely made transparent, so code that asks for
  // sliderView() gets a view.
  EXPECT_EQ(panel->sliderView()->alpha(), 0);
  EXPECT_EQ(panel->colorButton()->backgroundColor(), (plat::graphics::Color{0, 1, 1, 1}));
  driver->tapView(*panel->colorButton());
  const auto picker = panel->colorPicker();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->view()->superview());
  driver->advance(0.3);
  screenshot("adjust_colour_panel_picker");
  // A second tap while it is open changes nothing.
  driver->tapView(*panel->colorButton());
  EXPECT_EQ(panel->colorPicker(), picker);

  // Cleared by hand first, so that the zeros in the host's messages show that the panel left the
  // flag alone.
  store().setFinalChange(false);
  // Bytes become fractions of 255, so 51 gives 0.2. The picker's alpha is dropped: the button is
  // opaque further down although the colour sent there has alpha 0.
  panel->colorPickerColorChanging(oZRGBAColor{{255, 51, 0, 7}});
  EXPECT_DOUBLE_EQ(adjust->red, 1);
  EXPECT_DOUBLE_EQ(adjust->green, 0.2);
  EXPECT_DOUBLE_EQ(adjust->blue, 0);
  panel->colorPickerColorChanged(oZRGBAColor{{0, 0, 255, 0}});
  EXPECT_DOUBLE_EQ(adjust->blue, 1);
  EXPECT_EQ(panel->colorButton()->backgroundColor(), (plat::graphics::Color{0, 0, 1, 1}));
  // The panel never sets the final flag; the message says whether it is settled.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:0"}));

  // The panel lets go of the picker at once, but its view may stay on screen for the closing
  // animation, hence the wait before the superview is checked through the test's own pointer.
  panel->colorPickerClosed();
  EXPECT_FALSE(panel->colorPicker());
  driver->advance(0.3);
  EXPECT_FALSE(picker->view()->superview());
}
