// The layer operations of the editor state: what they change in the stack,
// what they write to the session folder, the action they record (and that
// undoing it brings the document back), and the placement computations.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/RasterCodec.h"
#include "support/EditorStateTest.h"
#include "support/GreyFilter.h"
#include "support/Placement.h"

namespace {

namespace fs = std::filesystem;
using Rgba = std::array<uint8_t, 4>;

// The fixture makes this the session folder for each test, and inSession() looks for the written
// files there.
constexpr const char* kSession = "7A1B0C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D";

using testsupport::placed;

// Runs the callback for each coordinate, copies its four bytes into a CPU image and makes the
// texture from that image in one go. Rows count downwards, so y >= 4 in an 8 px image is the lower
// half.
std::shared_ptr<KPMetalImage> painted(int width, int height, const std::function<Rgba(int, int)>& pixel) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      std::copy(p.begin(), p.end(), pixels.getPixelY(x, y));
    }
  return KPMetalImage::createWithImage(pixels);
}

std::shared_ptr<KPMetalImage> filled(int width, int height, Rgba colour) {
  return painted(width, height, [=](int, int) { return colour; });
}

// Copies the four channel bytes out while the local representation is still held, because the
// pointer belongs to it and must not outlive this call.
Rgba pixelAt(const std::shared_ptr<KPMetalImage>& image, int x, int y) {
  const auto cpu = image->getPixelRepresentation();
  const uint8_t* p = cpu->getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Scale and offset get a tolerance because they come out of divisions and, in one test, a cast to
// float. Angle and opacity are compared as floats, the blend mode exactly. All seven values are
// checked, so a test also notices a field the operation should have left alone.
void expectPlacement(const oZBlendInfo& actual, const oZBlendInfo& expected) {
  EXPECT_NEAR(actual.scale.width, expected.scale.width, 1e-6);
  EXPECT_NEAR(actual.scale.height, expected.scale.height, 1e-6);
  EXPECT_NEAR(actual.offset.x, expected.offset.x, 1e-6);
  EXPECT_NEAR(actual.offset.y, expected.offset.y, 1e-6);
  EXPECT_FLOAT_EQ(actual.angle, expected.angle);
  EXPECT_FLOAT_EQ(actual.alpha, expected.alpha);
  EXPECT_EQ(actual.blendMode, expected.blendMode);
}

class AppDataLayerOperationsTest : public EditorStateTest {
 protected:
  // The session folder is set before the editor state is fetched, so what the operations write
  // lands in the session. The assertion keeps a test body from running with a null stack or
  // history.
  void SetUp() override {
    EditorStateTest::SetUp();
    oZCommon::setSessionFolder(kSession);
    appData_ = oZAppData::getAppData();
    stack_ = appData_->getLayerStack();
    history_ = appData_->history();
    ASSERT_TRUE(stack_ && history_);
  }
  // The filter maker and the session folder are process-wide settings. They are cleared here so
  // that a filter installed by one test, or its folder, does not reach the next one.
  void TearDown() override {
    KPActiveFilter::setMaker(nullptr);
    oZCommon::setSessionFolder("");
    EditorStateTest::TearDown();
  }

  // A layer with its own ID and written files, on top and current.
  std::shared_ptr<KPLayer> addLayer(std::shared_ptr<KPMetalImage> image, const oZBlendInfo& info) {
    auto layer = KPLayer::initWithTexture(image);
    layer->setBlendInfo(info);
    // The index returned by the stack is made current, because the operations under test act on
    // the current layer. A test that needs a lower layer must set the index again afterwards.
    stack_->setCurrentLayerIndex(stack_->addLayer(layer));
    layer->serialize();
    return layer;
  }

  // The history keeps its first action applied, so tests that undo start
  // with one that changes nothing.
  void recordStartOfSession() { history_->addAction(std::make_shared<KPAction>()); }

  // Gives -1 while nothing is recorded, so a comparison fails with a readable value instead of
  // dereferencing null.
  int32_t currentActionType() const {
    return history_->currentAction() ? history_->currentAction()->actionType() : -1;
  }

  // Checks for existence and nothing more; the content of layer files is judged through the
  // layer's image instead.
  static bool inSession(const std::string& name) {
    return fs::exists(oZCommon::getLibraryPathForFileForSession(name, true));
  }

  std::shared_ptr<oZAppData> appData_;
  std::shared_ptr<KPLayerStack> stack_;
  std::shared_ptr<KPActionHistory> history_;
};

}  // namespace

