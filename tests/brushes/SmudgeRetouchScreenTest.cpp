// The Smudge and Retouch brushes from end to end on the classic editor's
// Tools page over a written 3000 x 2000 cut-out, driven by the driver's
// touches: the Smudge ring folds its oldest stroke and every undo and redo
// gives back the committed state of its stroke, pixels no stroke covered
// kept at full resolution; Retouch shows the tool's output where painted,
// bakes on a tool change and on apply, and undo at the ring's bottom returns
// to the folded base; steps that cannot be written or read change nothing;
// accepting writes the result and the reopened session shows it.

#include <fstream>

#include "brushes/BrushScreenFixture.h"
#include "brushes/KPRetouchFilter.h"
#include "brushes/KPSmudgeFilter.h"
#include "document/KPUndoRedoManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/Label.h"
#include "support/SaveFailureShown.h"
#include "uikit/oZInfoView.h"

namespace smudgeretouchtest {

using brushtest::BrushScreenTest;
using brushtest::expectSamePicture;
using brushtest::hashOf;
using brushtest::pixelAt;
using brushtest::Point;
using brushtest::Rgba;
using brushtest::store;

constexpr int kLayerWidth = 3000;
constexpr int kLayerHeight = 2000;

// A cut-out: an opaque disc of smooth colour (the layer file is a JPEG) on a
// transparent ground, with a soft edge.
Rgba cutOutPixel(int x, int y) {
  const double dx = (x - 0.5 * kLayerWidth) / (0.3 * kLayerWidth);
  const double dy = (y - 0.5 * kLayerHeight) / (0.4 * kLayerHeight);
  const double r = std::sqrt(dx * dx + dy * dy);
  const double alpha = std::clamp((1.0 - r) * 20.0, 0.0, 1.0);
  return {uint8_t(40 + x * 200 / kLayerWidth), uint8_t(200 - y * 150 / kLayerHeight), 90,
          uint8_t(alpha * 255)};
}

std::shared_ptr<KPUndoRedoManager> ring() {
  return oZAppData::getAppData()->featureUndoRedoManager();
}

std::string toastText() {
  const auto toast = oZInfoView::sharedToast();
  return toast ? toast->label()->text() : std::string();
}

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether rows [from, to) of two images are byte for byte the same.
bool sameRows(const oZImage& a, const oZImage& b, int from, int to) {
  const size_t row = size_t(a.width()) * 4;
  return a.size() == b.size() &&
         std::memcmp(a.pixelArray() + row * size_t(from), b.pixelArray() + row * size_t(from),
                     row * size_t(to - from)) == 0;
}

class SmudgeRetouchScreenTest : public BrushScreenTest {
 protected:
  void presentCutOut() {
    presentBrushSession(layertest::paintedImage(kLayerWidth, kLayerHeight, cutOutPixel));
  }

  template <class Pass>
  static std::shared_ptr<Pass> passAs() {
    return std::dynamic_pointer_cast<Pass>(oZAppData::getAppData()->currentFilter());
  }

  // Undo or redo through the page; the cover always comes down.
  void request(bool undo) {
    undo ? page()->undo() : page()->redo();
    drain();
    EXPECT_FALSE(oZAppCoverView::isCovered()) << "the cover stayed up";
  }

  // A stroke of six moves along x.
  void shortStroke(Point from, double step) { stroke(from, {step, 0}, 6); }

