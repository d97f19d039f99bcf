// The transform page, the crop tool and the canvas size tool on the classic
// screen over a written three-layer session: what each records, undo and
// redo of every step, and the screens in their main states.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "classic/LayerPanelFixture.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPActionImageEdit.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImageCropper.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TextField.h"
#include "support/FramesUntil.h"
#include "support/OneShape.h"
#include "support/WrittenSession.h"
#include "transform/KPBaseCropBottomBar.h"
#include "transform/KPBaseCropView.h"
#include "transform/KPCropToolbar.h"
#include "transform/KPImageStraightner.h"
#include "transform/KPResizeBaseBottomBar.h"
#include "transform/KPStepMoveController.h"
#include "transform/KPTransformBottomStrip.h"
#include "transform/KPTransformFrontPage.h"
#include "transform/KPTransformTools.h"
#include "transform/YBTransformView.h"
#include "uikit/KPAngleSelector.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Rect;
using plat::Size;

namespace {

// What undo, redo and a reopen must give back: the canvas and, for every
// layer, its placement, pixel size and version, the bytes of the files that
// version reads (a version's files are written once), and its alpha (stored
// exactly, unlike the JPEG colour), which shows that the pixels in use are
// the ones those files hold.
struct LayerState {
  // Offsets and scale are fractions of the canvas, so a placement can only be judged together with
  // the canvas size held in DocumentState.
  oZBlendInfo placement;
  Size size;
  // Holds the layer's editSequence, which goes up by one when an edit such as a crop or a flip
  // writes new pixels.
  int32_t version = 0;
  std::optional<std::vector<uint8_t>> imageFile;
  std::optional<std::vector<uint8_t>> maskFile;
  // One byte for each pixel, in the order in which pixelsOf returns them.
  std::vector<uint8_t> alpha;
};

// Layers are kept in stack order with index 0 at the bottom, so equal indices in two states are
// compared with each other.
struct DocumentState {
  Size canvas;
  std::vector<LayerState> layers;
};

// A layer without a path gives nullopt and no read is tried. sameDocument then reports the missing
// file as a difference.
std::optional<std::vector<uint8_t>> fileBytes(const std::optional<std::filesystem::path>& path) {
  return path ? plat::FileUtils::readFile(*path) : std::nullopt;
}

// Reads the live stack and the files on disk together. After an undo or redo the stack is
// therefore serialized first, so that the files belong to the state being compared.
DocumentState documentState() {
  auto& stack = oZAppData::getAppData()->layerStack();
  DocumentState state{stack.baseSize(), {}};
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    const auto layer = stack.layerAtIndex(i);
    // The values follow the declaration order of LayerState. The alpha bytes start empty and are
    // filled by the loop below.
    LayerState shown{layer->blendInfo(),
                     layer->image()->size(),
                     layer->editSequence(),
                     fileBytes(layer->getImagePathForRead()),
                     fileBytes(layer->getMaskPathForRead()),
                     {}};
    for (const auto& pixel : testsupport::pixelsOf(layer->image())) shown.alpha.push_back(pixel[3]);
    state.layers.push_back(std::move(shown));
  }
  return state;
}

::testing::AssertionResult sameDocument(const DocumentState& got, const DocumentState& want) {
  if (got.canvas != want.canvas)
    return ::testing::AssertionFailure() << "canvas " << got.canvas.width << "x" << got.canvas.height
                                         << ", want " << want.canvas.width << "x" << want.canvas.height;
  // The loop indexes both vectors by the length of one of them, so the lengths have to agree
  // before it starts.
  if (got.layers.size() != want.layers.size()) return ::testing::AssertionFailure() << "layer count";
  for (size_t i = 0; i < got.layers.size(); ++i) {
    const LayerState& g = got.layers[i];
    const LayerState& w = want.layers[i];
    // Names the first thing that differs. The test for a missing file comes before each comparison
    // because two empty optionals compare equal, and two layers without files would otherwise pass
    // as the same.
    const char* differs = !oZBlendInfoNearlyEqual(g.placement, w.placement) ? "placement"
                          : g.size != w.size                                ? "pixel size"
                          : g.version != w.version                          ? "version"
                          : !g.imageFile || g.imageFile != w.imageFile      ? "image file"
                          : !g.maskFile || g.maskFile != w.maskFile         ? "mask file"
                          : g.alpha != w.alpha                              ? "alpha"
                                                                            : nullptr;
    if (differs) return ::testing::AssertionFailure() << differs << " of layer " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Tests open a tool or page through the helpers, act on it, and pass a list of DocumentStates to
// the undo and redo helpers, which walk the history and compare every stop. The open helpers
// return null when the expected page or tool is not there, so callers assert the result.
class TransformToolsTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPTransformTools::install();
  }
  void TearDown() override {
    // The registry and the canvas resizer are set through static calls and would outlive this
    // fixture, so both are cleared before the base class takes down the rest.
    KPHomeToolsBottomBar::resetRegistry();
    ViewController::setCanvasResizer(nullptr);
    LayerPanelTest::TearDown();
  }

  // Where the current layer's centre is shown.
  plat::Point currentLayerCentreOnScreen() const {
    const Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
    const oZBlendInfo info = layers().getCurrentLayer()->blendInfo();
    // Offsets count from the right and bottom edges, not from the left and top. A layer with scale
    // 0.5 and offset 0 has its centre at 1 - 0 - 0.25 = 0.75 of the shown width.
    return {shown.x() + shown.width() * (1 - info.offset.x - info.scale.width / 2),
            shown.y() + shown.height() * (1 - info.offset.y - info.scale.height / 2)};
  }

  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->frontPages()[0]);
  }
  std::shared_ptr<KPBaseCropBottomBar> openCrop() {
    home()->bottomStripCropBase();
    settle(0.3);
    return std::dynamic_pointer_cast<KPBaseCropBottomBar>(home()->homeToolBottomBar());
  }
  // Taps the toolbar's switch: 0 crops the canvas, 1 the current layer.
  void switchCropMode(const std::shared_ptr<KPBaseCropBottomBar>& bar, size_t mode) {
    const auto toolbar = std::dynamic_pointer_cast<KPCropToolbar>(bar->toolbar());
    // A failed ASSERT returns from this helper only; the calling test runs on with the mode
    // unchanged.
    ASSERT_TRUE(toolbar && toolbar->segment());
    driver->tapView(*toolbar->segment()->viewsArray().at(mode));
    settle(0.05);
  }
  // Taps the grid's preset cell, as a choice of ratio is made.
  void chooseRatio(const std::shared_ptr<KPBaseCropBottomBar>& bar, int64_t index) {
    const auto cell =
        bar->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(index, 0));
    ASSERT_TRUE(cell) << "preset " << index << " is on screen";
    driver->tapView(*cell);
    settle(0.05);
  }
  // The dial left at `angle` by a drag: the bar hears it turn and, with
  // `release`, the drag end.
  static void turnDial(const std::shared_ptr<KPBaseCropBottomBar>& bar, double angle, bool release = true) {
    // No touch is sent. The dial is set and the bar's handlers are then called by hand in the
    // order of a real drag: changing first, and changed only when the finger lifts.
    auto& dial = *bar->angleSelector();
    dial.setAngle(angle);
    dial.setNeedsDisplay();
    bar->angleSelectorAngleChanging(dial, angle);
    if (release) bar->angleSelectorAngleChanged(dial, angle);
  }
  std::shared_ptr<KPResizeBaseBottomBar> openResize() {
    home()->bottomStripResizeBase();
    settle(0.3);
    return std::dynamic_pointer_cast<KPResizeBaseBottomBar>(home()->homeToolBottomBar());
  }
  std::shared_ptr<KPTransformFrontPage> openTransformPage() {
    screen->bottomBarItemSelected(KPMainViewController::kTransformPage);
    settle(0.4);
    return std::dynamic_pointer_cast<KPTransformFrontPage>(screen->currentFrontPage());
  }
  // Frames pass until `done` holds: background work answers from another thread.
  bool waitUntil(const std::function<bool()>& done) {
    // The condition is tried between frames and the answer is returned, so a test asserts it
    // before it reads what the background work left behind.
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }
  // Undoes the last `states.size() - 1` steps, checking each state; the
  // stack is written after each step, as the editor's undo button does.
  void undoThrough(const std::vector<DocumentState>& states) {
    // The document must stand at states.back() on entry. With three states the first undo is
    // compared with states[1] and the second with states[0].
    for (size_t step = states.size() - 1; step > 0; --step) {
      // Stops at the first refused undo, since every later comparison would be off by one state.
      ASSERT_TRUE(history()->undo());
      layers().serialize();
      EXPECT_TRUE(sameDocument(documentState(), states[step - 1])) << "undo to state " << step - 1;
    }
  }
  void redoThrough(const std::vector<DocumentState>& states) {
    // The document must stand at states[0] on entry, which is where undoThrough leaves it.
    for (size_t step = 1; step < states.size(); ++step) {
      ASSERT_TRUE(history()->redo());
      layers().serialize();
      EXPECT_TRUE(sameDocument(documentState(), states[step])) << "redo to state " << step;
    }
  }
  void undoAndRedoThrough(const std::vector<DocumentState>& states) {
    // Undo has to run first. The round ends at the state it began with, so a test can go on from
    // there.
    undoThrough(states);
    redoThrough(states);
  }
  // The three layers in a session whose history starts as an opened one's does.
  void presentOpenedSession() {
    presentSession();
    history()->disposeAll();
    testsupport::startHistory();
  }
  void reopen() {
    // The running application is destroyed first, so what shows afterwards has to come from the
    // session's folder. Pages and layers fetched before this call belong to the closed editor;
    // fetch them again or read documentState().
    application.reset();
    reopenLastSession();
  }
};

