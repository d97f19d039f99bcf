// A whole mask-editing session on a large, rotated and scaled layer: strokes
// painted through the mask view, undo, redo, clear, invert, and a fresh
// editor state rebuilding the alpha from the session's files. After every
// step the layer's alpha equals a CPU replay of the step files.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskSettings.h"
#include "masks/KPMaskView.h"
#include "masks/MaskReplayReference.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskBrush.h"
#include "masks/oZMaskHistory.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "support/Placement.h"

namespace fs = std::filesystem;

namespace {

using namespace masktest;

// The layer has the 4:3 shape of the canvas and the view, and is eight times as wide and tall as
// the 512 x 384 brush target expected below, so a stroke's snapshot is stretched when it is
// merged.
constexpr int kWidth = 4096;
constexpr int kHeight = 3072;

// A checkerboard of 64-pixel squares: (64, 0) gives 120 + 1 % 2 * 100 = 220, (64, 64) gives 120 +
// 2 % 2 * 100 = 120. Neither value is 0 or 255, so both erasing and restoring have room to change
// it.
uint8_t startAlpha(int x, int y) {
  return uint8_t(120 + ((x / 64 + y / 64) % 2) * 100);
}

class MaskSessionTest : public MaskSessionFixture {
 protected:
  void SetUp() override {
    MaskSessionFixture::SetUp();
    openEditor(startAlpha);
  }
  void TearDown() override {
    // The view and the brush go while the editor state is still set up; the base teardown then
    // empties the history and clears the session folder.
    view_.reset();
    brush_.reset();
    MaskSessionFixture::TearDown();
  }

