// Layers entering the Kova main screen: a picture from the session screen
// starting a document, later ones centred and counted, the canvas-size
// offer, stock, pasteboard, colour, empty, saved-mask and dropped layers,
// and the layer limit.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "adjust/KPLayerAdjustEditor.h"
#include "classic/KPRatingCollecting.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPPickedPixels.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPActionHistory.h"
#include "document/KPActionResizeBase.h"
#include "document/KPAddLayerAction.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "io/picker/KPPasteBoardContainer.h"
#include "io/picker/KPPatternBrowser.h"
#include "io/stock/KPPixabayImageCell.h"
#include "io/stock/KPStockPhotoBrowserContainer.h"
#include "io/stock/KPStockServiceConfiguration.h"
#include "kova/KovaScreenTest.h"
#include "maskscreens/KPMaskItemLink.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/imageio/MetadataTags.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/photos/MemoryPasteboardBackend.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "support/FakeHttpServer.h"
#include "support/FlatPicture.h"
#include "support/RecordingSection.h"
#include "transform/KPTransformTools.h"
#include "transform/oZCropViewController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// The colour source's preset of a fixed 128 x 128 picture.
constexpr int kProfile128Preset = 29;

// setRatingCollectors is given this one object for both of its arguments, yet the tests expect one
// entry for each layer that gets in, the document's first picture included. A refused or failed
// add leaves the list as it was.
class CountingCollector : public KPRatingCollecting {
 public:
  void registerEvent(int event) override { events.push_back(event); }
  void checkAndAskIfRequired() override {}
  std::vector<int> events;
};

// Green 90, blue 40 and full alpha stay fixed, so the tests tell one flat picture from another by
// its red value alone.
plat::graphics::Image picture(int width, int height, uint8_t red = 200) {
  return testsupport::flatPicture(width, height, {red, 90, 40, 255});
}

// Four quarters of four colours, so that a turned, mirrored or wrong picture
// shows at the quarters' centres.
constexpr plat::graphics::Rgba8 kQuarters[] = {
    {230, 40, 40, 255}, {40, 200, 60, 255}, {30, 60, 220, 255}, {240, 220, 30, 255}};

// The index counts along the rows: the column gives 0 or 1 and the lower half adds 2. In a 48 x 36
// picture, (36, 9) has 36 >= 24 and 9 < 18, so it takes kQuarters[1], while (12, 27) takes
// kQuarters[2].
plat::graphics::Rgba8 quarterAt(int x, int y, int width, int height) {
  return kQuarters[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)];
}