// ---- Crop tool

TEST_F(TransformToolsTest, CanvasCropTruncatesToWholePixelsAndUndoesExactly) {
  presentSession();
  // The odd width makes truncation visible: half of 1001 is 500.5, which rounding would turn into
  // 501.
  layers().updateBaseSize({1001, 800});
  // Taken after the canvas was resized, because undoing the crop leads back to 1001 x 800 and not
  // to the size the session was written with.
  const DocumentState before = documentState();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->allowZoom());
  EXPECT_EQ(screen->scrollView()->targetView(), bar->cropView()) << "drags reach the overlay";
  EXPECT_FALSE(bar->toolbar()->acceptButton()->isEnabled()) << "nothing to apply yet";
  bar->cropView()->setCropRect({0, 0, 0.5, 0.5});
  // The bar is handed the new rectangle with an angle of 0 and decides whether there is something
  // to apply; the accept button is read right after.
  bar->checkIfCropEnabledAngle(bar->cropView()->getCropRect(), 0);
  EXPECT_TRUE(bar->toolbar()->acceptButton()->isEnabled());
  bar->homeToolToolbarAccept();
  settle(0.3);
  EXPECT_EQ(layers().baseSize(), (Size{500, 400})) << "1001 x 0.5 truncates to 500";
  EXPECT_EQ(currentActionType(), KPAction::kCropImage);
  const oZBlendInfo base = layers().layerAtIndex(0)->blendInfo();
  // The layer's scale is divided by the kept fraction, 1 / 0.5 = 2. The whole-pixel size is not
  // used here: 1001 / 500 would give 2.002 and miss the tolerance.
  EXPECT_NEAR(base.scale.width, 2, 1e-6);
  // The crop drops the right half, and offsets count from the right: (0 - 0.5) / 0.5 = -1, so the
  // layer sticks out by a full new canvas width on that side.
  EXPECT_NEAR(base.offset.x, -1, 1e-6);
  EXPECT_NEAR(base.offset.y, -1, 1e-6);
  EXPECT_FALSE(home()->homeToolBottomBar()) << "the host heard that the tool ended";
  EXPECT_NE(layertest::analyticsLog().find("Crop Canvas"), std::string::npos);
  undoAndRedoThrough({before, documentState()});
}

// Escape sends the crop tool's cancel button: the tool closes and nothing
// is applied; Return sends its accept button once there is something to apply.
TEST_F(TransformToolsTest, EscapeCancelsTheCropToolAndReturnAcceptsIt) {
  presentSession();
  layers().updateBaseSize({1000, 800});
  const DocumentState before = documentState();
  // The length of the undo list is kept as well, because a cancelled crop that recorded an empty
  // step would still leave the document equal.
  const size_t steps = history()->undoList().size();
  auto bar = openCrop();
  ASSERT_TRUE(bar);
  bar->cropView()->setCropRect({0, 0, 0.5, 0.5});
  // The result of pressKey tells whether something took the key. It is true for Escape here and
  // false below for Return while accept is disabled.
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
  settle(0.5);
  EXPECT_FALSE(home()->homeToolBottomBar());
  EXPECT_TRUE(sameDocument(documentState(), before));
  EXPECT_EQ(history()->undoList().size(), steps);

  // The first bar ended with the cancel, so the tool is opened again and the pointer replaced.
  bar = openCrop();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(driver->pressKey(plat::ui::Key::Return)) << "accept is off: nothing to apply";
  bar->cropView()->setCropRect({0, 0, 0.5, 0.5});
  bar->checkIfCropEnabledAngle(bar->cropView()->getCropRect(), 0);
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Return));
  settle(0.5);
  EXPECT_EQ(layers().baseSize(), (Size{500, 400}));
  EXPECT_EQ(currentActionType(), KPAction::kCropImage);
}

