/*
 * Exercises the panels that hand things to the desktop: mail, file picking, sharing, the open-in
 * menu, fonts, settings and video playback. The fixture replaces the shared desktop opener with
 * one that logs each target and accepts or refuses it by its path, so no real program is started.
 * Most tests present a panel on the root controller, tap its controls by label, and compare the
 * files written, the targets opened and the delegate's or handler's reports. Desktop services, the
 * mail outbox and the data directory are process-wide settings, so they are put back after each
 * test.
 */
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Paths.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/FontPickerViewController.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/VideoPlayerView.h"
#include "support/TempDir.h"

using namespace plat;
using namespace plat::ui;
namespace fs = std::filesystem;

namespace {

using Log = std::vector<std::string>;

// Reads in binary so that the line ends of a mail message arrive unchanged. A file that cannot be
// opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on disk when the next line runs.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The test opener refuses targets with this in their path, as when no program
// can take them.
constexpr const char* kRefused = "refused";

class SystemPanelTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {1024, 768}}};
  std::shared_ptr<ViewController> root = ViewController::make<ViewController>();
  testsupport::TempDir temp;
  // Each target given to the opener, in order, including those it refuses.
  Log opened;

  void SetUp() override {
    driver.window().setRootViewController(root);
    // Clears what is left in the shared services before the test's own opener goes in.
    DesktopServices::shared().reset();
    DesktopServices::shared().setOpener([this](const std::string& target, DesktopServices::Completion done) {
      opened.push_back(target);
      // Answers at once, within the call. A panel that reports later than this does so by its own
      // choice and not because of the opener.
      done(target.find(kRefused) == std::string::npos);
    });
  }
  void TearDown() override {
    // The opener holds a pointer to this fixture, so it has to be gone before the fixture is
    // destroyed.
    DesktopServices::shared().reset();
    MailComposeViewController::setOutboxDirectory(std::nullopt);
    Paths::setDataDirectory({});
  }
  // Lays the window out first, so that a panel presented just before has its controls in place,
  // and then allows half a second for what the tap sets off. A label that is not found fails the
  // test but ends only this helper; the calling test goes on.
  void tapLabel(const std::string& label) {
    driver.window().layoutIfNeeded();
    auto view = driver.findViewByLabel(label);
    ASSERT_TRUE(view) << label;
    driver.tapView(*view);
    driver.advance(0.5);
  }
};

class MailResult : public MailComposeViewControllerDelegate {
 public:
  Log results;
  void mailComposeControllerDidFinishWithResultError(MailComposeViewController& composer,
                                                     MailComposeResult result, const std::string&) override {
    results.push_back(result == MailComposeResult::Sent     ? "sent"
                      : result == MailComposeResult::Failed ? "failed"
                                                            : "other");
    // The composer is closed here, by its delegate, which is why the test can expect nothing to be
    // presented afterwards.
    composer.dismissViewControllerAnimatedCompletion(true);
  }
};

