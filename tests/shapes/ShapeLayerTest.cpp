// A layer's shapes in its files and pixels: read from a project, from the
// attributes file and the layer-stack archive of another installation,
// drawn over the layer once, merged into its pixels, and taken back and
// forth by the history; stored pixels never hold shapes the layer lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsArchive.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"
#include "shapes/KPShapeData.h"
#include "support/EditorStateTest.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/WrittenSession.h"
#include "text/KPTextData.h"

using plat::Value;
using testsupport::Rgba;

namespace {

constexpr int kLayerWidth = 200;
constexpr int kLayerHeight = 100;

Rgba grey(int, int) {
  return {90, 100, 110, 255};
}

// A red line across the middle row, 6 wide, at half opacity.
Value redLine() {
  // Six pixels wide about row 50, the line reaches from row 47 to 53, so a sample at (100, 50)
  // lies well inside it and away from its soft edges.
  KPShapeData line;
  line.setShapeToolID(0);
  line.setPoint1({0.125, 0.5});
  line.setPoint2({0.875, 0.5});
  line.setStrokeColor({1, 0, 0, 1});
  line.setOpacity(0.5);
  line.setStrokeWidth(6);
  line.setScale(1);
  return line.getData();
}

// A black arrow along the top quarter.
Value blackArrow() {
  KPShapeData arrow;
  arrow.setShapeToolID(1);
  arrow.setPoint1({0.125, 0.25});
  arrow.setPoint2({0.875, 0.25});
  arrow.setStrokeColor({0, 0, 0, 1});
  arrow.setStrokeWidth(4);
  arrow.setScale(1);
  return arrow.getData();
}

// A text in the bottom quarter.
Value bottomText() {
  // Centred on row 80, the text falls in the rows from 70 down that the merge test scans, clear of
  // the line's rows.
  KPTextData text;
  text.setText("Hi");
  text.setScale(0.2);
  text.setCenter({0.5, 0.8});
  text.setTextColor({0, 0, 1, 1});
  return text.getData();
}

// Pixels are stored row by row, so (100, 50) is entry 50 * 200 + 100 = 10100. The index isn't
// checked, so the vector must hold a whole layer of this size.
Rgba at(const std::vector<Rgba>& pixels, int x, int y) {
  return pixels[size_t(y * kLayerWidth + x)];
}

// All four channels count, alpha included, and a difference equal to the tolerance still passes.
bool near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
  return true;
}

// Red at half opacity laid over `under` once.
Rgba redOnce(const Rgba& under) {
  // Over the grey (90, 100, 110) this gives (173, 50, 55). A second drawing would give about (214,
  // 25, 27), far outside the small tolerances used with it, which is how the tests tell one
  // drawing from two.
  return {uint8_t((255 + under[0] + 1) / 2), uint8_t(under[1] / 2), uint8_t(under[2] / 2), under[3]};
}

class ShapeLayerTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    // The session opens on top of the base fixture's state, so TearDown closes it first and then
    // lets the base clean up.
    testsupport::openWrittenSession();
  }
  void TearDown() override {
    testsupport::closeWrittenSession();
    EditorStateTest::TearDown();
  }

  std::shared_ptr<KPLayer> addLayer() {
    auto layer = testsupport::addWrittenLayer(testsupport::paintedImage(kLayerWidth, kLayerHeight, grey),
                                              oZBlendInfoMakeDefault());
    // The history starts once the layer is in place, so the steps a test records come after it.
    testsupport::startHistory();
    return layer;
  }

  // The history and the current layer are looked up at each call. After an undo or redo the tests
  // go through current() and so see the layer the app data now holds, not a pointer kept from
  // before.
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  static std::shared_ptr<KPLayer> current() { return oZAppData::getAppData()->getCurrentLayer(); }
};

}  // namespace

