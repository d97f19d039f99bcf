// The transform page, the crop tool and the canvas size tool on the classic
// screen over a written three-layer session: what each records, undo and
// redo of every step, and the screens in their main states.

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "classic/LayerPanelFixture.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "core/oZUtility.h"
#include "document/KPActionImageEdit.h"
#include "gpu/KPMetalImageCropper.h"
#include "platform/ui/TextField.h"
#include "transform/KPBaseCropBottomBar.h"
#include "transform/KPBaseCropView.h"
#include "transform/KPImageStraightner.h"
#include "transform/KPResizeBaseBottomBar.h"
#include "transform/KPTransformFrontPage.h"
#include "transform/KPTransformTools.h"
#include "transform/YBTransformView.h"
#include "uikit/KPAngleSelector.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Rect;
using plat::Size;

namespace {

// What undo and redo must give back: the canvas and every layer's
// placement, pixel size and version.
struct DocumentState {
  Size canvas;
  std::vector<oZBlendInfo> placements;
  std::vector<Size> sizes;
  std::vector<int32_t> versions;
};

DocumentState documentState() {
  auto& stack = oZAppData::getAppData()->layerStack();
  DocumentState state{stack.baseSize(), {}, {}, {}};
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    const auto layer = stack.layerAtIndex(i);
    state.placements.push_back(layer->blendInfo());
    state.sizes.push_back(layer->image()->size());
    state.versions.push_back(layer->editSequence());
  }
  return state;
}

::testing::AssertionResult sameDocument(const DocumentState& got, const DocumentState& want) {
  if (got.canvas != want.canvas)
    return ::testing::AssertionFailure() << "canvas " << got.canvas.width << "x" << got.canvas.height
                                         << ", want " << want.canvas.width << "x" << want.canvas.height;
  if (got.placements.size() != want.placements.size()) return ::testing::AssertionFailure() << "layer count";
  for (size_t i = 0; i < got.placements.size(); ++i) {
    if (!oZBlendInfoNearlyEqual(got.placements[i], want.placements[i]))
      return ::testing::AssertionFailure() << "placement of layer " << i;
    if (got.sizes[i] != want.sizes[i]) return ::testing::AssertionFailure() << "pixel size of layer " << i;
    if (got.versions[i] != want.versions[i]) return ::testing::AssertionFailure() << "version of layer " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

class TransformToolsTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPTransformTools::install();
  }
  void TearDown() override {
    KPHomeToolsBottomBar::resetRegistry();
    ViewController::setCanvasResizer(nullptr);
    LayerPanelTest::TearDown();
  }

  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->frontPages()[0]);
  }
  std::shared_ptr<KPBaseCropBottomBar> openCrop() {
    home()->bottomStripCropBase();
    settle(0.3);
    return std::dynamic_pointer_cast<KPBaseCropBottomBar>(home()->homeToolBottomBar());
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
    for (int round = 0; round < 400; ++round) {
      if (done()) return true;
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Undoes and redoes the last `states.size() - 1` steps, checking each state.
  void undoAndRedoThrough(const std::vector<DocumentState>& states) {
    for (size_t step = states.size() - 1; step > 0; --step) {
      ASSERT_TRUE(history()->undo());
      layers().serialize();
      EXPECT_TRUE(sameDocument(documentState(), states[step - 1])) << "undo to state " << step - 1;
    }
    for (size_t step = 1; step < states.size(); ++step) {
      ASSERT_TRUE(history()->redo());
      layers().serialize();
      EXPECT_TRUE(sameDocument(documentState(), states[step])) << "redo to state " << step;
    }
  }
};

// ---- Crop tool

TEST_F(TransformToolsTest, CanvasCropTruncatesToWholePixelsAndUndoesExactly) {
  presentSession();
  layers().updateBaseSize({1001, 800});
  const DocumentState before = documentState();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->allowZoom());
  EXPECT_EQ(screen->scrollView()->targetView(), bar->cropView()) << "drags reach the overlay";
  EXPECT_FALSE(bar->toolbar()->acceptButton()->isEnabled()) << "nothing to apply yet";
  bar->cropView()->setCropRect({0, 0, 0.5, 0.5});
  bar->checkIfCropEnabledAngle(bar->cropView()->getCropRect(), 0);
  EXPECT_TRUE(bar->toolbar()->acceptButton()->isEnabled());
  bar->homeToolToolbarAccept();
  settle(0.3);
  EXPECT_EQ(layers().baseSize(), (Size{500, 400})) << "1001 x 0.5 truncates to 500";
  EXPECT_EQ(currentActionType(), KPAction::kCropImage);
  const oZBlendInfo base = layers().layerAtIndex(0)->blendInfo();
  EXPECT_NEAR(base.scale.width, 2, 1e-6);
  EXPECT_NEAR(base.offset.x, -1, 1e-6);
  EXPECT_NEAR(base.offset.y, -1, 1e-6);
  EXPECT_FALSE(home()->homeToolBottomBar()) << "the host heard that the tool ended";
  EXPECT_NE(layertest::analyticsLog().find("Crop Canvas"), std::string::npos);
  undoAndRedoThrough({before, documentState()});
}

