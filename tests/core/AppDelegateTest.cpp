/*
 * Runs the app delegate through the shared Application object as the system would: launch,
 * life-cycle changes, quick actions, opened files and links. A fake editor state and a recorder of
 * messages, covers and reloads stand in for the real editor and screens, and the tests read their
 * results from these and from the folders on disk. The main run loop uses a virtual clock, so
 * timers fire only when a test advances it. That makes the stages of an open visible: masks
 * install during the call, while projects raise a cover first and install from a timer. Most tests
 * must launch before opening anything, and some prepare files or settings ahead of the launch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeStartupEditorState.h"
#include "StartupFixture.h"
#include "core/AppDelegate.h"
#include "core/KPPackageInstaller.h"
#include "core/oZSettings.h"
#include "document/KPSession.h"
#include "kova/main/KPLauncherViewController.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/Application.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/DropSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "screens/KPOnboardingViewController.h"
#include "screens/KPWhatsNewController.h"
#include "uikit/NRWindow.h"

namespace fs = std::filesystem;
using plat::ui::Application;

namespace {

class AppDelegateTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // A new loop on a virtual clock discards timers left by an earlier test. It is in place before
    // the delegate exists, so whatever the delegate schedules lands on this clock.
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    Application::shared().reset();
    // Keeps the launch from starting the move of the mask library. The one test about that move
    // switches the setting back on before launching.
    oZSettings::getSettings().setUseOldMaskLibrary(false);
    // The factory reads the state member when it is called, so the delegate and the test share one
    // fake.
    delegate = std::make_shared<AppDelegate>([this] { return state; }, recorder.interface());
    Application::shared().setDelegate(delegate);
  }
  void TearDown() override {
    // Undone before the base fixture is torn down: first the application, then its pending timers,
    // then the setting.
    Application::shared().reset();
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    oZSettings::getSettings().setUseOldMaskLibrary(true);
    StartupTest::TearDown();
  }

  void launch() { Application::shared().didFinishLaunchingWithOptions(); }
  // Launches and takes away the first-run pages the launch puts up (without
  // the browser that closing them opens), for a screen of the test's own.
  void launchPastTheFirstRunPages() {
    launch();
    // The first-run pages are not up when the launch returns; they appear once the loop has run.
    plat::RunLoop::main().advance(1);
    const auto pages =
        std::dynamic_pointer_cast<KPOnboardingViewController>(plat::ui::ViewController::topMostController());
    ASSERT_NE(pages, nullptr);
    pages->dismissViewControllerAnimatedCompletion(false);
  }
  bool open(const std::string& url) { return Application::shared().openURLOptions(url); }
  // Uses the application's own conversion, so characters with a meaning in URLs arrive escaped.
  // Tests that need a raw or malformed URL write the string by hand.
  static std::string fileURL(const fs::path& path) { return Application::fileURLForPath(path.string()); }

  // The lookup result is dereferenced directly, so the group's shared location has to be available
  // when this is called.
  static fs::path imageToEdit() {
    return *oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier) / AppDelegate::kImageToEditFileName;
  }
  static void putImageToEdit() {
    // The sides differ and are small, so the width of 3 can be recognised when the link test reads
    // the picture back.
    plat::graphics::Image image(3, 2);
    ASSERT_TRUE(plat::graphics::writePng(image, imageToEdit()));
  }

  // Counts only folders that KPSession recognises, so staging leftovers and other entries in the
  // data root do not matter. Directory order is unspecified, so callers rely on the number of
  // results.
  std::vector<fs::path> sessionFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dataRoot())) {
      if (KPSession::isSessionFolder(entry.path())) found.push_back(entry.path());
    }
    return found;
  }

  // Declared before the delegate and therefore destroyed after it, since members are destroyed in
  // reverse order.
  std::shared_ptr<FakeStartupEditorState> state = std::make_shared<FakeStartupEditorState>();
  std::shared_ptr<AppDelegate> delegate;
};

// Takes image files dropped on its view unless told to refuse.
class ImageTaker : public plat::ui::DropInteractionDelegate {
 public:
  bool dropInteractionCanHandleSession(plat::ui::DropInteraction&,
                                       const plat::ui::DropSession& session) override {
    // The flag is read at each offer, so a test can turn a refusing screen into a ready one
    // between two offers.
    return !refuse && session.canLoadImages();
  }
  void dropInteractionPerformDrop(plat::ui::DropInteraction&, const plat::ui::DropSession& session) override {
    // Assignment replaces the earlier list, so this shows the latest drop and not a history.
    dropped = session.items();
  }
  std::vector<fs::path> dropped;
  bool refuse = false;
};

}  // namespace

TEST_F(AppDelegateTest, LaunchBuildsTheWindowAndInstallsSamplesUnlessClassic) {
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic);
    state->classic = classic;
    // The same fake serves both rounds, so the calls of the first launch are cleared before the
    // second is judged.
    state->calls.clear();
    launch();
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->launcherViewController());
    EXPECT_EQ(delegate->window()->ownTintColor(), oZSettings::getSettings().getSchemeColorPrimary());
    EXPECT_EQ(delegate->editorState(), state);
    const std::vector<std::string> expected =
        classic ? std::vector<std::string>{"loadingLastSession:NO"}
                : std::vector<std::string>{"loadingLastSession:NO", "installSampleProjects"};
    EXPECT_EQ(state->calls, expected);
  }
}

TEST_F(AppDelegateTest, LaunchAddsTheProgramsFonts) {
  launch();
  for (const char* name : {"Poppins-Regular", "Poppins-Medium", "Poppins-Bold"})
    EXPECT_TRUE(plat::graphics::FontRegistry::faceForPostScriptName(name)) << name;
}

TEST_F(AppDelegateTest, LaunchRemovesLeftoversOfInterruptedInstalls) {
  // Written before the launch, because the sweep of unfinished installs is part of launching.
  writeFile(dataRoot() / ".A1.incoming" / "historyFile", "");
  launch();
  EXPECT_FALSE(fs::exists(dataRoot() / ".A1.incoming"));
}

TEST_F(AppDelegateTest, PauseFlagFollowsTheLifeCycle) {
  launch();
  Application& app = Application::shared();
  struct Step {
    const char* name;
    void (Application::*step)();
    bool paused;
  };
  // The expected values alternate, so from the second step on a handler that did nothing would
  // leave the flag wrong and fail its own row.
  const Step steps[] = {
      {"became active", &Application::didBecomeActive, false},
      {"resigned", &Application::willResignActive, true},
      {"foreground", &Application::willEnterForeground, false},
      {"background", &Application::didEnterBackground, true},
      {"active again", &Application::didBecomeActive, false},
      {"terminating", &Application::willTerminate, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    (app.*step.step)();
    EXPECT_EQ(state->paused, step.paused);
  }
  // One pasteboard update for the whole sequence, although becoming active happens twice in it.
  EXPECT_EQ(recorder.pasteboardUpdates, 1);
  // An opened URL also resumes rendering, even one refused.
  plat::setLogSink([](plat::LogLevel, std::string_view) {});
  EXPECT_FALSE(open(fileURL(folder / "manual.pdf")));
  plat::setLogSink({});
  // The last step left the flag set by willTerminate, so a false here comes from the refused open.
  EXPECT_FALSE(state->paused);
}

TEST_F(AppDelegateTest, QuickActionsResumeAndOnlyLastSessionOpensIt) {
  launch();
  // "Other" goes first because the last-session flag is not reset between rounds; in the opposite
  // order it would still be true from the first round.
  for (const char* type : {"Other", "LastSession"}) {
    SCOPED_TRACE(type);
    state->paused = true;
    bool completed = false;
    Application::shared().performActionForShortcutItem({type, "", {}},
                                                       [&](bool handled) { completed = handled; });
    // The completion handler receives true for the unknown type as well.
    EXPECT_TRUE(completed);
    EXPECT_FALSE(state->paused);
    EXPECT_EQ(state->loadingLastSession, std::string(type) == "LastSession");
  }
}

TEST_F(AppDelegateTest, DocumentsAreToldApartByTheirExactExtension) {
  launch();
  // A valid package under the right key, so the capital letters in the extension are the only
  // reason left for refusing it.
  const fs::path capitals = makePackage("CAPS.QMASK", maskFiles(), oZFileEncryptor::kMaskPackageKey);
  writeFile(folder / "manual.pdf", "%PDF");
  // The refusals below write to the log, so the sink is silenced for them and restored afterwards.
  plat::setLogSink([](plat::LogLevel, std::string_view) {});
  EXPECT_FALSE(open(fileURL(capitals)));
  EXPECT_FALSE(open(fileURL(folder / "manual.pdf")));
  plat::setLogSink({});
  // The refused file did not even reach the staging step.
  EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
  EXPECT_EQ(recorder.messages, std::vector<std::string>(2, "This file cannot be opened"));
  EXPECT_TRUE(recorder.covers.empty());
  recorder.messages.clear();

  const fs::path mask = makePackage("m.qmask", maskFiles(), oZFileEncryptor::kMaskPackageKey);
  EXPECT_TRUE(open(fileURL(mask)));
  // Checked without advancing the loop: a mask is installed before the open call returns, and no
  // cover is raised for it.
  EXPECT_EQ(oZMaskLibrary::itemsInFolder(oZMaskLibrary::getMaskLibraryPath()).size(), 1u);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"New mask installed"});
  EXPECT_TRUE(recorder.covers.empty());
}

// An image file goes to the screen as a drop on the middle of the window,
// offered again while the first screen comes up; a file that is neither an
// image nor a document is refused with a message and a log line.
TEST_F(AppDelegateTest, ImageFilesAreDroppedOnTheWindowAndOtherFilesAreRefusedAloud) {
  launchPastTheFirstRunPages();
  const fs::path photo = folder / "photo.png";
  writeFile(photo, "only the name counts for the offer");
  // A screen that takes drops only once it is ready.
  auto& window = *delegate->window();
  // The drop is aimed at the middle of the window, which would mean nothing for an empty one.
  ASSERT_FALSE(window.bounds().isEmpty());
  const auto screen = plat::ui::View::make<plat::ui::View>(window.bounds());
  window.addSubview(screen);
  auto taker = std::make_shared<ImageTaker>();
  taker->refuse = true;
  const auto interaction = plat::ui::DropInteraction::make(taker);
  interaction->attachToView(screen);
  // True means the file was accepted for offering, not that a screen has taken it.
  EXPECT_TRUE(open(fileURL(photo)));
  // The half interval leaves the clock between two offers, so the single interval advanced after
  // the refusal ends is enough to reach the next one.
  plat::RunLoop::main().advance(AppDelegate::kImageOfferInterval * 2.5);
  EXPECT_TRUE(taker->dropped.empty());
  taker->refuse = false;
  plat::RunLoop::main().advance(AppDelegate::kImageOfferInterval);
  EXPECT_EQ(taker->dropped, std::vector<fs::path>{photo});
  EXPECT_TRUE(recorder.messages.empty());

  std::vector<std::string> lines;
  // Collects warnings and above into a local list. The sink holds a reference to that list, so it
  // is removed again before the test ends.
  plat::setLogSink([&](plat::LogLevel level, std::string_view line) {
    if (level >= plat::LogLevel::Warning) lines.emplace_back(line);
  });
  taker->refuse = true;
  EXPECT_TRUE(open(fileURL(photo)));
  // Long enough to use up the attempts. Only then does the user get the message, so the open call
  // above could still return true.
  plat::RunLoop::main().advance(AppDelegate::kImageOfferInterval * AppDelegate::kImageOfferAttempts);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"Open a project to add the image"});
  writeFile(folder / "notes.txt", "text");
  EXPECT_FALSE(open(fileURL(folder / "notes.txt")));
  plat::setLogSink({});
  EXPECT_EQ(recorder.messages.back(), "This file cannot be opened");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("photo.png"), std::string::npos) << lines.front();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("notes.txt") != std::string::npos;
  }));
}

// A picture given at start while the first-run pages or the what's-new sheet
// are up waits for them, however long the user reads, and then opens.
TEST_F(AppDelegateTest, AnImageGivenOverTheStartPagesOpensOnceTheyAreClosed) {
  // Holds factories instead of controllers, so each page is created in its own round, just before
  // it is presented.
  const std::vector<std::pair<std::string, std::function<std::shared_ptr<plat::ui::ViewController>()>>> pages{
      {"first-run pages", [] { return plat::ui::ViewController::make<KPOnboardingViewController>(); }},
      {"what's new",
       [] {
         // The sheet sits inside a navigation controller, so the presented controller is not
         // itself a KPWhatsNewController. The wait has to recognise it through that wrapper.
         return plat::ui::ViewController::make<plat::ui::NavigationController>(
             plat::ui::ViewController::make<KPWhatsNewController>());
       }},
  };
  launchPastTheFirstRunPages();
  auto& window = *delegate->window();
  const auto screen = plat::ui::View::make<plat::ui::View>(window.bounds());
  window.addSubview(screen);
  const auto taker = std::make_shared<ImageTaker>();
  const auto interaction = plat::ui::DropInteraction::make(taker);
  interaction->attachToView(screen);
  const fs::path photo = folder / "photo.png";
  writeFile(photo, "only the name counts for the offer");
  for (const auto& [name, make] : pages) {
    SCOPED_TRACE(name);
    // Both rounds expect the same photo, so a result left from the first would make the second
    // pass by itself.
    taker->dropped.clear();
    const auto page = make();
    ASSERT_TRUE(
        plat::ui::ViewController::topMostController()->presentViewControllerAnimatedCompletion(page, false));
    EXPECT_TRUE(open(fileURL(photo)));
    // Three times the span that ends in a refusal when a ready screen says no. Time spent under a
    // start page must not use up the attempts.
    plat::RunLoop::main().advance(AppDelegate::kImageOfferInterval * AppDelegate::kImageOfferAttempts * 3);
    EXPECT_TRUE(taker->dropped.empty());
    EXPECT_TRUE(recorder.messages.empty());
    page->dismissViewControllerAnimatedCompletion(false);
    plat::RunLoop::main().advance(AppDelegate::kImageOfferInterval * 2);
    EXPECT_EQ(taker->dropped, std::vector<fs::path>{photo});
    EXPECT_TRUE(recorder.messages.empty());
  }
}

TEST_F(AppDelegateTest, ProjectPackagesInstallAfterTheCoverIsUp) {
  launch();
  const fs::path package = makePackage("p.vdl", sessionFiles(), oZFileEncryptor::kProjectPackageKey);
  const fs::path zipped = folder / "p.zip";
  // The same bytes under another extension: a .zip is accepted as a project package too, and the
  // copy becomes a second session of its own.
  fs::copy_file(package, zipped);

  EXPECT_TRUE(open(fileURL(package)));
  EXPECT_EQ(recorder.covers, std::vector<std::string>{"Reading project"});
  // The cover is recorded but nothing is installed yet; the work waits for kInstallDelay, which
  // gives the cover time to show.
  EXPECT_TRUE(sessionFolders().empty());
  plat::RunLoop::main().advance(AppDelegate::kInstallDelay);
  EXPECT_EQ(sessionFolders().size(), 1u);

  EXPECT_TRUE(open(fileURL(zipped)));
  plat::RunLoop::main().advance(AppDelegate::kInstallDelay);
  EXPECT_EQ(sessionFolders().size(), 2u);
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"New project imported", "New project imported"}));

  EXPECT_FALSE(open(fileURL(folder / "missing.vdl")));
  EXPECT_EQ(recorder.messages.back(), "Error importing project");
  // Still 2: a missing file is reported at once and never raises a cover.
  EXPECT_EQ(recorder.covers.size(), 2u);
}

TEST_F(AppDelegateTest, ProjectPackagesOpenedTogetherBothBecomeSessions) {
  launch();
  const fs::path first = makePackage("first.vdl", sessionFiles(), oZFileEncryptor::kProjectPackageKey);
  const fs::path second = makePackage("second.vdl", sessionFiles(), oZFileEncryptor::kProjectPackageKey);
  // Both files arrive in one call, before a timer can run, so the two installs are pending
  // together and must not share a working copy.
  EXPECT_TRUE(Application::shared().openFromCommandLine({first.string(), second.string()}));
  plat::RunLoop::main().advance(AppDelegate::kInstallDelay);
  EXPECT_EQ(sessionFolders().size(), 2u);
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"New project imported", "New project imported"}));
  // Each install takes away its own cover, so two projects give two uncovers.
  EXPECT_EQ(recorder.uncovers, 2);
  // The working copies have to be gone from the data root once the installs are done.
  for (const auto& name : entriesOf(dataRoot())) EXPECT_FALSE(name.starts_with("importedProject")) << name;
}

TEST_F(AppDelegateTest, FileNamesWithURLCharactersOpenThatVeryFile) {
  launch();
  // Unescaped, "#" would start a fragment, "?" a query, and "%2F" would decode to a slash and
  // point into another folder.
  for (const char* name : {"a#b.qmask", "what?.qmask", "50%2Foff.qmask"}) {
    SCOPED_TRACE(name);
    recorder.messages.clear();
    const fs::path mask = makePackage(name, maskFiles(), oZFileEncryptor::kMaskPackageKey);
    EXPECT_TRUE(open(fileURL(mask)));
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"New mask installed"});
  }
  EXPECT_EQ(oZMaskLibrary::itemsInFolder(oZMaskLibrary::getMaskLibraryPath()).size(), 3u);
  // A NUL byte would cut the path short: "a.vdl" is not what was asked for.
  writeFile(folder / "a.vdl", "x");
  // Written by hand because the conversion would escape the percent sign. Decoded, the name ends
  // in .qmask, but a C path function would stop at the NUL and see a.vdl.
  EXPECT_FALSE(open("file://" + folder.path().string() + "/a.vdl%00.qmask"));
  // A cover here would mean the file had been taken for a project.
  EXPECT_TRUE(recorder.covers.empty());
}

TEST_F(AppDelegateTest, JSONProjectIsInstalledFromATimerAndUncovers) {
  launch();
  // A minimal project: a 10 by 10 canvas and one layer with empty blend settings.
  writeFile(folder / "project.vjt", R"({"canvasSize": [10, 10], "layers": [{"blendInfo": {}}]})");
  EXPECT_TRUE(open(fileURL(folder / "project.vjt")));
  EXPECT_EQ(recorder.covers, std::vector<std::string>{"Reading project"});
  EXPECT_EQ(recorder.uncovers, 0);
  plat::RunLoop::main().advance(AppDelegate::kInstallDelay);
  // An assertion and not an expectation, because the next line indexes the first folder.
  ASSERT_EQ(sessionFolders().size(), 1u);
  EXPECT_TRUE(fs::exists(sessionFolders()[0] / "layerStack"));
  EXPECT_EQ(recorder.uncovers, 1);
}

TEST_F(AppDelegateTest, EditImageLinkTakesThePictureAndItsTag) {
  launch();
  putImageToEdit();
  // Two ids are given and the first one counts: the tag becomes 42, not 7.
  EXPECT_TRUE(open("imageeditzadorozud://app?id=42&id=7"));
  EXPECT_EQ(state->calls.back(), "unloadCurrentProject");
  ASSERT_NE(state->pendingImage, nullptr);
  EXPECT_EQ(state->pendingImage->pixelWidth(), 3);
  EXPECT_EQ(state->videoEditorImageTag, "42");
  EXPECT_EQ(recorder.reloads, 1);
  // The picture is consumed by the link, which is also what makes it missing for the second link
  // below.
  EXPECT_FALSE(fs::exists(imageToEdit()));

  // The link is still taken when the picture is missing, and nothing changes.
  EXPECT_TRUE(open("imageeditvorandelkova://app?id=9"));
  EXPECT_EQ(state->videoEditorImageTag, "42");
  EXPECT_EQ(recorder.reloads, 1);
}

TEST_F(AppDelegateTest, ImageToEditLargerThanWeOpenIsRefusedFromItsHeader) {
  launch();
  // A valid PNG head claiming 30000 x 30000 pixels (3.6 GB to decode), with
  // no pixel data behind it.
  static constexpr unsigned char kHead[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,
                                            13,   'I',  'H', 'D', 'R',  0,    0,    0x75, 0x30, 0,    0,
                                            0x75, 0x30, 8,   6,   0,    0,    0,    0xB7, 0x7E, 0x33, 0x76};
  // The length is passed explicitly because the bytes contain zeros; as a plain C string they
  // would end at the first one.
  writeFile(imageToEdit(), std::string(reinterpret_cast<const char*>(kHead), sizeof kHead));
  // The link itself is well formed and therefore taken. Only the picture is turned down, so no
  // image, tag or reload follows.
  EXPECT_TRUE(open("imageeditzadorozud://app?id=42"));
  EXPECT_EQ(state->pendingImage, nullptr);
  EXPECT_EQ(state->videoEditorImageTag, "");
  EXPECT_EQ(recorder.reloads, 0);
}

TEST_F(AppDelegateTest, MalformedOrForeignLinksAreRefusedAndChangeNothing) {
  launch();
  putImageToEdit();
  // The links fail in different ways: a foreign scheme, no query, no id, an id without a value, an
  // empty id, and text without a scheme. In "id=&id=3" the empty first id decides, and the later 3
  // does not stand in for it.
  for (const char* url :
       {"otherscheme://app?id=42", "imageeditzadorozud://app", "imageeditzadorozud://app?tag=1",
        "imageeditzadorozud://app?id", "imageeditzadorozud://app?id=&id=3", "no scheme at all"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(open(url));
  }
  // The link is judged before the picture is touched, so a refused link leaves the file for a
  // later valid one.
  EXPECT_TRUE(fs::exists(imageToEdit()));
  EXPECT_EQ(state->pendingImage, nullptr);
  EXPECT_EQ(recorder.reloads, 0);
  // Only the two calls of the launch itself, so the current project was not unloaded.
  EXPECT_EQ(state->calls, (std::vector<std::string>{"loadingLastSession:NO", "installSampleProjects"}));
}

TEST_F(AppDelegateTest, LaunchStartsTheMoveOfAnUnsharedMaskLibrary) {
  // Reverses the setting from SetUp, and has to come before the launch, which is when the move is
  // started.
  oZSettings::getSettings().setUseOldMaskLibrary(true);
  launch();
  // The launch only starts the move, so the loop is run until the library reports itself shared.
  // The test fails if that has not happened within the limit of 10.
  EXPECT_TRUE(plat::RunLoop::main().runUntil([] { return oZMaskLibrary::isMaskLibraryShared(); }, 10));
}