TEST_F(ShapeLayerTest, AProjectsShapesAreDrawnOnceAndItsStoredImageHoldsNone) {
  {
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the stack reads it. The shape has redLine's values, but its colour
    // is written from 0 to 255, where setStrokeColor takes 1 for full red.
    std::ofstream(oZCommon::getLibraryFolder(true) / KPLayerStack::kProjectFileName)
        << R"({"canvasSize": [200, 100], "layers": [{"blendInfo": {"scale": [1, 1]}, "layerSize": [200, 100],
        "shape": [{"shapeID": 0, "point1": [0.125, 0.5], "point2": [0.875, 0.5], "strokeColor": [255, 0, 0],
                   "opacity": 0.5, "strokeWidth": 6, "scale": 1}]}]})";
  }
  KPLayerStack stack;
  ASSERT_TRUE(stack.deserializeFromJSON());
  const auto layer = stack.layerAtIndex(0);
  ASSERT_TRUE(layer && layer->hasShape());

  const auto stored = testsupport::storedPixelsOf(*layer);
  ASSERT_EQ(stored.size(), size_t(kLayerWidth * kLayerHeight));
  // The project names no image for the layer, so the background colour is taken from a corner the
  // line doesn't reach instead of being assumed.
  const Rgba flat = at(stored, 0, 0);
  EXPECT_TRUE(near(at(stored, 100, 50), flat, 3)) << "the stored image holds no shape";

  const auto shown = testsupport::pixelsOf(layer->image());
  EXPECT_TRUE(near(at(shown, 100, 50), redOnce(at(shown, 0, 0)), 3)) << "drawn once";

  // A reload draws them over the stored pixels, once again.
  layer->deserialize();
  // The line is drawn here onto pixels just reloaded from the store. Had the stored image held it
  // too, the result would be the colour of two drawings and miss redOnce.
  KPShapeData::renderLayerShapeStandAlone(*layer, false);
  EXPECT_TRUE(near(at(testsupport::pixelsOf(layer->image()), 100, 50), redOnce(flat), 4));
}

TEST_F(ShapeLayerTest, AnotherInstallationsAttributesFileAndLayerStackReadBackWhole) {
  const auto bytes =
      plat::FileUtils::readFile(testsupport::sourcePath("tests/shapes/fixtures/shape-foreign.archive"));
  ASSERT_TRUE(bytes);
  KPLayer layer;
  // The ID is set before the attributes path is asked for. The second layer below takes the same
  // ID 5 so that it reads what this one wrote.
  layer.setLayerID(5);
  ASSERT_TRUE(plat::PropertyList::write(
      Value::dictionary({{"brightness", 0.25}, {"shapeData", Value(*bytes)}}), layer.getAttributesPath()));
  layer.deserializeAttributes();
  ASSERT_TRUE(layer.hasShape());
  const auto read = *layer.shapeData();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1]["shapeID"], Value(1));
  // The brightness entry beside the shapes must come through the conversion of the archived bytes
  // untouched.
  EXPECT_EQ(layer.attributes()["brightness"], Value(0.25));

  // Written back, the file holds shape objects and reads the same.
  ASSERT_TRUE(layer.serializeAttributes());
  KPLayer reread;
  reread.setLayerID(5);
  reread.deserializeAttributes();
  EXPECT_EQ(reread.shapeData(), read);

  // The layer-stack archive keeps them as shape objects too.
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  auto stacked = testsupport::addWrittenLayer(testsupport::paintedImage(kLayerWidth, kLayerHeight, grey),
                                              oZBlendInfoMakeDefault());
  // The shapes read from the fixture are given to a layer of the real stack, so the archive
  // written next is compared with the same records that the attributes file gave.
  stacked->setShapeData(read);
  ASSERT_TRUE(stack.serialize());
  const auto layers = KPLayerStack::readLayersInFolder(oZCommon::getLibraryFolder(true));
  ASSERT_TRUE(layers && layers->size() == 1u);
  EXPECT_EQ((*layers)[0]->shapeData(), read);
}

