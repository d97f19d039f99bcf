// The Kova main screen's export sheet and what each of its reports does,
// and the canvas's long-press menu of operations on the current layer.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classic/KPExportFileSteps.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "io/export/KPExportViewController.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/KovaScreenTest.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/ContextMenuConfiguration.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuAction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TargetedPreview.h"
#include "support/FlatPicture.h"
#include "support/RecordingSection.h"
#include "support/StackComposite.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

namespace fs = std::filesystem;

namespace {

// Keeps the rows in menu order, so a test can compare the result with a whole list and catch a
// missing, extra or misplaced row at once.
std::vector<std::string> rowTitles(const plat::ui::Menu& menu) {
  std::vector<std::string> titles;
  for (const auto& row : menu.children()) titles.push_back(row->title());
  return titles;
}

// The order of the result is whatever the directory walk yields, which the standard leaves open. A
// caller must not take the last entry for the newest file.
std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  // The iterator below throws on a folder that does not exist. A folder nobody has written to yet
  // counts as holding no files.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// A layer's colour is stored as a JPEG file at quality 0.8: read back, a
// flat colour may differ from the pixels once in memory by this much in a
// channel.
constexpr int kStoredColourTolerance = 6;

// Compares channel by channel and returns the worst difference: {250, 140} against {246, 141}
// gives 4. Two empty lists give 0, so a caller has to make sure beforehand that there is something
// to compare.
int largestDifference(const std::vector<int>& got, const std::vector<int>& want) {
  // 256 is more than two 8-bit channels can differ by, so lists of unequal length fail whatever
  // tolerance the caller applies.
  if (got.size() != want.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < got.size(); ++i) largest = std::max(largest, std::abs(got[i] - want[i]));
  return largest;
}

// What an export could leave behind: PSD files, project packages and the
// folders a package is made in.
std::vector<fs::path> exportLeftovers(const fs::path& folder) {
  std::vector<fs::path> left;
  // Unlike filesBelow this looks at folders as well as files, because a work folder left behind is
  // a leftover even when it is empty. The folder passed in must exist, or the walk throws.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".psd" ||
        entry.path().extension() == KPCommonViewController::kProjectExtension ||
        name.starts_with(KPCommonViewController::kProjectPrefix) ||
        name == KPCommonViewController::kProjectWorkFolderName)
      left.push_back(entry.path());
  }
  return left;
}

// Replaces a folder by a plain file of the same name, so that nothing can be
// written into it, and puts the folder back when it goes.
class BlockedFolder {
 public:
  // Whatever the folder held is deleted for good. The destructor brings back an empty folder, not
  // the old contents.
  explicit BlockedFolder(fs::path folder) : folder_(std::move(folder)) {
    fs::remove_all(folder_);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is on disk before the test goes on.
    std::ofstream(folder_) << "not a folder";
  }
  // The file has to go first, since a directory cannot be created at a path that a plain file
  // occupies.
  ~BlockedFolder() {
    fs::remove(folder_);
    fs::create_directories(folder_);
  }
  // A copy would run the restoring destructor a second time, on the folder that the first run had
  // just put back.
  BlockedFolder(const BlockedFolder&) = delete;
  BlockedFolder& operator=(const BlockedFolder&) = delete;

 private:
  fs::path folder_;
};

}  // namespace

class KovaExportMenuTest : public KovaScreenTest {
 protected:
  // The log is made by its member initialiser, before SetUp runs, so the factory already has it.
  // Editor sections made after this call are recording ones, and the tests count the lines they
  // write to the log.
  void SetUp() override {
    KovaScreenTest::SetUp();
    KPKovaViewController::setSectionFactory(
        KPSectionType::editor, testsupport::RecordingSection::factory(KPSectionType::editor, "tools", log));
  }