TEST_F(TransformToolsTest, CanvasStraighteningAtARatioLivesInThePlacementsUntilAccept) {
  presentSession();
  const DocumentState before = documentState();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  chooseRatio(bar, 6);
  EXPECT_EQ(bar->currentAspectSelection(), 6);
  const Rect crop = bar->cropView()->getCropRect();
  // The crop rectangle is in fractions of the 40 x 30 canvas and has to be multiplied by the sides
  // before its ratio means anything. At full width a 16 : 9 crop is 40 x 22.5, which is 0.75 of
  // the height.
  EXPECT_NEAR(crop.width() * 40 / (crop.height() * 30), 16.0 / 9, 1e-2);
  turnDial(bar, 0.1);
  for (int i = 0; i < layers().numberOfLayers(); ++i) {
    // The expected placement starts from the one saved before the tool opened. A turn that was
    // added on top of an already turned placement would not match.
    const oZBlendInfo want = KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForAngle(
        {40, 30}, before.layers[size_t(i)].placement, 0.1);
    EXPECT_TRUE(oZBlendInfoNearlyEqual(layers().layerAtIndex(i)->blendInfo(), want)) << i;
  }
  settle(0.3);
  screenshot("crop_canvas_wide_straightened");

  // A mode switch (and back) discards the straightening.
  switchCropMode(bar, 1);
  switchCropMode(bar, 0);
  EXPECT_TRUE(sameDocument(documentState(), before));
  EXPECT_EQ(bar->currentAspectSelection(), 0);

  // The mode switch dropped both the ratio and the turn, so they are chosen again before
  // accepting.
  chooseRatio(bar, 6);
  turnDial(bar, 0.1);
  // Read before accepting, since accepting ends the tool.
  const Rect chosen = bar->cropView()->getCropRect();
  bar->homeToolToolbarAccept();
  settle(0.3);
  // Each side is the chosen fraction of the old side cut down to whole pixels, the same truncation
  // as in a crop without a turn.
  EXPECT_EQ(layers().baseSize(), (Size{std::floor(40 * chosen.width()), std::floor(30 * chosen.height())}));
  undoAndRedoThrough({before, documentState()});
}

// Cells made before the device turned turn with it; cells made after take
// the new orientation.
TEST_F(TransformToolsTest, TheCropGridTurnsWithTheDevice) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  presentSession();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  const auto grid = bar->collectionView();
  const auto allTurnedTo = [&](int64_t orientation) {
    const auto cells = grid->visibleCells();
    // An empty grid has to fail explicitly, because all_of is true for an empty range and would
    // report a turn that no cell made.
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), [&](const auto& cell) {
      // The cast is unchecked, so this holds only while the crop grid is made up of
      // KPBottomStripCell cells.
      return std::static_pointer_cast<KPBottomStripCell>(cell)->orientation() == orientation;
    });
  };
  EXPECT_TRUE(allTurnedTo(1));
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  settle(0.4);
  EXPECT_EQ(bar->currentOrientation(), 3);
  EXPECT_TRUE(allTurnedTo(3));
  // The reload replaces the cells and the forced layout makes the new ones at once; without it the
  // next check could look at an empty grid or at old cells.
  grid->reloadData();
  grid->layoutIfNeeded();
  EXPECT_TRUE(allTurnedTo(3)) << "cells made after the turn";
}

// Accepting right after the dial was released must cut the straightened
// pixels, not a copy the queued pass has not drawn yet.
TEST_F(TransformToolsTest, LayerCropCutsTheFinishedStraighteningAndRecordsANewVersion) {
  presentSession();
  const auto layer = layers().getCurrentLayer();
  // DocumentState does not record shapes, so the shape is checked on its own after the crop.
  layer->setShapeData(testsupport::oneShape());
  const DocumentState before = documentState();
  // A copy of the pixels before any turn. The reference below has to start from these, because the
  // layer's own image is replaced by the crop.
  const auto original = layer->image()->createDuplicate();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  switchCropMode(bar, 1);
  EXPECT_TRUE(bar->croppingLyer());
  EXPECT_TRUE(oZAppData::getAppData()->viewOnlyLayer());
  EXPECT_EQ(bar->cropView()->cropImageSize(), (Size{20, 20}));
  // Only the changing handler is called, so the bar accepts without ever having heard the end of
  // the drag.
  turnDial(bar, 0.2, false);
  bar->cropToMask();
  // Kept in fractions of the image for the reference cut, which needs the same rectangle in pixels
  // of the 20 x 20 layer.
  const Rect crop = bar->cropView()->getCropRect();
  EXPECT_GT(crop.x(), 0.05) << "the transparent left part is left out";
  settle(0.3);
  screenshot("crop_layer_auto_crop");
  bar->homeToolToolbarAccept();

  KPImageStraightner reference;
  const auto turned = KPMetalImage::createWithSize({20, 20});
  // The dial's angle enters the straightening pass with the opposite sign: 0.2 on the dial is -0.2
  // here.
  reference.straightenImageAtAngleOnTarget(original, -0.2f, turned);
  // The pass is only queued by the call above; cutting before it has finished would read a target
  // that is not drawn yet.
  reference.waitUntilIdle();
  const auto cut = KPMetalImageCropper().cropImageWithCropRect(
      turned, {crop.x() * 20, crop.y() * 20, crop.width() * 20, crop.height() * 20});
  // The sizes are asserted first, so that the exact pixel comparison below is between images of
  // the same shape.
  ASSERT_EQ(layer->image()->size(), cut->size());
  EXPECT_EQ(testsupport::pixelsOf(layer->image()), testsupport::pixelsOf(cut));
  EXPECT_EQ(currentActionType(), KPAction::kImageEditFilter);
  EXPECT_EQ(history()->currentAction()->actionName(), "Crop Layer");
  EXPECT_FALSE(layer->hasShape()) << "the cut pixels carry the shapes, as they do the texts";
  // The current layer is the last one in the stack, which is why its earlier version is found at
  // layers.back().
  EXPECT_EQ(layer->editSequence(), before.layers.back().version + 1);
  EXPECT_FALSE(oZAppData::getAppData()->viewOnlyLayer());
  undoAndRedoThrough({before, documentState()});
}

// ---- Canvas size tool

struct SizeCase {
  // One typed edit: the canvas it starts from, whether the sides are linked, which field is typed
  // into and with what text, the size that must result, and whether both fields end up empty.
  Size canvas;
  bool linked;
  bool typeWidth;
  const char* text;
  Size want;
  bool emptied;
};

