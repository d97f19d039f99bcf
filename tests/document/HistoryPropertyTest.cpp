/*
 * Drives a layer stack and its undo history through long random runs and compares the result with
 * a plain model after each step. The edit helpers change the stack, make the same change to a copy
 * of the current model state, and hand the action and the copy to record(), which moves both sides
 * forward together. undo() and redo() shift only a position in the list of states, so the model
 * shares no logic with the history it checks. Some helpers need at least two layers, which the
 * test loop checks before it calls them.
 */
#include <gtest/gtest.h>

#include <random>

#include "HistoryFixture.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionCropImage.h"
#include "document/KPActionDeleteLayer.h"
#include "document/KPActionDuplicateLayer.h"
#include "document/KPActionImageEdit.h"
#include "document/KPActionMergeLayer.h"
#include "document/KPActionMoveLayer.h"
#include "document/KPAddLayerAction.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"

namespace documenttest {
namespace {

// What the document should look like: per layer, bottom first, its ID, edit
// sequence, placement and the colour its image must show.
struct LayerModel {
  int32_t id = 0;
  int32_t sequence = 0;
  oZBlendInfo info;
  oZRGBAColor colour;
};
struct DocumentModel {
  std::vector<LayerModel> layers;
  // A width of 0 means no size has been noted, and expectStackMatchesModel() then skips the size
  // check.
  int64_t baseWidth = 0;
  int64_t baseHeight = 0;
};

// Random edits made the way the editor makes them (files first, then the
// action), with undo, redo and reopening of the session mixed in. After
// every step the stack must equal the reference state, which is kept as the
// list of states the applied actions led to.
class HistoryPropertyTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // A skip raised in SetUp keeps the test body from running, so no helper has to cope with a
    // missing device.
    if (!gpuAvailable()) GTEST_SKIP() << "no GPU device";
  }

  // Results lie in 0..count - 1, so count must be at least 1: a distribution whose upper bound is
  // below its lower one is undefined.
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
  double fraction() { return std::uniform_real_distribution<double>(0.1, 0.9)(random); }

  oZBlendInfo randomPlacement() {
    // Braced initialisers are evaluated left to right, so the random draws are consumed in a fixed
    // order for a given seed.
    return oZBlendInfo{{fraction(), fraction()},
                       {fraction() / 2, fraction() / 2},
                       float(fraction()),
                       float(fraction()),
                       pick(kBlendModeCount)};
  }

  oZRGBAColor nextColour() {
    // The three factors share no divisor with 240, so each channel repeats only after 240 calls.
    // The first call gives 53 + 8 = 61, 97 + 8 = 105 and 29 + 8 = 37; values stay within 8..247
    // and fit a byte.
    ++colourCounter;
    return oZRGBAColor{{uint8_t((colourCounter * 53) % 240 + 8), uint8_t((colourCounter * 97) % 240 + 8),
                        uint8_t((colourCounter * 29) % 240 + 8), 255}};
  }

  oZRGBAColor writeNewVersion(KPLayer& layer) {
    const oZRGBAColor colour = nextColour();
    oZImage pixels(8, 8);
    pixels.fillWithColor(colour);
    // The files are written for the ID and edit sequence the layer has now, so a caller that wants
    // a new version raises the sequence before calling this.
    layer.updateTexture(KPMetalImage::createWithImage(pixels));
    EXPECT_TRUE(layer.serialize());
    return colour;
  }

  KPLayerStack& stack() { return context->stack; }
  // The reference is valid only until record() changes the vector, which is why the edit helpers
  // copy it into a local state first.
  DocumentModel& model() { return states[position]; }

  void record(std::shared_ptr<KPAction> action, DocumentModel next) {
    history->addAction(std::move(action));
    stack().serialize();
    // A new edit drops the undone states, as the history drops its redo list. With 5 states and
    // position 2, the resize leaves 3, the push makes 4, and position becomes 3.
    states.resize(position + 1);
    states.push_back(std::move(next));
    ++position;
  }