TEST_F(AppDataLayerOperationsTest, DeleteLeavesTheOnlyLayerAndUndoesTheDeletion) {
  const auto bottom = addLayer(filled(8, 8, {255, 0, 0, 255}), placed(1, 1, 0, 0));
  appData_->deleteCurrentLayer();
  // A document must keep one layer, so the call is a no-op: no action and no stack file. These
  // checks have to come before the second half of the test, which does write the stack file.
  EXPECT_EQ(stack_->numberOfLayers(), 1);
  EXPECT_FALSE(history_->currentAction());
  EXPECT_FALSE(inSession(KPLayerStack::kStackFileName));

  recordStartOfSession();
  const auto top = addLayer(filled(4, 8, {0, 0, 255, 255}), placed(0.5, 1, 0.5, 0, 0.5f));
  appData_->deleteCurrentLayer();
  ASSERT_EQ(stack_->numberOfLayers(), 1);
  // The survivor must be the very same object, not an equal copy.
  EXPECT_EQ(stack_->layerAtIndex(0), bottom);
  EXPECT_EQ(currentActionType(), KPAction::kDeleteLayer);
  EXPECT_TRUE(inSession(KPLayerStack::kStackFileName));

  ASSERT_TRUE(history_->undo());
  ASSERT_EQ(stack_->numberOfLayers(), 2);
  // The restored layer is compared by ID and placement rather than by pointer, so undo may bring
  // back a different object as long as it stands for the same layer.
  EXPECT_EQ(stack_->layerAtIndex(1)->layerID(), top->layerID());
  expectPlacement(stack_->layerAtIndex(1)->blendInfo(), placed(0.5, 1, 0.5, 0, 0.5f));
}

// The merged layer is written as its first version, made current, and the
// merge is undone back to the pair.
TEST_F(AppDataLayerOperationsTest, MergeDownWritesTheMergedLayerAndRecordsTheMerge) {
  recordStartOfSession();
  const auto bottom = addLayer(filled(8, 8, {255, 0, 0, 255}), placed(1, 1, 0, 0));
  // Half the canvas width with an offset of 0.5 puts the blue layer over columns 0 to 3. Column 1
  // therefore shows the blend and column 6 the untouched bottom layer.
  const auto top = addLayer(filled(4, 8, {0, 0, 255, 255}), placed(0.5, 1, 0.5, 0, 1, 1));
  appData_->mergeDownLayer();

  ASSERT_EQ(stack_->numberOfLayers(), 1);
  const auto merged = stack_->layerAtIndex(0);
  EXPECT_EQ(stack_->currentLayerIndex(), 0);
  EXPECT_EQ(pixelAt(merged->image(), 1, 4), (Rgba{0, 0, 0, 255}));  // blue multiplied on red
  EXPECT_EQ(pixelAt(merged->image(), 6, 4), (Rgba{255, 0, 0, 255}));
  // Image and mask both have to exist under version 0, the number a new layer starts with.
  EXPECT_TRUE(inSession(merged->imageFileName(0)));
  EXPECT_TRUE(inSession(merged->maskFileName(0)));
  EXPECT_EQ(currentActionType(), KPAction::kMergeLayer);
  EXPECT_TRUE(inSession(KPLayerStack::kStackFileName));

  ASSERT_TRUE(history_->undo());
  ASSERT_EQ(stack_->numberOfLayers(), 2);
  // Order matters as much as presence here: the bottom layer must return to index 0 and the top
  // one to index 1.
  EXPECT_EQ(stack_->layerAtIndex(0)->layerID(), bottom->layerID());
  EXPECT_EQ(stack_->layerAtIndex(1)->layerID(), top->layerID());
}

TEST_F(AppDataLayerOperationsTest, MergeDownOfTheBottomLayerDoesNothing) {
  addLayer(filled(8, 8, {255, 0, 0, 255}), placed(1, 1, 0, 0));
  addLayer(filled(8, 8, {0, 0, 255, 255}), placed(1, 1, 0, 0));
  // addLayer() left the upper layer current, so the lower one is chosen by hand; it has nothing
  // beneath it to merge into.
  stack_->setCurrentLayerIndex(0);
  appData_->mergeDownLayer();
  EXPECT_EQ(stack_->numberOfLayers(), 2);
  // No starting action was recorded in this test, so a null current action proves that the call
  // added none.
  EXPECT_FALSE(history_->currentAction());
}

