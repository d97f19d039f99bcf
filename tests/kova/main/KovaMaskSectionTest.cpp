// The Kova mask section: its editing bracket, the tools it makes and where
// their views go, the scales tools ask for, and undo and redo.

#include <string>
#include <vector>

#include "document/KPActionImageEditFilter.h"
#include "document/oZBlendInfo.h"
#include "kova/main/KovaMaskFixture.h"
#include "kova/panels/KPBottomPanelMask.h"
#include "kova/panels/KPSlidingStrip.h"
#include "masks/oZMaskBrush.h"
#include "maskscreens/KPMaskEditing.h"
#include "platform/ui/CollectionView.h"
#include "support/Placement.h"
#include "text/KPTextData.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// Gives -1 when there is no history or no current action, so a comparison with an expected type
// fails instead of dereferencing null.
int32_t lastActionType() {
  const auto history = oZAppData::getAppData()->history();
  return history && history->currentAction() ? history->currentAction()->actionType() : -1;
}

}  // namespace

class KovaMaskSectionTest : public KovaMaskFixture {};

// Checks the ratio as plain arithmetic, without a screen or a document.
TEST(KovaMaskScales, ThePixelRatioFollowsTargetBaseScaleZoomAndDisplay) {
  struct Row {
    const char* what;
    // Filled by position, matching the formula below: target size mW by mH, base size W by H,
    // scale sx and sy, the layer-alone flag, the retina flag (d is 2 when set), zoom z and V. In
    // the last row the flag matters: with the scale of 0.25 still applied, 300 / (0.25·150) would
    // give 8 instead of 2.
    KPMaskEditing::RatioInputs in;
    float ratio;
  };
  // mW·k / (d·sx·V·z), k = max(1, ((sx·W)/(sy·H)) / (mW/mH)).
  const Row rows[] = {
      // 400·1 / (1·1·200·1)
      {"target as wide as the base", {{400, 300}, {400, 300}, {1, 1}, false, false, 1, 200}, 2.0F},
      // 400·1 / (2·0.5·200·2)
      {"retina, half scale, zoomed twice", {{400, 300}, {400, 300}, {0.5, 0.5}, false, true, 2, 200}, 1.0F},
      // the layer is twice as wide on the canvas as the target's aspect: k = 2; 100·2 / (1·1·50·1)
      {"wider layer than target", {{100, 100}, {200, 100}, {1, 1}, false, false, 1, 50}, 4.0F},
      // only the layer: scale 1, base = target; 300 / (1·1·150·1)
      {"layer alone", {{300, 200}, {1000, 1000}, {0.25, 0.5}, true, false, 1, 150}, 2.0F},
  };
  for (const Row& row : rows)
    EXPECT_FLOAT_EQ(KPMaskEditing::fgPixelToScreenPixelRatio(row.in), row.ratio) << row.what;
}

// The offsets in the placement are fractions of the image's size, counted inwards from its right
// and bottom edges, so a larger offset moves the frame left and up.
TEST(KovaMaskScales, TheToolViewSitsOverTheLayerMeasuredFromTheRightAndBottomEdges) {
  struct Row {
    const char* what;
    oZBlendInfo place;
    bool viewOnly;
    plat::Rect frame;
  };
  // The origin is not zero and the sides differ, so a dropped origin or swapped axes would show in
  // the results.
  const plat::Rect image{10, 20, 200, 100};
  const Row rows[] = {
      {"identity", oZBlendInfoMakeDefault(), false, image},
      // x' = 10 + 200 − 0.5·200 − 0.25·200 = 60; y' = 20 + 100 − 0.5·100 − 0.1·100 = 60
      {"half size, offset", testsupport::placed(0.5, 0.5, 0.25, 0.1), false, {60, 60, 100, 50}},
      {"only the layer shown", testsupport::placed(0.5, 0.5, 0.25, 0.1), true, image},
  };
  for (const Row& row : rows) {
    const plat::Rect got = KPMaskEditing::toolViewFrame(image, row.place, row.viewOnly);
    EXPECT_DOUBLE_EQ(got.origin.x, row.frame.origin.x) << row.what;
    EXPECT_DOUBLE_EQ(got.origin.y, row.frame.origin.y) << row.what;
    EXPECT_DOUBLE_EQ(got.size.width, row.frame.size.width) << row.what;
    EXPECT_DOUBLE_EQ(got.size.height, row.frame.size.height) << row.what;
  }
}