  void addLayer() {
    DocumentModel next = model();
    oZImage pixels(8, 8);
    auto layer = KPLayer::initWithPixels(pixels);
    ASSERT_TRUE(layer);
    layer->setBlendInfo(randomPlacement());
    const oZRGBAColor colour = writeNewVersion(*layer);
    stack().setCurrentLayerIndex(stack().addLayer(layer));
    next.layers.push_back({layer->layerID(), 0, layer->blendInfo(), colour});
    record(std::make_shared<KPAddLayerAction>(*layer), std::move(next));
  }

  void deleteLayer() {
    const int index = pick(stack().numberOfLayers());
    const auto layer = stack().layerAtIndex(index);
    DocumentModel next = model();
    // Taken while the layer is still in the stack, so that undoing can give the other layers the
    // placements they had before the refit.
    oZBlendInfoSnapShot before;
    before.takeSnapshot(stack());
    stack().removeLayer(index);
    next.layers.erase(next.layers.begin() + index);
    // Drawn after the removal, so the stack must have held at least two layers for one to be left.
    const int refit = pick(stack().numberOfLayers());  // a deletion may refit the others
    stack().layerAtIndex(refit)->setBlendInfo(randomPlacement());
    next.layers[size_t(refit)].info = stack().layerAtIndex(refit)->blendInfo();
    oZBlendInfoSnapShot after;
    after.takeSnapshot(stack());
    record(std::make_shared<KPActionDeleteLayer>(*layer, index, before, after), std::move(next));
  }

  void duplicateLayer() {
    const int index = pick(stack().numberOfLayers());
    const auto source = stack().layerAtIndex(index);
    const auto copy = stack().layerAtIndex(stack().duplicateLayer(index));
    ASSERT_TRUE(copy);
    const oZRGBAColor colour = writeNewVersion(*copy);
    DocumentModel next = model();
    // The model expects the copy directly above its source and at sequence 0, whatever sequence
    // the source has reached.
    next.layers.insert(next.layers.begin() + index + 1, {copy->layerID(), 0, copy->blendInfo(), colour});
    record(std::make_shared<KPActionDuplicateLayer>(source->layerID(), copy->layerID()), std::move(next));
  }

  void mergeLayer() {
    // Gives 1..count - 1, so there is a layer below to merge into.
    const int top = 1 + pick(stack().numberOfLayers() - 1);
    const auto topLayer = stack().layerAtIndex(top);
    const auto bottomLayer = stack().layerAtIndex(top - 1);
    oZImage pixels(8, 8);
    auto produced = KPLayer::initWithPixels(pixels);
    ASSERT_TRUE(produced);
    // Whole canvas with the bottom's opacity and mode: what a redo rebuilds.
    oZBlendInfo info = oZBlendInfoMakeDefault();
    info.alpha = bottomLayer->blendInfo().alpha;
    info.blendMode = bottomLayer->blendInfo().blendMode;
    produced->setBlendInfo(info);
    const oZRGBAColor colour = writeNewVersion(*produced);
    // The upper layer goes first, so that top - 1 still names the lower one. The local pointers
    // keep both layers alive for the action made below.
    stack().removeLayer(top);
    stack().removeLayer(top - 1);
    stack().insertLayerAtIndex(produced, top - 1);
    DocumentModel next = model();
    // The end of the range is exclusive: with top = 2 entries 1 and 2 go, and the merged layer
    // takes entry 1.
    next.layers.erase(next.layers.begin() + top - 1, next.layers.begin() + top + 1);
    next.layers.insert(next.layers.begin() + top - 1, {produced->layerID(), 0, info, colour});
    record(std::make_shared<KPActionMergeLayer>(*bottomLayer, *topLayer, top, *produced), std::move(next));
  }

