// The editor state as the document's context: the histories it makes, the
// services actions reach through it, the compositor environment it serves
// and the flattener it hands to its stores.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPActionHistory.h"
#include "document/KPActionMoveLayer.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPUndoRedoManager.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/ui/LinkOpener.h"
#include "shapes/KPShapeData.h"
#include "support/EditorStateTest.h"
#include "support/GreyFilter.h"
#include "text/KPTextData.h"

namespace {

namespace fs = std::filesystem;
using Rgba = std::array<uint8_t, 4>;

constexpr const char* kSession = "5C1E0A77-0B5E-4F0C-9A51-0DD5E55A0002";

// Takes the colour as bytes and passes it on as fractions of 255, so a test can later compare the
// pixels it reads back with the same bytes.
std::shared_ptr<KPMetalImage> filled(int width, int height, Rgba colour) {
  auto image = KPMetalImage::createWithSize({double(width), double(height)});
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(
      colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f, 15, true);
  return image;
}

// Rows are taken as packed, four bytes a pixel with no padding: in an image 8 wide, (3, 3) starts
// at byte (3 * 8 + 3) * 4 = 108. Nothing checks the range, so x and y must lie inside the image.
Rgba pixelAt(const std::shared_ptr<KPMetalImage>& image, int x, int y) {
  const auto cpu = image->getPixelRepresentation();
  const uint8_t* p = cpu->pixelArray() + (size_t(y) * size_t(cpu->width()) + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Given an image, the layer gets it for both image arguments. Without one it is a bare layer,
// enough for the tests that look only at order, attributes or item data. Both kinds get an ID and
// the default blend info.
std::shared_ptr<KPLayer> layerOf(int32_t id, std::shared_ptr<KPMetalImage> image = nullptr) {
  auto layer = image ? KPLayer::initDummyWithImage(image, image) : std::make_shared<KPLayer>();
  layer->setLayerID(id);
  layer->setBlendInfo(oZBlendInfoMakeDefault());
  return layer;
}

// ASSERT_TRUE leaves by a plain return, so this has to stay a void function. A failed write is
// recorded as a fatal failure, but it ends only this helper and the calling test runs on.
void touch(const fs::path& path) {
  const std::vector<uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(plat::AtomicFile::write(path, bytes));
}

// IDs come in index order, from index 0 up, so a whole arrangement can be compared in one
// expectation.
std::vector<int32_t> layerIDs(const KPLayerStack& stack) {
  std::vector<int32_t> ids;
  for (int i = 0; i < stack.numberOfLayers(); ++i) ids.push_back(stack.layerAtIndex(i)->layerID());
  return ids;
}

using testsupport::GreyFilter;

// Stands in for an editor screen and counts the zoom resets that reach it. The protected
// constructor keeps a test from building one directly; it comes from ViewController::make.
class ZoomResettingScreen : public KPCommonViewController {
 protected:
  ZoomResettingScreen() = default;

 public:
  void resetZoomForCurrentLayer() override { ++resets; }
  int resets = 0;
};

// Agrees to every link and opens nothing, so a hand-off can run in a test without another
// application being started.
struct AcceptingLinks : plat::ui::LinkOpenerBackend {
  bool canOpenURL(const std::string&) override { return true; }
  bool openURL(const std::string&) override { return true; }
};

class AppDataDocumentTest : public EditorStateTest {
 protected:
  // The makers, renderers, environment, link backend and session folder are set through static or
  // shared holders and would carry over into the next test. Some renderers also capture a test's
  // local variables by reference, so they must not outlive its body. This runs after a failed
  // ASSERT too, which is why the tests do no resetting of their own.
  void TearDown() override {
    KPActiveFilter::setMaker(nullptr);
    KPLayerAdjust::setMaker(nullptr);
    KPTextData::setLayerRenderer(nullptr);
    KPShapeData::setLayerRenderer(nullptr);
    KPCompositorEnvironment::setCurrent(nullptr);
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    oZCommon::setSessionFolder("");
    EditorStateTest::TearDown();
  }

  // The session has to be set before the folder is asked for, because the path returned is the one
  // the tests then fill with that session's files.
  static fs::path openSession() {
    oZCommon::setSessionFolder(kSession);
    return oZCommon::getLibraryFolder(true);
  }
};

}  // namespace

TEST_F(AppDataDocumentTest, CreationMakesAnEmptyHistoryAndAnEmptiedFeatureRing) {
  // The leftover file has to be in the ring before getAppData is called, since it is the creation
  // of the editor state that is expected to clear it.
  const fs::path ring = oZCommon::getLibraryPathForFileForSession(oZAppData::kFeatureUndoRingName, false);
  fs::create_directories(ring);
  touch(ring / "action1");

  const auto appData = oZAppData::getAppData();
  const auto manager = appData->featureUndoRedoManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->maxUndoLevels(), 15);
  EXPECT_EQ(manager->numberOfUndo(), 0);
  EXPECT_EQ(manager->numberOfRedo(), 0);
  EXPECT_FALSE(fs::exists(ring / "action1"));
  EXPECT_EQ(manager->pathForCurrentAction().parent_path(), ring);

  const auto history = appData->history();
  ASSERT_TRUE(history);
  EXPECT_FALSE(history->currentAction());
}

// Undo and redo reach the editor's own stack through the history.
TEST_F(AppDataDocumentTest, HistoryUndoesAndRedoesOnTheEditorsStack) {
  openSession();
  const auto appData = oZAppData::getAppData();
  auto& stack = appData->layerStack();
  // Both accessors must give the same object: the test moves layers through the reference, while
  // undo and redo have to act on that very stack.
  EXPECT_EQ(&stack, appData->getLayerStack().get());
  for (int32_t id : {1, 2, 3}) stack.addLayer(layerOf(id));
  // The layer is moved first and the action recorded afterwards, between snapshots of the blend
  // infos from either side of the move. Adding an action must therefore not carry it out again.
  auto move = [&](int from, int to) {
    oZBlendInfoSnapShot before;
    before.takeSnapshot(stack);
    stack.moveLayerFromTo(from, to);
    oZBlendInfoSnapShot after;
    after.takeSnapshot(stack);
    appData->history()->addAction(std::make_shared<KPActionMoveLayer>(from, to, before, after));
  };
  // From 1, 2, 3 the first move gives 2, 1, 3 and the second 2, 3, 1. The three orders differ, so
  // each check below can tell which moves are in force.
  move(0, 1);
  move(1, 2);
  EXPECT_EQ(layerIDs(stack), (std::vector<int32_t>{2, 3, 1}));
  ASSERT_TRUE(appData->history()->undo());
  EXPECT_EQ(layerIDs(stack), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_FALSE(appData->history()->undo());  // the first action of a session stays
  ASSERT_TRUE(appData->history()->redo());
  EXPECT_EQ(layerIDs(stack), (std::vector<int32_t>{2, 3, 1}));
}

// The bake renders the saved filter into the layer only while the filter is
// on and live filters are off.
TEST_F(AppDataDocumentTest, BakeRendersAnActiveSavedFilterWhenLiveFiltersAreOff) {
  const auto appData = oZAppData::getAppData();
  struct Case {
    bool maker;
    bool filterOn;
    bool liveFilters;
    bool baked;
  };
  // The first row meets every condition for a bake. Each other row changes just one of them: live
  // filters on, the saved filter off, or no maker set.
  const Case cases[] = {{true, true, false, true},
                        {true, true, true, false},
                        {true, false, false, false},
                        {false, true, false, false}};
  const Rgba colour{200, 100, 40, 255};
  // 60 + 59 + 4.4 + 0.5 is 123.9, cut to 123. That is more than the tolerance of 3 away from 200,
  // 100 and 40, so an unfiltered pixel cannot pass as a baked one.
  const auto grey = uint8_t(0.3 * 200 + 0.59 * 100 + 0.11 * 40 + 0.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maker << c.filterOn << c.liveFilters);
    // The lambda is wrapped in Maker by hand because the conditional operator finds no common type
    // for a bare lambda and nullptr.
    KPActiveFilter::setMaker(c.maker ? KPActiveFilter::Maker([](const plat::Value& params) {
      return std::make_shared<GreyFilter>(params);
    })
                                     : nullptr);
    // A new layer for each case, so that a picture baked in one round is not the input of the
    // next.
    auto layer = layerOf(7, filled(8, 8, colour));
    layer->setAttributes(plat::Value::dictionary({{"on", c.filterOn}}));
    appData->setEnableActiveFilter(c.liveFilters);
    EXPECT_EQ(appData->bakeSavedFilter(*layer), c.baked);
    const Rgba out = pixelAt(layer->image(), 3, 3);
    if (c.baked) {
      EXPECT_NEAR(out[0], grey, 3);
      EXPECT_NEAR(out[1], grey, 3);
      EXPECT_NEAR(out[2], grey, 3);
      EXPECT_EQ(out[3], 255);
    } else {
      EXPECT_EQ(out, colour);
    }
  }
}

TEST_F(AppDataDocumentTest, ResetSavedFilterReplacesTheAttributesWithTheResetOnes) {
  const auto appData = oZAppData::getAppData();
  auto layer = layerOf(7);
  // textData stands for an entry that is not the filter's own; both resets below must leave it as
  // it is.
  const auto attributes = plat::Value::dictionary({{"on", true}, {"textData", plat::Value::array({})}});
  layer->setAttributes(attributes);
  // The editor's own filter writes every entry at its neutral value beside
  // the layer's other entries.
  appData->resetSavedFilter(*layer);
  EXPECT_EQ(layer->attributes()["on"], plat::Value(true));
  EXPECT_EQ(layer->attributes()["textData"], plat::Value::array({}));
  // The two entries put in are among the twenty, so this reset adds eighteen.
  EXPECT_EQ(layer->attributes().size(), 20u);
  EXPECT_EQ(layer->attributes()["exposure"], plat::Value(1.0f));
  // The "on" entry is still true here, so it does not by itself make a filter active: with every
  // value neutral the layer counts as having none.
  EXPECT_FALSE(layer->hasActiveFilter());
  // Puts the two entries back in place of the twenty, so the second reset starts from the same
  // state as the first.
  layer->setAttributes(attributes);

  // With a maker set, the filter it makes decides what a reset writes: here "on" turns false and
  // no neutral values are added.
  KPActiveFilter::setMaker([](const plat::Value& params) { return std::make_shared<GreyFilter>(params); });
  appData->resetSavedFilter(*layer);
  EXPECT_EQ(layer->attributes(),
            plat::Value::dictionary({{"on", false}, {"textData", plat::Value::array({})}}));
}

TEST_F(AppDataDocumentTest, TextAndShapesAreDrawnByTheirRenderersOverTheCurrentImage) {
  const auto appData = oZAppData::getAppData();
  std::vector<std::string> drawn;
  KPTextData::setLayerRenderer([&](KPLayer& layer, bool standAlone) {
    drawn.push_back(fmt::format("text:{}:{}", layer.layerID(), standAlone));
  });
  KPShapeData::setLayerRenderer([&](KPLayer& layer, bool standAlone) {
    drawn.push_back(fmt::format("shape:{}:{}", layer.layerID(), standAlone));
  });
  auto plain = layerOf(1);
  auto withItems = layerOf(2);
  // The recording renderers never look at the items, so any entry will do as long as the array is
  // not empty.
  withItems->setTextData(plat::Value::array({plat::Value("item")}));
  withItems->setShapeData(plat::Value::array({plat::Value("item")}));
  for (const auto& layer : {plain, withItems}) {
    appData->renderLayerText(*layer);
    appData->renderLayerShape(*layer);
  }
  // The layer without items was visited first and left no record, so neither renderer is called
  // for it. The false is the standAlone flag: the items are drawn over the layer's current image.
  EXPECT_EQ(drawn, (std::vector<std::string>{"text:2:false", "shape:2:false"}));
}

TEST_F(AppDataDocumentTest, MaskHistoryResetDeletesOnlyTheMaskFilesOfTheSession) {
  const auto appData = oZAppData::getAppData();
  appData->resetMaskHistory();  // no session: nothing to delete, nothing fails
  const fs::path session = openSession();
  const std::vector<std::string> removed{"mask1.mask", "mask12.mask", "maskHistory", "startMask.pic"};
  // Near misses of the names above: mask.pic has no number and another extension, and amask.mask
  // ends like a mask file but does not begin like one. A looser match on the names would delete
  // them.
  const std::vector<std::string> kept{"layerImage_1_0", "mask.pic", "historyFile", "amask.mask"};
  for (const auto& name : removed) touch(session / name);
  for (const auto& name : kept) touch(session / name);
  appData->resetMaskHistory();
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(session / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(session / name)) << name;
}

TEST_F(AppDataDocumentTest, ZoomResetGoesToTheCurrentEditorScreen) {
  const auto appData = oZAppData::getAppData();
  appData->resetZoomForCurrentLayer();  // no screen linked
  auto screen = plat::ui::ViewController::make<ZoomResettingScreen>();
  KPDataUIInterface::getDataUIInterface()->setViewController(screen);
  appData->resetZoomForCurrentLayer();
  // Exactly one: the call made before a screen was linked is dropped, not kept for the screen that
  // comes later.
  EXPECT_EQ(screen->resets, 1);
}

TEST_F(AppDataDocumentTest, CompositorReadsTheEditorStateUntilItIsGone) {
  auto appData = oZAppData::getAppData();
  const auto environment = KPCompositorEnvironment::current();
  EXPECT_FALSE(environment->maskTargetVaild());
  // Two null pointers would compare equal as well, so the next line makes sure there is a target.
  EXPECT_EQ(environment->maskTarget(), appData->maskTarget());
  ASSERT_TRUE(environment->maskTarget());

  appData->setMaskTargetVaild(true);
  appData->setIsNegativeMask(true);
  appData->setViewOnlyLayer(true);
  appData->setViewMaskMode(4);
  appData->setEnableActiveFilter(true);
  appData->setDisableFilter(true);
  // Zoom is set on the UI interface and not on the editor state, yet it is read through the same
  // environment.
  KPDataUIInterface::getDataUIInterface()->setZoomInfo({2.5f, {3, 4}});
  EXPECT_TRUE(environment->maskTargetVaild());
  EXPECT_TRUE(environment->isNegativeMask());
  EXPECT_TRUE(environment->viewOnlyLayer());
  EXPECT_EQ(environment->viewMaskMode(), 4);
  EXPECT_TRUE(environment->enableActiveFilter());
  EXPECT_TRUE(environment->disableFilter());
  EXPECT_FLOAT_EQ(environment->zoomScale(), 2.5f);
  EXPECT_EQ(environment->screenScale(), plat::DeviceProfile::desktop().screenScale);
  // The environment was obtained before this change and still reports the new scale, so it looks
  // the profile up at each call instead of keeping a copy.
  plat::DeviceProfile::setCurrent({"iPhone14,2", plat::InterfaceIdiom::Phone, 390, 844, 3});
  EXPECT_EQ(environment->screenScale(), 3);

  // Both the test's own pointer and the shared instance have to go; either one would keep the
  // editor state alive. The environment stays held here and must then answer with defaults: no
  // target, flags false, zoom 1, although true and 2.5 were read just before.
  appData.reset();
  oZAppData::releaseSharedInstance();
  EXPECT_FALSE(environment->maskTarget());
  EXPECT_FALSE(environment->isNegativeMask());
  EXPECT_FALSE(environment->viewOnlyLayer());
  EXPECT_FLOAT_EQ(environment->zoomScale(), 1);
}

// Hand-offs get the whole document flattened by the stack; the flatten uses a
// compositor of its own and leaves the screen's compositor linked.
TEST_F(AppDataDocumentTest, HandOffPicturesAreFlattenedByTheStack) {
  const auto appData = oZAppData::getAppData();
  plat::ui::LinkOpener::shared().setBackend(std::make_shared<AcceptingLinks>());
  auto& stack = appData->layerStack();
  // The base size sets the size of the flattened picture, which is checked as 12 by 8 below.
  stack.updateBaseSize({12, 8});
  stack.addLayer(layerOf(1, filled(12, 8, {255, 0, 0, 255})));
  auto top = layerOf(2, filled(6, 8, {0, 0, 255, 255}));
  oZBlendInfo left = oZBlendInfoMakeDefault();
  // Half the width, shifted to the left side: the blue layer must cover x = 1 and leave the red
  // one visible at x = 10.
  left.scale = {0.5, 1};
  left.offset = {0.5, 0};
  top->setBlendInfo(left);
  stack.addLayer(top);
  // Linked before the hand-off, so the last line can check that the very same visualizer is still
  // in place after the flatten.
  auto screenVisualizer = std::make_shared<KPLayerVisualizer>(appData->getLayerStack());
  KPDataUIInterface::getDataUIInterface()->setLayerVisualizer(screenVisualizer);

  appData->sendImageToVideoEditorAsSession(true);
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  ASSERT_TRUE(container);
  const auto bytes = plat::FileUtils::readFile(*container / oZAppData::kImageToEditFileName);
  ASSERT_TRUE(bytes);
  const auto picture = plat::imageio::RasterCodec::decode(*bytes, plat::imageio::ImageFormat::Png);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixelWidth(), 12);
  ASSERT_EQ(picture->pixelHeight(), 8);
  // The row length of 12 is written in, which holds only because the picture's width has been
  // asserted first.
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = picture->pixels().data() + (size_t(y) * 12 + size_t(x)) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(1, 4), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixel(10, 4), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(KPDataUIInterface::getDataUIInterface()->layerVisualizer(), screenVisualizer);
}
