// The mask page's editing bracket, tool switching and toolbar.

#include "maskscreens/MaskPageFixture.h"

#include <algorithm>
#include <tuple>

#include "core/oZImage8Bit.h"

#include "document/KPActionImageEditFilter.h"
#include "gpu/KPLayerVisualizer.h"
#include "masks/KPMaskEllipse.h"
#include "masks/KPMaskTexture.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskBrush.h"
#include "masks/oZMaskColor.h"
#include "masks/oZMaskHair.h"
#include "masks/oZMaskLinearGradient.h"
#include "masks/oZMaskPolygon.h"
#include "maskscreens/KPMaskEditing.h"
#include "platform/ui/Compositor.h"
#include "support/OneShape.h"
#include "support/WrittenSession.h"
#include "uikit/oZBlendGlassView.h"

namespace {

int32_t lastActionType() {
  const auto history = oZAppData::getAppData()->history();
  return history && history->currentAction() ? history->currentAction()->actionType() : -1;
}

std::string lastActionName() {
  const auto history = oZAppData::getAppData()->history();
  return history && history->currentAction() ? history->currentAction()->actionName() : "";
}

}  // namespace

class MaskPageTest : public MaskPageFixture {
 protected:
  void TearDown() override {
    testsupport::closeWrittenSession();
    MaskPageFixture::TearDown();
  }

  // A written session of two layers (a full blue one under a placed orange
  // one, the current layer) on the classic screen, its history started.
  void presentSession(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    KPDataUIInterface::create();
    testsupport::openWrittenSession();
    lower =
        testsupport::addWrittenLayer(testsupport::paintedImage(160, 120,
                                                               [](int, int) {
                                                                 return testsupport::Rgba{40, 90, 220, 255};
                                                               }),
                                     oZBlendInfoMakeDefault());
    upper =
        testsupport::addWrittenLayer(testsupport::paintedImage(100, 100,
                                                               [](int, int) {
                                                                 return testsupport::Rgba{250, 140, 30, 255};
                                                               }),
                                     classictest::placement(0.5, 0.25));
    testsupport::startHistory();
    screen = plat::ui::ViewController::make<ViewController>();
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    screen->resetZoomForCurrentLayer();
    settle();
  }
  void erase() {
    stroke(along({{0.2, 0.5}, {0.8, 0.5}}, 10));
    ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() >= 1; }));
  }
  void selectLayer(int index) {
    screen->currentFrontPage()->layerStackWillModify();
    oZAppData::getAppData()->layerStack().setCurrentLayerIndex(index);
    screen->currentFrontPage()->layerStackModified();
    settle(0.2);
  }
  // The frame just drawn rendered the canvas anew (`renders` before it) over
  // dabs that reach the end of the move to `layerPoint`.
  void expectFrameReaches(int renders, plat::Point layerPoint) {
    EXPECT_EQ(screen->renderCount(), renders + 1) << "the frame did not render the canvas";
    const auto visualizer = screen->layerVisualizer();
    const auto drawn = visualizer->lastDrawnRegion();
    ASSERT_TRUE(drawn && drawn->width > 0 && drawn->height > 0) << "the frame drew no dabs";
    const auto view =
        KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(layerPoint);
    const double scale = visualizer->usedScreenScale();
    const plat::Point end{view.value_or(plat::Point{}).x * scale, view.value_or(plat::Point{}).y * scale};
    EXPECT_TRUE(end.x >= drawn->x && end.x < drawn->x + drawn->width && end.y >= drawn->y &&
                end.y < drawn->y + drawn->height)
        << "the frame does not reach the move's end at " << end.x << ", " << end.y << "; it drew "
        << drawn->width << " x " << drawn->height << " at " << drawn->x << ", " << drawn->y;
  }

  std::shared_ptr<KPLayer> lower, upper;
};

