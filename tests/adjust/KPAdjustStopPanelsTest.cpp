// The stop editor of the Gradient and Color Map panels, the colour-map
// presets and their pictures, driven by touches on a headless phone.

#include <gtest/gtest.h>

#include "adjust/KPAdjustColorMapSettings.h"
#include "adjust/KPAdjustGradientLSettings.h"
#include "adjust/KPLayerAdjustColorMap.h"
#include "adjust/KPLayerAdjustGradientL.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/FeatureScreenTest.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchSynthesizer.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/KPColorPicker.h"
#include "uikit/KPLinearGradientMaker.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

namespace {

using testsupport::RecordingSettingsHost;

// Puts one stop panel on the phone's screen with a recording host as its delegate. A test drives
// the panel by touches or delegate calls, then reads the adjustment's positions and colours and
// the order of the host's calls.
class StopPanelsTest : public FeatureScreenTest {
 protected:
  // The adjustment keeps positions for inner stops only, while colors holds four numbers (red,
  // green, blue, alpha) for each stop, the two ends included. So colors needs 4 *
  // (positions.size() + 2) numbers: {0.5} goes with 12, {0.3, 0.6} with 16.
  template <class Panel, class Kind>
  std::shared_ptr<Panel> showStopPanel(std::vector<double> positions, std::vector<double> colors) {
    auto layer = KPLayer::initWithAdjustmentTypeBaseSize(Kind().type(), {64, 64});
    oZAppData::getAppData()->getLayerStack()->addLayer(layer);
    auto kind = std::dynamic_pointer_cast<Kind>(layer->getAdjustment());
    // The stops are filled in before setAdjust, so the panel is handed an adjustment whose two
    // lists already agree.
    kind->positions = std::move(positions);
    kind->colors = std::move(colors);
    auto panel = plat::ui::ViewController::make<Panel>();
    // The host is attached before the adjustment, so a report made while the panel sets itself up
    // would land in host->calls. Tests that compare the whole list thus also check that setup is
    // silent.
    panel->setDelegate(host);
    panel->setAdjust(kind);
    auto view = panel->view();
    view->setFrame({0, kPhone.height - view->frame().size.height, kPhone.width, view->frame().size.height});
    screen->view()->addSubview(view);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    return panel;
  }

  // A point on the bar at a fraction of it, `above` points over its top.
  plat::Point onBar(const KPAdjustStopsSettings& panel, double fraction, double above = -9) const {
    // The y is -above, so the default -9 gives y = 9, on the bar, and 9 gives y = -9, over it,
    // where the knobs are. Converting to a null view yields window coordinates, which the driver's
    // touches take.
    const auto bar = panel.gradientPreview();
    return bar->convertPointToView({bar->bounds().size.width * fraction, -above}, nullptr);
  }
  // As a tap on the category strip does.
  static void showCategory(KPToolSettings& panel, int64_t category) {
    const auto strip = panel.collectionView();
    const auto path = plat::ui::IndexPath::forItemInSection(category, 0);
    strip->selectItemAtIndexPathAnimatedScrollPosition(path, false, plat::ui::ScrollPositionNone);
    panel.collectionViewDidSelectItemAtIndexPath(*strip, path);
  }
  void tap(plat::Point at) { driver->touchUp(driver->touchDown(at)); }
  void drag(plat::Point from, plat::Point to) {
    // Twelve even steps, the last landing exactly on the target: from x 100 to x 220 the finger
    // moves 10 points at a time. Twelve moves are also more than the nine the panel still lets
    // pass as a knob tap.
    const int finger = driver->touchDown(from);
    for (int i = 1; i <= 12; ++i)
      driver->touchMove(finger, {from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12});
    driver->touchUp(finger);
  }
  // The ramp the panel paints for its bar (twice the panel's width).
  static oZImage ramp(const std::vector<double>& colors, const std::vector<double>& positions) {
    oZImage image(2 * int(kPhone.width), 1);
    const std::vector<float> c(colors.begin(), colors.end()), p(positions.begin(), positions.end());
    KPLinearGradientMaker::paintGradientOnForColorsAtPositions(image, c, p);
    return image;
  }
  static std::vector<uint8_t> bytes(const oZImage& image) {
    // Copies four bytes per pixel, so the result stays as it was when the panel paints its picture
    // again.
    return {image.pixelArray(), image.pixelArray() + 4 * image.width() * image.height()};
  }
  void screenshot(const std::string& name) {
    // Gives running animations 0.3 s to end before the picture is taken. The driver's clock moves
    // on with it, so code after a screenshot runs at a later time.
    driver->advance(0.3);
    FeatureScreenTest::screenshot(name);
  }