TEST_F(TransformToolsTest, CanvasSizeClampsAndLinksTheSides) {
  presentSession();
  // Sides stay between 1 and 4096. Typing 5000 gives 4096, and the linked height follows as 4096 x
  // 3 / 4 = 3072. In the second row 4000 is allowed for the width, but the height would be 5333,
  // so the height stops at 4096 and the width comes back to 3072. Text that is no number counts as
  // the minimum of 1.
  const std::vector<SizeCase> cases{{{4000, 3000}, true, true, "5000", {4096, 3072}, true},
                                    {{3000, 4000}, true, true, "4000", {3072, 4096}, true},
                                    {{1000, 500}, false, false, "0", {1000, 1}, false},
                                    {{1000, 500}, true, true, "abc", {1, 1}, false},
                                    {{1000, 500}, true, false, "250", {500, 250}, false}};
  for (const auto& c : cases) {
    layers().updateBaseSize(c.canvas);
    // A new bar for each case, because it starts from the canvas size set just above and because
    // the link state belongs to the bar.
    const auto bar = plat::ui::ViewController::make<KPResizeBaseBottomBar>();
    bar->view();
    // The call toggles the link. A new bar starts linked, so it is made only for the rows that
    // want the sides free.
    if (!c.linked) bar->aspectLockUnlock();
    const auto field = c.typeWidth ? bar->textFieldWidth() : bar->textFieldHeight();
    field->setText(c.text);
    if (c.typeWidth) {
      bar->widthDidChange();
    } else {
      bar->heightDidChange();
    }
    EXPECT_EQ(bar->editedSize(), c.want) << c.text;
    // Both fields are emptied in the two rows that ran over 4096. In the other rows at least one
    // of them keeps its text, even where the value was raised to 1.
    EXPECT_EQ(bar->textFieldWidth()->text().empty() && bar->textFieldHeight()->text().empty(), c.emptied)
        << c.text;
  }
}

TEST_F(TransformToolsTest, CanvasSizeAcceptKeepsLayersCentredAndRecordsOneStep) {
  presentSession();
  layers().updateBaseSize({1000, 500});
  const DocumentState before = documentState();
  const auto bar = openResize();
  ASSERT_TRUE(bar);
  // Unlinked first; otherwise typing the second side would change the first one again.
  bar->aspectLockUnlock();
  bar->editWidth();
  bar->textFieldWidth()->setText("1200");
  bar->widthDidChange();
  bar->editHeight();
  bar->textFieldHeight()->setText("1000");
  bar->heightDidChange();
  settle(0.3);
  EXPECT_TRUE(bar->textFieldsAreUp());
  screenshot("canvas_size_lifted");
  bar->homeToolToolbarAccept();
  settle(0.3);
  EXPECT_EQ(layers().baseSize(), (Size{1200, 1000}));
  EXPECT_EQ(currentActionType(), KPAction::kResizeBase);
  const oZBlendInfo base = layers().layerAtIndex(0)->blendInfo();
  EXPECT_NEAR(base.scale.width, 1, 1e-6);
  // The old 1000 x 500 picture is fitted into 1200 x 1000 as 1200 x 600. That is 0.6 of the new
  // height, and the remaining 0.4 is split evenly, which gives the offset of 0.2 below.
  EXPECT_NEAR(base.scale.height, 0.6, 1e-6);
  EXPECT_NEAR(base.offset.x, 0, 1e-6);
  EXPECT_NEAR(base.offset.y, 0.2, 1e-6);
  EXPECT_NE(layertest::analyticsLog().find("Resize Base"), std::string::npos);
  undoAndRedoThrough({before, documentState()});
}

TEST_F(TransformToolsTest, TheEditorsCanvasSizeOfferResizesAsTheToolDoes) {
  presentSession();
  layers().updateBaseSize({1000, 500});
  const DocumentState before = documentState();
  ASSERT_TRUE(ViewController::canFixCanvasSize());
  // Goes through the editor's own entry and not through the tool's bar, yet must leave the same
  // kind of action behind.
  screen->fixCanvasSizeTo({2000, 1000});
  settle(0.3);
  EXPECT_EQ(layers().baseSize(), (Size{2000, 1000}));
  EXPECT_EQ(currentActionType(), KPAction::kResizeBase);
  undoAndRedoThrough({before, documentState()});
}

// ---- Transform page

TEST_F(TransformToolsTest, NudgesMoveAtLeastOneCanvasPixelAndCloseAsOneStep) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  screenshot("transform_page");
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  // Canvas pixels for each point on screen. At 3 a nudge of one point moves three pixels; at 0.5
  // it would move half a pixel and is raised to a whole one.
  for (double perPoint : {3.0, 0.5}) {
    const double shown = geometry->getImageRectOnScreen().width();
    const Size canvas{std::round(shown * perPoint), std::round(shown * perPoint * 0.75)};
    layers().updateBaseSize(canvas);
    // Measured again, because the shown rectangle may differ once the canvas has its new size, and
    // the expected step is derived from it.
    const double shownNow = geometry->getImageRectOnScreen().width();
    const double pixels = std::max(canvas.width / shownNow, 1.0);
    page->currentLayerChanged();
    // Counted afresh in each round, since the round before added a step.
    const size_t steps = history()->undoList().size();
    const oZBlendInfo start = layers().getCurrentLayer()->blendInfo();
    page->stepMoveRight();
    page->stepMoveRight();
    page->stepMoveUp();
    const oZBlendInfo moved = layers().getCurrentLayer()->blendInfo();
    // Moving right lowers offset.x because it counts from the right edge, hence start minus moved.
    // Moving up raises offset.y, so the next line subtracts the other way round.
    EXPECT_NEAR((start.offset.x - moved.offset.x) * canvas.width, 2 * pixels, 1e-6) << perPoint;
    EXPECT_NEAR((moved.offset.y - start.offset.y) * canvas.height, pixels, 1e-6) << perPoint;
    EXPECT_EQ(history()->undoList().size(), steps) << "nothing recorded until the popup closes";
    page->stepMoveClosed();
    // Three nudges make one undo step, recorded by the close and not by the nudges.
    EXPECT_EQ(history()->undoList().size(), steps + 1);
    EXPECT_EQ(currentActionType(), KPAction::kBlendInfo);
  }
}

