/*
 * Exercises the collector that counts added layers and saves in a property list and decides from
 * those counts when to ask for feedback. The first fixture works without a screen: a test writes
 * the store, moves a fake clock, registers events and passes button indexes as if an alert had
 * been answered. The second adds a headless window, so that the same counters lead to alerts,
 * links, a mail or a review request. The store file is the state that joins these steps, so many
 * checks read it back instead of asking the collector.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/MailComposeViewController.h"
#include "screens/KPRatingCollector.h"
#include "support/EditorStateTest.h"
#include "support/RecordingLinks.h"

namespace {

// In seconds, the unit of the clock handed to the collector, so a span such as 61 * kDay can be
// taken straight from kNow.
constexpr double kDay = 86400;
constexpr double kNow = 1.8e9;

// Collectors made in one test share the store path and the clock, so a second one carries on from
// what the first one wrote.
class RatingCollectorTest : public EditorStateTest {
 protected:
  // These services are shared by the whole process, so a link backend, opener or outbox left set
  // here would reach into the next test.
  void TearDown() override {
    plat::ui::DesktopServices::shared().reset();
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    plat::ui::MailComposeViewController::setOutboxDirectory(std::nullopt);
    EditorStateTest::TearDown();
  }

  std::filesystem::path storePath() const { return folder_.path() / "eventInfoFile"; }

  template <typename Collector = oZRatingCollector>
  std::shared_ptr<Collector> collector(const std::string& build = "100") {
    // The clock captures the fixture and reads its time at each call, so a test can move the time
    // after the collector is made. The collector must therefore not use its clock once the fixture
    // is gone.
    return std::make_shared<Collector>(
        oZRatingCollector::Options{storePath(), build, [this] { return now; }});
  }

  // Reads the file anew at each call. A missing or unreadable file gives an empty value, so the
  // comparison that follows fails instead of the read.
  plat::Value stored() const { return plat::PropertyList::read(storePath()).value_or(plat::Value()); }

  // A failed ASSERT leaves this helper but not the test that called it.
  void writeStore(plat::Value store) const { ASSERT_TRUE(plat::PropertyList::write(store, storePath())); }

  // Registers the adds first and then the saves. It touches no fixture state, which lets several
  // threads call it on one collector.
  static void count(oZRatingCollector& collector, int adds, int saves) {
    for (int i = 0; i < adds; ++i) collector.registerEvent(oZRatingCollector::kAddLayerEvent);
    for (int i = 0; i < saves; ++i) collector.registerEvent(oZRatingCollector::kSaveEvent);
  }

  double now = kNow;
};

TEST_F(RatingCollectorTest, CounterKeysHoldTheNumberInFourPlaces) {
  // The number is padded with spaces to a width of four, so 0 becomes three spaces and the digit.
  // These strings are the keys in the file, so a change of padding would lose the counts already
  // stored.
  EXPECT_EQ(oZRatingCollector::stringForEvent(0), "Event   0");
  EXPECT_EQ(oZRatingCollector::stringForEvent(1), "Event   1");
  EXPECT_EQ(oZRatingCollector::eventFromString("Event   1"), 1);
  auto counters = collector();
  count(*counters, 2, 1);
  EXPECT_EQ(stored()["Event   0"].asInt(), 2);
  EXPECT_EQ(stored()["Event   1"].asInt(), 1);
  EXPECT_EQ(stored()["statsForVersion"].asString(), "100");
}

// The threshold both counters must reach, by turned-down prompts and by
// whether feedback was given for an older build (60 days ago or more).
TEST_F(RatingCollectorTest, ThresholdFollowsIgnoredPromptsAndOlderFeedback) {
  struct Case {
    int ignored;
    bool olderFeedback;
    int threshold;
  };
  // Without older feedback the threshold is 5 + 2 * ignored, with ignored counted up to 3: two
  // refusals give 9, three give 11, and five still give 11. Older feedback adds 2 more, so the
  // highest value is 13.
  const Case cases[] = {{0, false, 5}, {1, false, 7}, {2, false, 9}, {3, false, 11}, {5, false, 11},
                        {0, true, 7},  {1, true, 9},  {2, true, 11}, {3, true, 13},  {9, true, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ignored " << c.ignored << ", older feedback " << c.olderFeedback);
    auto store = plat::Value::dictionary({{"statsForVersion", "100"}, {"requestIgnored", c.ignored}});
    if (c.olderFeedback) {
      // One day beyond the sixty-day limit. The key "99" marks that build as the one the feedback
      // was for, while the collector runs as "100".
      store["feedbackProvided"] = kNow - 61 * kDay;
      store["99"] = true;
    }
    writeStore(store);
    auto counters = collector();
    // The adds are at the threshold and the saves one short, so the next single save must tip the
    // answer.
    count(*counters, c.threshold, c.threshold - 1);
    EXPECT_FALSE(counters->shouldAskUserForFeedback());
    count(*counters, 0, 1);
    EXPECT_TRUE(counters->shouldAskUserForFeedback());
    // The reset has to clear the counters and keep the refusals. With three refusals the second
    // half registers 10 adds and 14 saves; had the refusals been cleared too, the threshold would
    // be back at 5 and the collector would ask.
    counters->resetStats();
    count(*counters, c.threshold - 1, c.threshold + 3);
    EXPECT_FALSE(counters->shouldAskUserForFeedback()) << "adds below the threshold";
  }
}

TEST_F(RatingCollectorTest, RecentFeedbackNeedsWorkAndThisBuildsFeedbackNeverAsk) {
  // Each store holds one reason to stay silent: feedback 59 days old, a "needs work" answer, or
  // feedback for the running build, which counts even after 400 days.
  const plat::Value stores[] = {
      plat::Value::dictionary({{"statsForVersion", "100"}, {"feedbackProvided", kNow - 59 * kDay}}),
      plat::Value::dictionary({{"statsForVersion", "100"}, {"needsWork", true}}),
      plat::Value::dictionary(
          {{"statsForVersion", "100"}, {"feedbackProvided", kNow - 400 * kDay}, {"100", true}})};
  for (const auto& store : stores) {
    SCOPED_TRACE(store.toString());
    writeStore(store);
    auto counters = collector();
    // Thirty of each is well above the highest threshold of 13, so the counters cannot be what
    // holds the prompt back.
    count(*counters, 30, 30);
    EXPECT_FALSE(counters->shouldAskUserForFeedback());
  }
}

TEST_F(RatingCollectorTest, ANewBuildClearsTheCountersOnly) {
  writeStore(plat::Value::dictionary({{"statsForVersion", "99"},
                                      {"Event   0", 4},
                                      {"Event   1", 3},
                                      {"requestIgnored", 2},
                                      {"needsWork", false},
                                      {"feedbackProvided", kNow - 100 * kDay}}));
  // Making the collector is enough: no event is registered, yet the file must already show the new
  // build.
  collector("100");
  const auto after = stored();
  EXPECT_FALSE(after.contains("Event   0"));
  EXPECT_FALSE(after.contains("Event   1"));
  EXPECT_EQ(after["statsForVersion"].asString(), "100");
  EXPECT_EQ(after["requestIgnored"].asInt(), 2);
  // The stored value is false, so the presence of the key is what shows that it was kept.
  EXPECT_TRUE(after.contains("needsWork"));
  EXPECT_EQ(after["feedbackProvided"].asDouble(), kNow - 100 * kDay);
}

TEST_F(RatingCollectorTest, AnUnreadableStoreStartsEmptyAndIsRewritten) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // collector reads it.
  std::ofstream(storePath()) << "not a property list";
  auto counters = collector();
  // An empty start holds the build and nothing else: counters appear with their first event, not
  // as zeros.
  EXPECT_EQ(counters->events(), plat::Value::dictionary({{"statsForVersion", "100"}}));
  counters->registerEvent(oZRatingCollector::kSaveEvent);
  EXPECT_EQ(stored()["Event   1"].asInt(), 1);
}

// A turned-down prompt reaches the file at once, not with the next event.
TEST_F(RatingCollectorTest, TurnedDownPromptsAreWrittenAtOnce) {
  auto counters = collector();
  // Pairs of alert kind and button index. The refusal is button 2 in the two feedback questions
  // and button 1 in the store and mail questions.
  const std::pair<int, int> refusals[] = {{oZRatingCollector::kFirstFeedback, 2},
                                          {oZRatingCollector::kNextFeedback, 2},
                                          {oZRatingCollector::kAppStoreReview, 1},
                                          {oZRatingCollector::kEmailFeedback, 1}};
  int expected = 0;
  for (const auto& [kind, button] : refusals) {
    counters->alertViewClickedButtonAtIndex(kind, button);
    EXPECT_EQ(stored()["requestIgnored"].asInt(), ++expected) << "kind " << kind;
  }
}

TEST_F(RatingCollectorTest, NeedsWorkThenCancelStopsEveryLaterPrompt) {
  auto counters = collector();
  // Button 1 is "needs work" in the first question, and button 1 in the mail question is the
  // refusal. The first answer must stay stored although no mail follows.
  counters->alertViewClickedButtonAtIndex(oZRatingCollector::kFirstFeedback, 1);
  counters->alertViewClickedButtonAtIndex(oZRatingCollector::kEmailFeedback, 1);
  // The long wait and the new build rule out the sixty-day limit and feedback for the same build,
  // so the stored "needs work" alone can keep the later collector silent.
  now += 1000 * kDay;
  auto later = collector("200");
  count(*later, 50, 50);
  EXPECT_FALSE(later->shouldAskUserForFeedback());
  EXPECT_TRUE(stored()["needsWork"].asBool());
}

// Saves count from the photo library's queue while the prompt's answers
// change the store on the main thread: nothing is lost in memory or file.
TEST_F(RatingCollectorTest, ChangesFromManyThreadsAllReachTheFile) {
  auto counters = collector();
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) savers.emplace_back([&] { count(*counters, 0, kEach); });
  // Runs while the savers are still counting. Both sides change the same store, so an update made
  // from an old copy would leave one of the two totals short of 200 saves or 50 refusals.
  for (int i = 0; i < kEach; ++i)
    counters->alertViewClickedButtonAtIndex(oZRatingCollector::kAppStoreReview, 1);
  // The totals are complete only after the joins, and the threads use the collector by reference,
  // so it has to outlive them.
  for (auto& saver : savers) saver.join();
  EXPECT_EQ(stored()["Event   1"].asInt(), kThreads * kEach);
  EXPECT_EQ(stored()["requestIgnored"].asInt(), kEach);
}

// Gives the prompts a phone-sized window and a bare root controller from which they can be
// presented.
class RatingPromptScreenTest : public RatingCollectorTest {
 protected:
  void SetUp() override {
    RatingCollectorTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{375, 667}, plat::InterfaceIdiom::Phone, 1});
    root = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver->window().setRootViewController(root);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  void TearDown() override {
    // The driver goes before the base fixture resets the services and removes its own state.
    driver.reset();
    RatingCollectorTest::TearDown();
  }

  // Null when nothing is presented and also when the presented screen is not an alert, so it
  // serves both the positive and the negative checks.
  std::shared_ptr<plat::ui::AlertController> shownAlert() const {
    return std::dynamic_pointer_cast<plat::ui::AlertController>(root->presentedViewController());
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<plat::ui::ViewController> root;
};

TEST_F(RatingPromptScreenTest, FifthSaveAfterFiveAddsAsksAndLoveLeadsToTheStore) {
  auto counters = collector();
  auto links = std::make_shared<testsupport::RecordingLinks>();
  links->handled = {"https"};
  plat::ui::LinkOpener::shared().setBackend(links);
  // With no refusals and no earlier feedback the threshold is 5 for each counter. Six adds do not
  // make up for the missing fifth save.
  count(*counters, 6, 4);
  counters->checkAndAskIfRequired();
  driver->advance(0.5);
  EXPECT_FALSE(shownAlert()) << "four saves are not enough";
  count(*counters, 0, 1);
  counters->checkAndAskIfRequired();
  driver->advance(0.5);
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Vorandel X Feedback");
  EXPECT_EQ(alert->message(), "Thanks for using Vorandel X! Are you enjoying the app?");
  // The key itself is gone, not set to zero.
  EXPECT_FALSE(stored().contains("Event   1")) << "the counters restart before the prompt";
  const auto shots = std::filesystem::current_path() / "screenshots" / "screens";
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(driver->screenshotToPng(shots / "rating-feedback-alert.png"));
  ASSERT_TRUE(driver->pressAlertAction("I love it!"));
  driver->advance(0.5);
  // The answer is stored under the running build before the store question is answered, so
  // refusing the review would not undo it.
  EXPECT_TRUE(stored()["100"].asBool());
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), "Would you like to write a review or leave a rating in the App Store?");
  ASSERT_TRUE(driver->pressAlertAction("Yeah, why not!"));
  driver->advance(0.5);
  EXPECT_EQ(links->opened, std::vector<std::string>{"https://vorandel.app/store/vorandel-x/review"});
}

TEST_F(RatingPromptScreenTest, NeedsWorkWritesTheFeedbackMailAsAFile) {
  const auto outbox = folder_.path() / "outbox";
  plat::ui::MailComposeViewController::setOutboxDirectory(outbox);
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  // Dropping the shared instance makes the next use build it under the new identifier. The alert
  // title without the "X" shows that the edition was picked up.
  oZAppData::releaseSharedInstance();
  auto counters = collector();
  count(*counters, 5, 5);
  counters->doCheckAndAsfIfRequired();
  driver->advance(0.5);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->title(), "Vorandel Feedback");
  ASSERT_TRUE(driver->pressAlertAction("Needs work"));
  driver->advance(0.5);
  ASSERT_TRUE(driver->pressAlertAction("Share feedback"));
  driver->advance(0.5);
  auto mail = std::dynamic_pointer_cast<plat::ui::MailComposeViewController>(root->presentedViewController());
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->subject(), "Vorandel Feedback (iOS)");
  EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{"support@vorandel.app"});
  // Reports success at once in place of the desktop, so sending the mail starts no outside
  // program.
  plat::ui::DesktopServices::shared().setOpener([](const std::string&, auto done) { done(true); });
  mail->send();
  driver->advance(0.5);
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(outbox)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".eml");
}

TEST_F(RatingPromptScreenTest, KovaEditionRequestsAReviewWithoutAlerts) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kKovaEditionIdentifier));
  oZAppData::releaseSharedInstance();
  auto counters = collector<KPRatingCollector>();
  // The second round needs no more events than the first: a request neither raises the threshold
  // nor starts the sixty-day pause. It also shows that the counters began again from nothing.
  for (int round = 1; round <= 2; ++round) {
    count(*counters, 5, 5);
    counters->doCheckAndAsfIfRequired();
    driver->advance(0.5);
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(plat::ui::DesktopServices::shared().reviewRequestCount(), round);
    EXPECT_FALSE(stored().contains("Event   0"));
  }
  EXPECT_FALSE(stored().contains("feedbackProvided"));
}

}  // namespace
