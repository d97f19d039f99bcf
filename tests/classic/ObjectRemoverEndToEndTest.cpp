// The Erase tool from end to end on the classic editor's Tools page: objects
// on a textured layer marked with the selection brush through the canvas and
// erased, undone and redone through both histories, an oversized mark
// refused, the result applied and reopened. Then the classic selection tools
// painting through the real selection view.

#include <algorithm>
#include <cmath>
#include <vector>

#include "brushes/KPObjectRemoverFilter.h"
#include "brushes/KPObjectRemoverSettings.h"
#include "brushes/KPObjectRemoverTools.h"
#include "brushes/KPObjectRemoverView.h"
#include "brushes/KPSelectionView.h"
#include "classic/LayerPanelFixture.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZSettings.h"
#include "document/KPUndoRedoManager.h"
#include "features/KPEditorToolbar.h"
#include "features/KPSelectionSettings.h"
#include "features/KPToolSettings.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "shapes/KPShapeData.h"
#include "support/SaveFailureShown.h"
#include "text/KPTextData.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZBlendGlassView.h"
#include "uikit/oZSlider.h"
#include "uikit/oZVirtualScrollView.h"

namespace erasetest {

using layertest::Rgba;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
const Rgba kObject{235, 15, 20, 255};

struct Square {
  int x;
  int y;
  int side;
  bool contains(int px, int py) const { return px >= x && px < x + side && py >= y && py < y + side; }
  double centreX() const { return (x + side / 2.0) / kWidth; }
  double centreY() const { return (y + side / 2.0) / kHeight; }
};
constexpr Square kFirst{36, 20, 8};
constexpr Square kSecond{10, 10, 7};

Rgba texture(int x, int y) {
  return {uint8_t(100 + 40 * std::sin(x / 2.0)), uint8_t(110 + 35 * std::cos(y / 1.5)),
          uint8_t(80 + (x * 7 + y * 5) % 40), uint8_t(x < 4 ? 128 : 255)};
}

// The texture with both objects on it.
Rgba withObjects(int x, int y) {
  if (kFirst.contains(x, y) || kSecond.contains(x, y))
    return {kObject[0], kObject[1], kObject[2], texture(x, y)[3]};
  return texture(x, y);
}

bool isObjectColour(const Rgba& p) {
  return p[0] > 200 && p[1] < 60;
}

// How many pixels of the square still show the object's colour.
int objectPixels(const std::shared_ptr<KPMetalImage>& image, const Square& square) {
  const auto cpu = image->getPixelRepresentation();
  int count = 0;
  for (int y = square.y; y < square.y + square.side; ++y)
    for (int x = square.x; x < square.x + square.side; ++x) {
      const uint8_t* p = cpu->getPixelY(x, y);
      count += isObjectColour({p[0], p[1], p[2], p[3]}) ? 1 : 0;
    }
  return count;
}

uint8_t selectionAlphaAt(double fx, double fy) {
  const auto target = oZAppData::getAppData()->selectionTarget();
  const auto cpu = target->getPixelRepresentation();
  return cpu->getAlphaY(int(fx * cpu->width()), int(fy * cpu->height()));
}

class ObjectRemoverEndToEndTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPObjectRemoverTools::install();
    oZSettings::getSettings().setMagnifierType(1);
  }
  void TearDown() override {
    oZSettings::getSettings().setMagnifierType(0);
    LayerPanelTest::TearDown();
  }

  // The session shown: a dark canvas under the textured layer with its two
  // objects, which is current.
  std::shared_ptr<KPLayer> presentPhoto() {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    addWrittenLayer(layertest::paintedImage(kWidth, kHeight,
                                            [](int, int) {
                                              return Rgba{20, 30, 40, 255};
                                            }),
                    oZBlendInfoMakeDefault());
    return addWrittenLayer(layertest::paintedImage(kWidth, kHeight, withObjects), oZBlendInfoMakeDefault());
  }

  // `beforeStart` runs once the session shows, before the tool starts.
  void presentErase(const std::function<void()>& beforeStart = {}) {
    presentPhoto();
    testsupport::startHistory();
    screen->resetZoomForCurrentLayer();
    settle();
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
    if (beforeStart) beforeStart();
    startErase();
  }

  // Starts the tool from the Tools page's strip; its marking canvas ready.
  void startErase() {
    ASSERT_TRUE(page());
    bool started = false;
    for (const auto& category : page()->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (!started && feature && feature->name() == "Erase") {
          page()->bottomStripFeatureSelected(*feature);
          started = true;
        }
    ASSERT_TRUE(started);
    settle(0.3);
    ASSERT_TRUE(page()->isRunning());
    ASSERT_TRUE(view());
    ASSERT_TRUE(runUntil([&] { return view()->selectionView()->isReady(); }));
  }

  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  std::shared_ptr<KPObjectRemoverView> view() const {
    return std::dynamic_pointer_cast<KPObjectRemoverView>(page()->toolView());
  }
  static std::shared_ptr<KPObjectRemoverFilter> pass() {
    return std::dynamic_pointer_cast<KPObjectRemoverFilter>(oZAppData::getAppData()->currentFilter());
  }
  static std::shared_ptr<KPUndoRedoManager> ring() {
    return oZAppData::getAppData()->featureUndoRedoManager();
  }

  // A point of the current layer (fractions) in window points.
  static plat::Point windowPoint(const plat::ui::View& over, double fx, double fy) {
    const auto inView =
        KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint({fx, fy}).value_or(
            plat::Point{});
    return over.convertPointToView(inView, nullptr);
  }

  // One stroke zigzagging over the square around (fx, fy) of half side
  // `half` (fractions of the width), moves 30 ms apart; `whileDown` runs
  // after the first moves.
  void markAround(const plat::ui::View& over, double fx, double fy, double half,
                  const std::function<void()>& whileDown = {}) {
    std::vector<plat::Point> path;
    const double halfY = half * kWidth / kHeight;
    for (int row = 0; row <= 4; ++row) {
      const double y = fy - halfY + row * halfY / 2;
      path.push_back(windowPoint(over, row % 2 ? fx + half : fx - half, y));
      path.push_back(windowPoint(over, row % 2 ? fx - half : fx + half, y));
    }
    const int id = driver->touchDown(path.front());
    driver->advance(0.03);
    for (size_t i = 1; i < path.size(); ++i) {
      driver->touchMove(id, path[i]);
      driver->advance(0.03);
      if (i == 2 && whileDown) whileDown();
    }
    driver->touchUp(id);
    settle(0.3);
  }

  // The classic selection tools over the green layer, their view set up;
  // null when it is not there.
  std::shared_ptr<KPSelectionView> showSelectionView() {
    presentSession();
    layers().setCurrentLayerIndex(1);
    screen->showSelectionTools();
    settle(1.0);
    auto selection = std::dynamic_pointer_cast<KPSelectionView>(screen->scrollView()->targetView());
    if (!selection || !runUntil([&] { return selection->isReady(); })) return nullptr;
    return selection;
  }

  void erase(int32_t sequence) {
    page()->rightButton1Tapped();
    ASSERT_TRUE(runUntil([&] { return KPObjectRemoverFilter::lastResult().sequence == sequence; }));
    settle(0.2);
  }

  void undo() {
    page()->undo();
    settle(0.2);
  }
  void redo() {
    page()->redo();
    settle(0.2);
  }
};

