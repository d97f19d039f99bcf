// The about screen driven through the classic editor as a user drives it:
// its settings install, prune and delete the sessions the editor wrote, on a
// phone and a tablet; and the main edition asks for a rating at the fifth
// real save after five real adds, its "Needs work" answer ending in a
// feedback mail written as a file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AboutRoute.h"
#include "classic/ClassicFixture.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/MailComposeViewController.h"
#include "screens/KPRatingCollector.h"
#include "support/FlatPicture.h"

namespace {

namespace fs = std::filesystem;

// A folder that cannot be opened gives an empty list: the error_code constructor yields the end
// iterator instead of throwing. The order is whatever the file system returns, so callers should
// not depend on it once there is more than one file.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

// Puts process-wide services (photo library, mail outbox, desktop opener) in a test state on top
// of the classic editor fixture. Whatever SetUp installs here must be undone in TearDown, because
// these are shared objects that outlive one test.
class ClassicAboutEndToEndTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    fs::create_directories(folder_.path() / "library");
    plat::photos::PhotoLibrary::setShared(plat::photos::PhotoLibrary::fromManifest(
        plat::Json::parse(R"({"assets": []})").value(), folder_.path() / "library"));
    plat::ui::MailComposeViewController::setOutboxDirectory(outbox());
    // The opener launches nothing and reports success straight away, so a link or mail handed to
    // the desktop counts as opened.
    plat::ui::DesktopServices::shared().setOpener([](const std::string&, auto done) { done(true); });
  }

  void TearDown() override {
    // The collectors are taken off the controllers before their stored counts are deleted, so the
    // next test starts with neither prompts nor old counts.
    KPCommonViewController::setRatingCollectors(nullptr, nullptr);
    KPRatingCollector::deleteAppData();
    oZRatingCollector::deleteAppData();
    plat::ui::MailComposeViewController::setOutboxDirectory(std::nullopt);
    plat::ui::DesktopServices::shared().reset();
    plat::photos::PhotoLibrary::setShared(nullptr);
    ClassicScreenTest::TearDown();
  }

  fs::path outbox() const { return folder_.path() / "outbox"; }

  // Two documents made as a user makes them: each a picture that starts a
  // session and an empty layer after it, one undo step.
  void startDocuments(const screenstest::Device& device) {
    screenstest::useDevice(device);
    present(device.size, device.idiom, false);
    for (int document = 0; document < 2; ++document) {
      // Set again on each pass, before the load, so that the second picture also starts a session
      // instead of joining the first document.
      screen->setPhotoPermissionReason(ViewController::kReasonNewSession);
      // The blue channel is 120 for the first document and 220 for the second, so the two pictures
      // can be told apart.
      screen->photoBrowserLoadImageWithCropRectFixedSize(
          testsupport::flatPicture(120, 90, {40, 90, uint8_t(120 + 100 * document), 255}), {0, 0, 1, 1},
          std::nullopt);
      settle();
      screen->addEmptyLayer();
      settle();
      // The picture and the empty layer make 2. A second picture added to the first document would
      // leave more than that.
      ASSERT_EQ(oZAppData::getAppData()->layerStack().numberOfLayers(), 2);
    }
    ASSERT_EQ(screenstest::historySizes().size(), 2u);
  }

  // The editor's settings action of the device's kind.
  std::shared_ptr<KPAboutViewController> openAbout(const screenstest::Device& device) {
    // The return values are not used; the about screen is looked up afterwards over the editor,
    // the same way for both idioms.
    device.idiom == plat::InterfaceIdiom::Phone ? screen->settings() : screen->settingsiPad();
    return screenstest::aboutOver(*driver, *screen);
  }

  // Null when the topmost controller is of another kind, so the result serves both as a test for a
  // prompt and as the prompt itself.
  static std::shared_ptr<plat::ui::AlertController> shownAlert() {
    return std::dynamic_pointer_cast<plat::ui::AlertController>(
        plat::ui::ViewController::topMostController());
  }

  // Lets one test run the editor again for the next device without passing through TearDown. The
  // screen goes before the driver that hosts it, then the shared document data and pending
  // animations are dropped so the next round starts empty.
  void closeScreen() {
    screen.reset();
    driver.reset();
    oZAppData::releaseSharedInstance();
    plat::ui::ViewAnimator::reset();
  }
};