  // Each report is logged as the callback's name and a 0 or 1 for the final flag: "changing:0" in
  // mid-drag, "changed:1" for a settled edit.
  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

// Red, green, blue at the ends; one green stop in the middle.
const std::vector<double> kThreeStops{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};

}  // namespace

TEST_F(StopPanelsTest, TheHitTestPrefersTheNearestStopWithinOneTwentieth) {
  auto panel = showStopPanel<KPAdjustGradientLSettings, KPLayerAdjustGradientL>({0.3, 0.4, 0.4},
                                                                                std::vector<double>(20, 1));
  const double width = panel->gradientPreview()->bounds().size.width;
  const struct {
    double u;
    int stop;
  } cases[] = {{0.3, 1},   {0.349, 1}, {0.36, 2}, {0.4, 2} /* the earlier of two alike */,
               {0.449, 2}, {0.46, -1}, {0.0, 0},  {0.049, 0},
               {-0.02, 0}, {0.97, 4},  {0.2, -1}};
  // The y stays at 500 and hits are still found, so the distance is measured along the bar alone.
  for (const auto& c : cases) EXPECT_EQ(panel->getPositionIndexAt({c.u * width, 500}), c.stop) << c.u;
}

// Follows one panel through a growing list of stops, so the indices checked further down depend on
// the taps before them: {0.5} becomes {0.25, 0.5} and then {0.02, 0.25, 0.5}.
TEST_F(StopPanelsTest, TapsAddStopsInTheRampsOwnColourAndKnobTapsOpenThePicker) {
  auto panel = showStopPanel<KPAdjustGradientLSettings, KPLayerAdjustGradientL>({0.5}, kThreeStops);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(panel->adjust());
  EXPECT_EQ(panel->getSettingNames(), (std::vector<std::string>{"Gradient"}));
  EXPECT_EQ(panel->instructionLabel()->text(), "Tap to add more control points.");
  EXPECT_EQ(panel->sliderView()->alpha(), 0);
  // This index counts inner stops only, so 0 is the stop at 0.5. getPositionIndexAt and
  // editingSliderIndex count the start as 0, which makes them one higher for the same stop; mixing
  // the two picks the wrong colour.
  EXPECT_EQ(panel->movingSliderIndex(), 0);
  const auto before = bytes(*panel->image());

  // On the bar at 0.25: a new selected stop in the ramp's colour there, so
  // the ramp barely moves (each segment eases on its own).
  tap(onBar(*panel, 0.25));
  ASSERT_EQ(kind->positions, (std::vector<double>{0.25, 0.5}));
  ASSERT_EQ(kind->colors.size(), 16u);
  // The pixel column under the tap: in a picture 800 wide, 0.25 gives column 200, whose bytes
  // start at 800.
  const size_t column = size_t(0.25 * panel->image()->width());
  // The new stop's colour starts at number 4, after the four of the start stop. It is the old
  // picture's byte divided by 255, hence the exact comparison.
  for (size_t c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(kind->colors[4 + c], before[4 * column + c] / 255.0) << c;
  // Still 0, but now it means the new stop at 0.25, which was put in front of the one at 0.5.
  EXPECT_EQ(panel->movingSliderIndex(), 0);
  EXPECT_EQ(panel->sliders().size(), 4u);
  for (size_t c = 0; c < 4; ++c)
    EXPECT_NEAR(panel->image()->pixelArray()[4 * column + c], before[4 * column + c], 1);
  // Closer than 0.1 to an inner stop: refused, still a settled change.
  tap(onBar(*panel, 0.58));
  // On the first stop's line: the 0.1 rule looks at inner stops only.
  tap(onBar(*panel, 0.02));
  // The tap at 0.58 left nothing, being 0.08 from the stop at 0.5. The one at 0.02 was put in
  // front, so the list stays in ascending order.
  EXPECT_EQ(kind->positions, (std::vector<double>{0.02, 0.25, 0.5}));
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1", "changed:1", "changed:1"}));
  screenshot("adjust_gradient_stops_selected");

  // Above the bar where no stop lies: nothing but the message.
  tap(onBar(*panel, 0.75, 9));
  EXPECT_FALSE(panel->colorPicker());
  // On the last stop's knob: the picker opens on its colour.
  tap(onBar(*panel, 0.985, 9));
  ASSERT_TRUE(panel->colorPicker());
  // 0.985 is within 0.05 of the end, and with three inner stops the end has index 4.
  EXPECT_EQ(panel->editingSliderIndex(), 4);
  const auto picker = panel->colorPicker();
  tap(onBar(*panel, 0.5, 9));
  // A tap on another knob while a picker is open keeps the same picker object instead of making a
  // second one.
  EXPECT_EQ(panel->colorPicker(), picker);
  screenshot("adjust_gradient_stops_picker");
  host->calls.clear();
  panel->colorPickerColorChanging(oZRGBAColor{{255, 255, 0, 255}});
  panel->colorPickerColorChanged(oZRGBAColor{{0, 255, 255, 51}});
  // The last four numbers belong to the end stop. The yellow of the first call has been replaced
  // by the second call's colour, whose alpha byte 51 is stored as 0.2.
  EXPECT_EQ(std::vector<double>(kind->colors.end() - 4, kind->colors.end()),
            (std::vector<double>{0, 1, 1, 51 / 255.0}));
  // The knob is painted opaque although the stop's own alpha is 0.2, so a nearly clear stop can
  // still be seen.
  EXPECT_EQ(panel->thumbs()[4]->backgroundColor(), (plat::graphics::Color{0, 1, 1, 1}));
  // A picked colour is reported as "changing" both times; only the flag tells the final one apart.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changing:1"}));
  // Hiding the panel has to take the picker's view off the screen too. The local pointer keeps the
  // picker alive so that its view can still be asked.
  panel->settingWillHideWithApply(true);
  EXPECT_FALSE(panel->colorPicker());
  EXPECT_FALSE(picker->view()->superview());
}

TEST_F(StopPanelsTest, DraggedStopsKeepTheirColourAndStayOnTheBar) {
  auto panel = showStopPanel<KPAdjustGradientLSettings, KPLayerAdjustGradientL>(
      {0.3, 0.6}, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1});
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(panel->adjust());
  // The green stop at 0.3 past the blue one at 0.6.
  drag(onBar(*panel, 0.3), onBar(*panel, 0.8));
  // Passing a neighbour sorts the list again: green goes from inner place 0 to 1 and blue, still
  // exactly at 0.6, becomes the first.
  EXPECT_NEAR(kind->positions[1], 0.8, 0.01);
  EXPECT_DOUBLE_EQ(kind->positions[0], 0.6);
  // Numbers 8 to 11 are stop 2 with the start counted, so green moved in colors together with its
  // position.
  EXPECT_EQ(std::vector<double>(kind->colors.begin() + 8, kind->colors.begin() + 12),
            (std::vector<double>{0, 1, 0, 1}));
  // The selection follows the dragged stop to its new place and does not stay on the old index.
  EXPECT_EQ(panel->movingSliderIndex(), 1);
  EXPECT_EQ(host->calls.back(), "changed:1");
  EXPECT_EQ(host->calls.front(), "changing:0");
  // Dragged past the edge, it stops at the end of the bar.
  const plat::Point end = onBar(*panel, 1.0);
  // The finger goes 60 points beyond the bar, yet the position is exactly 1.0, so an inner stop
  // may lie on the end stop but not past it.
  drag(onBar(*panel, 0.8), {end.x + 60, end.y});
  EXPECT_EQ(kind->positions, (std::vector<double>{0.6, 1.0}));
  // A knob wiggled more than nine times is no tap: no picker opens.
  const auto start = onBar(*panel, 0.6, 9);
  const int finger = driver->touchDown(start);
  // Sways four points to either side and then returns to the start, so the count of moves, not the
  // distance travelled, has to rule out the tap.
  for (int i = 0; i < 12; ++i) driver->touchMove(finger, {start.x + (i % 2 ? 4 : -4), start.y});
  driver->touchMove(finger, start);
  driver->touchUp(finger);
  EXPECT_FALSE(panel->colorPicker());
  EXPECT_NEAR(kind->positions[0], 0.6, 0.01);
}

// The start and end stops offer "Edit" alone, as the ramp needs both; an inner stop can also be
// deleted.
TEST_F(StopPanelsTest, TheLongPressMenuEditsEveryStopAndDeletesInnerOnes) {
  auto panel = showStopPanel<KPAdjustGradientLSettings, KPLayerAdjustGradientL>({0.5}, kThreeStops);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(panel->adjust());
  auto& menu = plat::ui::MenuController::sharedMenuController();
  const auto titles = [&] {
    std::vector<std::string> list;
    for (const auto& item : menu.menuItems()) list.push_back(item.title);
    return list;
  };
  driver->longPress(onBar(*panel, 0.0, 9), 0.3);
  ASSERT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Edit"}));
  menu.menuItems()[0].action();
  menu.hideMenu();
  EXPECT_EQ(panel->editingSliderIndex(), 0);
  ASSERT_TRUE(panel->colorPicker());
  // Makes the call that ends the picking and waits 0.3 s, so the next long press starts with the
  // picker gone.
  panel->colorPickerClosed();
  driver->advance(0.3);

  driver->longPress(onBar(*panel, 0.5), 0.3);
  ASSERT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Edit", "Delete"}));
  screenshot("adjust_gradient_stops_menu");
  host->calls.clear();
  // The action is copied out first, so it can run after the menu is hidden, whatever becomes of
  // the item list.
  const auto remove = menu.menuItems()[1].action;
  menu.hideMenu();
  remove();
  // Written at once, announced when the views have flown out.
  EXPECT_TRUE(kind->positions.empty());
  // Numbers 4 to 7, the green stop's, are gone along with its position, so the two lists still
  // agree: no inner stop, eight numbers.
  EXPECT_EQ(kind->colors, (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 1}));
  // -1 means that no inner stop is selected.
  EXPECT_EQ(panel->movingSliderIndex(), -1);
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.1);
  // Touches are blocked while the views fly out, so no stop can be edited between the written data
  // and the views rebuilt from it. At 0.1 s the freeze still holds; by 0.4 s it is lifted and the
  // host has been told.
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.3);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_EQ(panel->sliders().size(), 2u);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:1"}));
}