// The bytes come back as a string because they serve as an HTTP response body. A failed encode
// gives an empty body, which then shows up in the test as a picture that does not load.
std::string quartersPng(int width, int height) {
  plat::graphics::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelAt(x, y, quarterAt(x, y, width, height));
  const auto bytes = plat::imageio::RasterCodec::encode(image, plat::imageio::ImageFormat::Png, 1);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

class KovaAddingTest : public KovaScreenTest {
 protected:
  // The recording section stands in for the real tool section and writes the calls it gets to log
  // under the prefix "tools", which is how the tests look them up. log and ratings are created
  // with the fixture, so both exist by the time they are handed over here.
  void SetUp() override {
    KovaScreenTest::SetUp();
    KPKovaViewController::setSectionFactory(
        KPSectionType::editor, testsupport::RecordingSection::factory(KPSectionType::editor, "tools", log));
    KPCommonViewController::setRatingCollectors(ratings, ratings);
    KPTransformTools::install();
    KPMaskItemLink::install();
  }

  // What is reset here is static or shared and would outlive the fixture: the stock service, the
  // pasteboard contents, the collectors and the resizer. A test that configures one of these needs
  // no cleanup of its own.
  void TearDown() override {
    KPStockServiceConfiguration::configureShared(KPStockService::Pixabay, std::nullopt);
    plat::photos::Pasteboard::general().setBackend(std::make_shared<plat::photos::MemoryPasteboardBackend>());
    KPPasteBoardContainer::resetLastCheck();
    KPCommonViewController::setRatingCollectors(nullptr, nullptr);
    KPCommonViewController::setCanvasResizer(nullptr);
    KovaScreenTest::TearDown();
  }

  // layers() and history() ask the shared app data afresh on each call, so they still give the
  // right objects after a test has reopened the session. A reference kept across a reopen would
  // not.
  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  // Gives the empty string when there is no toast, so a comparison with a message fails plainly
  // instead of dereferencing null.
  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown ? shown->label()->text() : "";
  }
  // The empty string stands for no alert, and also for a presented controller of another kind.
  // Tests compare with "" to show that no canvas offer came up.
  std::string presentedAlertTitle() const {
    const auto alert =
        std::dynamic_pointer_cast<plat::ui::AlertController>(screen->presentedViewController());
    return alert ? alert->title() : "";
  }

  // Waits until the add under way has ended: the cover gone and rendering on.
  void finishAdd() {
    // Both conditions are needed, since an add covers the screen and pauses rendering as well. The
    // same wait serves refused and failed adds, which must also end uncovered. The extra half
    // second lets what follows the add, such as the canvas-size alert, appear before the test
    // looks for it.
    ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover() && !screen->pauseRender(); }));
    settle(0.5);
  }

  // The session screen's picture starts the document.
  void startWithPicture(const plat::graphics::Image& image) {
    // A failed ASSERT in a helper returns from the helper and not from the test, so the lines
    // after the call still run. The reason loadSession is what makes the picture start a document;
    // tests that add a photo later set addPhoto first.
    presentIdle();
    ASSERT_EQ(screen->photoPermissionReason(), KPPhotoPermissionReason::loadSession);
    // The crop rectangle is in fractions of the picture, so {0, 0, 1, 1} takes the whole of it,
    // and nullopt asks for no fixed size.
    screen->photoBrowserLoadImageWithCropRectFixedSize(image, {0, 0, 1, 1}, std::nullopt);
    finishAdd();
    ASSERT_EQ(layers().numberOfLayers(), 1);
  }

  // A photo library whose assets, in this order, are these pictures saved as
  // PNG files under their identifiers.
  void useManifestPhotos(const std::vector<std::pair<std::string, plat::graphics::Image>>& photos) {
    // Call this before the screen loads a photo, because it replaces the shared library. Each
    // identifier goes into the JSON unescaped and also names its file, so it must hold no quotes,
    // backslashes or path separators.
    const auto pictures = folder_.path() / "Pictures";
    std::filesystem::create_directories(pictures);
    std::string assets;
    for (size_t i = 0; i < photos.size(); ++i) {
      const std::string& id = photos[i].first;
      ASSERT_TRUE(plat::graphics::writePng(photos[i].second, pictures / (id + ".png")));
      // The created value grows with the position, which keeps the assets in the order given. For
      // "first" and "later" the entries are {"id": "first", "file": "first.png", "created": 1} and
      // the same for "later" with 2.
      assets += std::string(i ? ", " : "") + R"({"id": ")" + id + R"(", "file": ")" + id +
                R"(.png", "created": )" + std::to_string(i + 1) + "}";
    }
    const auto manifest = plat::Json::parse(R"({"authorization": "authorized", "assets": [)" + assets + "]}");
    ASSERT_TRUE(manifest);
    library = plat::photos::PhotoLibrary::fromManifest(*manifest, pictures);
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
  }

  // Goes straight to the screen without a picker, so neither the photo permission reason nor a
  // crop plays a part.
  void addPicture(const plat::graphics::Image& image) {
    screen->addImageLayer(image);
    finishAdd();
  }

  // Shared with the sections that the factory makes, so a test can clear it and read it while they
  // are still writing to it.
  std::shared_ptr<testsupport::RecordingSection::Log> log =
      std::make_shared<testsupport::RecordingSection::Log>();
  std::shared_ptr<CountingCollector> ratings = std::make_shared<CountingCollector>();
};

TEST(KovaCanvasSizeCheck, OnlyTheLongerSidesAreComparedAndTheFixKeepsTheCanvasAspect) {
  struct Row {
    plat::Size layer, canvas;
    std::optional<plat::Size> fixed;
  };
  // In the first row 4000 against 2000 gives a factor of 2, so 2000 x 1500 becomes 4000 x 3000.
  // The second also doubles, to 2000 x 4000, keeping the canvas's 1:2 and not the layer's 3:4. The
  // third needs nothing, although the layer is wider than the canvas, because both longer sides
  // are 3000. The last shows that equal sizes need no fix.
  const Row rows[] = {
      {{4000, 3000}, {2000, 1500}, plat::Size{4000, 3000}},
      {{3000, 4000}, {1000, 2000}, plat::Size{2000, 4000}},
      {{3000, 1000}, {2000, 3000}, std::nullopt},
      {{2000, 1500}, {2000, 1500}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.layer.width << "x" << row.layer.height << " on "
                                    << row.canvas.width << "x" << row.canvas.height);
    EXPECT_EQ(KPKovaViewController::canvasSizeNeededFor(row.layer, row.canvas), row.fixed);
  }
}