TEST_F(ClassicAboutEndToEndTest, TheEditorsSettingsInstallPruneAndDeleteTheSessionsItWrote) {
  for (const auto& device : screenstest::kDevices) {
    SCOPED_TRACE(device.name);
    startDocuments(device);
    const auto about = openAbout(device);
    ASSERT_TRUE(about);
    // Only the tablet shows the about screen inside a container; on the phone the pointer must be
    // null.
    EXPECT_EQ(about->container() != nullptr, device.idiom == plat::InterfaceIdiom::Tablet);
    EXPECT_TRUE(
        driver->screenshotToPng(screenstest::shot(std::string("classic-about-") + device.name + ".png")));
    const auto settings = screenstest::openSettings(*driver, *about);
    ASSERT_TRUE(settings);
    screenstest::installPruneAndDelete(*driver, *settings,
                                       std::string("classic-prune-") + device.name + ".png");
    EXPECT_EQ(oZAppData::getAppData()->layerStack().numberOfLayers(), 0) << "the deleted document is dropped";
    // The editor can only return to the sessions once the about screen is gone, and that takes a
    // while, hence the wait.
    about->close();
    EXPECT_TRUE(runUntil([&] { return screen->sessionsViewController() != nullptr; }))
        << "without a document the editor goes back to the sessions";
    closeScreen();
  }
}

TEST_F(ClassicAboutEndToEndTest, TheMainEditionAsksAtTheFifthSaveAndNeedsWorkWritesTheMail) {
  // Installed before the documents are made, because the adds made there must already be counted.
  KPRatingCollector::installRatingCollectors();
  startDocuments(screenstest::kDevices[0]);
  // Each of the two documents brought two adds, its picture and its empty layer, so 2 * 2 + 1 = 5.
  screen->addEmptyLayer();  // the fifth add
  settle();
  const auto counters = oZRatingCollector::getRatingCollector();
  EXPECT_EQ(counters->events()[oZRatingCollector::stringForEvent(oZRatingCollector::kAddLayerEvent)].asInt(),
            5);

  for (int save = 1; save <= 5; ++save) {
    screen->saveBlendedImage();
    ASSERT_EQ(coverOutcome(), "check mark") << "save " << save;
    // The last round leaves before settling, so the wait after the loop is what sees the prompt
    // arrive.
    if (save == 5) break;
    settle();
    EXPECT_FALSE(shownAlert()) << "no prompt before the fifth save, save " << save;
  }
  ASSERT_TRUE(runUntil([] { return shownAlert() != nullptr; })) << "the fifth save asks";
  settle();
  EXPECT_EQ(shownAlert()->title(), "Vorandel X Feedback");
  EXPECT_EQ(shownAlert()->message(), "Thanks for using Vorandel X! Are you enjoying the app?");
  EXPECT_TRUE(driver->screenshotToPng(screenstest::shot("classic-feedback-alert.png")));

  // The answer leads to a second alert, whose own action opens the mail composer; each step has to
  // settle before the next press.
  ASSERT_TRUE(driver->pressAlertAction("Needs work"));
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Share feedback"));
  settle();
  const auto mail = std::dynamic_pointer_cast<plat::ui::MailComposeViewController>(
      plat::ui::ViewController::topMostController());
  ASSERT_TRUE(mail);
  mail->send();
  settle();
  const auto written = filesIn(outbox());
  // The outbox belongs to this test's folder, so exactly one file proves that sending wrote one
  // mail and nothing else did.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".eml");
  EXPECT_EQ(written[0], mail->writtenFile());
  EXPECT_NE(mail->messageText().find("Vorandel X Feedback (iOS)"), std::string::npos);
  EXPECT_TRUE(counters->events()["needsWork"].asBool());
}

}  // namespace