  // Asks the app data again at each call instead of keeping a reference, so the tests can go on
  // using it after the session has been reopened.
  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }

  // An added picture counts as settled once the cover is gone and rendering is no longer paused. A
  // failed ASSERT leaves just this helper and the calling test runs on, which is why openTwoLayers
  // checks the layer count itself.
  void finishAdd() {
    ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover() && !screen->pauseRender(); }));
    settle(0.5);
  }

  // A blue picture starts the document; an orange one, half the size, is
  // centred over it.
  void openTwoLayers() {
    presentIdle();
    screen->photoBrowserLoadImageWithCropRectFixedSize(testsupport::flatPicture(64, 48, {40, 90, 220, 255}),
                                                       {0, 0, 1, 1}, std::nullopt);
    finishAdd();
    screen->addImageLayer(testsupport::flatPicture(32, 24, {250, 140, 30, 255}));
    finishAdd();
    ASSERT_EQ(layers().numberOfLayers(), 2);
  }

  // Gives null when the controller on screen is missing or of another type, so callers assert the
  // result before using it.
  std::shared_ptr<KPExportViewController> openSheet() {
    screen->mainToolbarExport();
    settle();
    return std::dynamic_pointer_cast<KPExportViewController>(screen->presentedViewController());
  }

  // The cover's end: "check mark" or "Error".
  std::string coverOutcome() {
    std::string outcome;
    EXPECT_TRUE(runUntil([&] {
      const auto cover = oZAppCoverView::currentCover();
      if (!cover) return true;
      // Looked at on each poll, because the picture can be seen just while the cover is up. Once
      // "check mark" is noted, the next line can no longer replace it with "Error".
      if (!cover->getImageView()->image().isEmpty()) outcome = "check mark";
      if (outcome.empty() && cover->getMessageLabel()->text() == "Error") outcome = "Error";
      return false;
    })) << "the cover stayed up";
    return outcome;
  }

  // The point is converted into the coordinates of the screen's view, which is what menuAt is
  // given. Callers that talk to the context interaction convert it once more, into that
  // interaction's view.
  plat::Point canvasCentre() const {
    const auto canvas = screen->scrollView();
    return canvas->convertPointToView({canvas->bounds().size.width / 2, canvas->bounds().size.height / 2},
                                      screen->view().get());
  }

  std::shared_ptr<plat::ui::Menu> menuAt(plat::Point point) {
    return screen->makeContextMenuAtLocation(point);
  }

  // The picker on screen, presented alone or in its navigation controller.
  static std::shared_ptr<KPPhotoBrowserViewController> shownPicker() {
    const auto shown = plat::ui::ViewController::topMostController();
    if (const auto picker = std::dynamic_pointer_cast<KPPhotoBrowserViewController>(shown)) return picker;
    if (const auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(shown))
      for (const auto& controller : navigation->viewControllers())
        if (const auto picker = std::dynamic_pointer_cast<KPPhotoBrowserViewController>(controller))
          return picker;
    return nullptr;
  }

  // Performs the first row with this title and stops there. A title that matches no row is
  // recorded as a failure without ending the test.
  static void choose(const plat::ui::Menu& menu, const std::string& title) {
    for (const auto& row : menu.children())
      if (row->title() == title) return row->perform();
    ADD_FAILURE() << "no row " << title;
  }

  std::shared_ptr<testsupport::RecordingSection::Log> log =
      std::make_shared<testsupport::RecordingSection::Log>();
};

TEST_F(KovaExportMenuTest, EachExportMakesANewSheetThatEveryReportClears) {
  openTwoLayers();
  // Drops what the section recorded while the layers were being added, so the counts below start
  // from the first export.
  log->clear();
  const auto sheet = openSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(screen->exportViewController(), sheet);
  EXPECT_EQ(std::count(log->begin(), log->end(), "tools exportWillStart"), 1);
  // The sheet can be on screen before its two preview pictures exist, so the test waits for both
  // before taking the screenshot.
  ASSERT_TRUE(runUntil([&] { return sheet->blendedImage() && sheet->currentLayerImage(); }));
  settle();
  screenshot("kova_export_sheet");
  sheet->close();
  settle();
  EXPECT_FALSE(screen->exportViewController());
  EXPECT_FALSE(screen->presentedViewController());
  const auto next = openSheet();
  ASSERT_TRUE(next);
  // The first sheet is still held by this test, so its address cannot have been reused. Unequal
  // pointers therefore prove that a new sheet was made.
  EXPECT_NE(next, sheet);
  EXPECT_EQ(std::count(log->begin(), log->end(), "tools exportWillStart"), 2);
  next->close();
  settle();
}

