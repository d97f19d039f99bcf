// Lines and arrows of a project file through the classic editor: the
// project installed as a session and opened, reopened, its shapes edited,
// undone and redone, merged and unmerged; each time the layer shows each
// shape exactly once, as a CPU reference of the same strokes draws them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "classic/ClassicFixture.h"
#include "core/KPPackageInstaller.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionShapeEdit.h"
#include "document/KPSession.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/graphics/BitmapContext.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPStockFigure.h"
#include "support/StackComposite.h"
#include "support/TempDir.h"
#include "support/WhatsNewShown.h"
#include "support/WrittenSession.h"
#include "text/KPTextData.h"
#include "uikit/YBBlurButton.h"

using plat::Point;
using plat::Value;
using testsupport::Rgba;

namespace {

constexpr plat::graphics::Color kLayerColour{0.85, 0.65, 0.1, 1};
constexpr int kAllChannels = 15;
constexpr int kCanvasWidth = 300;
constexpr int kCanvasHeight = 200;

constexpr const char* kProject = R"({"canvasSize": [300, 200], "layers": [{
    "blendInfo": {"scale": [1, 1]}, "layerSize": [300, 200],
    "shape": [
      {"shapeID": 0, "point1": [0.1, 0.2], "point2": [0.9, 0.2], "strokeColor": [255, 0, 0], "opacity": 0.5,
       "strokeWidth": 6, "scale": 1},
      {"shapeID": 1, "point1": [0.2, 0.85], "point2": [0.8, 0.45], "strokeColor": [0, 0, 255],
       "strokeWidth": 4, "scale": 1},
      {"shapeID": 1, "point1": [0.9, 0.65], "point2": [0.3, 0.65], "strokeColor": [0, 160, 0], "opacity": 0.75,
       "strokeWidth": 3, "scale": 1.5, "zoomOriginal": 1.5}]}]})";

// Curved arrows, boxes and stock figures, filled and not, turned and not.
constexpr const char* kKindsProject = R"({"canvasSize": [300, 200], "layers": [{
    "blendInfo": {"scale": [1, 1]}, "layerSize": [300, 200],
    "shape": [
      {"shapeID": 2, "point1": [0.1, 0.9], "point2": [0.45, 0.9], "centerX": [0.27, 0.6],
       "strokeColor": [200, 0, 200], "strokeWidth": 4, "scale": 1},
      {"shapeID": 4, "centerX": [0.2, 0.25], "sizeX": [0.3, 0.3], "angle": 0.4, "strokeColor": [0, 0, 255],
       "strokeWidth": 3, "scale": 1},
      {"shapeID": 5, "centerX": [0.5, 0.3], "sizeX": [0.15, 0.2], "strokeColor": [0, 128, 0], "fill": true,
       "opacity": 0.6, "strokeWidth": 3, "scale": 1},
      {"shapeID": 26, "vectorID": 19, "centerX": [0.8, 0.3], "sizeX": [0.3, 0.4], "strokeColor": [255, 0, 0],
       "fill": true, "strokeWidth": 2, "scale": 1},
      {"shapeID": 19, "vectorID": 12, "centerX": [0.75, 0.75], "sizeX": [0.2, 0.3], "angle": -0.3,
       "strokeColor": [0, 0, 0], "strokeWidth": 3, "scale": 1}]}]})";

// A box shape or a stock figure drawn plainly from its record: the ellipse
// or the box itself; the figure's own parts in its design box mapped onto
// the box, the width divided by the larger scale, the outline invisible
// when filled.
void drawBoxOrFigure(plat::graphics::GraphicsContext& context, const KPShapeData& shape) {
  const double w = shape.size().width * kCanvasWidth;
  const double h = shape.size().height * kCanvasHeight;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.translateBy(shape.center().x * kCanvasWidth, shape.center().y * kCanvasHeight);
  context.rotateBy(shape.angle());
  const auto colour = shape.strokeColor().withAlpha(shape.opacity());
  context.setLineCap(plat::graphics::LineCap::Round);
  if (shape.shapeToolID() <= 6) {
    const plat::Rect box{-w / 2, -h / 2, w, h};
    const auto path =
        shape.shapeToolID() <= 4 ? plat::graphics::Path::ellipseInRect(box) : plat::graphics::Path::rect(box);
    context.setStrokeColor(colour);
    context.setFillColor(colour);
    context.setLineWidth(shape.strokeWidth() * shape.scale());
    if (shape.fill())
      context.fill(path);
    else
      context.stroke(path);
    return;
  }
  context.translateBy(-w / 2, -h / 2);
  context.scaleBy(w / 100, h / 100);
  const auto stroke = shape.fill() ? colour.withAlpha(0) : colour;
  KPStockFigure::figureNumbered(shape.shapeToolID() - 6)
      ->paint(context, stroke, colour, shape.strokeWidth() * shape.scale() / (std::max(w, h) / 100),
              shape.fill());
}

