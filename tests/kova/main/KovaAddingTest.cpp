// Layers entering the Kova main screen: a picture from the session screen
// starting a document, later ones centred and counted, the canvas-size
// offer, empty, saved-mask and dropped layers, and the layer limit.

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
#include "kova/KovaScreenTest.h"
#include "maskscreens/KPMaskItemLink.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/imageio/MetadataTags.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/FlatPicture.h"
#include "support/RecordingSection.h"
#include "transform/KPTransformTools.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

class CountingCollector : public KPRatingCollecting {
 public:
  void registerEvent(int event) override { events.push_back(event); }
  void checkAndAskIfRequired() override {}
  std::vector<int> events;
};

plat::graphics::Image picture(int width, int height, uint8_t red = 200) {
  return testsupport::flatPicture(width, height, {red, 90, 40, 255});
}

}  // namespace

class KovaAddingTest : public KovaScreenTest {
 protected:
  void SetUp() override {
    KovaScreenTest::SetUp();
    KPKovaViewController::setSectionFactory(
        KPSectionType::editor, testsupport::RecordingSection::factory(KPSectionType::editor, "tools", log));
    KPCommonViewController::setRatingCollectors(ratings, ratings);
    KPTransformTools::install();
    KPMaskItemLink::install();
  }

  void TearDown() override {
    KPCommonViewController::setRatingCollectors(nullptr, nullptr);
    KPCommonViewController::setCanvasResizer(nullptr);
    KovaScreenTest::TearDown();
  }

  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown ? shown->label()->text() : "";
  }
  std::string presentedAlertTitle() const {
    const auto alert =
        std::dynamic_pointer_cast<plat::ui::AlertController>(screen->presentedViewController());
    return alert ? alert->title() : "";
  }

  // Waits until the add under way has ended: the cover gone and rendering on.
  void finishAdd() {
    ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover() && !screen->pauseRender(); }));
    settle(0.5);
  }

  // The session screen's picture starts the document.
  void startWithPicture(const plat::graphics::Image& image) {
    presentIdle();
    ASSERT_EQ(screen->photoPermissionReason(), KPPhotoPermissionReason::loadSession);
    screen->photoBrowserLoadImageWithCropRectFixedSize(image, {0, 0, 1, 1}, std::nullopt);
    finishAdd();
    ASSERT_EQ(layers().numberOfLayers(), 1);
  }

  void addPicture(const plat::graphics::Image& image) {
    screen->addImageLayer(image);
    finishAdd();
  }

  std::shared_ptr<testsupport::RecordingSection::Log> log =
      std::make_shared<testsupport::RecordingSection::Log>();
  std::shared_ptr<CountingCollector> ratings = std::make_shared<CountingCollector>();
};

