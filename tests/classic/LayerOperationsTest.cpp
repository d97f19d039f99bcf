// The operations of the layer-info menu on a three-layer session: what each
// does to the stack, the session folder and the history, its refusals, and
// replacing an image with and without keeping the layer's mask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerPanelFixture.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/layers/KPLayerOperationDelegate.h"
#include "classic/layers/KPLayerOperations.h"
#include "classic/layers/oZLayerInfoViewController.h"
#include "core/oZImage8Bit.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/ui/AlertController.h"
#include "uikit/oZAppCoverView.h"

using layertest::Rgba;
using plat::Rect;

namespace {

// Builds an opaque or translucent test picture by writing the four colour bytes at every fourth
// offset, so it relies on four bytes per pixel.
plat::graphics::Image solidPicture(int width, int height, Rgba colour) {
  plat::graphics::Image image(width, height);
  auto bytes = image.mutablePixels();
  for (size_t i = 0; i < bytes.size(); i += 4)
    std::copy(colour.begin(), colour.end(), bytes.begin() + long(i));
  return image;
}

}  // namespace

// Runs menu operations the way a user reaches them, through panel, row and info menu, and gives
// access to the screen's own operations object for calls that bypass the menu.
class LayerOperationsTest : public LayerPanelTest {
 protected:
  // Opens the info menu on stack index `index` and chooses `action`.
  void choose(int index, int action) {
    openPanelOnce();
    layers().setCurrentLayerIndex(index);
    // Tests change the stack directly, so the rows are refreshed before one is tapped. The list
    // runs top to bottom: with three layers, stack index 2 is row 0.
    panel()->updateStack();
    tapRow(index);
    const auto menu = panel()->infoViewController();
    // A failed assertion in a helper leaves only the helper; the calling test carries on.
    ASSERT_TRUE(menu);
    // The row is looked up by its action, so the tests do not depend on the order of the menu.
    for (int row = 0; row < menu->numberOfOptions(); ++row) {
      if (menu->actionAtRow(row) != action) continue;
      menu->chooseRow(row);
      settle(0.6);
      // Leaves at once, because choosing a row closes the menu that the loop is reading.
      return;
    }
    FAIL() << "no row for action " << action << " on layer " << index;
  }
  // openPanel() taps a toggle button, so a second tap would close a panel that is already open.
  void openPanelOnce() {
    if (!panel()) openPanel();
  }
  std::shared_ptr<KPLayerOperations> operations() { return screen->layerOperations(); }
};

TEST_F(LayerOperationsTest, MenuOperationsChangeStackFilesAndHistoryAndUndo) {
  struct Case {
    const char* name;
    int index;
    int action;
    int layersAfter;
    int32_t actionType;
    const char* tool;
  };
  // An action type of -2 is a marker for the comparison below: the operation must leave an action
  // of a type other than the one current before it, without naming which.
  const std::vector<Case> cases{
      {"delete", 2, oZLayerInfoViewController::kDelete, 2, KPAction::kDeleteLayer, "Delete Layer"},
      {"merge", 2, oZLayerInfoViewController::kMergeDown, 2, KPAction::kMergeLayer, "Merge Layer"},
      {"duplicate", 1, oZLayerInfoViewController::kDuplicate, 4, KPAction::kDuplicateLayer,
       "Duplicate Layer"},
      {"auto crop", 2, oZLayerInfoViewController::kAutoCrop, 3, KPAction::kImageEditFilter,
       "Auto Crop Layer"},
      {"base size", 1, oZLayerInfoViewController::kBaseSize, 3, -2, "Scale Fit Layer"},
  };
  presentSession();
  // Each case expects to start from three layers, and the undo at the end of the previous one
  // provides them.
  for (const auto& c : cases) {
    const auto typeBefore = currentActionType();
    choose(c.index, c.action);
    EXPECT_EQ(layers().numberOfLayers(), c.layersAfter) << c.name;
    if (c.actionType == -2)
      EXPECT_NE(history()->currentAction()->actionType(), typeBefore) << c.name;
    else
      EXPECT_EQ(currentActionType(), c.actionType) << c.name;
    EXPECT_TRUE(layertest::inSession(KPLayerStack::kStackFileName)) << c.name;
    // The log is searched as a whole and grows during the test, which works because no two cases
    // share a tool name.
    EXPECT_NE(layertest::analyticsLog().find(c.tool), std::string::npos) << c.name;
    EXPECT_FALSE(panel()->infoViewController()) << c.name << ": the menu closes";
    EXPECT_FALSE(oZAppCoverView::isCovered()) << c.name;
    // An assertion rather than an expectation: if the undo failed, the following cases would run
    // on the wrong stack.
    ASSERT_TRUE(history()->undo()) << c.name;
    EXPECT_EQ(layers().numberOfLayers(), 3) << c.name;
    panel()->updateStack();
  }
}