TEST_F(ObjectRemoverEndToEndTest, ErasesUndoesRedoesRefusesAnOversizedMarkAndApplies) {
  std::shared_ptr<KPSelectionSettings> selectionSettings;
  presentErase([&] {
    selectionSettings = oZAppData::getAppData()->selectionSettings();
    selectionSettings->setPaintBrushSize(33);
    selectionSettings->setPaintBrushSmoothness(0.7f);
  });
  ASSERT_TRUE(selectionSettings);
  auto over = view();
  ASSERT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), kFirst.side * kFirst.side);
  EXPECT_EQ(selectionSettings->paintBrushSize(), KPObjectRemoverView::kBrushSize);
  EXPECT_EQ(selectionSettings->paintBrushSmoothness(), KPObjectRemoverView::kBrushSmoothness);
  // The marking shows over the layer at 0.6 with the layer's placement.
  const auto overlay = oZAppData::getAppData()->getLayerStack()->dummyLayerBlendInfo();
  EXPECT_FLOAT_EQ(overlay.alpha, 0.6f);
  EXPECT_EQ(overlay.scale, oZAppData::getAppData()->getCurrentLayer()->blendInfo().scale);

  markAround(*over, kFirst.centreX(), kFirst.centreY(), 0.1, [&] {
    driver->advance(0.4);  // the finger rests: the loupe comes
    screenshot("erase_marking_round_loupe");
    EXPECT_FALSE(KPObjectRemoverView::sharedLoupe()->isSquare());
    EXPECT_FALSE(over->loupeHidden());
  });
  EXPECT_GT(selectionAlphaAt(kFirst.centreX(), kFirst.centreY()), 200);
  erase(1);
  EXPECT_EQ(KPObjectRemoverFilter::lastResult().code, 0);
  EXPECT_EQ(ring()->numberOfUndo(), 1);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);
  EXPECT_EQ(selectionAlphaAt(kFirst.centreX(), kFirst.centreY()), 0);
  settle(0.6);  // the cover fades
  screenshot("erase_result_after_first");

  oZSettings::getSettings().setMagnifierType(2);
  markAround(*over, kSecond.centreX(), kSecond.centreY(), 0.08, [&] {
    driver->advance(0.4);
    screenshot("erase_marking_square_loupe");
    EXPECT_TRUE(KPObjectRemoverView::sharedLoupe()->isSquare());
    EXPECT_TRUE(KPObjectRemoverView::sharedLoupe()->superview());
  });
  erase(2);
  EXPECT_EQ(ring()->numberOfUndo(), 2);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kSecond), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);

  // Undos step back over the second erase (its pixels and mark return), its
  // stroke (the mark goes, the pixels stay) and the first erase; redos go
  // forward again. Per step: the ring's undo count, the object pixels left
  // of each object, and whether each object is marked.
  struct Step {
    const char* name;
    bool undoing;
    int ringSteps;
    int firstLeft;
    int secondLeft;
    bool firstMarked;
    bool secondMarked;
  };
  constexpr int kAllFirst = kFirst.side * kFirst.side;
  constexpr int kAllSecond = kSecond.side * kSecond.side;
  const std::vector<Step> walk{
      {"undo the second erase", true, 1, 0, kAllSecond, false, true},
      {"undo its stroke", true, 1, 0, kAllSecond, false, false},
      {"undo the first erase", true, 0, kAllFirst, kAllSecond, true, false},
      {"redo the first erase", false, 1, 0, kAllSecond, false, false},
      {"redo the second stroke", false, 1, 0, kAllSecond, false, true},
      {"redo the second erase", false, 2, 0, 0, false, false},
  };
  for (const auto& step : walk) {
    SCOPED_TRACE(step.name);
    step.undoing ? undo() : redo();
    EXPECT_EQ(ring()->numberOfUndo(), step.ringSteps);
    EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), step.firstLeft);
    EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kSecond), step.secondLeft);
    EXPECT_EQ(selectionAlphaAt(kFirst.centreX(), kFirst.centreY()) > 200, step.firstMarked);
    EXPECT_EQ(selectionAlphaAt(kSecond.centreX(), kSecond.centreY()) > 200, step.secondMarked);
  }

  // Undos and redos pressed faster than the publishing interval all reach
  // the pass: none is thinned away.
  for (int i = 0; i < 3; ++i) page()->undo();
  settle(0.3);
  EXPECT_EQ(ring()->numberOfUndo(), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), kAllFirst);
  for (int i = 0; i < 3; ++i) page()->redo();
  settle(0.3);
  EXPECT_EQ(ring()->numberOfUndo(), 2);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kSecond), 0);

  // A mark over most of the layer is refused; the marking stays for
  // correction and the next undo takes back only its stroke.
  const auto selection = oZAppData::getAppData()->selectionSettings();
  selection->setPaintBrushSize(85);
  over->selectionView()->brushParamsChanged();
  markAround(*over, 0.5, 0.5, 0.45);
  const int strokes = over->selectionView()->numberOfStrokes();
  erase(3);
  EXPECT_EQ(KPObjectRemoverFilter::lastResult().code, 2);
  EXPECT_EQ(shownToast(), "Marked area is too big");
  settle(0.1);
  EXPECT_EQ(over->selectionView()->numberOfStrokes(), strokes);
  EXPECT_GT(selectionAlphaAt(0.5, 0.5), 200);
  EXPECT_EQ(ring()->numberOfUndo(), 2);
  undo();
  EXPECT_EQ(ring()->numberOfUndo(), 2);
  EXPECT_EQ(selectionAlphaAt(0.5, 0.5), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kSecond), 0);

  // The panel's size preview.
  const auto panel = std::dynamic_pointer_cast<KPObjectRemoverSettings>(page()->toolSettings());
  ASSERT_TRUE(panel);
  panel->showBrushSizeDisplayView();
  settle(0.3);
  screenshot("erase_panel_size_preview");
  panel->hideBrushSizeDisplayView();
  settle(0.3);
  // The slider runs the size from 5 to 85 points.
  for (const auto& [value, size] : {std::pair{0.0f, 5.0f}, std::pair{1.0f, 85.0f}, std::pair{0.5f, 45.0f}}) {
    panel->sliderView()->setValue(value);
    panel->updateSettings();
    EXPECT_FLOAT_EQ(selection->paintBrushSize(), size);
  }

  // Accepting writes the layer, its own alpha intact.
  for (int round = 0; round < 20 && page()->isRunning(); ++round) {
    page()->toolbarAccept();
    settle(0.1);
  }
  over.reset();
  settle();
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  EXPECT_EQ(objectPixels(layer->image(), kFirst), 0);
  EXPECT_EQ(objectPixels(layer->image(), kSecond), 0);
  EXPECT_EQ(layertest::pixelOf(layer->image(), 1, 30)[3], 128);
  EXPECT_EQ(layertest::pixelOf(layer->image(), 50, 40), texture(50, 40));
  // The tool closed: the brush is back as it was, the store reset.
  EXPECT_EQ(oZAppData::getAppData()->featureSettings()->objectRemoverSequence(), 0);
  EXPECT_FALSE(oZAppData::getAppData()->featureSettings()->objectRemoverMark());
  EXPECT_EQ(selectionSettings->paintBrushSize(), 33);
  EXPECT_FLOAT_EQ(selectionSettings->paintBrushSmoothness(), 0.7f);

  reopenLastSession();
  const auto reopened = oZAppData::getAppData()->getCurrentLayer();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(objectPixels(reopened->image(), kFirst), 0);
  EXPECT_EQ(objectPixels(reopened->image(), kSecond), 0);
  EXPECT_EQ(layertest::pixelOf(reopened->image(), 1, 30)[3], 128);
}