TEST_F(MaskPageTest, EachTransitionOfTheBracketBindsRecordsOrKeepsAsItShould) {
  presentSession();
  const size_t actionsBefore = documentHistory()->undoList().size();

  // Shown: bound to the current layer, a start mask, the stored tool.
  showPage(KPMainViewController::kMaskPage);
  ASSERT_TRUE(page());
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), upper->layerID());
  EXPECT_TRUE(maskHistory()->startMask());
  EXPECT_TRUE(std::dynamic_pointer_cast<oZMaskBrush>(page()->currentMaskTool()));

  // A change announced without an end keeps the period and its steps.
  erase();
  const int sequence = upper->editSequence();
  page()->layerStackModified();
  settle(0.2);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1) << "same layer: nothing recorded, history kept";
  EXPECT_EQ(documentHistory()->undoList().size(), actionsBefore);

  // Another layer: the previous one gets its one "Edit Mask" first.
  selectLayer(0);
  EXPECT_EQ(lastActionName(), "Edit Mask");
  EXPECT_EQ(lastActionType(), 6);
  EXPECT_EQ(upper->editSequence(), sequence + 1);
  EXPECT_TRUE(upper->getMaskPathForRead()) << "its mask file is written";
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), lower->layerID());
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_TRUE(maskHistory()->startMask()) << "a new start mask for the new layer";

  // A period without steps records nothing; finalize unbinds, reprepare binds again.
  const size_t afterFirst = documentHistory()->undoList().size();
  page()->finalize();
  EXPECT_EQ(documentHistory()->undoList().size(), afterFirst);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), oZMaskHistory::kNoLayer);
  EXPECT_FALSE(page()->currentMaskTool());
  EXPECT_EQ(oZAppData::getAppData()->maskTarget()->size(), (plat::Size{16, 16}));
  page()->reprepare();
  settle(0.2);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), lower->layerID());

  // Leaving after a step records it; coming back starts an empty history.
  erase();
  showPage(KPMainViewController::kHomePage);
  EXPECT_EQ(documentHistory()->undoList().size(), afterFirst + 1);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), oZMaskHistory::kNoLayer);
  showPage(KPMainViewController::kMaskPage);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_EQ(maskHistory()->editingMaskLayerID(), lower->layerID());
  const size_t before = documentHistory()->undoList().size();
  showPage(KPMainViewController::kHomePage);
  EXPECT_EQ(documentHistory()->undoList().size(), before) << "opened and left without a stroke";
}

TEST_F(MaskPageTest, ALayerWithItemsEndsWithThemDrawnInAndItsAttributesKeptInTheAction) {
  presentSession();
  upper->setTextData(plat::Value::array({plat::Value::dictionary({{"text", "hello"}})}));
  upper->setShapeData(testsupport::oneShape());
  const plat::Value attributes = upper->attributes();
  showPage(KPMainViewController::kMaskPage);
  erase();
  const auto edited = layerAlpha();
  page()->willEditCurrentLayer();
  EXPECT_EQ(lastActionType(), 17);
  EXPECT_FALSE(upper->hasText()) << "the text left the layer";
  EXPECT_FALSE(upper->hasShape()) << "and the shapes alike";
  const auto action = std::dynamic_pointer_cast<KPActionImageEditFilter>(documentHistory()->currentAction());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->attributes(), std::optional<plat::Value>(attributes));
  EXPECT_EQ(layerAlpha(), edited) << "the edited mask survives the text drawing";
  EXPECT_TRUE(upper->getImagePathForRead()) << "image and mask written";
  EXPECT_TRUE(upper->getMaskPathForRead());
}