// The sheet is laid out to the size it is shown at: on a tablet a sheet over
// the editor whose parts span it, on a phone the phone's screen. Each
// preview has its picture's proportions and the title keeps clear of the
// top edge.
TEST_F(KovaExportMenuTest, TheSheetFillsTheSizeItIsShownAtWithPreviewsInTheirPicturesProportions) {
  struct Case {
    const char* name;
    plat::Size window;
    plat::InterfaceIdiom idiom;
    int canvasWidth, canvasHeight;
  };
  // The square canvases have proportions of 1 and the wide one 64 / 40 = 1.6, so a preview with a
  // fixed shape cannot pass all three cases.
  for (const Case& c : {Case{"tablet_square", kTablet, plat::InterfaceIdiom::Tablet, 48, 48},
                        Case{"tablet_wide", {1366, 1024}, plat::InterfaceIdiom::Desktop, 64, 40},
                        Case{"phone_square", kPhone, plat::InterfaceIdiom::Phone, 48, 48}}) {
    SCOPED_TRACE(c.name);
    closeScreen();
    presentIdle(c.window, c.idiom);
    screen->photoBrowserLoadImageWithCropRectFixedSize(
        testsupport::flatPicture(c.canvasWidth, c.canvasHeight, {40, 90, 220, 255}), {0, 0, 1, 1},
        std::nullopt);
    finishAdd();
    // At 30 by 10 the layer's proportions are 3, unlike those of any canvas in the table. A
    // preview that showed the wrong picture would fail the proportion checks below.
    screen->addImageLayer(testsupport::flatPicture(30, 10, {250, 140, 30, 255}));
    finishAdd();
    const auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(runUntil([&] { return sheet->blendedImage() && sheet->currentLayerImage(); }));
    settle();
    screenshot(std::string("kova_export_sheet_") + c.name);

    const auto root = sheet->view();
    const plat::Rect bounds = root->bounds();
    const plat::Rect inWindow = root->convertRectToView(bounds, nullptr);
    EXPECT_GE(inWindow.x(), 0);
    EXPECT_LE(inWindow.maxX(), c.window.width);
    if (c.idiom != plat::InterfaceIdiom::Phone) {
      EXPECT_FALSE(screen->view()->isHidden()) << "the editor stays beneath the sheet";
      EXPECT_NEAR(inWindow.midX(), c.window.width / 2, 1) << "the sheet is centred";
    }
    // The two start at opposite extremes, so a sheet with no visible part fails both span checks
    // instead of passing them by default.
    double left = bounds.width(), right = 0;
    for (const auto& part : root->subviews()) {
      if (part->isHidden() || part->alpha() == 0) continue;
      const plat::Rect frame = part->frame();
      EXPECT_GE(frame.x(), 0);
      EXPECT_LE(frame.maxX(), bounds.width() + 0.5);
      EXPECT_LE(frame.maxY(), bounds.height() + 0.5);
      left = std::min(left, frame.x());
      right = std::max(right, frame.maxX());
    }
    EXPECT_LE(left, 12) << "the parts span the sheet";
    EXPECT_GE(right, bounds.width() - 12) << "the parts span the sheet";
    for (const auto& part : root->subviews()) {
      const auto label = std::dynamic_pointer_cast<plat::ui::Label>(part);
      if (label && label->text() == "Select the image to save") {
        EXPECT_GE(label->frame().y(), 12) << "the title keeps clear of the top edge";
      }
    }

    const auto aspect = [](const plat::Rect& frame) { return frame.width() / frame.height(); };
    // The tolerance leaves room for frames rounded to whole points. For the 64 by 40 canvas the
    // accepted range is 1.58 to 1.62.
    EXPECT_NEAR(aspect(sheet->blendImageView()->frame()), double(c.canvasWidth) / c.canvasHeight, 0.02);
    EXPECT_NEAR(aspect(sheet->blendButtonView()->frame()), double(c.canvasWidth) / c.canvasHeight, 0.02);
    EXPECT_NEAR(aspect(sheet->currentLayerImageView()->frame()), 3.0, 0.03);
    // The tap areas must cover their pictures exactly, or a tap near a preview's edge would miss
    // the choice it shows.
    EXPECT_EQ(sheet->blendButtonView()->frame(), sheet->blendImageView()->frame());
    EXPECT_EQ(sheet->currentLayerButtonView()->frame(), sheet->currentLayerImageView()->frame());
    // A tap beside a tablet's sheet closes it as its close button does.
    if (c.idiom == plat::InterfaceIdiom::Phone)
      sheet->close();
    else
      driver->tap({5, c.window.height - 5});
    settle();
    EXPECT_FALSE(screen->exportViewController());
    EXPECT_FALSE(screen->presentedViewController());
  }
}