TEST_F(AppDataLayerOperationsTest, DuplicateMakesTheWrittenCopyCurrent) {
  const auto source = addLayer(filled(8, 8, {255, 0, 0, 255}), placed(1, 1, 0, 0));
  addLayer(filled(8, 8, {0, 0, 255, 255}), placed(1, 1, 0, 0));
  // The source is the lower of two layers, which tells the two possible places for a copy apart:
  // index 1 is directly above the source, index 2 would be the top of the stack.
  stack_->setCurrentLayerIndex(0);
  appData_->duplicateCurrentLayer();

  ASSERT_EQ(stack_->numberOfLayers(), 3);
  EXPECT_EQ(stack_->currentLayerIndex(), 1);
  const auto copy = stack_->layerAtIndex(1);
  // The copy needs its own ID, or its files would share names with those of the source.
  EXPECT_NE(copy->layerID(), source->layerID());
  EXPECT_TRUE(inSession(copy->imageFileName(0)));
  EXPECT_EQ(currentActionType(), KPAction::kDuplicateLayer);
  EXPECT_TRUE(inSession(KPLayerStack::kStackFileName));
}

// A layer sticking out of the canvas becomes a canvas-sized layer that looks
// the same (its opacity kept once, in the placement), as its next version;
// undo brings back the old image and placement.
TEST_F(AppDataLayerOperationsTest, ScaleToBaseRedrawsTheLayerAtTheCanvasSize) {
  recordStartOfSession();
  addLayer(filled(8, 4, {0, 0, 0, 255}), placed(1, 1, 0, 0));
  // 8 px wide from canvas x = -4: its left half (red) is off the canvas.
  const auto layer = addLayer(painted(8, 4,
                                      [](int x, int) {
                                        // The two colours show which part survives. Offset 0.5
                                        // counts from the right edge, so the layer spans canvas
                                        // columns -4 to 3 and its green half lands on columns 0 to
                                        // 3.
                                        return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
                                      }),
                              placed(1, 1, 0.5, 0, 0.5f, 2));
  appData_->scaleCurrentImageToBaseSize();

  // The layer measured 8 x 4 before the call too, so the size alone proves little; the placement
  // and the pixels below show that it was redrawn.
  EXPECT_EQ(layer->image()->size(), (plat::Size{8, 4}));
  expectPlacement(layer->blendInfo(), placed(1, 1, 0, 0, 0.5f, 2));
  // Canvas column 1 is source column 5, hence green. Its alpha is still 255 although the layer has
  // opacity 0.5: drawing the opacity into the pixels as well would apply it twice.
  EXPECT_EQ(pixelAt(layer->image(), 1, 2), (Rgba{0, 255, 0, 255}));
  // Columns 4 to 7 were not covered by the layer, so they must be transparent.
  EXPECT_EQ(pixelAt(layer->image(), 6, 2)[3], 0);
  // The new pixels are version 1 and get their own files, which leaves version 0 for undo to go
  // back to.
  EXPECT_EQ(layer->editSequence(), 1);
  EXPECT_TRUE(inSession(layer->imageFileName(1)));
  EXPECT_TRUE(inSession(layer->maskFileName(1)));
  ASSERT_EQ(currentActionType(), KPAction::kImageEditFilter);
  EXPECT_EQ(history_->currentAction()->actionName(), "Scale To Base");

  ASSERT_TRUE(history_->undo());
  EXPECT_EQ(layer->editSequence(), 0);
  expectPlacement(layer->blendInfo(), placed(1, 1, 0.5, 0, 0.5f, 2));
  EXPECT_EQ(layer->image()->size(), (plat::Size{8, 4}));
}