TEST_F(MaskPageTest, ToolIndexesMakeTheirToolsAndRestoreFallsBackWhereItCannotRestore) {
  struct Case {
    int index;
    std::function<bool(const std::shared_ptr<oZMaskTool>&)> is;
  };
  const auto ellipse = [](bool round) {
    return [round](const std::shared_ptr<oZMaskTool>& tool) {
      const auto e = std::dynamic_pointer_cast<KPMaskEllipse>(tool);
      return e && e->isEllipse() == round;
    };
  };
  for (const auto& c :
       {Case{7, ellipse(false)}, Case{8, ellipse(true)},
        Case{4, [](const auto& t) { return bool(std::dynamic_pointer_cast<oZMaskColor>(t)); }},
        Case{15, [](const auto& t) { return bool(std::dynamic_pointer_cast<oZMaskHair>(t)); }},
        Case{99, [](const auto& t) { return bool(std::dynamic_pointer_cast<oZMaskBrush>(t)); }},
        Case{-1, [](const auto& t) { return bool(std::dynamic_pointer_cast<oZMaskBrush>(t)); }}})
    EXPECT_TRUE(c.is(KPMaskEditing::makeMaskTool(c.index))) << "index " << c.index;
  oZAppData::getAppData()->setMaskShapeIndex(7);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPMaskTexture>(KPMaskEditing::makeMaskTool(14)));
  EXPECT_EQ(oZAppData::getAppData()->maskShapeIndex(), 0) << "mask from shape starts at the first shape";

  presentSession();
  showPage(KPMainViewController::kMaskPage);
  const auto data = oZAppData::getAppData();
  driver->tapView(*screen->rowButton(5));
  settle(0.2);
  EXPECT_TRUE(data->maskingStateNegative());
  EXPECT_TRUE(data->isNegativeMask());
  EXPECT_EQ(screen->rightButtonLabel(2)->text(), "Restore");
  // A tool that cannot restore returns both to erase and the button to "Erase".
  std::shared_ptr<oZMaskTool> noRestore;
  for (int index = 0; index < oZMaskTool::kNumberOfMaskTools && !noRestore; ++index)
    if (!KPMaskEditing::makeMaskTool(index)->supportsNegativeMasking()) {
      data->setCurrentMaskToolIndex(index);
      page()->toolSelectorSelectIndex(index);
      noRestore = page()->currentMaskTool();
    }
  ASSERT_TRUE(noRestore) << "some tool cannot restore";
  EXPECT_FALSE(data->maskingStateNegative());
  EXPECT_FALSE(data->isNegativeMask());
  EXPECT_EQ(screen->rightButtonLabel(2)->text(), "Erase");
  driver->tapView(*screen->rowButton(5));
  settle(0.2);
  EXPECT_EQ(toastText(), "This tool cannot restore mask");
  EXPECT_FALSE(data->maskingStateNegative());
}

// The page keeps its start mask as the undo history's replay when it opens,
// so the first stroke's commit draws into that replay instead of copying the
// whole start mask on the stroke's way; undoing that stroke still shows the
// start mask, byte for byte.
TEST_F(MaskPageTest, TheFirstStrokeDrawsIntoTheReplayKeptWhenThePageOpened) {
  presentSession();
  showPage(KPMainViewController::kMaskPage);
  const auto history = maskHistory();
  const auto opened = history->replayState().at(history->undoHead());
  ASSERT_TRUE(opened) << "the replay is kept when the page opens";
  const auto original = layerAlpha();
  ASSERT_EQ(alphaOf(opened), original);
  erase();
  EXPECT_EQ(history->replayState().at(history->undoHead()), opened) << "the first stroke drew into it";
  ASSERT_NE(layerAlpha(), original);
  driver->tapView(*screen->rowButton(0));
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
  EXPECT_EQ(layerAlpha(), original);
  EXPECT_EQ(alphaOf(history->startMask()), original);
}

