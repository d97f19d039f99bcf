/*
 * Drives the whole session screen as a user would, from opening it to choosing, deleting, adding
 * or dropping something and closing it again. Each test puts a KPSession store over folders in a
 * temporary data folder, shows the screens in a headless window and works through taps, drops and
 * alert answers. A recording editor stands behind the screen, and the order of its recorded calls
 * shows how the screen hands control back. Work that finishes later, such as sizes, thumbnails and
 * image loading, is awaited with settle and a condition.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SessionScreensFixture.h"
#include "core/FileManagerUtils.h"
#include "core/oZSettings.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "screens/KPAboutViewController.h"
#include "screens/KPAboutWrapper.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;
using plat::ui::HeadlessDriver;

namespace {

class SessionScreenTest : public SessionScreensTest {
 protected:
  // Gives an empty text while there is no title label, so conditions that poll the title can run
  // at any moment.
  std::string title() const { return screen()->titleLabel() ? screen()->titleLabel()->text() : ""; }

  static uint64_t folderSize(const fs::path& folder) {
    std::error_code error;
    return sizeForFolderAtPath(folder, error);
  }

  static std::string analyticsLog() { return readFile(plat::Analytics::logFilePath()); }
};

}  // namespace

// With no document in the editor there is nothing to return to, hence no left bar button. The
// title still gets a total, 0.0 MB with one decimal, but only after the size has been worked out.
TEST_F(SessionScreenTest, WithoutSessionsTheLabelsShowAndWithoutADocumentThereIsNoWayBack) {
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store, /*holdsDocument=*/false);

  EXPECT_EQ(screen()->browserView()->alpha(), 0);
  EXPECT_EQ(screen()->headerLabel()->text(), "No saved sessions");
  EXPECT_EQ(screen()->descriptionLabel()->text(), "Your photo editing sessions will be saved here");
  EXPECT_TRUE(screen()->navigationItem()->leftBarButtonItems().empty());
  EXPECT_TRUE(settle(driver, [&] { return title() == "Sessions (0.0 MB)"; })) << title();
}

TEST_F(SessionScreenTest, TitleTotalsEveryListedSessionWhileTheGridShowsOnlyMarkedOnes) {
  const fs::path kept = makeSession("KEPT", 10, true);
  writeFile(kept / "layerImage_1_0", std::string(1'500'000, 'k'));
  KPSession store(data);
  // Unmarked, so the grid hides it, yet its 2,000,000 bytes count in the title. Together with the
  // 1,500,000 of KEPT the total is about 3.5 MB.
  const fs::path scratch = makeSession("SCRATCH", 20, false);
  writeFile(scratch / "layerImage_1_0", std::string(2'000'000, 's'));
  HeadlessDriver driver(phone());
  present(driver, store);

  EXPECT_EQ(screen()->browserView()->alpha(), 1);
  EXPECT_EQ(grid()->sessions(), (std::vector<std::string>{"KEPT"}));
  const std::string expected =
      "Sessions (" + KPSessionGridView::sizeText(folderSize(kept) + folderSize(scratch), 1) + ")";
  EXPECT_TRUE(settle(driver, [&] { return title() == expected; })) << title();
  EXPECT_EQ(screen()->navigationItem()->leftBarButtonItems().size(), 1u);
}

// The desktop's wheel over the grid scrolls it; the screen around it stays.
TEST_F(SessionScreenTest, TheWheelScrollsTheSessionGrid) {
  // Enough sessions to overflow the view, since an offset can only move if the content is taller:
  // 40 sessions in three columns make 14 rows.
  for (int i = 0; i < 40; ++i) makeSession("S" + std::to_string(i), 10 + i, true);
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);
  const auto collection = grid()->collectionView();
  const plat::Point over = driver.centerOfView(*collection);
  const plat::Point start = collection->contentOffset();
  driver.wheel(over, {0, -3});
  // A negative wheel step moves the content offset forward, so three steps down add three times
  // the step size. The same amount upwards must end exactly at the start.
  EXPECT_EQ(collection->contentOffset().y, start.y + 3 * plat::ui::DesktopInput::kWheelScrollStep);
  driver.wheel(over, {0, 3});
  EXPECT_EQ(collection->contentOffset(), start);
}

