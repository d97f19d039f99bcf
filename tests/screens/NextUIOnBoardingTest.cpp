/*
 * Drives the two-stage offer of the Kova interface on a headless screen and checks what it shows
 * and what it answers. The fixture presents the offer over an empty host and collects the answers
 * in a list, so a test can tell no answer, one answer and several apart. A tap at the first stage
 * sets the choice, and the completion hears it after "Continue" has taken the screen away. The
 * previews are real Kova and settings screens in dummy mode, so the tests also check that showing
 * them leaves the user's interface and colours alone. Time moves only through the driver, which
 * makes "before" and "after" exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenshotPath.h"
#include "core/oZNamedColors.h"
#include "core/oZSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPNextUIOnBoarding.h"
#include "screens/KPSettingsViewController.h"
#include "support/EditorStateTest.h"
#include "uikit/KPGradientButton.h"

namespace {

namespace ui = plat::ui;

// The offer over a plain host on a fresh editor state: its Kova preview is
// the only Kova screen, so it becomes the canvas geometry's controller.
class NextUIOnBoardingTest : public EditorStateTest {
 protected:
  // Animations and section factories are static state, reset on both sides of a test so that
  // neither an earlier test nor this one leaks into the next.
  void SetUp() override {
    EditorStateTest::SetUp();
    ui::ViewAnimator::reset();
    KPKovaViewController::resetSectionFactories();
  }

  // The screens go before the driver whose window shows them, and all of them before the shared
  // state they use is reset.
  void TearDown() override {
    offer.reset();
    host.reset();
    driver.reset();
    KPKovaViewController::resetSectionFactories();
    ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // Can be called again within a test, as the loops below do: it drops the old screens and builds
  // a new set. The device profile is set first, so everything made after it sees the right size
  // and idiom.
  void present(plat::Size size = {375, 667}, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = idiom;
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    plat::DeviceProfile::setCurrent(profile);
    offer.reset();
    host.reset();
    driver.reset();  // before the next one, whose window becomes the key window
    driver = std::make_unique<ui::HeadlessDriver>(ui::HeadlessScreenOptions{size, idiom, 1});
    // A new geometry for each offer, made before it, so the preview does not meet the controller
    // of the previous round.
    KPDataUIInterface::create();
    host = ui::ViewController::make<ui::ViewController>();
    driver->window().setRootViewController(host);
    driver->advance(0.1);
    offer = ui::ViewController::make<KPNextUIOnBoarding>();
    offer->setBlock([this](bool accepted) { answers.push_back(accepted); });
    host->presentViewControllerAnimatedCompletion(offer, false);
    driver->advance(1);
  }

  // Checks the stage number together with the texts that depend on it. The same two buttons serve
  // both stages, so only their titles tell which meaning a tap has.
  void expectStage(int stage) {
    EXPECT_EQ(offer->stage(), stage);
    EXPECT_EQ(offer->button1()->currentTitle(), stage == 0 ? "Later" : "Back");
    EXPECT_EQ(offer->button2()->currentTitle(), stage == 0 ? "Let me try!" : "Continue");
    EXPECT_EQ(offer->infoLabel()->text(),
              stage == 0 ? "A NEW SIMPLER INTERFACE" : "YOU CAN SWITCH ANYTIME IN THE SETTINGS");
  }

  std::unique_ptr<ui::HeadlessDriver> driver;
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<KPNextUIOnBoarding> offer;
  std::vector<bool> answers;
};

}  // namespace

// Needs no fixture, as no screen is made. The completion runs before showIfRequired returns, which
// is why the list can be compared straight away.
TEST(NextUIOnBoardingEntryTest, ShowIfRequiredAnswersNoAtOnceAndShowsNothing) {
  std::vector<bool> answers;
  EXPECT_FALSE(KPNextUIOnBoarding::showIfRequired([&](bool accepted) { answers.push_back(accepted); }));
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(KPNextUIOnBoarding::showIfRequired({})) << "no completion is fine too";
}

// The choice made last at stage 0 counts. In the second case "Let me try!" chooses yes, "Back"
// returns to stage 0, "Later" changes the choice to no, and "Continue" delivers false.
TEST_F(NextUIOnBoardingTest, TheLastChoiceReachesTheCompletionOnceTheScreenHasGone) {
  enum Tap { kLeft, kRight };
  const struct {
    const char* what;
    std::vector<Tap> taps;  // the last one is "Continue"
    bool accepted;
  } cases[] = {
      {"Later, Continue", {kLeft, kRight}, false},
      {"Let me try!, Back, Later, Continue", {kRight, kLeft, kLeft, kRight}, false},
      {"Let me try!, Continue", {kRight, kRight}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    present();
    expectStage(0);
    int stage = 0;
    for (size_t i = 0; i < c.taps.size(); ++i) {
      driver->tapView(c.taps[i] == kLeft ? *offer->button1() : *offer->button2());
      if (i + 1 < c.taps.size()) {
        // Each tap but the last flips the stage: from 0 both buttons lead to 1, and at 1 the tap
        // before the end is "Back".
        stage = 1 - stage;
        expectStage(stage);
        driver->advance(0.3);
      }
    }
    // Checked with no time advanced since the "Continue" tap, so an answer sent directly from the
    // tap would be caught.
    EXPECT_TRUE(answers.empty()) << "not before the screen has gone";
    driver->advance(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(answers, std::vector<bool>{c.accepted});
  }
}

TEST_F(NextUIOnBoardingTest, BothPreviewsDrawInsideTheFrameWithoutTouches) {
  present();
  const auto kova = offer->uiSample();
  ASSERT_TRUE(kova);
  EXPECT_TRUE(kova->isDummy());
  EXPECT_EQ(KPDataUIInterface::getDataUIInterface()->viewController(), kova)
      << "the preview is the canvas geometry's screen";
  EXPECT_FALSE(kova->sessionVC()) << "the preview starts nothing";
  // The preview leaves a border of 2 points on each side of its frame, and the settings sample
  // below must fill the same rectangle.
  const plat::Rect inner = offer->previewImage()->bounds().insetBy(2, 2);
  EXPECT_EQ(kova->view()->superview(), offer->previewImage());
  EXPECT_EQ(kova->view()->frame(), inner);
  EXPECT_FALSE(kova->view()->isUserInteractionEnabled());
  EXPECT_EQ(offer->previewImage()->cornerRadius(), 8);
  EXPECT_EQ(kova->view()->cornerRadius(), 7);
  EXPECT_FALSE(offer->settingsSample()) << "made on first use";
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("offer-phone-stage0.png")));

  // "Later" moves on to the second stage just as "Let me try!" does, and that is when the settings
  // sample is made.
  driver->tapView(*offer->button1());
  const auto settings = offer->settingsSample();
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->isDummy());
  EXPECT_EQ(settings->view()->frame(), inner);
  EXPECT_FALSE(settings->view()->isUserInteractionEnabled());
  // The presentation value follows the running animation, so it reads exactly 1 only once the fade
  // is over; the extra 0.1 makes sure of that.
  driver->advance(KPNextUIOnBoarding::kSettingsFade + 0.1);
  EXPECT_EQ(settings->view()->presentationAlpha(), 1);
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("offer-phone-stage1.png")));
  // The same button is now "Back". It fades the settings sample out but keeps it, so the next
  // visit shows the same object.
  driver->tapView(*offer->button1());
  driver->advance(KPNextUIOnBoarding::kSettingsFade + 0.1);
  EXPECT_EQ(settings->view()->presentationAlpha(), 0);
  EXPECT_EQ(offer->settingsSample(), settings) << "made once";
}

// The right button wears the Kova scheme's gradient whichever interface is
// chosen, and the choice is left as it was.
TEST_F(NextUIOnBoardingTest, TheChosenInterfaceStaysAsItWas) {
  const auto kovaGradient =
      std::vector{*oZNamedColor("schemeGradient1Kova"), *oZNamedColor("schemeGradient2Kova")};
  for (const bool kova : {false, true}) {
    SCOPED_TRACE(kova ? "Kova chosen" : "classic chosen");
    oZSettings::getSettings().setUseKovaUI(kova);
    oZSettings::getSettings().resetSchemeColor();
    // Read after the reset, so it is the colour belonging to the interface just chosen. Building a
    // Kova preview while classic is chosen must not leave another colour behind.
    const auto primary = oZSettings::getSettings().getSchemeColorPrimary();
    present();
    EXPECT_EQ(oZSettings::getSettings().useKovaUI(), kova);
    EXPECT_EQ(oZSettings::getSettings().getSchemeColorPrimary(), primary) << "the scheme is back too";
    EXPECT_EQ(offer->gradientButton2()->gradient().colors, kovaGradient);
    EXPECT_EQ(offer->button2()->gradient(), offer->gradientButton2());
    EXPECT_EQ(offer->gradientButton2()->frame(), offer->button2()->bounds());
    EXPECT_EQ(offer->gradientButton1()->gradient().colors,
              (std::vector<plat::graphics::Color>{{0.3, 0.3, 0.3, 1}, {0.2, 0.2, 0.2, 1}}));
  }
}

TEST_F(NextUIOnBoardingTest, ScreenshotsOnATablet) {
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("offer-tablet-stage0.png")));
  driver->tapView(*offer->button2());
  driver->advance(0.5);
  EXPECT_EQ(offer->stage(), 1);
  // The choice is already stored at the tap, before "Continue" hands it to the completion.
  EXPECT_TRUE(offer->nextUIAccepted());
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("offer-tablet-stage1.png")));
}
