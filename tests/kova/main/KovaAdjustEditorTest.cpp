// The adjustment-layer editor on the real Kova main screen: its toolbar,
// tool view and panel come as one screen layer with its own button set,
// Compare works through the screen's buttons, and cancelling brings the
// tool section's chrome back.

#include "adjust/KPLayerAdjustEditor.h"
#include "adjust/KPLayerAdjustEditorDelegate.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPEditorToolbar.h"
#include "features/KPToolSettings.h"
#include "gpu/KPMetalImage.h"
#include "kova/KovaScreenTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Counts the calls instead of noting that one came, so that a cancel reported twice would fail the
// test.
class ClosedCounter : public KPLayerAdjustEditorDelegate {
 public:
  int closed = 0;
  void adjustEditorClosed() override { ++closed; }
};

class KovaAdjustEditorTest : public KovaScreenTest {
 protected:
  void SetUp() override {
    KovaScreenTest::SetUp();
    KPLayerAdjustEditor::installLinks();
  }
  // The editor goes first, while the screen that holds its toolbar and panel is still there.
  void TearDown() override {
    KPLayerAdjustEditor::releaseShared();
    KovaScreenTest::TearDown();
  }

  // Puts the layer straight into the stack, with no add step, and makes it current. The next one,
  // or the editor's adjustment layer, therefore goes on top of it. The mask 0xF writes all four
  // channels.
  static void addColourLayer(plat::Size size, float r, float g, float b) {
    auto image = KPMetalImage::createWithSize(size);
    image->fillWithColorRedGreenBlueAlphaChannels(r, g, b, 1, 0xF);
    auto& stack = *oZAppData::getAppData()->getLayerStack();
    stack.addLayer(KPLayer::initDummyWithImage(image, nullptr));
    stack.setCurrentLayerIndex(stack.numberOfLayers() - 1);
  }
};

TEST_F(KovaAdjustEditorTest, TheEditorPushesItsChromeOnTheScreenAndCancelPopsIt) {
  present();
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  // The session screen comes up with the main screen and would cover it, so it is dismissed
  // without animation before the layers are made.
  screen->dismissViewControllerAnimatedCompletion(false);
  addColourLayer({400, 300}, 0.2f, 0.4f, 0.8f);
  addColourLayer({200, 150}, 0.95f, 0.55f, 0.1f);
  settle(3.5);

  auto closed = std::make_shared<ClosedCounter>();
  KPLayerAdjustEditor::addWithTypeDelegate(14, closed);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  settle(0.5);
  const auto editor = KPLayerAdjustEditor::shared();
  // Entry 0 belongs to the tool section and the last one to the editor. The reference taken below
  // is used before the cancel, which removes the entry it refers to.
  ASSERT_EQ(screen->pushedUILayers().size(), 2u);
  const auto& chrome = screen->pushedUILayers().back();
  EXPECT_EQ(chrome.topToolbar, editor->toolbar());
  EXPECT_EQ(chrome.bottomBar, editor->bottomBar());
  EXPECT_EQ(editor->toolbar()->view()->superview(), screen->topAnimatingContainer());
  EXPECT_EQ(editor->bottomBar()->view()->superview(), screen->bottomContainer());
  EXPECT_EQ(editor->toolbar()->view()->alpha(), 1);
  EXPECT_FALSE(screen->enableContextMenu());
  ASSERT_EQ(screen->pushedContextButtons().size(), 2u);
  EXPECT_EQ(screen->pushedContextButtons().back().ID, 13);
  // The editor's button set shows button 5 alone, its Compare button; the other five must be
  // hidden.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(screen->contextButton(i)->alpha(), i == 5 ? 1 : 0) << i;
  EXPECT_EQ(screen->rightButton3Label()->attributedText().string(), "Compare");
  // The tool section's home bar went under the editor's panel.
  EXPECT_EQ(screen->pushedUILayers()[0].bottomBar->view()->alpha(), 0);
  screenshot("adjust-editor");

  // The two colour layers have indices 0 and 1, so index 2 is the adjustment layer that the editor
  // added.
  const auto layer = oZAppData::getAppData()->getLayerStack()->layerAtIndex(2);
  auto& compare = *screen->contextButton(5);
  // Compare works while it is held: touching down hides the adjustment layer so that the picture
  // shows without it, and letting go brings it back.
  compare.sendActionsForControlEvents(plat::ui::ControlEventTouchDown);
  EXPECT_TRUE(layer->hidden());
  compare.sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  EXPECT_FALSE(layer->hidden());

  // Cancelling must take away both things the editor pushed, its screen layer and its buttons,
  // leaving one of each, and tell the delegate once.
  editor->toolbarCancel();
  settle(0.5);
  EXPECT_EQ(closed->closed, 1);
  EXPECT_EQ(screen->pushedUILayers().size(), 1u);
  EXPECT_EQ(screen->pushedContextButtons().size(), 1u);
  EXPECT_TRUE(screen->enableContextMenu());
  EXPECT_EQ(screen->pushedUILayers()[0].bottomBar->view()->alpha(), 1);
  EXPECT_EQ(editor->toolbar()->view()->superview(), nullptr);
  // Button 4 was hidden under the editor's set, so its being visible shows that the earlier set is
  // back in force.
  EXPECT_EQ(screen->contextButton(4)->alpha(), 1);
}

}  // namespace
