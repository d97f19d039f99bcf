/*
 * Runs the mask library's browser inside the photo picker, from an empty library to saving,
 * picking, mailing, exporting, deleting and importing. The fixture launches the picker with a
 * recording delegate, then reaches the browser container through the picker's process-wide cache
 * of sources. Taps go through a headless driver whose clock advances by hand, so animations and
 * sheets finish only when a test moves time on. Results are checked on disk as well as on screen,
 * often through a freshly made library object. The picker must be released and its process state
 * reset between tests, or a cached source would carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MaskLibraryFixture.h"
#include "core/KPPackageInstaller.h"
#include "io/picker/KPPhotoBrowserDelegate.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "maskscreens/KPMaskBrowserContainer.h"
#include "maskscreens/KPMaskBrowserView.h"
#include "maskscreens/KPMaskGridCell.h"
#include "maskscreens/KPMaskGridView.h"
#include "maskscreens/oZMaskEmailExporter.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;
using Picker = KPPhotoBrowserViewController;
using plat::ui::AlertController;
using plat::ui::IndexPath;

namespace {

// Stands in for the screen that opened the picker: it records the mask indices handed over and
// counts the cancels. The image and asset callbacks stay empty, since these tests open the picker
// for masks.
class PickedMasks : public KPPhotoBrowserDelegate {
 public:
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string&, const plat::Rect&,
                                                  std::optional<plat::Size>) override {}
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image&, const plat::Rect&,
                                                  std::optional<plat::Size>) override {}
  void photoBrowserMaskAtIndex(int32_t index) override { indices.push_back(index); }
  void photoBrowserCancelled() override { ++cancels; }
  void photoBrowserWillCancel() override {}
  std::vector<int32_t> indices;
  int cancels = 0;
};

class MaskBrowserTest : public MaskLibraryFixture {
 protected:
  void SetUp() override {
    MaskLibraryFixture::SetUp();
    // The picker keeps its sources in static state, so a browser cached by an earlier test would
    // otherwise be found again with that test's library behind it.
    Picker::resetProcessState();
  }
  void TearDown() override {
    // The picker goes first, while the state and the fixture it was built on still exist.
    picker.reset();
    Picker::resetProcessState();
    MaskLibraryFixture::TearDown();
  }

  // The mask library is passed as both the offered types and the active type, so its source opens
  // at once. A second call replaces the picker but keeps the same delegate, so the recorded
  // indices add up.
  void launch() {
    picker = Picker::launchPhotoBrowserWithDelegateForTypesActiveType(picked, Picker::kTypeMaskLibrary,
                                                                      Picker::kTypeMaskLibrary);
    driver->advance(1);
    ASSERT_TRUE(source());
  }
  std::shared_ptr<KPMaskBrowserContainer> source() const {
    // The result is null when the cached source is absent or of another type, and launch asserts
    // on exactly that.
    return std::dynamic_pointer_cast<KPMaskBrowserContainer>(Picker::cachedSource(Picker::kTypeMaskLibrary));
  }
  std::shared_ptr<KPMaskGridView> grid() const { return source()->browserView()->maskGridView(); }
  std::shared_ptr<KPMaskGridCell> cellAt(int64_t item) const {
    return std::dynamic_pointer_cast<KPMaskGridCell>(
        grid()->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
  }
  // Lets the icon queue and the main queue run until every shown cell has its icon.
  void settleIcons() {
    // Icons load on another thread, so each round gives the driver one frame and the real clock 2
    // ms. After 300 rounds the loop gives up quietly and leaves the failure to the checks that
    // follow.
    for (int round = 0; round < 300; ++round) {
      bool done = true;
      for (const auto& cell : grid()->collectionView()->visibleCells()) {
        const auto mask = std::dynamic_pointer_cast<KPMaskGridCell>(cell);
        // A cell of an unexpected type counts as not ready, while a grid without visible cells
        // counts as ready in the first round.
        done = done && mask && !mask->imageView()->image().isEmpty();
      }
      if (done) break;
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    driver->advance(0.5);
  }
  std::shared_ptr<AlertController> shownAlert() const {
    // Yields null when the topmost controller is not an alert, which the tests also use to show
    // that no sheet came up.
    return std::dynamic_pointer_cast<AlertController>(plat::ui::ViewController::topMostController());
  }
  void press(const std::string& title) {
    // The alert is held in a local pointer, so it stays alive while its own action dismisses it.
    const auto alert = shownAlert();
    ASSERT_TRUE(alert) << "no sheet for " << title;
    alert->pressAction(alert->actionWithTitle(title));
    driver->advance(1);
  }
  void tapButton(const YBBlurButton& button) {
    driver->tapView(*button.button());
    driver->advance(0.5);
  }
  // Saves the current layer in four shades; the library lists them newest first.
  std::vector<std::string> saveFour() {
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
      // Shades 0, 40, 80 and 120 give each mask its own content, which later lets installed files
      // be traced back to one saved item.
      makeCurrentLayer(120, 90, static_cast<uint8_t>(40 * i));
      oZMaskLibrary saving(library());
      EXPECT_TRUE(saving.saveCurrentMask());
      // The item just saved is the last name in the library, so inserting at the front turns
      // oldest first into newest first: names[0] has shade 120 and names[3] shade 0.
      names.insert(names.begin(), saving.itemNames().back());
    }
    return names;
  }

  std::shared_ptr<PickedMasks> picked = std::make_shared<PickedMasks>();
  std::shared_ptr<Picker> picker;
};

}  // namespace

TEST_F(MaskBrowserTest, EmptyLibraryShowsTheHeaderInsteadOfTheGrid) {
  launch();
  EXPECT_EQ(source()->browserView()->alpha(), 0);
  EXPECT_EQ(source()->headerLabel()->text(), "Nothing in Mask Library");
  EXPECT_EQ(source()->descriptionLabel()->text(), "Find your saved masks here");
  // An index of -1 means that no mask is picked.
  EXPECT_EQ(source()->getMaskIndex(), -1);
  screenshot("masklib_empty");
  // Documents holds no package.
  tapButton(*source()->itunesButton());
  EXPECT_FALSE(shownAlert());
}

TEST_F(MaskBrowserTest, SaveFindPickMailExportDeleteAndImportBack) {
  const auto names = saveFour();
  std::map<std::string, Files> originals;
  // The saved bytes are read now, because the items are deleted further on and the re-imported
  // files are compared with them.
  for (const auto& name : names) originals[name] = filesIn(library() / name);

  launch();
  settleIcons();
  EXPECT_EQ(source()->browserView()->alpha(), 1);
  ASSERT_EQ(grid()->masks(), (std::vector<int32_t>{0, 1, 2, 3}));
  screenshot("masklib_browsing");

  // The newest save comes first; a tap picks it and the picker hands its index on.
  driver->tapView(*cellAt(1));
  EXPECT_EQ(source()->getMaskIndex(), 1);
  // Outside edit mode the pick is marked by the cover, and the tick stays off. Edit mode is where
  // ticks appear.
  EXPECT_FALSE(cellAt(1)->coverView()->isHidden());
  EXPECT_FALSE(cellAt(1)->selectedButton()->isSelected());
  picker->acceptCurrentSelection();
  driver->advance(1);
  EXPECT_EQ(picked->indices, std::vector<int32_t>{1});
  // A fresh library resolves the index to the same item, so the grid's numbering and the library's
  // listing order agree.
  EXPECT_EQ(*oZMaskLibrary().getFolderAtIndex(1), library() / names[1]);

  // Editing: two selected masks go out by mail.
  launch();
  settleIcons();
  // The same button shares the ticked masks in edit mode and imports from Documents outside it, so
  // edit mode has to be entered first.
  tapButton(*source()->selectButton());
  ASSERT_TRUE(source()->inEditMode());
  EXPECT_TRUE(grid()->wobbleAnimationON());
  driver->tapView(*cellAt(0));
  driver->tapView(*cellAt(2));
  EXPECT_TRUE(cellAt(2)->selectedButton()->isSelected());
  screenshot("masklib_editing");
  tapButton(*source()->itunesButton());
  ASSERT_TRUE(shownAlert());
  std::vector<std::string> titles;
  for (const auto& action : shownAlert()->actions()) titles.push_back(action->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"Cancel", "Email", "iCloud, AirDrop etc."}));
  press("Email");
  driver->advance(0.5);
  const auto mailer = std::dynamic_pointer_cast<oZMaskEmailExporter>(source()->maskExporter());
  ASSERT_TRUE(mailer && mailer->composer());
  mailer->composer()->send();
  driver->advance(2);
  // Sending hands over one message, with one attachment for each of the two selected masks.
  ASSERT_EQ(opened.size(), 1u);
  const Files attachments = attachmentsOf(plat::FileUtils::readText(opened[0]).value_or(""));
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_FALSE(source()->inEditMode());
  // The working folder for outgoing packages must be gone once the mail has left.
  EXPECT_FALSE(fs::exists(oZCommon::getLibraryPathForFileForSession("MaskOut", false)));

  // The same two go to the Documents folder.
  tapButton(*source()->selectButton());
  // Sending ended edit mode and cleared the ticks, so the two masks have to be chosen again.
  driver->tapView(*cellAt(0));
  driver->tapView(*cellAt(2));
  source()->exportSelectedWith(0, false);
  driver->advance(2);
  const auto exported = plat::FileUtils::contentsOfDirectory(documents());
  ASSERT_EQ(exported.size(), 2u);
  for (const auto& file : exported) EXPECT_TRUE(file.filename().string().starts_with("KPMask_"));

  // Every mask is deleted.
  tapButton(*source()->selectButton());
  for (int item = 0; item < 4; ++item) driver->tapView(*cellAt(item));
  tapButton(*source()->deleteButton());
  press("Delete");
  driver->advance(1);
  // Counting through a new library object reads the state on disk, not a listing the browser may
  // still hold.
  EXPECT_EQ(oZMaskLibrary().getMaskItemCount(), 0);
  EXPECT_EQ(source()->browserView()->alpha(), 0);
  EXPECT_FALSE(source()->inEditMode());

  // The mailed packages install into the empty library as the saved files.
  for (const auto& [name, bytes] : attachments) {
    // The attachments are written outside Documents, so they don't join the two exported packages
    // that the import below has to find.
    const fs::path file = folder_.path() / name;
    ASSERT_TRUE(plat::AtomicFile::write(file, bytes));
    EXPECT_TRUE(source()->installZipArchive(file)) << name;
  }
  oZMaskLibrary fromMail;
  ASSERT_EQ(fromMail.getMaskItemCount(), 2);
  // Emptied again, so the two items counted after the import can come only from Documents.
  oZMaskLibrary(library()).deleteAllItems();

  // The Documents packages come back through the import, identical.
  tapButton(*source()->itunesButton());
  press("Import them");
  driver->advance(1);
  EXPECT_TRUE(plat::FileUtils::contentsOfDirectory(documents()).empty());
  oZMaskLibrary imported;
  ASSERT_EQ(imported.getMaskItemCount(), 2);
  // Cells 0 and 2 were exported, hence these two names. The packages may install in either order,
  // so items are matched by content, and each match is erased so that one original cannot satisfy
  // both.
  std::set<std::string> expected{names[0], names[2]};
  for (int32_t i = 0; i < 2; ++i) {
    const Files files = filesIn(*imported.getFolderAtIndex(i));
    const auto match = std::find_if(expected.begin(), expected.end(),
                                    [&](const std::string& name) { return originals[name] == files; });
    ASSERT_NE(match, expected.end()) << "installed files differ from every saved item";
    expected.erase(match);
  }
  EXPECT_EQ(source()->browserView()->alpha(), 1);
}

TEST_F(MaskBrowserTest, MoreThanFourMasksCannotBeMailedAndNothingShareableWithoutSelection) {
  saveFour();
  makeCurrentLayer(30, 30, 200);
  ASSERT_TRUE(oZMaskLibrary().saveCurrentMask());
  launch();
  settleIcons();
  tapButton(*source()->selectButton());
  tapButton(*source()->itunesButton());
  tapButton(*source()->deleteButton());
  // Sharing and deleting were both tapped with nothing ticked, and neither may open a sheet.
  EXPECT_FALSE(shownAlert());  // nothing selected
  // Five ticked masks are one more than mail accepts.
  for (int item = 0; item < 5; ++item) driver->tapView(*cellAt(item));
  tapButton(*source()->itunesButton());
  press("Email");
  // The refusal comes before an exporter is made or the screen is covered, and edit mode stays on,
  // so the user can untick a mask and try again.
  EXPECT_FALSE(source()->maskExporter());
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_TRUE(source()->inEditMode());
}

TEST_F(MaskBrowserTest, ImportKeepsAndNamesTheRefusedPackages) {
  const auto names = saveFour();
  launch();
  settleIcons();
  tapButton(*source()->selectButton());
  driver->tapView(*cellAt(3));
  const auto packages = source()->prepareSelectedMasks(false);
  ASSERT_EQ(packages.size(), 1u);
  // One real package and one plain text file carry the same extension, so only their contents tell
  // them apart.
  fs::copy_file(packages[0], documents() / "good.qmask");
  plat::AtomicFile::write(documents() / "bad.qmask", std::string("not a package"));
  source()->leaveEditMode();
  // With the library emptied, a count of one after the import means that exactly the good package
  // was installed.
  oZMaskLibrary(library()).deleteAllItems();

  tapButton(*source()->itunesButton());
  ASSERT_TRUE(shownAlert());
  // The offer counts both files: their contents are not examined until the import runs.
  EXPECT_EQ(shownAlert()->message(), "There are 2 mask files in iTunes Document folder");
  press("Import them");
  driver->advance(1);
  EXPECT_EQ(oZMaskLibrary().getMaskItemCount(), 1);
  // The installed package is removed from Documents while the refused one stays, so the second
  // visit can offer to delete it.
  EXPECT_EQ(treeOf(documents()), std::vector<std::string>{"bad.qmask"});
  EXPECT_EQ(source()->browserView()->alpha(), 1);

  tapButton(*source()->itunesButton());
  press("Delete them");
  EXPECT_TRUE(treeOf(documents()).empty());
}
