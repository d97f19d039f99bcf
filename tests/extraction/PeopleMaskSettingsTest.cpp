// The automatic-mask settings panel over the classic editor, driven like a
// user would: its switches and sliders write the mask settings at once, a
// minimum dragged past the maximum is corrected, a touch outside closes it
// and the dimming view keeps the editor from every touch meanwhile. Also the
// people mask, which changes nothing.

#include <gtest/gtest.h>

#include <memory>

#include "classic/ClassicFixture.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "extraction/KPPeopleMask.h"
#include "extraction/KPPeopleMaskSettings.h"
#include "masks/KPMaskSettings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "uikit/oZSlider.h"

using plat::Point;
using plat::Rect;

namespace {

class PeopleMaskSettingsTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    present();
    // Touches reach the touch observers before dispatch, as in the editor.
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    settings = oZAppData::getAppData()->maskSettings();
    KPPeopleMaskSettings::show();
    panel = KPPeopleMaskSettings::shared();
    ASSERT_TRUE(panel);
    settle(0.4);
  }
  void TearDown() override {
    if (const auto shown = KPPeopleMaskSettings::shared()) {
      shown->hide();
      settle(0.4);
    }
    panel.reset();
    application.reset();
    ClassicScreenTest::TearDown();
  }

  static Point centreOf(const plat::ui::View& view) {
    const Rect bounds = view.bounds();
    return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
  }
  // Drags the slider's knob to `dx` points right of the slider's right end
  // (negative: left of its left end).
  void dragKnob(oZSlider& slider, double dx) {
    const Point knob = centreOf(*slider.thumbView());
    const Point end = slider.convertPointToView(
        {dx > 0 ? slider.bounds().width() + dx : dx, slider.bounds().height() / 2}, nullptr);
    const int id = driver->touchDown(knob);
    driver->advance(0.05);
    driver->touchMove(id, {(knob.x + end.x) / 2, knob.y});
    driver->advance(0.05);
    driver->touchMove(id, end);
    driver->advance(0.05);
    driver->touchUp(id);
  }
  bool isShown() const { return panel->view()->superview() != nullptr; }

  std::unique_ptr<KPApplication> application;
  std::shared_ptr<KPMaskSettings> settings;
  std::shared_ptr<KPPeopleMaskSettings> panel;
};

}  // namespace

TEST_F(PeopleMaskSettingsTest, ShowsInTheMiddleOfTheEditorOverADimmingView) {
  const auto& host = screen->view();
  EXPECT_EQ(panel->view()->superview(), host);
  EXPECT_EQ(panel->view()->frame(), (Rect{375.0 / 2 - 157, 667.0 / 2 - 129, 314, 258}));
  EXPECT_EQ(panel->getSize(), (plat::Size{314, 258}));
  EXPECT_EQ(panel->backgroundView()->frame(), host->bounds());
  EXPECT_DOUBLE_EQ(panel->backgroundView()->alpha(), 1.0);
  EXPECT_DOUBLE_EQ(panel->view()->alpha(), 1.0);
  EXPECT_DOUBLE_EQ(panel->backgroundView()->backgroundColor()->alpha, 0.4);
  EXPECT_EQ(panel->visualEffectView()->frame(), (Rect{1, 1, 312, 256}));
  EXPECT_DOUBLE_EQ(panel->view()->cornerRadius(), 8);
  EXPECT_GT(panel->mStartTime(), 1.6e9);

  EXPECT_TRUE(panel->cropSwitch()->isOn());
  EXPECT_TRUE(panel->mattingSwitch()->isOn());
  EXPECT_FLOAT_EQ(panel->minScoreSlider()->value(), 0.4f);
  EXPECT_FLOAT_EQ(panel->maxScoreSlider()->value(), 0.8f);
  screenshot("people_mask_settings");
}