TEST_F(ObjectRemoverEndToEndTest, TheClassicSelectionToolsPaintUndoAndClearThroughTheRealView) {
  const auto selection = showSelectionView();
  ASSERT_TRUE(selection);
  const std::vector<plat::Point> path{windowPoint(*selection, 0.2, 0.5), windowPoint(*selection, 0.4, 0.5),
                                      windowPoint(*selection, 0.6, 0.5), windowPoint(*selection, 0.8, 0.5)};
  const auto paint = [&] {
    const int id = driver->touchDown(path.front());
    driver->advance(0.03);
    for (size_t i = 1; i < path.size(); ++i) {
      driver->touchMove(id, path[i]);
      driver->advance(0.03);
    }
    driver->touchUp(id);
    settle(0.3);
  };
  paint();
  EXPECT_EQ(selection->numberOfStrokes(), 4);  // three segments and the end
  EXPECT_EQ(selection->queuedNodeCount(), 0u);
  EXPECT_GT(selectionAlphaAt(0.5, 0.5), 200);
  screenshot("selection_tools_over_layer");
  screen->selectionUndo();
  settle(0.1);
  EXPECT_EQ(selectionAlphaAt(0.5, 0.5), 0);
  screen->selectionRedo();
  settle(0.1);
  EXPECT_GT(selectionAlphaAt(0.5, 0.5), 200);
  selection->clearCanvas();
  settle(0.1);
  EXPECT_EQ(selectionAlphaAt(0.5, 0.5), 0);
  screen->selectionUndo();
  settle(0.1);
  EXPECT_GT(selectionAlphaAt(0.5, 0.5), 200);
  EXPECT_TRUE(selection->lastUndoRedoClearCanvas());
}

}  // namespace erasetest