// With live filters on, the saved filter goes into the new pixels; either
// way it is reset afterwards, and undo gives the attributes back.
TEST_F(AppDataLayerOperationsTest, ScaleToBaseTakesTheSavedFilterIntoThePixels) {
  testsupport::GreyFilter::install();
  // Each pass adds a fresh layer and makes it current, so the second pass does not start from the
  // pixels or attributes of the first.
  for (bool live : {false, true}) {
    SCOPED_TRACE(live);
    appData_->setEnableActiveFilter(live);
    const auto layer = addLayer(filled(8, 8, {200, 100, 40, 255}), placed(1, 1, 0, 0));
    layer->setAttributes(plat::Value::dictionary({{"on", true}}));
    appData_->scaleCurrentImageToBaseSize();

    const Rgba pixel = pixelAt(layer->image(), 4, 4);
    if (live) {
      // All channels turn into one grey value, so red and blue are compared with the same number;
      // 1.5 leaves room for rounding.
      EXPECT_NEAR(pixel[0], testsupport::GreyFilter::greyOf(200, 100, 40), 1.5);
      EXPECT_NEAR(pixel[2], testsupport::GreyFilter::greyOf(200, 100, 40), 1.5);
    } else {
      EXPECT_EQ(pixel, (Rgba{200, 100, 40, 255}));
    }
    // The key is still there after the reset, with the value false; a missing key would break this
    // line.
    EXPECT_FALSE(layer->attributes().find("on")->asBool());
    // Undo is not run here. The test looks at what it would restore: the action must carry the
    // attributes from before the reset, with the filter still on.
    const auto action = std::dynamic_pointer_cast<KPActionImageEditFilter>(history_->currentAction());
    ASSERT_TRUE(action && action->attributes());
    EXPECT_TRUE(action->attributes()->find("on")->asBool());
  }
}

// The mask steps of the layer go with its old pixels; another layer's stay.
TEST_F(AppDataLayerOperationsTest, NewPixelsResetTheMaskHistoryOfThatLayerOnly) {
  const auto layer = addLayer(filled(8, 8, {10, 20, 30, 255}), placed(1, 1, 0, 0));
  const fs::path startMask =
      oZCommon::getLibraryPathForFileForSession(oZMaskHistory::kStartMaskFileName, true);
  // The first ID belongs to no layer of this test, so the start mask must survive. The second is
  // the cropped layer itself, whose mask steps no longer fit the new pixels.
  for (int32_t editing : {layer->layerID() + 100, layer->layerID()}) {
    ASSERT_TRUE(plat::AtomicFile::write(startMask, std::string_view{"mask"}));
    appData_->maskHistory()->setEditingMaskLayerID(editing);
    // The crop serves here as one way to give the layer new pixels. The layer is opaque
    // throughout, so the reset does not depend on anything being cut off.
    appData_->cropCurrentLayerToMask();
    EXPECT_EQ(fs::exists(startMask), editing != layer->layerID());
  }
}

// The layer is cut to its visible pixels and stays where it was. The
// visible bounds are measured in steps of 1 / (side - 1): columns 2..5 of 8
// are 2/7 to 5/7 of the image.
TEST_F(AppDataLayerOperationsTest, AutoCropCutsToTheVisiblePixels) {
  addLayer(filled(8, 8, {0, 0, 0, 255}), placed(1, 1, 0, 0));
  const auto layer =
      addLayer(painted(8, 8,
                       [](int x, int y) {
                         return (x >= 2 && x < 6 && y >= 4) ? Rgba{0, 200, 0, 255} : Rgba{0, 0, 0, 0};
                       }),
               placed(1, 1, 0, 0, 0.8f, 1));
  appData_->cropCurrentLayerToMask();

  // The bounds span 5/7 - 2/7 = 3/7 in width, and 3/7 of 8 px is 3.43, which gives 3 whole pixels.
  // Rows 4 to 7 run from 4/7 to 1, again 3/7.
  EXPECT_EQ(layer->image()->size(), (plat::Size{3, 3}));
  // Offsets count from the right and bottom edges: 1 - 5/7 = 2/7 remains on the right and nothing
  // below. The scale stays at the exact 3/7 and is not rounded to the pixel size.
  expectPlacement(layer->blendInfo(), placed(3.0 / 7, 3.0 / 7, 2.0 / 7, 0, 0.8f, 1));
  EXPECT_EQ(pixelAt(layer->image(), 1, 1), (Rgba{0, 200, 0, 255}));
  ASSERT_EQ(currentActionType(), KPAction::kImageEditFilter);
  EXPECT_EQ(history_->currentAction()->actionName(), "Auto Crop");
}

