#pragma once

// The Kova main screen on a headless device: a fresh editor state choosing
// the Kova interface, a photo library with the authorisation a test asks
// for, a driver whose window shows the screen, and screenshots in
// screenshots/kova. The screen starts its route to the session screen 0.1 s
// after it loads, as at a start of the program.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "document/KPSessionViewController.h"
#include "gpu/KPDataUIInterface.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/panels/KovaPanelsTest.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewAnimator.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "support/WhatsNewShown.h"

class KovaScreenTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};
  static constexpr plat::Size kTablet{1024, 768};

  void SetUp() override {
    EditorStateTest::SetUp();
    plat::ui::ViewAnimator::reset();
    KPKovaViewController::resetSectionFactories();
    oZSettings::getSettings().setUseKovaUI(true);
    useLibrary("authorized", "authorized");
  }

  void TearDown() override {
    screen.reset();
    KPPhotoBrowserViewController::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    driver.reset();
    plat::photos::PhotoLibrary::setShared(nullptr);
    KPKovaViewController::resetSectionFactories();
    plat::ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // An empty library answering `status`, and `onRequest` once asked.
  void useLibrary(const std::string& status, const std::string& onRequest) {
    const auto manifest =
        plat::Json::parse(R"({"authorization": ")" + status + R"(", "authorizationOnRequest": ")" +
                          onRequest + R"(", "assets": []})");
    ASSERT_TRUE(manifest);
    library = plat::photos::PhotoLibrary::fromManifest(*manifest, folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
  }

  void present(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    startDriver(size, idiom);
    showScreen();
  }

  // The driver makes a new main run loop: the editor state made after it
  // ticks its display link on that loop. As after earlier starts, the
  // first-run pages and this build's what's-new sheet were seen.
  void startDriver(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    KPDataUIInterface::create();
    testsupport::markStartedBefore();
  }

  // The screen's view loads and lays out in the first frame; its start-up
  // timer has not fired yet.
  void showScreen() {
    screen = plat::ui::ViewController::make<KPKovaViewController>();
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  // A fresh editor state on the same data folder, asked to open the last
  // session, as a start from the "LastSession" shortcut does.
  void reopenLastSession() {
    screen.reset();
    driver.reset();
    oZAppData::releaseSharedInstance();
    startDriver();
    oZAppData::getAppData()->setLoadingLastSession(true);
    showScreen();
    settle(1.0);
  }

  // Ends the screen, its driver and the editor state, for a test that
  // presents again (on another device).
  void closeScreen() {
    screen.reset();
    KPPhotoBrowserViewController::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    driver.reset();
    oZAppData::releaseSharedInstance();
  }

  // The screen with the session screen and the first pass's cover gone.
  void presentIdle(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    present(size, idiom);
    ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
    screen->dismissViewControllerAnimatedCompletion(false);
    settle(3.5);
  }

  void settle(double seconds = 0.6) { driver->advance(seconds); }

  bool runUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  void screenshot(const std::string& name) {
    const auto path = kovatest::screenshotPath(name);
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

  std::shared_ptr<plat::photos::PhotoLibrary> library;
  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<KPKovaViewController> screen;
};