TEST_F(SystemPanelTest, MailComposerWritesAnEmlIntoTheOutboxAndOpensIt) {
  MailComposeViewController::setOutboxDirectory(temp.path() / "Outbox");
  ASSERT_TRUE(MailComposeViewController::canSendMail());
  auto composer = ViewController::make<MailComposeViewController>();
  auto result = std::make_shared<MailResult>();
  composer->setMailComposeDelegate(result);
  // The line break in the address tries to start a header of its own. The message must drop the
  // break and keep the remaining text as part of the recipient.
  composer->setToRecipients({"help@example.com\r\nBcc: everyone@example.com"});
  // The accented letter is outside ASCII, so the header has to carry the subject as Base64 of its
  // UTF-8 bytes.
  composer->setSubject("Masque partagé");
  composer->setMessageBodyIsHTML("Hello", false);
  // A zero byte and values above 127 would be damaged if the attachment were handled as text.
  const std::vector<uint8_t> bytes{0, 1, 2, 250, 255, 'x'};
  // A bare quote would end the quoted filename early in the header, so it is expected to be left
  // out: mask.qmask.
  composer->addAttachmentDataMimeTypeFileName(bytes, "application/octet-stream", "mask\".qmask");
  root->presentViewControllerAnimatedCompletion(composer, false);
  tapLabel("Send");

  EXPECT_EQ(result->results, Log{"sent"});
  ASSERT_FALSE(composer->writtenFile().empty());
  EXPECT_EQ(composer->writtenFile().parent_path(), temp.path() / "Outbox");
  EXPECT_EQ(composer->writtenFile().extension(), ".eml");
  EXPECT_EQ(opened, Log{composer->writtenFile().string()});
  const std::string message = readFile(composer->writtenFile());
  // The injected header stays inside the To line.
  EXPECT_NE(message.find("To: help@example.comBcc: everyone@example.com\r\n"), std::string::npos);
  EXPECT_EQ(message.find("\r\nBcc:"), std::string::npos);
  const std::string subject = "Masque partagé";
  EXPECT_NE(message.find(
                "Subject: =?UTF-8?B?" +
                Base64::encode(std::span(reinterpret_cast<const uint8_t*>(subject.data()), subject.size())) +
                "?=\r\n"),
            std::string::npos);
  EXPECT_NE(message.find("filename=\"mask.qmask\""), std::string::npos);
  // This header marks the message as a draft, so mail programs that know it open it for editing
  // instead of showing it as received mail.
  EXPECT_NE(message.find("X-Unsent: 1"), std::string::npos);
  const auto encoded = Base64::encode(bytes);
  // The blank line ends the part's headers and the data follows. Six bytes become eight Base64
  // characters, which fit on a single line.
  EXPECT_NE(message.find("\r\n\r\n" + encoded + "\r\n"), std::string::npos);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(SystemPanelTest, MailComposerFailsWhenNoMailProgramTakesTheMessage) {
  // The outbox folder's own name holds the refused word, so the path of any message written there
  // is turned down by the opener.
  MailComposeViewController::setOutboxDirectory(temp.path() / kRefused);
  auto composer = ViewController::make<MailComposeViewController>();
  auto result = std::make_shared<MailResult>();
  composer->setMailComposeDelegate(result);
  root->presentViewControllerAnimatedCompletion(composer, false);
  composer->send();
  composer->send();  // while the first is still being handed over
  // The outcome is not reported from within send(); it arrives once the driver has advanced.
  EXPECT_TRUE(result->results.empty());
  driver.advance(0.5);
  // One opened target and one result for two calls show that the second send was ignored.
  EXPECT_EQ(opened, Log{composer->writtenFile().string()});
  EXPECT_EQ(result->results, Log{"failed"});
}

class Picked : public DocumentPickerViewControllerDelegate {
 public:
  std::vector<fs::path> urls;
  int cancelled = 0;
  void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController&,
                                            const std::vector<fs::path>& picked) override {
    urls = picked;
  }
  void documentPickerWasCancelled(DocumentPickerViewController&) override { ++cancelled; }
};