TEST(KovaCanvasSizeCheck, OnlyTheLongerSidesAreComparedAndTheFixKeepsTheCanvasAspect) {
  struct Row {
    plat::Size layer, canvas;
    std::optional<plat::Size> fixed;
  };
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
  EXPECT_EQ(first->blendInfo().scale.width, 1);
  EXPECT_EQ(first->blendInfo().offset.x, 0);
  EXPECT_EQ(history()->undoList().size(), 0u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  EXPECT_EQ(screen->imageView()->alpha(), 1);

  log->clear();
  addPicture(picture(32, 32, 20));
  ASSERT_EQ(layers().numberOfLayers(), 2);
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  EXPECT_NE(layers().layerAtIndex(1)->blendInfo().scale.width, 1) << "centred at 80 % of the fitted size";
  EXPECT_EQ(history()->undoList().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  EXPECT_EQ(ratings->events, (std::vector<int>{0, 0}));
  EXPECT_NE(std::find(log->begin(), log->end(), "tools layerStackModified"), log->end());
  EXPECT_EQ(presentedAlertTitle(), "") << "a smaller layer needs no larger canvas";

  reopenLastSession();
  EXPECT_EQ(layers().numberOfLayers(), 2);
}

TEST_F(KovaAddingTest, ALargerLayerOffersACanvasFixThatIsOneUndoableStepAfterTheAdd) {
  startWithPicture(picture(64, 48));
  addPicture(picture(40, 80));
  ASSERT_EQ(presentedAlertTitle(), "Canvas Size");
  screenshot("kova_canvas_size_alert");
  ASSERT_TRUE(driver->pressAlertAction("I want pixelated output."));
  settle();
  EXPECT_EQ(layers().baseSize(), (plat::Size{64, 48}));

  addPicture(picture(40, 80));
  ASSERT_TRUE(driver->pressAlertAction("Yes, fix it."));
  settle(0.1);
  EXPECT_EQ(layers().baseSize(), (plat::Size{80, 60}));
  EXPECT_EQ(toast(), "Canvas Resized");
  EXPECT_TRUE(std::dynamic_pointer_cast<KPActionResizeBase>(history()->currentAction()));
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
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), 0) << "no canvas, no empty layer of size zero";
  EXPECT_EQ(ratings->events.size(), 0u);

  screen->photoBrowserLoadImageWithCropRectFixedSize(picture(64, 48), {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  const double zoom = screen->scrollView()->zoomScale();
  screen->addEmptyLayer();
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  const auto empty = layers().layerAtIndex(1);
  EXPECT_EQ(empty->image()->size(), (plat::Size{64, 48}));
  const auto pixels = empty->image()->getPixelRepresentation();
  const uint8_t* p = pixels->getPixelY(10, 10);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{128, 128, 128, 0}));
  EXPECT_EQ(screen->scrollView()->zoomScale(), zoom);
  EXPECT_EQ(ratings->events.size(), 2u);
}

// The add-layer menu and the layer panel both open the adjustment editor on
// a new adjustment layer above the current one; its accept keeps the layer as
// one step, which undo takes away.
TEST_F(KovaAddingTest, AnAdjustmentLayerFromTheMenuOrThePanelIsOneStepThatUndoes) {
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
    const int undoSteps = int(history()->undoList().size());
    source.add();
    ASSERT_TRUE(runUntil([] { return KPLayerAdjustEditor::isEditorActive(); }));
    settle(0.3);
    ASSERT_EQ(layers().numberOfLayers(), 2);
    KPLayerAdjustEditor::shared()->toolbarAccept();
    ASSERT_TRUE(runUntil([] { return !KPLayerAdjustEditor::isEditorActive(); }));
    settle(0.3);
    ASSERT_EQ(layers().numberOfLayers(), 2);
    EXPECT_TRUE(layers().layerAtIndex(1)->isAdjustment());
    EXPECT_EQ(int(history()->undoList().size()), undoSteps + 1);
    ASSERT_TRUE(history()->undo());
    settle(0.3);
    EXPECT_EQ(layers().numberOfLayers(), 1);
    EXPECT_FALSE(layers().layerAtIndex(0)->isAdjustment());
  }
  KPLayerAdjustEditor::releaseShared();
}

// The menu, the panel and drops all add through the one step, which
// refuses at the limit; a drop of several images is checked image by image.
TEST_F(KovaAddingTest, TheLayerLimitHoldsForTheMenuAndForADropOfSeveralFiles) {
  startWithPicture(picture(64, 48));
  const int limit = int(oZAppData::getAppData()->maxNumLayerSupported());
  while (layers().numberOfLayers() < limit - 1)
    layers().addLayer(KPLayer::initWithPixels(*oZImage::createWithImage(picture(8, 8))));
  screen->addEmptyLayer();
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), limit);
  screen->lsViewLayerStackAddNewEmptyLayer();
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), limit) << "the panel's entry is refused at the limit";
  EXPECT_EQ(toast(), "Maximum layers reached");

  layers().removeLayer(limit - 1);
  layers().removeLayer(limit - 2);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(folder_.path() / ("drop" + std::to_string(i) + ".png"));
    ASSERT_TRUE(plat::graphics::writePng(picture(12, 8, uint8_t(50 * i)), files.back()));
  }
  files.push_back(folder_.path() / "unreadable.png");
  std::ofstream(files.back()) << "not a picture";
  log->clear();
  ASSERT_TRUE(driver->dropFiles(files, {187, 330}));
  ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == limit; }));
  finishAdd();
  settle(1.0);
  EXPECT_EQ(layers().numberOfLayers(), limit);
  EXPECT_EQ(toast(), "Maximum layers reached");
  EXPECT_EQ(std::count(log->begin(), log->end(), "tools layerWillBeAdded"), 1);
}