TEST_F(AppDataLayerOperationsTest, FittingAnImageIntoTheCanvas) {
  oZBlendInfo info = placed(0.3, 0.4, 0.1, 0.2, 0.6f, 5);
  info.angle = 0.7f;
  // While the stack is empty the canvas is the image itself: nothing to fit.
  appData_->computeInitialBlendInfoForSizeBlendInfoWithBaseSize({4000, 3000}, info, {1000, 1000});
  // The odd scale and offset passed in are replaced by the full canvas, while angle, opacity and
  // blend mode come through unchanged.
  oZBlendInfo whole = placed(1, 1, 0, 0, 0.6f, 5);
  whole.angle = 0.7f;
  expectPlacement(info, whole);

  // One layer is enough to make the stack non-empty, and from here on the base size counts.
  addLayer(filled(4, 4, {0, 0, 0, 255}), placed(1, 1, 0, 0));
  struct Case {
    plat::Size image;
    oZBlendInfo expected;
  };
  // An image of 4000 x 3000 fills the width of the square canvas and 750 of its 1000 rows: height
  // 0.75, and the remaining 0.25 split into 0.125 above and below. The upright image is the same
  // with the axes swapped.
  for (const Case& c : {Case{{4000, 3000}, placed(1, 0.75, 0, 0.125, 0.6f, 5)},
                        Case{{3000, 4000}, placed(0.75, 1, 0.125, 0, 0.6f, 5)}}) {
    oZBlendInfo fitted = whole;
    // The result comes back twice, through the argument and as the return value, and both must
    // agree. The expected placements are built without the 0.7 turn, so a real fit also drops the
    // angle.
    const oZBlendInfo returned =
        appData_->computeInitialBlendInfoForSizeBlendInfoWithBaseSize(c.image, fitted, {1000, 1000});
    expectPlacement(fitted, c.expected);
    expectPlacement(returned, c.expected);
  }
  oZBlendInfo same = whole;
  // A square image on a square canvas has equal proportions, so the full-canvas placement is
  // already right and is left alone.
  appData_->computeInitialBlendInfoForSizeBlendInfoWithBaseSize({2000, 2000}, same, {1000, 1000});
  expectPlacement(same, whole);  // the angle is kept too
}

TEST_F(AppDataLayerOperationsTest, RefittingAfterACanvasChange) {
  const oZBlendInfo kept = placed(0.5, 0.5, 0.1, 0.1);
  EXPECT_FALSE(appData_->recomputeBlendInfo({0, 0})) << "no base layer";
  const auto square = addLayer(filled(4, 4, {0, 0, 0, 255}), kept);
  // The base size is set by hand, because the 4 x 4 layer would not give the proportions this test
  // needs.
  stack_->updateBaseSize({1010, 760});

  EXPECT_FALSE(appData_->recomputeBlendInfo({1010, 760}));
  // The ratios differ by about 0.0044 and count as equal, so a canvas that was merely rounded
  // differently does not disturb the placement.
  EXPECT_FALSE(appData_->recomputeBlendInfo({1000, 750}));  // 1.3333 against 1.3289
  expectPlacement(square->blendInfo(), kept);

  // The same empty size was refused above for lack of a base layer. With one present it matches no
  // proportions and forces the refit.
  EXPECT_TRUE(appData_->recomputeBlendInfo({0, 0}));
  const float width = static_cast<float>(760.0 * 1.0 / 1010.0);
  // The square fills the height of 760, so its width is 760 / 1010 = 0.752 of the canvas. The 250
  // px left over are halved: 125 / 1010 = 0.124.
  expectPlacement(square->blendInfo(), placed(width, 1, (1010 - 760) * 0.5 / 1010, 0));
}