// A stroke's commit leaves drawing its step into the undo history's kept
// replay until after the frame that shows the stroke, and later still while
// a next stroke is under way (its commit draws it first); undoing at any of
// those times gives the alpha from before the stroke, byte for byte, and
// redoing gives the stroke back.
TEST_F(MaskPageTest, AStrokesStepIsDrawnIntoTheKeptReplayAfterItsFrame) {
  presentSession();
  showPage(KPMainViewController::kMaskPage);
  const auto history = maskHistory();
  // A stroke along `points`, committed in the frame of its release; with
  // `whileDown`, run once the first touch is down.
  const auto strokeAlong = [&](const std::vector<plat::Point>& points,
                               const std::function<void()>& whileDown) {
    const int undoable = history->numberOfUndo();
    const int id = driver->touchDown(onCanvas(points.front()));
    if (whileDown) whileDown();
    for (size_t i = 1; i < points.size(); ++i) {
      driver->touchMove(id, onCanvas(points[i]));
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    }
    driver->touchUp(id);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    ASSERT_EQ(history->numberOfUndo(), undoable + 1) << "the stroke is committed in the frame of its release";
    EXPECT_TRUE(history->replayState().hasStepPutOff()) << "the commit's frame waits for the replay's step";
  };
  enum class Then { kUndo, kIdle, kStroke };
  for (const auto& [then, name, y] :
       {std::tuple{Then::kUndo, "undone at once", 0.3}, std::tuple{Then::kIdle, "undone after a pause", 0.5},
        std::tuple{Then::kStroke, "undone after the next stroke", 0.7}}) {
    SCOPED_TRACE(name);
    const auto before = layerAlpha();
    strokeAlong(along({{0.2, y}, {0.8, 0.5}}, 6), nullptr);
    const auto stroked = layerAlpha();
    ASSERT_NE(stroked, before);
    std::vector<std::vector<uint8_t>> states{before, stroked};
    if (then == Then::kIdle) {
      driver->advance(oZMaskTool::kReplaySettleSeconds);
      EXPECT_FALSE(history->replayState().hasStepPutOff()) << "the replay's step is still put off";
    }
    if (then == Then::kStroke) {
      strokeAlong(along({{0.3, 0.8}, {0.6, 0.2}}, 6), [&] {
        driver->advance(oZMaskTool::kReplaySettleSeconds);
        EXPECT_TRUE(history->replayState().hasStepPutOff()) << "the replay's step held up a stroke";
      });
      states.push_back(layerAlpha());
    }
    oZMaskTool tool;
    for (size_t undone = 1; undone < states.size(); ++undone) {
      ASSERT_TRUE(tool.undo());
      EXPECT_EQ(layerAlpha(), states[states.size() - 1 - undone]) << undone << " undone";
    }
    for (size_t redone = states.size() - 1; redone > 0; --redone) ASSERT_TRUE(tool.redo());
    EXPECT_EQ(layerAlpha(), states.back()) << "all redone";
  }
}

