// The adjustment-layer editor end to end on the classic screen, and its
// calls into the Kova main screen through a recording stand-in.

#include "adjust/KPAdjustStopsSettings.h"
#include "adjust/KPLayerAdjustEditor.h"

#include <gtest/gtest.h>

#include "adjust/KPAdjustGradientLView.h"
#include "adjust/KPLayerAdjustGradientL.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "adjust/KPLayerAdjustVignette.h"
#include "classic/LayerPanelFixture.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLayerAdjust.h"
#include "document/KPAddLayerAction.h"
#include "document/KPIDManager.h"
#include "document/KPSession.h"
#include "features/KPEditorToolbar.h"
#include "features/KPToolSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "kova/main/KPKovaViewController.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/CollectionView.h"
#include "support/SaveFailureShown.h"
#include "support/StackComposite.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSlider.h"
#include "uikit/oZVListView.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// Runs the editor on the layer panel's classic screen. The editor and the selector are shared
// objects, so TearDown releases them before the base class clears up, and no state reaches the
// next test.
class AdjustEditorTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    // The session register prunes unregistered session folders when it is
    // first used (at apply); opened here, before the session is written.
    KPSession::getSession();
    KPLayerAdjustEditor::installLinks();
  }
  void TearDown() override {
    KPLayerAdjustEditor::releaseShared();
    KPLayerAdjustSelector::releaseShared();
    LayerPanelTest::TearDown();
  }

  static std::shared_ptr<KPLayerAdjustEditor> editor() { return KPLayerAdjustEditor::shared(); }

  // Plays a drag as the slider would report it: a start, one value halfway and the final value.
  // From 0.5 to 0.8 the panel hears 0.65 and then 0.8. The delegate calls are made by hand around
  // setValue.
  void dragSlider(float to) {
    auto panelBar = editor()->bottomBar();
    auto slider = panelBar->sliderView();
    panelBar->sliderValueWillChange(*slider);
    slider->setValue((slider->value() + to) / 2);
    panelBar->sliderValueChanging(*slider, slider->value());
    slider->setValue(to);
    panelBar->sliderValueChanged(*slider, to);
  }

  // The flatten of the stack against the composite below the top layer with
  // the adjustment's formula applied on the CPU.
  static void expectFlattenMatchesReference(const std::string& stage, KPLayerStack& stack = layers()) {
    SCOPED_TRACE(stage);
    const auto top = stack.layerAtIndex(stack.numberOfLayers() - 1);
    // Hiding the top layer yields the picture beneath it. It must be shown again before the second
    // flatten, and it ends up visible, so the helper expects a top layer that is not hidden and
    // carries an adjustment.
    top->setHidden(true);
    const auto below = stack.getFlattenImage()->getPixelRepresentation();
    top->setHidden(false);
    const auto flat = stack.getFlattenImage()->getPixelRepresentation();
    const auto own = top->image()->getPixelRepresentation();
    ASSERT_TRUE(below && flat && own);
    const auto adjust = top->getAdjustment();
    ASSERT_TRUE(adjust);
    float params[10] = {};
    adjust->fillParamsIntoStartIndex(params, 0);
    int worst = 0;
    // Takes every third pixel in both directions and keeps the largest difference, so a failure
    // gives one number instead of one message per pixel.
    for (int y = 0; y < flat->height(); y += 3) {
      for (int x = 0; x < flat->width(); x += 3) {
        const uint8_t* b = below->getPixelY(x, y);
        // The layer's own picture may differ in size from the canvas, so the coordinates are
        // scaled: with 64 against 128 pixels, x = 50 reads column 25.
        const uint8_t* o =
            own->getPixelY(x * own->width() / flat->width(), y * own->height() / flat->height());
        const uint8_t* f = flat->getPixelY(x, y);
        for (int c = 0; c < 3; ++c) {
          double expected = 0;
          if (adjust->type() == 14) {
            // Moves the pixel towards a grey of brightness params[0], by as much as the layer
            // picture's red byte says. With b = 200, params[0] = 0.4 and o = 128 the target is 102
            // and the result about 151.
            expected = b[c] + (params[0] * 255 - b[c]) * (o[0] / 255.0);
          } else {
            expected = o[c];  // Gradient: the ramp over the canvas
          }
          worst = std::max(worst, std::abs(int(std::lround(expected)) - int(f[c])));
        }
      }
    }
    // Three levels out of 255 leave room for rounding and scaling.
    EXPECT_LE(worst, 3);
  }

  // The screen's one-pass composite of the whole stack against the flatten.
  void expectScreenMatchesFlatten() {
    auto& stack = layers();
    const auto flat = stack.getFlattenImage()->getPixelRepresentation();
    const plat::Size size{double(flat->width()), double(flat->height())};
    const auto shown = testsupport::screenComposite(stack, size);
    ASSERT_TRUE(shown);
    int worst = 0;
    // The outermost pixels are left out, and every fourth one is compared in both directions.
    for (int y = 1; y + 1 < shown->height(); y += 4)
      for (int x = 1; x + 1 < shown->width(); x += 4)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(shown->getPixelY(x, y)[c]) - int(flat->getPixelY(x, y)[c])));
    EXPECT_LE(worst, 4);
  }

  // The session as the editor opens it again from its folder.
  static std::unique_ptr<KPLayerStack> reopenSession() {
    // Saves the live stack and reads it into a second one: first the stack, then each layer's
    // contents, then its attributes. The checks are EXPECT because gtest's ASSERT cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(layers().serialize());
    auto reopened = std::make_unique<KPLayerStack>();
    EXPECT_TRUE(reopened->deserialize());
    for (int i = 0; i < reopened->numberOfLayers(); ++i) {
      EXPECT_TRUE(reopened->layerAtIndex(i)->deserialize()) << i;
      reopened->layerAtIndex(i)->deserializeAttributes();
    }
    // The base size is passed on from the live stack, so both flatten at the same size and can be
    // compared.
    reopened->updateBaseSize(layers().baseSize());
    return reopened;
  }
};

}  // namespace

