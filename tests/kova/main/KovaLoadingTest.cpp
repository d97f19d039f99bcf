// Opening a session on the Kova main screen: the layers as they read, the
// damage reported once, an unfinished mask edit made one step, the screen
// at rest, and the same again when the last session is reopened.

#include <fstream>

#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "gpu/KPLayerVisualizer.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/ui/Button.h"
#include "support/RecordingSection.h"

namespace {

size_t occurrences(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

std::string analyticsLog() {
  std::ifstream in(plat::Analytics::logFilePath());
  return {std::istreambuf_iterator<char>(in), {}};
}

class KovaLoadingTest : public KovaDocumentTest {
 protected:
  void expectLoaded(const std::string& when, size_t editMaskSteps) {
    ASSERT_EQ(layers().numberOfLayers(), 3) << when;
    EXPECT_EQ(layers().currentLayerIndex(), 2) << when << ": the top layer is current";
    const auto top = layers().layerAtIndex(2);
    EXPECT_EQ(testsupport::pixelsOf(top->image())[kHeight / 2 * kWidth + 5][3], 255) << when;
    EXPECT_EQ(testsupport::pixelsOf(top->image())[kHeight / 2 * kWidth + kWidth - 5][3], 0) << when;
    EXPECT_EQ(top->editSequence(), topEditSequence + 1) << when;
    const auto history = oZAppData::getAppData()->history();
    EXPECT_EQ(history->undoList().size(), historySteps + editMaskSteps) << when;
    ASSERT_TRUE(history->currentAction()) << when;
    EXPECT_EQ(history->currentAction()->actionName(), "Edit Mask") << when;
    EXPECT_EQ(history->currentAction()->actionType(), KPAction::kImageEdit) << when;
    const auto masks = oZAppData::getAppData()->maskHistory();
    EXPECT_EQ(masks->numberOfUndo(), 0) << when;
    EXPECT_EQ(masks->editingMaskLayerID(), oZMaskHistory::kNoLayer) << when;
    EXPECT_FALSE(oZAppData::getAppData()->viewOnlyLayer()) << when;
    EXPECT_EQ(screen->cornerButton()->alpha(), 0) << when;
    EXPECT_FALSE(oZAppCoverView::isCovered()) << when;
    EXPECT_EQ(screen->imageView()->alpha(), 1) << when;
    EXPECT_TRUE(screen->layerStackVisible()) << when << ": the panel shows the layers";
    EXPECT_EQ(plat::CrashReporter::customKeys()["crash_layers"].asInt(), 3) << when;
    expectCanvasShowsStack(when);
  }
};

// The session screen opens a session with a lost colour file and an
// unfinished mask edit; a start from the "LastSession" shortcut opens it
// again alike, the mask edit already done.
TEST_F(KovaLoadingTest, ASessionOpensFromTheSessionScreenAndReopensAlike) {
  writeAndOpen();
  EXPECT_EQ(presentedAlertTitle(), "Corrupted project");
  EXPECT_EQ(occurrences(analyticsLog(), "corrupted_project"), 1u);
  expectLoaded("opened", 1);
  screenshot("kova_session_phone");
  ASSERT_TRUE(driver->pressAlertAction("Okay"));

  reopenLastSession();
  ASSERT_TRUE(runUntil([&] { return !screen->pauseRender() && screen->lastRenderedImage(); }));
  settle(1.0);
  EXPECT_EQ(presentedAlertTitle(), "Corrupted project") << "the colour file is still lost";
  EXPECT_EQ(occurrences(analyticsLog(), "corrupted_project"), 2u);
  expectLoaded("reopened", 1);
}

// A history file that cannot be read starts the history with the load step.
TEST_F(KovaLoadingTest, AnUnreadableHistoryStartsWithTheLoadStep) {
  writeSession();
  startDriver();
  KPSession::getSession().setCurrentSession(KPSession::getSession().getSessionIndex(sessionName));
  std::ofstream(oZCommon::getLibraryPathForFileForSession("historyFile", true), std::ios::trunc) << "garbage";
  KPSession::getSession().unsetSession();
  closeScreen();
  openFromSessionScreen();
  const auto history = oZAppData::getAppData()->history();
  ASSERT_EQ(history->undoList().size(), 1u) << "the load step below the finished mask edit";
  EXPECT_EQ(history->undoList().front()->actionType(), KPAction::kLoadVdl);
  EXPECT_EQ(history->undoList().front()->actionName(), "Load Session");
  EXPECT_EQ(history->currentAction()->actionName(), "Edit Mask");
}

// Loading drops one section that is not the tool section without its close
// hooks; the tool section stays.
TEST_F(KovaLoadingTest, LoadingDropsAnOpenSectionWithoutClosingIt) {
  writeSession();
  KPKovaViewController::setSectionFactory(
      KPSectionType::transform,
      testsupport::RecordingSection::factory(KPSectionType::transform, "transform", log));
  presentIdle();
  screen->toggleTransformSection();
  settle(0.5);
  ASSERT_EQ(screen->pushedSections().size(), 2u);
  log->clear();
  KPSession::getSession().setCurrentSession(KPSession::getSession().getSessionIndex(sessionName));
  screen->loadCurrentSession();
  EXPECT_TRUE(oZAppCoverView::isCovered()) << "\"Loading...\" covers the screen";
  settle(1.0);
  EXPECT_EQ(*log, (std::vector<std::string>{"transform deactivate", "tools layerStackViewerWillShow"}))
      << "dropped without its close hooks; the panel shows the loaded layers";
  ASSERT_EQ(screen->pushedSections().size(), 1u);
  EXPECT_EQ(screen->currentSection()->sectionType(), KPSectionType::editor);
  EXPECT_EQ(screen->pushedContextButtons().size(), 1u);
  EXPECT_EQ(screen->pushedUILayers().size(), 1u);
  EXPECT_EQ(layers().numberOfLayers(), 3);

  log->clear();
  screen->loadCurrentSession();
  settle(1.0);
  EXPECT_EQ(*log, (std::vector<std::string>{})) << "the tool section stays; the open panel is refreshed";
  EXPECT_EQ(screen->pushedSections().size(), 1u);
}

// A stack file with no layers opens as an empty document: no current
// layer, nothing rendered, no alert.
TEST_F(KovaLoadingTest, AStackWithoutLayersOpensEmpty) {
  startDriver();
  testsupport::openWrittenSession();
  layers().serialize();
  testsupport::startHistory();
  sessionName = *KPSession::getSession().getCurrentSession();
  testsupport::closeWrittenSession();
  closeScreen();
  present();
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  screen->sessionVC()->sessionSelectedFromView(sessionName, nullptr);
  settle(1.5);
  EXPECT_EQ(layers().numberOfLayers(), 0);
  EXPECT_FALSE(layers().getCurrentLayer());
  EXPECT_FALSE(screen->pauseRender());
  EXPECT_EQ(presentedAlertTitle(), "");
  EXPECT_EQ(screen->renderCount(), 0);
}

}  // namespace