TEST_F(SystemPanelTest, DocumentPickerBrowsesFoldersAndPicksFilesOfTheAllowedKinds) {
  fs::create_directories(temp.path() / "sub");
  writeFile(temp.path() / "a.png", "png");
  writeFile(temp.path() / "b.txt", "txt");
  // The upper-case extension has to match the allowed .png, so kinds are compared without regard
  // to case.
  writeFile(temp.path() / "sub" / "c.PNG", "png");
  auto picker = ViewController::make<DocumentPickerViewController>(DocumentPickerMode::Open,
                                                                   std::vector<std::string>{".png"});
  auto picked = std::make_shared<Picked>();
  picker->setDelegate(picked);
  ASSERT_TRUE(picker->setDirectoryURL(temp.path()));
  // A folder that does not exist is refused and the current one stays, as the entries checked next
  // are still those of the first folder.
  EXPECT_FALSE(picker->setDirectoryURL(temp.path() / "missing"));
  // The parent comes first, then the folders, then the files. The text file is missing because its
  // kind is not allowed. Paths are made canonical since the temporary folder may be reached
  // through a symbolic link.
  EXPECT_EQ(picker->entries(), (std::vector<fs::path>{fs::weakly_canonical(temp.path()) / "..",
                                                      fs::weakly_canonical(temp.path()) / "sub",
                                                      fs::weakly_canonical(temp.path()) / "a.png"}));
  root->presentViewControllerAnimatedCompletion(picker, false);
  // Tapping a folder goes into it, tapping a file selects it, and only Open confirms the choice
  // and closes the picker.
  tapLabel("sub");
  tapLabel("c.PNG");
  tapLabel("Open");
  EXPECT_EQ(picked->urls, std::vector<fs::path>{fs::weakly_canonical(temp.path() / "sub" / "c.PNG")});
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(SystemPanelTest, ShareSheetOpensCopiesAndSavesToAPickedFolder) {
  const fs::path file = temp.path() / "photo.png";
  writeFile(file, "pixels");
  fs::create_directories(temp.path() / "out");
  // A file of the same name already waits in the target folder, so saving has to find a free name.
  writeFile(temp.path() / "out" / "photo.png", "older");
  auto source = View::make<View>(Rect{900, 20, 40, 40});
  root->view()->addSubview(source);
  Log completions;
  // Presents a fresh sheet for the same file each time. All the sheets add to one list, so the
  // list shows the order of the outcomes and that each sheet reported once.
  auto share = [&] {
    auto sheet = ViewController::make<ActivityViewController>(
        std::vector<ActivityItem>{{file, std::nullopt, std::nullopt}});
    // The sheet appears as a popover, which needs a view to point at.
    sheet->popoverPresentationController()->setSourceView(source);
    sheet->setCompletionWithItemsHandler([&](const std::string& type, bool completed) {
      completions.push_back(type + (completed ? " done" : " not done"));
    });
    root->presentViewControllerAnimatedCompletion(sheet, false);
    return sheet;
  };

  share();
  tapLabel("Open");
  share();
  tapLabel("Copy");
  EXPECT_EQ(photos::Pasteboard::general().url(), Application::fileURLForPath(file.string()));
  share();
  // Closing the sheet without a choice still calls the handler, with an empty activity type and
  // false, which is logged as " not done".
  driver.tap({100, 700});  // outside the popover
  driver.advance(0.5);
  auto sheet = share();
  tapLabel("Save to Folder");
  // The share sheet stays up and presents the folder picker on top of itself, so the picker is
  // found through the sheet and not through the root.
  auto picker = std::dynamic_pointer_cast<DocumentPickerViewController>(sheet->presentedViewController());
  ASSERT_TRUE(picker);
  picker->setDirectoryURL(temp.path() / "out");
  tapLabel("Save");
  // The new copy gets a number in its name, and the older file keeps its contents.
  EXPECT_EQ(readFile(temp.path() / "out" / "photo 2.png"), "pixels");
  EXPECT_EQ(readFile(temp.path() / "out" / "photo.png"), "older");
  // Only the first sheet went through the opener; copying and saving to a folder never reach it.
  EXPECT_EQ(opened, Log{file.string()});
  EXPECT_EQ(completions, (Log{"OpenWithDefaultApplication done", "CopyToPasteboard done", " not done",
                              "SaveToFolder done"}));
  EXPECT_FALSE(root->presentedViewController());
}

// Open and Save to Folder complete only when every item went out.
TEST_F(SystemPanelTest, ShareSheetNeverCompletesForAPartOfItsItems) {
  const fs::path file = temp.path() / "photo.png";
  const fs::path refused = temp.path() / (std::string(kRefused) + ".png");
  writeFile(file, "pixels");
  writeFile(refused, "pixels");
  // The shared texts cannot be written: their folder is taken by a file.
  Paths::setDataDirectory(temp.path() / "data");
  fs::create_directories(temp.path() / "data" / "tmp");
  // An ordinary file with the name of the needed folder makes creating that folder fail on every
  // platform, without changing permissions.
  writeFile(temp.path() / "data" / "tmp" / "Shared", "");
  struct Case {
    std::vector<ActivityItem> items;
    const char* activity;
    Log opened;
  };
  // In the first two cases the text cannot be written, so nothing is opened, not even the photo
  // that could have been. In the third both files exist and both are tried, but the second is
  // refused, so the whole share counts as not done.
  const Case cases[] = {
      {{{file, std::nullopt, std::nullopt}, {std::nullopt, std::nullopt, "notes"}}, "Open", {}},
      {{{file, std::nullopt, std::nullopt}, {std::nullopt, std::nullopt, "notes"}}, "Save to Folder", {}},
      {{{file, std::nullopt, std::nullopt}, {refused, std::nullopt, std::nullopt}},
       "Open",
       {file.string(), refused.string()}},
  };
  for (const Case& c : cases) {
    opened.clear();
    Log completions;
    auto sheet = ViewController::make<ActivityViewController>(c.items);
    sheet->setCompletionWithItemsHandler(
        [&](const std::string&, bool completed) { completions.push_back(completed ? "done" : "not done"); });
    root->presentViewControllerAnimatedCompletion(sheet, false);
    tapLabel(c.activity);
    // Exactly one report is expected, so a sheet that reported once per item would fail here too.
    EXPECT_EQ(completions, Log{"not done"}) << c.activity;
    EXPECT_EQ(opened, c.opened) << c.activity;
    EXPECT_FALSE(root->presentedViewController()) << c.activity;
  }
}

class FontChoice : public FontPickerViewControllerDelegate {
 public:
  std::string family;
  void fontPickerViewControllerDidPickFont(FontPickerViewController&, const std::string& picked) override {
    family = picked;
  }
};

class OpenInRecorder : public DocumentInteractionControllerDelegate {
 public:
  int dismissed = 0;
  void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController&) override {
    ++dismissed;
  }
};