TEST_F(PeopleMaskSettingsTest, SwitchesWriteTheSettingsAtOnce) {
  driver->tapView(*panel->cropSwitch());
  EXPECT_TRUE(settings->peopleMaskDisableCrop());
  EXPECT_FALSE(settings->peopleMaskDisableMatting());
  driver->tapView(*panel->mattingSwitch());
  EXPECT_TRUE(settings->peopleMaskDisableMatting());
  driver->tapView(*panel->cropSwitch());
  EXPECT_FALSE(settings->peopleMaskDisableCrop());
  EXPECT_TRUE(isShown()) << "touches on the panel keep it open";
}

TEST_F(PeopleMaskSettingsTest, SlidersWriteAtOnceAndAMinimumAboveTheMaximumSlidesBack) {
  dragKnob(*panel->minScoreSlider(), -40);
  EXPECT_FLOAT_EQ(settings->peopleMaskMinScore(), 0.0f);
  EXPECT_FLOAT_EQ(settings->peopleMaskMaxScore(), 0.8f);

  dragKnob(*panel->minScoreSlider(), 40);
  EXPECT_FLOAT_EQ(settings->peopleMaskMinScore(), 0.8f) << "stored equal to the maximum at once";
  EXPECT_FLOAT_EQ(settings->peopleMaskMaxScore(), 0.8f);
  EXPECT_FLOAT_EQ(panel->minScoreSlider()->value(), 1.0f) << "the knob stays where it was let go";
  driver->advance(0.15);
  EXPECT_FLOAT_EQ(panel->minScoreSlider()->value(), 1.0f);
  driver->advance(0.3);
  EXPECT_FLOAT_EQ(panel->minScoreSlider()->value(), 0.8f) << "slid back after 0.2 s";
  screenshot("people_mask_settings_corrected");

  dragKnob(*panel->maxScoreSlider(), -40);
  EXPECT_FLOAT_EQ(settings->peopleMaskMaxScore(), 0.8f) << "the maximum may not fall below the minimum";
  EXPECT_FLOAT_EQ(settings->peopleMaskMinScore(), 0.8f);
  driver->advance(0.5);
  EXPECT_FLOAT_EQ(panel->maxScoreSlider()->value(), 0.8f);
}

TEST_F(PeopleMaskSettingsTest, TheDimmingViewTakesEveryTouchAndOneOutsideCloses) {
  auto& window = driver->window();
  for (const Point outside : {Point{10, 10}, Point{360, 650}, Point{187, 100}, Point{20, 333}})
    EXPECT_EQ(window.hitTestWithEvent(outside, nullptr), panel->backgroundView())
        << outside.x << "," << outside.y;

  driver->tap(centreOf(*panel->visualEffectView()));
  driver->advance(0.5);
  EXPECT_TRUE(isShown()) << "a touch inside keeps the panel";

  driver->tap({20, 60});
  driver->advance(0.1);
  EXPECT_TRUE(isShown()) << "fading out";
  driver->advance(0.4);
  EXPECT_FALSE(isShown());
  EXPECT_EQ(panel->backgroundView()->superview(), nullptr);
  EXPECT_EQ(KPPeopleMaskSettings::shared(), nullptr);
}

TEST_F(PeopleMaskSettingsTest, ThePeopleMaskAnswersYesAndChangesNothing) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto before = layer->image()->getPixelRepresentation();
  KPPeopleMask mask;
  EXPECT_TRUE(mask.maskCurrentLayer());
  settings->setPeopleMaskDisableCrop(true);
  EXPECT_EQ(mask.getBoundingBox(), (Rect{0, 0, 1, 1}));
  settings->setPeopleMaskDisableCrop(false);
  EXPECT_EQ(mask.getBoundingBox2(), (Rect{0, 0, 1, 1}));
  const auto after = layer->image()->getPixelRepresentation();
  EXPECT_TRUE(std::equal(before->pixelArray(), before->pixelArray() + before->width() * before->height() * 4,
                         after->pixelArray()));
}
