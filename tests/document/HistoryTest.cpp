/*
 * Checks the undo history one kind of action at a time against a real layer stack and real session
 * files. A test makes a change on the stack itself, records the matching action, then calls undo()
 * and redo() and looks at layer order, placements, image colours, file names and the calls noted
 * by the recording context. Recording never performs the change, so each test must bring the stack
 * to the state after the action before or while it records it. The later tests reopen a session
 * from its files, including ones that are hidden, lost or unreadable.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "HistoryFixture.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionCropImage.h"
#include "document/KPActionDeleteLayer.h"
#include "document/KPActionDuplicateLayer.h"
#include "document/KPActionFilter.h"
#include "document/KPActionImageEdit.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPActionMergeLayer.h"
#include "document/KPActionMoveLayer.h"
#include "document/KPActionTextEdit.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "support/Reports.h"
#include "text/KPTextData.h"

namespace fs = std::filesystem;
using plat::Value;

namespace documenttest {
namespace {

class HistoryTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // Skipping in SetUp stops the test body from running at all.
    if (!gpuAvailable()) GTEST_SKIP() << "no GPU device";
  }

  // The IDs come bottom layer first, so expected lists in the tests read from the bottom up.
  std::vector<int32_t> stackIDs() const {
    std::vector<int32_t> ids;
    for (int i = 0; i < context->stack.numberOfLayers(); ++i)
      ids.push_back(context->stack.layerAtIndex(i)->layerID());
    return ids;
  }

  std::vector<int32_t> historyHeader() const {
    const auto bytes = historyBytes();
    std::vector<int32_t> header;
    // Reads up to four little-endian 32-bit numbers; bytes 1, 0, 0, 0 give 1. A file shorter than
    // 16 bytes yields fewer numbers, so a comparison fails instead of reading past the end.
    for (size_t i = 0; i + 4 <= std::min<size_t>(bytes.size(), 16); i += 4)
      header.push_back(int32_t(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24));
    return header;
  }

  KPLayerStack& stack() { return context->stack; }

  // Removes the layer at `index` and records the deletion; `refit` changes
  // the other layers' placements as the deletion does.
  void deleteLayer(const std::shared_ptr<KPLayer>& layer, int index,
                   const std::function<void()>& refit = {}) {
    // The two snapshots must enclose both the removal and the refit: the first still includes the
    // layer, the second has the others' new placements. Taken later or earlier, they would make
    // undo or redo restore the wrong ones.
    oZBlendInfoSnapShot before;
    before.takeSnapshot(stack());
    stack().removeLayer(index);
    if (refit) refit();
    oZBlendInfoSnapShot after;
    after.takeSnapshot(stack());
    history->addAction(std::make_shared<KPActionDeleteLayer>(*layer, index, before, after));
  }
};

const oZBlendInfo kWhole = oZBlendInfoMakeDefault();
// Differs from kWhole in placement as well as blend mode, so a test can tell which of the two a
// step put back.
const oZBlendInfo kQuarter{{0.5, 0.5}, {0.25, 0.25}, 0.0f, 0.8f, oZBlendModeMultiply};

TEST_F(HistoryTest, FirstActionStaysAndUndoRedoWalkTheLists) {
  const auto first = addLayer(kWhole);
  // The first action is applied but is not in the undo list, so undo has nothing to take and only
  // leaves a message.
  EXPECT_FALSE(history->undo());
  EXPECT_FALSE(history->redo());
  EXPECT_EQ(context->messages, (std::vector<std::string>{"Nothing to undo", "Nothing to redo"}));
  EXPECT_EQ(historyHeader(), (std::vector<int32_t>{1, 1, 0, 0}));

  const auto second = addLayer(kQuarter);
  // The last two header numbers follow the lists: 1, 0 after the second add, 0, 1 once it is
  // undone, and 1, 0 again after redo.
  EXPECT_EQ(historyHeader(), (std::vector<int32_t>{1, 1, 1, 0}));
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(context->messages.back(), "Undo : Layer add");
  EXPECT_EQ(stackIDs(), std::vector<int32_t>{first->layerID()});
  EXPECT_TRUE(history->undoList().empty());
  EXPECT_EQ(historyHeader(), (std::vector<int32_t>{1, 1, 0, 1}));

  ASSERT_TRUE(history->redo());
  EXPECT_EQ(context->messages.back(), "Redo : Layer add");
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{first->layerID(), second->layerID()}));
  EXPECT_EQ(stack().currentLayerIndex(), 1);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(1)->blendInfo(), kQuarter));
  // The layer left the stack during undo, so this colour shows that redo brought back its image
  // and not just its ID.
  EXPECT_TRUE(colourNear(colourOf(*stack().layerAtIndex(1)), versionColour(second->layerID(), 0)));
  EXPECT_EQ(historyHeader(), (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST_F(HistoryTest, PixelEditUndoReadsOlderVersionsAndANewEditKeepsReusedFiles) {
  addLayer(kWhole);
  const auto layer = addLayer(kWhole);
  for (int i = 0; i < 5; ++i) editLayerPixels(layer);  // sequence 5
  // The mask did not change after version 2: only the image files of 3..5 exist.
  for (int sequence : {3, 4, 5})
    fs::remove(sessionFile("layerMask_" + std::to_string(layer->layerID()) + "_" + std::to_string(sequence)));
  // The edited layer is at index 1; selecting 0 first makes visible whether a step changes the
  // selection.
  stack().setCurrentLayerIndex(0);

  ASSERT_TRUE(history->undo());
  EXPECT_EQ(layer->editSequence(), 4);
  EXPECT_TRUE(colourNear(colourOf(*layer), versionColour(layer->layerID(), 4)));
  // Reading looks back for the newest mask that exists: at sequence 4 the files for 4 and 3 are
  // gone, so version 2 is used.
  EXPECT_EQ(layer->getMaskPathForRead(), sessionFile("layerMask_" + std::to_string(layer->layerID()) + "_2"));
  EXPECT_EQ(stack().currentLayerIndex(), 1);  // undo makes the layer current
  stack().setCurrentLayerIndex(0);
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(layer->editSequence(), 5);
  EXPECT_EQ(stack().currentLayerIndex(), 0);  // redo does not
  EXPECT_TRUE(colourNear(colourOf(*layer), versionColour(layer->layerID(), 5)));

  // Undo, then a new edit under the same sequence: the disposal of the undone
  // edit must not take the files the new edit just wrote.
  ASSERT_TRUE(history->undo());
  // The layer stands at 4 after the undo, so this edit raises it to 5 again and writes the same
  // file names as the undone edit still in the redo list.
  editLayerPixels(layer, "Brush");
  EXPECT_EQ(layer->editSequence(), 5);
  EXPECT_TRUE(history->redoList().empty());
  EXPECT_TRUE(layer->hasImage());
  EXPECT_TRUE(layer->hasMask());
  const auto files = sessionFiles();
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& name) { return name.ends_with(".hidden"); }),
            0);
  // Going down and up once more loads version 5 again, which fails if its files were lost with the
  // old redo step.
  ASSERT_TRUE(history->undo());
  ASSERT_TRUE(history->redo());
  EXPECT_TRUE(colourNear(colourOf(*layer), versionColour(layer->layerID(), 5)));
}

TEST_F(HistoryTest, AFilterChangeAfterAnUndoneEditDeletesOnlyThatEditsPixels) {
  const auto layer = addLayer(kWhole);
  for (int i = 0; i < 5; ++i) editLayerPixels(layer);
  // Gives the layer an attributes file. Its name carries no sequence, so the file belongs to all
  // versions and must outlive the disposal of a single edit.
  layer->setAttributes(Value::dictionary({{"textData", Value::array({Value("t")})}}));
  ASSERT_TRUE(layer->serializeAttributes());
  ASSERT_TRUE(history->undo());
  // Recording drops the undone edit. A filter change writes no pixels, so nothing uses the version
  // 5 files any more, while version 4 is what the layer shows.
  history->addAction(
      std::make_shared<KPActionFilter>(*layer, std::nullopt, Value::dictionary({{"hue", 0.5}})));
  const std::string id = std::to_string(layer->layerID());
  EXPECT_FALSE(fs::exists(sessionFile("layerImage_" + id + "_5")));
  EXPECT_FALSE(fs::exists(sessionFile("layerMask_" + id + "_5")));
  EXPECT_TRUE(fs::exists(sessionFile("layerImage_" + id + "_4")));
  EXPECT_TRUE(fs::exists(sessionFile("layerAttributes_" + id)));
}

TEST_F(HistoryTest, RecordingFromInsideAnUndoIsIgnoredAndClassicEndsOnTheTopLayer) {
  addLayer(kWhole);
  const auto layer = addLayer(kWhole);
  addLayer(kWhole);
  editLayerPixels(layer);
  // The hook records while a step is in progress. If that were accepted, the marker would become
  // the current action and the redo list would be emptied.
  context->duringHook = [this] { history->addAction(std::make_shared<KPActionLoadVdl>()); };
  context->classic = true;
  stack().setCurrentLayerIndex(0);
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kAddLayer);
  EXPECT_EQ(history->redoList().size(), 1u);
  // The edited layer is at index 1, yet the classic mode ends on index 2, the top one, after undo
  // and after redo alike.
  EXPECT_EQ(stack().currentLayerIndex(), 2);
  stack().setCurrentLayerIndex(0);
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(stack().currentLayerIndex(), 2);
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kImageEdit);
  // Capture must be enabled again once the step is over, or later edits would go unrecorded.
  EXPECT_FALSE(history->disableCapture());
}

TEST_F(HistoryTest, PendingPlacementStepsAreOfferedForAnimation) {
  const auto layer = addLayer(kWhole);
  oZBlendInfo info;
  int32_t id = 0;
  // Only the session's first add has been recorded, so no placement step is pending.
  EXPECT_FALSE(history->isUndoStepBlendInfo(info, id));
  layer->setBlendInfo(kQuarter);
  history->addAction(std::make_shared<KPActionBlendInfo>(kWhole, kQuarter, *layer));
  // Placement and mode both differ between the two values, and the name goes by the mode.
  EXPECT_EQ(history->currentAction()->actionName(), "Blend Mode Multiply");
  ASSERT_TRUE(history->isUndoStepBlendInfo(info, id));
  EXPECT_EQ(id, layer->layerID());
  // An undo step offers the placement to go back to, here kWhole; after the undo, the redo step
  // offers kQuarter.
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(info, kWhole));
  EXPECT_FALSE(history->isRedoStepBlendInfo(info, id));
  ASSERT_TRUE(history->undo());
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(layer->blendInfo(), kWhole));
  EXPECT_TRUE(layer->shadowPositionModified());
  ASSERT_TRUE(history->isRedoStepBlendInfo(info, id));
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(info, kQuarter));
}

TEST_F(HistoryTest, DeleteUndoRestoresIndexPlacementsAndFiles) {
  const auto bottom = addLayer(kWhole);
  const auto middle = addLayer(kQuarter);
  const auto top = addLayer(kWhole);
  editLayerPixels(middle);
  // The deletion refits the others.
  deleteLayer(middle, 1, [this] { stack().layerAtIndex(1)->setBlendInfo(kQuarter); });

  ASSERT_TRUE(history->undo());
  // In the deletion above, the refit at index 1 hit the former top layer, which had moved down.
  // After undo that layer is at index 2 again and must have its old placement.
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{bottom->layerID(), middle->layerID(), top->layerID()}));
  EXPECT_EQ(stack().currentLayerIndex(), 1);
  // The one edit before the deletion left the layer at sequence 1, so the restored layer must
  // return at that version and not at 0.
  EXPECT_EQ(stack().layerAtIndex(1)->editSequence(), 1);
  EXPECT_TRUE(colourNear(colourOf(*stack().layerAtIndex(1)), versionColour(middle->layerID(), 1)));
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(2)->blendInfo(), kWhole));
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{bottom->layerID(), top->layerID()}));
  ASSERT_TRUE(history->undo());
  // A new action disposes of nothing that the restored layer needs.
  editLayerPixels(stack().layerAtIndex(0));
  EXPECT_TRUE(fs::exists(sessionFile("layerImage_" + std::to_string(middle->layerID()) + "_1")));
}

TEST_F(HistoryTest, DuplicateRedoPlacesTheCopyAboveItsSource) {
  addLayer(kWhole);
  const auto source = addLayer(kQuarter);
  addLayer(kWhole);
  // Index 1 has a layer above it and index 2 is the top, so the copy is placed once between layers
  // and once at the end.
  for (int sourceIndex : {1, 2}) {
    SCOPED_TRACE(sourceIndex);
    const auto from = stack().layerAtIndex(sourceIndex);
    const int copyIndex = stack().duplicateLayer(sourceIndex);
    const auto copy = stack().layerAtIndex(copyIndex);
    writeVersion(*copy);
    history->addAction(std::make_shared<KPActionDuplicateLayer>(from->layerID(), copy->layerID()));
    ASSERT_TRUE(history->undo());
    // An ID that the stack does not hold gives the index -1.
    EXPECT_EQ(stack().layerIndexForLayerID(copy->layerID()), -1);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(stack().layerIndexForLayerID(copy->layerID()), sourceIndex + 1);
    EXPECT_EQ(stack().currentLayerIndex(), sourceIndex + 1);
    EXPECT_TRUE(
        oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(sourceIndex + 1)->blendInfo(), from->blendInfo()));
    // Takes the copy out again, so the second round starts with the same three layers.
    history->undo();
  }
  (void)source;
}

TEST_F(HistoryTest, MergeUndoRestoresBothLayersInPlaceAndRedoTakesTheBottomOpacity) {
  std::vector<std::shared_ptr<KPLayer>> layers;
  for (int i = 0; i < 5; ++i) layers.push_back(addLayer(i == 2 ? kQuarter : kWhole));
  // Merge layer 3 into layer 2, as the editor does.
  oZImage pixels(8, 8);
  pixels.fillWithColor(oZRGBAColor{{1, 2, 3, 255}});
  const auto produced = KPLayer::initWithPixels(pixels);
  ASSERT_TRUE(produced);
  produced->setBlendInfo(kWhole);
  // Writes the colour that versionColour() gives for this ID at sequence 0, the value compared
  // after the redo.
  writeVersion(*produced);
  // Index 3 is removed before 2; the other way round, the upper layer would slip to 2 and the
  // second removal would need another index.
  stack().removeLayer(3);
  stack().removeLayer(2);
  stack().insertLayerAtIndex(produced, 2);
  history->addAction(std::make_shared<KPActionMergeLayer>(*layers[2], *layers[3], 3, *produced));

  ASSERT_TRUE(history->undo());
  std::vector<int32_t> ids;
  for (const auto& layer : layers) ids.push_back(layer->layerID());
  EXPECT_EQ(stackIDs(), ids);
  // Both source layers are back and the upper one, at index 3, is selected.
  EXPECT_EQ(stack().currentLayerIndex(), 3);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(2)->blendInfo(), kQuarter));

  ASSERT_TRUE(history->redo());
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{ids[0], ids[1], produced->layerID(), ids[4]}));
  // The produced layer was recorded with kWhole, but redo takes opacity and mode from the bottom
  // layer, kQuarter, while the position and scale stay those of the whole canvas.
  const oZBlendInfo redone = stack().layerAtIndex(2)->blendInfo();
  EXPECT_FLOAT_EQ(redone.alpha, kQuarter.alpha);
  EXPECT_EQ(redone.blendMode, kQuarter.blendMode);
  EXPECT_EQ(redone.scale.width, 1.0);
  EXPECT_EQ(redone.offset.x, 0.0);
  EXPECT_TRUE(colourNear(colourOf(*stack().layerAtIndex(2)), versionColour(produced->layerID(), 0)));
}

TEST_F(HistoryTest, MoveAndCropPutOrderSizesAndPlacementsBack) {
  const auto a = addLayer(kWhole);
  const auto b = addLayer(kQuarter);
  // Only b gets shadow parameters, so the checks further down can tell that a layer without a
  // shadow is not flagged.
  b->setShadowParams(std::make_shared<KPShadowParams>());
  oZBlendInfoSnapShot before;
  before.takeSnapshot(stack());
  stack().moveLayerFromTo(1, 0);
  oZBlendInfoSnapShot after;
  after.takeSnapshot(stack());
  history->addAction(std::make_shared<KPActionMoveLayer>(1, 0, before, after));
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{a->layerID(), b->layerID()}));
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(stackIDs(), (std::vector<int32_t>{b->layerID(), a->layerID()}));

  stack().updateBaseSize({3000, 2000});
  // The move's undo and redo may have set the flags; clearing them lets the later checks see the
  // crop's undo alone.
  a->setShadowPositionModified(false);
  b->setShadowPositionModified(false);
  oZBlendInfoSnapShot cropped;
  // The order is now b, a. The snapshot from the move has b as kQuarter and a as kWhole; the
  // cropped one swaps them, so a mix-up of the two would show.
  stack().layerAtIndex(0)->setBlendInfo(kWhole);
  stack().layerAtIndex(1)->setBlendInfo(kQuarter);
  cropped.takeSnapshot(stack());
  stack().updateBaseSize({812.7, 1500});
  history->addAction(
      std::make_shared<KPActionCropImage>(plat::Size{3000, 2000}, plat::Size{812.7, 1500}, after, cropped));
  // The fraction is cut off, not rounded: 812.7 becomes 812.
  EXPECT_EQ(stack().baseWidth(), 812);
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(stack().baseWidth(), 3000);
  EXPECT_EQ(stack().baseHeight(), 2000);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(0)->blendInfo(), kQuarter));
  EXPECT_TRUE(b->shadowPositionModified());
  EXPECT_FALSE(a->shadowPositionModified());
  // The count covers the whole test, so the move's steps caused no zoom reset.
  EXPECT_EQ(context->zoomResets, 1);
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(stack().baseWidth(), 812);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(stack().layerAtIndex(1)->blendInfo(), kQuarter));
  EXPECT_TRUE(fs::exists(sessionFile("stackInfo")));
}

// A stack changed behind the history's back makes its steps out of step:
// each one that cannot find its layer, or an index in the stack, says so
// instead of doing nothing in silence.
TEST_F(HistoryTest, StepsOutOfStepWithTheStackAreReported) {
  const auto a = addLayer(kWhole);
  const auto b = addLayer(kQuarter);
  oZBlendInfoSnapShot placements;
  placements.takeSnapshot(stack());
  // The stack is not moved here; the same snapshot on both sides makes the indexes the only thing
  // that matters in this step.
  history->addAction(std::make_shared<KPActionMoveLayer>(0, 1, placements, placements));
  history->addAction(std::make_shared<KPActionBlendInfo>(kWhole, kQuarter, *b));
  stack().removeLayer(1);

  testsupport::ExpectedReports reports;
  // Undo still returns true and moves on through the list, although the layer of this step is
  // gone.
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(reports.takeInvariant("KPActionBlendInfo::place"), 1);
  ASSERT_TRUE(history->undo());
  // Undoing the move needs index 1, but a single layer remains. The stack is left as it was.
  EXPECT_EQ(reports.takeInvariant("KPLayerStack::moveLayerFromTo"), 1);
  EXPECT_EQ(stackIDs(), std::vector<int32_t>{a->layerID()});
}

TEST_F(HistoryTest, AttributeAndItemActionsSwapDictionariesAndLists) {
  addLayer(kWhole);
  const auto layer = addLayer(kWhole);
  const Value items = Value::array({KPTextData::fromData(Value::dictionary({{"text", "Hi"}}))->getData()});
  layer->setTextData(items);
  history->addAction(std::make_shared<KPActionTextEdit>(*layer, std::nullopt, items));
  // Leaves only the calls made by the undo, which must bake the filter before it renders the text.
  context->calls.clear();
  ASSERT_TRUE(history->undo());
  EXPECT_FALSE(layer->hasText());
  EXPECT_EQ(context->calls, (std::vector<std::string>{"bake:" + std::to_string(layer->layerID()),
                                                      "text:" + std::to_string(layer->layerID())}));
  ASSERT_TRUE(history->redo());
  EXPECT_EQ(layer->textData(), items);

  // Absent dictionaries empty the layer's attributes.
  history->addAction(
      std::make_shared<KPActionFilter>(*layer, std::nullopt, Value::dictionary({{"hue", 0.5}})));
  ASSERT_TRUE(history->undo());
  // Text is stored in the attributes too, under textData, so a step without a dictionary clears
  // the text along with the filter.
  EXPECT_EQ(layer->attributes(), Value::dictionary());
  ASSERT_TRUE(history->redo());
  // The dictionary is replaced as a whole and not merged with what the layer had.
  EXPECT_EQ(layer->attributes(), Value::dictionary({{"hue", 0.5}}));

  // A pixel edit that merged the text: undo puts the text back, redo removes it.
  layer->setAttributes(Value::dictionary({{"textData", items}}));
  // Must be taken before the text is removed, since undo puts exactly this dictionary back.
  const Value before = layer->attributes();
  layer->setEditSequence(layer->editSequence() + 1);
  writeVersion(*layer);
  layer->setTextData(std::nullopt);
  history->addAction(std::make_shared<KPActionImageEditFilter>(*layer, before, kWhole, kWhole, "Merge Text"));
  ASSERT_TRUE(history->undo());
  EXPECT_EQ(layer->textData(), items);
  context->calls.clear();
  ASSERT_TRUE(history->redo());
  EXPECT_FALSE(layer->hasText());
  // Redo loads pixels that already contain the text, so the saved filter is reset and no text is
  // rendered.
  EXPECT_EQ(context->calls, std::vector<std::string>{"resetFilter:" + std::to_string(layer->layerID())});
}

TEST_F(HistoryTest, SessionOpenRestoresHiddenFilesAndMarksAnUnreadableHistory) {
  const auto layer = addLayer(kWhole);
  editLayerPixels(layer);
  ASSERT_TRUE(stack().serialize());
  // A crash between hiding and unhiding leaves the newest version hidden.
  const std::string image = "layerImage_" + std::to_string(layer->layerID()) + "_1";
  fs::rename(sessionFile(image), sessionFile(image + ".hidden"));

  auto reopened = std::make_shared<RecordingContext>();
  // Loading the stack gives the hidden file its name back, so it has to come before the layers'
  // images are read.
  ASSERT_TRUE(reopened->stack.deserialize());
  EXPECT_TRUE(fs::exists(sessionFile(image)));
  KPActionHistory opened(reopened);
  ASSERT_TRUE(opened.deserialize());
  EXPECT_EQ(opened.currentAction()->actionType(), KPAction::kImageEdit);
  // Two actions were recorded, but the first add does not count as undoable.
  EXPECT_EQ(opened.undoList().size(), 1u);

  // No history file: the opener records the marker, which cannot be undone.
  fs::remove(sessionFile(KPActionHistory::kFileName));
  KPActionHistory fresh(reopened);
  ASSERT_FALSE(fresh.deserialize());
  fresh.addAction(std::make_shared<KPActionLoadVdl>());
  // 16 bytes of header followed by 21 for the single marker action.
  EXPECT_EQ(historyBytes().size(), 16u + 21u);
  EXPECT_FALSE(fresh.undo());
  EXPECT_EQ(reopened->messages.back(), "Nothing to undo");
}

// The counter file lost, the IDs of the layers the stack no longer holds
// are still taken: their files wait for undo.
TEST_F(HistoryTest, ALayerAddedAfterTheCounterFileWasLostNeverTakesADeletedLayersFiles) {
  const auto bottom = addLayer(kWhole);
  const auto deleted = addLayer(kQuarter);
  editLayerPixels(deleted);
  deleteLayer(deleted, 1);
  ASSERT_TRUE(stack().serialize());
  std::ofstream(sessionFile(KPIDManager::kFileName), std::ios::trunc) << "not a property list";

  // The counter cannot be read, so used IDs have to be learned from the stack and the history that
  // are loaded next.
  ASSERT_FALSE(KPIDManager::getIDManager().deserialize());
  ASSERT_TRUE(stack().deserialize());
  history = std::make_unique<KPActionHistory>(context);
  // The stack now holds only the bottom layer; the deleted layer's ID is known only from the
  // recorded actions, so the history must be loaded before a layer is added.
  ASSERT_TRUE(history->deserialize());
  const auto added = addLayer(kWhole);
  EXPECT_NE(added->layerID(), deleted->layerID());
  // The first undo takes the added layer away, the second brings the deleted one back from its own
  // version 1 files.
  ASSERT_TRUE(history->undo());
  ASSERT_TRUE(history->undo());

  ASSERT_EQ(stackIDs(), (std::vector<int32_t>{bottom->layerID(), deleted->layerID()}));
  EXPECT_TRUE(colourNear(colourOf(*stack().layerAtIndex(1)), versionColour(deleted->layerID(), 1)));
}

}  // namespace
}  // namespace documenttest