TEST_F(KovaAddingTest, APictureStartsADocumentAndLaterOnesAreCentredRecordedAndCounted) {
  startWithPicture(picture(64, 48));
  const auto first = layers().layerAtIndex(0);
  // The first picture defines the canvas, so it lies on it at scale 1 with no offset. Later
  // pictures are scaled to fit instead.
  EXPECT_EQ(first->blendInfo().scale.width, 1);
  EXPECT_EQ(first->blendInfo().offset.x, 0);
  // The history holds the current action apart from the undo list, which lists the steps before
  // it. The starting picture is therefore the current action with nothing to undo, and the next
  // add moves it into the list, giving a size of 1.
  EXPECT_EQ(history()->undoList().size(), 0u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  EXPECT_EQ(screen->imageView()->alpha(), 1);

  // Drops the entries made while the document started, so that the layerStackModified found below
  // must come from the second picture.
  log->clear();
  addPicture(picture(32, 32, 20));
  ASSERT_EQ(layers().numberOfLayers(), 2);
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  EXPECT_NE(layers().layerAtIndex(1)->blendInfo().scale.width, 1) << "centred at 80 % of the fitted size";
  EXPECT_EQ(history()->undoList().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  // One event for the starting picture and one for the added one.
  EXPECT_EQ(ratings->events, (std::vector<int>{0, 0}));
  EXPECT_NE(std::find(log->begin(), log->end(), "tools layerStackModified"), log->end());
  EXPECT_EQ(presentedAlertTitle(), "") << "a smaller layer needs no larger canvas";

  // Both layers must come back from what was saved, which shows that the add reached the stored
  // session and not just the stack in memory.
  reopenLastSession();
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

TEST_F(KovaAddingTest, ALargerLayerOffersACanvasFixThatIsOneUndoableStepAfterTheAdd) {
  startWithPicture(picture(64, 48));
  // The layer's longer side, 80, exceeds the canvas's 64, so the offer comes up even though the
  // layer is narrower than the canvas.
  addPicture(picture(40, 80));
  ASSERT_EQ(presentedAlertTitle(), "Canvas Size");
  screenshot("kova_canvas_size_alert");
  ASSERT_TRUE(driver->pressAlertAction("I want pixelated output."));
  settle();
  EXPECT_EQ(layers().baseSize(), (plat::Size{64, 48}));

  // The first answer left the canvas at 64 x 48, so the same picture brings the offer up again.
  addPicture(picture(40, 80));
  ASSERT_TRUE(driver->pressAlertAction("Yes, fix it."));
  settle(0.1);
  // The factor is 80 / 64 = 1.25, which turns 64 x 48 into 80 x 60: the canvas keeps its 4:3 and
  // its longer side meets the layer's.
  EXPECT_EQ(layers().baseSize(), (plat::Size{80, 60}));
  EXPECT_EQ(toast(), "Canvas Resized");
  EXPECT_TRUE(std::dynamic_pointer_cast<KPActionResizeBase>(history()->currentAction()));
  // The resize is the current action and the add sits at the end of the undo list, so they are two
  // steps. One undo below takes back the canvas size alone and leaves all three layers: the start
  // and the two tall pictures.
  ASSERT_FALSE(history()->undoList().empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->undoList().back()));
  ASSERT_TRUE(history()->undo());
  settle();
  EXPECT_EQ(layers().baseSize(), (plat::Size{64, 48}));
  EXPECT_EQ(layers().numberOfLayers(), 3);
}

TEST_F(KovaAddingTest, AnEmptyLayerIsClearGreyOfTheCanvasSizeAndNeedsADocument) {
  presentIdle();
  screen->addEmptyLayer();
  // A refused add must also end with the cover gone and rendering on, or this wait fails.
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), 0) << "no canvas, no empty layer of size zero";
  EXPECT_EQ(ratings->events.size(), 0u);

  screen->photoBrowserLoadImageWithCropRectFixedSize(picture(64, 48), {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  // Read before the add, since adding a layer of the canvas's own size must not move the user's
  // view.
  const double zoom = screen->scrollView()->zoomScale();
  screen->addEmptyLayer();
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  const auto empty = layers().layerAtIndex(1);
  EXPECT_EQ(empty->image()->size(), (plat::Size{64, 48}));
  const auto pixels = empty->image()->getPixelRepresentation();
  const uint8_t* p = pixels->getPixelY(10, 10);
  // The colour bytes stay 128 although alpha is 0, so the pixels are not multiplied by their
  // alpha. Checking alpha alone would let clear black pass.
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{128, 128, 128, 0}));
  EXPECT_EQ(screen->scrollView()->zoomScale(), zoom);
  EXPECT_EQ(ratings->events.size(), 2u);
}

