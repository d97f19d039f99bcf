// A text layer of a written session merged through the filter panel's
// button: the cover first, the merge on a timer of the run loop's clock, one
// undo step, the categories back after the reveal, and the same pixels after
// the session is opened again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classic/ClassicFixture.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionTextEdit.h"
#include "kova/panels/KPBottomPanelFilter.h"
#include "kova/panels/KPBottomPanelFilterDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "support/StackComposite.h"
#include "support/WrittenSession.h"
#include "text/KPTextData.h"
#include "uikit/oZAppCoverView.h"

namespace {

// The first written layer's image has the same 240 by 180 pixels. The composites compared below
// are all asked for at this size, which shareBeyond relies on.
constexpr plat::Size kCanvas{240, 180};

// Logs only the two merge calls, so the exact comparisons of `calls` are not disturbed by the
// category and closing callbacks.
class MergeRecorder : public KPBottomPanelFilterDelegate {
 public:
  std::vector<std::string> calls;
  void filterPanelDidClose() override {}
  void filterPanelWillClose() override {}
  void filterPanelCategorySelected(int64_t) override {}
  void filterPanelResetCategory(int64_t) override {}
  void filterPanelCategoryTappedAgain() override {}
  void filterPanelWillMergeText() override { calls.emplace_back("willMerge"); }
  void filterPanelTextMerged() override { calls.emplace_back("merged"); }
};

// Largest channel difference of two composites, and the share of bytes
// that differ by more than `tolerance`.
double shareBeyond(const oZImage& a, const oZImage& b, int tolerance) {
  // The size comes from `a` alone, so `b` must be at least as large, and neither may be empty or
  // the division below is zero by zero. A 240 by 180 composite has 172800 bytes.
  const size_t bytes = size_t(a.width()) * size_t(a.height()) * 4;
  size_t beyond = 0;
  // Each comparison adds 0 or 1. The tolerance itself still passes: at 8, the bytes 100 and 108
  // count as equal, 100 and 109 do not.
  for (size_t i = 0; i < bytes; ++i)
    beyond += std::abs(int(a.pixelArray()[i]) - int(b.pixelArray()[i])) > tolerance;
  return double(beyond) / double(bytes);
}

class FilterPanelTextMergeTest : public ClassicScreenTest {
 protected:
  // The panel is a child controller of the screen, so the references go from the inside out,
  // before the session is closed and the base fixture ends.
  void TearDown() override {
    panel.reset();
    screen.reset();
    driver.reset();
    testsupport::closeWrittenSession();
    ClassicScreenTest::TearDown();
  }

  // A grey canvas under an orange layer carrying one text, written as a session.
  void presentTextSession() {
    startDriver();
    testsupport::openWrittenSession();
    const auto grey = [](int, int) { return testsupport::Rgba{90, 100, 110, 255}; };
    const auto orange = [](int, int) { return testsupport::Rgba{240, 140, 30, 255}; };
    testsupport::addWrittenLayer(testsupport::paintedImage(240, 180, grey), oZBlendInfoMakeDefault());
    testsupport::addWrittenLayer(testsupport::paintedImage(160, 120, orange),
                                 classictest::placement(0.6, 0.2));
    showScreen();
    testsupport::startHistory();
    settle();
    // The composite before any text exists; the test later compares against it to prove that the
    // text is visible at all.
    plain = canvas();
    KPTextData item;
    item.setText("Merge me");
    item.setCenter({0.5, 0.5});
    item.setScale(1.5);
    item.setTextColor({1, 1, 1, 1});
    const auto layer = current();
    // Read before setTextData replaces it, because the undo action below needs both the old and
    // the new text.
    const auto old = layer->textData();
    layer->setTextData(plat::Value::array({item.getData()}));
    KPTextData::drawTextItemsOnLayer(*layer);
    oZAppData::getAppData()->getLayerStack()->serialize();
    layer->drawCompletedOnLayer();
    history()->addAction(std::make_shared<KPActionTextEdit>(*layer, old, layer->textData()));
    settle();
  }

