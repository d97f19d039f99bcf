// The Kova main screen's start-up: the route to the session screen through
// the photo library's permission, in every authorisation state, however
// often it is started again while it is under way.

#include <set>

#include "kova/KovaScreenTest.h"
#include "kova/main/KPEditSection.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/ui/AlertController.h"
#include "support/RecordingSection.h"

namespace {

struct RouteCase {
  const char* status;
  const char* onRequest;
  bool alert;
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c) {
  return out << c.status << " then " << c.onRequest;
}

class KovaStartUpTest : public KovaScreenTest, public ::testing::WithParamInterface<RouteCase> {
 protected:
  std::shared_ptr<plat::ui::AlertController> shownAlert() const {
    return std::dynamic_pointer_cast<plat::ui::AlertController>(screen->presentedViewController());
  }
  bool sessionScreenShown() const {
    return screen->sessionVC() && screen->presentedViewController() == screen->sessionVC() &&
           !screen->sessionVC()->isBeingPresented();
  }

  // Every session screen and alert the screen made, while the main loop
  // runs until the session screen is on screen; "Not now" answers an alert.
  // While the route is under way (the permission poll runs or the route is
  // marked) it is started again every frame.
  void runRoute(bool restartMeanwhile) {
    const bool done = runUntil([&] {
      if (const auto alert = shownAlert()) {
        alerts.insert(alert.get());
        if (!alert->isBeingPresented()) driver->pressAlertAction("Not now");
      }
      if (screen->sessionVC()) sessions.insert(screen->sessionVC().get());
      if (restartMeanwhile && (screen->photoPermissionTimer() || screen->isAddingLayer()))
        screen->openBrowser();
      return sessionScreenShown();
    });
    ASSERT_TRUE(done) << "the session screen never came";
    // Anything left running would show a second screen or alert now.
    for (int frame = 0; frame < 60; ++frame) {
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      if (screen->sessionVC()) sessions.insert(screen->sessionVC().get());
      if (const auto alert = shownAlert()) alerts.insert(alert.get());
    }
  }

  std::set<const void*> sessions;
  std::set<const void*> alerts;
};

TEST_P(KovaStartUpTest, OneSessionScreenComesHoweverOftenTheRouteStarts) {
  const auto c = GetParam();
  useLibrary(c.status, c.onRequest);
  present();
  runRoute(true);
  EXPECT_EQ(sessions.size(), 1u);
  EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u);
  EXPECT_TRUE(sessionScreenShown());
  EXPECT_FALSE(screen->photoPermissionTimer());
  EXPECT_EQ(screen->photoPermissionReason(), KPPhotoPermissionReason::loadSession);
}

INSTANTIATE_TEST_SUITE_P(EveryAuthorisation, KovaStartUpTest,
                         ::testing::Values(RouteCase{"authorized", "authorized", false},
                                           RouteCase{"limited", "limited", false},
                                           RouteCase{"denied", "denied", false},
                                           RouteCase{"restricted", "restricted", false},
                                           RouteCase{"notDetermined", "authorized", false},
                                           RouteCase{"notDetermined", "limited", false},
                                           RouteCase{"notDetermined", "denied", true},
                                           RouteCase{"notDetermined", "restricted", true}));

// A second request while an answer is pending replaces the first poll
// instead of leaving it running: one answer, one session screen.
TEST_F(KovaStartUpTest, ASecondRequestWhileTheAnswerIsPendingLeavesOnePoll) {
  useLibrary("notDetermined", "authorized");
  present();
  screen->setPhotoPermissionReason(KPPhotoPermissionReason::loadSession);
  screen->setIsAddingLayer(true);
  screen->requestPermissionToAccessPhotos();
  screen->requestPermissionToAccessPhotos();
  runRoute(false);
  EXPECT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(screen->photoPermission(), 1);
}

// The route tells the current section before and after it starts.
TEST_F(KovaStartUpTest, TheRouteTellsTheCurrentSection) {
  const auto log = std::make_shared<testsupport::RecordingSection::Log>();
  KPKovaViewController::setSectionFactory(
      KPSectionType::editor, testsupport::RecordingSection::factory(KPSectionType::editor, "tools", log));
  present();
  runRoute(false);
  EXPECT_EQ(*log, (std::vector<std::string>{"tools recordSectionForCrashReports", "tools activate",
                                            "tools projectWillUnload", "tools sessionBrowserWillOpen"}));
}

// A refusal during start-up: the alert, then "Not now" still leads to the
// session screen, on a phone and on a tablet.
TEST_F(KovaStartUpTest, ARefusalShowsThePermissionAlertAndStillReachesTheSessionScreen) {
  const std::vector<std::pair<std::string, std::pair<plat::Size, plat::InterfaceIdiom>>> devices{
      {"phone", {kPhone, plat::InterfaceIdiom::Phone}}, {"tablet", {kTablet, plat::InterfaceIdiom::Tablet}}};
  for (const auto& [name, device] : devices) {
    SCOPED_TRACE(name);
    useLibrary("notDetermined", "denied");
    present(device.first, device.second);
    ASSERT_TRUE(runUntil([&] { return shownAlert() && !shownAlert()->isBeingPresented(); }));
    settle(0.5);
    EXPECT_EQ(shownAlert()->title(), "Permission");
    EXPECT_EQ(shownAlert()->message(),
              "You have not granted permission to access your photos. Would you like to do it now?");
    ASSERT_EQ(shownAlert()->actions().size(), 2u);
    EXPECT_EQ(shownAlert()->actions()[0]->title(), "Sure");
    EXPECT_EQ(shownAlert()->actions()[1]->title(), "Not now");
    EXPECT_FALSE(screen->isAddingLayer());
    screenshot("permission-alert-" + name);
    ASSERT_TRUE(driver->pressAlertAction("Not now"));
    ASSERT_TRUE(runUntil([&] { return sessionScreenShown(); }));
    settle(1.0);
    EXPECT_FALSE(screen->sessionVC()->showCancelButton());
    screenshot("session-screen-" + name);
    closeScreen();
  }
}

// A finish reported while no first-run pages show starts nothing.
TEST_F(KovaStartUpTest, AFinishWithoutPagesShownDoesNothing) {
  present();
  screen->onboardingDone();
  EXPECT_FALSE(screen->onboardingViewController());
  EXPECT_FALSE(screen->isAddingLayer()) << "the session route did not start from here";
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() != nullptr; })) << "the start-up's own route goes on";
}

}  // namespace
