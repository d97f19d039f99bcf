// The commit cycle, undo, redo, clear, invert and reload of the mask tool
// base, checked after every step against a CPU replay of the step files.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "masks/MaskReplayReference.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskStepLoader.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/RunLoop.h"
#include "support/Placement.h"

namespace fs = std::filesystem;

namespace {

using namespace masktest;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

uint8_t startAlpha(int x, int y) {
  return uint8_t(60 + (x * 7 + y * 13) % 190);
}

// Paints a pattern into a fresh mask target and reports its rectangle.
class PaintTool : public oZMaskTool {
 public:
  void paint(plat::Rect rect, int targetWidth = kWidth, int targetHeight = kHeight, uint8_t seed = 0) {
    rect_ = rect;
    const auto inside = [&](int x, int y) {
      const double u = (x + 0.5) / targetWidth, v = (y + 0.5) / targetHeight;
      return u >= rect.origin.x && u < rect.origin.x + rect.size.width && v >= rect.origin.y &&
             v < rect.origin.y + rect.size.height;
    };
    oZAppData::getAppData()->setMaskTarget(makeAlpha(targetWidth, targetHeight, [&](int x, int y) {
      return inside(x, y) ? uint8_t((x * 37 + y * 19 + seed * 53) % 256) : uint8_t(255);
    }));
  }
  plat::Rect getBoundingRectOfLastAction() override { return rect_; }
  bool isReplacingMask() const override { return replacing; }
  bool replacing = false;
  int applied = 0;

 protected:
  void doApplyFloatingMask() override { ++applied; }

 private:
  plat::Rect rect_;
};

class MaskToolTest : public MaskSessionFixture {
 protected:
  void SetUp() override {
    MaskSessionFixture::SetUp();
    appData_ = oZAppData::getAppData();
    layer_ = layerWith(makeAlpha(kWidth, kHeight, startAlpha), testsupport::placed(1, 1, 0, 0));
    makeStack({layer_});
    history_ = appData_->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
    history_->setEditingMaskLayerID(layer_->layerID());
    start_ = alphaOf(layer_->image());
  }

  // The steps' files, once the history's writer has written them.
  std::vector<uint8_t> replay() const {
    history_->waitForWrites();
    return replaySteps(start_, kWidth, kHeight, session_, history_->undoTail() + 1, history_->undoHead());
  }
  void expectMatchesReplay(const std::string& when) const {
    EXPECT_LE(maxDifference(alphaOf(layer_->image()), replay()), 1) << when;
  }
  std::vector<uint8_t> layerAlpha() const { return alphaOf(layer_->image()); }
  // The window's steps applied one at a time on the GPU, each read back
  // before the next is read from its file, so no step overlaps another.
  std::vector<uint8_t> replayedOneByOne() const { return replayedOneByOneFrom(start_); }
  // What an undo that replays the window shows: the window's steps drawn
  // one at a time from the history's start mask as it is now.
  std::vector<uint8_t> fullReplay() const { return replayedOneByOneFrom(alphaOf(history_->startMask())); }
  std::vector<uint8_t> replayedOneByOneFrom(const std::vector<uint8_t>& start) const {
    const auto image =
        makeAlpha(kWidth, kHeight, [&start](int x, int y) { return start[size_t(y * kWidth + x)]; });
    oZMaskTool alone;
    history_->waitForWrites();
    for (int number = history_->undoTail() + 1; number <= history_->undoHead(); ++number) {
      const auto step = oZMaskAction::deserialize(oZMaskHistory::stepFileName(number));
      if (!step) break;
      alone.applyStepToImage(*step, image);
      alphaOf(image);
    }
    return alphaOf(image);
  }

