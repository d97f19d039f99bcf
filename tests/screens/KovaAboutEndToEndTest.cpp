// The about screen of the Kova edition driven through the Kova main screen
// and its session screen as a user drives them, on a phone and a tablet:
// the tutorials open their videos, the support mail is written as a file,
// the settings install, prune and delete the sessions the screen wrote; and
// the edition hands a due rating prompt to the review request at the fifth
// real save after five real adds.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AboutRoute.h"
#include "document/KPSessionBrowserContainer.h"
#include "kova/KovaScreenTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "screens/KPRatingCollector.h"
#include "screens/KPTutorialSamplesVC.h"
#include "support/FlatPicture.h"
#include "support/RecordingLinks.h"

namespace {

namespace fs = std::filesystem;

// Symbolic links count by what they point to. The error code makes a folder that does not exist
// give an empty walk, so the count is 0 instead of an exception.
size_t filesBelow(const fs::path& folder) {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) count += entry.is_regular_file();
  return count;
}

// The fixture stands recorders and fixed answers in for the process-wide services that would reach
// outside the program. Those services outlive a test, so what SetUp puts in place there has to be
// taken back in TearDown.
class KovaAboutEndToEndTest : public KovaScreenTest {
 protected:
  void SetUp() override {
    KovaScreenTest::SetUp();
    // The identifier comes before the release: the app data made next then finds the Kova
    // edition's identifier in place, whatever it reads while it is built.
    plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kKovaEditionIdentifier));
    oZAppData::releaseSharedInstance();
    plat::ui::MailComposeViewController::setOutboxDirectory(folder_.path() / "outbox");
    // Reports success at once and opens nothing on the machine that runs the tests.
    plat::ui::DesktopServices::shared().setOpener([](const std::string&, auto done) { done(true); });
    plat::ui::LinkOpener::shared().setBackend(links);
    links->handled = {"https"};
    // Fixes the answer to "online", so the tutorials do not depend on the network of the machine.
    plat::Reachability::shared().setOverride(true);
  }

  // The collectors are detached before their stored counts are deleted, so no later event can be
  // counted into data that is being cleared. The base class goes last because it owns what the
  // rest still uses.
  void TearDown() override {
    KPCommonViewController::setRatingCollectors(nullptr, nullptr);
    KPRatingCollector::deleteAppData();
    oZRatingCollector::deleteAppData();
    plat::Reachability::shared().setOverride(std::nullopt);
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    plat::ui::MailComposeViewController::setOutboxDirectory(std::nullopt);
    plat::ui::DesktopServices::shared().reset();
    KovaScreenTest::TearDown();
  }

  // Looks the stack up on each call. The app data is a shared instance that can be released and
  // made again, so a kept reference could outlive it.
  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }

  // Waits for both signs of unfinished work, the cover and the paused rendering, then gives the
  // screen another half second. A failed ASSERT leaves only this function: the caller carries on
  // in a test already marked as failed.
  void finishWork() {
    ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover() && !screen->pauseRender(); }));
    settle(0.5);
  }

  // Two documents made as a user makes them: each a picture from the
  // session screen that starts a session and an empty layer after it, one
  // undo step.
  void startDocuments(const screenstest::Device& device) {
    screenstest::useDevice(device);
    presentIdle(device.size, device.idiom);
    for (int document = 0; document < 2; ++document) {
      screen->setPhotoPermissionReason(KPPhotoPermissionReason::loadSession);
      // The third channel is 120 for the first picture and 220 for the second, so the two
      // documents differ. A third round would give 320, more than a uint8_t holds.
      screen->photoBrowserLoadImageWithCropRectFixedSize(
          testsupport::flatPicture(120, 90, {40, 90, uint8_t(120 + 100 * document), 255}), {0, 0, 1, 1},
          std::nullopt);
      finishWork();
      screen->addEmptyLayer();
      finishWork();
      // Two layers in the second round as well: the picture began a new document, since adding to
      // the first one would have made four.
      ASSERT_EQ(layers().numberOfLayers(), 2);
    }
    ASSERT_EQ(screenstest::historySizes().size(), 2u);
  }

  // The session screen's settings button.
  std::shared_ptr<KPAboutViewController> openAboutFromSessions() {
    screen->presentSessionScreen();
    const auto sessions = screenstest::sessionsScreen(*driver);
    if (!sessions) return nullptr;
    // On this screen deleteButton() is the button that leads to the about screen.
    driver->tapView(*sessions->deleteButton());
    return screenstest::aboutOver(*driver, *sessions);
  }

  std::shared_ptr<testsupport::RecordingLinks> links = std::make_shared<testsupport::RecordingLinks>();
};