// A brush commit puts the target back to 1 only where the stroke's dabs
// reached, and that is every pixel they wrote: the target is 1 everywhere
// after each commit, and the next stroke's step, over a rectangle that takes
// in the last stroke, holds what it holds when drawn on a target reset whole.
TEST_F(MaskPageTest, ABrushCommitLeavesTheTargetClearForTheNextStrokesStep) {
  presentSession();
  showPage(KPMainViewController::kMaskPage);
  const auto history = maskHistory();
  const auto targetIsClear = [] {
    const auto alpha = alphaOf(oZAppData::getAppData()->maskTarget());
    return std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; });
  };
  const auto newestStep = [&history] {
    history->waitForWrites();
    const auto step = oZMaskAction::deserialize(oZMaskHistory::stepFileName(history->undoHead()));
    EXPECT_TRUE(step && step->mask());
    if (!step || !step->mask()) return std::vector<uint8_t>{};
    const auto& mask = *step->mask();
    return std::vector<uint8_t>(mask.pixelBuffer(),
                                mask.pixelBuffer() + size_t(mask.size().width * mask.size().height));
  };
  const auto committed = [this, &history](int steps) {
    return waitUntil([&history, steps] { return history->numberOfUndo() == steps; });
  };
  for (const auto& [index, name] : {std::pair{2, "mask brush"}, std::pair{3, "smart brush"}}) {
    SCOPED_TRACE(name);
    oZAppData::getAppData()->setCurrentMaskToolIndex(index);
    page()->toolSelectorSelectIndex(index);
    settle(0.2);
    const int steps = history->numberOfUndo();
    stroke(along({{0.15, 0.5}, {0.5, 0.5}}, 6));
    ASSERT_TRUE(committed(steps + 1));
    EXPECT_TRUE(targetIsClear()) << "the first commit left dabs in the target";
    const std::vector<plat::Point> next = along({{0.3, 0.3}, {0.8, 0.75}}, 6);
    stroke(next);
    ASSERT_TRUE(committed(steps + 2));
    EXPECT_TRUE(targetIsClear()) << "the second commit left dabs in the target";
    const auto onTheLastStroke = newestStep();
    ASSERT_TRUE(oZMaskTool().undo());
    oZAppData::getAppData()->maskTarget()->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 15);
    stroke(next);
    ASSERT_TRUE(committed(steps + 2));
    EXPECT_TRUE(newestStep() == onTheLastStroke)
        << "the step differs from the same stroke's on a target reset whole";
  }
}

TEST_F(MaskPageTest, UndoAndRedoWithNothingToDoSayWhyAndTheCanvasNeitherPansNorZooms) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  showPage(KPMainViewController::kMaskPage);
  EXPECT_FALSE(page()->singleTouchPan());
  EXPECT_FALSE(page()->doubleTapZoom());
  for (const auto& [button, message] : {std::pair{0, "Nothing to undo"}, std::pair{1, "Nothing to redo"}}) {
    driver->tapView(*screen->rowButton(button));
    EXPECT_TRUE(waitUntil([m = std::string(message)] { return toastText() == m; })) << message;
  }
  erase();
  driver->tapView(*screen->rowButton(0));
  EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
  driver->tapView(*screen->rowButton(1));
  EXPECT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
  screenshot("mask_page_tablet");
}

TEST_F(MaskPageTest, ClipUpTakesTheLowerLayersAlphaAsOneStepThatUndoes) {
  presentSession();
  // The lower layer's left half is clear.
  oZImage pixels(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      uint8_t* p = pixels.getPixelY(x, y);
      p[0] = 40, p[1] = 90, p[2] = 220, p[3] = x < 80 ? 0 : 255;
    }
  pixels.forceAlphaDirty();
  lower->image()->updateTexture(pixels);
  showPage(KPMainViewController::kMaskPage);
  const auto original = layerAlpha();
  page()->bottomStripClipMask();
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
  const auto clipped = layerAlpha();
  const auto size = upper->image()->size();
  const auto at = [&](double u) {
    return clipped[size_t(size.height / 2) * size_t(size.width) + size_t(u * size.width)];
  };
  EXPECT_EQ(at(0.2), 0) << "over the lower layer's clear half";
  EXPECT_EQ(at(0.8), 255);
  driver->tapView(*screen->rowButton(0));
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
  EXPECT_EQ(layerAlpha(), original);

  oZAppData::getAppData()->layerStack().setCurrentLayerIndex(0);
  page()->bottomStripClipMask();
  settle(0.2);
  EXPECT_EQ(toastText(), "No layer below to clip from");
}

TEST_F(MaskPageTest, WithOnlyTheLayerInViewThePixelRatioUsesScaleOneAndTheTargetAsBase) {
  presentSession();
  showPage(KPMainViewController::kMaskPage);
  const auto data = oZAppData::getAppData();
  data->setMaskTarget(KPMetalImage::createWithSize({400, 300}));
  data->setViewOnlyLayer(true);
  const double retina = oZCommon::isRetinaDisplay() ? 2 : 1;
  const double zoom = KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
  const double width = page()->maskView()->viewBounds().size.width;
  EXPECT_NEAR(page()->getFGPixelToScreenPixelRatio(), 400 / (width * retina * zoom), 1e-4);
  data->setViewOnlyLayer(false);
  // The placed layer (scale 0.5 of a 160 x 120 base): aspect 1, k = 0.5 * 160 * r / 400.
  EXPECT_NEAR(page()->getFGPixelToScreenPixelRatio(), 1 / (width * (0.5 * 160 * retina / 400) * zoom / 160),
              1e-4);
}