// The add-layer menu and the layer panel both open the adjustment editor on
// a new adjustment layer above the current one; its accept keeps the layer as
// one step, which undo takes away.
TEST_F(KovaAddingTest, AnAdjustmentLayerFromTheMenuOrThePanelIsOneStepThatUndoes) {
  // Done before either source is used, as both lead from the screen to the shared editor.
  KPLayerAdjustEditor::installLinks();
  startWithPicture(picture(64, 48));
  const struct {
    const char* from;
    std::function<void()> add;
  } sources[] = {
      {"the add-layer menu", [&] { screen->addAdjustmentLayer(14); }},
      {"the layer panel", [&] { screen->lsViewLayerStackAddNewAdjustmentLayer(14); }},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.from);
    // Counted anew for each source, because the expectation is one step more than before and not a
    // fixed number.
    const int undoSteps = int(history()->undoList().size());
    source.add();
    ASSERT_TRUE(runUntil([] { return KPLayerAdjustEditor::isEditorActive(); }));
    settle(0.3);
    // The new layer is already in the stack while the editor is open. The same count after the
    // accept shows that accepting keeps that layer and adds no second one.
    ASSERT_EQ(layers().numberOfLayers(), 2);
    KPLayerAdjustEditor::shared()->toolbarAccept();
    ASSERT_TRUE(runUntil([] { return !KPLayerAdjustEditor::isEditorActive(); }));
    settle(0.3);
    ASSERT_EQ(layers().numberOfLayers(), 2);
    EXPECT_TRUE(layers().layerAtIndex(1)->isAdjustment());
    EXPECT_EQ(int(history()->undoList().size()), undoSteps + 1);
    // Besides checking the undo, this returns the stack to one layer, which the next source's
    // count of two relies on.
    ASSERT_TRUE(history()->undo());
    settle(0.3);
    EXPECT_EQ(layers().numberOfLayers(), 1);
    EXPECT_FALSE(layers().layerAtIndex(0)->isAdjustment());
  }
  // The shared editor is static and the fixture's TearDown does not release it, so the test does
  // so itself.
  KPLayerAdjustEditor::releaseShared();
}

// The menu, the panel and drops all add through the one step, which
// refuses at the limit; a drop of several images is checked image by image.
TEST_F(KovaAddingTest, TheLayerLimitHoldsForTheMenuAndForADropOfSeveralFiles) {
  startWithPicture(picture(64, 48));
  const int limit = int(oZAppData::getAppData()->maxNumLayerSupported());
  // Fills the stack directly, past the screen's add step and its limit check, and stops one below
  // the limit. The menu's empty layer can then take the last place and the panel's is the first
  // one too many.
  while (layers().numberOfLayers() < limit - 1)
    layers().addLayer(KPLayer::initWithPixels(*oZImage::createWithImage(picture(8, 8))));
  screen->addEmptyLayer();
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), limit);
  screen->lsViewLayerStackAddNewEmptyLayer();
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), limit) << "the panel's entry is refused at the limit";
  EXPECT_EQ(toast(), "Maximum layers reached");

  // The higher index goes first, so that limit - 2 still names the top layer for the second call.
  // This leaves room for exactly two more layers.
  layers().removeLayer(limit - 1);
  layers().removeLayer(limit - 2);
  std::vector<std::filesystem::path> files;
  // Four readable pictures for two free places, so the limit is met in the middle of the drop.
  // Their red values are 0, 50, 100 and 150.
  for (int i = 0; i < 4; ++i) {
    files.push_back(folder_.path() / ("drop" + std::to_string(i) + ".png"));
    ASSERT_TRUE(plat::graphics::writePng(picture(12, 8, uint8_t(50 * i)), files.back()));
  }
  files.push_back(folder_.path() / "unreadable.png");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // drop. A file that does not decode must not keep the drop from ending.
  std::ofstream(files.back()) << "not a picture";
  // Clears the entries of the earlier adds, since the count below is for the drop alone.
  log->clear();
  ASSERT_TRUE(driver->dropFiles(files, {187, 330}));
  // Reaching the limit is not the end of the drop. The further waiting and the second check would
  // show a layer that went in past the limit.
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == limit; }));
  finishAdd();
  settle(1.0);
  EXPECT_EQ(layers().numberOfLayers(), limit);
  EXPECT_EQ(toast(), "Maximum layers reached");
  // The section hears of the coming layers once for the whole drop, not once for each picture.
  EXPECT_EQ(std::count(log->begin(), log->end(), "tools layerWillBeAdded"), 1);
}

