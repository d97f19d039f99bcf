/*
 * Drives the settings screen through its table, for a phone and for a tablet. A test prepares its
 * sessions, masks or preferences, calls present to build the window and the screen, finds a
 * control by section, row and tag, taps it and answers the alerts by their button titles. Frames
 * have to run between these steps, because alerts, scrolling and layout need time to take effect.
 * Results are then read from the saved settings, the session list, the folders on disk or the
 * counting delegate.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ScreenshotPath.h"
#include "core/KPSampleProjects.h"
#include "document/KPSession.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/KPSettingsViewController.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "uikit/KPProgressWheel.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"

namespace {

using plat::ui::IndexPath;

using screenstest::shot;

// Records each step the wheel is set to.
class RecordingSettings : public KPSettingsViewController {
 public:
  std::vector<float> steps;
  // Called from inside the running prune, which lets a test look at the screen between two steps.
  std::function<void()> onStep;

 protected:
  RecordingSettings() = default;
  // The real method runs before the hook, so the hook sees the wheel already at the new step. An
  // empty hook is skipped, since calling an empty std::function throws.
  void setPruneProgress(float percent) override {
    steps.push_back(percent);
    KPSettingsViewController::setPruneProgress(percent);
    if (onStep) onStep();
  }
  // ViewController::make constructs the object and needs access to the protected constructor.
  friend class plat::ui::ViewController;
};

// Counts the calls instead of setting flags, so a message sent twice would show.
struct Delegate : KPSettingsViewControllerDelegate {
  void deleteAllSessions() override { ++deleted; }
  void sampleProjectsInstalled() override { ++installed; }
  int deleted = 0;
  int installed = 0;
};

// The nine preferences the screen shows, in a comparable form.
std::vector<int> preferences() {
  const oZSettings& s = oZSettings::getSettings();
  // The position in this list is the index that the cases of the row test refer to, so the order
  // must stay in step with them. Flags turn into 0 or 1.
  return {s.magnifierType(),       s.debugEnableTapIndicator(),
          s.autoHideLayerStack(),  s.enableAutorotateForiPhone(),
          s.useKovaUI(),           s.exifPreserveMode(),
          s.shouldSaveIntoAlbum(), s.useHighResolutionImport(),
          s.stockPhotoSource()};
}

class SettingsViewControllerTest : public EditorStateTest {
 protected:
  // The device profile is set before the screen is made, because the rows depend on the idiom. The
  // same size goes to the profile and to the driver, so that both describe one device.
  void present(plat::Size size, plat::InterfaceIdiom idiom) {
    plat::DeviceProfile profile = plat::DeviceProfile::desktop();
    profile.idiom = idiom;
    profile.modelIdentifier = idiom == plat::InterfaceIdiom::Phone ? "iPhone12,1" : "iPad13,8";
    profile.screenWidth = size.width;
    profile.screenHeight = size.height;
    plat::DeviceProfile::setCurrent(profile);
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    screen = plat::ui::ViewController::make<RecordingSettings>();
    screen->setDelegate(delegate);
    driver->window().setRootViewController(screen);
    settle();
  }
  void TearDown() override {
    screen.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }
  // Half a second of frames, for alerts and scrolling to finish.
  void settle() { driver->advance(0.5); }

  // Takes the section first, while IndexPath takes the row first.
  std::shared_ptr<plat::ui::TableViewCell> cell(int64_t section, int64_t row) {
    return screen->settingsTableView()->cellForRowAtIndexPath(IndexPath::forRowInSection(row, section));
  }
  std::string label(int64_t section, int64_t row) {
    auto shown = cell(section, row);
    return shown ? shown->textLabel()->text() : "(not shown)";
  }
  template <typename T>
  std::shared_ptr<T> control(int64_t section, int64_t row, int64_t tag) {
    auto shown = cell(section, row);
    return shown ? std::dynamic_pointer_cast<T>(shown->contentView()->viewWithTag(tag)) : nullptr;
  }

  // A session here is a folder in the library with a history file and a mark file, both left
  // empty. The order is refreshed at the end because the folders were made without the session
  // object taking part.
  void makeSessions(int count) {
    for (int i = 0; i < count; ++i) {
      const auto folder = oZCommon::getLibraryFolder(false) / ("PRJ_" + std::to_string(i));
      std::filesystem::create_directories(folder);
      std::ofstream(folder / KPSession::kHistoryFileName) << "";
      std::ofstream(folder / KPSession::kMarkFileName) << "";
    }
    KPSession::getSession().refreshSessionsOrder();
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<RecordingSettings> screen;
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(SettingsViewControllerTest, RowsFollowTheIdiom) {
  present({375, 667}, plat::InterfaceIdiom::Phone);
  // The landscape row exists on the phone and not on the tablet, so the old interface row is row 4
  // on the one and row 3 on the other.
  EXPECT_EQ(screen->settingsTableView()->numberOfRowsInSection(0), 5);
  EXPECT_EQ(label(0, 3), "Enable Landscape Mode");
  EXPECT_EQ(label(0, 4), "Use old user interface");
  driver->screenshotToPng(shot("settings-phone.png"));
  // Released first because present would otherwise build the new driver while the old one still
  // exists.
  screen.reset();
  driver.reset();
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  EXPECT_EQ(screen->settingsTableView()->numberOfRowsInSection(0), 4);
  EXPECT_EQ(label(0, 3), "Use old user interface");
  EXPECT_EQ(label(1, 2), "Ultra High Resolution (Beta)");
}

// Each control rewrites its own preference in the saved file and leaves the
// others as they were.
TEST_F(SettingsViewControllerTest, EachRowRewritesItsPreferenceOnly) {
  present({375, 667}, plat::InterfaceIdiom::Phone);
  struct Case {
    int64_t section, row, tag;
    size_t preference;
  };
  const Case cases[] = {{0, 0, KPSettingsViewController::kMagnifierTag, 0},
                        {0, 1, KPSettingsViewController::kTouchIndicatorTag, 1},
                        {0, 2, KPSettingsViewController::kAutohideTag, 2},
                        {0, 3, KPSettingsViewController::kRotationTag, 3},
                        {0, 4, KPSettingsViewController::kLegacyUITag, 4},
                        {1, 0, KPSettingsViewController::kExifTag, 5},
                        {1, 1, KPSettingsViewController::kAlbumTag, 6},
                        {1, 2, KPSettingsViewController::kHighResolutionTag, 7},
                        {3, 0, KPSettingsViewController::kPhotoSourceTag, 8}};
  for (const Case& c : cases) {
    // A row outside the visible part has no cell to search, so each row is brought to the top
    // before its control is looked up.
    screen->settingsTableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
        IndexPath::forRowInSection(c.row, c.section), plat::ui::ScrollPositionTop, false);
    settle();
    SCOPED_TRACE(label(c.section, c.row));
    // Taken anew for each case, so it includes what the earlier cases changed. The reference below
    // edits this copy, which then is the full expected result.
    auto expected = preferences();
    int& changed = expected[c.preference];
    if (auto segments = control<oZSegmentedControl>(c.section, c.row, c.tag)) {
      // Picks the next segment and wraps at the end: with three segments, 2 becomes (2 + 1) % 3 =
      // 0. The stored value is the index of the segment.
      changed = (changed + 1) % static_cast<int>(segments->numberOfSegments());
      driver->tapView(*segments->viewsArray().at(static_cast<size_t>(changed)));
    } else {
      auto toggle = control<plat::ui::Switch>(c.section, c.row, c.tag);
      ASSERT_TRUE(toggle);
      // The EXIF switch stores 2 for one position and 0 for the other, whereas the remaining
      // switches go between 0 and 1.
      changed = c.tag == KPSettingsViewController::kExifTag ? (changed == 2 ? 0 : 2) : !changed;
      driver->tapView(*toggle);
    }
    settle();
    // The values in memory are wiped and loaded again, so the comparison shows what reached the
    // file and not what the tap left in memory.
    oZSettings::getSettings().resetValues();
    ASSERT_TRUE(oZSettings::getSettings().deserialize());
    EXPECT_EQ(preferences(), expected);
  }
}

TEST_F(SettingsViewControllerTest, OldInterfaceSwitchStoresTheOpposite) {
  // Set before the screen is built, so that the switch starts from this value.
  oZSettings::getSettings().setUseKovaUI(true);
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  auto toggle = control<plat::ui::Switch>(0, 3, KPSettingsViewController::kLegacyUITag);
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->isOn());
  driver->tapView(*toggle);
  EXPECT_FALSE(oZSettings::getSettings().useKovaUI());
  driver->tapView(*toggle);
  EXPECT_TRUE(oZSettings::getSettings().useKovaUI());
}

TEST_F(SettingsViewControllerTest, SpaceFiguresInMegabytesUpToAThousand) {
  // Units are decimal: 1,500,000,000 / 1,000,000,000 gives 1.50 GB and 12,340,000 / 1,000,000
  // gives 12.34 MB. Exactly one thousand megabytes still counts as megabytes; gigabytes begin
  // above it.
  EXPECT_EQ(KPSettingsViewController::spaceText("Sessions Space", 1'500'000'000), "Sessions Space (1.50 GB)");
  EXPECT_EQ(KPSettingsViewController::spaceText("Sessions Space", 1'000'000'000),
            "Sessions Space (1000.00 MB)");
  EXPECT_EQ(KPSettingsViewController::spaceText("Mask Space", 12'340'000), "Mask Space (12.34 MB)");
  EXPECT_EQ(KPSettingsViewController::spaceText("Mask Space", 0), "Mask Space (0.00 MB)");
}

TEST_F(SettingsViewControllerTest, PruneSkipsTheCurrentSessionAndStepsTheWheel) {
  makeSessions(5);
  KPSession::getSession().setCurrentSession(2);
  present({375, 667}, plat::InterfaceIdiom::Phone);
  auto prune = control<plat::ui::Button>(2, 0, KPSettingsViewController::kPruneSessionsTag);
  ASSERT_TRUE(prune);
  driver->tapView(*prune);
  settle();
  bool ranDuringPrune = false;
  // Set while the question is open, before the prune can begin. The flag is written again at each
  // step, so at the end it holds the state at the last one.
  screen->onStep = [&] {
    ranDuringPrune = screen->progressWheel()->running() && oZAppCoverView::isUIFrozen();
    if (screen->steps.size() == 3) {
      EXPECT_TRUE(driver->screenshotToPng(shot("settings-prune.png")));
    }
  };
  ASSERT_TRUE(driver->pressAlertAction("Prune"));
  settle();
  EXPECT_TRUE(ranDuringPrune);
  // Five sessions make steps of 100 / 5 = 20. The values start at 0 and end at 80; the wheel is
  // stopped without a step to 100.
  EXPECT_EQ(screen->steps, (std::vector<float>{0, 20, 40, 60, 80}));
  EXPECT_FALSE(screen->progressWheel()->running());
  // Pruning leaves the sessions themselves in the list.
  EXPECT_EQ(KPSession::getSession().numberOfSessions(), 5);
}

TEST_F(SettingsViewControllerTest, DeletingSessionsAsksTwice) {
  makeSessions(3);
  present({375, 667}, plat::InterfaceIdiom::Phone);
  auto remove = control<plat::ui::Button>(2, 0, KPSettingsViewController::kDeleteSessionsTag);
  ASSERT_TRUE(remove);
  driver->tapView(*remove);
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Delete"));
  settle();
  EXPECT_EQ(KPSession::getSession().numberOfSessions(), 3) << "one answer is not enough";
  ASSERT_TRUE(driver->pressAlertAction("Yes, I mean it!"));
  settle();
  EXPECT_EQ(KPSession::getSession().numberOfSessions(), 0);
  // The two questions lead to a single message.
  EXPECT_EQ(delegate->deleted, 1);
}

}  // namespace

namespace {

TEST_F(SettingsViewControllerTest, DeletingMasksAsksTwiceAndEmptiesTheLibrary) {
  const auto library = oZMaskLibrary::getMaskLibraryPath();
  // One folder and one file, since the library has to lose both kinds of entry.
  std::filesystem::create_directories(library / "mask1");
  std::ofstream(library / "mask2.png") << "x";
  present({375, 667}, plat::InterfaceIdiom::Phone);
  screen->settingsTableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
      IndexPath::forRowInSection(1, 2), plat::ui::ScrollPositionTop, false);
  settle();
  auto remove = control<plat::ui::Button>(2, 1, KPSettingsViewController::kDeleteMasksTag);
  ASSERT_TRUE(remove);
  driver->tapView(*remove);
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Delete"));
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Cancel"));
  settle();
  EXPECT_TRUE(std::filesystem::exists(library / "mask2.png")) << "cancelled at the second question";
  // Cancelling leaves the button usable, and the next tap begins again with the first question.
  driver->tapView(*remove);
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Delete"));
  settle();
  ASSERT_TRUE(driver->pressAlertAction("Yes, I mean it!"));
  settle();
  // is_empty throws for a path that does not exist, so the library folder itself has to survive
  // the deletion.
  EXPECT_TRUE(std::filesystem::is_empty(library));
}

TEST_F(SettingsViewControllerTest, InstallingSamplesTellsTheDelegate) {
  present({1024, 768}, plat::InterfaceIdiom::Tablet);
  // The fifth section offers the samples and is there only while they are not all installed.
  EXPECT_EQ(screen->settingsTableView()->numberOfSections(), 5);
  screen->settingsTableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(
      IndexPath::forRowInSection(0, 4), plat::ui::ScrollPositionTop, false);
  settle();
  auto install = control<plat::ui::Button>(4, 0, KPSettingsViewController::kInstallSamplesTag);
  ASSERT_TRUE(install);
  driver->tapView(*install);
  settle();
  EXPECT_EQ(delegate->installed, 1);
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 2);
  EXPECT_EQ(screen->settingsTableView()->numberOfSections(), 4) << "the section goes once both are present";
}

}  // namespace

namespace {

// The session list is read on the main thread; only the folder sizes are
// measured off it, and the figure is the sum over every listed session.
TEST_F(SettingsViewControllerTest, SessionsSpaceSumsEveryListedSession) {
  makeSessions(2);
  for (int i = 0; i < 2; ++i) {
    // Two sessions with 3,000,000 bytes each make 6.00 MB. The history and mark files are empty
    // and add nothing. The stream closes at the end of each round, so the sizes are final before
    // the screen appears.
    std::ofstream layer(oZCommon::getLibraryFolder(false) / ("PRJ_" + std::to_string(i)) / "layer.bin",
                        std::ios::binary);
    layer << std::string(3'000'000, 'x');
  }
  present({414, 896}, plat::InterfaceIdiom::Phone);
  auto row = cell(2, 0);
  ASSERT_TRUE(row);
  // The row first shows its bare title and gets the figure once the measuring is done. How long
  // that takes is not fixed, so frames run until the text changes.
  ASSERT_TRUE(testsupport::framesUntil([&] { return row->textLabel()->text() != "Sessions Space"; },
                                       [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }));
  EXPECT_EQ(row->textLabel()->text(), "Sessions Space (6.00 MB)");
}

}  // namespace