namespace erasetest {

TEST_F(ObjectRemoverEndToEndTest, AStepThatCannotBeWrittenOrReadLosesNothing) {
  oZSettings::getSettings().setMagnifierType(0);
  presentErase();
  auto over = view();
  markAround(*over, kFirst.centreX(), kFirst.centreY(), 0.1, [&] {
    driver->advance(0.4);
    EXPECT_TRUE(over->loupeHidden());  // no loupe with the magnifier off
  });
  // A folder where the step file would go: the write fails.
  const auto blocked = ring()->pathForCurrentAction();
  std::filesystem::create_directories(blocked);
  erase(1);
  EXPECT_EQ(KPObjectRemoverFilter::lastResult().code, KPObjectRemoverFilter::kNotRecorded);
  EXPECT_EQ(testsupport::readAndCloseSaveFailure(*driver), "The removal could not be saved");
  settle(0.1);
  EXPECT_EQ(ring()->numberOfUndo(), 0);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), kFirst.side * kFirst.side);
  // The marking is back for another try.
  EXPECT_GT(selectionAlphaAt(kFirst.centreX(), kFirst.centreY()), 200);
  std::filesystem::remove(blocked);

  erase(2);
  EXPECT_EQ(KPObjectRemoverFilter::lastResult().code, 0);
  ASSERT_EQ(ring()->numberOfUndo(), 1);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);

  // A damaged step: the undo changes nothing and the step stays.
  std::ofstream(ring()->pathForLastAction(), std::ios::binary | std::ios::trunc) << "damaged";
  undo();
  EXPECT_EQ(shownToast(), "The removal could not be undone");
  EXPECT_EQ(ring()->numberOfUndo(), 1);
  EXPECT_EQ(objectPixels(pass()->objectRemovedOutput(), kFirst), 0);
}

}  // namespace erasetest