// The item saved larger than the import limit is read at the limit; its
// mask follows the colour image's size, so the alpha stays where it was.
TEST_F(KovaAddingTest, AMaskItemSavedAboveTheImportLimitKeepsItsAlphaAtTheImageSize) {
  // The left half is clear and the right half opaque, so a mask at the wrong size would move the
  // edge between them.
  startWithPicture(testsupport::halfClearPicture(64, 48, {30, 160, 220, 255}));
  oZMaskLibrary items;
  ASSERT_TRUE(items.saveCurrentMask());
  // At a limit of 32 the 64 x 48 item is halved to 32 x 24 and its edge falls at x = 16. Column 4
  // lies well inside the clear half and column 28 well inside the opaque one, away from any
  // blending at the edge.
  const auto small = KPPickedPixels::fromMaskItem(0, 32);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (plat::Size{32, 24}));
  EXPECT_EQ(small->getPixelY(4, 12)[3], 0);
  EXPECT_EQ(small->getPixelY(28, 12)[3], 255);

  // With addPhoto the picked item joins the open document as a layer. The reason has to be set
  // before the pick.
  screen->setPhotoPermissionReason(KPPhotoPermissionReason::addPhoto);
  screen->photoBrowserMaskAtIndex(0);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  const auto added = layers().layerAtIndex(1)->image()->getPixelRepresentation();
  // Checked on the layer itself, where the edge is at x = 32: column 4 must be clear and column 60
  // opaque, as in the picture that was saved.
  EXPECT_EQ(added->getPixelY(4, 20)[3], 0);
  EXPECT_EQ(added->getPixelY(60, 20)[3], 255);
  EXPECT_EQ(added->getPixelY(60, 20)[2], 220) << "the colour kept";
}

// A photo the library cannot give adds nothing and leaves the screen as it
// was before the pick.
TEST_F(KovaAddingTest, AnAssetThatCannotBeLoadedUncoversAndRecordsNothing) {
  startWithPicture(picture(64, 48));
  const auto stepsBefore = history()->undoList().size();
  screen->setPhotoPermissionReason(KPPhotoPermissionReason::addPhoto);
  // Set by hand, as the pick would find it when coming from the add-layer menu, so that the check
  // below can tell a kept flag from a reset one.
  screen->setIsAddingLayer(true);
  screen->photoBrowserLoadAssetWithCropRectFixedSize("no-such-asset", {0, 0, 1, 1}, std::nullopt);
  // Rendering is already paused when the call returns, while the load is still under way. The
  // failure therefore has something to restore, and finishAdd waits for that.
  EXPECT_TRUE(screen->pauseRender());
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_EQ(history()->undoList().size(), stepsBefore);
  EXPECT_TRUE(screen->isAddingLayer()) << "the adding flag as it was";
  EXPECT_EQ(screen->imageView()->alpha(), 1);
  // The one event belongs to the starting picture.
  EXPECT_EQ(ratings->events.size(), 1u);
}