// The same strokes drawn plainly: each segment, and for an arrow two
// strokes of 20 × scale × width^0.2 / zoom at 30 degrees back from the tip;
// a curved arrow along its circle's arc through its handle.
void strokeShape(plat::graphics::GraphicsContext& context, const KPShapeData& shape) {
  if (shape.shapeToolID() >= 3) {
    drawBoxOrFigure(context, shape);
    return;
  }
  const Point a{shape.point1().x * kCanvasWidth, shape.point1().y * kCanvasHeight};
  const Point b{shape.point2().x * kCanvasWidth, shape.point2().y * kCanvasHeight};
  plat::graphics::Path path;
  path.moveTo(a);
  double back = std::atan2(a.y - b.y, a.x - b.x);
  const Point q{shape.center().x * kCanvasWidth, shape.center().y * kCanvasHeight};
  if (const auto arc = shape.shapeToolID() == 2
                           ? KPShapeCurvedArrowPainter::getArcDataForPoint1Point2Center(a, b, q)
                           : std::nullopt) {
    // Through the handle, then back along the tangent at the end.
    const double r = arc->radius;
    const double start = std::atan2(a.y - arc->center.y, a.x - arc->center.x);
    const double end = std::atan2(b.y - arc->center.y, b.x - arc->center.x);
    path = plat::graphics::Path();
    path.addArc(arc->center, r, start, end, arc->isClockwise);
    back = end + (arc->isClockwise ? -std::numbers::pi / 2 : std::numbers::pi / 2);
  } else {
    path.lineTo(b);
  }
  if (shape.shapeToolID() == 1 || shape.shapeToolID() == 2) {
    const double zoom = shape.originalZoom() > 0 ? shape.originalZoom() : shape.zoom();
    const double h = shape.scale() * 20 * std::pow(shape.strokeWidth(), 0.2) / zoom;
    for (double wing : {std::numbers::pi / 6, -std::numbers::pi / 6}) {
      path.moveTo({b.x + h * std::cos(back + wing), b.y + h * std::sin(back + wing)});
      path.lineTo(b);
    }
  }
  context.setStrokeColor(shape.strokeColor().withAlpha(shape.opacity()));
  context.setLineWidth(shape.strokeWidth() * shape.scale());
  context.setLineCap(plat::graphics::LineCap::Round);
  context.stroke(path);
}

// The stored pixels with the shapes laid over their colour once.
std::vector<Rgba> referenceLayer(std::vector<Rgba> pixels, const Value& shapes) {
  auto overlay = plat::graphics::BitmapContext::create(kCanvasWidth, kCanvasHeight, {});
  for (const Value& item : *shapes.getArray()) strokeShape(*overlay, *KPShapeData::fromData(item));
  const auto over = overlay->data();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const size_t row = i / kCanvasWidth;
    const size_t offset = row * size_t(overlay->bytesPerRow()) + (i % kCanvasWidth) * 4;
    const unsigned coverage = over[offset + 3];
    for (int c = 0; c < 3; ++c)
      pixels[i][c] =
          uint8_t(std::min(255U, (over[offset + c] * 255U + pixels[i][c] * (255 - coverage) + 127) / 255));
  }
  return pixels;
}

// The share of channels apart by more than `tolerance`.
double shareApart(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance) {
  EXPECT_EQ(a.size(), b.size());
  size_t apart = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int c = 0; c < 4; ++c) apart += std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
  return double(apart) / double(4 * std::max<size_t>(1, a.size()));
}