  // Accepts; the layer then holds `expected` and, reopened, shows it again.
  void acceptAndReopen(const oZImage& expected, const std::string& shotName) {
    const auto accepted = acceptTool();
    ASSERT_TRUE(accepted);
    expectSamePicture(*accepted, expected, "accepted", false);
    screenshotAndReopen(*accepted, shotName);
  }
};

// 16 strokes across the cut-out's edge on a ring of 15: the first is folded
// into the base; 15 undos give exactly the state after the first stroke, a
// 16th changes nothing, every redo gives the state after its stroke. Rows
// inside the commit rectangles but away from the dabs keep every pixel.
TEST_F(SmudgeRetouchScreenTest, SmudgeFoldsUndoesRedoesAndReopens) {
  presentCutOut();
  ASSERT_TRUE(startTool("Smudge"));
  const auto smudge = passAs<KPSmudgeFilter>();
  ASSERT_TRUE(smudge);
  ASSERT_EQ(ring()->maxUndoLevels(), 15);
  store()->setPaintBrushSize(12);
  const auto original = smudge->committedImage();
  std::vector<size_t> states{hashOf(*original)};
  const int strokes = ring()->maxUndoLevels() + 1;
  for (int i = 0; i < strokes; ++i) {
    // From the transparent ground into the disc at the left edge.
    stroke({0.12, 0.47 + 0.004 * i}, {0.02, 0.0}, 6, [&] {
      if (i == 0) screenshot("smudge-across-cut-out-edge");
    });
    states.push_back(hashOf(*smudge->committedImage()));
    ASSERT_NE(states.back(), states[states.size() - 2]) << "stroke " << i << " changed nothing";
  }
  EXPECT_EQ(ring()->numberOfUndo(), 15);
  const auto last = smudge->committedImage();
  // Transparency was carried into the disc.
  EXPECT_LT(pixelAt(smudge->absorberTargetAlpha(), {0.23, 0.5})[0], 250);
  // The commit rectangles reach at least 0.1 above and below the strokes.
  const int rows = kLayerHeight;
  EXPECT_TRUE(sameRows(*original, *last, int(0.38 * rows), int(0.43 * rows))) << "above the dabs";
  EXPECT_TRUE(sameRows(*original, *last, int(0.58 * rows), int(0.62 * rows))) << "below the dabs";

  for (int undo = 1; undo <= 15; ++undo) {
    request(true);
    ASSERT_EQ(hashOf(*smudge->committedImage()), states[size_t(strokes - undo)]) << "undo " << undo;
  }
  request(true);
  EXPECT_EQ(hashOf(*smudge->committedImage()), states[1]) << "a 16th undo changes nothing";
  for (int redo = 1; redo <= 15; ++redo) {
    request(false);
    ASSERT_EQ(hashOf(*smudge->committedImage()), states[size_t(1 + redo)]) << "redo " << redo;
  }

  // A step that cannot be written takes its stroke back.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  stroke({0.12, 0.55}, {0.02, 0.0}, 6);
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  EXPECT_EQ(testsupport::readAndCloseSaveFailure(*driver), "The stroke could not be saved");
  EXPECT_EQ(ring()->numberOfUndo(), 15);
  EXPECT_EQ(hashOf(*smudge->committedImage()), states.back());

  // An undo whose files cannot all be read changes nothing.
  const auto damagedPath = ring()->pathForActionAtLevel(3);
  const std::string kept = bytesOf(damagedPath);
  std::ofstream(damagedPath, std::ios::binary | std::ios::trunc) << "damaged";
  request(true);
  EXPECT_EQ(toastText(), "The stroke could not be undone");
  EXPECT_EQ(ring()->numberOfUndo(), 15);
  EXPECT_EQ(hashOf(*smudge->committedImage()), states.back());
  std::ofstream(damagedPath, std::ios::binary | std::ios::trunc) << kept;
  // So does a redo whose file cannot be read.
  request(true);
  const auto redoPath = ring()->pathForCurrentAction();
  const std::string redoKept = bytesOf(redoPath);
  std::ofstream(redoPath, std::ios::binary | std::ios::trunc) << "damaged";
  request(false);
  EXPECT_EQ(toastText(), "The stroke could not be redone");
  EXPECT_EQ(ring()->numberOfUndo(), 14);
  EXPECT_EQ(hashOf(*smudge->committedImage()), states[states.size() - 2]);
  std::ofstream(redoPath, std::ios::binary | std::ios::trunc) << redoKept;
  request(false);
  EXPECT_EQ(hashOf(*smudge->committedImage()), states.back());

  acceptAndReopen(*last, "smudge-accepted");
}

class RetouchScreenTest : public SmudgeRetouchScreenTest {
 protected:
  void SetUp() override {
    SmudgeRetouchScreenTest::SetUp();
    presentCutOut();
    ASSERT_TRUE(startTool("Retouch"));
    retouch = passAs<KPRetouchFilter>();
    ASSERT_TRUE(retouch);
    // Hard mask edges, so that painted areas show the tool's output exactly.
    store()->setRetouchBrushSmoothness(0);
    store()->setPaintBrushSize(30);
    store()->setRetouchBrushToolType(KPRetouchFilter::kDarken);
    store()->setRetouchBrushLightenStrength(0.5f);
    redraw();
    original = retouch->absorberTarget()->getPixelRepresentation();
  }