TEST_F(StopPanelsTest, TheColourMapPanelTouchesStopsOnlyUnderColors) {
  auto panel = showStopPanel<KPAdjustColorMapSettings, KPLayerAdjustColorMap>({0.5}, kThreeStops);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustColorMap>(panel->adjust());
  EXPECT_EQ(panel->getSettingNames(), (std::vector<std::string>{"Colors", "Level", "Presets"}));
  // Category: slider, bar and label, preset strip, stop views.
  const struct {
    // The other numbers are the expected alphas. Category 0 comes again at the end to check that
    // its views return after having been hidden.
    int64_t category;
    double slider, bar, strip, stops;
  } shown[] = {{0, 0, 1, 0, 1}, {1, 1, 0, 0, 0}, {2, 0, 0, 1, 0}, {0, 0, 1, 0, 1}};
  for (const auto& s : shown) {
    showCategory(*panel, s.category);
    EXPECT_EQ(panel->sliderView()->alpha(), s.slider) << s.category;
    EXPECT_EQ(panel->gradientPreview()->alpha(), s.bar) << s.category;
    EXPECT_EQ(panel->instructionLabel()->alpha(), s.bar) << s.category;
    EXPECT_EQ(panel->presetCollectionView()->alpha(), s.strip) << s.category;
    for (const auto& stop : panel->thumbs()) EXPECT_EQ(stop->alpha(), s.stops) << s.category;
    if (s.category == 2) screenshot("adjust_colour_map_presets");
    if (s.category == 1) screenshot("adjust_colour_map_level");
  }
  screenshot("adjust_colour_map_colors");
  // The slider and the preset strip lie over the bar there, so the touches
  // go to the panel itself.
  for (int64_t category : {1, 2}) {
    panel->selectCategory(category);
    // The first pair is a tap that would add a stop at 0.2, the second a drag that would move the
    // one at 0.5; neither may do anything in these categories.
    for (const auto& [from, to] : {std::pair{0.2, 0.2}, std::pair{0.5, 0.7}}) {
      auto touch = std::make_shared<plat::ui::Touch>(onBar(*panel, from), driver->now());
      const plat::ui::Event event(driver->now(), {touch});
      panel->touchesBeganWithEvent({touch}, event);
      touch->update(plat::ui::TouchPhase::Moved, onBar(*panel, to), driver->now());
      panel->touchesMovedWithEvent({touch}, event);
      panel->touchesEndedWithEvent({touch}, event);
      // The long press is refused as well, so no stop menu opens over the slider or the presets.
      EXPECT_FALSE(panel->gestureRecognizerShouldReceiveTouch(*panel->longPressRecognizer(), *touch));
    }
  }
  EXPECT_EQ(kind->positions, (std::vector<double>{0.5}));
  EXPECT_TRUE(host->calls.empty());
  // Under "Colors" the end of a touch is reported as changing, and final.
  panel->selectCategory(0);
  tap(onBar(*panel, 0.2));
  EXPECT_EQ(kind->positions, (std::vector<double>{0.2, 0.5}));
  // The Gradient panel reports the same tap as "changed:1", so a host must take the final flag,
  // not the callback's name, as the end of an edit.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:1"}));
}