// A drag whose moves wait in the window's queue while the main thread is
// busy past the long-press time is still a drag: the moves that arrived
// first are handled first, the layer follows the pointer and no nudge pad
// opens.
TEST_F(TransformToolsTest, ADragWhoseMovesArriveLateMovesTheLayerAndOpensNoNudges) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const oZBlendInfo before = layers().getCurrentLayer()->blendInfo();
  const plat::Point c = currentLayerCentreOnScreen();
  const size_t steps = history()->undoList().size();
  constexpr double kDrag = 60;

  std::vector<plat::Point> queued;
  const int finger = driver->touchDown(c);
  plat::RunLoop::main().setEventSource({.poll = [&] {
    // The queue is swapped for an empty one before its points are sent, so a poll that runs again
    // meanwhile cannot deliver a move twice.
    for (const plat::Point& p : std::exchange(queued, {})) driver->touchMove(finger, p);
  }});
  // The main thread is busy when the moves come in; they wait in the queue.
  const double now = driver->now();
  plat::RunLoop::main().schedule(now + 0.1, [&] {
    // Ten moves of 6 points each to the left, put in the queue 0.1 seconds after the touch and not
    // handed to the driver directly.
    for (int step = 1; step <= 10; ++step) queued.push_back({c.x - kDrag * step / 10, c.y});
  });
  // One stretch of time covers both the late moves and the moment when a long press would fire, so
  // the two compete within the same run.
  settle(YBTransformView::kLongPressDelay + 0.2);
  // The source's lambda refers to this test's local variables and has to be removed before they go
  // out of scope.
  plat::RunLoop::main().setEventSource({});
  driver->touchUp(finger);
  settle(0.3);

  // The controller may be null when the pad was never opened, so it is tested before it is asked.
  EXPECT_FALSE(page->stepMoveController() && page->stepMoveController()->isShown()) << "no nudge pad";
  const oZBlendInfo after = layers().getCurrentLayer()->blendInfo();
  // Snapping to the canvas edges may hold the box by up to a 40th of the view.
  EXPECT_NEAR((after.offset.x - before.offset.x) * shown.width(), kDrag, shown.width() / 40 + 1);
  EXPECT_NEAR(after.offset.y, before.offset.y, 1e-6);
  EXPECT_EQ(history()->undoList().size(), steps + 1) << "one drag, one step";
}

// With a mouse the right button is the long press: a user who presses the
// left button on the layer, waits a moment and then drags slowly (moves a
// fifth of a second apart, the last past the long-press time) moves the
// layer the whole way and opens no nudge pad; the right button opens it.
TEST_F(TransformToolsTest, ALeftButtonHeldStillBeforeASlowDragMovesTheLayerTheWholeWay) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const oZBlendInfo before = layers().getCurrentLayer()->blendInfo();
  const plat::Point c = currentLayerCentreOnScreen();
  constexpr double kDrag = 200;
  auto& mouse = driver->desktopInput();
  mouse.mouseDown(c, plat::ui::MouseButton::Left, plat::ui::KeyModifierNone);
  settle(0.25);
  for (int step = 1; step <= 5; ++step) {
    // Five moves of 40 points, each followed by 0.2 seconds, so the button stays down for 1.25
    // seconds in all.
    mouse.mouseMove({c.x - kDrag * step / 5, c.y});
    settle(0.2);
  }
  mouse.mouseUp({c.x - kDrag, c.y}, plat::ui::MouseButton::Left);
  settle(0.3);
  EXPECT_FALSE(page->stepMoveController() && page->stepMoveController()->isShown()) << "no nudge pad";
  const oZBlendInfo after = layers().getCurrentLayer()->blendInfo();
  // Snapping to the canvas edges may hold the box by up to a 40th of the view.
  EXPECT_NEAR((after.offset.x - before.offset.x) * shown.width(), kDrag, shown.width() / 40 + 1);
  EXPECT_NEAR(after.offset.y, before.offset.y, 1e-6);

  // The centre is worked out again, because the layer now lies about 200 points further left than
  // where the drag began.
  driver->rightClick(currentLayerCentreOnScreen());
  settle(0.3);
  EXPECT_TRUE(page->stepMoveController() && page->stepMoveController()->isShown()) << "the right button";
}

// A drag whose step cannot be saved is taken back; the handles go back with
// the layer instead of staying where the finger left them.
TEST_F(TransformToolsTest, ADragThatCannotBeSavedTakesTheHandlesBackWithTheLayer) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const oZBlendInfo before = layers().getCurrentLayer()->blendInfo();
  const plat::Point c = currentLayerCentreOnScreen();
  const size_t steps = history()->undoList().size();
  // The gizmo's placement is compared with its own earlier value and not with the layer's, as the
  // view also takes the scroll position and zoom into account.
  const oZBlendInfo handles = page->transformView()->blendInfo();
  const int finger = driver->touchDown(c);
  for (int step = 1; step <= 10; ++step) driver->touchMove(finger, {c.x - 6.0 * step, c.y});
  // Without this check the test would also pass if the drag never reached the gizmo.
  ASSERT_GT(std::abs(page->transformView()->blendInfo().offset.x - handles.offset.x), 0.01)
      << "the handles moved";
  // File writes are made to fail only while the finger lifts, which is when the step is recorded.
  // The fault is removed right after, so the frames that follow and the teardown write normally.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, 0, 1000);
  driver->touchUp(finger);
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  settle(0.3);

  EXPECT_EQ(history()->undoList().size(), steps) << "the step is taken back";
  EXPECT_NEAR(layers().getCurrentLayer()->blendInfo().offset.x, before.offset.x, 1e-6);
  EXPECT_NEAR(page->transformView()->blendInfo().offset.x, handles.offset.x, 1e-6) << "the handles follow";
  EXPECT_NEAR(page->transformView()->blendInfo().offset.y, handles.offset.y, 1e-6);
}