TEST_F(KovaMaskSectionTest, OpeningBindsTheCurrentLayerAndClosingWithoutAStrokeRecordsNothing) {
  openTwoPhotos();
  const auto data = oZAppData::getAppData();
  // Taken before the section opens, so the comparison after closing covers the opening as well.
  const size_t actions = documentHistory()->undoList().size();
  toggleMask();
  ASSERT_TRUE(section());
  EXPECT_TRUE(data->maskTargetVaild());
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), currentLayer()->layerID());
  EXPECT_TRUE(maskHistory()->startMask());
  EXPECT_EQ(section()->lastUndoHead(), 0);
  EXPECT_EQ(section()->lastMaskToolIndex(), data->currentMaskToolIndex());
  EXPECT_TRUE(section()->currentMaskTool());
  EXPECT_FALSE(screen->scrollView()->enableSingleTouchPan()) << "one finger draws";

  toggleMask();
  EXPECT_FALSE(section()) << "the tool section is back";
  EXPECT_EQ(documentHistory()->undoList().size(), actions);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), oZMaskHistory::kNoLayer);
  EXPECT_FALSE(maskHistory()->startMask());
  EXPECT_FALSE(data->maskTargetVaild());
}

// Each end hook must finish its recording before it returns, which is why the checks after it come
// without a settle; the start hooks are given time to bind.
TEST_F(KovaMaskSectionTest, EveryEndOfEditingRecordsOneEditMaskAtOnceAndEveryStartBindsAgain) {
  openTwoPhotos();
  toggleMask();
  const auto shown = section();
  ASSERT_TRUE(shown);
  const auto layer = currentLayer();
  // Pairs a hook that ends editing with the one that resumes it. After each pair the section is
  // bound to the same layer again, so the rows can run in sequence.
  struct Row {
    const char* end;
    void (KPEditSection::*finish)();
    void (KPEditSection::*start)();
  };
  const Row rows[] = {
      {"layerStackWillModify", &KPEditSection::layerStackWillModify, &KPEditSection::layerStackModified},
      {"layerWillBeEdited", &KPEditSection::layerWillBeEdited, &KPEditSection::layerStackModified},
      {"projectWillUnload", &KPEditSection::projectWillUnload, &KPEditSection::photoBrowserCancelled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.end);
    // Each row needs a new stroke, because an end without one records nothing.
    erase();
    const size_t before = editMaskActions();
    // Read after the stroke and before the hook, so the increase of one belongs to the end of
    // editing alone.
    const int32_t sequence = layer->editSequence();
    ((*shown).*row.finish)();
    EXPECT_EQ(editMaskActions(), before + 1) << "recorded before the hook returns";
    EXPECT_EQ(lastActionType(), 6);
    EXPECT_EQ(layer->editSequence(), sequence + 1);
    EXPECT_TRUE(layer->getMaskPathForRead()) << "its mask is written";
    EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
    EXPECT_EQ(maskHistory()->editingMaskLayerID(), oZMaskHistory::kNoLayer);
    EXPECT_FALSE(shown->currentMaskTool());
    ((*shown).*row.start)();
    settle(0.2);
    EXPECT_EQ(maskHistory()->editingMaskLayerID(), layer->layerID());
    EXPECT_TRUE(shown->currentMaskTool());
  }

  // A change of the stack announced without an end keeps the visit's steps.
  erase();
  // The baseline for the rest of the test: leaving the layer brings the count to one above it, the
  // drop adds nothing, and the final close brings it to two above.
  const size_t before = editMaskActions();
  shown->layerStackModified();
  settle(0.2);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1);
  EXPECT_EQ(editMaskActions(), before);

  // Another layer made current: the one left gets its action first.
  layers().setCurrentLayerIndex(0);
  // The stroke kept by the previous step is still unrecorded, so moving to layer 0 must record it
  // first. The history then starts empty for the new layer.
  shown->layerStackModified();
  settle(0.2);
  EXPECT_EQ(editMaskActions(), before + 1);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), currentLayer()->layerID());
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);

  // Dropped without animation: nothing is recorded.
  erase();
  shown->deactivate();
  settle(0.2);
  EXPECT_EQ(editMaskActions(), before + 1);
  EXPECT_FALSE(oZAppData::getAppData()->maskTargetVaild());
  // No stroke follows this, so the action expected at the close below stems from the one made
  // before deactivate().
  shown->activate();
  settle(0.2);

  // Closed after a stroke: one action once the close has ended.
  toggleMask();
  EXPECT_EQ(editMaskActions(), before + 2);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
}