TEST_F(TransformToolsTest, CanvasStraighteningAtARatioLivesInThePlacementsUntilAccept) {
  presentSession();
  const DocumentState before = documentState();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  bar->selectRatio(6);
  const Rect crop = bar->cropView()->getCropRect();
  EXPECT_NEAR(crop.width() * 40 / (crop.height() * 30), 16.0 / 9, 1e-2);
  bar->angleSelectorAngleChanging(*bar->angleSelector(), 0.1);
  bar->angleSelectorAngleChanged(*bar->angleSelector(), 0.1);
  for (int i = 0; i < layers().numberOfLayers(); ++i) {
    const oZBlendInfo want = KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForAngle(
        {40, 30}, before.placements[size_t(i)], 0.1);
    EXPECT_TRUE(oZBlendInfoNearlyEqual(layers().layerAtIndex(i)->blendInfo(), want)) << i;
  }
  settle(0.3);
  screenshot("crop_canvas_16_9_straightened");

  // A mode switch (and back) discards the straightening.
  bar->homeToolToolbarCustomCommand(1);
  bar->homeToolToolbarCustomCommand(0);
  EXPECT_TRUE(sameDocument(documentState(), before));
  EXPECT_EQ(bar->currentAspectSelection(), 0);

  bar->selectRatio(6);
  bar->angleSelectorAngleChanging(*bar->angleSelector(), 0.1);
  bar->angleSelectorAngleChanged(*bar->angleSelector(), 0.1);
  const Rect chosen = bar->cropView()->getCropRect();
  bar->homeToolToolbarAccept();
  settle(0.3);
  EXPECT_EQ(layers().baseSize(), (Size{std::floor(40 * chosen.width()), std::floor(30 * chosen.height())}));
  undoAndRedoThrough({before, documentState()});
}

// Accepting right after the dial was released must cut the straightened
// pixels, not a copy the queued pass has not drawn yet.
TEST_F(TransformToolsTest, LayerCropCutsTheFinishedStraighteningAndRecordsANewVersion) {
  presentSession();
  const DocumentState before = documentState();
  const auto layer = layers().getCurrentLayer();
  const auto original = layer->image()->createDuplicate();
  const auto bar = openCrop();
  ASSERT_TRUE(bar);
  bar->homeToolToolbarCustomCommand(1);
  EXPECT_TRUE(bar->croppingLyer());
  EXPECT_TRUE(oZAppData::getAppData()->viewOnlyLayer());
  EXPECT_EQ(bar->cropView()->cropImageSize(), (Size{20, 20}));
  bar->angleSelectorAngleChanging(*bar->angleSelector(), 0.2);
  bar->cropToMask();
  const Rect crop = bar->cropView()->getCropRect();
  EXPECT_GT(crop.x(), 0.05) << "the transparent left part is left out";
  settle(0.3);
  screenshot("crop_layer_auto_crop");
  bar->homeToolToolbarAccept();

  KPImageStraightner reference;
  const auto turned = KPMetalImage::createWithSize({20, 20});
  reference.straightenImageAtAngleOnTarget(original, -0.2f, turned);
  reference.waitUntilIdle();
  const auto cut = KPMetalImageCropper().cropImageWithCropRect(
      turned, {crop.x() * 20, crop.y() * 20, crop.width() * 20, crop.height() * 20});
  ASSERT_EQ(layer->image()->size(), cut->size());
  EXPECT_EQ(testsupport::pixelsOf(layer->image()), testsupport::pixelsOf(cut));
  EXPECT_EQ(currentActionType(), KPAction::kImageEditFilter);
  EXPECT_EQ(history()->currentAction()->actionName(), "Crop Layer");
  EXPECT_EQ(layer->editSequence(), before.versions.back() + 1);
  EXPECT_FALSE(oZAppData::getAppData()->viewOnlyLayer());
  undoAndRedoThrough({before, documentState()});
}