  void showPanel() {
    panel = plat::ui::ViewController::make<KPBottomPanelFilter>();
    panel->setDelegate(recorder);
    const auto root = screen->view();
    const plat::Rect bounds = root->bounds();
    panel->view()->setFrame({0, bounds.height() - 136, bounds.width(), 136});
    root->addSubview(panel->view());
    screen->addChildViewController(panel);
    panel->didMoveToParentViewController(screen.get());
    // Swaps the category row for the text notice and the merge button, as the current layer
    // carries text by now.
    panel->checkIfTextOrAdjustmentLayer();
    settle(0.1);
  }

  // Looked up anew on each call, so that after the reopening the test sees the reopened session's
  // layer and history, not the earlier ones.
  static std::shared_ptr<KPLayer> current() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  static std::shared_ptr<oZImage> canvas() {
    return testsupport::screenComposite(*oZAppData::getAppData()->getLayerStack(), kCanvas);
  }

  // The canvas drawn afresh, then the screen.
  void canvasShot(const std::string& name) {
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    settle(0.2);
    screenshot(name);
  }

  std::shared_ptr<oZImage> plain;
  std::shared_ptr<MergeRecorder> recorder = std::make_shared<MergeRecorder>();
  std::shared_ptr<KPBottomPanelFilter> panel;
};

}  // namespace

TEST_F(FilterPanelTextMergeTest, TheMergeButtonMergesTheTextInOneStepThatSurvivesAReopen) {
  presentTextSession();
  ASSERT_TRUE(current() && current()->hasText());
  showPanel();
  ASSERT_EQ(panel->mergeTextButton()->alpha(), 1);
  EXPECT_EQ(panel->collectionView()->alpha(), 0);
  canvasShot("filter_panel_text_notice");
  // Taken before the merge and kept as the reference for both later comparisons, the merged canvas
  // and the reopened one.
  const auto withText = canvas();
  ASSERT_TRUE(withText && plain);
  EXPECT_GT(shareBeyond(*withText, *plain, 8), 0.01) << "the text shows";
  // The text edit is already in the list, so the merge is measured as a difference from this
  // count.
  const size_t steps = history()->undoList().size();

  // A tap that ends at once, so that the steps after it can be watched.
  const int finger = driver->touchDown(driver->centerOfView(*panel->mergeTextButton()));
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  driver->touchUp(finger);
  EXPECT_TRUE(oZAppCoverView::isCovered()) << "the cover goes up at once";
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"willMerge"});
  // The two advances bracket the timer: it must still be waiting 0.05 s after the touch ends and
  // must have fired by 0.12 s.
  driver->advance(0.05);
  EXPECT_TRUE(current()->hasText()) << "the timer has not fired";
  driver->advance(0.07);
  EXPECT_FALSE(current()->hasText()) << "merged when the timer fired";
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"willMerge"}) << "told after the reveal";
  // Runs past the end of the reveal; only then may the delegate hear "merged" and the categories
  // take touches again.
  driver->advance(KPBottomPanelFilter::kMergeReveal + 0.05);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willMerge", "merged"}));
  EXPECT_EQ(panel->collectionView()->alpha(), 1);
  EXPECT_TRUE(panel->collectionView()->isUserInteractionEnabled());
  EXPECT_EQ(panel->mergeTextButton()->alpha(), 0);
  EXPECT_EQ(panel->textInfoLabel()->alpha(), 0);
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::currentCover()) << "the cover is gone";
  EXPECT_EQ(history()->currentAction()->actionName(), "Merge Text");
  EXPECT_EQ(history()->undoList().size(), steps + 1) << "one undo step";
  // Of 172800 bytes at most 345 may differ by more than 4, so a shifted or doubled text would not
  // pass unnoticed.
  EXPECT_LT(shareBeyond(*canvas(), *withText, 4), 0.002) << "the merged text looks as before";
  canvasShot("filter_panel_text_merged");

  // The test lets go of its panel before the session is replaced; the reset in TearDown then finds
  // nothing left to do.
  panel.reset();
  reopenLastSession();
  ASSERT_TRUE(current());
  EXPECT_FALSE(current()->hasText());
  // Looser than the check before the reopening: differences up to 40 pass, and up to 1727 bytes
  // may exceed that.
  EXPECT_LT(shareBeyond(*canvas(), *withText, 40), 0.01) << "the same pixels from the stored files";
  EXPECT_EQ(history()->currentAction()->actionName(), "Merge Text");
}