  // What the pass shows (and accept writes): its composite at the layer's size.
  std::shared_ptr<oZImage> composite() const {
    const plat::Size size = retouch->absorberTarget()->size();
    const auto target = KPMetalImage::createWithSize(size);
    retouch->setApplying(true);
    retouch->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        retouch->absorberTarget(), oZBlendInfoMakeDefault(), size, size, {0, 0}, 1, target);
    retouch->setApplying(false);
    return target->getPixelRepresentation();
  }

  // A draw after a change in the store, as the panel's host asks for one.
  void redraw() {
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    drain();
  }

  static Rgba at(const oZImage& image, Point p) {
    const auto* px = image.pixelArray() +
                     (size_t(p.y * image.height()) * size_t(image.width()) + size_t(p.x * image.width())) * 4;
    return {px[0], px[1], px[2], px[3]};
  }

  static void expectNear(const Rgba& a, const Rgba& b, int tolerance, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " channel " << k;
  }

  std::shared_ptr<KPRetouchFilter> retouch;
  std::shared_ptr<oZImage> original;
};

// Darken painted, strengthened while pending, partly erased; Lighten bakes
// it; a Lighten stroke applied; undos back to the layer as opened, redos
// forward; accept keeps the layer's alpha.
TEST_F(RetouchScreenTest, RetouchSequencesBakeApplyUndoAndReopen) {
  const Point painted{0.42, 0.5};
  const Point erased{0.6, 0.5};
  const Point untouched{0.5, 0.2};
  shortStroke({0.35, 0.5}, 0.05);
  EXPECT_EQ(ring()->numberOfUndo(), 1);
  EXPECT_TRUE(retouch->newestStepIsMask());
  auto shown = composite();
  auto prepared = retouch->retouchedImage()->getPixelRepresentation();
  expectNear(at(*shown, painted), at(*prepared, painted), 1, "painted area shows the tool's output");
  EXPECT_LT(at(*shown, painted)[0] + 10, at(*original, painted)[0]) << "darkened";
  EXPECT_EQ(at(*shown, untouched), at(*original, untouched));

  // A new strength reveals itself at once on the pending area.
  const Rgba darkened = at(*shown, painted);
  store()->setRetouchBrushLightenStrength(0.9f);
  redraw();
  shown = composite();
  prepared = retouch->retouchedImage()->getPixelRepresentation();
  expectNear(at(*shown, painted), at(*prepared, painted), 1, "the new strength");
  EXPECT_LT(at(*shown, painted)[0], darkened[0]);
  screenshot("retouch-pending-mask-paint-mode");

  // An erase stroke takes the effect away again.
  page()->rightButton2Tapped();
  EXPECT_TRUE(retouch->isEraseMode());
  EXPECT_TRUE(store()->retouchBrushModeErase());
  EXPECT_EQ(retouch->customRightButton2(), "maskingModeRemove");
  shortStroke({0.56, 0.5}, 0.02);
  screenshot("retouch-pending-mask-erase-mode");
  shown = composite();
  expectNear(at(*shown, erased), at(*original, erased), 1, "erased");
  const Rgba pendingDark = at(*shown, painted);
  EXPECT_EQ(ring()->numberOfUndo(), 2);

  // Lighten: the darkened areas are baked, erase mode is off, no mask shows.
  store()->setRetouchBrushToolType(KPRetouchFilter::kLighten);
  redraw();
  EXPECT_FALSE(retouch->isEraseMode());
  EXPECT_FALSE(store()->retouchBrushModeErase());
  EXPECT_EQ(ring()->numberOfUndo(), 1);
  EXPECT_FALSE(retouch->newestStepIsMask());
  const auto afterDarken = retouch->absorberTarget()->getPixelRepresentation();
  expectNear(at(*afterDarken, painted), pendingDark, 1, "baked");
  EXPECT_EQ(at(*retouch->committedMask()->getPixelRepresentation(), painted)[3], 0);
  EXPECT_EQ(hashOf(*composite()), hashOf(*afterDarken)) << "no mask shows";

  // A Lighten stroke, applied behind the cover.
  const Point lightened{0.5, 0.3};
  shortStroke({0.42, 0.3}, 0.02);
  page()->leftButton3Tapped();
  EXPECT_TRUE(oZAppCoverView::isCovered());
  EXPECT_EQ(oZAppCoverView::currentCover()->getMessageLabel()->text(), "Appying...");
  drain();
  runUntil([] { return !oZAppCoverView::isCovered(); });
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_FALSE(retouch->customButtonPressed(2)) << "nothing is pending";
  EXPECT_EQ(ring()->numberOfUndo(), 2);
  const auto afterApply = retouch->absorberTarget()->getPixelRepresentation();
  EXPECT_GT(at(*afterApply, lightened)[1], at(*original, lightened)[1] + 5) << "lightened";

  request(true);
  EXPECT_EQ(hashOf(retouch->absorberTarget()), hashOf(*afterDarken));
  request(true);
  EXPECT_EQ(hashOf(retouch->absorberTarget()), hashOf(*original));
  request(false);
  request(false);
  EXPECT_EQ(hashOf(retouch->absorberTarget()), hashOf(*afterApply));

  const auto expected = composite();
  expectSamePicture(*expected, *original, "alpha kept", true);
  acceptAndReopen(*expected, "retouch-accepted");
}