TEST_F(KovaAddingTest, TheAddLayerButtonOpensTheMenuWhoseRowsOpenThePickerOnTheirSource) {
  startWithPicture(picture(64, 48));
  screen->addLayerFromButton();
  settle();
  ASSERT_TRUE(screen->addLayerMenu());
  screenshot("kova_add_layer_menu");
  // Written while the menu is already open, so that its disappearance is down to choosing the row
  // and not to opening the menu.
  const auto openInFile =
      oZCommon::getLibraryPathForFileForSession(KPCommonViewController::kOpenInFileName, false);
  std::ofstream(openInFile) << "left by an open-in export";
  // Choosing a row closes the menu, marks the screen as adding and opens the picker on the row's
  // source, and each of the three is checked below.
  screen->addLayerMenu()->selectRow(KPAddLayerMenu::kStock);
  settle();
  EXPECT_FALSE(screen->addLayerMenu());
  EXPECT_TRUE(screen->isAddingLayer());
  ASSERT_TRUE(screen->photoBrowserController());
  EXPECT_EQ(KPPhotoBrowserViewController::lastSourceType(), KPPhotoBrowserViewController::kTypeStock);
  EXPECT_FALSE(std::filesystem::exists(openInFile)) << "the open-in picture goes before the picker opens";
}

