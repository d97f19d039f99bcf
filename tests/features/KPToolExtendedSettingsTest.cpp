/*
 * Drives the extended settings panel that a feature's settings panel opens above itself. The
 * fixture adds an application object around the editor state and puts the settings panel at the
 * bottom of the phone screen; shownExtended then opens the extended panel and waits out its
 * animation. The tests look at what is allowed during that animation, which touches close the
 * panel, how its parts hide and return, and a feature that has no such panel.
 */
#include "features/KPToolExtendedSettings.h"

#include <gtest/gtest.h>

#include "FeatureScreenTest.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "features/KPSlideDownBar.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"

namespace {

using testsupport::RecordingSettingsHost;
using testsupport::TestExtendedSettings;
using testsupport::TestFeatureSettings;

class ExtendedSettingsTest : public FeatureScreenTest {
 protected:
  void SetUp() override {
    FeatureScreenTest::SetUp();
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    // The cast is unchecked: it relies on the registered test feature making TestFeatureSettings.
    panel = std::static_pointer_cast<TestFeatureSettings>(feature.createSettings());
    panel->setDelegate(host);
    auto bar = panel->view();
    const double height = bar->frame().size.height;
    bar->setFrame({0, kPhone.height - height, kPhone.width, height});
    screen->view()->addSubview(bar);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  void TearDown() override {
    // Panel and application go before the base fixture releases the screen, the driver and the
    // editor state, the reverse of SetUp.
    panel.reset();
    application.reset();
    FeatureScreenTest::TearDown();
  }
  // 0.3 seconds are enough for the show animation to end, so callers get a panel that is open and
  // at rest.
  std::shared_ptr<TestExtendedSettings> shownExtended() {
    panel->showExtendedSettingsIfRequired();
    driver->advance(0.3);
    return std::static_pointer_cast<TestExtendedSettings>(panel->getSettings());
  }

  std::unique_ptr<KPApplication> application;
  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
  std::shared_ptr<TestFeatureSettings> panel;
};

TEST_F(ExtendedSettingsTest, ShowsAboveTheBottomBarsAndRefusesCloseWhileAnimating) {
  panel->showExtendedSettingsIfRequired();
  auto extended = panel->getSettings();
  ASSERT_TRUE(extended);
  // 667 - bottom bar 44 - height 150 - strip 56.
  EXPECT_EQ(extended->view()->frame(), (plat::Rect{0, 417, 375, 150}));
  EXPECT_TRUE(extended->isAnimating());
  EXPECT_FALSE(panel->canClose());
  // Refused while the panel is still moving: the host hears nothing. The same call after 0.3
  // seconds gets through, which shows that the animation alone held it back.
  panel->apply();
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.3);
  EXPECT_TRUE(panel->extendedSettingsShowing());
  EXPECT_EQ(std::static_pointer_cast<TestExtendedSettings>(extended)->syncs, 1);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  screenshot("extended_panel_phone");
  panel->apply();
  EXPECT_EQ(host->calls, (std::vector<std::string>{"apply"}));
}

TEST_F(ExtendedSettingsTest, ShowDuringAHideAnimationIsIgnored) {
  auto extended = shownExtended();
  extended->hideSettings();
  // No time passes between the two calls, so this one meets the hide animation at its start. It
  // must neither reverse that animation nor be kept for later: the view ends up out of its
  // superview.
  extended->showSettings();
  driver->advance(0.3);
  EXPECT_FALSE(extended->isShown());
  EXPECT_EQ(extended->view()->superview(), nullptr);
}

TEST_F(ExtendedSettingsTest, TouchesOutsideItAndTheBarBelowCloseIt) {
  auto extended = shownExtended();
  // The extended panel covers y 417 to 567. So 620 lies below it on the settings bar, 480 lies
  // inside it, and 200 lies above it, the one touch of the three that closes it.
  driver->tap({200, 620});  // on the settings bar below
  driver->advance(0.3);
  EXPECT_TRUE(extended->isShown());
  driver->tap({200, 480});  // on the panel
  driver->advance(0.3);
  EXPECT_TRUE(extended->isShown());
  driver->tap({200, 200});  // on the canvas
  driver->advance(0.3);
  EXPECT_FALSE(extended->isShown());
}

TEST_F(ExtendedSettingsTest, HideAllButRestoresEverySiblingsAlpha) {
  auto extended = shownExtended();
  extended->hideAllBut(extended->slider);
  driver->advance(0.3);
  for (const auto& label : extended->labels) EXPECT_EQ(label->alpha(), 0);
  EXPECT_EQ(extended->blurView()->alpha(), 0);
  EXPECT_EQ(extended->slider->alpha(), 1);
  extended->unhide();
  driver->advance(0.3);
  // The labels come back to 0.7 and not to 1, so unhide has to return each view to its earlier
  // alpha instead of making everything opaque.
  for (const auto& label : extended->labels) EXPECT_DOUBLE_EQ(label->alpha(), 0.7);
  EXPECT_EQ(extended->blurView()->alpha(), 1);
}

TEST_F(ExtendedSettingsTest, PullingTheKovaBarDownHidesItAndWithoutOneThePanelIsPlain) {
  oZSettings::getSettings().setUseKovaUI(true);
  // SetUp built its panel before the Kova setting was on, so that one is taken off the screen and
  // replaced by a new one.
  panel->view()->removeFromSuperview();
  panel = std::static_pointer_cast<TestFeatureSettings>(feature.createSettings());
  screen->view()->addSubview(panel->view());
  auto extended = shownExtended();
  ASSERT_TRUE(panel->slideBar());
  // The start of a pull, with no distance covered yet, is already enough to close the extended
  // panel.
  panel->slideBar()->panStep(plat::ui::GestureState::Began, 0);
  driver->advance(0.3);
  EXPECT_FALSE(extended->isShown());

  auto plain = std::static_pointer_cast<TestFeatureSettings>(feature.createSettings());
  plain->withExtended = false;
  plain->setDelegate(host);
  plain->showExtendedSettingsIfRequired();
  EXPECT_EQ(plain->getSettings(), nullptr);
  EXPECT_FALSE(plain->extendedSettingsShowing());
  EXPECT_TRUE(plain->canClose());
  plain->cancel();
  // The Kova panel above was never given the host, so this one entry comes from the plain panel.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"cancel"}));
}

}  // namespace