class ShapeSessionEndToEndTest : public ClassicScreenTest {
 protected:
  void TearDown() override {
    screen.reset();
    driver.reset();
    ClassicScreenTest::TearDown();
  }

  // The project installed as a new session and opened as the last one.
  void openProject(const char* project = kProject) {
    startDriver();
    const testsupport::TempDir folder;
    const auto file = folder.path() / "lines.vjt";
    std::ofstream(file) << project;
    KPPackageInstaller installer(KPStartupInterface::silent());
    const auto session = installer.installJSONProject(file);
    ASSERT_FALSE(session.empty());
    auto& store = KPSession::getSession();
    store.refreshSessionsOrder();
    const int index = store.getSessionIndex(session.filename().string());
    ASSERT_GE(index, 0);
    store.setCurrentSession(index);  // the last session from now on
    oZAppData::getAppData()->setLoadingLastSession(true);
    showScreen();
    testsupport::markWhatsNewShown();
    screen->openBrowserOrLastSession();
    settle(1.0);
    // A project's layers come in a random flat colour, and how much a JPEG
    // loses at glyph and stroke edges depends on it: every run stores the
    // same colour and reopens the session over it.
    const auto stack = oZAppData::getAppData()->getLayerStack();
    for (int i = 0; i < stack->numberOfLayers(); ++i) {
      const auto stored = stack->layerAtIndex(i);
      stored->image()->fillWithColorChannelsWaitUntilCompleted(kLayerColour, kAllChannels, true);
      ASSERT_TRUE(stored->serializeLayerImage());
    }
    screen->reloadLastSession();
    settle(1.0);
  }

  static std::shared_ptr<KPLayer> layer() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }

  // The layer shows its stored pixels with each of `shapes` once; right
  // after a merge the stored pixels are its JPEG, which keeps the colour of
  // thin strokes only roughly.
  enum class Stored { Exact, JustWritten };
  void expectShapesOnce(const Value& shapes, const char* when, Stored stored = Stored::Exact) {
    ASSERT_TRUE(layer()) << when;
    const auto shown = testsupport::pixelsOf(layer()->image());
    const auto expected = referenceLayer(testsupport::storedPixelsOf(*layer()), shapes);
    const bool jpeg = stored == Stored::JustWritten;
    EXPECT_LT(shareApart(shown, expected, jpeg ? 40 : 8), jpeg ? 0.01 : 0.002) << when;
  }

  void canvasShot(const std::string& name) {
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    settle(0.2);
    screenshot(name);
  }

  void tapUndo() {
    driver->tapView(*screen->rowButton(0));
    settle(0.5);
  }
  void tapRedo() {
    driver->tapView(*screen->rowButton(1));
    settle(0.5);
  }
};

}  // namespace

TEST_F(ShapeSessionEndToEndTest, LinesAndArrowsOfAProjectShowOnceThroughReopenEditUndoRedoAndMerge) {
  openProject();
  ASSERT_TRUE(layer() && layer()->hasShape());
  const Value shapes = *layer()->shapeData();
  ASSERT_EQ(shapes.size(), 3u);
  expectShapesOnce(shapes, "opened");
  const auto canvas =
      testsupport::screenComposite(*oZAppData::getAppData()->getLayerStack(), {kCanvasWidth, kCanvasHeight});
  ASSERT_TRUE(canvas);
  canvasShot("shapes_project_opened_phone");

  reopenLastSession();
  ASSERT_TRUE(layer() && layer()->hasShape());
  EXPECT_EQ(*layer()->shapeData(), shapes);
  expectShapesOnce(shapes, "reopened");
  canvasShot("shapes_project_reopened_phone");

  // A shape edit as the tools page files one: the last arrow goes.
  Value edited = shapes;
  edited.getArray()->pop_back();
  layer()->setShapeData(edited);
  layer()->deserialize();
  KPShapeData::renderLayerShapeStandAlone(*layer(), false);
  oZAppData::getAppData()->getLayerStack()->serialize();
  history()->addAction(std::make_shared<KPActionShapeEdit>(*layer(), shapes, edited));
  expectShapesOnce(edited, "edited");
  tapUndo();
  EXPECT_EQ(layer()->shapeData(), shapes);
  expectShapesOnce(shapes, "edit undone");
  tapRedo();
  EXPECT_EQ(layer()->shapeData(), edited);
  expectShapesOnce(edited, "edit redone");

  // The merge stores the shapes as pixels; its undo brings them back.
  KPShapeData::mergeShape(*layer());
  settle();
  EXPECT_FALSE(layer()->hasShape());
  EXPECT_EQ(history()->currentAction()->actionName(), "Merge Shape");
  expectShapesOnce(Value::array(), "merged", Stored::JustWritten);
  reopenLastSession();
  EXPECT_FALSE(layer()->hasShape());
  expectShapesOnce(Value::array(), "merged and reopened");
  tapUndo();
  ASSERT_TRUE(layer()->hasShape()) << "undoing the merge gives the shapes back editable";
  EXPECT_EQ(layer()->shapeData(), edited);
  expectShapesOnce(edited, "merge undone");
  tapRedo();
  EXPECT_FALSE(layer()->hasShape());
  expectShapesOnce(Value::array(), "merge redone");
  canvasShot("shapes_project_merged_phone");
}