TEST_F(StopPanelsTest, EachColourMapPresetLeavesSevenStopsAtSixths) {
  // Starts with two inner stops in white, so a preset has to replace both lists as a whole: five
  // positions and 28 numbers instead of two and 16.
  auto panel =
      showStopPanel<KPAdjustColorMapSettings, KPLayerAdjustColorMap>({0.1, 0.9}, std::vector<double>(16, 1));
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustColorMap>(panel->adjust());
  panel->selectCategory(2);
  const auto strip = panel->presetCollectionView();
  ASSERT_EQ(strip->numberOfItemsInSection(0), 7);
  const std::vector<double> sixths{1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0};
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    // Moved off 0.5 so that the preset's reset of the level can be seen.
    kind->level = 0.9;
    // Choosing the same preset again gives the same stops and is reported again, which makes 7 * 2
    // = 14 calls in the end.
    for (int again = 0; again < 2; ++again) {
      strip->delegate()->collectionViewDidSelectItemAtIndexPath(
          *strip, plat::ui::IndexPath::forItemInSection(row, 0));
      EXPECT_EQ(kind->positions, sixths);
      EXPECT_DOUBLE_EQ(kind->level, 0.5);
      KPAdjustColorMapSettings::PresetColors table{};
      KPAdjustColorMapSettings::setColorsForIndexColors(row, table);
      ASSERT_EQ(kind->colors.size(), 28u);
      for (size_t k = 0; k < 7; ++k)
        for (size_t c = 0; c < 4; ++c)
          EXPECT_DOUBLE_EQ(kind->colors[4 * k + c], c == 3 ? 1 : table[k].color[c] / 255.0) << k << c;
    }
    const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
        strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(row, 0)));
    ASSERT_TRUE(cell);
    // Labels count from 0, "MAP00" to "MAP06", whereas the picture names count from 1.
    EXPECT_EQ(cell->label()->text(), fmt::format("MAP{:02d}", row));
  }
  EXPECT_EQ(host->calls, std::vector<std::string>(14, "changed:1"));
  // The stop at 5/6 is the selected one when the user comes back.
  panel->selectCategory(0);
  // Inner index 4 and thumbs()[5] are the same stop, since thumbs also holds the start.
  EXPECT_EQ(panel->movingSliderIndex(), 4);
  EXPECT_EQ(panel->thumbs()[5]->alpha(), 1);
}