TEST_F(LayerOperationsTest, ShowHideFlipsTheFlagWithoutHistory) {
  presentSession();
  const auto before = history()->currentAction();
  choose(1, oZLayerInfoViewController::kShowHide);
  EXPECT_TRUE(layers().layerAtIndex(1)->hidden());
  // Comparing the action object itself shows that nothing was recorded, not even an action of the
  // same type.
  EXPECT_EQ(history()->currentAction(), before);
  // Here cellForIndex() takes a list row, not a stack index; for the middle of three layers both
  // are 1 (3 - 1 - 1).
  EXPECT_EQ(panel()->layerList()->cellForIndex(1)->viewWithTag(2000)->alpha(), 1);
  choose(1, oZLayerInfoViewController::kShowHide);
  EXPECT_FALSE(layers().layerAtIndex(1)->hidden());
}

TEST_F(LayerOperationsTest, DeletingTheOnlyLayerChangesNothingButReports) {
  presentSession();
  // The top layer goes first. Removing index 1 first would move the orange layer down to 1 and
  // leave no index 2.
  layers().removeLayer(2);
  layers().removeLayer(1);
  layers().setCurrentLayerIndex(0);
  const auto before = history()->currentAction();
  choose(0, oZLayerInfoViewController::kDelete);
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_EQ(history()->currentAction(), before);
  EXPECT_FALSE(panel()->infoViewController());
}

TEST_F(LayerOperationsTest, RefusalsAreToastsAndReportNothing) {
  presentSession();
  // Counts both notices, before and after a change, so a refusal that announced a change and then
  // gave up would show as well.
  struct Recorder : KPLayerOperationDelegate {
    void loLayerStackWillModify() override { ++reports; }
    void loLayerStackModified() override { ++reports; }
    int reports = 0;
  };
  const auto recorder = std::make_shared<Recorder>();
  // A separate operations object takes the recorder, which leaves the delegate of the screen's own
  // object in place.
  const auto ops = KPLayerOperations::create();
  ops->setDelegate(recorder);
  struct Case {
    int current;
    std::function<void()> run;
    const char* message;
  };
  // Layer 0 has nothing beneath it and already covers the canvas. Layers 0 and 1 are opaque to
  // their edges, so there is no transparent border to cut away.
  const std::vector<Case> cases{
      {0, [&] { ops->mergeDownLayer(0); }, "No layer below"},
      {0, [&] { ops->makeBaseSizeLayer(0); }, "Layer already fits image"},
      {0, [&] { ops->autoCropLayer(0); }, "Nothing to crop"},
      {1, [&] { ops->autoCropLayer(1); }, "Nothing to crop"},
  };
  for (const auto& c : cases) {
    layers().setCurrentLayerIndex(c.current);
    c.run();
    settle(0.3);
    EXPECT_EQ(toast(), c.message);
  }
  // At the layer limit (and beyond it) duplicating is refused.
  while (layers().numberOfLayers() < oZAppData::getAppData()->maxNumLayerSupported())
    addWrittenLayer(layertest::paintedImage(4, 4,
                                            [](int, int) {
                                              return Rgba{1, 2, 3, 255};
                                            }),
                    oZBlendInfoMakeDefault());
  ops->duplicateLayer(0);
  settle(0.3);
  EXPECT_EQ(toast(), "Maximum layers reached");
  // Covers the refusals above as a group; one notice from any of them would fail here.
  EXPECT_EQ(recorder->reports, 0);
  // A base-size refusal ignores opacity.
  layers().setCurrentLayerIndex(0);
  // Only the opacity differs from the default placement, so the layer still fits the image and is
  // refused as before.
  auto half = oZBlendInfoMakeDefault();
  half.alpha = 0.5F;
  layers().layerAtIndex(0)->setBlendInfo(half);
  ops->makeBaseSizeLayer(0);
  settle(0.3);
  EXPECT_EQ(toast(), "Layer already fits image");
}