// The menu hands its file to the default application, or goes when tapped
// beside; either way its delegate hears once that it is gone.
TEST_F(SystemPanelTest, OpenInMenuHandsTheFileOverOrIsDismissed) {
  const fs::path file = temp.path() / "picture.png";
  writeFile(file, "png");
  auto recorder = std::make_shared<OpenInRecorder>();
  for (const bool choose : {true, false}) {
    SCOPED_TRACE(choose ? "chosen" : "tapped beside");
    // The recorder serves both rounds, so its count starts again in each.
    recorder->dismissed = 0;
    opened.clear();
    auto controller = DocumentInteractionController::interactionControllerWithURL(file);
    controller->setDelegate(recorder);
    ASSERT_TRUE(controller->presentOpenInMenuFromRectInViewAnimated({500, 10, 40, 40}, root->view(), true));
    // The second request must fail without disturbing the menu that is already up, which the rest
    // of the round goes on to use.
    EXPECT_FALSE(controller->presentOpenInMenuFromRectInViewAnimated({500, 10, 40, 40}, root->view(), true))
        << "one menu at a time";
    driver.advance(0.5);
    if (choose) {
      tapLabel("Open with Default Application");
    } else {
      // This point is far from the menu's anchor near the top of the window, so the tap lands
      // beside the menu.
      driver.tap({20, 700});
      driver.advance(0.5);
    }
    EXPECT_EQ(opened, choose ? Log{file.string()} : Log{});
    EXPECT_EQ(recorder->dismissed, 1);
    // After either ending the controller must have let go of its menu.
    EXPECT_FALSE(controller->openInMenu());
  }
  // No file was written at this path, so there is nothing to hand over and the menu must not come
  // up.
  auto missing = DocumentInteractionController::interactionControllerWithURL(temp.path() / "gone.png");
  EXPECT_FALSE(missing->presentOpenInMenuFromRectInViewAnimated({0, 0, 1, 1}, root->view(), false));
}