// The flattened picture and the current layer alone reach the folder
// library with the pixels the compositor makes of them.
TEST_F(KovaExportMenuTest, TheCompositeAndTheCurrentLayerAreSavedIntoThePhotoLibrary) {
  openTwoLayers();
  const fs::path libraryFolder = folder_.path() / "Pictures";
  // Composed before the export runs, so the saved file is compared with the stack as it stood when
  // the save was asked for.
  const auto expected = testsupport::screenComposite(layers(), layers().baseSize());
  ASSERT_TRUE(expected);
  screen->exportDialogCameraRoll(false);
  EXPECT_EQ(coverOutcome(), "check mark");
  EXPECT_EQ(screen->photoPermissionReason(), KPPhotoPermissionReason::savePhoto);
  auto saved = filesBelow(libraryFolder);
  ASSERT_EQ(saved.size(), 1u);
  const auto source = plat::imageio::ImageSource::createWithFile(saved[0]);
  ASSERT_TRUE(source);
  const auto picture = source->createUprightImage();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixelWidth(), 64);
  // The orange layer is 32 by 24, centred on 64 by 48, so it covers x from 16 to 47 and y from 12
  // to 35. The middle point falls on it and the other two fall on the blue picture alone.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 3}, {32, 24}, {60, 44}}) {
    const auto got = picture->pixelAt(x, y);
    const uint8_t* want = expected->getPixelY(x, y);
    EXPECT_NEAR(got.r, want[0], 6) << x << "," << y;
    EXPECT_NEAR(got.g, want[1], 6) << x << "," << y;
    EXPECT_NEAR(got.b, want[2], 6) << x << "," << y;
  }

  // Remembered because the folder walk promises no order. After the second save, the file that is
  // not this one is the layer's.
  const fs::path composite = saved[0];
  screen->exportDialogCameraRoll(true);
  EXPECT_EQ(coverOutcome(), "check mark");
  saved = filesBelow(libraryFolder);
  ASSERT_EQ(saved.size(), 2u);
  const fs::path layerFile = saved[0] == composite ? saved[1] : saved[0];
  const auto layerSource = plat::imageio::ImageSource::createWithFile(layerFile);
  ASSERT_TRUE(layerSource);
  const auto layerPicture = layerSource->createUprightImage();
  ASSERT_TRUE(layerPicture);
  // The current layer is the orange one added last, 32 pixels wide, while the flattened picture is
  // 64. The width alone tells the two exports apart.
  EXPECT_EQ(layerPicture->pixelWidth(), 32) << "the current layer alone, not the flattened picture";
  const auto orange = layerPicture->pixelAt(16, 12);
  EXPECT_NEAR(orange.r, 250, 6);
  EXPECT_NEAR(orange.b, 30, 6);
}