// The item saved larger than the import limit is read at the limit; its
// mask follows the colour image's size, so the alpha stays where it was.
TEST_F(KovaAddingTest, AMaskItemSavedAboveTheImportLimitKeepsItsAlphaAtTheImageSize) {
  startWithPicture(testsupport::halfClearPicture(64, 48, {30, 160, 220, 255}));
  oZMaskLibrary items;
  ASSERT_TRUE(items.saveCurrentMask());
  const auto small = KPPickedPixels::fromMaskItem(0, 32);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (plat::Size{32, 24}));
  EXPECT_EQ(small->getPixelY(4, 12)[3], 0);
  EXPECT_EQ(small->getPixelY(28, 12)[3], 255);

  screen->setPhotoPermissionReason(KPPhotoPermissionReason::addPhoto);
  screen->photoBrowserMaskAtIndex(0);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  const auto added = layers().layerAtIndex(1)->image()->getPixelRepresentation();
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
  screen->setIsAddingLayer(true);
  screen->photoBrowserLoadAssetWithCropRectFixedSize("no-such-asset", {0, 0, 1, 1}, std::nullopt);
  EXPECT_TRUE(screen->pauseRender());
  finishAdd();
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_EQ(history()->undoList().size(), stepsBefore);
  EXPECT_TRUE(screen->isAddingLayer()) << "the adding flag as it was";
  EXPECT_EQ(screen->imageView()->alpha(), 1);
  EXPECT_EQ(ratings->events.size(), 1u);
}

TEST_F(KovaAddingTest, TheAddLayerButtonOpensTheMenuWhoseRowsOpenThePickerOnTheirSource) {
  startWithPicture(picture(64, 48));
  screen->addLayerFromButton();
  settle();
  ASSERT_TRUE(screen->addLayerMenu());
  screenshot("kova_add_layer_menu");
  const auto openInFile =
      oZCommon::getLibraryPathForFileForSession(KPCommonViewController::kOpenInFileName, false);
  std::ofstream(openInFile) << "left by an open-in export";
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
  const auto pictures = folder_.path() / "Pictures";
  std::filesystem::create_directories(pictures);
  ASSERT_TRUE(plat::graphics::writePng(picture(60, 40), pictures / "first.png"));
  ASSERT_TRUE(plat::graphics::writePng(picture(30, 50, 20), pictures / "later.png"));
  const auto manifest = plat::Json::parse(R"({"authorization": "authorized", "assets": [
      {"id": "first", "file": "first.png", "created": 1},
      {"id": "later", "file": "later.png", "created": 2}]})");
  ASSERT_TRUE(manifest);
  library = plat::photos::PhotoLibrary::fromManifest(*manifest, pictures);
  ASSERT_TRUE(library);
  plat::photos::PhotoLibrary::setShared(library);
  const auto data = oZAppData::getAppData();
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
  ASSERT_TRUE(runUntil([&] { return data->getMetadata().has_value(); }));
  EXPECT_EQ(storedSize(), (std::pair<int64_t, int64_t>{60, 40}));

  screen->setPhotoPermissionReason(KPPhotoPermissionReason::addPhoto);
  screen->photoBrowserLoadAssetWithCropRectFixedSize("later", {0, 0, 1, 1}, std::nullopt);
  finishAdd();
  ASSERT_EQ(layers().numberOfLayers(), 2);
  settle(0.5);
  EXPECT_EQ(storedSize(), (std::pair<int64_t, int64_t>{60, 40}));
}