  void moveLayer() {
    const int count = stack().numberOfLayers();
    const int from = pick(count);
    // Never equals from: with 4 layers and from = 2 the draw of 0, 1 or 2 gives 3, 0 or 1. It
    // needs two layers, or pick() would get 0.
    const int to = (from + 1 + pick(count - 1)) % count;
    oZBlendInfoSnapShot before;
    before.takeSnapshot(stack());
    stack().moveLayerFromTo(from, to);
    stack().layerAtIndex(to)->setBlendInfo(randomPlacement());  // a refit of the moved layer
    oZBlendInfoSnapShot after;
    after.takeSnapshot(stack());
    DocumentModel next = model();
    LayerModel moved = next.layers[size_t(from)];
    next.layers.erase(next.layers.begin() + from);
    moved.info = stack().layerAtIndex(to)->blendInfo();
    next.layers.insert(next.layers.begin() + to, moved);
    record(std::make_shared<KPActionMoveLayer>(from, to, before, after), std::move(next));
  }

  void editPixels() {
    // Mostly the current layer, as in the editor: after an undo that is the
    // layer whose newer version files are about to be written again.
    const int index = pick(3) > 0 ? stack().currentLayerIndex() : pick(stack().numberOfLayers());
    const auto layer = stack().layerAtIndex(index);
    const oZBlendInfo before = layer->blendInfo();
    // Raised before the files are written, so the previous version's files stay for undo.
    layer->setEditSequence(layer->editSequence() + 1);
    layer->setBlendInfo(randomPlacement());
    const oZRGBAColor colour = writeNewVersion(*layer);
    DocumentModel next = model();
    next.layers[size_t(index)] = {layer->layerID(), layer->editSequence(), layer->blendInfo(), colour};
    record(std::make_shared<KPActionImageEdit>(*layer, before, layer->blendInfo()), std::move(next));
  }

  void changePlacement() {
    const int index = pick(stack().numberOfLayers());
    const auto layer = stack().layerAtIndex(index);
    const oZBlendInfo before = layer->blendInfo();
    layer->setBlendInfo(randomPlacement());
    DocumentModel next = model();
    next.layers[size_t(index)].info = layer->blendInfo();
    record(std::make_shared<KPActionBlendInfo>(before, layer->blendInfo(), *layer), std::move(next));
  }

  void cropCanvas() {
    oZBlendInfoSnapShot before;
    before.takeSnapshot(stack());
    const plat::Size oldSize{double(stack().baseWidth()), double(stack().baseHeight())};
    // The fractions make the size differ from the whole numbers the stack keeps; the model
    // therefore copies the stack's result instead of converting by itself.
    const plat::Size newSize{100 + pick(3000) + 0.5, 100 + pick(3000) + 0.25};
    stack().updateBaseSize(newSize);
    DocumentModel next = model();
    for (int i = 0; i < stack().numberOfLayers(); ++i) {
      stack().layerAtIndex(i)->setBlendInfo(randomPlacement());
      next.layers[size_t(i)].info = stack().layerAtIndex(i)->blendInfo();
    }
    next.baseWidth = stack().baseWidth();
    next.baseHeight = stack().baseHeight();
    oZBlendInfoSnapShot after;
    after.takeSnapshot(stack());
    record(std::make_shared<KPActionCropImage>(oldSize, newSize, before, after), std::move(next));
  }

  void undo() {
    // Position 0 is the state after the session's first action, where the history must refuse and
    // return false.
    const bool expected = position > 0;
    EXPECT_EQ(history->undo(), expected);
    if (expected) --position;
    stack().serialize();
  }

  void redo() {
    const bool expected = position + 1 < states.size();
    EXPECT_EQ(history->redo(), expected);
    if (expected) ++position;
    stack().serialize();
  }

  // Opens the session again from its files, as the sessions screen does.
  void reopen() {
    auto reopened = std::make_shared<RecordingContext>();
    ASSERT_TRUE(reopened->stack.deserialize());
    for (int i = 0; i < reopened->stack.numberOfLayers(); ++i) {
      // The layers' images and attributes are loaded in separate calls after the stack has told
      // which layers there are.
      reopened->stack.layerAtIndex(i)->deserialize();
      reopened->stack.layerAtIndex(i)->deserializeAttributes();
    }
    context = reopened;
    history = std::make_unique<KPActionHistory>(context);
    ASSERT_TRUE(history->deserialize());
  }