TEST_F(AdjustEditorTest, AVignetteLayerIsAddedEditedUndoneAndReopened) {
  presentSession();
  addAdjustmentThroughMenu(13);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  ASSERT_EQ(layers().numberOfLayers(), 4);
  EXPECT_EQ(layers().currentLayerIndex(), 3);
  const auto layer = layers().layerAtIndex(3);
  ASSERT_TRUE(std::dynamic_pointer_cast<KPLayerAdjustVignette>(layer->getAdjustment()));
  // The panel holds the layer's own adjustment object, so a slider change reaches the layer
  // directly.
  EXPECT_EQ(editor()->bottomBar()->adjust(), layer->getAdjustment());
  EXPECT_EQ(editor()->toolbar()->toolNameLabel()->text(), "Vignette");
  EXPECT_TRUE(editor()->isAddingLayer());
  // The first five row buttons vanish while editing; the sixth, which compares, stays.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen->rowButton(i)->alpha(), 0) << i;
  EXPECT_EQ(screen->rowButton(5)->alpha(), 1);
  // One finger must not pan the canvas while the editor is open; panning comes back after accept.
  EXPECT_FALSE(screen->scrollView()->enableSingleTouchPan());
  settle(0.3);
  screenshot("adjust_editor_vignette_panel");

  // Counted once the layer is already in the stack. Dragging adds no step, and accepting adds
  // exactly one, which covers the new layer together with its edits.
  const size_t steps = history()->undoList().size();
  dragSlider(0.8f);
  EXPECT_EQ(history()->undoList().size(), steps);
  expectFlattenMatchesReference("size dragged");
  editor()->bottomBar()->selectCategory(2);
  dragSlider(0.4f);
  EXPECT_FLOAT_EQ(float(std::dynamic_pointer_cast<KPLayerAdjustVignette>(layer->getAdjustment())->brightness),
                  0.4f);

  // Compare hides the layer while held, also on a release outside.
  const int finger = driver->touchDown(driver->centerOfView(*screen->rowButton(5)));
  EXPECT_TRUE(layer->hidden());
  // Moves off the button before lifting, so the layer has to reappear through the release outside.
  driver->touchMove(finger, {5, 5});
  driver->touchUp(finger);
  EXPECT_FALSE(layer->hidden());

  editor()->toolbarAccept();
  settle(0.3);
  EXPECT_FALSE(KPLayerAdjustEditor::isEditorActive());
  EXPECT_EQ(history()->undoList().size(), steps + 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  EXPECT_TRUE(screen->scrollView()->enableSingleTouchPan());
  expectFlattenMatchesReference("accepted");
  expectScreenMatchesFlatten();
  // Kept as the state that a cancelled edit must restore in full.
  const plat::Value accepted = layer->attributes();

  // Edit and cancel: the whole attribute dictionary comes back, nothing is recorded.
  KPLayerNeighbours::editAdjustmentLayer(layer);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  EXPECT_FALSE(editor()->isAddingLayer());
  dragSlider(0.1f);
  editor()->toolbarCancel();
  settle(0.3);
  EXPECT_EQ(layer->attributes(), accepted);
  EXPECT_EQ(history()->undoList().size(), steps + 1);
  expectFlattenMatchesReference("cancelled");

  // Undo takes the whole layer away, and redo must bring it back with the edited values, not the
  // defaults.
  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(layers().numberOfLayers(), 3);
  ASSERT_TRUE(history()->redo());
  ASSERT_EQ(layers().numberOfLayers(), 4);
  expectFlattenMatchesReference("redone");

  const auto reopened = reopenSession();
  ASSERT_EQ(reopened->numberOfLayers(), 4);
  EXPECT_EQ(reopened->layerAtIndex(3)->attributes()[KPLayer::kAdjustmentParamsKey],
            accepted[KPLayer::kAdjustmentParamsKey]);
  expectFlattenMatchesReference("reopened", *reopened);
}

// On a full disk the new layer's files cannot be written: the layer is taken
// off the screen, no step is recorded, the user is told why, and the session
// reopens without it.
TEST_F(AdjustEditorTest, ANewLayerWhoseFilesCannotBeWrittenIsTakenBackAndTheUserTold) {
  presentSession();
  addAdjustmentThroughMenu(13);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  ASSERT_EQ(layers().numberOfLayers(), 4);
  // Counted with the layer on screen but not yet accepted, so an equal count afterwards means that
  // the failed accept recorded nothing.
  const size_t steps = history()->undoList().size();
  dragSlider(0.8f);
  // The layer's image and mask do not fit; the small files after them do.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, 0, 2);
  editor()->toolbarAccept();
  // Cleared right after the accept, because reopenSession below saves the session again and must
  // be able to write.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  settle(0.3);
  EXPECT_FALSE(KPLayerAdjustEditor::isEditorActive());
  EXPECT_EQ(layers().numberOfLayers(), 3);
  EXPECT_EQ(history()->undoList().size(), steps);
  // What the user sees: the list without the layer, and the alert over the editor.
  EXPECT_EQ(panel()->layerList()->numberOfItems(), 3);
  settle(0.5);
  screenshot("adjust_editor_unwritten_layer_taken_back");
  // Only the start is compared, which leaves room for a reason after the fixed message. The helper
  // also closes the alert.
  const std::string shown = testsupport::readAndCloseSaveFailure(*driver);
  EXPECT_TRUE(shown.starts_with(KPActionHistory::kUnsavedStepMessage)) << shown;
  EXPECT_EQ(reopenSession()->numberOfLayers(), 3);
}

TEST_F(AdjustEditorTest, AGradientLayerFollowsItsHandles) {
  presentSession();
  addAdjustmentThroughMenu(15);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  const auto layer = layers().layerAtIndex(3);
  const auto gradient = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(layer->getAdjustment());
  ASSERT_TRUE(gradient);
  const auto handles = std::dynamic_pointer_cast<KPAdjustGradientLView>(editor()->currentUIInfo()->view);
  ASSERT_TRUE(handles);
  // The scroll view passes canvas touches to its target view, so the handles must be the target
  // while the gradient is edited.
  EXPECT_EQ(screen->scrollView()->targetView(), handles);
  settle(0.3);
  screenshot("adjust_editor_gradient_handles");

  // Drag each handle (the tool view takes the canvas's forwarded touches).
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  // Handle positions are fractions of the layer: they are turned into points of the canvas view
  // and then into window points, which a touch needs.
  const auto drag = [&](plat::Point layerFrom, plat::Point layerTo) {
    const plat::Point from = *canvas->convertCurrentLayerPointToViewPoint(layerFrom);
    const plat::Point to = *canvas->convertCurrentLayerPointToViewPoint(layerTo);
    auto touch = std::make_shared<plat::ui::Touch>(handles->convertPointToView(from, nullptr), driver->now());
    const plat::ui::Event event(driver->now(), {touch});
    handles->touchesBeganWithEvent({touch}, event);
    // The move comes 0.05 s after the start, longer than the 1/60 s within which the view holds
    // back its reports.
    touch->update(plat::ui::TouchPhase::Moved, handles->convertPointToView(to, nullptr),
                  driver->now() + 0.05);
    handles->touchesMovedWithEvent({touch}, event);
    handles->touchesEndedWithEvent({touch}, event);
  };
  // The drags begin where the two handles first stand, since a touch has to land near a handle to
  // grab it.
  drag({0.5, 0.1}, {0.1, 0.2});
  drag({0.5, 0.9}, {0.9, 0.7});
  EXPECT_NEAR(gradient->p1.x, 0.1, 0.02);
  EXPECT_NEAR(gradient->p2.y, 0.7, 0.02);
  expectFlattenMatchesReference("handles dragged");
  // A colour picker left open on the stop editor goes with the panel.
  const auto stops = std::dynamic_pointer_cast<KPAdjustStopsSettings>(editor()->currentUIInfo()->settings);
  ASSERT_TRUE(stops);
  // In the bar's own coordinates: 0.985 is within reach of the end stop, and y = -9 lies on its
  // knob over the bar.
  stops->editColorForPoint({stops->gradientPreview()->bounds().size.width * 0.985, -9});
  // Held here so that the picker's view can still be checked after the panel has let go of it.
  const auto picker = stops->colorPicker();
  ASSERT_TRUE(picker);
  editor()->toolbarAccept();
  settle(0.3);
  EXPECT_FALSE(stops->colorPicker());
  EXPECT_FALSE(picker->view()->superview());
  expectFlattenMatchesReference("accepted");
  expectScreenMatchesFlatten();
  // Undo and redo must bring the dragged handles back too, which the flatten shows.
  ASSERT_TRUE(history()->undo());
  ASSERT_TRUE(history()->redo());
  expectFlattenMatchesReference("redone");
  const auto reopened = reopenSession();
  expectFlattenMatchesReference("reopened", *reopened);
}

TEST_F(AdjustEditorTest, RefusalsLeaveTheEditorInactive) {
  presentSession();
  // A layer without an adjustment opens nothing.
  KPLayerNeighbours::editAdjustmentLayer(layers().layerAtIndex(0));
  EXPECT_FALSE(KPLayerAdjustEditor::isEditorActive());
  // A full stack refuses with a toast.
  const int64_t most = oZAppData::getAppData()->maxNumLayerSupported();
  // Fills the stack directly, not through the editor, so the next add is the first to meet the
  // limit.
  while (layers().numberOfLayers() < most)
    layers().addLayer(classictest::colourLayer({40, 30}, 0.5f, 0.5f, 0.5f, oZBlendInfoMakeDefault()));
  KPLayerNeighbours::addAdjustmentLayer(14, {});
  EXPECT_FALSE(KPLayerAdjustEditor::isEditorActive());
  settle(0.1);
  EXPECT_EQ(toast(), "Maximum layers reached");
  EXPECT_EQ(layers().numberOfLayers(), most);
  while (layers().numberOfLayers() > 3) layers().removeLayer(layers().numberOfLayers() - 1);
  // Three layers are left, so index 2 makes the top one current before the next add.
  layers().setCurrentLayerIndex(2);
  // A second add while a panel is open is refused.
  KPLayerNeighbours::addAdjustmentLayer(14, {});
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  // The count is 4, not 5: the first add is in the stack, the second was turned down.
  KPLayerNeighbours::addAdjustmentLayer(13, {});
  EXPECT_EQ(layers().numberOfLayers(), 4);
  // Cancelling a new layer removes it and records nothing.
  const size_t steps = history()->undoList().size();
  editor()->toolbarCancel();
  settle(0.3);
  EXPECT_EQ(layers().numberOfLayers(), 3);
  EXPECT_EQ(history()->undoList().size(), steps);
}

namespace {

// Takes the editor's place as the handles' delegate, so a test sees the reports in order and the
// editor does not act on them.
class RecordingToolViewHost : public KPToolViewDelegate {
 public:
  std::vector<std::string> calls;
  void toolSettingsNeedsSync() override { calls.push_back("sync"); }
  void toolViewParamsChanging() override { calls.push_back("changing"); }
  void toolViewParamsChanged() override { calls.push_back("changed"); }
};

}  // namespace

// The expected list at the end depends on each touch below, so an added or moved step changes it.
TEST_F(AdjustEditorTest, GradientHandlesGrabThrottleAndIgnoreTwoFingers) {
  presentSession();
  KPLayerNeighbours::addAdjustmentLayer(16, {});
  const auto gradient =
      std::dynamic_pointer_cast<KPLayerAdjustGradientL>(layers().layerAtIndex(3)->getAdjustment());
  const auto handles = std::dynamic_pointer_cast<KPAdjustGradientLView>(editor()->currentUIInfo()->view);
  ASSERT_TRUE(gradient && handles);
  auto host = std::make_shared<RecordingToolViewHost>();
  handles->setDelegate(host);
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  // Time stands still until advance is called, which makes the 1/60 s limit exact however slowly
  // the test runs.
  auto clock = std::make_shared<plat::VirtualClock>();
  handles->setClock(clock);
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  // Both handles' places on the canvas, read before any drag; the grabs below are aimed from them.
  const plat::Point a = *canvas->convertCurrentLayerPointToViewPoint(gradient->p1);
  const plat::Point b = *canvas->convertCurrentLayerPointToViewPoint(gradient->p2);
  const auto touchAt = [&](plat::Point p) {
    return std::make_shared<plat::ui::Touch>(handles->convertPointToView(p, nullptr), clock->now());
  };
  const auto begin = [&](const std::shared_ptr<plat::ui::Touch>& t) {
    handles->touchesBeganWithEvent({t}, plat::ui::Event(clock->now(), {t}));
  };
  const auto move = [&](const std::shared_ptr<plat::ui::Touch>& t, plat::Point p) {
    t->update(plat::ui::TouchPhase::Moved, handles->convertPointToView(p, nullptr), clock->now());
    handles->touchesMovedWithEvent({t}, plat::ui::Event(clock->now(), {t}));
  };
  const auto end = [&](const std::shared_ptr<plat::ui::Touch>& t) {
    handles->touchesEndedWithEvent({t}, plat::ui::Event(clock->now(), {t}));
  };

  // 20 points from the first handle grabs it.
  auto finger = touchAt({a.x + 20, a.y});
  begin(finger);
  EXPECT_EQ(handles->movingPoint(), KPAdjustGradientLView::kFirst);
  // Lifting the finger reports "changed" even though nothing moved.
  end(finger);
  // Midway on the axis the whole line moves.
  const plat::Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  finger = touchAt(mid);
  begin(finger);
  ASSERT_EQ(handles->movingPoint(), KPAdjustGradientLView::kBoth);
  const plat::Point p1 = gradient->p1, p2 = gradient->p2;
  move(finger, {mid.x + 10, mid.y});
  EXPECT_GT(gradient->p1.x, p1.x);
  // Both ends shift by the same amount, so the line keeps its length and direction.
  EXPECT_NEAR(gradient->p2.x - p2.x, gradient->p1.x - p1.x, 1e-6);
  // Within 1/60 s a move is written but not announced.
  const plat::Point moved = gradient->p1;
  move(finger, {mid.x + 20, mid.y});
  EXPECT_GT(gradient->p1.x, moved.x);
  // 0.02 s is more than 1/60 s (about 0.0167), so the next move is announced again.
  clock->advance(0.02);
  move(finger, {mid.x + 30, mid.y});
  // A second finger stops the drag.
  auto second = touchAt({10, 10});
  begin(second);
  const plat::Point held = gradient->p1;
  // This is 30 points past the last move, yet the handle stays put while the second finger is
  // down.
  move(finger, {mid.x + 60, mid.y});
  EXPECT_EQ(gradient->p1, held);
  end(second);
  end(finger);
  // In order: the first grab's end, the first move of the line, the move after the clock advanced,
  // and the end of each of the two fingers. The move made within 1/60 s is missing.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed", "changing", "changing", "changed", "changed"}));
  editor()->toolbarCancel();
  settle(0.3);
}

// The Kova path against a screen that records what it is asked.
namespace {

// Overrides what the editor asks of the main screen and writes each request down, keeping the last
// buttons and chrome for a closer look.
class RecordingKovaScreen : public KPKovaViewController {
 public:
  std::vector<std::string> calls;
  std::shared_ptr<KPMetalImageView> canvas;
  std::shared_ptr<oZVirtualScrollView> scroll;
  bool contextMenu = true;
  // Both stay empty until something is pushed, so the test can tell "never pushed" from "pushed
  // empty".
  std::optional<KPContextButtonSet> buttons;
  std::optional<KPScreenUILayer> chrome;

  std::shared_ptr<KPMetalImageView> imageView() const override { return canvas; }
  std::shared_ptr<oZVirtualScrollView> scrollView() const override { return scroll; }
  bool enableContextMenu() const override { return contextMenu; }
  void setEnableContextMenu(bool enable) override {
    contextMenu = enable;
    calls.push_back(std::string("contextMenu ") + (enable ? "on" : "off"));
  }
  void pushUILayerAnimatedCompletion(KPScreenUILayer layer, bool, std::function<void()> completion) override {
    chrome = std::move(layer);
    calls.push_back("pushUILayer");
    // Runs the completion at once, with no animation, so what the editor does afterwards happens
    // within the same call. The check allows for a caller that passes none.
    if (completion) completion();
  }
  void popUILayerAnimatedCompletion(bool, std::function<void()> completion) override {
    calls.push_back("popUILayer");
    if (completion) completion();
  }
  void pushContextButtonsAnimated(KPContextButtonSet set, bool) override {
    buttons = std::move(set);
    calls.push_back("pushContextButtons");
  }
  void popContextButtonsAnimated(bool) override { calls.push_back("popContextButtons"); }
  void loLayerStackModified() override { calls.push_back("stackModified"); }
  void updateLayerStackView() override { calls.push_back("updateLayerStackView"); }

 protected:
  // Protected, so the screen is created through ViewController::make.
  RecordingKovaScreen() = default;
};

// Counts instead of setting a flag, so being told twice would show.
class ClosedCounter : public KPLayerAdjustEditorDelegate {
 public:
  int closed = 0;
  void adjustEditorClosed() override { ++closed; }
};

}  // namespace

TEST_F(AdjustEditorTest, TheKovaScreenIsAskedForChromeAndContextButtons) {
  presentSession();
  // A global setting, put back at the end so that later tests get the classic screen.
  oZSettings::getSettings().setUseKovaUI(true);
  auto kova = plat::ui::ViewController::make<RecordingKovaScreen>();
  // Lends the classic screen's canvas and scroll view, so the editor works on real views behind
  // the recorded calls.
  kova->canvas = screen->imageView();
  kova->scroll = screen->scrollView();
  KPDataUIInterface::getDataUIInterface()->setViewController(kova);
  auto closed = std::make_shared<ClosedCounter>();
  KPLayerAdjustEditor::addWithTypeDelegate(14, closed);
  ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
  // The context menu is switched off before the editor's own buttons and bottom bar are pushed.
  EXPECT_EQ(kova->calls, (std::vector<std::string>{"contextMenu off", "pushContextButtons", "pushUILayer"}));
  ASSERT_TRUE(kova->buttons && kova->chrome);
  EXPECT_EQ(kova->buttons->ID, 13);
  EXPECT_EQ(kova->buttons->right[2].iconName, "compareImage");
  EXPECT_EQ(kova->buttons->right[2].title, "Compare");
  EXPECT_EQ(kova->chrome->bottomBar, editor()->bottomBar());
  EXPECT_TRUE(kova->chrome->hideOldBottomBar && kova->chrome->hideLayerStack &&
              !kova->chrome->showContextMenu);
  const auto layer = layers().layerAtIndex(3);
  // Button 5 of set 13 is Compare: it hides the layer while held, and a release outside shows it
  // again. Button 4 must leave the layer alone.
  editor()->contextButtonTouchedDown(5, 13);
  EXPECT_TRUE(layer->hidden());
  editor()->contextButtonReleasedOutside(5, 13);
  EXPECT_FALSE(layer->hidden());
  editor()->contextButtonTouchedDown(4, 13);
  EXPECT_FALSE(layer->hidden());
  editor()->toolSettingsApply();
  // On apply the layer stack is refreshed before the buttons and the bar are popped, and the
  // delegate hears of the closing exactly once.
  EXPECT_EQ(kova->calls, (std::vector<std::string>{"contextMenu off", "pushContextButtons", "pushUILayer",
                                                   "updateLayerStackView", "stackModified",
                                                   "popContextButtons", "popUILayer"}));
  EXPECT_EQ(closed->closed, 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPAddLayerAction>(history()->currentAction()));
  oZSettings::getSettings().setUseKovaUI(false);
}