TEST_F(SessionScreenTest, ChoosingASessionMakesItCurrentAfterClosingAndTheEditorLoadsIt) {
  makeSession("A", 10, true);
  makeSession("B", 20, true);
  KPSession store(data);
  store.setCurrentSession(store.getSessionIndex("B"));
  HeadlessDriver driver(phone());
  present(driver, store);

  driver.tapView(*cell(driver, "A"));
  settle(driver);
  EXPECT_EQ(store.getCurrentSession(), "A");
  EXPECT_EQ(store.lastActiveSession(), "A");
  // The order matters: the editor hears of the new session first, then that the screen has closed,
  // and loads last, when the store already names A as current.
  EXPECT_EQ(editor->calls,
            (std::vector<std::string>{"willStartNewSession", "cancelled", "loadCurrentSession"}));
  EXPECT_FALSE(editor->presentedViewController());
}

TEST_F(SessionScreenTest, TheCurrentSessionsCellAndTheCancelButtonBothKeepTheOpenDocument) {
  makeSession("A", 10, true);
  KPSession store(data);
  store.setCurrentSession(0);
  HeadlessDriver driver(phone());
  // Both ways out run against the same store. Two calls are expected in each pass, so present has
  // to begin with an empty record.
  for (const bool throughCell : {true, false}) {
    present(driver, store);
    if (throughCell) {
      driver.tapView(*cell(driver, "A"));
    } else {
      screen()->navigationItem()->leftBarButtonItems().at(0)->trigger();
    }
    settle(driver);
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"willCancel", "cancelled"})) << throughCell;
    EXPECT_EQ(store.getCurrentSession(), "A");
    EXPECT_FALSE(editor->presentedViewController());
  }
}

TEST_F(SessionScreenTest, DeletingASelectionAsksAgainOnlyWhenItHoldsTheCurrentSession) {
  // The first letter serves as the history time, 65 for A up to 68 for D, which makes D the
  // newest.
  for (const char* name : {"A", "B", "C", "D"}) makeSession(name, name[0], true);
  KPSession store(data);
  store.setCurrentSession(store.getSessionIndex("D"));
  HeadlessDriver driver(phone());
  present(driver, store);

  // Without the current session: one question.
  driver.tapView(*screen()->selectButton());
  settle(driver);
  driver.tapView(*cell(driver, "A"));
  driver.tapView(*cell(driver, "B"));
  driver.tapView(*screen()->deleteButton());
  settle(driver);
  ASSERT_TRUE(driver.pressAlertAction("Delete"));
  settle(driver);
  EXPECT_FALSE(fs::exists(data / "A"));
  EXPECT_FALSE(fs::exists(data / "B"));
  EXPECT_FALSE(screen()->inEditMode());
  // sessions() lists oldest first, the reverse of the order in which the cells are shown.
  EXPECT_EQ(grid()->sessions(), (std::vector<std::string>{"C", "D"}));
  EXPECT_TRUE(editor->calls.empty());

  // Nothing selected: nothing asked.
  driver.tapView(*screen()->selectButton());
  settle(driver);
  driver.tapView(*screen()->deleteButton());
  settle(driver);
  // An empty selection brings up no alert. Selection mode stays on, which is why D can be tapped
  // next without pressing the select button again.
  EXPECT_FALSE(driver.pressAlertAction("Delete"));

  // With it: asked twice, and the editor drops its document.
  driver.tapView(*cell(driver, "D"));
  driver.tapView(*screen()->deleteButton());
  settle(driver);
  ASSERT_TRUE(driver.pressAlertAction("Delete"));
  settle(driver);
  // The first answer is not enough for a selection that holds the current session; D must still be
  // on disk here.
  EXPECT_TRUE(fs::exists(data / "D"));
  ASSERT_TRUE(driver.pressAlertAction("Yes, I mean it!"));
  settle(driver);
  EXPECT_FALSE(fs::exists(data / "D"));
  EXPECT_EQ(store.getCurrentSession(), std::nullopt);
  EXPECT_EQ(grid()->sessions(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"currentSessionDeleted"}));
  EXPECT_TRUE(screen()->navigationItem()->leftBarButtonItems().empty());
}