TEST_F(SystemPanelTest, FontPickerListsFamiliesAndPicksOne) {
  auto picker = ViewController::make<FontPickerViewController>();
  ASSERT_FALSE(picker->families().empty());
  EXPECT_TRUE(std::is_sorted(picker->families().begin(), picker->families().end()));
  auto choice = std::make_shared<FontChoice>();
  picker->setDelegate(choice);
  root->presentViewControllerAnimatedCompletion(picker, false);
  // The first family is used because its row is in view without scrolling.
  tapLabel(picker->families().front());
  EXPECT_EQ(choice->family, picker->families().front());
  picker->pickFamily("No Such Family");
  // An unknown name is ignored, so the delegate still holds the family picked by the tap.
  EXPECT_EQ(choice->family, picker->families().front());
}

TEST_F(SystemPanelTest, ReviewPromptsAreRecordedAndSettingsOpenThroughTheApp) {
  auto& services = DesktopServices::shared();
  services.requestReview();
  services.requestReview();
  EXPECT_EQ(services.reviewRequestCount(), 2);
  // Without a handler there is no settings page to show, and the call says so by returning false.
  EXPECT_FALSE(services.openApplicationSettings());
  int shown = 0;
  services.setSettingsPageHandler([&] { ++shown; });
  EXPECT_TRUE(services.openApplicationSettings());
  EXPECT_EQ(shown, 1);
  std::vector<bool> handedOver;
  services.openWithDefaultApplication(temp.path() / "missing.png",
                                      [&](bool ok) { handedOver.push_back(ok); });
  EXPECT_TRUE(handedOver.empty());  // never from within the call
  driver.advance(0.1);
  // The file does not exist, so the answer is false, given later and exactly once. The empty log
  // below shows that the opener was not even asked.
  EXPECT_EQ(handedOver, std::vector<bool>{false});
  EXPECT_TRUE(opened.empty());
}

TEST_F(SystemPanelTest, VideoPlaysItsFramesAndReportsTheEndOnce) {
  const fs::path movie = temp.path() / "clip.avi";
  {
    // The writer lives in its own block because its destructor finishes the file, which has to
    // happen before the player reads it.
    cv::VideoWriter writer(movie.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(32, 24));
    ASSERT_TRUE(writer.isOpened());
    for (int frame = 0; frame < 8; ++frame)
      writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar::all(frame * 30)));
  }
  auto player = View::make<VideoPlayerView>(Rect{0, 0, 320, 240});
  driver.window().addSubview(player);
  EXPECT_FALSE(player->loadFile(temp.path() / "missing.avi"));
  writeFile(temp.path() / "junk.avi", "not a video");
  // A file that exists but holds no video must fail like a missing one, and neither failure may
  // keep the good clip from loading next.
  EXPECT_FALSE(player->loadFile(temp.path() / "junk.avi"));
  ASSERT_TRUE(player->loadFile(movie));
  EXPECT_DOUBLE_EQ(player->framesPerSecond(), 10);
  // Eight frames at 10 per second last 0.8 seconds.
  EXPECT_NEAR(player->duration(), 0.8, 1e-9);
  EXPECT_EQ(player->currentFrame().size(), (Size{32, 24}));
  int ends = 0;
  player->setOnEnd([&] { ++ends; });
  player->play();
  driver.advance(0.35);
  // The time reported is that of the frame on show. After 0.35 seconds that is frame 3, which
  // begins at 0.3.
  EXPECT_NEAR(player->currentTime(), 0.3, 1e-9);
  // Runs well past the end of the clip, so a player that reported the end on each later frame
  // would be caught by the count.
  driver.advance(2);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(player->isPlaying());
  // Seeking has to work after the clip has ended, while the player is stopped.
  player->seekToTime(0.2);
  EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
  player->setLoops(true);
  player->play();
  driver.advance(2);
  EXPECT_TRUE(player->isPlaying());
  // Two seconds take the looping clip from 0.2 past its end more than once, yet the count stays at
  // 1: starting over is not reported as an end.
  EXPECT_EQ(ends, 1);
}

}  // namespace