// A bake, then 15 strokes on a ring of 15: the bake leaves the ring and
// becomes the base, so undo at the bottom keeps it and redo brings every
// stroke back. A stroke whose step cannot be written is taken back.
TEST_F(RetouchScreenTest, RetouchFoldsItsDroppedBake) {
  shortStroke({0.35, 0.5}, 0.05);
  store()->setRetouchBrushToolType(KPRetouchFilter::kLighten);
  redraw();
  ASSERT_FALSE(retouch->newestStepIsMask());
  const size_t baked = hashOf(retouch->absorberTarget());
  ASSERT_NE(baked, hashOf(*original));
  for (int i = 0; i < 15; ++i) shortStroke({0.3 + 0.02 * i, 0.3}, 0.01);
  EXPECT_EQ(ring()->numberOfUndo(), 15);
  const size_t lastMask = hashOf(retouch->committedMask());

  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  shortStroke({0.3, 0.7}, 0.02);
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  EXPECT_EQ(testsupport::readAndCloseSaveFailure(*driver), "The stroke could not be saved");
  EXPECT_EQ(ring()->numberOfUndo(), 15);
  EXPECT_EQ(hashOf(retouch->committedMask()), lastMask);

  for (int i = 0; i < 15; ++i) request(true);
  EXPECT_EQ(ring()->numberOfUndo(), 0);
  EXPECT_EQ(hashOf(retouch->absorberTarget()), baked) << "the folded bake stays";
  EXPECT_EQ(at(*retouch->committedMask()->getPixelRepresentation(), {0.3, 0.3})[3], 0);
  for (int i = 0; i < 15; ++i) request(false);
  EXPECT_EQ(hashOf(retouch->committedMask()), lastMask);
  EXPECT_EQ(hashOf(retouch->absorberTarget()), baked);
}

}  // namespace smudgeretouchtest