TEST_F(SessionScreenTest, TheAddButtonPushesThePickerAndAPickedImageStartsANewDocument) {
  makeSession("A", 10, true);
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);

  driver.tapView(*screen()->addButton());
  settle(driver);
  ASSERT_EQ(sessions->topViewController(), sessions->photoBrowser());
  EXPECT_EQ(screen()->addButtonContainer()->alpha(), 1);

  // As the picker reports a picked photo.
  sessions->photoBrowserLoadImageWithCropRectFixedSize(picture(8, 6, {0, 0, 1, 1}), {0.1, 0.1, 0.5, 0.5},
                                                       std::nullopt);
  settle(driver);
  // The same sequence as for choosing a stored session, except that the editor is handed an image
  // at the end.
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"willStartNewSession", "cancelled", "loadImage"}));
  EXPECT_EQ(editor->loadedCropRect, (plat::Rect{0.1, 0.1, 0.5, 0.5}));
  // The picker has been taken off the navigation stack again, leaving the session screen alone.
  EXPECT_EQ(sessions->viewControllers().size(), 1u);
}

TEST_F(SessionScreenTest, ADroppedImageStartsANewDocumentOnceAndOtherFilesAreNotTaken) {
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);
  const fs::path text = temp.path() / "notes.txt";
  writeFile(text, "not a picture");
  const fs::path first = temp.path() / "first.png";
  const fs::path second = temp.path() / "second.png";
  ASSERT_TRUE(plat::graphics::writePng(picture(12, 7, {1, 0, 0, 1}), first));
  ASSERT_TRUE(plat::graphics::writePng(picture(5, 5, {0, 1, 0, 1}), second));

  // A drop without an image is refused at once, by the return value and without a call to the
  // editor.
  EXPECT_FALSE(driver.dropFiles({text}, {180, 300}));
  ASSERT_TRUE(driver.dropFiles({first, second}, {180, 300}));
  // The drop is accepted before the image has been read, so the test waits for the load to reach
  // the editor.
  ASSERT_TRUE(settle(driver, [&] { return !editor->calls.empty() && editor->calls.back() == "loadImage"; }));
  // Gives the second image time to arrive too; the exact list of calls then shows that one drop
  // starts one document.
  settle(driver);
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"cancelled", "loadImage"}));
  // Crop rectangles are fractions of the image, so 0, 0, 1, 1 takes all of it.
  EXPECT_EQ(editor->loadedCropRect, (plat::Rect{0, 0, 1, 1}));
  ASSERT_TRUE(editor->loadedImage);
  // Either file may be the one that is loaded. The widths 12 and 5 differ, so the check accepts
  // both and nothing else.
  EXPECT_TRUE(editor->loadedImage->size().width == 12 || editor->loadedImage->size().width == 5);
}

TEST_F(SessionScreenTest, ClosingTheSettingsUnloadsAndUnsetsOnlyWhenTheInterfaceChanged) {
  makeSession("A", 10, true);
  KPSession store(data);
  store.setCurrentSession(0);
  HeadlessDriver driver(phone());
  present(driver, store);
  auto& preferences = oZSettings::getSettings();
  const bool wasKova = preferences.useKovaUI();

  const auto openAndClose = [&](bool switchInterface) {
    // Outside selection mode the delete button opens the settings, so the test has to stay out of
    // that mode.
    driver.tapView(*screen()->deleteButton());
    settle(driver);
    const auto about = std::dynamic_pointer_cast<KPAboutWrapper>(screen()->presentedViewController());
    // A fatal failure leaves just this lambda, not the test around it.
    ASSERT_TRUE(about);
    if (switchInterface) preferences.setUseKovaUI(!wasKova);
    about->aboutViewController()->close();
    settle(driver);
    EXPECT_FALSE(screen()->presentedViewController());
  };
  openAndClose(false);
  EXPECT_EQ(store.getCurrentSession(), "A");
  EXPECT_TRUE(editor->calls.empty());  // covered for a while, not closed
  EXPECT_EQ(analyticsLog().find("switched_to"), std::string::npos);

  openAndClose(true);
  EXPECT_EQ(store.getCurrentSession(), std::nullopt);
  // The event names the interface switched to, the opposite of the one in use at the start.
  EXPECT_NE(analyticsLog().find(wasKova ? "switched_to_legacy" : "switched_to_kova"), std::string::npos);
  // The settings object is shared by the whole process, so the former choice is put back for later
  // tests.
  preferences.setUseKovaUI(wasKova);
}

