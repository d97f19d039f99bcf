/*
 * Exercises the photo picker from launch to the result its delegate receives: choosing the first
 * source, switching by the strip, cropping, reading the pasteboard and closing. A launch names a
 * set of source types as a bit mask and an active type, where 0 leaves the choice to the picker.
 * Sources sit in a static cache that the next picker takes over, so their contents and the last
 * type used can carry across launches, and several tests check that this state is reused or
 * cleared. Results are read after the driver has advanced past the dismissal, except for the
 * embedded picker, which reports at once.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "core/oZSettings.h"
#include "io/photos/KPAlbum.h"
#include "io/photos/YBGridViewCell.h"
#include "io/photos/oZPhotoAlbumListView.h"
#include "io/photos/oZPhotoGridView.h"
#include "io/picker/KPEmptyPhotoSource.h"
#include "io/picker/KPPhotoSourceViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "transform/oZCropViewController.h"
#include "uikit/KPInputSelectorCell.h"
#include "uikit/oZAppCoverView.h"

using Picker = KPPhotoBrowserViewController;
using plat::ui::IndexPath;

namespace {

// The two favorites make a second album whose newest asset is f1. The two delayed assets give a
// test time to select another photo before the first has answered. The sizes all differ, so a crop
// dialog's size tells which asset it holds.
constexpr const char* kLibrary = R"({
  "assets": [
    {"id": "a0", "width": 300, "height": 200, "color": [200, 60, 60, 255], "created": 1},
    {"id": "f0", "width": 320, "height": 240, "color": [60, 200, 60, 255], "created": 2, "favorite": true},
    {"id": "f1", "width": 400, "height": 300, "color": [60, 60, 200, 255], "created": 3, "favorite": true},
    {"id": "slow", "width": 500, "height": 250, "color": [90, 90, 90, 255], "created": 4, "delay": 0.5},
    {"id": "slow2", "width": 640, "height": 480, "color": [30, 90, 90, 255], "created": 5, "delay": 0.5}]
})";

plat::graphics::Image flatImage(int width, int height, plat::graphics::Rgba8 colour) {
  plat::graphics::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelAt(x, y, colour);
  return image;
}

// Walks the whole navigation stack, so a second dialog pushed on top of the first would be counted
// as well.
std::vector<std::shared_ptr<oZCropViewController>> cropDialogs(
    const plat::ui::NavigationController& navigation) {
  std::vector<std::shared_ptr<oZCropViewController>> dialogs;
  for (const auto& controller : navigation.viewControllers()) {
    if (auto crop = std::dynamic_pointer_cast<oZCropViewController>(controller)) dialogs.push_back(crop);
  }
  return dialogs;
}

class PickerTest : public PickerFixture {
 protected:
  // Null when the slot is empty or holds a source of another class, which is why gridShows tests
  // it before use.
  std::shared_ptr<oZPhotoBrowserContainer> photos() {
    return std::dynamic_pointer_cast<oZPhotoBrowserContainer>(Picker::cachedSource(Picker::kTypePhotos));
  }
  std::shared_ptr<KPPasteBoardContainer> paste() {
    return std::dynamic_pointer_cast<KPPasteBoardContainer>(Picker::cachedSource(Picker::kTypePasteboard));
  }
  bool gridShows(const std::string& name) {
    return waitUntil([&] {
      const auto source = photos();
      if (!source || !source->browserView() || !source->browserView()->grid()) return false;
      const auto& grid = *source->browserView()->grid();
      return grid.album() && grid.album()->name() == name &&
             static_cast<int64_t>(grid.fetchedAssets().count()) == grid.album()->count();
    });
  }
  std::shared_ptr<const plat::photos::Asset> asset(const std::string& id) {
    return library->fetchAssetsWithLocalIdentifiers({id}).firstObject();
  }
  // Counts whatever stands on the right of the bar. With limited access the photos source puts its
  // warning button there too, so this means "accept" only under full access.
  bool acceptOffered() { return !picker->navigationItem()->rightBarButtonItems().empty(); }
};

TEST_F(PickerTest, TheFirstSourceFollowsTheActiveTypeThenTheLastOneUsedWithinTheSet) {
  useLibrary(kLibrary);
  launch(31, Picker::kTypeColors);
  EXPECT_EQ(picker->title(), "Colors");
  close();

  // 19 is 16 + 2 + 1, so the strip has three entries. Colors, the last type used, is not in that
  // set, and the picker starts on Photos instead.
  launch(19, 0);
  EXPECT_EQ(picker->stripTypes(), (std::vector<KPPhotoSourceType>{1, 2, 16}));
  EXPECT_EQ(picker->currentPhotoSource(), Picker::cachedSource(Picker::kTypePhotos));
  EXPECT_EQ(Picker::lastSourceType(), Picker::kTypePhotos);
  close();

  // Opening and closing on the pasteboard makes it the last type used. The next launch passes 0
  // and includes that type, so it resumes there.
  launch(31, Picker::kTypePasteboard);
  close();
  launch(31, 0);
  EXPECT_EQ(picker->currentPhotoSource(), Picker::cachedSource(Picker::kTypePasteboard));
  EXPECT_EQ(picker->currentCategory(), 4);
  // The strip's highlight has to agree with currentCategory; the pasteboard is the fifth entry,
  // item 4.
  EXPECT_EQ(picker->collectionView()->indexPathsForSelectedItems(),
            (std::vector<IndexPath>{IndexPath::forItemInSection(4, 0)}));
  close();

  launch(Picker::kAllTypes, 0);
  EXPECT_EQ(picker->stripTypes().size(), 5u);
  screenshot("picker_paste_empty");
  EXPECT_EQ(paste()->headerLabel()->text(), "Nothing in Pasteboard");
  EXPECT_FALSE(acceptOffered());
  // A tap on the selected entry changes nothing; another entry shows its source.
  driver->tapView(*picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  EXPECT_EQ(picker->currentPhotoSource(), paste());
  driver->tapView(*picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(2, 0)));
  EXPECT_EQ(picker->title(), "Mask lib");
  EXPECT_EQ(Picker::lastSourceType(), Picker::kTypeMaskLibrary);
}

// Every strip entry shows its whole icon above its caption: 3 points from the
// cell's top down to 19 points above its bottom, where the caption begins.
TEST_F(PickerTest, StripIconsSitWholeAboveTheirCaptions) {
  useLibrary(kLibrary);
  launch(Picker::kAllTypes, 0);
  screenshot("picker_strip_icons");
  for (int64_t item = 0; item < 5; ++item) {
    SCOPED_TRACE("strip entry " + std::to_string(item));
    const auto cell = std::dynamic_pointer_cast<KPInputSelectorCell>(
        picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
    ASSERT_TRUE(cell);
    const plat::Rect bounds = cell->bounds();
    // The icon and caption are measured in their own coordinates, so both are converted to the
    // cell's before they are compared.
    const plat::Rect icon = cell->imageView()->convertRectToView(cell->imageView()->bounds(), cell.get());
    const plat::Rect caption = cell->label()->convertRectToView(cell->label()->bounds(), cell.get());
    // The last argument is a height, not a bottom edge: in a cell 80 points high the icon is 61
    // high and runs from 3 to 64, and the caption may start no higher than that.
    EXPECT_EQ(icon, plat::Rect(0, 3, bounds.width(), bounds.height() - 19));
    EXPECT_LE(icon.maxY(), caption.minY());
    EXPECT_LE(caption.maxY(), bounds.maxY());
  }
}

TEST_F(PickerTest, AnOverrideTitleReplacesEverySourceLabel) {
  useLibrary(kLibrary);
  // The override is static, so it is set before the launch and must be cleared at the end, or
  // later pickers would carry this title. The checks between are EXPECTs, which do not leave the
  // test early and so let the clearing line run.
  Picker::overrideTile("Choose a texture");
  launch(31, Picker::kTypeStock);
  EXPECT_EQ(picker->title(), "Choose a texture");
  driver->tapView(*picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0)));
  EXPECT_EQ(picker->title(), "Choose a texture");
  Picker::overrideTile(std::nullopt);
}

TEST_F(PickerTest, PickingAPhotoFromTheSecondAlbumDeliversItsLastAssetCroppedAfterTheDismissal) {
  useLibrary(kLibrary);
  launch(31, 0);
  ASSERT_TRUE(gridShows("All Photos"));
  driver->advance(0.3);
  screenshot("picker_photos_phone");
  const auto strip = photos()->browserView()->albumList();
  driver->tapView(*strip->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(1, 0)));
  ASSERT_TRUE(gridShows("Favorites"));
  driver->advance(0.3);
  const auto& grid = *photos()->browserView()->grid();
  // Item 0 is the newest favorite: f1, created at 3, comes before f0, created at 2. Its 400 by 300
  // size is checked on the dialog below.
  driver->tapView(*grid.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
  driver->advance(1);
  // Holding the dialog here keeps it alive after the picker is dismissed, so its crop rectangle
  // can still be compared with the delivered one.
  const auto crop = picker->cropViewController();
  EXPECT_EQ(crop->originalImageSize(), (plat::Size{400, 300}));
  crop->accept();
  driver->advance(1);
  ASSERT_EQ(delegate->results.size(), 1u);
  const auto& result = delegate->results[0];
  EXPECT_EQ(result.kind, "asset");
  EXPECT_EQ(result.assetIdentifier, "f1");
  EXPECT_EQ(result.cropRect, crop->getCropRect());
  EXPECT_FALSE(result.pickerStillPresented);
  EXPECT_FALSE(Picker::isShown());
}

TEST_F(PickerTest, DegradedThenFinalAnswersUpdateOneDialogAndOlderSelectionsAreDropped) {
  useLibrary(kLibrary);
  launch(31, 0);
  auto& source = *picker->currentPhotoSource();
  // Calls the picker's selection method directly, twice with no time passing between, so the
  // answer for "slow" can only arrive after "slow2" has replaced it. A dialog of 500 by 250 would
  // mean that the older answer was used.
  picker->photoSourceAssetSelected(source, asset("slow"));
  picker->photoSourceAssetSelected(source, asset("slow2"));
  ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
  EXPECT_EQ(picker->cropViewController()->originalImageSize(), (plat::Size{640, 480}));
  // Taken before the clock moves on, while the dialog still shows the degraded picture. The dialog
  // already reports the full 640 by 480, so only the pixel width reveals when the final picture
  // replaces it.
  const auto degradedWidth = picker->cropViewController()->imageToCrop().pixelWidth();
  driver->advance(1);
  auto* navigation = picker->navigationController();
  EXPECT_EQ(cropDialogs(*navigation).size(), 1u);
  // The single dialog on the stack is the one the picker holds, so the final answer did not push
  // another.
  EXPECT_EQ(cropDialogs(*navigation)[0], picker->cropViewController());
  EXPECT_GT(picker->cropViewController()->imageView()->image().pixelWidth(), degradedWidth);
}

// Reading a large photo takes seconds: the cover and its spinner show the
// wait from the selection until the crop dialog opens, and come down too
// when the photo cannot be read.
TEST_F(PickerTest, TheCoverShowsTheWaitFromASelectionToTheCropDialog) {
  useLibrary(R"({"assets": [
    {"id": "ok", "width": 300, "height": 200, "color": [200, 60, 60, 255], "created": 1},
    {"id": "broken", "width": 300, "height": 200, "color": [60, 60, 200, 255], "created": 2, "fail": true}]})");
  launch(31, 0);
  // The broken photo has to come first: it leaves no crop dialog behind, whereas after "ok" one
  // exists and the check for none during the wait would fail.
  for (const std::string id : {"broken", "ok"}) {
    SCOPED_TRACE(id);
    picker->photoSourceAssetSelected(*picker->currentPhotoSource(), asset(id));
    // Checked without advancing the driver, so the cover must go up within the selection call
    // itself.
    ASSERT_TRUE(oZAppCoverView::isCovered()) << "the wait shows from the selection";
    const auto cover = oZAppCoverView::currentCover();
    EXPECT_TRUE(cover->waitView()->isAnimating());
    EXPECT_FALSE(picker->cropViewController());
    ASSERT_TRUE(waitUntil([] { return !oZAppCoverView::isCovered(); }));
    // The cover object may outlast the moment isCovered turns false, so it gets another second
    // before currentCover is expected to be empty.
    driver->advance(1);
    EXPECT_FALSE(oZAppCoverView::currentCover());
    EXPECT_EQ(picker->cropViewController() != nullptr, id == "ok");
  }
}

// A presented picker answers an accept without a choice by closing and reporting "cancelled". The
// embedded picker further down stays silent in the same situation.
TEST_F(PickerTest, AcceptingWithNothingChosenStillTellsTheOpener) {
  useLibrary(kLibrary);
  launch(31, Picker::kTypeColors);
  picker->acceptCurrentSelection();
  driver->advance(1);
  ASSERT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(delegate->results[0].kind, "cancelled");
  EXPECT_FALSE(delegate->results[0].pickerStillPresented);
}

TEST_F(PickerTest, ACopiedImageArrivesCroppedAndTheNextShowingForgetsIt) {
  useLibrary(kLibrary);
  plat::photos::Pasteboard::general().setImage(flatImage(200, 100, {250, 120, 30, 255}));
  launch(31, Picker::kTypePasteboard);
  ASSERT_TRUE(waitUntil([&] { return paste()->cropViewController() && acceptOffered(); }));
  driver->advance(1);
  // A square cut from 200 by 100 pixels is 100 by 100. The crop rectangle is in fractions of the
  // image, so its width is 0.5 and its height 1, while the delivered image keeps its full 200
  // pixels.
  paste()->cropViewController()->cropAspectSelected(KPAspectInfo{1, 1});
  driver->advance(0.5);
  screenshot("picker_paste_image");
  const auto& bar = picker->navigationController()->navigationBar();
  driver->tapView(*bar->viewForItem(picker->navigationItem()->rightBarButtonItems().front().get()));
  driver->advance(1);
  ASSERT_EQ(delegate->results.size(), 1u);
  const auto& result = delegate->results[0];
  EXPECT_EQ(result.kind, "image");
  EXPECT_EQ(result.image.pixelWidth(), 200);
  EXPECT_NEAR(result.cropRect.width(), 0.5, 0.01);
  EXPECT_NEAR(result.cropRect.height(), 1, 0.01);
  EXPECT_FALSE(result.pickerStillPresented);
  // The pasteboard source stays cached after the picker closes, so it has to drop the image and
  // dialog itself or the next showing would offer them again.
  EXPECT_FALSE(paste()->pastedImage());
  EXPECT_FALSE(paste()->cropViewController());

  plat::photos::Pasteboard::general().setString("just words");
  // The active type 0 resumes the pasteboard, the last source used, which now finds only text.
  launch(31, 0);
  driver->advance(0.5);
  EXPECT_FALSE(paste()->pastedImage());
  EXPECT_FALSE(paste()->cropViewController());
  EXPECT_FALSE(acceptOffered());
}

TEST_F(PickerTest, PasteChecksAreThrottledToOneASecondAndReadOnlyLocalFiles) {
  useLibrary(kLibrary);
  launch(31, Picker::kTypePasteboard);
  EXPECT_FALSE(paste()->pastedImage());
  Picker::updatePasteboard();
  driver->advance(0.1);

  // A second check within the second is skipped; after it, the image comes.
  plat::photos::Pasteboard::general().setImage(flatImage(40, 40, {10, 200, 10, 255}));
  // Comes 0.1 seconds after the previous check and is skipped. The skipped check is not made up
  // later: the image appears only once another call follows, more than a second after the first.
  Picker::updatePasteboard();
  driver->advance(0.3);
  EXPECT_FALSE(paste()->pastedImage());
  driver->advance(1);
  Picker::updatePasteboard();
  ASSERT_TRUE(waitUntil([&] { return paste()->pastedImage().has_value(); }));

  // A remote URL is no image; the file a local URL names is read.
  plat::photos::Pasteboard::general().setURL("https://example.com/photo.png");
  // Slightly more than the one-second limit, so that the next check is not skipped.
  driver->advance(1.1);
  Picker::updatePasteboard();
  ASSERT_TRUE(waitUntil([&] { return !paste()->pastedImage().has_value(); }));
  EXPECT_FALSE(acceptOffered());

  // A separate in-memory pasteboard serves as the image encoder: the bytes it stores under its
  // first type are written to a file for the local URL to name.
  auto backend = std::make_shared<plat::photos::MemoryPasteboardBackend>();
  plat::photos::Pasteboard(backend).setImage(flatImage(30, 20, {1, 2, 3, 255}));
  const auto data = backend->dataForType(backend->types().front());
  const auto file = folder.path() / "copied.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  plat::photos::Pasteboard::general().setURL("file://" + file.string());
  driver->advance(1.1);
  Picker::updatePasteboard();
  ASSERT_TRUE(waitUntil([&] { return paste()->pastedImage().has_value(); }));
  // The file's image is 30 pixels wide and the one copied earlier was 40, so the width proves that
  // the file was read.
  EXPECT_EQ(paste()->pastedImage()->pixelWidth(), 30);

  // Nothing happens while no picker is shown.
  picker->markHidden();
  plat::photos::Pasteboard::general().setString("text");
  driver->advance(1.1);
  Picker::updatePasteboard();
  driver->advance(0.5);
  // With a picker shown, content that is no image clears the pasted one, as the remote URL did
  // above. The image still being there means that this check did nothing.
  EXPECT_TRUE(paste()->pastedImage().has_value());
}

TEST_F(PickerTest, TheStockSlotFollowsTheServiceSettingAndEmptySlotsOfferNothing) {
  useLibrary(kLibrary);
  std::vector<int> made;
  // Records the setting passed on each creation, so the test can count how often the slot was
  // filled as well as compare the sources.
  Picker::setSourceFactory(Picker::kTypeStock, [&](int setting) {
    made.push_back(setting);
    return plat::ui::ViewController::make<KPEmptyPhotoSource>();
  });
  launch(31, Picker::kTypeStock);
  // Keeping this reference prevents a later source from being created at the same address, which
  // would make the inequality check below unreliable.
  const auto first = Picker::cachedSource(Picker::kTypeStock);
  EXPECT_EQ(picker->currentPhotoSource(), first);
  close();
  launch(31, 0);
  EXPECT_EQ(Picker::cachedSource(Picker::kTypeStock), first);
  close();
  oZSettings::getSettings().setStockPhotoSource(0);
  launch(31, 0);
  EXPECT_NE(Picker::cachedSource(Picker::kTypeStock), first);
  // Three launches make only two sources: the second launch finds the setting unchanged at 1 and
  // reuses the cached one, and the third finds 0 and makes another.
  EXPECT_EQ(made, (std::vector<int>{1, 0}));
  // An empty source gives no image and no mask.
  plat::Rect rect{0, 0, 1, 1};
  EXPECT_FALSE(picker->currentPhotoSource()->getImageAndCropRect(rect));
  EXPECT_EQ(picker->currentPhotoSource()->getMaskIndex(), -1);
}

TEST_F(PickerTest, EmbeddedPickerReportsAtOnceAndCleansUpWhenPopped) {
  useLibrary(kLibrary);
  auto embedded = plat::ui::ViewController::make<Picker>();
  embedded->setBrowserDelegate(delegate);
  auto navigation = plat::ui::ViewController::make<plat::ui::NavigationController>(screen);
  driver->window().setRootViewController(navigation);
  plat::photos::Pasteboard::general().setImage(flatImage(60, 30, {9, 9, 200, 255}));
  Picker::overrideTile(std::nullopt);
  // The embedded picker is prepared by hand and then pushed onto an ordinary navigation stack, so
  // there is no presentation for it to dismiss.
  embedded->launchPhotoBrowserForTypesActiveType(Picker::kAllTypes, Picker::kTypePasteboard);
  navigation->pushViewControllerAnimated(embedded, false);
  ASSERT_TRUE(waitUntil([&] { return paste() && paste()->pastedImage().has_value(); }));
  embedded->acceptCurrentSelection();
  // No driver step lies between accepting and this check, so the result must be delivered within
  // the call.
  ASSERT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(delegate->results[0].kind, "image");
  EXPECT_FALSE(paste()->pastedImage());

  // Nothing to deliver: an embedded picker sends nothing.
  driver->tapView(*embedded->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(3, 0)));
  embedded->acceptCurrentSelection();
  EXPECT_EQ(delegate->results.size(), 1u);

  driver->tapView(*embedded->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  // The image is still on the system pasteboard although the source has forgotten it, so a check
  // past the one-second limit brings it back and gives the pop something to clean up.
  driver->advance(1.1);
  Picker::updatePasteboard();
  ASSERT_TRUE(waitUntil([&] { return paste()->pastedImage().has_value(); }));
  navigation->popViewControllerAnimated(false);
  driver->advance(0.5);
  EXPECT_FALSE(paste()->pastedImage());
  EXPECT_FALSE(Picker::isShown());
}

TEST_F(PickerTest, LimitedAccessPutsAWarningButtonOnThePhotosSource) {
  useLibrary(R"({"authorization": "limited", "limitedSelection": ["a"],
                 "assets": [{"id": "a", "width": 10, "height": 10}]})");
  // Turns off the automatic alert, leaving the bar button as the way to raise it.
  oZSettings::getSettings().setDisablePhotoPermissionWarning(true);
  launch(31, Picker::kTypePhotos);
  ASSERT_EQ(picker->navigationItem()->rightBarButtonItems().size(), 1u);
  picker->navigationItem()->rightBarButtonItems().front()->trigger();
  driver->advance(0.5);
  EXPECT_TRUE(driver->pressAlertAction("Okay"));
  driver->tapView(*picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  // The button belongs to the photos source and goes away when the strip moves to the pasteboard.
  EXPECT_TRUE(picker->navigationItem()->rightBarButtonItems().empty());
}

TEST_F(PickerTest, AClosedPickerIsReleasedWhileItsSourcesStay) {
  useLibrary(kLibrary);
  launch(31, Picker::kTypePhotos);
  // A weak reference does not keep the picker alive. It is tested only after the second launch,
  // because the fixture's own pointer holds the first picker until it is replaced.
  std::weak_ptr<Picker> first = picker;
  close();
  launch(31, Picker::kTypePasteboard);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(Picker::cachedSource(Picker::kTypePhotos));
  // The next picker takes the cached source over.
  close();
  launch(31, Picker::kTypePhotos);
  EXPECT_EQ(picker->currentPhotoSource(), Picker::cachedSource(Picker::kTypePhotos));
  // Being cached is not enough: the source must have moved under the new picker's navigation
  // controller, not stayed with the released one.
  EXPECT_EQ(picker->currentPhotoSource()->parentViewController(), picker->childNavigationController());
}

}  // namespace