// The session keeps the metadata of the photo that started it, as the
// classic editor reads it from the photo's file; a later photo leaves it.
TEST_F(KovaAddingTest, TheFirstPhotosMetadataIsKeptForTheSessionAndALaterPhotoLeavesIt) {
  useManifestPhotos({{"first", picture(60, 40)}, {"later", picture(30, 50, 20)}});
  const auto data = oZAppData::getAppData();
  // Gives {0, 0} when nothing is stored or a size tag is missing, which matches neither photo.
  const auto storedSize = [&data]() -> std::pair<int64_t, int64_t> {
    const auto stored = data->getMetadata();
    if (!stored) return {0, 0};
    return {(*stored)[plat::imageio::kPixelWidth].asInt(0), (*stored)[plat::imageio::kPixelHeight].asInt(0)};
  };

  presentIdle();
  ASSERT_EQ(screen->photoPermissionReason(), KPPhotoPermissionReason::loadSession);
  screen->photoBrowserLoadAssetWithCropRectFixedSize("first", {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 1);
  // The layer being in place does not mean that the metadata is stored, so the test waits for it
  // separately.
  ASSERT_TRUE(runUntil([&] { return data->getMetadata().has_value(); }));
  EXPECT_EQ(storedSize(), (std::pair<int64_t, int64_t>{60, 40}));

  // From here a photo is a further layer and not the start of a session, which is the difference
  // this test is about.
  screen->setPhotoPermissionReason(KPPhotoPermissionReason::addPhoto);
  screen->photoBrowserLoadAssetWithCropRectFixedSize("later", {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  // Leaves time for a late write, so that an overwrite with 30 x 50 would be seen.
  settle(0.5);
  EXPECT_EQ(storedSize(), (std::pair<int64_t, int64_t>{60, 40}));
}

// The picker's sources hand their pixels to the screen: a stock photo from a
// loopback service (chosen from the add-layer menu), the pasteboard's image
// (from the layer panel) and a solid colour (from the menu). Each is one add
// step with the pixels the source gave, and undo takes it away.
TEST_F(KovaAddingTest, StockPasteboardAndColourAddsAreEachOneStepWithTheirPixelsThatUndoes) {
  // The server lives until the end of the test, as its addresses are used throughout the stock
  // source's turn.
  testsupport::FakeHttpServer server;
  // One hit with two addresses: a thumbnail of 8 x 6 for the grid and the full picture of 48 x 36.
  // Both show the same quarters, so it is the size of the added layer that proves the full one was
  // fetched.
  const std::string page =
      R"({"total": 1, "hits": [{"imageWidth": 48, "imageHeight": 36, "webformatURL": ")" +
      server.url("/thumb.png") + R"(", "largeImageURL": ")" + server.url("/full.png") + R"("}]})";
  server.on("GET", "/api/", testsupport::CannedResponse{.body = page, .contentType = "application/json"});
  server.on("GET", "/thumb.png",
            testsupport::CannedResponse{.body = quartersPng(8, 6), .contentType = "image/png"});
  server.on("GET", "/full.png",
            testsupport::CannedResponse{.body = quartersPng(48, 36), .contentType = "image/png"});
  KPStockServiceConfiguration::configureShared(
      KPStockService::Pixabay, KPStockServiceConfiguration{server.url("/api"), "test-key", ""});
  plat::photos::Pasteboard::general().setBackend(std::make_shared<plat::photos::MemoryPasteboardBackend>());
  ASSERT_TRUE(plat::photos::Pasteboard::general().setImage(picture(60, 30, 250)));
  KPPasteBoardContainer::resetLastCheck();
  // At 200 x 150 the canvas is larger than each source's picture, whose longest side is 128, so no
  // canvas-size alert gets in the way of the loop.
  startWithPicture(picture(200, 150, 10));

  // Returns a function that is run later in the loop, so the row is captured by value; a reference
  // to the parameter would be dangling by then.
  const auto menuRow = [this](int row) {
    return [this, row] {
      screen->addLayerFromButton();
      settle();
      ASSERT_TRUE(screen->addLayerMenu());
      screen->addLayerMenu()->selectRow(row);
    };
  };
  const auto tapItem = [this](plat::ui::CollectionView& grid, int item) {
    // The item is scrolled to without animation and given a moment for layout, so that its cell
    // exists when it is asked for and lies where the tap will land.
    const auto path = plat::ui::IndexPath::forItemInSection(item, 0);
    grid.scrollToItemAtIndexPathAtScrollPositionAnimated(path, plat::ui::ScrollPositionCenteredVertically,
                                                         false);
    settle(0.1);
    const auto cell = grid.cellForItemAtIndexPath(path);
    ASSERT_TRUE(cell) << "item " << item;
    driver->tapView(*cell);
    settle(0.1);
  };
  // Each source has a step that opens the picker and one that chooses and accepts in it. After
  // that the loop treats them alike and compares the new layer with size and pixels.
  struct Source {
    const char* name;
    std::function<void()> open;
    std::function<void(KPPhotoBrowserViewController&)> choose;
    plat::Size size;
    // Points in the layer's own pixels. For the 48 x 36 stock photo they are the quarters'
    // centres, such as (12, 9) and (36, 27). For the flat pictures the two opposite corners are
    // enough.
    std::vector<std::pair<plat::Point, plat::graphics::Rgba8>> pixels;
  };
  const Source sources[] = {
      {"stock photo",
       menuRow(KPAddLayerMenu::kStock),
       [&](KPPhotoBrowserViewController& picker) {
         // Declared outside the wait, which may run many times, so that the cell found by the last
         // pass is still there to be tapped.
         std::shared_ptr<KPPixabayImageCell> cell;
         ASSERT_TRUE(runUntil([&] {
           const auto stock =
               std::dynamic_pointer_cast<KPStockPhotoBrowserContainer>(picker.currentPhotoSource());
           if (!stock || stock->fetchedImageInfo().empty()) return false;
           cell = std::dynamic_pointer_cast<KPPixabayImageCell>(
               stock->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
           // Waits for the thumbnail too, not just for the search result, before the cell is
           // tapped.
           return cell && !cell->imageView()->image().isEmpty();
         }));
         driver->tapView(*cell);
         ASSERT_TRUE(runUntil([&] { return picker.cropViewController() != nullptr; }));
         settle(1);
         // The crop is accepted untouched, so the layer must have the picture's full size.
         picker.cropViewController()->accept();
       },
       {48, 36},
       {{{12, 9}, kQuarters[0]},
        {{36, 9}, kQuarters[1]},
        {{12, 27}, kQuarters[2]},
        {{36, 27}, kQuarters[3]}}},
      {"pasteboard image",
       [this] { screen->lsViewLayerStackAddNewClipboardLayer(); },
       [&](KPPhotoBrowserViewController& picker) {
         ASSERT_EQ(KPPhotoBrowserViewController::lastSourceType(),
                   KPPhotoBrowserViewController::kTypePasteboard);
         // Accepting needs both the crop view of the pasteboard's image and the bar's buttons, so
         // the wait covers the two together.
         ASSERT_TRUE(runUntil([&] {
           const auto paste = std::dynamic_pointer_cast<KPPasteBoardContainer>(picker.currentPhotoSource());
           return paste && paste->cropViewController() &&
                  !picker.navigationItem()->rightBarButtonItems().empty();
         }));
         settle(1);
         picker.acceptCurrentSelection();
       },
       {60, 30},
       {{{0, 0}, {250, 90, 40, 255}}, {{59, 29}, {250, 90, 40, 255}}}},
      {"solid colour",
       menuRow(KPAddLayerMenu::kColors),
       [&](KPPhotoBrowserViewController& picker) {
         const auto colours = std::dynamic_pointer_cast<KPPatternBrowser>(picker.currentPhotoSource());
         ASSERT_TRUE(colours);
         // The colour is chosen before the preset, and the preset then sets the size of the
         // picture made from it, 128 x 128.
         tapItem(*colours->gradientCollectionView(), 0);
         tapItem(*colours->previewCollectionView(), kProfile128Preset);
         picker.acceptCurrentSelection();
       },
       {128, 128},
       {{{0, 0}, {102, 221, 255, 255}}, {{127, 127}, {102, 221, 255, 255}}}},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const auto stepsBefore = history()->undoList().size();
    source.open();
    settle();
    ASSERT_TRUE(screen->photoBrowserController());
    source.choose(*screen->photoBrowserController());
    // The picker hands its pixels over once it has gone.
    ASSERT_TRUE(runUntil([] { return layers().numberOfLayers() == 2; }));
    // The layer is counted before the add has ended, so the cover and the pause still have to be
    // waited out. The count is then taken again to catch a second layer.
    finishAdd();
    ASSERT_EQ(layers().numberOfLayers(), 2);
    EXPECT_EQ(history()->undoList().size(), stepsBefore + 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
    EXPECT_EQ(presentedAlertTitle(), "") << "a smaller layer needs no larger canvas";
    const auto added = layers().layerAtIndex(1)->image();
    ASSERT_EQ(added->size(), source.size);
    const auto pixels = added->getPixelRepresentation();
    for (const auto& [at, want] : source.pixels) {
      const uint8_t* got = pixels->getPixelY(int(at.x), int(at.y));
      EXPECT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}),
                (std::vector<int>{want.r, want.g, want.b, want.a}))
          << at.x << "," << at.y;
    }
    // Leaves one layer and the old number of steps, which is what the next source starts from.
    ASSERT_TRUE(history()->undo());
    settle();
    EXPECT_EQ(layers().numberOfLayers(), 1);
    EXPECT_EQ(history()->undoList().size(), stepsBefore);
  }
  // The starting picture and the three sources give one event each; the undos neither add nor
  // remove any.
  EXPECT_EQ(ratings->events, (std::vector<int>{0, 0, 0, 0}));
}