// A mask edit left open on a layer with texts and shapes: the reopen merges
// both into the colour, the shapes over the texts, and one undo step gives
// both back as objects.
TEST_F(ShapeSessionEndToEndTest, AnUnfinishedMaskEditMergesTheTextsAndTheShapesAlike) {
  openProject();
  ASSERT_TRUE(layer() && layer()->hasShape());
  const Value shapes = *layer()->shapeData();
  KPTextData text;
  text.setText("Hi");
  text.setScale(0.5);
  text.setCenter({0.5, 0.4});
  text.setTextColor({0, 0, 0, 1});
  const Value texts = Value::array({text.getData()});
  layer()->setTextData(texts);
  layer()->serializeAttributes();
  oZAppData::getAppData()->getLayerStack()->serialize();
  screen->reloadLastSession();
  settle(1.0);
  const auto shown = testsupport::pixelsOf(layer()->image());

  const auto masks = oZAppData::getAppData()->maskHistory();
  ASSERT_TRUE(masks);
  masks->setStartMask(testsupport::paintedImage(kCanvasWidth, kCanvasHeight, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kCanvasWidth / 2 ? 0 : 255)};
  }));
  masks->setStartMaskModified(true);
  masks->serializeStartMask();
  masks->waitForWrites();
  masks->setEditingMaskLayerID(layer()->layerID());
  oZMaskTool().invertMask();
  ASSERT_EQ(masks->numberOfUndo(), 1);

  screen->reloadLastSession();
  settle(1.0);
  ASSERT_TRUE(layer());
  EXPECT_FALSE(layer()->hasText());
  EXPECT_FALSE(layer()->hasShape());
  EXPECT_EQ(history()->currentAction()->actionName(), "Edit Mask");
  // The stored colour holds texts and shapes as they were shown.
  auto stored = testsupport::storedPixelsOf(*layer());
  auto colour = shown;
  for (auto* pixels : {&stored, &colour})
    for (auto& p : *pixels) p[3] = 0;
  EXPECT_LT(shareApart(stored, colour, 40), 0.01) << "nothing lost, nothing drawn twice";

  tapUndo();
  EXPECT_EQ(layer()->textData(), texts);
  EXPECT_EQ(layer()->shapeData(), shapes);
}

TEST_F(ShapeSessionEndToEndTest, CurvedArrowsBoxesAndFiguresOfAProjectShowOnceOpenedAndReopened) {
  openProject(kKindsProject);
  ASSERT_TRUE(layer() && layer()->hasShape());
  const Value shapes = *layer()->shapeData();
  ASSERT_EQ(shapes.size(), 5u);
  expectShapesOnce(shapes, "opened");
  ASSERT_TRUE(
      testsupport::screenComposite(*oZAppData::getAppData()->getLayerStack(), {kCanvasWidth, kCanvasHeight}));
  canvasShot("shapes_kinds_project_opened_phone");

  reopenLastSession();
  ASSERT_TRUE(layer() && layer()->hasShape());
  EXPECT_EQ(*layer()->shapeData(), shapes);
  expectShapesOnce(shapes, "reopened");
  canvasShot("shapes_kinds_project_reopened_phone");
}
