/*
 * Lays out the shared controls on one panel, puts each in a telling state, and takes a single
 * picture with one slider held mid-drag. The picture is saved as a PNG for a person to look at,
 * and a second capture in memory is checked at a few chosen pixels. Those pixels are worked out
 * from the frames given to the controls, so moving a control means moving its checks too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "ControlPanelFixture.h"
#include "core/oZUtility.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPAngleSelector.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/KPEditToolCell.h"
#include "uikit/KPInputSelector.h"
#include "uikit/KPInputSelectorCell.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZBrushSizeDisplayView.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"
#include "uikit/oZTriSliderView.h"
#include "uikit/oZVSlider.h"

using plat::Point;
using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

class ControlPanelScreenshotTest : public ControlPanelTest {
 protected:
  // Where the pictures go: VORANDEL_UIKIT_PNG_DIR when set (to look at
  // them), else the test's own folder.
  std::filesystem::path pngPath(const std::string& name) const {
    // An empty variable counts as not set, so the picture then goes to the test's own folder.
    const char* folder = std::getenv("VORANDEL_UIKIT_PNG_DIR");
    return (folder && *folder ? std::filesystem::path(folder) : temp.path()) / (name + ".png");
  }

  // Places a 60-point cell at height 400 with a template icon and a caption, and returns it so the
  // test can set its state. The cells differ only in type, x, icon and caption.
  template <class Cell>
  std::shared_ptr<Cell> stripCell(HeadlessDriver& driver, double x, const char* icon, const char* caption) {
    auto cell = place(driver, View::make<Cell>(Rect{x, 400, 60, 60}));
    // Asking for the value of a missing image throws, so a wrong icon name ends the test here.
    cell->imageView()->setImage(oZUtility::imageNamed(icon).value());
    cell->imageView()->setTemplate(true);
    cell->label()->setText(caption);
    return cell;
  }

  // The panel's own colour shows at the point (an empty corner holds it).
  static bool isBackground(const plat::graphics::Image& shot, Point point) {
    // Nothing may be placed over 1000, 500, or the comparison loses its reference. Fractions of a
    // point are cut off before the pixel is read.
    return shot.pixelAt(int(point.x), int(point.y)) == shot.pixelAt(1000, 500);
  }
};

}  // namespace

TEST_F(ControlPanelScreenshotTest, PanelWithEveryControlInItsMainStates) {
  HeadlessDriver driver;
  showPanel(driver);

  auto dragged = place(driver, View::make<oZSlider>(Rect{40, 80, 300, 40}));
  dragged->setMinValueMaxScaleBias(0, 1, 200, -0.5f);
  dragged->setValue(0.3f);
  auto snapped = place(driver, View::make<oZSlider>(Rect{40, 160, 300, 40}));
  snapped->setMinValueMaxScaleBias(0, 1, 100, 0);
  snapped->setValue(0.45f);
  snapped->setSnapAt(0.5f);
  snapped->setKnobType(1);
  auto upright = place(driver, View::make<oZVSlider>(Rect{400, 60, 40, 260}));
  upright->setMinValueMaxScaleBias(0, 1, 100, 0);
  upright->setValue(0.75f);
  upright->setKnobType(3);

  auto levels = place(driver, View::make<oZTriSliderView>(Rect{480, 80, 300, 50}));
  levels->setLeftSliderValue(0.1f);
  levels->setRightSliderValue(0.8f);
  levels->setMiddleSliderValue(0.3f);
  auto range = place(driver, View::make<oZTriSliderView>(Rect{480, 150, 300, 50}));
  range->setHideMiddleSlider(true);
  range->setRightSliderValue(0.6f);

  // Two dials of the same size, one left at 0 and one turned by 20 degrees, so their pointers can
  // be compared at the same spot. The angle is given in radians.
  auto level = place(driver, View::make<KPAngleSelector>(Rect{40, 240, 300, 60}));
  auto turned = place(driver, View::make<KPAngleSelector>(Rect{40, 310, 300, 60}));
  turned->setAngle(20 * std::numbers::pi / 180);
  turned->setNeedsDisplay();

  auto segments = place(driver, View::make<oZSegmentedControl>(
                                    std::vector<oZSegmentedControl::Item>{"Add", "Subtract", "Intersect"},
                                    Rect{480, 230, 240, 32}, false));
  segments->setSelectedSegmentIndex(1);
  auto on = place(driver, View::make<oZCheckButtonView>(Rect{480, 290, 160, 32}));
  on->setCheckButtonNameCallbackHandler("Invert", {}, nullptr);
  on->setChecked(true);
  auto off = place(driver, View::make<oZCheckButtonView>(Rect{660, 290, 160, 32}));
  off->setCheckButtonNameCallbackHandler("Feather", {}, nullptr);

  auto selected = stripCell<KPBottomStripCell>(driver, 40, "inputPhotos", "Selected");
  selected->setSelected(true);
  auto expanded = stripCell<KPEditToolCell>(driver, 110, "inputMaskLib", "Expanded");
  expanded->setSelected(true);
  expanded->setExpandedCell(true);
  auto reset = stripCell<KPBottomStripCell>(driver, 180, "inputTypeColors", "Reset");
  reset->setSelected(true);
  reset->showResetView(true);
  auto source = stripCell<KPInputSelectorCell>(driver, 250, "inputSessions", "Source");
  source->setSelected(true);
  source->setOrientation(3);

  // The preview takes its size and smoothness from callbacks, so constants stand in for a brush.
  auto preview = place(driver, View::make<oZBrushSizeDisplayView>(Rect{400, 380, 100, 100}));
  preview->setGetBrushSize([] { return 80.0f; });
  preview->setGetSmoothness([] { return 0.5f; });
  auto blur = place(driver, View::make<YBBlurButton>(Rect{540, 400, 44, 44}));
  blur->setImageForState(oZUtility::imageNamed("catagoryReset"), plat::ui::ControlStateNormal);

  auto selector = plat::ui::ViewController::make<KPInputSelector>();
  selector->setInputTypes(63);
  selector->setShowCancelButton(true);
  // The selector becomes a child controller before its view is added, and the panel gets time to
  // lay out before an entry is selected.
  panel->addChildViewController(selector);
  selector->view()->setFrame({0, 680, 1024, 70});
  panel->view()->addSubview(selector->view());
  driver.advance(0.1);
  selector->selectIndex(4);

  // Snap the second slider and let it go; hold the first one mid-drag.
  const Point snapStart = ControlPanelTest::on(*snapped, {15 + 270 * 0.45, 20.5});
  // The knob travels 270 of the 300 points, with 15 left at each end, so the value 0.45 sits at 15
  // + 270 * 0.45 = 136.5.
  const int snapFinger = driver.touchDown(snapStart);
  // Twelve points add 12 / 270 = 0.044, which takes the value to about 0.494. That is close enough
  // to the snap value for the slider to settle on exactly 0.5.
  driver.touchMove(snapFinger, shifted(snapStart, 12, 0));
  driver.touchUp(snapFinger);
  ASSERT_EQ(snapped->value(), 0.5f);
  const Point dragStart = ControlPanelTest::on(*dragged, {15 + 270 * 0.3, 20.5});
  const int finger = driver.touchDown(dragStart);
  // The finger stays down through both captures, because the value bubble shows only while the
  // knob is held.
  driver.touchMove(finger, shifted(dragStart, 55.2, 0));
  driver.advance(0.5);

  ASSERT_TRUE(driver.screenshotToPng(pngPath("uikit-controls-panel")));
  // The clock does not move between the two captures, so the pixels checked belong to the same
  // state as the saved picture.
  const auto shot = driver.screenshot();
  // The label shows the scaled value and not the raw one: a bias of -0.5 puts its zero at the
  // middle of the slider, where the drag ends.
  EXPECT_EQ(dragged->valueLabel()->text(), "0.0");
  // The bubble shows above the dragged knob; the released one has none.
  const Rect knob = dragged->thumbView()->convertRectToView(dragged->thumbView()->bounds(), nullptr);
  EXPECT_FALSE(isBackground(shot, {knob.midX(), knob.minY() - 25}));
  const Rect snappedKnob = snapped->thumbView()->convertRectToView(snapped->thumbView()->bounds(), nullptr);
  EXPECT_TRUE(isBackground(shot, {snappedKnob.midX(), snappedKnob.minY() - 25}));
  EXPECT_EQ(shot.pixelAt(int(snappedKnob.midX()), int(snappedKnob.midY())).r, 255);
  // The dial's pointer takes the scheme colour only at 0.
  const auto& settings = oZSettings::getSettings();
  // The dial is 300 wide, so 150 is its middle. Both dials are read 42 points below their own
  // tops, at 240 and 310.
  const auto levelPointer = shot.pixelAt(40 + 150, 240 + 42);
  EXPECT_NEAR(levelPointer.r, settings.red() * 255, 2);
  EXPECT_NEAR(levelPointer.g, settings.green() * 255, 2);
  const auto turnedPointer = shot.pixelAt(40 + 150, 310 + 42);
  EXPECT_GT(turnedPointer.r, 150);
  // Red and blue nearly equal and red above 150 mean a light, neutral pointer. The margin of 2
  // allows for rounding to bytes.
  EXPECT_NEAR(turnedPointer.r, turnedPointer.b, 2);

  driver.touchUp(finger);
}