// Control+Z, Control+Shift+Z and Control+Y on the Transform and Home pages
// take the same history steps to the same documents and files as the
// pages' undo and redo buttons.
TEST_F(TransformToolsTest, HistoryKeysUndoAndRedoAsTheButtonsDo) {
  presentSession();
  auto page = openTransformPage();
  ASSERT_TRUE(page);
  const DocumentState before = documentState();
  const size_t steps = history()->undoList().size();
  const Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const oZBlendInfo& p = layers().getCurrentLayer()->blendInfo();
  const plat::Point c{shown.x() + shown.width() * (1 - p.offset.x - p.scale.width / 2),
                      shown.y() + shown.height() * (1 - p.offset.y - p.scale.height / 2)};
  // Makes the one step that every pair below takes back and repeats.
  driver->drag({c, {c.x - 40, c.y + 20}});
  settle(0.3);
  ASSERT_EQ(history()->undoList().size(), steps + 1);
  const DocumentState after = documentState();

  using plat::ui::Key;
  const uint32_t control = plat::ui::KeyModifierControl;
  struct Way {
    const char* name;
    std::function<void()> undo;
    std::function<void()> redo;
  };
  // Each way starts at the moved document, undoes to the old one and redoes to the moved one, so
  // the ways and the two pages can follow each other without any reset.
  const std::vector<Way> ways{
      {"keys", [&] { EXPECT_TRUE(driver->pressKey(Key::Z, control)); },
       [&] { EXPECT_TRUE(driver->pressKey(Key::Z, control | plat::ui::KeyModifierShift)); }},
      {"Control+Y", [&] { EXPECT_TRUE(driver->pressKey(Key::Z, control)); },
       [&] { EXPECT_TRUE(driver->pressKey(Key::Y, control)); }},
      {"buttons", [&] { driver->tapView(*screen->rowButton(0)); },
       [&] { driver->tapView(*screen->rowButton(1)); }},
  };
  const auto finish = [&] {
    // On the Transform page an undo of a placement is animated, so its timer is stepped until it
    // ends, with a limit that keeps a stuck animation from hanging the test. Without a transform
    // page the loop is skipped and only the settling time passes.
    for (int tick = 0; tick < 120 && page && page->isAnimating(); ++tick)
      driver->advance(KPTransformFrontPage::kAnimationStep);
    settle(0.5);
  };
  for (const auto pageIndex : {KPMainViewController::kTransformPage, KPMainViewController::kHomePage}) {
    screen->bottomBarItemSelected(pageIndex);
    settle(0.4);
    // The cast gives null on the Home page. The finish lambda holds this variable by reference and
    // so sees the change.
    page = std::dynamic_pointer_cast<KPTransformFrontPage>(screen->currentFrontPage());
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(way.name) + " on page " + std::to_string(pageIndex));
      way.undo();
      finish();
      EXPECT_TRUE(sameDocument(documentState(), before));
      EXPECT_EQ(history()->undoList().size(), steps);
      way.redo();
      finish();
      EXPECT_TRUE(sameDocument(documentState(), after));
      EXPECT_EQ(history()->undoList().size(), steps + 1);
    }
  }
}

// Jumps animate with the interface frozen; at every tick the layer and the
// gizmo agree, and undo meanwhile does nothing.
TEST_F(TransformToolsTest, JumpsAndPlacementUndoAnimateWithTheInterfaceFrozen) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto layer = layers().getCurrentLayer();
  oZBlendInfo aspectFit = layer->blendInfo();
  // The structure goes in with the layer's present placement and comes back holding the fitted
  // one.
  ASSERT_TRUE(layers().getAspectFitBlendInfoForLayer(aspectFit, layers().currentLayerIndex()));
  const auto gizmoAgrees = [&] {
    // The gizmo lives in screen terms, so its placement is converted back through the image
    // rectangle, scroll offset and zoom before it is compared with the layer's.
    const oZBlendInfo shown = page->transformView()->getBlendInfoContentOffsetZoomScale(
        geometry->getImageRect(), screen->scrollView()->contentOffset(), screen->scrollView()->zoomScale());
    return std::abs(shown.offset.x - layer->blendInfo().offset.x) < 0.02 &&
           std::abs(shown.scale.width - layer->blendInfo().scale.width) < 0.02;
  };
  // Steps a running animation to its end and returns the number of ticks, so callers can tell a
  // real animation from a jump. The limit of 100 ticks stops a run that never ends.
  const auto runAnimation = [&] {
    settle(0.005);
    const size_t steps = history()->undoList().size();
    int ticks = 0;
    while (page->isAnimating() && ticks < 100) {
      EXPECT_TRUE(oZAppCoverView::isUIFrozen());
      // An undo is requested on every tick on purpose; the unchanged list length shows that it was
      // refused.
      page->undo();
      EXPECT_EQ(history()->undoList().size(), steps) << "undo refused while animating";
      driver->advance(KPTransformFrontPage::kAnimationStep);
      EXPECT_TRUE(gizmoAgrees()) << "tick " << ticks;
      ++ticks;
    }
    settle(0.05);
    EXPECT_FALSE(oZAppCoverView::isUIFrozen());
    return ticks;
  };

  const DocumentState start = documentState();
  page->transformViewDoubleTapped(*page->transformView());
  EXPECT_GE(runAnimation(), 15);
  EXPECT_TRUE(oZBlendInfoNearlyEqual(layer->blendInfo(), aspectFit));
  // The second double tap finds the layer already at the fit and goes on to the smaller, centred
  // placement.
  page->transformViewDoubleTapped(*page->transformView());
  runAnimation();
  EXPECT_NEAR(layer->blendInfo().scale.width, aspectFit.scale.width * 0.8, 1e-3)
      << "80 % of the fit, centred";
  const DocumentState centred = documentState();

  page->bottomStripScaleImage();
  runAnimation();
  EXPECT_NEAR(layer->blendInfo().scale.width, 1, 1e-6);
  const size_t steps = history()->undoList().size();
  // Scaling to the canvas again changes nothing, so neither an animation nor an undo step may come
  // of it.
  page->bottomStripScaleImage();
  EXPECT_FALSE(page->isAnimating()) << "already fitted";
  EXPECT_EQ(history()->undoList().size(), steps);

  // Three steps were recorded: the fit, the 80 % placement and the scale to the canvas. The first
  // undo leads to the 80 % state, the second to the fit and the third to the start.
  page->undo();
  EXPECT_GE(runAnimation(), 10);
  EXPECT_TRUE(sameDocument(documentState(), centred));
  page->undo();
  runAnimation();
  page->undo();
  runAnimation();
  EXPECT_TRUE(sameDocument(documentState(), start));
}