// The brush's square loupe stands in a corner of the canvas area: it covers
// neither the top bar (with the Back button) nor the bars below, in its first
// corner or, with the finger near that, in its second.
TEST_F(MaskPageTest, TheBrushLoupeKeepsClearOfTheBars) {
  openPhotoSession(kTablet, plat::InterfaceIdiom::Tablet);
  showPage(KPMainViewController::kMaskPage);
  const auto windowFrame = [](const plat::ui::View& view) {
    return view.convertRectToView(view.bounds(), nullptr);
  };
  const plat::Rect topBar = windowFrame(*screen->topBarContainer());
  const plat::Rect bottomBars = windowFrame(*screen->bottomContainer());
  const int id = driver->touchDown(onCanvas({0.5, 0.5}));
  driver->advance(0.7);
  const auto loupe = oZMaskBrush::sharedLoupe();
  ASSERT_TRUE(loupe && loupe->window()) << "a held finger shows the loupe";
  for (const plat::Point finger : {plat::Point{0.5, 0.5}, plat::Point{0.02, 0.05}}) {
    driver->touchMove(id, onCanvas(finger));
    driver->advance(0.5);
    const plat::Rect shown = windowFrame(*loupe);
    EXPECT_LE(topBar.maxY(), shown.minY()) << "finger at " << finger.x << ", " << finger.y;
    EXPECT_LE(shown.maxY(), bottomBars.minY()) << "finger at " << finger.x << ", " << finger.y;
    screenshot(finger.x > 0.1 ? "mask_brush_loupe_first_corner_tablet"
                              : "mask_brush_loupe_second_corner_tablet");
  }
  driver->touchUp(id);
  settle(0.3);
}

// While a mask brush stroke is painted, the window is drawn again only
// around the dabs and the brush outline that follows the finger (the mask
// view over the canvas is drawn again for every move, clear but for that
// outline), and every frame drawn over the last is the whole window's
// composite byte for byte, the frame that shows the stroke's first dabs
// included. The frame after the release, which shows the committed stroke,
// is drawn the same way, along the stroke's band: a diagonal stroke's frame
// does not redraw its bounding box (with the frosted bars over it).
TEST_F(MaskPageTest, FramesOfABrushStrokeDrawOnlyAroundTheBrushAndAreTheWholeComposite) {
  openPhotoSession();
  showPage(KPMainViewController::kMaskPage);
  const auto kept = plat::ui::Compositor::create();
  if (!kept) GTEST_SKIP() << "no GPU";
  auto& window = driver->window();
  const double scale = driver->screen().scale();
  kept->renderImage(window, scale);
  struct Stroke {
    plat::Point from, to;
    int moves;
    double committedShare;  // of the window, at most, drawn again for the commit
  };
  const Stroke strokes[] = {{{0.3, 0.35}, {0.7, 0.65}, 8, 1.0 / 2}, {{0.1, 0.1}, {0.9, 0.9}, 16, 2.0 / 5}};
  int undoSteps = 0;
  for (const Stroke& stroke : strokes) {
    SCOPED_TRACE(stroke.moves);
    const std::vector<plat::Point> points = along({stroke.from, stroke.to}, stroke.moves);
    const int id = driver->touchDown(onCanvas(points.front()));
    int drawnWhole = 0;
    for (size_t i = 1; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      driver->touchMove(id, onCanvas(points[i]));
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      const plat::graphics::Image drawnOver = kept->renderImage(window, scale);
      const uint64_t redrawn = kept->redrawnPixels();
      const plat::graphics::Image whole = plat::ui::Compositor::create()->renderImage(window, scale);
      ASSERT_FALSE(drawnOver.isEmpty());
      EXPECT_TRUE(drawnOver == whole) << "the frame drawn over the last differs from the whole composite";
      const uint64_t windowPixels = uint64_t(drawnOver.pixelWidth()) * uint64_t(drawnOver.pixelHeight());
      if (redrawn >= windowPixels / 8) ++drawnWhole;
    }
    EXPECT_EQ(drawnWhole, 0) << "frames drawn again over most of the window";
    driver->touchUp(id);
    settle(0.3);
    ++undoSteps;
    ASSERT_TRUE(waitUntil([&] { return maskHistory()->numberOfUndo() >= undoSteps; }))
        << "the stroke was put in";
    const plat::graphics::Image committed = kept->renderImage(window, scale);
    const uint64_t redrawn = kept->redrawnPixels();
    EXPECT_TRUE(committed == plat::ui::Compositor::create()->renderImage(window, scale))
        << "the frame after the commit differs from the whole composite";
    const double windowPixels = double(committed.pixelWidth()) * double(committed.pixelHeight());
    EXPECT_LT(double(redrawn), windowPixels * stroke.committedShare)
        << "the frame after the commit was drawn again over the stroke's box or more";
  }
}

