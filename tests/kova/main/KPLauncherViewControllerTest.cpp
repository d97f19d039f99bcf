// The launcher: the interface `useKovaUI` chooses at the first appearance,
// switches both ways with the old screen released and dropped by the
// editor state's registries, and rebuilding the screen.

#include "classic/ViewController.h"
#include "kova/KovaScreenTest.h"
#include "kova/main/KPLauncherViewController.h"

namespace {

// Runs the launcher as the window's root controller and checks which main screen it presents.
// `startLauncher` and `switchTo` both write the preference before the launcher acts on it, then
// let a second of driver time pass for the presentation to finish.
class KPLauncherViewControllerTest : public KovaScreenTest {
 protected:
  void TearDown() override {
    // The launcher goes first, while the driver that the base class destroys still exists.
    launcher.reset();
    KovaScreenTest::TearDown();
  }

  void startLauncher(bool kova) {
    oZSettings::getSettings().setUseKovaUI(kova);
    // The driver comes before the launcher, since the editor state made with it ticks on the
    // driver's run loop.
    startDriver();
    launcher = plat::ui::ViewController::make<KPLauncherViewController>();
    driver->window().setRootViewController(launcher);
    settle(1.0);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(launcher->mainScreen());
  }

  void closeLauncher() {
    launcher.reset();
    closeScreen();
  }

  // The shown screen is the launcher's, of the interface asked for, and the
  // canvas geometry's current one.
  void expectShown(bool kova) {
    const auto shown = launcher->mainScreen();
    ASSERT_TRUE(shown);
    EXPECT_EQ(launcher->presentedViewController(), shown);
    // The two casts together rule out a screen of the wrong interface as well as one of neither
    // type.
    EXPECT_EQ(std::dynamic_pointer_cast<KPKovaViewController>(shown) != nullptr, kova);
    EXPECT_EQ(std::dynamic_pointer_cast<ViewController>(shown) != nullptr, !kova);
    EXPECT_EQ(KPDataUIInterface::getDataUIInterface()->viewController(), shown);
  }

  // Registrations left after the dropped screen's have gone with a tick.
  static size_t renderObjects() {
    advanceFrames(2);
    return oZAppData::getAppData()->numberOfRenderObjects();
  }

  void switchTo(bool kova) {
    // Written first because the preference, not the argument, picks the screen that is presented.
    oZSettings::getSettings().setUseKovaUI(kova);
    KPLauncherViewController::switchUIToKova(kova);
    settle(1.0);
  }

  std::shared_ptr<KPLauncherViewController> launcher;
};

TEST_F(KPLauncherViewControllerTest, ThePreferenceChoosesTheInterfaceAtTheFirstAppearance) {
  // Both rounds run in one test, so `closeLauncher` must release the editor state for the second
  // to start fresh.
  for (const bool kova : {false, true}) {
    SCOPED_TRACE(kova ? "Kova" : "classic");
    startLauncher(kova);
    EXPECT_TRUE(launcher->launchedOnce());
    EXPECT_EQ(launcher->isKovaUI(), kova);
    expectShown(kova);
    EXPECT_EQ(launcher->view()->backgroundColor(), (plat::graphics::Color{0.15, 0.15, 0.15, 1}));
    closeLauncher();
  }
}

TEST_F(KPLauncherViewControllerTest, SwitchingBothWaysReleasesTheOldScreen) {
  startLauncher(false);
  // The baseline for the return to classic: anything a dropped screen left registered would raise
  // the later count above it.
  const size_t classicObjects = renderObjects();
  for (const bool kova : {true, false, true}) {
    SCOPED_TRACE(kova ? "to Kova" : "to classic");
    // Held weakly, as a `shared_ptr` here would itself keep the old screen alive and fail the
    // check.
    std::weak_ptr<KPCommonViewController> old = launcher->mainScreen();
    switchTo(kova);
    EXPECT_TRUE(old.expired()) << "the old screen is still held";
    EXPECT_EQ(launcher->isKovaUI(), kova);
    expectShown(kova);
    if (!kova) {
      EXPECT_EQ(renderObjects(), classicObjects);
    }
  }
  const auto kovaScreen = std::dynamic_pointer_cast<KPKovaViewController>(launcher->mainScreen());
  ASSERT_TRUE(kovaScreen);
  // Shows that the last screen is working, not just presented: it still gets as far as its session
  // screen.
  ASSERT_TRUE(runUntil([&] { return kovaScreen->sessionVC() != nullptr; }));
}

TEST_F(KPLauncherViewControllerTest, ASwitchToTheShownInterfaceChangesNothing) {
  startLauncher(true);
  // Held strongly on purpose: while it lives, no new screen can have the same address and pass for
  // the old one.
  const auto first = launcher->mainScreen();
  switchTo(true);
  EXPECT_EQ(launcher->mainScreen(), first);
  expectShown(true);
}

// The argument is kept; the preference chooses the screen.
TEST_F(KPLauncherViewControllerTest, TheSwitchPresentsWhatThePreferenceSays) {
  startLauncher(false);
  const auto first = launcher->mainScreen();
  // The preference is still classic, so `isKovaUI` turns true while the new screen is a classic
  // one.
  KPLauncherViewController::switchUIToKova(true);
  settle(1.0);
  EXPECT_TRUE(launcher->isKovaUI());
  EXPECT_NE(launcher->mainScreen(), first);
  expectShown(false);
}

TEST_F(KPLauncherViewControllerTest, ReloadingPresentsANewScreenOfTheSameInterface) {
  // A launcher that has never appeared has nothing to replace, so `reload` must not make a screen.
  // It stays alive through the test, yet `reloadUI` has to reach the launcher that is shown.
  auto unshown = plat::ui::ViewController::make<KPLauncherViewController>();
  unshown->reload();
  EXPECT_FALSE(unshown->mainScreen());
  startLauncher(true);
  std::weak_ptr<KPCommonViewController> first = launcher->mainScreen();
  KPLauncherViewController::reloadUI();
  settle(1.0);
  EXPECT_TRUE(first.expired());
  expectShown(true);
}

}  // namespace