TEST_F(ShapeLayerTest, AMergeWritesTheShapesAloneAndKeepsTheTextsAsObjects) {
  const auto layer = addLayer();
  const Value shapes = Value::array({redLine(), blackArrow()});
  const Value texts = Value::array({bottomText()});
  layer->setAttributes(Value::dictionary({{"textData", texts}, {"shapeData", shapes}}));
  layer->serializeAttributes();
  KPTextData::renderLayerTextStandAlone(*layer, false);
  KPShapeData::renderLayerShapeStandAlone(*layer, false);
  // Both kinds of object are drawn by now, so this picture is the reference for everything below:
  // the merged store, the undo and the redo. The edit sequence is likewise taken before the merge,
  // which raises it by one.
  const auto shown = testsupport::pixelsOf(layer->image());
  const int sequence = layer->editSequence();

  KPShapeData::mergeShape(*layer);
  EXPECT_FALSE(layer->attributes().contains("shapeData"));
  EXPECT_EQ(layer->textData(), texts) << "the texts stay objects";
  EXPECT_EQ(layer->editSequence(), sequence + 1);
  const auto stored = testsupport::storedPixelsOf(*layer);
  ASSERT_EQ(stored.size(), shown.size());
  // Within what the JPEG colour file keeps of thin coloured strokes.
  EXPECT_TRUE(near(at(stored, 100, 50), at(shown, 100, 50), 40)) << "the shapes are stored";
  EXPECT_TRUE(near(at(stored, 100, 25), at(shown, 100, 25), 40));
  size_t textInStore = 0;
  size_t textShown = 0;
  for (int y = 70; y < kLayerHeight; ++y)
    for (int x = 0; x < kLayerWidth; ++x) {
      // Each comparison adds 0 or 1, so these are counts of pixels that differ from the plain
      // layer. The count in the shown image proves that the text was really drawn. Without it, a
      // text that never appeared would also leave the store clean.
      textShown += !near(at(shown, x, y), grey(x, y), 12);
      textInStore += !near(at(stored, x, y), grey(x, y), 12);
    }
  EXPECT_GT(textShown, 20u);
  EXPECT_LT(textInStore, 5u) << "the texts are not in the stored pixels";

  const auto step = std::dynamic_pointer_cast<KPActionImageEditFilter>(history()->currentAction());
  ASSERT_TRUE(step);
  EXPECT_EQ(step->actionName(), "Merge Shape");
  // The step carries the shapes alone, so undoing it has only them to give back, and texts that
  // stayed objects are not part of it.
  EXPECT_EQ(*step->attributes(), Value::dictionary({{"shapeData", shapes}})) << "recorded without the texts";

  // Undo: the shapes are objects again over the old pixels, the texts stay.
  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(current()->shapeData(), shapes);
  EXPECT_EQ(current()->textData(), texts);
  EXPECT_TRUE(near(at(testsupport::pixelsOf(current()->image()), 100, 50), at(shown, 100, 50), 4));
  // Row 80 runs through the text's centre, so this sample would differ if undo dropped the text or
  // drew it twice.
  EXPECT_TRUE(near(at(testsupport::pixelsOf(current()->image()), 100, 80), at(shown, 100, 80), 4));

  // Redo: the shapes go, the texts are drawn over the merged pixels.
  ASSERT_TRUE(history()->redo());
  EXPECT_FALSE(current()->hasShape());
  EXPECT_EQ(current()->textData(), texts);
  size_t redone = 0;
  const auto afterRedo = testsupport::pixelsOf(current()->image());
  // The whole image is compared with the one from before the merge. The limit is a hundredth of
  // 20000 pixels, 200, which leaves room for stroke edges changed by the JPEG file but not for a
  // text or shape lost or doubled.
  for (size_t i = 0; i < shown.size(); ++i) redone += !near(afterRedo[i], shown[i], 40);
  EXPECT_LT(redone, shown.size() / 100) << "texts and shapes each shown once";
}

TEST_F(ShapeLayerTest, UndoingAnImageStepThatTookTheShapesDrawsThemAndRedoDropsThem) {
  const auto layer = addLayer();
  const Value shapes = Value::array({redLine()});
  layer->setShapeData(shapes);
  layer->serializeAttributes();
  KPShapeData::renderLayerShapeStandAlone(*layer, false);
  const Rgba lined = at(testsupport::pixelsOf(layer->image()), 100, 50);

  // As a filter apply records it: the whole attributes, shapes included.
  const Value before = layer->attributes();
  // The attributes are copied above before the shapes are cleared here, as the undo step needs the
  // list. Clearing comes before serialize, so the line drawn in the image is stored as plain
  // pixels and no longer listed.
  layer->setShapeData(std::nullopt);
  layer->setEditSequence(layer->editSequence() + 1);
  layer->serialize();
  layer->serializeAttributes();
  history()->addAction(std::make_shared<KPActionImageEditFilter>(*layer, before, layer->blendInfo(),
                                                                 layer->blendInfo(), "Step"));

  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(current()->shapeData(), shapes);
  EXPECT_TRUE(near(at(testsupport::pixelsOf(current()->image()), 100, 50), lined, 4)) << "drawn again";
  ASSERT_TRUE(history()->redo());
  EXPECT_FALSE(current()->hasShape()) << "not listed over pixels that hold it";
  // After the redo the line comes from the stored colour file, hence the wide tolerance. After the
  // undo it is drawn afresh, and 4 is enough.
  EXPECT_TRUE(near(at(testsupport::pixelsOf(current()->image()), 100, 50), lined, 40));
}