namespace erasetest {

// The selection view's intake on a clock of the test's own, its render-loop
// ticks called by hand (the driver does not advance in between).
TEST_F(ObjectRemoverEndToEndTest, TheSelectionViewThinsQueuesAndGatesTouches) {
  const auto selection = showSelectionView();
  ASSERT_TRUE(selection);
  const auto clock = std::make_shared<plat::VirtualClock>(100.0);
  selection->setClock(clock);
  const auto at = [&](double fx) { return windowPoint(*selection, fx, 0.5); };
  const auto finger = std::make_shared<plat::ui::Touch>(at(0.2), 0.0);
  const plat::ui::TouchList one{finger};
  const plat::ui::Event event(0.0, {finger});
  const auto move = [&](double fx, double after) {
    clock->advance(after);
    finger->update(plat::ui::TouchPhase::Moved, at(fx), 0.0);
    selection->touchesMovedWithEvent(one, event);
  };
  const auto ticks = [&](int count) {
    for (int i = 0; i < count; ++i) selection->runRenderLoop();
  };

  // A tap is queued behind the shut gate and draws nothing.
  selection->touchesBeganWithEvent(one, event);
  EXPECT_TRUE(selection->pauseForCancel());
  EXPECT_EQ(selection->brushIndicator()->frame().size.width, 55);  // 60 + 0 - 5
  selection->touchesEndedWithEvent(one, event);
  ticks(5);
  EXPECT_EQ(selection->queuedNodeCount(), 2u);

  // Moves closer than 20 ms are dropped; the third queued node opens the gate.
  selection->touchesBeganWithEvent(one, event);
  move(0.3, 0.03);
  EXPECT_EQ(selection->queuedNodeCount(), 4u);
  EXPECT_FALSE(selection->pauseForCancel());
  move(0.4, 0.01);
  EXPECT_EQ(selection->queuedNodeCount(), 4u);
  move(0.5, 0.02);
  EXPECT_EQ(selection->queuedNodeCount(), 5u);
  // One node per tick.
  ticks(1);
  EXPECT_EQ(selection->queuedNodeCount(), 4u);
  selection->touchesEndedWithEvent(one, event);
  ticks(10);
  EXPECT_EQ(selection->queuedNodeCount(), 0u);
  EXPECT_EQ(selection->numberOfStrokes(), 3);  // two segments and the end
  EXPECT_GT(selectionAlphaAt(0.4, 0.5), 200);

  // A second finger is ignored while the first is down.
  const auto second = std::make_shared<plat::ui::Touch>(at(0.7), 0.0);
  const plat::ui::Event both(0.0, {finger, second});
  selection->touchesBeganWithEvent(one, event);
  selection->touchesBeganWithEvent({second}, both);
  EXPECT_EQ(selection->queuedNodeCount(), 1u);
  move(0.6, 0.03);
  EXPECT_EQ(selection->queuedNodeCount(), 1u);

  // A short touch that is cancelled leaves nothing queued.
  selection->touchesCancelledWithEvent(one, event);
  EXPECT_EQ(selection->queuedNodeCount(), 0u);
  selection->touchesBeganWithEvent(one, event);
  move(0.7, 0.03);
  move(0.8, 0.03);
  selection->touchesCancelledWithEvent(one, event);
  EXPECT_EQ(selection->queuedNodeCount(), 0u);
  ticks(5);
  EXPECT_EQ(selection->numberOfStrokes(), 3);
}

}  // namespace erasetest