TEST_F(StopPanelsTest, ThePresetPicturesShowTheTablesRamps) {
  for (int row = 0; row < KPAdjustColorMapSettings::kPresetCount; ++row) {
    SCOPED_TRACE(row);
    const auto picture = oZUtility::imageNamed(fmt::format("colorMap{}", row + 1));
    ASSERT_TRUE(picture);
    const auto pixels = oZImage::createWithImageDirect(*picture);
    ASSERT_TRUE(pixels);
    const auto stops = KPAdjustColorMapSettings::presetStops(row);
    EXPECT_EQ(stops.positions.size(), 5u);
    // Painted at the picture's own size and compared byte for byte, so a change to a preset's
    // colours or to the gradient painter calls for new pictures.
    oZImage expected(pixels->width(), pixels->height());
    KPLinearGradientMaker::paintGradientOnForColorsAtPositions(expected, stops.colors, stops.positions);
    EXPECT_EQ(bytes(*pixels), bytes(expected));
  }
}

// With a mouse the right button is the long press that opens a stop's menu;
// the left button drags the stop, even when held still first.
TEST_F(StopPanelsTest, TheRightButtonOpensTheMenuAndTheLeftDragsStops) {
  auto panel = showStopPanel<KPAdjustGradientLSettings, KPLayerAdjustGradientL>({0.5}, kThreeStops);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(panel->adjust());
  // Both helpers read the driver's clock and window through lambdas, so driver->advance also moves
  // the time of the mouse's touches.
  plat::ui::TouchSynthesizer touches([this] { return driver->now(); });
  plat::ui::DesktopInput desktop(touches, [this] { return &driver->window(); });
  auto& menu = plat::ui::MenuController::sharedMenuController();
  desktop.mouseDown(onBar(*panel, 0.5), plat::ui::MouseButton::Right, plat::ui::KeyModifierNone);
  // A tenth of a second is enough here, while the finger tests hold for 0.3 s; the left button
  // below is held for 0.3 s and opens nothing.
  driver->advance(0.1);
  desktop.mouseUp(onBar(*panel, 0.5), plat::ui::MouseButton::Right);
  ASSERT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(menu.menuItems().size(), 2u);
  menu.hideMenu();
  desktop.mouseDown(onBar(*panel, 0.5), plat::ui::MouseButton::Left, plat::ui::KeyModifierNone);
  driver->advance(0.3);
  EXPECT_FALSE(menu.isMenuVisible());
  // Six steps of 0.05 lead from 0.5 to 0.2. One position is left afterwards, so the stop was moved
  // and no second one added.
  for (int i = 1; i <= 6; ++i) desktop.mouseMove(onBar(*panel, 0.5 - 0.05 * i));
  desktop.mouseUp(onBar(*panel, 0.2), plat::ui::MouseButton::Left);
  ASSERT_EQ(kind->positions.size(), 1u);
  EXPECT_NEAR(kind->positions[0], 0.2, 0.01);
}