TEST_F(AppDataLayerOperationsTest, CroppedPlacementKeepsTheCropInPlace) {
  const oZBlendInfo unchanged = placed(0.4, 0.6, 0.1, 0.2);
  EXPECT_EQ(appData_->computeCroppedBlendInfoForCropRectWithInitialBlendInfo({0.1, 0.1, 0.5, 0.5}, unchanged)
                .scale.width,
            0.4)
      << "an empty stack leaves the placement";

  addLayer(filled(4, 4, {0, 0, 0, 255}), placed(1, 1, 0, 0));
  // A canvas that is not square exposes mixed-up axes, and it makes a turn in pixels differ from a
  // turn in fractions.
  stack_->updateBaseSize({200, 100});
  expectPlacement(appData_->computeCroppedBlendInfoForCropRectWithInitialBlendInfo({0.25, 0.25, 0.5, 0.5},
                                                                                   placed(1, 1, 0, 0)),
                  placed(0.5, 0.5, 0.25, 0.25));

  // Rotated: the new placement's centre is the crop's centre turned with the
  // layer about the layer's centre.
  oZBlendInfo turned = placed(0.5, 0.8, 0.2, 0.1, 0.7f, 3);
  turned.angle = 0.6f;
  const plat::Rect crop{0.1, 0.3, 0.4, 0.5};
  const oZBlendInfo cropped = appData_->computeCroppedBlendInfoForCropRectWithInitialBlendInfo(crop, turned);
  // Turns a placement into its centre in canvas pixels. Offsets count from the right and bottom
  // edges, hence the subtractions: for the turned layer 200 - 40 - 50 = 110 and 100 - 10 - 40 =
  // 50.
  const auto centreOf = [](const oZBlendInfo& b) {
    return plat::Point{200 - 200 * b.offset.x - 200 * b.scale.width / 2,
                       100 - 100 * b.offset.y - 100 * b.scale.height / 2};
  };
  const plat::Point layerCentre = centreOf(turned);
  // Left and top edge of the layer before the turn: 110 - 50 = 60 and 50 - 40 = 10.
  const double left = layerCentre.x - 100 * turned.scale.width;
  const double top = layerCentre.y - 50 * turned.scale.height;
  // The crop is given in fractions of the layer, from its top left. Its centre is at 0.3 and 0.55
  // of a layer of 100 x 80 px, which is 60 + 30 = 90 and 10 + 44 = 54.
  const plat::Point cropCentre{left + (0.1 + 0.2) * 200 * turned.scale.width,
                               top + (0.3 + 0.25) * 100 * turned.scale.height};
  const plat::Point expected =
      oZUtility::rotatePointWithMidPointWithAngle(cropCentre, layerCentre, turned.angle);
  EXPECT_NEAR(centreOf(cropped).x, expected.x, 1e-3);
  EXPECT_NEAR(centreOf(cropped).y, expected.y, 1e-3);
  // The crop's share is multiplied by the layer's scale: 0.2 wide and 0.4 high. The turn does not
  // change the size.
  EXPECT_NEAR(cropped.scale.width, 0.4 * 0.5, 1e-9);
  EXPECT_NEAR(cropped.scale.height, 0.5 * 0.8, 1e-9);
  EXPECT_FLOAT_EQ(cropped.angle, 0.6f);
  EXPECT_FLOAT_EQ(cropped.alpha, 0.7f);
  EXPECT_EQ(cropped.blendMode, 3);
}

// The session preview is the document flattened by the stack, fitted into
// its longer side.
TEST_F(AppDataLayerOperationsTest, ProjectSnapshotIsTheFittedFlatten) {
  addLayer(filled(8, 2, {255, 0, 0, 255}), placed(1, 1, 0, 0));
  // Proportions of 4:1 make the fitted height a quarter of the side, so a preview stretched to a
  // square would fail.
  stack_->updateBaseSize({1024, 256});
  appData_->saveProjectSnapshotImageSync();
  const auto bytes = plat::FileUtils::readFile(
      oZCommon::getLibraryPathForFileForSession(oZAppData::kProjectSnapshotFileName, false));
  ASSERT_TRUE(bytes);
  const auto picture = plat::imageio::RasterCodec::decode(*bytes, plat::imageio::ImageFormat::Jpeg);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), oZAppData::kProjectSnapshotSide);
  EXPECT_EQ(picture->pixelHeight(), oZAppData::kProjectSnapshotSide / 4);
  // Byte offset of row 64, column 256 in a picture of 512 x 128 with four bytes per pixel, far
  // from any edge.
  const uint8_t* middle = picture->pixels().data() + (size_t(64) * 512 + 256) * 4;
  // JPEG is lossy, so the red is checked with limits instead of exact values.
  EXPECT_GT(middle[0], 240);
  EXPECT_LT(middle[1], 15);
}