namespace erasetest {

// The Erase tool over a reopened session whose photo layer (current) carries
// a text and a shape: the tool shows its bars and panel, the marking fills,
// the erase runs, and cancel ends the tool. Each case the same, with and
// without the items and with the session reopened or not.
class EraseOverItemsTest : public ObjectRemoverEndToEndTest {
 protected:
  struct Case {
    bool items;
    bool reopened;
  };
  void eraseAndCancel(const Case c) {
    oZSettings::getSettings().setMagnifierType(0);
    const auto photo = presentPhoto();
    if (c.items) {
      KPTextData text;
      text.setText("Hi");
      text.setScale(0.2);
      text.setCenter({0.3, 0.8});
      KPShapeData line;
      line.setShapeToolID(0);
      line.setPoint1({0.1, 0.15});
      line.setPoint2({0.9, 0.15});
      line.setStrokeColor({0, 0, 1, 1});
      line.setStrokeWidth(4);
      line.setScale(1);
      photo->setTextData(plat::Value::array({text.getData()}));
      photo->setShapeData(plat::Value::array({line.getData()}));
      photo->serializeAttributes();
      KPTextData::drawTextItemsOnLayer(*photo);
      KPShapeData::drawShapeItemsOnLayer(*photo);
    }
    testsupport::startHistory();
    if (c.reopened) {
      application.reset();
      reopenLastSession();
      const auto reopenedState = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
      application = std::make_unique<KPApplication>(plat::ui::Application::shared(),
                                                    [reopenedState] { return reopenedState; });
      layers().setCurrentLayerIndex(1);
    }
    screen->resetZoomForCurrentLayer();
    settle();
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
    startErase();
    // Its bars: the tool's name, cancel and accept on top, its panel below.
    const auto bar = page()->editorToolbar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->view()->window()) << "the top bar shows";
    EXPECT_EQ(bar->toolNameLabel()->text(), "Erase");
    ASSERT_TRUE(page()->toolSettings());
    EXPECT_TRUE(page()->toolSettings()->view()->window()) << "the panel shows";

    markAround(*view(), kFirst.centreX(), kFirst.centreY(), 0.1);
    EXPECT_GT(selectionAlphaAt(kFirst.centreX(), kFirst.centreY()), 200) << "the marking fills";
    screenshot(std::string("erase_items_") + (c.items ? "with" : "without") +
               (c.reopened ? "_reopened" : ""));
    const int32_t sequence = oZAppData::getAppData()->featureSettings()->objectRemoverSequence() + 1;
    erase(sequence);
    EXPECT_EQ(KPObjectRemoverFilter::lastResult().code, 0);
    settle(0.6);  // the cover fades
    EXPECT_FALSE(oZAppCoverView::currentCover()) << "the cover went";

    // A loop that stopped handing the marking over leaves it waiting; cancel
    // still ends the tool.
    page()->setLoopEnabled(false);
    markAround(*view(), kSecond.centreX(), kSecond.centreY(), 0.08);
    ASSERT_TRUE(view()->hasParamInQueue());
    page()->toolbarCancel();
    settle(0.5);
    EXPECT_FALSE(page()->isRunning()) << "cancel ends the tool";
  }
};

TEST_F(EraseOverItemsTest, OnAReopenedLayerWithATextAndAShape) {
  eraseAndCancel({true, true});
}
TEST_F(EraseOverItemsTest, OnALayerWithATextAndAShape) {
  eraseAndCancel({true, false});
}
TEST_F(EraseOverItemsTest, OnAReopenedLayerWithoutItems) {
  eraseAndCancel({false, true});
}

}  // namespace erasetest
