/*
 * Exercises the UI controls without a real display: each test builds views, sends them synthetic
 * taps and drags through a headless window, and then checks the events, state, geometry or
 * screenshot pixels that result. Views that must receive touches or be drawn go through the
 * fixture's add() into the driver's window, while tests of pure state or layout use views that
 * stay detached. Handlers registered by record() append to the fixture's event list, so a test
 * clears that list between gestures when it wants to check one gesture at a time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Toolbar.h"

using namespace plat;
using namespace plat::ui;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the window and the event list start
// out empty every time and no test depends on another having run.
class ControlTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {400, 300}}};

  // Hands the view back so that a test can create, attach and keep it in one expression. Without
  // the attachment, the driver's touches and screenshots would not involve the view.
  template <typename T>
  std::shared_ptr<T> add(std::shared_ptr<T> view) {
    driver.window().addSubview(view);
    return view;
  }

  // Names of the events a control sent, in order.
  std::vector<std::string> record(Control& control) {
    // The table fixes which events are recorded; a control event not listed here leaves no trace
    // in the list, so a new one must be added before a test can expect it.
    static const std::pair<uint32_t, const char*> names[] = {
        {ControlEventTouchDown, "down"},           {ControlEventTouchUpInside, "upInside"},
        {ControlEventTouchUpOutside, "upOutside"}, {ControlEventTouchDragExit, "exit"},
        {ControlEventTouchCancel, "cancel"},       {ControlEventValueChanged, "value"}};
    for (const auto& [event, name] : names) {
      // One handler is registered per event because the callback receives only the control, not
      // the event that fired. Each closure owns its own copy of the name.
      control.addTargetActionForControlEvents(
          this, [this, name = std::string(name)](Control&) { events.push_back(name); }, event);
    }
    // The return value is a copy taken at registration time. Events sent later reach only the
    // member, which is what the tests compare.
    return events;
  }
  std::vector<std::string> events;
};

TEST_F(ControlTest, ButtonSendsUpInsideOrOutsideByWhereTheFingerLifts) {
  auto button = add(View::make<Button>(ButtonType::System, Rect{100, 100, 80, 40}));
  record(*button);
  driver.tapView(*button);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));
  EXPECT_FALSE(button->isHighlighted());

  events.clear();
  // Within the slop around the bounds still counts as inside; beyond it not.
  driver.drag({{140, 120}, {140 + 40 + Control::kTouchSlop - 10, 120}});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));
  events.clear();
  // The button covers x 100 to 180 and y 100 to 140, so the finger ends 210 points right of it and
  // 150 below. Leaving sends the exit event once, before the lift is reported as outside.
  driver.drag({{140, 120}, {390, 290}});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "upOutside"}));

  events.clear();
  // A disabled button sends nothing at all, not even the touch down.
  button->setEnabled(false);
  driver.tapView(*button);
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, RemovedTargetsNoLongerHearEvents) {
  auto button = add(View::make<Button>(ButtonType::Custom, Rect{0, 0, 50, 50}));
  int other = 0;
  int mine = 0;
  // The first argument only identifies the target, so the address of each counter serves as a
  // distinct key for the later removal.
  button->addTargetActionForControlEvents(
      &other, [&](Control&) { ++other; }, ControlEventTouchUpInside);
  button->addTargetActionForControlEvents(
      &mine, [&](Control&) { ++mine; }, ControlEventTouchUpInside | ControlEventTouchDown);
  // Removal works per event flag: this strips touch-up-inside from the second registration but
  // leaves its touch-down in place. The union checked below still holds both flags, one from each
  // target.
  button->removeTargetForControlEvents(&mine, ControlEventTouchUpInside);
  driver.tapView(*button);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(mine, 1);  // still hears touch down
  EXPECT_EQ(button->allControlEvents(), uint32_t(ControlEventTouchUpInside | ControlEventTouchDown));
}

TEST_F(ControlTest, ButtonStateFallsBackFlagByFlagToNormal) {
  auto button = View::make<Button>();
  button->setTitleForState("normal", ControlStateNormal);
  button->setTitleForState("selected", ControlStateSelected);
  button->setTitleForState("disabled", ControlStateDisabled);
  struct Case {
    uint32_t state;
    const char* title;
  };
  // With no title set for a combined state, flags are dropped until a title matches. Highlighted
  // gives way first, so selected plus highlighted yields "selected", and disabled wins over
  // selected.
  for (const Case& c : {Case{ControlStateNormal, "normal"}, Case{ControlStateHighlighted, "normal"},
                        Case{ControlStateSelected | ControlStateHighlighted, "selected"},
                        Case{ControlStateDisabled | ControlStateSelected, "disabled"}}) {
    EXPECT_EQ(button->titleForState(c.state), c.title) << c.state;
  }
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "selected");
  EXPECT_EQ(button->accessibilityLabel(), "selected");
}

TEST_F(ControlTest, ButtonInsetsMoveImageAndTitle) {
  auto button = View::make<Button>(ButtonType::Custom, Rect{0, 0, 200, 60});
  auto image = graphics::Image(20, 20);
  button->setImageForState(image, ControlStateNormal);
  const Rect plain = button->imageRect();
  EXPECT_NEAR(plain.midX(), 100, 1e-9);
  // A left inset of 40 leaves 160 of the 200 points, whose centre is 40 + 80 = 120. The image's
  // own bottom inset then cuts its height from 20 to 10.
  button->setContentEdgeInsets({0, 40, 0, 0});
  button->setImageEdgeInsets({0, 0, 10, 0});
  EXPECT_NEAR(button->imageRect().midX(), 120, 1e-9);
  EXPECT_NEAR(button->imageRect().height(), 10, 1e-9);
}

// A title too wide for its button shrinks to fit, no further than the
// minimum scale; one that fits, or a button that does not adjust, keeps the font.
TEST_F(ControlTest, AnAdjustingButtonShrinksAWideTitleDownToItsMinimumScale) {
  auto button = View::make<Button>(ButtonType::Custom, Rect{0, 0, 120, 40});
  button->setTitleFont(graphics::Font::systemFont(20));
  button->setTitleForState("Add Custom Brush Tip", ControlStateNormal);
  EXPECT_EQ(button->drawnTitleFont().pointSize(), 20) << "not adjusting";
  // The floor here is 20 * 0.2 = 4 points, low enough that the fit to the 120-point width decides
  // the size rather than the minimum.
  button->setTitleAdjustsFontSizeToFitWidth(true, 0.2);
  const double fitted = button->drawnTitleFont().pointSize();
  EXPECT_LT(fitted, 20);
  const double width =
      graphics::TextLayout::measure(
          graphics::AttributedString("Add Custom Brush Tip", {.font = button->drawnTitleFont()}))
          .width;
  EXPECT_LE(width, 120.5);
  EXPECT_GT(width, 100) << "no smaller than it needs";
  // Now the floor is 20 * 0.9 = 18 points. Fitting would need a smaller font, so the minimum wins
  // and the title stays wider than the button.
  button->setTitleAdjustsFontSizeToFitWidth(true, 0.9);
  EXPECT_DOUBLE_EQ(button->drawnTitleFont().pointSize(), 18) << "held at the minimum scale";
  button->setTitleForState("Tip", ControlStateNormal);
  EXPECT_EQ(button->drawnTitleFont().pointSize(), 20) << "a title that fits";
}

TEST_F(ControlTest, TemplateImagesTakeTheTintAndFitByContentMode) {
  // A 20x10 opaque black image aspect-fitted into 40x40 covers rows 10..30.
  auto image = add(View::make<ImageView>(Rect{0, 0, 40, 40}));
  // Every byte is 255, so the source pixels carry no hue of their own and the red in the
  // screenshot can only come from the tint.
  image->setImage(*graphics::Image::fromRGBA(20, 10, std::vector<uint8_t>(20 * 10 * 4, 255)));
  image->setContentMode(ContentMode::ScaleAspectFit);
  image->setTemplate(true);
  image->setTintColor({1, 0, 0, 1});
  const graphics::Image shot = driver.screenshot();
  const auto inside = shot.pixelAt(20, 20);
  EXPECT_EQ(std::vector<int>({inside.r, inside.g, inside.b}), std::vector<int>({255, 0, 0}));
  const auto above = shot.pixelAt(20, 5);
  EXPECT_EQ(above.r, above.g);  // no red above the fitted image
}

TEST_F(ControlTest, ButtonTakesTheTintOfTheNearestViewThatSetsOne) {
  auto holder = add(View::make<View>(Rect{0, 0, 40, 40}));
  auto button = View::make<Button>(ButtonType::Custom, Rect{0, 0, 40, 40});
  holder->addSubview(button);
  button->setImageForState(*graphics::Image::fromRGBA(40, 40, std::vector<uint8_t>(40 * 40 * 4, 255)),
                           ControlStateNormal);
  button->setImagesAreTemplates(true);
  // Takes a fresh screenshot on each call, so every check also proves that the tint change caused
  // a redraw.
  const auto middle = [this] {
    const auto pixel = driver.screenshot().pixelAt(20, 20);
    return std::vector<int>({pixel.r, pixel.g, pixel.b});
  };
  EXPECT_EQ(button->tintColor(), View::kDefaultTintColor);

  driver.window().setTintColor(graphics::Color{1, 0, 0, 1});  // drawn again, though the button is unchanged
  EXPECT_EQ(middle(), std::vector<int>({255, 0, 0}));
  holder->setTintColor(graphics::Color{0, 1, 0, 1});
  EXPECT_EQ(middle(), std::vector<int>({0, 255, 0}));
  button->setTintColor(graphics::Color{0, 0, 1, 1});
  EXPECT_EQ(middle(), std::vector<int>({0, 0, 255}));
  // Clearing the holder alone would leave the button blue, since its own tint is nearer. Once both
  // are cleared, the lookup passes through the holder to the window's red.
  holder->setTintColor(std::nullopt);
  button->setTintColor(std::nullopt);  // back to the window's
  EXPECT_EQ(middle(), std::vector<int>({255, 0, 0}));
}

TEST_F(ControlTest, SliderDraggedToAValue) {
  auto slider = add(View::make<Slider>(Rect{50, 100, 228, 40}));
  slider->setMinimumValue(10);
  slider->setMaximumValue(20);
  slider->setValue(10);
  std::vector<double> values;
  slider->addTargetActionForControlEvents(
      this, [&](Control& c) { values.push_back(static_cast<Slider&>(c).value()); }, ControlEventValueChanged);
  // The track runs from x = 50 + 14 to 50 + 214 (200 points), so 3/4 of
  // the way along is 17.5; the drag grabs the thumb where it sits.
  const Rect thumb = slider->thumbRect();
  // The thumb rectangle is in the slider's coordinates, while the driver takes window points. The
  // extra 30 points of vertical travel in the drag must not affect the value.
  const Point start = slider->convertPointToView({thumb.midX(), thumb.midY()}, nullptr);
  driver.drag({start, {start.x + 150, start.y + 30}});
  EXPECT_NEAR(slider->value(), 17.5, 1e-9);
  ASSERT_FALSE(values.empty());
  EXPECT_NEAR(values.back(), 17.5, 1e-9);

  // Past the end clamps; a non-continuous slider reports once at the end.
  values.clear();
  slider->setContinuous(false);
  // The thumb now sits 150 points along, with 50 points of track left, so a 250-point drag
  // overshoots the end and the value stops at 20.
  driver.drag({{start.x + 150, start.y}, {start.x + 400, start.y}});
  EXPECT_DOUBLE_EQ(slider->value(), 20);
  EXPECT_EQ(values, std::vector<double>{20});

  // NaN is ignored and the previous value stays; letting it through would break later clamping,
  // since every comparison with NaN is false.
  slider->setValue(std::nan(""));
  EXPECT_DOUBLE_EQ(slider->value(), 20);
}

TEST_F(ControlTest, SwitchAndSegmentsChangeOnTap) {
  auto toggle = add(View::make<Switch>(Rect{10, 10, 0, 0}));
  auto segments =
      add(View::make<SegmentedControl>(std::vector<std::string>{"A", "B", "C"}, Rect{10, 100, 300, 30}));
  record(*toggle);
  driver.tapView(*toggle);
  EXPECT_TRUE(toggle->isOn());
  // The switch reports its new value before the touch-up-inside event, so a handler for the latter
  // already sees the changed state.
  EXPECT_EQ(events, (std::vector<std::string>{"down", "value", "upInside"}));

  int changes = 0;
  segments->addTargetActionForControlEvents(
      this, [&](Control&) { ++changes; }, ControlEventValueChanged);
  // The control spans x 10 to 310, so 260 falls in the last third, on "C", and 20 falls in the
  // first, on "A".
  driver.tap({260, 115});
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  driver.tap({260, 115});  // the same segment again: no change
  segments->setEnabledForSegmentAtIndex(false, 0);
  driver.tap({20, 115});
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  EXPECT_EQ(changes, 1);

  // Inserting before the selection moves its index from 2 to 3, so "C" stays selected. Removing
  // that segment then clears the selection instead of passing it to a neighbour.
  segments->insertSegmentWithTitleAtIndex("first", 0);
  EXPECT_EQ(segments->selectedSegmentIndex(), 3);
  segments->removeSegmentAtIndex(3);
  EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

TEST_F(ControlTest, LabelShrinksToFitButNotBelowTheMinimumScale) {
  auto label = View::make<Label>(Rect{0, 0, 400, 30});
  label->setFont(graphics::Font::systemFont(20));
  label->setText("A fairly long caption that needs room");
  const double natural = label->sizeThatFits({}).width;
  ASSERT_GT(natural, 150);
  EXPECT_EQ(label->fittingFontScale(), 1);

  label->setAdjustsFontSizeToFitWidth(true);
  // At 60% of the natural width the scale should come out near 0.6; the two bounds allow a little
  // slack on either side.
  label->setFrame({0, 0, natural * 0.6, 30});
  const double scale = label->fittingFontScale();
  EXPECT_LT(scale, 0.62);
  EXPECT_GT(scale, 0.5);

  // The 0.8 floor overrides the roughly 0.6 that fitting would need. The accessibility label keeps
  // the full text whatever the scale.
  label->setMinimumScaleFactor(0.8);
  EXPECT_DOUBLE_EQ(label->fittingFontScale(), 0.8);
  EXPECT_EQ(label->accessibilityLabel(), "A fairly long caption that needs room");
}

TEST_F(ControlTest, BarItemsRunTheirActionsAndShareFlexibleSpace) {
  auto toolbar = add(View::make<Toolbar>(Rect{0, 250, 400, Toolbar::kHeight}));
  int done = 0;
  auto doneItem = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [&](BarButtonItem&) { ++done; });
  auto cancelItem = BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel);
  toolbar->setItems(
      {cancelItem, BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace), doneItem});
  // Frames are read and tapped next, so the layout has to be current first.
  toolbar->layoutIfNeeded();
  auto doneView = toolbar->viewForItem(doneItem.get());
  ASSERT_TRUE(doneView);
  // The flexible space pushes Done to the right edge.
  EXPECT_GT(doneView->frame().minX(), 300);
  driver.tapView(*doneView);
  EXPECT_EQ(done, 1);

  auto bar = add(View::make<NavigationBar>(Rect{0, 0, 400, NavigationBar::kHeight}));
  int backs = 0;
  bar->setOnBack([&] { ++backs; });
  auto home = std::make_shared<NavigationItem>("Home");
  // A single item has nothing to go back to, so there is no back button. The second push creates
  // one, labelled with the title of the item beneath it.
  bar->pushNavigationItem(home);
  EXPECT_FALSE(bar->backButton());
  bar->pushNavigationItem(std::make_shared<NavigationItem>("Details"));
  ASSERT_TRUE(bar->backButton());
  EXPECT_EQ(bar->backButton()->accessibilityLabel(), "Home");
  EXPECT_EQ(bar->titleLabel()->text(), "Details");
  bar->layoutIfNeeded();
  driver.tapView(*bar->backButton());
  EXPECT_EQ(backs, 1);
}

}  // namespace
