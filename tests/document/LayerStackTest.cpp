/*
 * Exercises KPLayerStack as the model of a document: its layer order and base size, fit
 * placements, duplication, and its storage. A stack reaches disk in two forms, the session's own
 * files (layerStack, stackInfo) and a KPProject.json that is read once, turned into those files
 * and then removed. Much of the checking concerns what a failed read leaves behind, since the
 * files may be the only copy of a document. The fixture gives each test a temporary session
 * folder, while the ID manager, session store, filter maker and item renderers are shared by the
 * process and have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "shapes/KPShapeData.h"
#include "support/GreyFilter.h"
#include "support/Reports.h"
#include "support/TempDir.h"
#include "text/KPTextData.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

class LayerStackTest : public ::testing::Test {
 protected:
  // The session folder is created here because tests write into it with plain file streams, which
  // do not create directories. A missing GPU is only noted, so that the tests working on files
  // alone still run.
  void SetUp() override {
    plat::Paths::setDataDirectory(folder.path());
    oZCommon::setRedirectDir({});
    oZCommon::setSessionFolder("SESSION-S");
    fs::create_directories(oZCommon::getLibraryFolder(true));
    KPIDManager::getIDManager().reset();
    const auto context = KPMetalContext::defaultContext();
    hasGpu = context && context->device();
  }
  // Resetting the ID manager deletes its file in the current session, so it precedes clearing the
  // paths.
  void TearDown() override {
    KPIDManager::getIDManager().reset();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  static fs::path sessionFile(const std::string& name) {
    return oZCommon::getLibraryPathForFileForSession(name, true);
  }

  // A layer whose image has the given size and whose ID is `id`.
  static std::shared_ptr<KPLayer> layerOfSize(double width, double height, int32_t id = 0) {
    // The ID is set afterwards to replace whatever the layer was created with, which lets tests
    // look for known IDs. The image is created by size only, so tests using this helper should not
    // depend on its pixels.
    auto layer = KPLayer::initDummyWithImage(KPMetalImage::createWithSize({width, height}), nullptr);
    layer->setLayerID(id);
    return layer;
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller reads it.
  static void writeProject(const std::string& text) { std::ofstream(sessionFile("KPProject.json")) << text; }

  testsupport::TempDir folder;
  bool hasGpu = false;
};

// Scale and offset are fractions of the canvas. They are compared as floats because values such as
// 0.4 and 0.1 have no exact binary form and may carry rounding from the calculation.
void expectPlacement(const oZBlendInfo& info, plat::Size scale, plat::Point offset) {
  EXPECT_FLOAT_EQ(static_cast<float>(info.scale.width), static_cast<float>(scale.width));
  EXPECT_FLOAT_EQ(static_cast<float>(info.scale.height), static_cast<float>(scale.height));
  EXPECT_FLOAT_EQ(static_cast<float>(info.offset.x), static_cast<float>(offset.x));
  EXPECT_FLOAT_EQ(static_cast<float>(info.offset.y), static_cast<float>(offset.y));
}

}  // namespace

TEST_F(LayerStackTest, FirstLayerFixesTheBaseSizeUnlessInsertedIntoAnEmptyStack) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPLayerStack added;
  EXPECT_EQ(added.baseSize(), (plat::Size{0, 0}));
  // A null layer is not added: the real layer after it still gets index 0.
  EXPECT_EQ(added.addLayer(nullptr), 0);
  EXPECT_EQ(added.addLayer(layerOfSize(3000, 2000)), 0);
  EXPECT_EQ(added.baseWidth(), 3000);
  EXPECT_EQ(added.baseHeight(), 2000);
  EXPECT_EQ(added.addLayer(layerOfSize(10, 10)), 1);
  EXPECT_EQ(added.baseSize(), (plat::Size{3000, 2000}));

  KPLayerStack inserted;
  // insertLayerAtIndex answers 1 for success and 0 for refusal, unlike addLayer, which answers the
  // new layer's index. On an empty stack only index 0 is accepted.
  EXPECT_EQ(inserted.insertLayerAtIndex(layerOfSize(3000, 2000), 1), 0);  // beyond the count
  EXPECT_EQ(inserted.insertLayerAtIndex(layerOfSize(3000, 2000), 0), 1);
  // Inserting leaves the stored sides at 0, which means unknown; baseSize then answers with the
  // bottom layer's size.
  EXPECT_EQ(inserted.baseWidth(), 0);
  EXPECT_EQ(inserted.baseSize(), (plat::Size{3000, 2000}));
}

TEST_F(LayerStackTest, FitPlacementsKeepTheImageAspectInsideTheCanvas) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPLayerStack stack;
  // Set before any layer is added, so that the square first layer does not make the canvas 1000 x
  // 1000.
  stack.updateBaseSize({2000, 1000});
  stack.addLayer(layerOfSize(1000, 1000));
  stack.addLayer(layerOfSize(4000, 1000));

  oZBlendInfo info{};
  info.alpha = 0.5f;
  info.blendMode = oZBlendModeMultiply;
  info.angle = 1;
  ASSERT_TRUE(stack.getAspectFitBlendInfoForLayer(info, 0));
  // The square is limited by the canvas height: it covers 1000 of 2000 px across, scale 0.5, and
  // the free half is split into two margins of 0.25.
  expectPlacement(info, {0.5, 1}, {0.25, 0});
  EXPECT_EQ(info.angle, 0);
  EXPECT_EQ(info.alpha, 0.5f);  // left as it was
  EXPECT_EQ(info.blendMode, oZBlendModeMultiply);
  ASSERT_TRUE(stack.getCenterFitBlendInfoForLayer(info, 0));
  // Centre fit is the aspect fit shrunk to 80 percent: 0.5 * 0.8 = 0.4 and 1 * 0.8 = 0.8, with
  // margins (1 - 0.4) / 2 = 0.3 and (1 - 0.8) / 2 = 0.1.
  expectPlacement(info, {0.4, 0.8}, {0.3, 0.1});
  ASSERT_TRUE(stack.getAspectFitBlendInfoForLayer(info, 1));
  // Here the width is the limit: 4000 x 1000 becomes 2000 x 500, half the canvas height, with 0.25
  // above and below.
  expectPlacement(info, {1, 0.5}, {0, 0.25});

  // For an index without a layer the caller's struct must stay as it was, so a failed call cannot
  // leave a half-written placement.
  const oZBlendInfo before = info;
  EXPECT_FALSE(stack.getAspectFitBlendInfoForLayer(info, 2));
  EXPECT_FALSE(stack.getCenterFitBlendInfoForLayer(info, -1));
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(info, before));
}

TEST_F(LayerStackTest, RemovingMovingAndDuplicatingKeepTheCurrentIndexSound) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPLayerStack stack;
  for (int32_t id : {10, 11, 12}) stack.addLayer(layerOfSize(8, 8, id));
  // Lists the IDs from the bottom layer (index 0) to the top, so one comparison checks both order
  // and count.
  const auto ids = [&stack] {
    std::vector<int32_t> result;
    for (int i = 0; i < stack.numberOfLayers(); ++i) result.push_back(stack.layerAtIndex(i)->layerID());
    return result;
  };
  EXPECT_EQ(stack.layerIndexForLayerID(12), 2);
  EXPECT_EQ(stack.layerIndexForLayerID(99), -1);
  EXPECT_EQ(stack.indexForLayer(stack.layerForLayerID(11)), 1);
  EXPECT_EQ(stack.indexForLayer(layerOfSize(8, 8, 11)), -1);  // same ID, other object

  // The target is the index the layer has afterwards: 10 leaves the bottom, the others move down
  // one, and it ends at index 2.
  stack.moveLayerFromTo(0, 2);
  EXPECT_EQ(ids(), (std::vector<int32_t>{11, 12, 10}));
  {
    testsupport::ExpectedReports reports;
    stack.moveLayerFromTo(0, 3);  // no layer at 3: reported, nothing moves
    EXPECT_EQ(reports.takeInvariant("KPLayerStack::moveLayerFromTo"), 1);
  }
  EXPECT_EQ(ids(), (std::vector<int32_t>{11, 12, 10}));

  stack.setCurrentLayerIndex(1);
  stack.removeLayer(2);  // above the current one
  EXPECT_EQ(stack.currentLayerIndex(), 1);
  {
    testsupport::ExpectedReports reports;
    // An index without a layer is reported once and changes nothing, as the count of 2 below
    // confirms.
    stack.removeLayer(5);
    EXPECT_EQ(reports.takeInvariant("KPLayerStack::removeLayer"), 1);
  }
  EXPECT_EQ(stack.numberOfLayers(), 2);
  stack.setCurrentLayerIndex(0);
  stack.removeCurrentLayer();  // the bottom layer while current
  // The index stays at 0 and now means layer 12, which slid down into the removed layer's place.
  EXPECT_EQ(stack.currentLayerIndex(), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{12}));

  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.alpha = 0.25f;
  // The copy is compared with this placement and text below: the placement is taken over, the text
  // data is not.
  stack.setBlendInfoOfLayerAtIndex(placement, 0);
  stack.layerAtIndex(0)->setTextData(Value::array({Value::dictionary({{"string", "a"}})}));
  EXPECT_EQ(stack.duplicateLayer(1), -1);
  EXPECT_EQ(stack.duplicateLayer(0), 1);  // top layer: appended
  const auto copy = stack.layerAtIndex(1);
  // The copy needs an ID of its own, because layerIndexForLayerID can answer with only one index.
  EXPECT_NE(copy->layerID(), 12);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(copy->blendInfo(), placement));
  EXPECT_FALSE(copy->hasText());  // a plain pixel layer
  // The copy has its own image object, so giving it the original's would fail here even though the
  // sizes agree.
  EXPECT_NE(copy->image(), stack.layerAtIndex(0)->image());
  EXPECT_EQ(copy->image()->size(), (plat::Size{8, 8}));
}

TEST_F(LayerStackTest, StackFilesRoundTripAndUnknownSidesComeFromTheBottomLayer) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPLayerStack empty;
  // An empty stack refuses to be saved and writes neither of its two files.
  EXPECT_FALSE(empty.serialize());
  EXPECT_FALSE(fs::exists(sessionFile("layerStack")));
  EXPECT_FALSE(fs::exists(sessionFile("stackInfo")));

  KPLayerStack stack;
  stack.addLayer(layerOfSize(300, 200, 4));
  stack.addLayer(layerOfSize(30, 20, 9));
  stack.layerAtIndex(1)->setHidden(true);
  stack.layerAtIndex(1)->setShadowParams(std::make_shared<KPShadowParams>());
  ASSERT_TRUE(stack.serialize());
  // The sides are those the first layer fixed when it was added; the smaller second layer has no
  // part in them.
  EXPECT_EQ(plat::PropertyList::read(sessionFile("stackInfo")),
            Value::dictionary({{"baseWidth", 300}, {"baseHeight", 200}}));
  const auto archive = plat::FileUtils::readFile(sessionFile("layerStack"));
  ASSERT_TRUE(archive);
  const std::string bytes(archive->begin(), archive->end());
  // The stored name differs from the C++ class name and belongs to the file format, so renaming
  // the class must not change it.
  EXPECT_NE(bytes.find("oZLayer"), std::string::npos);  // the archived class name
  EXPECT_EQ(bytes.find("KPLayer"), std::string::npos);

  KPLayerStack reread;
  ASSERT_TRUE(reread.deserialize());
  ASSERT_EQ(reread.numberOfLayers(), 2);
  EXPECT_EQ(reread.layerAtIndex(0)->layerID(), 4);
  EXPECT_EQ(reread.layerAtIndex(1)->layerID(), 9);
  EXPECT_TRUE(reread.layerAtIndex(1)->hidden());
  EXPECT_TRUE(reread.layerAtIndex(1)->shadowParams());
  EXPECT_EQ(reread.baseWidth(), 300);
  EXPECT_EQ(reread.baseHeight(), 200);
  // The ID counter (none in this session) now hands out IDs above the stack's.
  EXPECT_EQ(KPIDManager::getIDManager().getNextIDForKey(KPIDManager::kLayerIDKey), 10);

  // Stored sides that are missing, negative, huge or of a wrong type read as
  // unknown; the next baseSize takes the bottom layer's.
  ASSERT_TRUE(plat::PropertyList::write(Value::dictionary({{"baseWidth", -5}, {"baseHeight", "200"}}),
                                        sessionFile("stackInfo")));
  ASSERT_TRUE(reread.deserialize());
  // Bad sides do not fail the read, because the layers are still usable. Both the negative number
  // and the string become 0.
  EXPECT_EQ(reread.baseWidth(), 0);
  EXPECT_EQ(reread.baseHeight(), 0);
  // 1 << 30 fits an int32, so this value is turned down for its size as a canvas side and not for
  // its type.
  ASSERT_TRUE(
      plat::PropertyList::write(Value::dictionary({{"baseWidth", 1 << 30}}), sessionFile("stackInfo")));
  ASSERT_TRUE(reread.deserialize());
  EXPECT_EQ(reread.baseWidth(), 0);

  std::ofstream(sessionFile("layerStack"), std::ios::trunc) << "garbage";
  EXPECT_FALSE(reread.deserialize());
  // The two layers from the earlier read are gone: a failed read leaves an empty stack, not the
  // previous document.
  EXPECT_EQ(reread.numberOfLayers(), 0);
}

TEST_F(LayerStackTest, CleanupRemovesPixelFilesAndTheArchiveOnly) {
  for (const char* name : {"layerImage_1_0", "layerMask_1_3", "layerStack", "layerAttributes_1", "stackInfo"})
    std::ofstream(sessionFile(name)) << "x";
  // This stack holds no layers, so cleanup has to find the files in the session folder by name and
  // not through its layers.
  KPLayerStack().cleanup();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(oZCommon::getLibraryFolder(true)))
    left.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"layerAttributes_1", "stackInfo"}));
}

TEST_F(LayerStackTest, ProjectJSONDescribesTheDocument) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPLayerStack stack;
  stack.addLayer(layerOfSize(640, 480, 1));
  stack.setBlendInfoOfLayerAtIndex(oZBlendInfoMakeDefault(), 0);
  const auto text = stack.jsonString();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find('\n'), std::string::npos);  // pretty-printed
  const auto parsed = plat::Json::parse(*text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["name"], Value("Vorandel X Project"));
  // Width comes first, in pixels. No base size was set by hand, so this is the size fixed by the
  // first layer.
  EXPECT_EQ((*parsed)["canvasSize"], Value::array({640.0, 480.0}));
  ASSERT_TRUE((*parsed)["layers"].isArray());
  EXPECT_EQ((*parsed)["layers"][0]["layerSize"], Value::array({640.0, 480.0}));
}

TEST_F(LayerStackTest, ProjectJSONFromOutsideIsValidatedBeforeUse) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  struct Case {
    const char* name;
    std::optional<std::string> file;
  };
  const Case refused[] = {
      {"no file", std::nullopt},
      {"not json", "{ nope"},
      {"not an object", "[1, 2]"},
      {"no canvas", R"({"layers": []})"},
      {"canvas of strings", R"({"canvasSize": ["10", "10"]})"},
      {"canvas of one number", R"({"canvasSize": [10]})"},
      {"zero canvas", R"({"canvasSize": [0, 100]})"},
      {"negative canvas", R"({"canvasSize": [100, -3]})"},
      {"huge canvas", R"({"canvasSize": [1e12, 100]})"},
      {"no layer", R"({"canvasSize": [10, 10], "layers": []})"},
      {"no usable layer", R"({"canvasSize": [10, 10], "layers": [{"blendInfo": {"scale": [0, 1]}}]})"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's file, which a refused read leaves in place; otherwise "no file"
    // would depend on its position in the table.
    fs::remove(sessionFile("KPProject.json"));
    if (c.file) writeProject(*c.file);
    KPLayerStack stack;
    EXPECT_FALSE(stack.deserializeFromJSON());
    EXPECT_EQ(stack.numberOfLayers(), 0);
    // A refusal must leave the session without a stack file, and the project file stays exactly
    // when there was one.
    EXPECT_FALSE(fs::exists(sessionFile("layerStack")));
    EXPECT_EQ(fs::exists(sessionFile("KPProject.json")), c.file.has_value());
  }

  // Only the first and third entries are usable: a scale of 0 gives the second no width, and the
  // fourth is not an object.
  writeProject(R"({"canvasSize": [2000, 1000], "layers": [
      {"blendInfo": {"scale": [0.5, 1], "offset": [0.25, 0]}, "hidden": true},
      {"blendInfo": {"scale": [0, 1]}},
      {"blendInfo": {"scale": [1e30, 1], "alpha": 0.5}},
      "not a layer"]})");
  KPLayerStack stack;
  ASSERT_TRUE(stack.deserializeFromJSON());
  // The project is removed once it has been taken over, so that it is not read a second time. An
  // empty history file is created along with the stack file.
  EXPECT_FALSE(fs::exists(sessionFile("KPProject.json")));
  ASSERT_TRUE(fs::exists(sessionFile("historyFile")));
  EXPECT_EQ(fs::file_size(sessionFile("historyFile")), 0u);
  EXPECT_TRUE(fs::exists(sessionFile("layerStack")));
  EXPECT_EQ(stack.baseSize(), (plat::Size{2000, 1000}));
  ASSERT_EQ(stack.numberOfLayers(), 2);  // unusable layer objects are skipped

  const auto first = stack.layerAtIndex(0);
  EXPECT_EQ(first->blendInfo().alpha, 1.0f);  // no "alpha": visible, not invisible
  EXPECT_TRUE(first->hidden());
  // The image is sized from scale times canvas: 0.5 * 2000 = 1000 wide and 1 * 1000 = 1000 high.
  EXPECT_EQ(first->image()->size(), (plat::Size{1000, 1000}));
  EXPECT_TRUE(first->hasImage());
  EXPECT_TRUE(first->hasMask());
  const auto pixels = first->image()->getPixelRepresentation();
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->getPixelY(0, 0)[3], 255);  // an opaque flat colour
  // Opposite corners are compared as a sample of the whole image having one colour.
  EXPECT_EQ(std::vector<uint8_t>(pixels->getPixelY(0, 0), pixels->getPixelY(0, 0) + 4),
            std::vector<uint8_t>(pixels->getPixelY(999, 999), pixels->getPixelY(999, 999) + 4));

  const auto huge = stack.layerAtIndex(1);
  const plat::Size hugeSize = huge->image()->size();
  // A scale of 1e30 would ask for 2e33 px. The width is held to 1024 and the height kept at 1 or
  // more, so the image can still be created.
  EXPECT_EQ(hugeSize.width, 1024);
  EXPECT_GE(hugeSize.height, 1);
  EXPECT_NE(huge->layerID(), first->layerID());
}

// The next save would write over a damaged stack, the only copy of what may
// still be mended.
TEST_F(LayerStackTest, ADamagedStackFileIsMovedAsideBeforeAnythingCanWriteOverIt) {
  // The second pass finds layerStack.damaged already taken and must pick the next free name, not
  // replace the first rescued file. The text names its target, so a mix-up would show.
  for (const std::string kept : {"layerStack.damaged", "layerStack.damaged-1"}) {
    SCOPED_TRACE(kept);
    std::ofstream(sessionFile("layerStack")) << "damaged " << kept;
    KPLayerStack stack;
    EXPECT_FALSE(stack.deserialize());
    EXPECT_TRUE(stack.stackFileWasDamaged());
    EXPECT_FALSE(fs::exists(sessionFile("layerStack")));
    EXPECT_EQ(plat::FileUtils::readText(sessionFile(kept)), "damaged " + kept);
  }
  // Both passes moved their file away, so nothing is stored now. deserialize fails here as well,
  // and only stackFileWasDamaged tells the two situations apart.
  KPLayerStack fresh;
  EXPECT_FALSE(fresh.deserialize());
  EXPECT_FALSE(fresh.stackFileWasDamaged()) << "a missing stack is a new session's";
}

// The project file is the only copy of the project until the session's own
// files are all written.
TEST_F(LayerStackTest, AProjectWhoseSessionFilesCannotBeWrittenIsRefusedAndItsFileKept) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  const std::string project = R"({"canvasSize": [200, 100], "layers": [{"blendInfo": {}}]})";
  writeProject(project);
  // A directory under the file's name makes the write fail without any change of permissions.
  fs::create_directory(sessionFile("layerStack"));  // the stack cannot be written
  KPLayerStack stack;
  EXPECT_FALSE(stack.deserializeFromJSON());
  // The project text survives unchanged, and neither the history file nor the mark is written, so
  // the session does not look as if it had been taken over.
  EXPECT_EQ(plat::FileUtils::readText(sessionFile("KPProject.json")), project);
  EXPECT_FALSE(fs::exists(sessionFile("historyFile")));
  EXPECT_FALSE(fs::exists(sessionFile("mark")));
}

TEST_F(LayerStackTest, ProjectJSONItemsAreCheckedRescaledAndDrawnAndTheFilterBecomesTheAttributes) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  testsupport::GreyFilter::install();
  struct Drawn {
    char kind;
    bool standAlone;
    Value items;
  };
  // Each draw is recorded with the items the layer held at that moment, so the checks below can
  // see whether rescaling came before drawing.
  std::vector<Drawn> drawn;
  KPTextData::setLayerRenderer([&](KPLayer& layer, bool standAlone) {
    drawn.push_back({'t', standAlone, *layer.textData()});
  });
  KPShapeData::setLayerRenderer([&](KPLayer& layer, bool standAlone) {
    drawn.push_back({'s', standAlone, *layer.shapeData()});
  });

  // Layer 0: 1000 px wide on the new canvas, stored 500 wide: shapes scale by 2.
  // Layer 1: no usable "layerSize", so its shape keeps its scale; one damaged
  // text drops its texts.
  // Layer 2: a filter only; layer 3: a filter the filter refuses, and
  // "text"/"shape" that are no arrays.
  writeProject(R"({"canvasSize": [2000, 1000], "layers": [
      {"blendInfo": {"scale": [0.5, 1]}, "layerSize": [500, 500],
       "filter": {"on": true, "payload": "x"},
       "text": [{"text": "Hi", "scale": 0.5}],
       "shape": [{"shapeID": 1, "scale": 1.5}, {"shapeID": 1, "opacity": 9}]},
      {"blendInfo": {"scale": [0.5, 1]}, "shape": [{"scale": 1.5}],
       "text": [{"text": "Hi"}, {"text": 5}, "no object"]},
      {"blendInfo": {"scale": [0.5, 1]}, "filter": {"on": true}},
      {"blendInfo": {"scale": [0.5, 1]}, "filter": {"on": "yes"}, "text": "Hi", "shape": {}}]})");
  KPLayerStack stack;
  ASSERT_TRUE(stack.deserializeFromJSON());
  // Each of the four has a valid placement, so damaged items or a refused filter do not cost the
  // layer itself.
  ASSERT_EQ(stack.numberOfLayers(), 4);

  const auto items = stack.layerAtIndex(0);
  // The filter's keys and the item lists share one dictionary. "payload" is not kept, and the
  // shape with opacity 9 is dropped alone while its neighbour stays. The remaining shape has 1.5 *
  // 1000 / 500 = 3.0; the text keeps 0.5. Expected items pass through fromData and getData, so
  // both sides have the same stored form.
  EXPECT_EQ(
      items->attributes(),
      Value::dictionary(
          {{"on", true},
           {"textData",
            Value::array(
                {KPTextData::fromData(Value::dictionary({{"text", "Hi"}, {"scale", 0.5}}))->getData()})},
           {"shapeData",
            Value::array(
                {KPShapeData::fromData(Value::dictionary({{"shapeID", 1}, {"scale", 3.0}}))->getData()})}}));
  // Layer 0 draws its text and then its shape, and layer 1 draws its shape only. Layers 2 and 3
  // have no usable items and cause no drawing.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].kind, 't');
  EXPECT_EQ(drawn[1].kind, 's');
  EXPECT_FALSE(drawn[0].standAlone || drawn[1].standAlone);
  EXPECT_EQ(drawn[1].items.getArray()->at(0)["scale"], Value(3.0));  // drawn at the new scale
  EXPECT_EQ(drawn[2].items.getArray()->at(0)["scale"], Value(1.5));
  EXPECT_EQ(stack.layerAtIndex(1)->shapeData()->getArray()->at(0)["scale"], Value(1.5));
  EXPECT_FALSE(stack.layerAtIndex(1)->attributes().contains("textData")) << "a damaged text drops the list";

  // A filter-only layer keeps its filter in its attributes file.
  const auto filtered = stack.layerAtIndex(2);
  EXPECT_EQ(filtered->attributes(), Value::dictionary({{"on", true}}));
  EXPECT_TRUE(fs::exists(filtered->getAttributesPath()));

  const auto refused = stack.layerAtIndex(3);
  EXPECT_EQ(refused->attributes(), Value::dictionary());

  // The renderers refer to the local list above and the hooks outlive this test, so they are
  // cleared before that list goes away.
  KPTextData::setLayerRenderer(nullptr);
  KPShapeData::setLayerRenderer(nullptr);
  KPActiveFilter::setMaker(nullptr);
}

TEST_F(LayerStackTest, ReadingAProjectMarksItsSession) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  // One session store serves the whole process. If its data folder is not this test's, the marks
  // would concern another folder, hence the skip.
  auto& sessions = KPSession::getSession();
  if (sessions.dataFolder() != oZCommon::getLibraryFolder(false))
    GTEST_SKIP()
        << "the shared session store belongs to an earlier test's data folder (ctest runs each alone)";
  const std::string session = sessions.createNewSession();
  // The new session is now the current one, so its folder has to exist before writeProject puts
  // the file there; the one from SetUp belongs to SESSION-S.
  fs::create_directories(oZCommon::getLibraryFolder(true));
  writeProject(R"({"canvasSize": [100, 100], "layers": [{"blendInfo": {"scale": [1, 1]}}]})");
  // Checked beforehand, so that the mark found later can only come from reading the project.
  ASSERT_FALSE(sessions.isSessionMarked(session));
  KPLayerStack stack;
  ASSERT_TRUE(stack.deserializeFromJSON());
  EXPECT_TRUE(sessions.isSessionMarked(session));
  sessions.unsetSession();
}

TEST_F(LayerStackTest, DuplicatingAFilteredLayerCopiesItsStoredPixels) {
  if (!hasGpu) GTEST_SKIP() << "no headless GPU";
  KPActiveFilter::setMaker(
      [](const Value& params) { return std::make_shared<testsupport::GreyFilter>(params); });
  oZImage red(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* pixel = red.getPixelY(x, y);
      pixel[0] = 255;
      pixel[1] = pixel[2] = 0;
      pixel[3] = 255;
    }
  KPLayerStack stack;
  auto layer = KPLayer::initWithPixels(red);
  // Saved while the layer still shows red. Later steps replace only the image in memory, which
  // makes stored and shown pixels differ.
  ASSERT_TRUE(layer->serialize());
  // On screen the layer shows its filtered (grey) pixels; its files keep red.
  auto shown = KPMetalImage::createWithSize({4, 4});
  shown->fillWithColorChannelsWaitUntilCompleted({0.5, 0.5, 0.5, 1}, 15, true);
  layer->updateTexture(shown);
  layer->setAttributes(Value::dictionary({{"on", true}}));
  stack.addLayer(layer);

  // With the filter on, the copy is made from the stored pixels. Copying the shown ones would
  // build the filter's result into the new layer.
  ASSERT_EQ(stack.duplicateLayer(0), 1);
  const auto copied = stack.layerAtIndex(1)->image()->getPixelRepresentation();
  // Colour is stored as JPEG: red within its loss.
  EXPECT_GT(copied->getPixelY(2, 2)[0], 240);
  EXPECT_LT(copied->getPixelY(2, 2)[1], 16);
  EXPECT_EQ(layer->image(), shown);  // the original keeps what it shows

  layer->setAttributes(Value::dictionary({{"on", false}}));  // filter off: the shown pixels
  // The copy goes directly above its original, so index 1 is the new layer and the earlier red
  // copy moves up to 2. Its value is the shown grey: 0.5 * 255 = 127.5, rounded to 128.
  ASSERT_EQ(stack.duplicateLayer(0), 1);
  EXPECT_EQ(stack.layerAtIndex(1)->image()->getPixelRepresentation()->getPixelY(2, 2)[0], 128);
  KPActiveFilter::setMaker(nullptr);
}