// With one move a display frame, every frame of a brush stroke renders the
// canvas anew over the dabs that move drew, in the frame of the move itself:
// the stroke is shown at the display's rate, not every other frame, and
// without a frame's delay.
TEST_F(MaskPageTest, EveryFrameOfABrushStrokeShowsTheDabsOfItsMove) {
  openPhotoSession();
  showPage(KPMainViewController::kMaskPage);
  // Moves longer than the brush's reach, so that the dabs of one move do not
  // reach the end of the next.
  const std::vector<plat::Point> points = along({{0.2, 0.3}, {0.8, 0.7}}, 5);
  const int id = driver->touchDown(onCanvas(points.front()));
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  for (size_t i = 1; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    const int rendered = screen->renderCount();
    driver->touchMove(id, onCanvas(points[i]));
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    expectFrameReaches(rendered, points[i]);
  }
  driver->touchUp(id);
  settle(0.3);
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() >= 1; })) << "the stroke was put in";
}

// Moves a display frame apart by when they happened, every other one handled
// late (after a busy main thread, 7 ms after it happened, so 9.7 ms before
// the next, which comes on time): each is still drawn, in the frame after it.
TEST_F(MaskPageTest, BrushMovesHandledLateAreEachDrawnInTheirFrame) {
  openPhotoSession();
  showPage(KPMainViewController::kMaskPage);
  const std::vector<plat::Point> points = along({{0.2, 0.3}, {0.8, 0.7}}, 6);
  const int id = driver->touchDown(onCanvas(points.front()));
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  ASSERT_GT(screen->renderCount(), 0);
  // The display ticks fall where the last render fell, a frame apart.
  double tick = screen->lastRenderTime();
  while (tick <= driver->now()) tick += plat::ui::HeadlessDriver::kFrame;
  for (size_t i = 1; i < points.size(); ++i, tick += plat::ui::HeadlessDriver::kFrame) {
    SCOPED_TRACE(i);
    const double happened = tick - 0.008;
    const double handled = i % 2 ? tick - 0.001 : happened;
    driver->advance(handled - driver->now());
    const int rendered = screen->renderCount();
    driver->touchMoveHappenedAt(id, onCanvas(points[i]), happened);
    driver->advance(tick + 0.001 - driver->now());
    expectFrameReaches(rendered, points[i]);
  }
  driver->touchUp(id);
  settle(0.3);
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() >= 1; })) << "the stroke was put in";
}