  std::shared_ptr<oZAppData> appData_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::vector<uint8_t> start_;
  PaintTool tool_;
};

TEST_F(MaskToolTest, CommitsUndoRedoClearAndInvertFollowTheStepFiles) {
  const auto commit = [&](plat::Rect rect, bool restore, uint8_t seed) {
    appData_->setIsNegativeMask(restore);
    tool_.paint(rect, kWidth, kHeight, seed);
    ASSERT_TRUE(tool_.commitMaskAction());
    EXPECT_EQ(alphaOf(appData_->maskTarget()), std::vector<uint8_t>(kWidth * kHeight, 255)) << "target reset";
  };
  commit({0.25, 0.25, 0.5, 0.5}, false, 1);
  expectMatchesReplay("erase");
  commit({0, 0.5, 0.75, 0.5}, true, 2);
  expectMatchesReplay("restore");
  commit({0.5, 0, 0.5, 0.25}, false, 3);
  expectMatchesReplay("third stroke");

  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("first undo");
  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("second undo");
  ASSERT_TRUE(tool_.redo());
  expectMatchesReplay("redo");
  tool_.clearMask();
  EXPECT_EQ(layerAlpha(), std::vector<uint8_t>(kWidth * kHeight, 255));
  expectMatchesReplay("clear");
  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("clear undone");
  tool_.invertMask();
  tool_.invertMask();
  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("inverted twice, undone once");
  EXPECT_EQ(history_->undoHead(), 3);
  EXPECT_EQ(history_->numberOfRedo(), 1);
  ASSERT_TRUE(tool_.redo());
  ASSERT_TRUE(tool_.undo());

  // A fresh layer alpha rebuilt from the files alone.
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
  tool_.reloadSession();
  expectMatchesReplay("reload");
}

// Undo and reload read the steps back one after another while earlier ones
// are still being drawn: steps of one size, each with its own pixels, and
// restores among them, so that a step drawn with another's pixels shows. The
// overlap changes no byte against the steps drawn one at a time.
TEST_F(MaskToolTest, StepsOfOneSizeAreEachReplayedWithTheirOwnPixels) {
  for (uint8_t seed = 1; seed <= 7; ++seed) {
    appData_->setIsNegativeMask(seed % 3 == 0);
    tool_.paint({0.125, 0.25, 0.75, 0.5}, kWidth, kHeight, seed);
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("seventh undone");
  EXPECT_EQ(layerAlpha(), replayedOneByOne()) << "seventh undone";
  ASSERT_TRUE(tool_.undo());
  expectMatchesReplay("sixth undone");
  EXPECT_EQ(layerAlpha(), replayedOneByOne()) << "sixth undone";
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
  tool_.reloadSession();
  expectMatchesReplay("reload");
  EXPECT_EQ(layerAlpha(), replayedOneByOne()) << "reload";
}

// The replay keeps its snapshot buffers and textures while the snapshot size
// stays, from one undo to the next: steps whose sizes change in turn, some
// with the same number of values in another shape, are each replayed with
// their own pixels at every undo.
TEST_F(MaskToolTest, StepsOfChangingSizesAreEachReplayedWithTheirOwnPixels) {
  const plat::Rect a{0, 0, 0.5, 0.5};            // 32 x 24
  const plat::Rect tall{0.5, 0, 0.25, 1};        // 16 x 48, as many values
  const plat::Rect wide{0, 0.75, 1, 0.25};       // 64 x 12, as many values
  const plat::Rect moved{0.25, 0.25, 0.5, 0.5};  // 32 x 24 elsewhere
  const plat::Rect small{0.125, 0.125, 0.125, 0.25};
  const plat::Rect whole{0, 0, 1, 1};
  const std::vector<plat::Rect> rects{a, tall, a, wide, moved, moved, tall, small, whole, a};
  for (size_t i = 0; i < rects.size(); ++i) {
    appData_->setIsNegativeMask(i % 4 == 1);
    tool_.paint(rects[i], kWidth, kHeight, uint8_t(11 * i + 3));
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  for (size_t undone = 1; undone <= rects.size(); ++undone) {
    ASSERT_TRUE(tool_.undo());
    EXPECT_EQ(layerAlpha(), replayedOneByOne()) << undone << " undone";
    if (undone == 3) {
      layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
      tool_.reloadSession();
      EXPECT_EQ(layerAlpha(), replayedOneByOne()) << "reload after " << undone;
    }
  }
  EXPECT_EQ(layerAlpha(), start_);
}

// A step its caller still holds when its slot is loaded again keeps its own
// values.
TEST_F(MaskToolTest, LoadedStepKeepsItsValuesWhileHeld) {
  for (uint8_t seed = 1; seed <= 3; ++seed) {
    tool_.paint({0.25, 0.25, 0.5, 0.5}, kWidth, kHeight, seed);
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  const auto valuesOf = [](const oZMaskAction& step) {
    const auto& mask = *step.mask();
    return std::vector<uint8_t>(mask.pixelBuffer(), mask.pixelBuffer() + mask.width() * mask.height());
  };
  // The loader reads the step files themselves, as a replay does after the
  // writer is done.
  history_->waitForWrites();
  oZMaskStepLoader loader;
  const auto first = loader.load(1).get();
  ASSERT_TRUE(first.step);
  const auto held = valuesOf(*first.step);
  EXPECT_TRUE(loader.load(2).get().step);
  const auto third = loader.load(3).get();
  ASSERT_TRUE(third.step);
  ASSERT_NE(valuesOf(*third.step), held) << "the steps differ";
  EXPECT_EQ(valuesOf(*first.step), held);
  EXPECT_EQ(valuesOf(*first.step), valuesOf(*oZMaskAction::deserialize(oZMaskHistory::stepFileName(1))));
}

TEST_F(MaskToolTest, NothingToUndoStillShowsTheStartMask) {
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
  EXPECT_FALSE(tool_.undo());
  EXPECT_EQ(layerAlpha(), start_);
  EXPECT_FALSE(tool_.redo());

  tool_.paint({0.25, 0.25, 0.5, 0.5});
  ASSERT_TRUE(tool_.commitMaskAction());
  ASSERT_TRUE(tool_.undo());
  EXPECT_EQ(layerAlpha(), start_) << "undoing the only step leaves the start mask";
}

TEST_F(MaskToolTest, RectanglesOutsideTheLayerCommitNothing) {
  for (const plat::Rect rect : {plat::Rect{0.1, 0.1, 0, 0.5}, plat::Rect{0.1, 0.1, 0.5, 0},
                                plat::Rect{0, 0, 1.5, 0.5}, plat::Rect{0, 0, 0.5, -0.2}}) {
    tool_.paint(rect);
    appData_->setMaskTarget(makeAlpha(kWidth, kHeight, [](int x, int) { return uint8_t(x); }));
    const auto painted = alphaOf(appData_->maskTarget());
    EXPECT_FALSE(tool_.commitMaskAction()) << rect.size.width << " x " << rect.size.height;
    EXPECT_EQ(alphaOf(appData_->maskTarget()), painted) << "the target keeps its content";
  }
  EXPECT_EQ(history_->undoHead(), 0);
  EXPECT_EQ(layerAlpha(), start_);
}

// The 26th commit folds step 1 into the start mask: undoing everything ends
// at the folded state, and the folded start mask equals the start + step 1.
TEST_F(MaskToolTest, FullWindowFoldsTheOldestStepIntoTheStartMask) {
  for (int i = 0; i < 26; ++i) {
    tool_.paint({(i % 4) * 0.25, (i % 3) * 0.25, 0.25, 0.5}, kWidth, kHeight, uint8_t(i));
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  EXPECT_EQ(history_->undoTail(), 1);
  EXPECT_TRUE(history_->startMaskModified());
  const auto folded = replaySteps(start_, kWidth, kHeight, session_, 1, 1);
  EXPECT_LE(maxDifference(alphaOf(history_->startMask()), folded), 1);
  start_ = folded;
  expectMatchesReplay("26 steps");
  while (tool_.undo()) {
  }
  EXPECT_EQ(history_->numberOfRedo(), 25);
  EXPECT_LE(maxDifference(layerAlpha(), folded), 1);
}

// Whole-layer steps fold too: after 25 brush steps a replaced alpha still
// undoes to the state the 25 steps left.
TEST_F(MaskToolTest, WholeLayerStepsFoldLikeEveryOtherCommit) {
  for (int i = 0; i < 25; ++i) {
    tool_.paint({(i % 4) * 0.25, 0.25, 0.25, 0.5}, kWidth, kHeight, uint8_t(i));
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  const auto before = layerAlpha();
  auto whole = std::make_shared<oZImage8Bit>(plat::Size{kWidth, kHeight}, 90);
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 90 / 255.0f, 8);
  ASSERT_TRUE(oZMaskTool::commitWholeLayerMask(whole));
  EXPECT_EQ(history_->undoTail(), 1);
  ASSERT_TRUE(tool_.undo());
  EXPECT_LE(maxDifference(layerAlpha(), before), 1);
}

// A merged stroke is shown at once and its step written behind it; when the
// step cannot be written, it and every stroke after it are taken back: the
// alpha, the counters and the counters' file are as before them.
TEST_F(MaskToolTest, StepThatCannotBeSavedIsTakenBack) {
  tool_.paint({0.25, 0.25, 0.5, 0.5});
  ASSERT_TRUE(tool_.commitMaskAction());
  history_->waitForWrites();
  const auto before = layerAlpha();
  fs::create_directories(session_ / "mask2.mask" / "blocker");
  for (const uint8_t seed : {9, 10}) {
    tool_.paint({0, 0, 0.5, 0.5}, kWidth, kHeight, seed);
    EXPECT_TRUE(tool_.commitMaskAction()) << "the stroke is shown before its step is written";
  }
  EXPECT_NE(layerAlpha(), before);
  EXPECT_TRUE(history_->settleWrites());
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_EQ(history_->numberOfRedo(), 0);
  plat::RunLoop::main().runPending();
  EXPECT_EQ(layerAlpha(), before) << "the refused strokes are rebuilt out of the alpha";
  EXPECT_FALSE(fs::exists(session_ / "mask3.mask")) << "a step after a refused one is not written";
  oZMaskHistory reread;
  reread.deserialize();
  EXPECT_EQ(reread.undoHead(), 1);
  expectMatchesReplay("after the take-back");
  tool_.clearMask();
  tool_.invertMask();
  EXPECT_EQ(layerAlpha(), before);
  EXPECT_EQ(history_->undoHead(), 1);
}

// A replacing tool's commit writes the snapshot inside its rectangle only,
// as the replay of its step does.
TEST_F(MaskToolTest, ReplacingCommitWritesOnlyInsideItsRectangle) {
  tool_.replacing = true;
  tool_.paint({0.5, 0.25, 0.25, 0.5});
  appData_->maskTarget()->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 0.2f, 8, true);
  ASSERT_TRUE(tool_.commitMaskAction());
  const auto alpha = layerAlpha();
  for (auto [x, y] : {std::pair{0, 0}, {31, 11}, {48, 36}, {63, 47}})
    EXPECT_EQ(alpha[size_t(y * kWidth + x)], startAlpha(x, y));
  EXPECT_EQ(alpha[size_t(20 * kWidth + 40)], 51);
  history_->waitForWrites();
  EXPECT_EQ(oZMaskAction::deserialize("mask1.mask")->maskType(), oZMaskActionReplace);
  expectMatchesReplay("replace");
}

// Snapshots keep the target's resolution, also beyond 1024 pixels.
TEST_F(MaskToolTest, SnapshotsKeepTheTargetsResolution) {
  tool_.paint({0, 0.5, 1, 0.5}, 2400, 60);
  ASSERT_TRUE(tool_.commitMaskAction());
  history_->waitForWrites();
  const auto step = oZMaskAction::deserialize("mask1.mask");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->mask()->size(), (plat::Size{2400, 30}));
}

TEST_F(MaskToolTest, HiddenLayerRefusesEveryChange) {
  layer_->setHidden(true);
  tool_.paint({0.25, 0.25, 0.5, 0.5});
  EXPECT_FALSE(tool_.commitMaskAction());
  EXPECT_EQ(alphaOf(appData_->maskTarget()), std::vector<uint8_t>(kWidth * kHeight, 255));
  tool_.clearMask();
  tool_.invertMask();
  tool_.applyFloatingMask();
  EXPECT_EQ(tool_.applied, 0);
  EXPECT_EQ(history_->undoHead(), 0);
  EXPECT_EQ(layerAlpha(), start_);
  layer_->setHidden(false);
  tool_.applyFloatingMask();
  EXPECT_EQ(tool_.applied, 1);
}

TEST_F(MaskToolTest, IconsAndTheChangeCounter) {
  EXPECT_EQ(oZMaskTool::numberOfMaskTools(), 16);
  EXPECT_EQ(oZMaskTool::maskToolIcon(0), "maskToolMagicLasso");
  EXPECT_EQ(oZMaskTool::maskToolIcon(15), "maskToolHair");
  EXPECT_FALSE(oZMaskTool::maskToolIcon(-1));
  EXPECT_FALSE(oZMaskTool::maskToolIcon(16));
  while (oZMaskTool::isMaskModified()) {
  }
  oZMaskTool::maskModified();
  oZMaskTool::maskModified();
  EXPECT_TRUE(oZMaskTool::isMaskModified());
  EXPECT_TRUE(oZMaskTool::isMaskModified());
  EXPECT_FALSE(oZMaskTool::isMaskModified());
}

// One commit of the sequence below: painted into a target of its own size
// (merged, or replacing), or a clear, an invert or a whole-layer mask.
struct Commit {
  enum Kind { kMerge, kReplace, kClear, kInvert, kWholeLayer } kind = kMerge;
  plat::Rect rect{};
  int targetWidth = kWidth;
  int targetHeight = kHeight;
  bool restore = false;
};

// Steps of every kind, in rectangles that fall between pixels and in
// targets smaller and larger than the layer, where the commit's merge and a
// replay of the step differ: 28 of them, so the window is full and folds.
std::vector<Commit> mixedCommits() {
  const std::vector<Commit> pattern{
      {Commit::kMerge, {0.13, 0.21, 0.37, 0.29}, 40, 30},
      {Commit::kMerge, {0.5, 0.5, 0.5, 0.5}, kWidth, kHeight, true},
      {Commit::kMerge, {0, 0, 1, 1}, 100, 75},
      {Commit::kReplace, {0.31, 0.07, 0.22, 0.61}, 50, 40},
      {Commit::kMerge, {0.05, 0.6, 0.3, 0.35}, 33, 47, true},
      {Commit::kInvert},
      {Commit::kMerge, {0.7, 0.1, 0.25, 0.2}},
      {Commit::kClear},
      {Commit::kMerge, {0.2, 0.3, 0.6, 0.4}, 20, 15},
      {Commit::kWholeLayer},
  };
  std::vector<Commit> commits;
  for (int i = 0; i < 28; ++i) commits.push_back(pattern[size_t(i) % pattern.size()]);
  return commits;
}

class MaskUndoKeptStateTest : public MaskToolTest {
 protected:
  void commit(const Commit& step, uint8_t seed) {
    switch (step.kind) {
      case Commit::kClear:
        return tool_.clearMask();
      case Commit::kInvert:
        return tool_.invertMask();
      case Commit::kWholeLayer: {
        auto whole = std::make_shared<oZImage8Bit>(plat::Size{kWidth, kHeight});
        for (int i = 0; i < kWidth * kHeight; ++i) whole->pixelBuffer()[i] = uint8_t(i * 5 + seed * 11);
        layer_->image()->copyChannelsChannels(
            makeAlpha(kWidth, kHeight, [&](int x, int y) { return whole->pixelBuffer()[y * kWidth + x]; }),
            8);
        ASSERT_TRUE(oZMaskTool::commitWholeLayerMask(whole));
        return;
      }
      case Commit::kMerge:
      case Commit::kReplace:
        tool_.replacing = step.kind == Commit::kReplace;
        appData_->setIsNegativeMask(step.restore);
        tool_.paint(step.rect, step.targetWidth, step.targetHeight, seed);
        ASSERT_TRUE(tool_.commitMaskAction());
    }
  }
  // Undoes until nothing is left and redoes it all, checking every state.
  void undoAndRedoEverything(const std::string& when) {
    int undone = 0;
    while (history_->numberOfUndo() > 0) {
      ASSERT_TRUE(tool_.undo());
      ++undone;
      ASSERT_EQ(layerAlpha(), fullReplay()) << when << ": " << undone << " undone";
    }
    for (int redone = 1; redone <= undone; ++redone) {
      ASSERT_TRUE(tool_.redo());
      ASSERT_EQ(layerAlpha(), fullReplay()) << when << ": " << redone << " redone";
    }
  }
};

// Undo and redo through a full window give what replaying the window gives,
// byte for byte, with every region kept, with the regions' limit crossed
// (the layer's own size: some regions kept, the rest replayed) and with
// nothing kept; and again after a step is committed among them.
TEST_F(MaskUndoKeptStateTest, UndoAndRedoThroughAFullWindowGiveTheFullReplay) {
  const auto start = layerAlpha();
  for (const std::optional<size_t> limit :
       {std::optional<size_t>{SIZE_MAX}, std::optional<size_t>{}, std::optional<size_t>{0}}) {
    const std::string when = limit ? std::to_string(*limit) + " bytes kept" : "the layer's size kept";
    history_->resetHistory();
    layer_->image()->copyChannelsChannels(
        makeAlpha(kWidth, kHeight, [&](int x, int y) { return start[size_t(y * kWidth + x)]; }), 8);
    history_->setStartMask(layer_->image()->createDuplicate());
    history_->setEditingMaskLayerID(layer_->layerID());
    history_->replayState().setByteLimit(limit);
    const auto commits = mixedCommits();
    for (size_t i = 0; i < commits.size(); ++i) commit(commits[i], uint8_t(i + 1));
    ASSERT_EQ(history_->numberOfUndo(), 25);
    ASSERT_EQ(history_->undoTail(), 3) << "three steps folded";
    EXPECT_TRUE(history_->replayState().at(history_->undoHead())) << when << ": the replay is kept";
    EXPECT_EQ(history_->replayState().keptBytes() > 0, limit != size_t{0}) << when;
    undoAndRedoEverything(when);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tool_.undo());
    commit({Commit::kMerge, {0.4, 0.1, 0.3, 0.8}, 45, 35}, 99);
    EXPECT_EQ(history_->numberOfRedo(), 0);
    undoAndRedoEverything(when + ", committed among undone steps");
  }
}

// A reopened session has nothing kept: its reload replays the window once,
// and undo and redo then give the full replay as before.
TEST_F(MaskUndoKeptStateTest, UndoAndRedoAfterReopeningTheSessionGiveTheFullReplay) {
  const auto commits = mixedCommits();
  for (size_t i = 0; i < commits.size(); ++i) commit(commits[i], uint8_t(i + 1));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(tool_.undo());
  history_->setStartMaskModified(true);
  history_->serializeStartMask();
  history_->waitForWrites();

  auto reopened = std::make_shared<oZMaskHistory>();
  reopened->deserialize();
  ASSERT_TRUE(reopened->deserializeStartMask(layer_->image()->size()));
  appData_->setMaskHistory(reopened);
  history_ = reopened;
  ASSERT_EQ(history_->numberOfUndo(), 22);
  ASSERT_EQ(history_->numberOfRedo(), 3);
  EXPECT_FALSE(history_->replayState().at(history_->undoHead()));
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 8);
  tool_.reloadSession();
  ASSERT_EQ(layerAlpha(), fullReplay()) << "reload";
  EXPECT_TRUE(history_->replayState().at(history_->undoHead())) << "the reload keeps its replay";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(tool_.redo());
    ASSERT_EQ(layerAlpha(), fullReplay()) << i + 1 << " redone after the reload";
  }
  undoAndRedoEverything("reopened");
}

}  // namespace

namespace {

// Undo on the background queue waits while the main thread holds the
// history, and then sees the history the main thread left.
TEST_F(MaskToolTest, BackgroundUndoWaitsForTheHistorysOwner) {
  tool_.paint({0.25, 0.25, 0.5, 0.5});
  ASSERT_TRUE(tool_.commitMaskAction());
  std::atomic<bool> undone{false};
  {
    const auto guard = history_->lock();
    appData_->backgroundQueue().async([&] {
      PaintTool background;
      undone = background.undo();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(undone) << "the undo ran while the main thread held the history";
    tool_.paint({0, 0, 0.5, 0.5}, kWidth, kHeight, 4);
    ASSERT_TRUE(tool_.commitMaskAction());
  }
  appData_->backgroundQueue().sync([] {});
  EXPECT_TRUE(undone);
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_EQ(history_->numberOfRedo(), 1);
  expectMatchesReplay("after the background undo");
}

}  // namespace
