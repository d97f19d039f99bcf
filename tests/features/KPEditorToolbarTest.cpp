/*
 * Shows the editor toolbar on the phone screen, taps its buttons through the driver and compares
 * what reached a recording host. The host also flips the view-only-layer flag in the app data, as
 * the toggle button's look is tested across that change. Other cases read the buttons' alpha,
 * position and transform after the driver has run long enough for changes to settle.
 */
#include "features/KPEditorToolbar.h"

#include <gtest/gtest.h>

#include <numbers>

#include "FeatureScreenTest.h"
#include "features/KPEditorToolbarDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

class RecordingToolbarHost : public KPEditorToolbarDelegate {
 public:
  std::vector<std::string> calls;
  void toolbarCancel() override { calls.push_back("cancel"); }
  void toolbarAccept() override { calls.push_back("accept"); }
  void toolbarToogleViewLayer() override {
    calls.push_back("toggle");
    auto state = oZAppData::getAppData();
    // Recording the call is not enough here: the flag has to change too, so that two taps bring
    // the state back to where it began.
    state->setViewOnlyLayer(!state->viewOnlyLayer());
  }
  void toolbarOpenTutorialVideo() override { calls.push_back("tutorial"); }
};

class EditorToolbarTest : public FeatureScreenTest {
 protected:
  // The delegate and the tutorial choice are set before view() is first called, and half a second
  // runs before the toolbar is handed back.
  std::shared_ptr<KPEditorToolbar> showToolbar(bool tutorial) {
    auto toolbar = plat::ui::ViewController::make<KPEditorToolbar>();
    toolbar->setDelegate(host);
    toolbar->setShowTutorialButton(tutorial);
    toolbar->view()->setFrame({0, 20, kPhone.width, KPEditorToolbar::kHeight});
    toolbar->toolNameLabel()->setText(feature.displayName());
    screen->view()->addSubview(toolbar->view());
    driver->advance(0.5);
    return toolbar;
  }
  std::shared_ptr<RecordingToolbarHost> host = std::make_shared<RecordingToolbarHost>();
};

TEST_F(EditorToolbarTest, ButtonsReachTheHostAndDisabledStopsOnlyAccept) {
  auto toolbar = showToolbar(true);
  screenshot("toolbar_classic");
  toolbar->setDisabled(true);
  driver->tapView(*toolbar->acceptButton());
  driver->tapView(*toolbar->cancelButton());
  toolbar->setDisabled(false);
  driver->tapView(*toolbar->acceptButton());
  driver->tapView(*toolbar->tutorialButton());
  // Four taps give three entries: the first tap on accept fell while the toolbar was disabled, the
  // one on cancel did too but still counted.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"cancel", "accept", "tutorial"}));
}

TEST_F(EditorToolbarTest, ToggleTwiceReturnsToTheFirstLook) {
  auto toolbar = showToolbar(false);
  auto toggle = toolbar->viewLayerButton();
  const auto firstTint = toggle->tintColor();
  driver->tapView(*toggle);
  driver->advance(0.5);
  EXPECT_NE(toggle->tintColor(), firstTint);
  driver->tapView(*toggle);
  driver->advance(0.5);
  EXPECT_EQ(toggle->tintColor(), firstTint);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"toggle", "toggle"}));
  toolbar->setDisableToggleButton(true);
  // Read without advancing the driver, so the button has to vanish at once, not through an
  // animation.
  EXPECT_EQ(toggle->alpha(), 0);
}

TEST_F(EditorToolbarTest, TutorialButtonShowsOnlyWhenAsked) {
  EXPECT_TRUE(showToolbar(false)->tutorialButton()->isHidden());
  EXPECT_FALSE(showToolbar(true)->tutorialButton()->isHidden());
}

TEST_F(EditorToolbarTest, KovaShowsNameToggleAndTutorialInCancelsPlace) {
  // Has to come before showToolbar, which builds the toolbar and its view.
  oZSettings::getSettings().setUseKovaUI(true);
  auto toolbar = showToolbar(true);
  screenshot("toolbar_kova");
  EXPECT_EQ(toolbar->acceptButton()->alpha(), 0);
  EXPECT_EQ(toolbar->cancelButton()->alpha(), 0);
  EXPECT_EQ(toolbar->tutorialButton()->frame().origin.x, toolbar->cancelButton()->frame().origin.x);
  EXPECT_EQ(toolbar->viewLayerButton()->alpha(), 1);
}

TEST_F(EditorToolbarTest, ButtonsTurnWithTheDevice) {
  auto toolbar = showToolbar(false);
  struct Case {
    int64_t orientation;
    double angle;
  };
  // Orientation 3 is a quarter turn (a = 0, b = 1), 1 is upright (a = 1, b = 0) and 4 the opposite
  // quarter turn (a = 0, b = -1). Only b tells the two quarter turns apart, so both values are
  // compared.
  for (const auto& c : {Case{3, std::numbers::pi / 2}, Case{1, 0}, Case{4, -std::numbers::pi / 2}}) {
    toolbar->changeOrientationTo(c.orientation);
    driver->advance(0.5);
    const auto turn = plat::AffineTransform::rotation(c.angle);
    for (const auto& button :
         {toolbar->acceptButton(), toolbar->cancelButton(), toolbar->viewLayerButton()}) {
      EXPECT_NEAR(button->transform().a, turn.a, 1e-9) << c.orientation;
      EXPECT_NEAR(button->transform().b, turn.b, 1e-9) << c.orientation;
    }
    EXPECT_NEAR(toolbar->tutorialButton()->transform().b, 0, 1e-9);
  }
}

}  // namespace
