// The mask page from end to end on the classic editor: a photo session, the
// brush, undo, the lasso and the magic wand, then the page left (or the
// editor stopped on it), the project reopened, and one "Edit Mask" in the
// document history that undoes to the original alpha.

#include "maskscreens/MaskPageFixture.h"
#include "platform/foundation/AtomicFile.h"
#include "support/SaveFailureShown.h"

namespace {

size_t editMaskActions(const KPActionHistory& history) {
  size_t count = 0;
  for (const auto& action : history.undoList()) count += action->actionName() == "Edit Mask" ? 1 : 0;
  if (history.currentAction() && history.currentAction()->actionName() == "Edit Mask") ++count;
  return count;
}

}  // namespace

class MaskPageEndToEndTest : public MaskPageFixture {
 protected:
  // Brush, undo, lasso, magic wand on the mask page; answers the alpha the
  // layer has after the last tool.
  std::vector<uint8_t> editOnMaskPage() {
    showPage(KPMainViewController::kMaskPage);
    const auto maskPage = page();
    EXPECT_TRUE(maskPage);
    if (!maskPage) return {};
    EXPECT_EQ(maskHistory()->editingMaskLayerID(), currentLayer()->layerID());
    EXPECT_TRUE(maskHistory()->startMask());
    screenshot("mask_page_phone");

    // The brush erases along a stroke; the page's undo takes it back.
    const auto original = layerAlpha();
    stroke(along({{0.1, 0.2}, {0.3, 0.2}}, 12));
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
    EXPECT_GT(countBelow(layerAlpha(), 128), 100u) << "the brush erased";
    driver->tapView(*screen->rowButton(0));
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
    EXPECT_EQ(layerAlpha(), original) << "the page's undo gives the alpha back";

    // A lasso loop round the top-left corner, accepted with the second context button.
    oZAppData::getAppData()->setCurrentMaskToolIndex(5);
    maskPage->toolSelectorSelectIndex(5);
    settle(0.3);
    stroke(along({{0.05, 0.05}, {0.3, 0.05}, {0.3, 0.3}, {0.05, 0.3}, {0.05, 0.07}}, 8));
    driver->tapView(*screen->rowButton(4));
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
    screenshot("mask_page_lasso_phone");

    // The magic wand on the red square.
    oZAppData::getAppData()->setCurrentMaskToolIndex(1);
    maskPage->toolSelectorSelectIndex(1);
    settle(0.3);
    stroke({{0.5, 0.5}});
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 2; }));
    const auto alpha = layerAlpha();
    const auto pixels = currentLayer()->image()->size();
    const auto at = [&](double u, double v) {
      return alpha[size_t(v * pixels.height) * size_t(pixels.width) + size_t(u * pixels.width)];
    };
    EXPECT_EQ(at(0.5, 0.5), 0) << "the wand erased the square";
    EXPECT_EQ(at(0.15, 0.15), 0) << "the lasso erased the corner";
    EXPECT_EQ(at(0.8, 0.8), 255) << "the rest stays";
    screenshot("mask_page_wand_phone");
    return alpha;
  }

  void expectOneEditMaskThatUndoes(const std::vector<uint8_t>& edited, const std::vector<uint8_t>& original) {
    ASSERT_TRUE(currentLayer());
    EXPECT_EQ(layerAlpha(), edited) << "the reopened layer has the alpha it had on leaving";
    ASSERT_TRUE(documentHistory());
    EXPECT_EQ(editMaskActions(*documentHistory()), 1u);
    EXPECT_EQ(documentHistory()->currentAction()->actionType(), 6);
    EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
    EXPECT_EQ(maskHistory()->editingMaskLayerID(), oZMaskHistory::kNoLayer);
    driver->tapView(*screen->rowButton(0));
    settle(0.5);
    EXPECT_EQ(layerAlpha(), original) << "undoing \"Edit Mask\" gives the original alpha back";
  }
};

TEST_F(MaskPageEndToEndTest, LeavingThePageRecordsOneEditMaskThatSurvivesAReopen) {
  openPhotoSession();
  ASSERT_TRUE(currentLayer());
  const auto original = layerAlpha();
  const auto edited = editOnMaskPage();
  ASSERT_FALSE(edited.empty());

  showPage(KPMainViewController::kHomePage);
  EXPECT_EQ(editMaskActions(*documentHistory()), 1u);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0) << "leaving empties the mask history";
  EXPECT_EQ(layerAlpha(), edited);

  reopenLastSession();
  expectOneEditMaskThatUndoes(edited, original);
}

TEST_F(MaskPageEndToEndTest, StoppingOnThePageRebuildsTheAlphaFromTheMaskHistoryOnReopen) {
  openPhotoSession();
  ASSERT_TRUE(currentLayer());
  const auto original = layerAlpha();
  const auto edited = editOnMaskPage();
  ASSERT_FALSE(edited.empty());
  EXPECT_EQ(editMaskActions(*documentHistory()), 0u) << "nothing recorded while still on the page";

  reopenLastSession();
  expectOneEditMaskThatUndoes(edited, original);
}

// Control+Z and Control+Shift+Z on the mask page take back and bring back a
// brush stroke as the page's undo and redo buttons do.
TEST_F(MaskPageEndToEndTest, HistoryKeysUndoAndRedoAStrokeAsTheButtonsDo) {
  openPhotoSession();
  ASSERT_TRUE(currentLayer());
  showPage(KPMainViewController::kMaskPage);
  ASSERT_TRUE(page());
  const auto original = layerAlpha();
  stroke(along({{0.1, 0.2}, {0.3, 0.2}}, 12));
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
  const auto stroked = layerAlpha();
  ASSERT_NE(stroked, original);

  const uint32_t control = plat::ui::KeyModifierControl;
  for (const bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "keys" : "buttons");
    if (keys) {
      EXPECT_TRUE(driver->pressKey(plat::ui::Key::Z, control));
    } else {
      driver->tapView(*screen->rowButton(0));
    }
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
    EXPECT_EQ(layerAlpha(), original);
    if (keys) {
      EXPECT_TRUE(driver->pressKey(plat::ui::Key::Z, control | plat::ui::KeyModifierShift));
    } else {
      driver->tapView(*screen->rowButton(1));
    }
    EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
    EXPECT_EQ(layerAlpha(), stroked);
  }
}

// On a full disk a mask stroke cannot be saved: the stroke is taken back and
// an alert that stays until it is closed says so.
TEST_F(MaskPageEndToEndTest, AStrokeThatCannotBeSavedIsTakenBackWithAnAlertThatStays) {
  openPhotoSession();
  ASSERT_TRUE(currentLayer());
  showPage(KPMainViewController::kMaskPage);
  ASSERT_TRUE(page());
  const auto original = layerAlpha();
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  stroke(along({{0.1, 0.2}, {0.3, 0.2}}, 12));
  // The stroke's files are written off the main thread: writes fail until
  // the failure has been seen.
  ASSERT_TRUE(waitUntil([] { return !testsupport::saveFailureShown().empty(); }));
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  settle(4.0);
  EXPECT_EQ(testsupport::saveFailureShown(), oZMaskTool::kStepNotSavedMessage);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_EQ(layerAlpha(), original) << "the stroke is taken back";
  screenshot("mask_stroke_not_saved_phone");
  testsupport::closeSaveFailure();
  settle(0.5);
  EXPECT_EQ(testsupport::saveFailureShown(), "");
}
