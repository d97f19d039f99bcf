/*
 * Checks the sheet that announces new features, from the decision to show it down to the animation
 * of single pages. The first fixture hosts the sheet over a plain controller on a headless screen,
 * with registered clips and a link recorder in place of a browser, and collects what the sheet's
 * callback reports. The second fixture shows one page alone as the root controller, so its
 * pictures can be measured directly. Time passes only through the driver's advance calls, so
 * presentations, page turns and loops have to be stepped before their results are read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipResources.h"
#include "ScreenshotPath.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/VideoPlayerView.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPAboutLinks.h"
#include "screens/KPAnimatorViewController.h"
#include "screens/KPVideoAnimatorViewController.h"
#include "screens/KPWhatsNewController.h"
#include "screens/KPWhatsNewViewController.h"
#include "support/EditorStateTest.h"
#include "support/RecordingLinks.h"
#include "uikit/KPGradientButton.h"

namespace {

namespace ui = plat::ui;
using plat::Rect;

// The record sits in the library folder under a fixed name, so a test can plant, remove or read it
// without going through the sheet.
std::filesystem::path recordPath() {
  return oZCommon::getLibraryPathForFileForSession(KPWhatsNewViewController::kRecordFileName, false);
}

// A file that cannot be opened gives an empty string, which makes a search in it fail instead of
// throwing.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own screen through start(), and the callback answers gather in one list, so a
// test can check both that the callback ran and how often.
class ClassicWhatsNewTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    ui::ViewAnimator::reset();
    // Links go to the recorder, so a tap on the store button leaves an address to compare and
    // opens nothing.
    ui::LinkOpener::shared().setBackend(links);
    ASSERT_TRUE(resources.addClip(KPWhatsNewController::kSiblingAppClip));
    ASSERT_TRUE(resources.addClip("changeSetVideo1"));
    ASSERT_TRUE(resources.addClip("changeSetVideo2"));
  }

  void TearDown() override {
    // The controller goes before the driver whose window shows it, and the link backend is cleared
    // so the shared opener does not keep this test's recorder.
    host.reset();
    driver.reset();
    ui::LinkOpener::shared().setBackend(nullptr);
    ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // May be called several times in a test: each call replaces the screen and the host, so a sheet
  // from an earlier round is no longer presented. The device profile and the screen options carry
  // the same size and idiom and must stay in step.
  void start(plat::Size size = {375, 667}, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = idiom;
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    plat::DeviceProfile::setCurrent(profile);
    host.reset();
    driver.reset();  // before the next one, whose window becomes the key window
    driver = std::make_unique<ui::HeadlessDriver>(ui::HeadlessScreenOptions{size, idiom, 1});
    host = ui::ViewController::make<ui::ViewController>();
    driver->window().setRootViewController(host);
    driver->advance(0.1);
  }

  // Null both when nothing is presented and when something other than this sheet is.
  std::shared_ptr<KPWhatsNewViewController> shown() const {
    return std::dynamic_pointer_cast<KPWhatsNewViewController>(host->presentedViewController());
  }

  // Goes past the version record and shows the sheet directly; the one second lets the
  // presentation finish before the result is read.
  std::shared_ptr<KPWhatsNewViewController> showSheet() {
    start();
    KPWhatsNewViewController::doShowTips([this](bool shown) { answers.push_back(shown); });
    driver->advance(1);
    return shown();
  }

  screenstest::ClipResources resources;
  std::shared_ptr<testsupport::RecordingLinks> links = std::make_shared<testsupport::RecordingLinks>();
  std::unique_ptr<ui::HeadlessDriver> driver;
  std::shared_ptr<ui::ViewController> host;
  std::vector<bool> answers;
};

}  // namespace

TEST_F(ClassicWhatsNewTest, TheRecordKeepsOneEntryPerShortVersion) {
  const std::string version = oZCommon::getAppVersionString();
  ASSERT_FALSE(version.empty());
  const struct {
    const char* what;
    std::optional<std::string> file;  // the record's text before the call
    bool shown;
  } cases[] = {
      {"no record yet", std::nullopt, true},
      {"an unreadable record", "not a property list", true},
      {"another version only",
       R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>0.0.1</key><true/></dict></plist>)",
       true},
      {"this version", std::nullopt, false},  // written by the first case's way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is shared by the rounds, so an answer left from the previous case would spoil the
    // comparisons below.
    answers.clear();
    start();
    // The record is prepared in one of three ways: given text is written as it stands, no text
    // with a sheet expected means no file, and no text without a sheet means a valid record for
    // the running version.
    if (c.file) {
      std::ofstream(recordPath()) << *c.file;
    } else if (c.shown) {
      std::filesystem::remove(recordPath());
    } else {
      ASSERT_TRUE(
          plat::PropertyList::write(plat::Value::dictionary({{version, plat::Value(true)}}), recordPath()));
    }
    // The return value tells at once whether a sheet will show, while the callback reports true
    // only after the sheet has closed.
    const bool answer =
        KPWhatsNewViewController::showTipsIfRequired([&](bool shownSheet) { answers.push_back(shownSheet); });
    EXPECT_EQ(answer, c.shown);
    // Read before the clock moves, so the entry must have been written during the call itself. The
    // planted unreadable text must by now have been replaced by a dictionary.
    const auto stored = plat::PropertyList::read(recordPath());
    ASSERT_TRUE(stored && stored->isDictionary()) << fileText(recordPath());
    EXPECT_TRUE(stored->contains(version) && (*stored)[version].asBool()) << "written before the sheet shows";
    if (std::string(c.what) == "another version only") {
      EXPECT_TRUE(stored->contains("0.0.1")) << "other versions are kept";
    }
    if (!c.shown) {
      EXPECT_EQ(answers, std::vector<bool>{false}) << "at once, nothing shown";
      driver->advance(0.5);
      EXPECT_FALSE(shown());
      continue;
    }
    driver->advance(1);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown(), KPWhatsNewViewController::sharedSheet());
    EXPECT_TRUE(answers.empty()) << "not while the sheet shows";
    shown()->close();
    driver->advance(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(answers, std::vector<bool>{true});
  }
}

TEST_F(ClassicWhatsNewTest, SwipesTurnThePagesWithinTheirEnds) {
  // Chosen before the sheet is made, since the gradient exists only when this setting is on at
  // that time.
  oZSettings::getSettings().setUseKovaUI(true);
  const auto sheet = showSheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->animators().size(), 3u);
  EXPECT_EQ(sheet->whatsNewLabel()->text(), "What's new");
  EXPECT_EQ(sheet->gotItButton()->currentTitle(), "GET");
  ASSERT_TRUE(sheet->buttonGradient()) << "made while the Kova interface is chosen";
  EXPECT_EQ(sheet->buttonGradient()->opacity(), 0);
  // The argument is true for a swipe to the left, which goes forward, and false for one to the
  // right, which goes back.
  sheet->swipe(false);
  driver->advance(0.5);
  EXPECT_EQ(sheet->currentPage(), 0) << "a right swipe on the first page";
  EXPECT_EQ(sheet->currentElementIndex(), 0);

  // A real drag this time: 240 points to the left and only 5 down, so it must count as a left
  // swipe.
  driver->drag({{300, 400}, {60, 405}});
  driver->advance(0.5);
  ASSERT_EQ(sheet->currentPage(), 1);
  EXPECT_EQ(sheet->currentElementIndex(), 1);
  EXPECT_EQ(sheet->animators()[1]->view()->superview(), sheet->containers()[1]);
  EXPECT_EQ(sheet->containers()[1]->alpha(), 1);
  EXPECT_EQ(sheet->containers()[0]->alpha(), 0);
  EXPECT_EQ(sheet->featureDescription()->text(), sheet->animators()[1]->featureDescription());
  EXPECT_NE(sheet->featureDescription()->text(), "CHANGE_SET_1") << "an English text, not the key";
  // The first page advertises the sibling app, so only there the button reads GET and has fully
  // rounded ends; the other pages close the sheet and use a radius of 6.
  EXPECT_EQ(sheet->gotItButton()->currentTitle(), "Got it");
  EXPECT_EQ(sheet->gotItButton()->cornerRadius(), 6);
  EXPECT_EQ(sheet->buttonGradient()->opacity(), 1);

  sheet->swipe(true);
  driver->advance(0.5);
  ASSERT_EQ(sheet->currentPage(), 2);
  sheet->swipe(true);
  driver->advance(0.5);
  EXPECT_EQ(sheet->currentPage(), 2) << "a left swipe on the last page";
  // Two swipes with no time between them must both count, taking page 2 to page 0 even though the
  // first turn has not finished animating.
  sheet->swipe(false);
  sheet->swipe(false);
  driver->advance(0.5);
  EXPECT_EQ(sheet->currentPage(), 0);
  EXPECT_EQ(sheet->gotItButton()->currentTitle(), "GET");
  EXPECT_EQ(sheet->gotItButton()->cornerRadius(), sheet->gotItButton()->bounds().height() / 2);
}

TEST_F(ClassicWhatsNewTest, GetOpensTheStoreAndStaysWhileGotItCloses) {
  const auto sheet = showSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->buttonGradient()) << "no gradient in the classic interface";
  // The same button does different things by page: here, on page 0, it opens the store, and after
  // the swipe it closes the sheet.
  driver->tapView(*sheet->gotItButton());
  driver->advance(1);
  EXPECT_EQ(links->opened, std::vector<std::string>{KPAboutLinks::kVideoAppStorePage});
  EXPECT_NE(fileText(plat::Analytics::logFilePath()).find(KPWhatsNewViewController::kGetTappedEvent),
            std::string::npos);
  EXPECT_EQ(shown(), sheet) << "the sheet stays";
  EXPECT_TRUE(answers.empty());
  sheet->swipe(true);
  driver->advance(0.5);
  driver->tapView(*sheet->gotItButton());
  driver->advance(1);
  EXPECT_FALSE(shown());
  EXPECT_EQ(answers, std::vector<bool>{true});
  // Still the one link from the first tap, so closing with the button opened nothing.
  EXPECT_EQ(links->opened.size(), 1u);
}

TEST_F(ClassicWhatsNewTest, TheSquareAndTheTitleFollowTheScreen) {
  // On phones the side is 0.95 * 375 = 356.25, centred across: (375 - 356.25) / 2 = 9.375. Centred
  // down the portrait screen the square would start at 155.375 and the title, 26 + 95 higher, at
  // 34.375; that is raised to 50, so the square starts at 50 + 121 = 171. On the tablet 0.95 * 768
  // = 729.6 is cut to 400, the square starts at (768 - 400) / 2 = 184, and the title at 184 - 121
  // = 63 needs no push.
  const struct {
    plat::Size size;
    plat::InterfaceIdiom idiom;
    Rect square;
    double titleTop;
  } cases[] = {
      // 0.95 of the narrow side; the title pushed down to 50.
      {{375, 667}, plat::InterfaceIdiom::Phone, {9.375, 171, 356.25, 356.25}, 50},
      {{667, 375}, plat::InterfaceIdiom::Phone, {155.375, 171, 356.25, 356.25}, 50},
      // At most 400 on a tablet, centred, the title where it falls.
      {{1024, 768}, plat::InterfaceIdiom::Tablet, {312, 184, 400, 400}, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width);
    start(c.size, c.idiom);
    // An empty callback is allowed; this test looks only at the layout.
    KPWhatsNewViewController::doShowTips({});
    driver->advance(1);
    const auto sheet = shown();
    ASSERT_TRUE(sheet);
    for (const auto& container : sheet->containers()) EXPECT_EQ(container->frame(), c.square);
    EXPECT_EQ(sheet->whatsNewLabel()->frame(), (Rect{10, c.titleTop, c.size.width - 20, 26}));
    EXPECT_EQ(sheet->featureDescription()->frame(), (Rect{10, c.titleTop + 26, c.size.width - 20, 95}));
    // The page fills its container, so its frame has the square's size but starts at zero in the
    // container's coordinates.
    EXPECT_EQ(sheet->animators()[0]->view()->frame(), (Rect{0, 0, c.square.width(), c.square.height()}));
    const std::string name = std::string("classic-whatsnew-") +
                             (c.idiom == plat::InterfaceIdiom::Phone ? "phone" : "tablet") + "-" +
                             std::to_string(int(c.size.width)) + ".png";
    EXPECT_TRUE(driver->screenshotToPng(screenstest::shot(name)));
  }
}

TEST_F(ClassicWhatsNewTest, EachClipPageLoopsItsClip) {
  const auto sheet = showSheet();
  ASSERT_TRUE(sheet);
  const auto page = std::dynamic_pointer_cast<KPVideoAnimatorViewController>(sheet->animators()[0]);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->videoName(), KPWhatsNewController::kSiblingAppClip);
  const auto player = page->avPlayer();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->frame(), page->view()->bounds());
  driver->advance(1.25);  // past two ends of the half-second clip
  EXPECT_TRUE(player->isPlaying());
  // Strictly less: a player that had run to the end and stayed there would have reached the
  // duration.
  EXPECT_LT(player->currentTime(), player->duration());
}

// The first and last frames take 0.02 seconds and the ones between take 2 each, so three frames
// make a round of 2.04 seconds, the period the repeat test below counts with.
TEST(ClassicWhatsNewPagesTest, PicturesFramesAndShares) {
  EXPECT_EQ(KPAnimatorViewController::frameDurations(3), (std::vector<double>{0.02, 2, 0.02}));
  EXPECT_EQ(KPAnimatorViewController::frameDurations(4), (std::vector<double>{0.02, 2, 2, 0.02}));
}

// The scripted page on its own: its pictures, their frames, and the script
// repeating on the virtual clock while the program is in the foreground.
class ScriptedPageTest : public EditorStateTest {
 protected:
  void TearDown() override {
    page.reset();
    driver.reset();
    ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // The page type is chosen by the test but kept through the base pointer, so scripted and clip
  // pages share the same checks. As root of a 320 point square screen, a share of the width is
  // simply x / 320.
  template <typename Page>
  void show() {
    driver = std::make_unique<ui::HeadlessDriver>(
        ui::HeadlessScreenOptions{{320, 320}, plat::InterfaceIdiom::Phone, 1});
    page = ui::ViewController::make<Page>();
    driver->window().setRootViewController(page);
    driver->advance(ui::HeadlessDriver::kFrame);
  }

  // How far along the x axis the "back" picture is drawn, as a share.
  double backShare() const { return page->imageViewAt(5)->presentationCenter().x / 320; }

  std::unique_ptr<ui::HeadlessDriver> driver;
  std::shared_ptr<KPAnimatorViewController> page;
};

TEST_F(ScriptedPageTest, ThePicturesAndTheirFrames) {
  show<KPAnimatorViewController>();
  EXPECT_EQ(page->imageViews().size(), 6u);
  // An index below zero or past the last picture gives null, so callers can test the result
  // instead of the range.
  EXPECT_FALSE(page->imageViewAt(-1));
  EXPECT_FALSE(page->imageViewAt(6));
  EXPECT_EQ(page->featureDescription(), "Changed buttons");
  EXPECT_EQ(page->denormalizeRect({0.25, 0.5, 0.5, 0.25}), (Rect{80, 160, 160, 80}));
  // The running script would go on moving the pictures, so it is stopped first; the frame is then
  // set without animation so that its values can be read at once.
  page->removeAllAnimations();
  ui::ViewAnimator::performWithoutAnimation([&] { page->setupFrame(1); });
  // Each pair is the centre's x as a share of the width, then the alpha. The second picture's 0.9
  // must land at 0.9 * 320 = 288, while y stays at half the height, 160.
  const double frame1[][2] = {{0.1, 0}, {0.9, 1}, {0.1, 0}, {0.7, 1}, {0.8, 1}, {0.1, 1}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(page->imageViewAt(i)->center().x, frame1[i][0] * 320);
    EXPECT_DOUBLE_EQ(page->imageViewAt(i)->center().y, 160);
    EXPECT_EQ(page->imageViewAt(i)->alpha(), frame1[i][1]);
  }
  page->hideAll();
  for (const auto& picture : page->imageViews()) EXPECT_EQ(picture->alpha(), 0);
}

TEST_F(ScriptedPageTest, TheScriptRepeatsAndStopsInTheBackground) {
  show<KPAnimatorViewController>();
  ASSERT_TRUE(page->isAnimating());
  double elapsed = 0;
  // Samples the same moment, one second in, of three successive rounds: 1.0, 3.04 and 5.08. A
  // script that ran once would have left the picture at rest by the second sample.
  for (const double at : {1.0, 2.04 + 1.0, 2 * 2.04 + 1.0}) {
    SCOPED_TRACE(at);
    driver->advance(at - elapsed);
    elapsed = at;
    EXPECT_GT(backShare(), 0.15) << "on its way, not at its end";
    EXPECT_LT(backShare(), 0.45) << "on its way, not at its start";
  }
  auto& centre = plat::NotificationCenter::defaultCenter();
  centre.post(ui::kApplicationDidEnterBackgroundNotification);
  EXPECT_FALSE(page->isAnimating());
  // Taken after the stop, so the second that follows must not move the picture at all.
  const double stopped = page->imageViewAt(5)->presentationCenter().x;
  driver->advance(1);
  EXPECT_EQ(page->imageViewAt(5)->presentationCenter().x, stopped);
  centre.post(ui::kApplicationWillEnterForegroundNotification);
  EXPECT_TRUE(page->isAnimating()) << "a scripted page starts again";
  // One second after the restart the picture is in the same band as one second into a round.
  driver->advance(1);
  EXPECT_GT(backShare(), 0.15);
  EXPECT_LT(backShare(), 0.45);
}

// A clip page inherits the pictures and the foreground notification from the scripted page, but
// must not start the script on it; its pictures stay hidden.
TEST_F(ScriptedPageTest, AClipPageRunsNoScriptInTheForeground) {
  show<KPVideoAnimatorViewController>();
  EXPECT_FALSE(page->isAnimating());
  plat::NotificationCenter::defaultCenter().post(ui::kApplicationWillEnterForegroundNotification);
  driver->advance(1);
  EXPECT_FALSE(page->isAnimating());
  for (const auto& picture : page->imageViews()) EXPECT_EQ(picture->alpha(), 0);
}