TEST_F(KovaMaskSectionTest, ATextLayerLeftForAnotherGetsItsTextDrawnOnceWithItsMaskKept) {
  openTwoPhotos();
  const auto upper = currentLayer();
  upper->setTextData(plat::Value::array({plat::Value::dictionary({{"text", "hello"}})}));
  // Copied before any editing, since the recorded action must carry the attributes from when the
  // layer still had its text.
  const plat::Value attributes = upper->attributes();
  std::vector<bool> drawn;
  // Stands in for the real text drawing: it only notes the flag of each call for the upper layer
  // and paints nothing.
  KPTextData::setLayerRenderer([&](KPLayer& layer, bool standAlone) {
    if (&layer == upper.get()) drawn.push_back(standAlone);
  });
  toggleMask();
  erase();
  const auto edited = alphaOf(upper->image());
  layers().setCurrentLayerIndex(0);
  section()->layerStackModified();
  settle(0.2);
  // The renderer captures locals of this test by reference, so it is removed before they go out of
  // scope.
  KPTextData::setLayerRenderer(nullptr);
  EXPECT_EQ(drawn, std::vector<bool>{true}) << "drawn once, from the stored colour";
  const auto action = std::dynamic_pointer_cast<KPActionImageEditFilter>(documentHistory()->currentAction());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionType(), 17);
  EXPECT_EQ(action->attributes(), std::optional<plat::Value>(attributes));
  EXPECT_FALSE(upper->hasText());
  EXPECT_EQ(alphaOf(upper->image()), edited) << "the edited mask survives the text";
}

TEST_F(KovaMaskSectionTest, UnknownIndexesGiveTheInvertedBrushAndAToolThatCannotRestoreTurnsRestoreOff) {
  openTwoPhotos();
  toggleMask();
  const auto data = oZAppData::getAppData();
  // Starts from the plain erase mode, so that a true isNegativeMask() afterwards can come only
  // from the brush's inversion.
  data->setMaskingStateNegative(false);
  section()->selectMaskTool(42);
  EXPECT_TRUE(std::dynamic_pointer_cast<oZMaskBrush>(section()->currentMaskTool()));
  EXPECT_TRUE(data->isNegativeMask()) << "the brush of an unknown index inverts the mode";

  int noRestore = -1;
  // Finds the first tool without restore support instead of naming an index, so the test survives
  // a reordering of the tools. The -1 left when there is none is caught by the assertion below.
  for (int index = 0; index < oZMaskTool::kNumberOfMaskTools && noRestore < 0; ++index)
    if (!KPMaskEditing::makeMaskTool(index)->supportsNegativeMasking()) noRestore = index;
  ASSERT_GE(noRestore, 0) << "some tool cannot restore";
  // Restore has to be on first, or the switch to off could not be seen.
  data->setMaskingStateNegative(true);
  section()->selectMaskTool(noRestore);
  settle(0.2);
  EXPECT_FALSE(data->maskingStateNegative());
  EXPECT_FALSE(data->isNegativeMask());
  const auto row = section()->maskPanel()->slidingStrip()->activeCollectionView();
  ASSERT_TRUE(row);
  // The selection is searched for the erase button, since the row may have other items selected.
  bool eraseSelected = false;
  for (const auto& path : row->indexPathsForSelectedItems())
    eraseSelected = eraseSelected || path.item == section()->maskPanel()->eraseButtonIndex();
  EXPECT_TRUE(eraseSelected) << "the panel shows erase again";
}

TEST_F(KovaMaskSectionTest, UndoAndRedoStepTheMaskHistoryInTheOrderTapped) {
  openTwoPhotos();
  toggleMask();
  section()->undo();
  drainSection();
  EXPECT_EQ(toastText(), "Nothing to undo");
  erase();
  erase();
  const auto afterTwo = alphaOf(currentLayer()->image());
  section()->redo();
  drainSection();
  EXPECT_EQ(toastText(), "Nothing to redo");

  // Taps queued while the history is busy run one after the other, in order.
  {
    // Holding the lock makes the three taps queue up. Its scope must end before drainSection(), so
    // that the queued steps can take their turn.
    const auto busy = maskHistory()->lock();
    section()->undo();
    section()->undo();
    section()->redo();
  }
  drainSection();
  // Two strokes go from 2 undoable steps to 1, to 0 and back to 1, leaving 1 to redo. Had the redo
  // run first it would have found nothing, and the counts would be 0 and 2.
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1);
  EXPECT_EQ(maskHistory()->numberOfRedo(), 1);
  section()->redo();
  drainSection();
  // The second redo brings both strokes back. Alpha values may differ by up to 2 levels, so the
  // restored mask need not match bit for bit.
  EXPECT_LE(maxDifference(alphaOf(currentLayer()->image()), afterTwo), 2);
  EXPECT_EQ(editMaskActions(), 0U) << "the document history is stepped only when editing ends";
}