TEST_F(KovaExportMenuTest, SavingTheMaskEndsInTheCheckMarkOrInErrorWhenNothingCanBeSaved) {
  presentIdle();
  screen->exportDialogMaskLibrary();
  // Read straight after the call, without running the loop, so the cover has to be up by the time
  // the export method returns.
  EXPECT_EQ(oZAppCoverView::currentCover()->getMessageLabel()->text(), "Saving mask...");
  EXPECT_EQ(coverOutcome(), "Error") << "without a layer there is no mask to save";

  screen->photoBrowserLoadImageWithCropRectFixedSize(testsupport::flatPicture(64, 48, {40, 90, 220, 255}),
                                                     {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  {
    // The block lasts to the end of this scope. The saves that follow need the folder back, and
    // they find it empty.
    const BlockedFolder blocked(oZMaskLibrary::getMaskLibraryPath());
    screen->exportDialogMaskLibrary();
    EXPECT_EQ(coverOutcome(), "Error") << "a library folder nothing can be written into";
  }
  // The same mask is saved twice to show that the second save adds an item and does not replace
  // the first. The failed attempts above must add none, so the count at the end is exactly 2.
  for (int time = 0; time < 2; ++time) {
    screen->exportDialogMaskLibrary();
    EXPECT_EQ(coverOutcome(), "check mark");
    settle();
  }
  EXPECT_EQ(oZMaskLibrary(oZMaskLibrary::getMaskLibraryPath()).getMaskItemCount(), 2);
}

TEST_F(KovaExportMenuTest, TheMenuListsTheCurrentLayersActionsAndReadsTheIndexWhenChosen) {
  openTwoLayers();
  // The recording section's overlay would take the press, as a section
  // running a tool does; an idle overlay lets it through to the canvas.
  screen->currentSection()->sectionView()->setUserInteractionEnabled(false);
  EXPECT_FALSE(menuAt({2, 2})) << "no menu off the canvas";
  const auto top = menuAt(canvasCentre());
  ASSERT_TRUE(top);
  EXPECT_EQ(top->title(), "Current Layer");
  // The whole list is compared, so the order of the rows counts too. The check after it relies on
  // "Delete Layer" being last.
  EXPECT_EQ(rowTitles(*top), (std::vector<std::string>{"Hide Layer", "Duplicate Layer", "Merge Down",
                                                       "Auto Crop", "Replace Image", "Delete Layer"}));
  EXPECT_TRUE(top->children().back()->isDestructive());

  layers().setCurrentLayerIndex(0);
  const auto bottom = menuAt(canvasCentre());
  ASSERT_TRUE(bottom);
  EXPECT_EQ(rowTitles(*bottom).size(), 5u) << "no Merge Down on the bottom layer";

  // This menu was built while layer 1 was current, and the index has since been set to 0. Layer 0
  // being hidden shows that the row looks up the current layer when it is performed, not when the
  // menu is made.
  choose(*top, "Hide Layer");
  settle();
  EXPECT_TRUE(layers().layerAtIndex(0)->hidden()) << "the layer current when chosen";
  EXPECT_FALSE(layers().layerAtIndex(1)->hidden());
  // Hiding is no history step: the menu's "Show Layer" takes it back.
  const auto hidden = menuAt(canvasCentre());
  ASSERT_TRUE(hidden);
  ASSERT_EQ(rowTitles(*hidden)[0], "Show Layer");
  choose(*hidden, "Show Layer");
  settle();
  EXPECT_FALSE(layers().layerAtIndex(0)->hidden());

  // Back to the upper layer for the duplicate. The undo after it returns the stack from three
  // layers to two, the count the reopened session must show at the end.
  layers().setCurrentLayerIndex(1);
  choose(*menuAt(canvasCentre()), "Duplicate Layer");
  settle();
  EXPECT_EQ(layers().numberOfLayers(), 3);
  ASSERT_TRUE(oZAppData::getAppData()->history()->undo());
  settle();
  EXPECT_EQ(layers().numberOfLayers(), 2);

  const auto interaction = screen->contextInteraction();
  ASSERT_TRUE(interaction);
  // The interaction takes points in its own view's coordinates, hence the second conversion. This
  // part goes through the interaction itself, where the checks above asked the screen for a menu
  // directly.
  const auto configuration = screen->contextMenuInteractionConfigurationForMenuAtLocation(
      *interaction, screen->view()->convertPointToView(canvasCentre(), interaction->view().get()));
  ASSERT_TRUE(configuration);
  ASSERT_TRUE(interaction->presentMenuAtLocation(
      configuration, screen->view()->convertPointToView(canvasCentre(), interaction->view().get())));
  settle();
  screenshot("kova_context_menu");
  // Closed without choosing a row, so the stack stays as it was for the check after reopening.
  interaction->dismissMenu();
  settle();

  reopenLastSession();
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

// The sheet's PSD and package exports hand their file to the share sheet,
// which deletes it when it closes. A writer or a move that fails, or a
// temporary folder nothing can be written into, ends in "Error": no share
// sheet, no check mark and no file left behind.
TEST_F(KovaExportMenuTest, PSDAndPackageExportsShareTheirFileAndAFailureEndsInErrorLeavingNoFile) {
  openTwoLayers();
  const auto shownShareSheet = [] {
    return std::dynamic_pointer_cast<plat::ui::ActivityViewController>(
        plat::ui::ViewController::topMostController());
  };
  // Opens a new sheet for each export and returns once a cover is up. Without that wait,
  // coverOutcome could find no cover yet and return an empty string, which reads as success here.
  const auto start = [this](bool psd) {
    const auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    psd ? sheet->exportPSD() : sheet->exportProject();
    ASSERT_TRUE(runUntil([] { return oZAppCoverView::currentCover() != nullptr; }));
  };
  for (const bool psd : {true, false}) {
    SCOPED_TRACE(psd ? "PSD" : "package");
    start(psd);
    // A successful export ends its cover with neither mark, since the share sheet takes over from
    // it.
    EXPECT_EQ(coverOutcome(), "");
    const auto shared = shownShareSheet();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->activityItems().at(0).file);
    // The path is copied out of the share sheet's item, so it does not depend on the sheet staying
    // alive.
    const fs::path file = *shared->activityItems()[0].file;
    EXPECT_EQ(file.extension(), psd ? ".psd" : KPCommonViewController::kProjectExtension);
    EXPECT_GT(fs::file_size(file), 26u);
    // Closing the share sheet is what deletes the file, so the search for leftovers comes after
    // this and the settling.
    shared->presentingViewController()->dismissViewControllerAnimatedCompletion(true);
    settle();
    EXPECT_EQ(exportLeftovers(folder_.path()), std::vector<fs::path>{});
  }

  // Takes the standard steps and replaces the one named by the member pointer with a function that
  // accepts any arguments and returns false. With &KPExportFileSteps::move the real writer still
  // runs, so there is a finished file to clean up when the move fails.
  const auto failing = [](auto member) {
    KPExportFileSteps steps = KPExportFileSteps::standard();
    steps.*member = [](auto&&...) { return false; };
    return steps;
  };
  KPExportFileSteps failingWriter = KPExportFileSteps::standard();
  failingWriter.writePSD = [](auto&&, auto&&, auto&&, std::function<void(bool)> done) { done(false); };
  struct Case {
    const char* label;
    KPExportFileSteps steps;
    bool psd;
    bool blockTemporaryFolder;
  };
  const Case cases[] = {
      {"PSD writer fails", failingWriter, true, false},
      {"PSD cannot be moved to its shared name", failing(&KPExportFileSteps::move), true, false},
      {"PSD into an unwritable temporary folder", KPExportFileSteps::standard(), true, true},
      {"package archive fails", failing(&KPExportFileSteps::archive), false, false},
      {"package cannot be moved out of its work folder", failing(&KPExportFileSteps::move), false, false},
      {"package into an unwritable temporary folder", KPExportFileSteps::standard(), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    screen->setExportFileSteps(c.steps);
    {
      // The optional lets a case run with or without the block inside the same scope. The folder
      // is blocked before the export starts and restored before the leftovers are searched for.
      std::optional<BlockedFolder> blocked;
      if (c.blockTemporaryFolder) blocked.emplace(plat::Paths::temporaryDirectory());
      start(c.psd);
      EXPECT_EQ(coverOutcome(), "Error");
      EXPECT_FALSE(shownShareSheet());
    }
    EXPECT_EQ(exportLeftovers(folder_.path()), std::vector<fs::path>{});
    EXPECT_FALSE(screen->exportViewController());
  }
  screen->setExportFileSteps(KPExportFileSteps::standard());
  // Two successful exports and six failed ones must all leave the document's own layers alone.
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

// Each menu operation that changes the stack is a step that undo takes back
// to the same stack and the same composite, which the reopened session shows.
TEST_F(KovaExportMenuTest, EachMenuOperationIsUndoneToTheSameCompositeThatTheReopenedSessionShows) {
  // The one photo is 40 by 30, unlike the 32 by 24 top layer, so a replaced image can be
  // recognised by its size.
  const auto manifest = plat::Json::parse(R"({"authorization": "authorized", "assets": [
      {"id": "green", "width": 40, "height": 30, "color": [60, 200, 60, 255], "created": 1}]})");
  ASSERT_TRUE(manifest);
  library = plat::photos::PhotoLibrary::fromManifest(*manifest, folder_.path() / "Pictures");
  ASSERT_TRUE(library);
  // Shared before the screen is presented, so the picker opened later finds this library and its
  // "green" photo.
  plat::photos::PhotoLibrary::setShared(library);
  presentIdle();
  screen->photoBrowserLoadImageWithCropRectFixedSize(testsupport::flatPicture(64, 48, {40, 90, 220, 255}),
                                                     {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  // Its left half is clear, with the colour kept under the clear pixels.
  auto top = testsupport::flatPicture(32, 24, {250, 140, 30, 255});
  // Columns 0 to 15 of 32 become fully clear. That gives "Auto Crop" an empty half to cut away,
  // and the composite a place where the blue picture must show through the top layer.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 16; ++x) top.setPixelAt(x, y, {250, 140, 30, 0});
  screen->addImageLayer(top);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  screen->currentSection()->sectionView()->setUserInteractionEnabled(false);
  // The composite where it does not hang on how the top layer's scaled edges
  // are sampled: beside the top layer, under its clear half and under its
  // opaque half.
  const auto composite = [] {
    // Four points with four channels make 16 values. A composite that cannot be made gives an
    // empty list, and the assertion on the first one keeps two empty lists from being taken for a
    // match.
    const auto pixels = testsupport::screenComposite(layers(), layers().baseSize());
    std::vector<int> bytes;
    if (!pixels) return bytes;
    for (const auto& [x, y] : {std::pair{3, 3}, {20, 24}, {45, 24}, {60, 45}})
      bytes.insert(bytes.end(), pixels->getPixelY(x, y), pixels->getPixelY(x, y) + 4);
    return bytes;
  };
  const auto before = composite();
  ASSERT_FALSE(before.empty());
  const plat::Size topSize = layers().layerAtIndex(1)->image()->size();
  // The replacement is picked from the library: the picker's photo source
  // reports the photo chosen, and its crop dialog is accepted whole.
  const auto replaceWithLibraryPhoto = [&] {
    // The order follows the screens: the alert leads to the picker, the chosen photo to the crop
    // dialog, and accepting that to the replacement. The crop dialog does not appear at once, so
    // it is waited for.
    ASSERT_TRUE(driver->pressAlertAction("Replace it"));
    settle();
    const auto picker = shownPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->currentPhotoSource());
    picker->photoSourceAssetSelected(*picker->currentPhotoSource(),
                                     library->fetchAssetsWithLocalIdentifiers({"green"}).firstObject());
    ASSERT_TRUE(runUntil([&] { return picker->cropViewController() != nullptr; }));
    settle(1);
    picker->cropViewController()->accept();
  };
  // For each row, done tells from the stack that the operation has taken effect, and then carries
  // out any further screens it needs. Just "Replace Image" has such screens, so the default does
  // nothing.
  const struct {
    const char* title;
    std::function<bool()> done;
    std::function<void()> then = [] {};
  } operations[] = {
      {"Duplicate Layer", [] { return layers().numberOfLayers() == 3; }},
      {"Merge Down", [] { return layers().numberOfLayers() == 1; }},
      {"Auto Crop", [&] { return layers().layerAtIndex(1)->image()->size() != topSize; }},
      {"Replace Image", [&] { return layers().layerAtIndex(1)->image()->size() != topSize; },
       replaceWithLibraryPhoto},
      {"Delete Layer", [] { return layers().numberOfLayers() == 1; }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.title);
    // Set anew on each pass, so the operation acts on the upper layer whatever index the last undo
    // left current.
    layers().setCurrentLayerIndex(1);
    const auto menu = menuAt(canvasCentre());
    ASSERT_TRUE(menu);
    choose(*menu, operation.title);
    settle();
    operation.then();
    // The result can show in the stack while the cover is still up, so both are waited for before
    // undoing.
    ASSERT_TRUE(runUntil([&] { return operation.done() && !oZAppCoverView::currentCover(); }));
    settle();
    ASSERT_TRUE(oZAppData::getAppData()->history()->undo());
    settle();
    // Fatal, unlike the checks after it, because they read layer 1 and need it to exist.
    ASSERT_EQ(layers().numberOfLayers(), 2);
    EXPECT_EQ(layers().layerAtIndex(1)->image()->size(), topSize);
    // Not compared for equality, because a layer brought back by undo may have been read from its
    // stored JPEG.
    EXPECT_LE(largestDifference(composite(), before), kStoredColourTolerance);
  }

  reopenLastSession();
  ASSERT_TRUE(runUntil([] { return layers().numberOfLayers() == 2; }));
  EXPECT_LE(largestDifference(composite(), before), kStoredColourTolerance)
      << "the reopened session shows the same canvas";
}