TEST_F(SessionScreenTest, ScreenshotShowsTheGridToolbarAndAddButton) {
  const fs::path red = makeSession("RED", 10, true);
  const fs::path blue = makeSession("BLUE", 20, true);
  ASSERT_TRUE(
      plat::graphics::writePng(picture(60, 40, {0.9, 0.1, 0.1, 1}), red / KPSession::kSnapshotFileName));
  ASSERT_TRUE(
      plat::graphics::writePng(picture(40, 60, {0.1, 0.2, 0.9, 1}), blue / KPSession::kSnapshotFileName));
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);
  ASSERT_TRUE(settle(driver, [&] { return !cell(driver, "RED")->imageView()->image().isEmpty(); }));
  settle(driver);
  const fs::path png = temp.path() / "sessions.png";
  ASSERT_TRUE(driver.screenshotToPng(png));
  const auto shot = driver.screenshot();

  // Newest first: the blue thumbnail fills the first cell, the red one the second.
  const auto first = cell(driver, "BLUE")->convertPointToView({61, 50}, nullptr);
  const auto second = cell(driver, "RED")->convertPointToView({61, 50}, nullptr);
  // The strong channel of each thumbnail is 0.9, about 230 of 255, and the other picture has 0.1
  // there, about 26. A limit of 200 leaves room for scaling and still catches swapped cells.
  EXPECT_GT(shot.pixelAt(int(first.x), int(first.y)).b, 200);
  EXPECT_GT(shot.pixelAt(int(second.x), int(second.y)).r, 200);
  // The empty part of the screen is the screen's dark grey; the add button is not.
  EXPECT_EQ(shot.pixelAt(180, 400).r, 28);
  const auto addCentre = driver.centerOfView(*screen()->addButtonContainer());
  EXPECT_NE(shot.pixelAt(int(addCentre.x) - 20, int(addCentre.y)).r, 28);
}

TEST_F(SessionScreenTest, UpdateSessionsFromAnotherThreadReloadsTheScreenOnTheMainThread) {
  makeSession("A", 10, true);
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);
  driver.tapView(*screen()->selectButton());
  settle(driver);
  ASSERT_TRUE(screen()->inEditMode());

  makeSession("IMPORTED", 30, true);  // as a project importer installs one
  // updateSessions is static and takes no screen, so it has to find the one on show and pass the
  // reload to the main thread. Joining ends the caller first; the reload is then seen through
  // settle.
  std::thread importer(&KPSessionViewController::updateSessions);
  importer.join();
  EXPECT_TRUE(settle(driver, [&] { return grid()->sessions().size() == 2; }));
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"IMPORTED", "A"}));
  // The reload also ends selection mode, since the list that was being selected from has been
  // replaced.
  EXPECT_FALSE(screen()->inEditMode());
}

TEST_F(SessionScreenTest, ThePickerWarmsUpUnseenWhileTouchesAreFrozen) {
  KPSession store(data);
  HeadlessDriver driver(phone());
  // Puts up the editor and the sessions step by step instead of through present, so that the state
  // can be read before the warm-up has run its time.
  editor = plat::ui::ViewController::make<RecordingEditor>();
  driver.window().setRootViewController(editor);
  sessions = editor->launchSessions(store);

  const auto pickerView = sessions->photoBrowser()->view();
  plat::RunLoop::main().runPending();  // the freeze goes through the main queue
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  // The picker's view has to be in the view tree to warm up, and an alpha of 0 keeps it out of
  // sight.
  EXPECT_EQ(pickerView->superview(), sessions->view());
  EXPECT_EQ(pickerView->alpha(), 0);
  EXPECT_TRUE(sessions->photoBrowser()->modePreheat());

  // Goes 0.05 seconds past the warm-up time, so the check does not depend on what happens at the
  // exact limit.
  driver.advance(KPSessionViewController::kPickerWarmUpSeconds + 0.05);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_FALSE(pickerView->superview());
  // The alpha must be back at 1, or the picker would stay invisible when the add button pushes it
  // later.
  EXPECT_EQ(pickerView->alpha(), 1);
  EXPECT_FALSE(sessions->photoBrowser()->modePreheat());
  settle(driver);  // the presentation ends before the screen goes
}