  void expectStackMatchesModel() {
    const DocumentModel& expected = model();
    ASSERT_EQ(stack().numberOfLayers(), int(expected.layers.size()));
    for (int i = 0; i < stack().numberOfLayers(); ++i) {
      SCOPED_TRACE(i);
      const auto& layer = *stack().layerAtIndex(i);
      const LayerModel& want = expected.layers[size_t(i)];
      EXPECT_EQ(layer.layerID(), want.id);
      EXPECT_EQ(layer.editSequence(), want.sequence);
      EXPECT_TRUE(oZBlendInfoNearlyEqual(layer.blendInfo(), want.info));
      EXPECT_TRUE(colourNear(colourOf(layer), want.colour));
      // The session's files alone must give the same picture at any moment.
      KPLayer fromFiles;
      // The ID and sequence are all this layer gets before loading, so a match shows that the
      // right version is on disk and not just in memory.
      fromFiles.setLayerID(want.id);
      fromFiles.setEditSequence(want.sequence);
      fromFiles.deserialize();
      EXPECT_TRUE(colourNear(colourOf(fromFiles), want.colour));
    }
    if (expected.baseWidth > 0) {
      EXPECT_EQ(stack().baseWidth(), expected.baseWidth);
      EXPECT_EQ(stack().baseHeight(), expected.baseHeight);
    }
    EXPECT_GE(stack().currentLayerIndex(), 0);
    EXPECT_LT(stack().currentLayerIndex(), std::max(1, stack().numberOfLayers()));
  }

  std::mt19937 random{20261214};
  // Not reset between seeds, so a later run does not start again with the colours of an earlier
  // one.
  int colourCounter = 0;
  std::vector<DocumentModel> states;
  size_t position = 0;
};

TEST_F(HistoryPropertyTest, RandomEditsUndoRedoAndReopeningMatchTheReplayedReference) {
  for (const unsigned seed : {20261214u, 7u, 99u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    random.seed(seed);
    states.clear();
    position = 0;
    context = std::make_shared<RecordingContext>();
    history = std::make_unique<KPActionHistory>(context);
    history->disposeAll();
    // The first action of a session stays applied: it is no state to undo to.
    states.push_back({});
    addLayer();
    // The empty state only gave addLayer() something to copy. Without it the list starts at the
    // one-layer state, matching the history's lowest point.
    states.erase(states.begin());
    position = 0;
    // This size change is not recorded as an action, so the current state is amended in place;
    // later states inherit it by copying.
    stack().updateBaseSize({800, 600});
    states[position].baseWidth = 800;
    states[position].baseHeight = 600;
    for (int step = 0; step < 120; ++step) {
      const int count = stack().numberOfLayers();
      // Below five layers choice 14 doubles the chance of an add; from five on it cannot be drawn.
      // Undo and redo take 5 of the choices, so redo lists often exist when an edit comes.
      const int choice = pick(count >= 5 ? 14 : 15);
      SCOPED_TRACE(::testing::Message() << "step " << step << ", choice " << choice);
      switch (choice) {
        case 0:
        case 14:
          addLayer();
          break;
        case 1:
          if (count >= 2) deleteLayer();
          break;
        case 2:
          duplicateLayer();
          break;
        case 3:
          if (count >= 2) mergeLayer();
          break;
        case 4:
          if (count >= 2) moveLayer();
          break;
        case 5:
        case 6:
          editPixels();
          break;
        case 7:
          changePlacement();
          break;
        case 8:
          cropCanvas();
          break;
        case 9:
        case 10:
        case 11:
          undo();
          break;
        case 12:
        case 13:
          redo();
          break;
      }
      if (step % 10 == 9) reopen();
      expectStackMatchesModel();
      // A failed ASSERT in a helper leaves only that helper, so the run is stopped here before
      // later steps build on a wrong state.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace documenttest