// The second render step (which the editor's loop does not run) does the
// animation timer's work, or a live gizmo change's, unless updates pause.
TEST_F(TransformToolsTest, TheSecondRenderStepStepsTheAnimationOrTakesTheDirtyGizmo) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto layer = layers().getCurrentLayer();
  const auto gizmo = page->transformView();
  const oZBlendInfo start = layer->blendInfo();
  oZBlendInfo moved = start;
  moved.offset.x += 0.1;
  // Puts a placement into the gizmo as a finger would and marks it dirty, without touching the
  // layer. Only a render step may carry it over.
  const auto dragGizmoTo = [&](const oZBlendInfo& info) {
    const auto& scroll = screen->scrollView();
    gizmo->setBlendInfoBoundRectContentOffsetZoomScale(
        info, KPDataUIInterface::getDataUIInterface()->getImageRect(), scroll->contentOffset(),
        scroll->zoomScale());
    gizmo->isDirty = true;
  };
  const size_t steps = history()->undoList().size();

  // The start of a rotation pauses updates and its end resumes them, so the gizmo change made in
  // between must not reach the layer.
  page->willRotateToInterfaceOrientationDuration(3, 0.3);
  ASSERT_TRUE(page->pauseUpdates());
  dragGizmoTo(moved);
  page->doRunRenderLoop2();
  EXPECT_NEAR(layer->blendInfo().offset.x, start.offset.x, 1e-9) << "paused";
  page->didRotateFromInterfaceOrientation(3);

  dragGizmoTo(moved);
  page->doRunRenderLoop2();
  EXPECT_NEAR(layer->blendInfo().offset.x, moved.offset.x, 1e-3);
  // The flag survives the step that copies the placement. Only the next step, which finds gizmo
  // and layer equal, clears it, so a single step is not enough to settle.
  EXPECT_TRUE(gizmo->isDirty);
  page->doRunRenderLoop2();
  EXPECT_FALSE(gizmo->isDirty) << "the layer holds the gizmo's placement now";
  EXPECT_EQ(history()->undoList().size(), steps) << "a live change records nothing";

  const oZBlendInfo before = layer->blendInfo();
  page->transformViewDoubleTapped(*gizmo);
  EXPECT_GT(std::abs(layer->blendInfo().scale.width - before.scale.width), 0.05)
      << "the jump's end is set at once";
  // The layer already holds the end of the jump, and the first animation step puts it back near
  // the start. A reader of the layer between these two calls sees the final placement.
  page->doRunRenderLoop2();
  EXPECT_NEAR(layer->blendInfo().scale.width, before.scale.width, 0.02)
      << "the first step starts where it was";
  settle(0.4);
  EXPECT_FALSE(page->isAnimating());
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
}

// A flip is a new version of the layer: undoing it brings the old pixels
// back, the version the earlier step wrote keeps what it recorded, and an
// editor stopped right after the flip opens it flipped.
TEST_F(TransformToolsTest, FlipWritesANewVersionAndRecordsIt) {
  presentOpenedSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto layer = layers().getCurrentLayer();
  const DocumentState before = documentState();
  page->bottomStripFlipH();
  // The flip is finished on another thread, so the test waits for its action to appear in the
  // history before it looks at the pixels.
  ASSERT_TRUE(waitUntil([&] { return currentActionType() == KPAction::kImageEdit; }));
  settle(0.1);
  EXPECT_EQ(history()->currentAction()->actionName(), "Flip");
  EXPECT_EQ(layer->editSequence(), before.layers.back().version + 1);
  // The layer is 20 pixels wide, so column 2 now shows what was in column 17 (19 - 2), and column
  // 17 the transparent pixel from column 2.
  EXPECT_EQ(layertest::pixelOf(layer->image(), 2, 5)[3], 255) << "the opaque right half is now on the left";
  EXPECT_EQ(layertest::pixelOf(layer->image(), 17, 5)[3], 0);
  const DocumentState flipped = documentState();

  reopen();
  EXPECT_TRUE(sameDocument(documentState(), flipped)) << "reopened";
  EXPECT_EQ(history()->currentAction()->actionName(), "Flip");
  // Runs on the history read back from the folder, so the files of both versions must have
  // survived the reopening.
  undoAndRedoThrough({before, flipped});
}

// ---- The whole round on the classic editor

namespace {

// The stack flattened on the CPU over black at canvas pixel (x, y): each
// layer's pixel found by undoing its placement (nearest source pixel).
// Points within 1.5 source pixels of a layer's edge or of a change in its
// pixels are left out (the GPU filters there); answers nullopt for them. A
// colour read back from a layer's JPEG file varies a little where the
// picture does not, so neighbours within kFileNoise count as no change.
constexpr int kFileNoise = 4;

bool sameSourcePixel(const testsupport::Rgba& a, const testsupport::Rgba& b) {
  // Alpha is stored exactly and gets no tolerance; only the three colour channels may vary by the
  // file noise.
  if (a[3] != b[3]) return false;
  for (size_t c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > kFileNoise) return false;
  return true;
}

// The images must be the layers' pixels in stack order, as they are looked up by layer index.
// Layers are blended from index 0 upwards, each one over the colour gathered so far.
std::optional<testsupport::Rgba> referencePixel(const std::vector<std::vector<testsupport::Rgba>>& images,
                                                int x, int y) {
  auto& stack = oZAppData::getAppData()->layerStack();
  const Size canvas = stack.baseSize();
  std::array<double, 3> colour{0, 0, 0};
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    const auto layer = stack.layerAtIndex(i);
    const oZBlendInfo& p = layer->blendInfo();
    const double w = canvas.width * p.scale.width, h = canvas.height * p.scale.height;
    // Left and top follow from offsets that count from the right and bottom: with a canvas width
    // of 400, offset 0.25 and scale 0.5, the left edge is at 400 x 0.25 = 100.
    const double left = canvas.width * (1 - p.offset.x - p.scale.width);
    const double top = canvas.height * (1 - p.offset.y - p.scale.height);
    // The canvas pixel's centre is turned back by the layer's angle around the layer's own middle.
    // After that the layer can be treated as an upright rectangle.
    const plat::Point local = oZUtility::rotatePointWithMidPointWithAngle(
        {x + 0.5, y + 0.5}, {left + w / 2, top + h / 2}, -p.angle);
    const Size size = layer->image()->size();
    const double sx = (local.x - left) / w * size.width, sy = (local.y - top) / h * size.height;
    // More than 1.5 source pixels outside, the layer adds nothing and the ones above it are still
    // tried. In the band around the edge the next line gives up on the whole pixel.
    if (sx < -1.5 || sy < -1.5 || sx > size.width + 1.5 || sy > size.height + 1.5) continue;
    if (sx < 1.5 || sy < 1.5 || sx > size.width - 1.5 || sy > size.height - 1.5) return std::nullopt;
    const auto& pixels = images[size_t(i)];
    const auto at = [&](int px, int py) { return pixels[size_t(py * int(size.width) + px)]; };
    // Cutting to an integer picks the source pixel that contains the point. The margin of 1.5
    // keeps it at least one away from each border, so the neighbours read below exist.
    const int px = int(sx), py = int(sy);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!sameSourcePixel(at(px + dx, py + dy), at(px, py))) return std::nullopt;
    const auto s = at(px, py);
    const double a = s[3] / 255.0 * p.alpha;
    // Plain blending with unmultiplied colour: a source of 200 at a = 0.5 over 100 gives 150.
    for (size_t c = 0; c < 3; ++c) colour[c] = s[c] * a + colour[c] * (1 - a);
  }
  return testsupport::Rgba{uint8_t(std::lround(colour[0])), uint8_t(std::lround(colour[1])),
                           uint8_t(std::lround(colour[2])), 255};
}