TEST(LayerOperationsCrop, ImageCropIsClampedCoordinateByCoordinate) {
  struct Case {
    Rect in;
    Rect out;
  };
  // Position and size are limited to 0..1 one number at a time. In the first case -0.1 becomes 0
  // and 1.3 becomes 1, while 0.2 and 0.5 stay. The second case keeps x 0.5 with width 1, although
  // the sum of 1.5 passes the edge; cutting that off is not this function's part.
  for (const auto& c : {Case{{-0.1, 0.2, 1.3, 0.5}, {0, 0.2, 1, 0.5}}, Case{{0.5, 0, 1, 1}, {0.5, 0, 1, 1}},
                        Case{{0, 0, 1, 1}, {0, 0, 1, 1}}}) {
    EXPECT_EQ(KPLayerOperations::clampCropRect(c.in), c.out);
  }
}

TEST_F(LayerOperationsTest, ReplaceOfAnOpaqueLayerOpensThePickerWithoutAsking) {
  presentSession();
  layers().setCurrentLayerIndex(1);
  const auto ops = operations();
  // The green square is opaque, so there is no mask to ask about and no old image to keep; the
  // picker opens directly.
  EXPECT_FALSE(ops->currentLayerHasMask());
  ops->replaceLayer(1);
  settle(0.5);
  EXPECT_FALSE(ops->isShowingActivity());
  EXPECT_TRUE(ops->photoBrowserController());
  EXPECT_FALSE(ops->oldLayerImage());
  ops->photoBrowserCancelled();
  EXPECT_FALSE(ops->photoBrowserController());
}

TEST_F(LayerOperationsTest, ReplaceKeepingTheMaskStretchesTheOldAlphaAndUndoesInOneStep) {
  presentSession();
  auto layer = layers().getCurrentLayer();
  // Text and shapes are put on the layer first, so that the later checks can tell whether replace,
  // undo and redo carry them along.
  layer->setTextData(plat::Value::array({plat::Value::dictionary({{"text", "kept"}})}));
  layer->setShapeData(testsupport::oneShape());
  const auto placementBefore = layer->blendInfo();
  // Taken from the session files, since undo reads from there. Column 15 lies in the opaque right
  // half of the 20-pixel square.
  const Rgba stored = layertest::storedPixel(*layer, 15, 5);
  const auto ops = operations();
  ASSERT_TRUE(ops->currentLayerHasMask());
  ops->replaceLayer(2);
  settle(0.5);
  EXPECT_TRUE(ops->isShowingActivity());
  ASSERT_TRUE(driver->pressAlertAction("Keep the mask"));
  settle(0.5);
  EXPECT_FALSE(ops->isShowingActivity());
  // The old image is held from the answer until the picture arrives, because its alpha has to be
  // applied to the new one.
  ASSERT_TRUE(ops->oldLayerImage());

  // A wider picture: the old left-half transparency is stretched over it.
  ops->photoBrowserLoadImageWithCropRectFixedSize(solidPicture(40, 10, {200, 30, 30, 255}), {0, 0, 1, 1},
                                                  std::nullopt);
  // The cover is up as soon as the call returns, while the replacement itself is finished in later
  // frames.
  EXPECT_TRUE(oZAppCoverView::isCovered());
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  layer = layers().getCurrentLayer();
  EXPECT_EQ(layer->image()->size(), (plat::Size{40, 10}));
  // The old mask is transparent for columns 0 to 9 of 20. Stretched to 40 columns this becomes
  // roughly 0 to 19, so column 5 is clear and column 35 keeps the new colour at full alpha.
  EXPECT_EQ(layertest::pixelOf(layer->image(), 5, 5)[3], 0);
  EXPECT_EQ(layertest::pixelOf(layer->image(), 35, 5), (Rgba{200, 30, 30, 255}));
  EXPECT_EQ(layer->blendInfo().scale, placementBefore.scale);
  EXPECT_TRUE(layer->hasText()) << "a picked image keeps the text objects";
  EXPECT_TRUE(layer->hasShape()) << "and the shapes alike";
  EXPECT_EQ(currentActionType(), KPAction::kImageEditFilter);
  EXPECT_EQ(history()->currentAction()->actionName(), "Replace Image");

  ASSERT_TRUE(history()->undo());
  // The layer is fetched again after each undo or redo, so the checks look at what the stack holds
  // now and not at an object from before.
  layer = layers().getCurrentLayer();
  EXPECT_EQ(layer->image()->size(), (plat::Size{20, 20}));
  EXPECT_EQ(layertest::pixelOf(layer->image(), 15, 5), stored);
  EXPECT_TRUE(layer->hasText() && layer->hasShape());
  ASSERT_TRUE(history()->redo());
  layer = layers().getCurrentLayer();
  EXPECT_TRUE(layer->hasText() && layer->hasShape()) << "the redo keeps what the replace kept";
}