// A photo chosen on the session screen closes it and starts a new project
// whose one layer fills a canvas of the photo's shape; no step is there to
// undo.
TEST_F(KovaAddingTest, APhotoChosenOnTheSessionScreenStartsAProjectOfItsShape) {
  useManifestPhotos({{"first", picture(60, 40, 30)}});
  // Uses present and not presentIdle, as this test needs the session screen itself to be up. It
  // waits until its presentation has ended before choosing a photo on it.
  present();
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  settle();
  const auto sessions = screen->sessionVC();
  ASSERT_EQ(screen->presentedViewController(), sessions);
  // The photo goes to the session screen's own handler, not to the main screen's as in the other
  // tests, so the hand-over between the two is covered as well.
  sessions->photoBrowserLoadAssetWithCropRectFixedSize("first", {0, 0, 1, 1}, std::nullopt);
  ASSERT_TRUE(runUntil([] { return layers().numberOfLayers() == 1; }));
  finishAdd();
  EXPECT_FALSE(screen->presentedViewController());
  ASSERT_EQ(layers().numberOfLayers(), 1);
  const plat::Size canvas = layers().baseSize();
  // 60 / 40 is 1.5. The ratio is checked and not the exact size, with a small margin for a canvas
  // rounded to whole pixels.
  EXPECT_NEAR(canvas.width / canvas.height, 1.5, 0.01) << "the photo's shape";
  EXPECT_EQ(layers().layerAtIndex(0)->image()->size(), canvas);
  EXPECT_EQ(layers().layerAtIndex(0)->blendInfo().scale.width, 1);
  const auto pixels = layers().layerAtIndex(0)->image()->getPixelRepresentation();
  const uint8_t* p = pixels->getPixelY(int(canvas.width / 2), int(canvas.height / 2));
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{30, 90, 40, 255}));
  EXPECT_TRUE(history()->undoList().empty());
  EXPECT_EQ(screen->imageView()->alpha(), 1);
}