// ---- Canvas size tool

struct SizeCase {
  Size canvas;
  bool linked;
  bool typeWidth;
  const char* text;
  Size want;
  bool emptied;
};

TEST_F(TransformToolsTest, CanvasSizeClampsAndLinksTheSides) {
  presentSession();
  const std::vector<SizeCase> cases{{{4000, 3000}, true, true, "5000", {4096, 3072}, true},
                                    {{3000, 4000}, true, true, "4000", {3072, 4096}, true},
                                    {{1000, 500}, false, false, "0", {1000, 1}, false},
                                    {{1000, 500}, true, true, "abc", {1, 1}, false},
                                    {{1000, 500}, true, false, "250", {500, 250}, false}};
  for (const auto& c : cases) {
    layers().updateBaseSize(c.canvas);
    const auto bar = plat::ui::ViewController::make<KPResizeBaseBottomBar>();
    bar->view();
    if (!c.linked) bar->aspectLockUnlock();
    const auto field = c.typeWidth ? bar->textFieldWidth() : bar->textFieldHeight();
    field->setText(c.text);
    if (c.typeWidth) {
      bar->widthDidChange();
    } else {
      bar->heightDidChange();
    }
    EXPECT_EQ(bar->editedSize(), c.want) << c.text;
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
  for (double perPoint : {3.0, 0.5}) {
    const double shown = geometry->getImageRectOnScreen().width();
    const Size canvas{std::round(shown * perPoint), std::round(shown * perPoint * 0.75)};
    layers().updateBaseSize(canvas);
    const double shownNow = geometry->getImageRectOnScreen().width();
    const double pixels = std::max(canvas.width / shownNow, 1.0);
    page->currentLayerChanged();
    const size_t steps = history()->undoList().size();
    const oZBlendInfo start = layers().getCurrentLayer()->blendInfo();
    page->stepMoveRight();
    page->stepMoveRight();
    page->stepMoveUp();
    const oZBlendInfo moved = layers().getCurrentLayer()->blendInfo();
    EXPECT_NEAR((start.offset.x - moved.offset.x) * canvas.width, 2 * pixels, 1e-6) << perPoint;
    EXPECT_NEAR((moved.offset.y - start.offset.y) * canvas.height, pixels, 1e-6) << perPoint;
    EXPECT_EQ(history()->undoList().size(), steps) << "nothing recorded until the popup closes";
    page->stepMoveClosed();
    EXPECT_EQ(history()->undoList().size(), steps + 1);
    EXPECT_EQ(currentActionType(), KPAction::kBlendInfo);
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
  ASSERT_TRUE(layers().getAspectFitBlendInfoForLayer(aspectFit, layers().currentLayerIndex()));
  const auto gizmoAgrees = [&] {
    const oZBlendInfo shown = page->transformView()->getBlendInfoContentOffsetZoomScale(
        geometry->getImageRect(), screen->scrollView()->contentOffset(), screen->scrollView()->zoomScale());
    return std::abs(shown.offset.x - layer->blendInfo().offset.x) < 0.02 &&
           std::abs(shown.scale.width - layer->blendInfo().scale.width) < 0.02;
  };
  const auto runAnimation = [&] {
    settle(0.005);
    const size_t steps = history()->undoList().size();
    int ticks = 0;
    while (page->isAnimating() && ticks < 100) {
      EXPECT_TRUE(oZAppCoverView::isUIFrozen());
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
  page->transformViewDoubleTapped(*page->transformView());
  runAnimation();
  EXPECT_NEAR(layer->blendInfo().scale.width, aspectFit.scale.width * 0.8, 1e-3)
      << "80 % of the fit, centred";
  const DocumentState centred = documentState();

  page->bottomStripScaleImage();
  runAnimation();
  EXPECT_NEAR(layer->blendInfo().scale.width, 1, 1e-6);
  const size_t steps = history()->undoList().size();
  page->bottomStripScaleImage();
  EXPECT_FALSE(page->isAnimating()) << "already fitted";
  EXPECT_EQ(history()->undoList().size(), steps);

  page->undo();
  EXPECT_GE(runAnimation(), 10);
  EXPECT_TRUE(sameDocument(documentState(), centred));
  page->undo();
  runAnimation();
  page->undo();
  runAnimation();
  EXPECT_TRUE(sameDocument(documentState(), start));
}

// A flip is a new version of the layer: undoing it brings the old pixels
// back, and the version the earlier step wrote keeps what it recorded.
TEST_F(TransformToolsTest, FlipWritesANewVersionAndRecordsIt) {
  presentSession();
  const auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto layer = layers().getCurrentLayer();
  const DocumentState before = documentState();
  const auto pixelsBefore = testsupport::pixelsOf(layer->image());
  page->bottomStripFlipH();
  ASSERT_TRUE(waitUntil([&] { return currentActionType() == KPAction::kImageEdit; }));
  settle(0.1);
  EXPECT_EQ(history()->currentAction()->actionName(), "Flip");
  EXPECT_EQ(layer->editSequence(), before.versions.back() + 1);
  EXPECT_EQ(layertest::pixelOf(layer->image(), 2, 5)[3], 255) << "the opaque right half is now on the left";
  EXPECT_EQ(layertest::pixelOf(layer->image(), 17, 5)[3], 0);

  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(layer->editSequence(), before.versions.back());
  EXPECT_EQ(layertest::pixelOf(layer->image(), 2, 5)[3], 0);
  ASSERT_TRUE(history()->redo());
  EXPECT_EQ(layertest::pixelOf(layer->image(), 2, 5)[3], 255);
  EXPECT_EQ(testsupport::pixelsOf(layer->image()).size(), pixelsBefore.size());
}

// ---- The whole round on the classic editor

namespace {

// The stack flattened on the CPU over black at canvas pixel (x, y): each
// layer's pixel found by undoing its placement (nearest source pixel).
// Points within 1.5 source pixels of a layer's edge or of a change in its
// pixels are left out (the GPU filters there); answers nullopt for them.
std::optional<testsupport::Rgba> referencePixel(const std::vector<std::vector<testsupport::Rgba>>& images,
                                                int x, int y) {
  auto& stack = oZAppData::getAppData()->layerStack();
  const Size canvas = stack.baseSize();
  std::array<double, 3> colour{0, 0, 0};
  for (int i = 0; i < stack.numberOfLayers(); ++i) {
    const auto layer = stack.layerAtIndex(i);
    const oZBlendInfo& p = layer->blendInfo();
    const double w = canvas.width * p.scale.width, h = canvas.height * p.scale.height;
    const double left = canvas.width * (1 - p.offset.x - p.scale.width);
    const double top = canvas.height * (1 - p.offset.y - p.scale.height);
    const plat::Point local = oZUtility::rotatePointWithMidPointWithAngle(
        {x + 0.5, y + 0.5}, {left + w / 2, top + h / 2}, -p.angle);
    const Size size = layer->image()->size();
    const double sx = (local.x - left) / w * size.width, sy = (local.y - top) / h * size.height;
    if (sx < -1.5 || sy < -1.5 || sx > size.width + 1.5 || sy > size.height + 1.5) continue;
    if (sx < 1.5 || sy < 1.5 || sx > size.width - 1.5 || sy > size.height - 1.5) return std::nullopt;
    const auto& pixels = images[size_t(i)];
    const auto at = [&](int px, int py) { return pixels[size_t(py * int(size.width) + px)]; };
    const int px = int(sx), py = int(sy);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(px + dx, py + dy) != at(px, py)) return std::nullopt;
    const auto s = at(px, py);
    const double a = s[3] / 255.0 * p.alpha;
    for (size_t c = 0; c < 3; ++c) colour[c] = s[c] * a + colour[c] * (1 - a);
  }
  return testsupport::Rgba{uint8_t(std::lround(colour[0])), uint8_t(std::lround(colour[1])),
                           uint8_t(std::lround(colour[2])), 255};
}

::testing::AssertionResult flattenMatchesReference() {
  auto& stack = oZAppData::getAppData()->layerStack();
  const Size canvas = stack.baseSize();
  const auto flat =
      stack.getFlattenImageOfSizeIsBlackBackground(int(std::max(canvas.width, canvas.height)), true);
  if (!flat || flat->size() != canvas)
    return ::testing::AssertionFailure() << "no flatten at the canvas size";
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
        if (std::abs(int(have[c]) - int((*want)[c])) > 6)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << " is "
                                               << int(have[c]) << ", the reference " << int((*want)[c]);
      }
    }
  }
  if (compared < int(canvas.width * canvas.height) / 4)
    return ::testing::AssertionFailure() << "only " << compared << " pixels away from edges";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(TransformToolsTest, EndToEndPlacesCropsResizesThenUndoesToTheOriginalAndRedoes) {
  presentSession();
  layers().updateBaseSize({400, 300});
  std::vector<DocumentState> states{documentState()};
  const auto recorded = [&] { states.push_back(documentState()); };

  // 1. The transform page: drag, pinch, double tap, fit, nudges, flip.
  auto page = openTransformPage();
  ASSERT_TRUE(page);
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const Rect shown = geometry->getImageRectOnScreen();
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
  page->transformViewDoubleTapped(*page->transformView());
  animate();
  recorded();
  page->bottomStripScaleImage();
  animate();
  recorded();
  page->stepMoveLeft();
  page->stepMoveDown();
  page->stepMoveClosed();
  recorded();
  page->bottomStripFlipV();
  ASSERT_TRUE(waitUntil([&] { return currentActionType() == KPAction::kImageEdit; }));
  settle(0.1);
  recorded();
  EXPECT_EQ(history()->undoList().size(), before + states.size() - 1);

  // 2. Crop and straighten the canvas, crop a layer, resize the canvas.
  screen->bottomBarItemSelected(KPMainViewController::kHomePage);
  settle(0.4);
  auto crop = openCrop();
  ASSERT_TRUE(crop);
  crop->selectRatio(3);
  crop->angleSelectorAngleChanging(*crop->angleSelector(), 0.15);
  crop->angleSelectorAngleChanged(*crop->angleSelector(), 0.15);
  crop->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_TRUE(flattenMatchesReference()) << "after the canvas crop";

  layers().setCurrentLayerIndex(1);
  crop = openCrop();
  ASSERT_TRUE(crop);
  crop->homeToolToolbarCustomCommand(1);
  crop->angleSelectorAngleChanging(*crop->angleSelector(), -0.1);
  crop->angleSelectorAngleChanged(*crop->angleSelector(), -0.1);
  crop->cropView()->setCropRect({0.1, 0.2, 0.6, 0.5});
  crop->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_TRUE(flattenMatchesReference()) << "after the layer crop";

  const auto resize = openResize();
  ASSERT_TRUE(resize);
  resize->textFieldWidth()->setText("500");
  resize->widthDidChange();
  resize->homeToolToolbarAccept();
  settle(0.3);
  recorded();
  EXPECT_EQ(layers().baseSize().width, 500);

  // 3. Back to the original document and forward again, step by step.
  undoAndRedoThrough(states);
}