::testing::AssertionResult flattenMatchesReference() {
  auto& stack = oZAppData::getAppData()->layerStack();
  const Size canvas = stack.baseSize();
  // Asking for the longer canvas side gives a flatten at one pixel per canvas pixel, which the
  // size check confirms before any indexing.
  const auto flat =
      stack.getFlattenImageOfSizeIsBlackBackground(int(std::max(canvas.width, canvas.height)), true);
  if (!flat || flat->size() != canvas)
    return ::testing::AssertionFailure() << "no flatten at the canvas size";
  // Read once for each layer up front, because referencePixel runs for every canvas pixel.
  std::vector<std::vector<testsupport::Rgba>> images;
  for (int i = 0; i < stack.numberOfLayers(); ++i)
    images.push_back(testsupport::pixelsOf(stack.layerAtIndex(i)->image()));
  const auto got = testsupport::pixelsOf(flat);
  int compared = 0;
  for (int y = 0; y < int(canvas.height); ++y) {
    for (int x = 0; x < int(canvas.width); ++x) {
      const auto want = referencePixel(images, x, y);
      if (!want) continue;
      ++compared;
      const auto& have = got[size_t(y * int(canvas.width) + x)];
      for (size_t c = 0; c < 3; ++c) {
        // The limit of 6 lies above the noise of 4 accepted between neighbours, which leaves some
        // room for rounding in the blend.
        if (std::abs(int(have[c]) - int((*want)[c])) > 6)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << " is "
                                               << int(have[c]) << ", the reference " << int((*want)[c]);
      }
    }
  }
  // Skipped pixels prove nothing. On a 400 x 300 canvas at least 30000 have to be compared, or a
  // reference that left out nearly everything would pass.
  if (compared < int(canvas.width * canvas.height) / 4)
    return ::testing::AssertionFailure() << "only " << compared << " pixels away from edges";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(TransformToolsTest, EndToEndPlacesCropsResizesThenUndoesToTheOriginalAndRedoes) {
  presentOpenedSession();
  layers().updateBaseSize({400, 300});
  std::vector<DocumentState> states{documentState()};
  // Must be called once after each recorded step and never twice, since the undo and redo helpers
  // take exactly one history step per entry.
  const auto recorded = [&] { states.push_back(documentState()); };

  // 1. The transform page: drag, pinch, double tap, fit, nudges, flip.
  auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const Rect shown = geometry->getImageRectOnScreen();
  // The layer moves with almost every gesture, so its centre is worked out anew each time. The
  // shown rectangle can be reused because the canvas keeps its size until the crop.
  const auto centreOfLayer = [&] {
    const oZBlendInfo& p = layers().getCurrentLayer()->blendInfo();
    return plat::Point{shown.x() + shown.width() * (1 - p.offset.x - p.scale.width / 2),
                       shown.y() + shown.height() * (1 - p.offset.y - p.scale.height / 2)};
  };
  const size_t before = history()->undoList().size();
  const plat::Point c = centreOfLayer();
  driver->drag({c, {c.x - 30, c.y + 10}});
  settle(0.3);
  EXPECT_EQ(history()->undoList().size(), before + 1) << "one drag, one step";
  recorded();
  driver->pinch(centreOfLayer(), 40, 60);
  settle(0.3);
  recorded();
  const auto animate = [&] {
    for (int tick = 0; tick < 60 && page->isAnimating(); ++tick)
      driver->advance(KPTransformFrontPage::kAnimationStep);
    settle(0.1);
  };
  const auto tapStrip = [&](int64_t item) {
    const auto cell = page->transformStrip()->collectionView()->cellForItemAtIndexPath(
        plat::ui::IndexPath::forItemInSection(item, 0));
    ASSERT_TRUE(cell) << "strip item " << item;
    driver->tapView(*cell);
  };
  driver->tap(centreOfLayer(), 2);
  EXPECT_TRUE(page->isAnimating()) << "a double tap jumps";
  animate();
  recorded();
  tapStrip(2);  // Fit to Base
  animate();
  recorded();
  driver->longPress(centreOfLayer(), 0.8);
  const auto nudges = page->stepMoveController();
  ASSERT_TRUE(nudges && nudges->isShown());
  // Two nudges in different directions, again followed by a single recorded state when the popup
  // closes.
  driver->tapView(*nudges->leftButton());
  driver->tapView(*nudges->downButton());
  // The popup's own corner, where no arrow is, closes it.
  driver->tap(nudges->view()->convertPointToView({12, 12}, nullptr));
  EXPECT_FALSE(nudges->isShown());
  settle(0.1);
  recorded();
  tapStrip(4);  // Flip V
  ASSERT_TRUE(waitUntil([&] { return currentActionType() == KPAction::kImageEdit; }));
  settle(0.1);
  recorded();
  // Six steps so far: drag, pinch, double tap, fit, nudges and flip. The list holds seven states,
  // as it also contains the original.
  EXPECT_EQ(history()->undoList().size(), before + states.size() - 1);

  // 2. Crop and straighten the canvas, crop a layer, resize the canvas.
  screen->bottomBarItemSelected(KPMainViewController::kHomePage);
  settle(0.4);
  auto crop = openCrop();
  ASSERT_TRUE(crop);
  chooseRatio(crop, 3);
  turnDial(crop, 0.15);
  crop->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_TRUE(flattenMatchesReference()) << "after the canvas crop";

  // Chosen before the tool opens, so that switching to layer mode works on layer 1 and not on the
  // top layer.
  layers().setCurrentLayerIndex(1);
  crop = openCrop();
  ASSERT_TRUE(crop);
  switchCropMode(crop, 1);
  turnDial(crop, -0.1);
  // The rectangle is set after the turn and is therefore the one in force when the crop is
  // accepted.
  crop->cropView()->setCropRect({0.1, 0.2, 0.6, 0.5});
  crop->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_TRUE(flattenMatchesReference()) << "after the layer crop";

  const auto resize = openResize();
  ASSERT_TRUE(resize);
  // The sides are still linked, so only the width is typed and the height follows.
  resize->textFieldWidth()->setText("500");
  resize->widthDidChange();
  resize->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_EQ(layers().baseSize().width, 500);

  // 3. Back to the original document and forward again, step by step.
  undoAndRedoThrough(states);

  // 4. The session opened again from its folder: at the end of the round,
  // and at the original document with every step left to redo.
  reopen();
  EXPECT_TRUE(sameDocument(documentState(), states.back())) << "reopened at the end";
  EXPECT_TRUE(flattenMatchesReference()) << "reopened at the end";
  // The undo runs on the reopened session, so each earlier state has to come from what was saved,
  // including the pixel files of older layer versions.
  undoThrough(states);
  // Closing with everything undone checks that the steps still open to redo are saved too; the
  // redo below relies on them.
  reopen();
  EXPECT_TRUE(sameDocument(documentState(), states.front())) << "reopened at the original";
  redoThrough(states);
}