// Each device gets a whole round on the same fixture. Deleting the sessions comes last because it
// also drops the open document, and closeScreen() ends the round before the next device presents
// its own screen.
TEST_F(KovaAboutEndToEndTest, TheSessionScreensAboutOpensTutorialsMailsAndFreesTheSessions) {
  for (const auto& device : screenstest::kDevices) {
    SCOPED_TRACE(device.name);
    startDocuments(device);
    const auto about = openAboutFromSessions();
    ASSERT_TRUE(about);
    EXPECT_FALSE(about->animationTimer()) << "the Kova look has no balloons";
    EXPECT_TRUE(
        driver->screenshotToPng(screenstest::shot(std::string("kova-about-") + device.name + ".png")));

    const auto tutorials = screenstest::openTutorials(*driver, *about);
    ASSERT_TRUE(tutorials);
    const auto& basics = tutorials->basicTutorialViewController();
    // Layout is forced so that the cell for the item exists when it is asked for.
    basics->collectionView()->layoutIfNeeded();
    const auto cell =
        basics->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(
        driver->screenshotToPng(screenstest::shot(std::string("kova-tutorials-") + device.name + ".png")));
    // The recorder lives through both devices, so without this the tablet's wait would end at once
    // on the address left by the phone.
    links->opened.clear();
    driver->tapView(*cell);
    ASSERT_TRUE(runUntil([&] { return !links->opened.empty() && !oZAppCoverView::isCovered(); }));
    // Item 1 is the second tutorial, counted from 0. Comparing the whole list also shows that the
    // tap opened one address and no more.
    EXPECT_EQ(links->opened, std::vector<std::string>{basics->currentTutorials()[1].streamingURL});
    // Back to the about screen, which a phone's tutorials cover.
    if (const auto navigation = about->navigationController())
      navigation->popToRootViewControllerAnimated(false);
    settle(0.5);

    driver->tapView(*about->contactUsButton());
    settle(1);
    const auto mail = std::dynamic_pointer_cast<plat::ui::MailComposeViewController>(
        plat::ui::ViewController::topMostController());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject(), "Quenlor Support (iOS)");
    mail->send();
    settle(1);
    ASSERT_FALSE(mail->writtenFile().empty());
    EXPECT_TRUE(fs::exists(mail->writtenFile()));
    EXPECT_EQ(mail->writtenFile().extension(), ".eml");

    const auto settings = screenstest::openSettings(*driver, *about);
    ASSERT_TRUE(settings);
    screenstest::installPruneAndDelete(*driver, *settings, std::string("kova-prune-") + device.name + ".png");
    EXPECT_EQ(layers().numberOfLayers(), 0) << "the deleted document is dropped";
    about->close();
    settle(1);
    EXPECT_TRUE(oZSettings::getSettings().useKovaUI());
    closeScreen();
  }
}

// startDocuments() makes four adds, a picture and an empty layer for each of two documents, and
// one more layer makes five. The collectors must be installed before it, or those four would go
// uncounted.
TEST_F(KovaAboutEndToEndTest, TheKovaEditionRequestsAReviewAtTheFifthSaveAfterFiveAdds) {
  KPRatingCollector::installRatingCollectors();
  startDocuments(screenstest::kDevices[0]);
  screen->addEmptyLayer();  // the fifth add
  finishWork();
  const auto counters = KPRatingCollector::getRatingCollector();
  EXPECT_EQ(counters->events()[oZRatingCollector::stringForEvent(oZRatingCollector::kAddLayerEvent)].asInt(),
            5);
  const fs::path pictures = folder_.path() / "Pictures";
  // Saves are measured against this count, so files already in the folder do not matter.
  const size_t before = filesBelow(pictures);
  for (int save = 1; save <= 5; ++save) {
    SCOPED_TRACE(save);
    screen->saveBlendedImage();
    finishWork();
    EXPECT_EQ(filesBelow(pictures), before + size_t(save)) << "the save reached the library";
    // Saves 1 to 4 leave the count at 0 and save 5 raises it to 1, so a prompt that comes early or
    // twice fails here.
    EXPECT_EQ(plat::ui::DesktopServices::shared().reviewRequestCount(), save == 5 ? 1 : 0);
    EXPECT_FALSE(
        std::dynamic_pointer_cast<plat::ui::AlertController>(plat::ui::ViewController::topMostController()))
        << "the Kova edition shows no alert of its own";
  }
  EXPECT_FALSE(counters->events().contains(oZRatingCollector::stringForEvent(oZRatingCollector::kSaveEvent)))
      << "the prompt restarts the counting";
}

}  // namespace
