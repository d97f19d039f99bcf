/*
 * Checks how the shared application object passes lifecycle steps, URLs and quick actions to its
 * delegate and to notification observers, and how screen and window follow size changes. The
 * application tests build a headless driver first, then call the application directly as a
 * platform host would. A recording delegate writes each call into a journal, so the order of calls
 * and the refusals can be compared as plain strings. The last tests cover the screen's profile
 * values, the root controller's view and the driver's view lookup.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

using namespace plat;
using namespace plat::ui;

TEST(Application, LifecycleStepsArePostedInOrderAndTrackTheState) {
  HeadlessDriver driver;
  Application& app = Application::shared();
  std::vector<std::string> posted;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      "", &app, [&](const Notification& note) { posted.push_back(note.name); });

  // Pairs a member function with the state expected right after it, so the loop can walk the
  // lifecycle as a table.
  struct Step {
    void (Application::*call)();
    ApplicationState state;
  };
  app.didFinishLaunchingWithOptions();
  // Inactive lies between Active and Background in both directions, so going away and coming back
  // each pass through it.
  const Step steps[] = {
      {&Application::didBecomeActive, ApplicationState::Active},
      {&Application::willResignActive, ApplicationState::Inactive},
      {&Application::didEnterBackground, ApplicationState::Background},
      {&Application::willEnterForeground, ApplicationState::Inactive},
      {&Application::didBecomeActive, ApplicationState::Active},
  };
  for (const Step& step : steps) {
    (app.*step.call)();
    EXPECT_EQ(app.applicationState(), step.state);
  }
  app.willTerminate();
  // Seven names are expected: launch, the five steps of the table and termination. Becoming active
  // appears twice because the table returns to it.
  EXPECT_EQ(posted, (std::vector<std::string>{
                        kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                        kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                        kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification,
                        kApplicationWillTerminateNotification}));
}

namespace {

// Takes file URLs and the "LastSession" quick action, and keeps a journal.
class RecordingDelegate : public ApplicationDelegate {
 public:
  std::vector<std::string> journal;
  // Keeps only the latest completion; holding another one replaces it.
  std::function<void(bool)> heldCompletion;
  bool holdCompletions = false;

  void applicationDidBecomeActive(Application&) override { journal.push_back("active"); }
  void applicationWillTerminate(Application&) override { journal.push_back("terminate"); }
  bool applicationOpenURLOptions(Application&, const std::string& url, const Value&) override {
    // Journaled before the decision, so refused URLs leave an entry too.
    journal.push_back("open " + url);
    return url.starts_with("file:");
  }
  void applicationPerformActionForShortcutItemCompletionHandler(
      Application&, const ShortcutItem& item, std::function<void(bool)> completion) override {
    journal.push_back("shortcut " + item.type);
    // While holding, the caller gets no answer until the test invokes the stored completion
    // itself.
    if (holdCompletions) {
      heldCompletion = std::move(completion);
    } else {
      completion(item.type == "LastSession");
    }
  }
};

}  // namespace

TEST(Application, LifecycleReachesTheDelegateBeforeObservers) {
  HeadlessDriver driver;
  auto delegate = std::make_shared<RecordingDelegate>();
  Application::shared().setDelegate(delegate);
  // The observer writes into the delegate's own journal, so a single list shows which of the two
  // was reached first. It listens for one name only, which is why "terminate" has no "posted"
  // after it.
  auto observation = NotificationCenter::defaultCenter().addObserver(
      kApplicationDidBecomeActiveNotification, &Application::shared(),
      [&](const Notification&) { delegate->journal.push_back("posted"); });
  Application::shared().didBecomeActive();
  Application::shared().willTerminate();
  EXPECT_EQ(delegate->journal, (std::vector<std::string>{"active", "posted", "terminate"}));
}

TEST(Application, OpenURLGoesToTheDelegateAndReportsRefusals) {
  HeadlessDriver driver;
  Application& app = Application::shared();
  // Without a delegate nobody can accept the URL, so the result is false and the journal below has
  // no entry for this call.
  EXPECT_FALSE(app.openURLOptions("file:///tmp/a.png"));  // no delegate
  auto delegate = std::make_shared<RecordingDelegate>();
  app.setDelegate(delegate);
  EXPECT_TRUE(app.openURLOptions("file:///tmp/a.png"));
  EXPECT_FALSE(app.openURLOptions("mailto:x"));
  EXPECT_FALSE(app.openURLOptions(""));
  EXPECT_EQ(delegate->journal, (std::vector<std::string>{"open file:///tmp/a.png", "open mailto:x"}));
  // The path is normalised and then escaped: "/tmp/x/.." folds into "/tmp", and the space becomes
  // "%20".
  EXPECT_EQ(Application::fileURLForPath("/tmp/x/../a b.png"), "file:///tmp/a%20b.png");
}

TEST(Application, CommandLineOpensFilesAndPerformsQuickActions) {
  HeadlessDriver driver;
  auto delegate = std::make_shared<RecordingDelegate>();
  Application::shared().setDelegate(delegate);
  // The plain path reaches the delegate as a file URL and the shortcut option as a quick action,
  // in that order; the device option leaves no trace in the journal.
  EXPECT_TRUE(Application::shared().openFromCommandLine(
      {"--device=iPhone10,3", "/tmp/photo.jpg", "--shortcut=LastSession", "--data-dir", ""}));
  EXPECT_EQ(delegate->journal,
            (std::vector<std::string>{"open file:///tmp/photo.jpg", "shortcut LastSession"}));

  delegate->journal.clear();
  // The delegate answers false for this type, and that answer becomes the result of the whole
  // call.
  EXPECT_FALSE(Application::shared().openFromCommandLine({"--shortcut=Unknown"}));

  // An action that answers later is not waited for, and its late answer is safe.
  delegate->holdCompletions = true;
  EXPECT_TRUE(Application::shared().openFromCommandLine({"--shortcut=LastSession"}));
  ASSERT_TRUE(delegate->heldCompletion);
  // The call that handed out this completion has already returned, so the completion must not
  // depend on that call's local variables.
  delegate->heldCompletion(true);

  // Captured by reference, so it has to outlive the held completion's call below.
  bool handled = false;
  Application::shared().performActionForShortcutItem({.type = "LastSession"}, [&](bool h) { handled = h; });
  // Completions are still being held, so the flag turns true only here, once the delegate's stored
  // answer is passed on to the caller's closure.
  delegate->heldCompletion(true);
  EXPECT_TRUE(handled);
}

TEST(Screen, TakesTheDeviceProfileAndFollowsResizes) {
  DeviceProfile phone;
  phone.idiom = InterfaceIdiom::Phone;
  phone.screenWidth = 375;
  phone.screenHeight = 812;
  phone.screenScale = 3;
  // The landscape insets differ from the portrait ones on every side, so a mix-up of the two sets
  // can't go unnoticed.
  phone.portraitSafeAreaInsets = {44, 0, 34, 0};
  phone.landscapeSafeAreaInsets = {0, 44, 21, 44};
  Screen screen(phone);
  EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
  EXPECT_EQ(screen.bounds(), Rect(0, 0, 375, 812));
  EXPECT_EQ(screen.scale(), 3);
  EXPECT_EQ(screen.idiom(), InterfaceIdiom::Phone);
  EXPECT_EQ(screen.orientation(), InterfaceOrientation::Portrait);

  // Wider than tall now counts as landscape, which also selects the other set of insets.
  EXPECT_TRUE(screen.setSize({812, 375}));
  EXPECT_EQ(screen.orientation(), InterfaceOrientation::Landscape);
  EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{0, 44, 21, 44})) << "the insets turn with the screen";
  // A zero or negative side is refused, and the bounds stay at the last accepted size.
  EXPECT_FALSE(screen.setSize({0, 100}));
  EXPECT_FALSE(screen.setSize({-5, 100}));
  EXPECT_EQ(screen.bounds(), Rect(0, 0, 812, 375));

  // A scale of zero falls back to 1, so sizes in pixels don't collapse to nothing.
  phone.screenScale = 0;
  EXPECT_EQ(Screen(phone).scale(), 1);
}

TEST(Window, RootControllerViewFillsTheWindowThroughScreenChanges) {
  HeadlessDriver driver({.size = {300, 200}, .idiom = InterfaceIdiom::Phone, .scale = 2});
  EXPECT_EQ(driver.screen().idiom(), InterfaceIdiom::Phone);
  EXPECT_TRUE(driver.window().isKeyWindow());
  auto controller = ViewController::make<ViewController>();
  driver.window().setRootViewController(controller);
  // The frame matches the window size as given; the scale of 2 doesn't multiply it.
  EXPECT_EQ(controller->view()->frame(), Rect(0, 0, 300, 200));
  EXPECT_EQ(controller->view()->window(), &driver.window());

  driver.screen().setSize({200, 300});
  // The window is told about the new size before its root view is checked against it.
  driver.window().screenDidChangeSize();
  EXPECT_EQ(controller->view()->frame(), Rect(0, 0, 200, 300));

  // Clearing the root controller also detaches its view, while the test's own pointer keeps the
  // controller alive for the check.
  driver.window().setRootViewController(nullptr);
  EXPECT_EQ(controller->view()->superview(), nullptr);
}

TEST(HeadlessDriver, FindsViewsByIdentifierAndLabel) {
  HeadlessDriver driver;
  auto panel = View::make<View>(Rect{0, 0, 100, 100});
  auto button = View::make<View>(Rect{10, 10, 20, 20});
  button->setAccessibilityIdentifier("done");
  button->setAccessibilityLabel("Done");
  // The button sits one level below the window's direct child, so the lookups have to descend into
  // subviews.
  panel->addSubview(button);
  driver.window().addSubview(panel);
  EXPECT_EQ(driver.findViewByIdentifier("done"), button);
  EXPECT_EQ(driver.findViewByLabel("Done"), button);
  EXPECT_EQ(driver.findViewByLabel("Cancel"), nullptr);
  // The button's origin of 10 plus half its side of 20 gives 20 on both axes; the panel lies at
  // the origin and adds no offset.
  EXPECT_EQ(driver.centerOfView(*button), (Point{20, 20}));
}