  // A 1024 x 768 canvas under the masked layer, which is turned by 0.3 rad
  // and covers half the canvas's width.
  void openEditor(const std::function<uint8_t(int, int)>& alpha) {
    const auto canvas =
        layerWith(makeAlpha(1024, 768, [](int, int) { return 255; }), oZBlendInfoMakeDefault());
    oZBlendInfo placement = testsupport::placed(0.5, 0.5, 0.2, 0.3);
    placement.angle = 0.3f;
    layer_ = layerWith(makeAlpha(kWidth, kHeight, alpha), placement);
    // A fixed ID lets the layer made at reopening match the one the stored history names.
    layer_->setLayerID(7);
    // The masked layer comes last, which makes it current; touch() addresses it by its index 1.
    makeStack({canvas, layer_});
    geometry_ = KPDataUIInterface::create();
    // These bounds must equal the frame of the mask view, because points converted with them are
    // sent to that view as touches.
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, 400, 300}; });
  }

  void startEditing() {
    const auto appData = oZAppData::getAppData();
    history_ = appData->maskHistory();
    history_->setEditingMaskLayerID(layer_->layerID());
    // A duplicate, so that strokes drawn into the layer's image leave the start mask alone. It is
    // serialized below because the reopened session reads it back from its file.
    history_->setStartMask(layer_->image()->createDuplicate());
    history_->setStartMaskModified(true);
    history_->serializeStartMask();
    // The CPU replay starts from this copy, so it has to be read before the first stroke.
    start_ = alphaOf(layer_->image());
    appData->maskSettings()->setBrushSize(20);
    brush_ = std::make_shared<oZMaskBrush>();
    brush_->setMCanvasSize({400, 300});
    view_ = plat::ui::View::make<KPMaskView>(plat::Rect{0, 0, 400, 300});
    view_->setMaskTool(brush_);
    brush_->runMetalTask();
  }

  // Sends one event, 'b' for began, 'm' for moved or 'e' for ended. The point is a fraction of the
  // layer and passes through the layer's turned placement to reach view points.
  void touch(char phase, plat::Point layerPoint) {
    const auto onScreen = geometry_->convertLayerPointToViewPointForLayer(layerPoint, 1);
    ASSERT_TRUE(onScreen);
    // Stamped with the clock's time, as every front end stamps its events.
    const double now = plat::RunLoop::main().clock()->now();
    const plat::ui::TouchList touches{std::make_shared<plat::ui::Touch>(*onScreen, now)};
    const plat::ui::Event event(now, touches);
    if (phase == 'b') view_->touchesBeganWithEvent(touches, event);
    if (phase == 'm') view_->touchesMovedWithEvent(touches, event);
    if (phase == 'e') view_->touchesEndedWithEvent(touches, event);
    brush_->runMetalTask();
  }

  // Draws a straight stroke in six moves 0.02 s apart; from (0.2, 0.2) to (0.6, 0.3) the third
  // move is at (0.4, 0.25). The restore flag is set before the first touch so that it holds for
  // the whole stroke.
  void stroke(plat::Point from, plat::Point to, bool restore) {
    oZAppData::getAppData()->setIsNegativeMask(restore);
    touch('b', from);
    for (int i = 1; i <= 6; ++i) {
      plat::RunLoop::main().advance(0.02);
      touch('m', {from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
    }
    touch('e', to);
    for (int i = 0; i < 3; ++i) brush_->runMetalTask();
    // The replay that follows needs the stroke's step, so an uncommitted stroke stops here.
    ASSERT_TRUE(brush_->mLastActionCommited());
  }

  // The steps' files, once the history's writer has written them.
  void expectReplayed(const std::string& when) {
    history_->waitForWrites();
    // Only steps in the undo window count: with three strokes and one undo the head is 2, and
    // files 1 and 2 are replayed. Starting from start_ is right only while no step has been folded
    // into the start mask.
    const auto expected =
        replaySteps(start_, kWidth, kHeight, session_, history_->undoTail() + 1, history_->undoHead());
    const auto actual = alphaOf(layer_->image());
    ASSERT_EQ(actual.size(), expected.size());
    size_t off = 0;
    // Each step rounds to whole bytes, so a difference of 2 is allowed. Counting gives one message
    // for some 12.6 million pixels.
    for (size_t i = 0; i < actual.size(); ++i) off += std::abs(int(actual[i]) - int(expected[i])) > 2;
    EXPECT_EQ(off, 0u) << when << ": pixels further than 2 from the replay";
  }

  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<oZMaskHistory> history_;
  std::shared_ptr<oZMaskBrush> brush_;
  std::shared_ptr<KPMaskView> view_;
  std::vector<uint8_t> start_;
};

// The head goes to 3 with the strokes, to 1 after two undos and to 2 after the redo. Clear and
// invert then become steps 3 and 4, and the last undo leaves 3, the count expected after
// reopening.
TEST_F(MaskSessionTest, StrokesUndoRedoClearInvertAndReloadFollowTheStepFiles) {
  startEditing();
  ASSERT_EQ(brush_->brushTarget()->size(), (plat::Size{512, 384}));
  stroke({0.2, 0.2}, {0.6, 0.3}, false);
  expectReplayed("first stroke");
  stroke({0.5, 0.1}, {0.4, 0.8}, false);
  expectReplayed("second stroke");
  stroke({0.3, 0.25}, {0.5, 0.5}, true);
  expectReplayed("restoring stroke");
  ASSERT_EQ(history_->undoHead(), 3);
  // Shows that the strokes changed the alpha, which agreement with the replay alone would not.
  EXPECT_NE(alphaOf(layer_->image()), start_);

  ASSERT_TRUE(brush_->undo());
  expectReplayed("one undo");
  ASSERT_TRUE(brush_->undo());
  expectReplayed("two undos");
  ASSERT_TRUE(brush_->redo());
  expectReplayed("redo");
  brush_->clearMask();
  expectReplayed("clear");
  brush_->invertMask();
  expectReplayed("invert");
  ASSERT_TRUE(brush_->undo());
  expectReplayed("invert undone");
  const auto finalAlpha = alphaOf(layer_->image());

  // Reopening: a fresh editor state with the layer's stored pixels.
  history_->waitForWrites();
  brush_.reset();
  view_.reset();
  oZAppData::releaseSharedInstance();
  openEditor([](int, int) { return 255; });
  const auto reopened = oZAppData::getAppData()->maskHistory();
  // The counters and the start mask are loaded before reloadSession, which rebuilds the alpha from
  // them and the step files.
  reopened->deserialize();
  ASSERT_TRUE(reopened->deserializeStartMask(layer_->image()->size()));
  EXPECT_EQ(reopened->editingMaskLayerID(), 7);
  EXPECT_EQ(reopened->numberOfUndo(), 3);
  oZMaskTool().reloadSession();
  EXPECT_LE(maxDifference(alphaOf(layer_->image()), finalAlpha), 1);
  // expectReplayed takes its window from history_, so it must now point to the reopened history;
  // start_ still holds the first session's alpha.
  history_ = reopened;
  expectReplayed("reload");
}

}  // namespace
