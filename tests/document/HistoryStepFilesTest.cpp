#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "HistoryFixture.h"
#include "document/KPHistoryStepFiles.h"
#include "document/KPLayer.h"
#include "platform/foundation/AtomicFile.h"

namespace fs = std::filesystem;

namespace documenttest {
namespace {

class HistoryStepFilesTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    if (!gpuAvailable()) GTEST_SKIP() << "no GPU device";
  }
  void TearDown() override {
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
    HistoryFixture::TearDown();
  }

  // A new session of two added layers; the top one's add is undone for a redo.
  std::shared_ptr<KPLayer> startSession(bool undoTheTop) {
    for (const std::string& file : sessionFiles()) fs::remove(sessionFile(file));
    context = std::make_shared<RecordingContext>();
    history = std::make_unique<KPActionHistory>(context);
    addLayer(oZBlendInfoMakeDefault());
    const auto top = addLayer(oZBlendInfoMakeDefault());
    if (undoTheTop) {
      EXPECT_TRUE(history->undo());
    }
    return top;
  }
};

// An undo or redo killed after any number of whole file writes reopens with
// the stack showing the step applied exactly when the history says so.
TEST_F(HistoryStepFilesTest, AStepCutShortAtAnyWriteReopensWithTheStackAgreeingWithTheHistory) {
  for (const bool undoing : {true, false}) {
    std::set<bool> outcomes;
    for (int writes = 0; writes < 6; ++writes) {
      SCOPED_TRACE(testing::Message() << (undoing ? "undo" : "redo") << " cut after " << writes << " writes");
      const auto top = startSession(!undoing);
      plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, writes);
      EXPECT_TRUE(undoing ? history->undo() : history->redo());
      plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);

      KPLayerStack reopenedStack;
      reopenedStack.deserialize();
      KPActionHistory reopened(context);
      ASSERT_TRUE(reopened.deserialize());
      const bool applied = reopened.redoList().empty();
      EXPECT_EQ(reopenedStack.layerForLayerID(top->layerID()) != nullptr, applied);
      EXPECT_EQ(reopened.undoList().size(), applied ? 1u : 0u);
      outcomes.insert(applied);
      for (const std::string& file : sessionFiles())
        EXPECT_FALSE(file.ends_with(KPHistoryStepFiles::kPendingSuffix)) << file;
    }
    EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "the cuts fell before and after the step";
  }
}

// The step was committed (the history in place) when the stop came: the
// opening puts the stack's new files in place too.
TEST_F(HistoryStepFilesTest, OpeningCompletesAStepWhoseStackFilesWereNotYetInPlace) {
  const auto top = startSession(false);
  const fs::path stack = sessionFile(KPLayerStack::kStackFileName);
  fs::remove(stack);
  fs::create_directory(stack);  // the rename into place fails
  ASSERT_TRUE(history->undo());
  ASSERT_TRUE(fs::is_directory(stack));
  fs::remove(stack);

  KPLayerStack reopenedStack;
  ASSERT_TRUE(reopenedStack.deserialize());
  EXPECT_EQ(reopenedStack.numberOfLayers(), 1);
  EXPECT_EQ(reopenedStack.layerForLayerID(top->layerID()), nullptr);
}

}  // namespace
}  // namespace documenttest
