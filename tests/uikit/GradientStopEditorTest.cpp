/*
 * Works the gradient stop editor with simulated fingers and checks the gradient's stops, the calls
 * its delegate receives and the preview image. The fixture shares its red, green and blue gradient
 * with the editor, so edits are read straight from that object. at() turns a stop position into a
 * point for the driver; its y decides what is touched, 40 being on the ramp and 9 on the thumbs.
 * drag() takes the number of moves separately from the distance, since that count tells a tap from
 * a slide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKitScreenTest.h"
#include "platform/ui/MenuController.h"
#include "support/Reports.h"
#include "uikit/KPFloatingColorPicker.h"
#include "uikit/KPGradient.h"
#include "uikit/KPGradientPickerView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;

namespace {

class EditorListener : public KPGradientPickerViewDelegate {
 public:
  void gradientWillChange(KPGradientPickerView&) override { calls.push_back("will"); }
  void gradientChanging(KPGradientPickerView&) override {
    // Repeated calls collapse into one entry, so the expected lists do not depend on how many
    // moves a drag makes.
    if (calls.empty() || calls.back() != "changing") calls.push_back("changing");
  }
  void gradientDidChange(KPGradientPickerView&) override { calls.push_back("did"); }
  void gradientChangeCancelled(KPGradientPickerView&) override { calls.push_back("cancelled"); }
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// A bar 335 wide: stops sit at x = 9 + 317 p.
class GradientStopEditorTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    gradient->setPoints({KPGradientPoint::initWithPositionColor(0, Color{1, 0, 0, 1}),
                         KPGradientPoint::initWithPositionColor(0.5F, Color{0, 1, 0, 1}),
                         KPGradientPoint::initWithPositionColor(1, Color{0, 0, 1, 1})});
    editor = plat::ui::View::make<KPGradientPickerView>(Rect{20, 300, 335, 60});
    editor->setDelegate(listener);
    editor->setColorPickerOptions(63);
    editor->setGradient(gradient);
    // Renders the preview; without one a tap adds no stop, as the test with the fresh editor
    // shows.
    editor->updateGradient();
    screen->view()->addSubview(editor);
    driver->advance(0.1);
  }

  void TearDown() override {
    // The menu controller is shared by all tests in the process, so a menu left open would still
    // be there for the next one.
    plat::ui::MenuController::sharedMenuController().hideMenu();
    editor.reset();
    UIKitScreenTest::TearDown();
  }

  Point at(double position, double y) const {
    // Position 0.5 is x = 9 + 158.5 = 167.5 within the editor, before the conversion.
    return editor->convertPointToView({9 + 317 * position, y}, nullptr);
  }
  std::vector<float> positions() const {
    std::vector<float> result;
    for (const auto& p : gradient->points()) result.push_back(p->position());
    return result;
  }
  void drag(Point from, double dx, int steps) {
    const int id = driver->touchDown(from);
    for (int i = 1; i <= steps; ++i) driver->touchMove(id, {from.x + dx * i / steps, from.y});
    driver->touchUp(id);
    driver->advance(0.05);
  }

  std::shared_ptr<KPGradient> gradient = std::make_shared<KPGradient>();
  std::shared_ptr<EditorListener> listener = std::make_shared<EditorListener>();
  std::shared_ptr<KPGradientPickerView> editor;
};

}  // namespace

TEST_F(GradientStopEditorTest, TheNearestStopWithinTwentyPointsIsHit) {
  EXPECT_EQ(editor->stripRect(), (Rect{9, 18, 317, 42}));
  // The reach is exclusive: 19 points from the middle stop hits, 20 misses.
  EXPECT_EQ(editor->sliderIndexAt(9 + 158.5 + 19), 1);
  EXPECT_EQ(editor->sliderIndexAt(9 + 158.5 + 20), -1);
  EXPECT_EQ(editor->sliderIndexAt(0), 0);
  // Equal distances: the earlier stop keeps it.
  gradient->points()[1]->setPosition(0.125F);
  // Halfway between the stops at 0 and 0.125, 19.8 points from each and so within reach of both.
  EXPECT_EQ(editor->sliderIndexAt(9 + 317 * 0.0625), 0);
  editor->updateGradient();  // the stop was moved behind the editor's back
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  screenshot("gradient_stop_editor");
}

TEST_F(GradientStopEditorTest, AnInnerStopDragsAndStaysBetweenItsNeighbours) {
  // 63.4 is 0.2 x 317, which takes the stop from 0.5 to 0.7.
  drag(at(0.5, 40), 63.4, 4);
  EXPECT_NEAR(gradient->points()[1]->position(), 0.7, 1e-5);
  EXPECT_EQ(listener->calls, (Calls{"will", "changing", "did"}));
  // Past the right end it stops on the end stop and can be caught again.
  drag(at(0.7, 40), 400, 8);
  EXPECT_EQ(positions(), (std::vector<float>{0, 1, 1}));
  // Two stops now share position 1. The touch has to go to the inner one, as the end stop would
  // not move.
  drag(at(1.0, 40), -158.5, 6);
  EXPECT_EQ(positions().size(), 3U);
  EXPECT_LT(positions()[1], 1.0F);
}

TEST_F(GradientStopEditorTest, EndStopsDoNotDragAndALongSlideAddsNothing) {
  // Eight moves are too many for a tap, so no stop is added either.
  drag(at(0, 40), 100, 8);
  EXPECT_EQ(positions(), (std::vector<float>{0, 0.5F, 1}));
  EXPECT_TRUE(listener->calls.empty());
}

TEST_F(GradientStopEditorTest, ATapOnTheRampAddsAStopInTheColourAlreadyThere) {
  // The finger lifts four points to the right of where it went down.
  const auto position = static_cast<float>((317 * 0.25 + 4) / 317);
  // Read before the tap, so it is the colour on show at that moment. The column is (79.25 + 4) /
  // 317 x 335 = 87.98, cut to 87.
  const uint8_t* expected = editor->previewImage()->getPixelY(static_cast<int>(position * 335.0F), 0);
  const Color shown{expected[0] / 255.0, expected[1] / 255.0, expected[2] / 255.0, expected[3] / 255.0};
  drag(at(0.25, 40), 4, 4);  // four moves still count as a tap
  ASSERT_EQ(gradient->points().size(), 4U);
  EXPECT_FLOAT_EQ(gradient->points()[1]->position(), position);
  EXPECT_EQ(listener->calls, (Calls{"will", "changing", "did"}));
  EXPECT_EQ(gradient->points()[1]->color(), shown);

  listener->calls.clear();
  drag(at(0.8, 40), 5, 5);  // a fifth move makes it a slide
  EXPECT_EQ(gradient->points().size(), 4U);

  // A tap in the margin lands on the end, not past it.
  driver->tap(editor->convertPointToView({2, 40}, nullptr));
  // x = 2 gives (2 - 9) / 317, which is below 0 and is clamped to 0. Being 7 points from the first
  // stop does not keep the tap from adding another.
  ASSERT_EQ(gradient->points().size(), 5U);
  EXPECT_EQ(positions().front(), 0.0F);
  EXPECT_EQ(positions()[1], 0.0F);
  EXPECT_EQ(gradient->points()[0]->color(), (Color{1, 0, 0, 1}));
}

TEST_F(GradientStopEditorTest, TenStopsTakeNoMoreAndNoPreviewMeansNoStop) {
  auto points = gradient->points();
  // Six more before the end stop make nine, so the first tap brings the tenth and the second is
  // refused.
  for (int i = 0; i < 6; ++i)
    points.insert(points.end() - 1, KPGradientPoint::initWithPositionColor(0.9F, {}));
  gradient->setPoints(points);
  driver->tap(at(0.3, 40));
  EXPECT_EQ(gradient->points().size(), 10U);
  driver->tap(at(0.7, 40));
  EXPECT_EQ(gradient->points().size(), 10U);

  // updateGradient is not called on this editor, so there is no preview image to take a colour
  // from.
  auto fresh = plat::ui::View::make<KPGradientPickerView>(Rect{20, 400, 335, 60});
  auto other = std::make_shared<KPGradient>();
  other->setPoints(
      {KPGradientPoint::initWithPositionColor(0, {}), KPGradientPoint::initWithPositionColor(1, {})});
  fresh->setGradient(other);
  screen->view()->addSubview(fresh);
  driver->advance(0.05);
  driver->tap(fresh->convertPointToView({150, 40}, nullptr));
  EXPECT_EQ(other->points().size(), 2U);
}

TEST_F(GradientStopEditorTest, ATapOnAThumbRecoloursTheStopThroughTheFloatingPicker) {
  driver->tap(at(0.5, 9));
  driver->advance(0.3);
  const auto picker = editor->colorPicker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->options().rawValue, 63U);
  EXPECT_FALSE(picker->isBGRAFormat());
  EXPECT_EQ(picker->originalColor(), (Color{0, 1, 0, 1}));
  EXPECT_TRUE(picker->view()->superview());
  listener->calls.clear();
  screenshot("gradient_stop_editor_picker");

  // The palette's callback is called directly. Its colour arrives with red and blue exchanged: (0,
  // 0, 255) is stored as (255, 0, 0).
  picker->colorPaletteViewColorSelected(*picker->paletteView(), Color::fromBytes(0, 0, 255));
  EXPECT_EQ(listener->calls, (Calls{"will", "did"}));
  EXPECT_EQ(gradient->points()[1]->color(), Color::fromBytes(255, 0, 0));
  // Column 167 of 335 is the middle, where the recoloured stop sits; its red shows that the
  // preview was rendered again.
  const uint8_t* middle = editor->previewImage()->getPixelY(167, 0);
  EXPECT_GT(middle[0], 250);

  driver->tap({10, 100});
  driver->advance(0.3);
  EXPECT_FALSE(editor->colorPicker());
}

TEST_F(GradientStopEditorTest, ALongPressOffersEditAndDeleteForInnerStopsOnly) {
  auto& menu = plat::ui::MenuController::sharedMenuController();
  driver->longPress(at(1.0, 40), 0.8);
  ASSERT_TRUE(menu.isMenuVisible());
  ASSERT_EQ(menu.menuItems().size(), 1U);
  EXPECT_EQ(menu.menuItems()[0].title, "Edit");
  menu.hideMenu();
  EXPECT_EQ(editor->contextMenuIndex(), -1);

  listener->calls.clear();
  driver->longPress(at(0.5, 40), 0.8);
  ASSERT_TRUE(menu.isMenuVisible());
  ASSERT_EQ(menu.menuItems().size(), 2U);
  screenshot("gradient_stop_editor_menu");
  // The press first opens a change, which is then cancelled in favour of the menu, so the delegate
  // is not left with a will that has no end.
  EXPECT_EQ(listener->calls, (Calls{"will", "cancelled"}));
  listener->calls.clear();
  driver->tapView(*driver->findViewByLabel("Delete"));
  EXPECT_EQ(positions(), (std::vector<float>{0, 1}));
  EXPECT_EQ(listener->calls, (Calls{"will", "changing", "did"}));
  // The preview was rendered again: no green left in the middle.
  EXPECT_LT(editor->previewImage()->getPixelY(167, 0)[1], 10);
  EXPECT_FALSE(menu.isMenuVisible());
  EXPECT_EQ(editor->contextMenuIndex(), -1);
}