TEST_F(LayerOperationsTest, ReplaceItTakesTheNewAlphaAndACropReachingPastTheImageStopsAtItsEdge) {
  presentSession();
  const auto ops = operations();
  ops->replaceLayer(2);
  settle(0.5);
  ASSERT_TRUE(driver->pressAlertAction("Replace it"));
  settle(0.5);
  // Declining the mask means that no old image is kept, so the new picture's own alpha stands.
  EXPECT_FALSE(ops->oldLayerImage());
  ops->photoBrowserLoadImageWithCropRectFixedSize(solidPicture(40, 10, {10, 200, 30, 255}), {0.5, 0, 1, 1},
                                                  std::nullopt);
  settle(0.5);
  const auto layer = layers().getCurrentLayer();
  // The crop starts at column 20 of 40 and asks for the full width, up to 60. It stops at the
  // edge, leaving 20 columns by 10 rows.
  EXPECT_EQ(layer->image()->size(), (plat::Size{20, 10}));
  // Column 2 would be transparent had the old mask been applied, so an opaque pixel here shows
  // that it was dropped.
  EXPECT_EQ(layertest::pixelOf(layer->image(), 2, 5), (Rgba{10, 200, 30, 255}));
  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(layers().getCurrentLayer()->image()->size(), (plat::Size{20, 20}));
}

TEST_F(LayerOperationsTest, CancelledReplaceAndAnUnobtainableImageChangeNothing) {
  presentSession();
  const auto ops = operations();
  const auto before = history()->currentAction();
  const auto image = layers().getCurrentLayer()->image();
  ops->replaceLayer(2);
  settle(0.5);
  ASSERT_TRUE(driver->pressAlertAction("Cancel"));
  settle(0.3);
  EXPECT_FALSE(ops->isShowingActivity());
  EXPECT_FALSE(ops->photoBrowserController());

  // No mask library yet: item 0 cannot be read.
  ops->photoBrowserMaskAtIndex(0);
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_EQ(toast(), "Unable to load this image");
  // Compares the image pointer, so even an identical copy put in its place would fail.
  EXPECT_EQ(layers().getCurrentLayer()->image(), image);
  EXPECT_EQ(history()->currentAction(), before);
}

TEST_F(LayerOperationsTest, MaskLibraryItemBringsItsOwnMask) {
  presentSession();
  // Only item 3 exists in this library; other indexes give no item.
  KPLayerNeighbours::setMaskItemLoader([](int32_t index) -> std::optional<KPLayerNeighbours::MaskItem> {
    if (index != 3) return std::nullopt;
    // The mask is one row of two pixels, 0 on the left and 255 on the right, deliberately smaller
    // than the 8 by 4 picture so that it has to be stretched.
    auto mask = std::make_shared<oZImage8Bit>(plat::Size{2, 1}, 0);
    mask->setPixelXY(255, 1, 0);
    return KPLayerNeighbours::MaskItem{solidPicture(8, 4, {90, 90, 200, 255}), mask};
  });
  const auto ops = operations();
  ops->photoBrowserMaskAtIndex(3);
  settle(0.5);
  const auto layer = layers().getCurrentLayer();
  EXPECT_EQ(layer->image()->size(), (plat::Size{8, 4}));
  // The item's two mask pixels stretched over the picture's eight columns by
  // the core's resampling (column x reads mask position x / 4).
  std::vector<int> alphas;
  for (int x = 0; x < 8; ++x) alphas.push_back(layertest::pixelOf(layer->image(), x, 2)[3]);
  // Column 1 reads position 0.25, a quarter of the way from 0 to 255: 63.75, cut to 63. Columns 2
  // and 3 give 127.5 and 191.25, cut to 127 and 191. From column 4 on the position is 1 or beyond,
  // where the last mask pixel holds at 255.
  EXPECT_EQ(alphas, (std::vector<int>{0, 63, 127, 191, 255, 255, 255, 255}));
}
