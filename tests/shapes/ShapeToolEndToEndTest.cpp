// The Shapes feature from end to end on the classic Tools page: shapes of
// four kinds dragged out through the panel's grid, moved and restyled,
// undone, redone, deleted and applied; the layer then holds the shapes the
// painters draw, laid over it once; one undo gives the photo back and a
// reopened session shows the same canvas. On a layer of a project file that
// holds shapes and text, cancelling shows both; applying bakes shapes and
// text once each, drops their objects, and undoes to everything.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/KPPackageInstaller.h"
#include "document/KPActionHistory.h"
#include "document/KPSession.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/CollectionView.h"
#include "shapes/KPShapeBoxPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"
#include "shapes/KPShapeSettings.h"
#include "shapes/KPShapeTool.h"
#include "shapes/KPShapeView.h"
#include "support/StackComposite.h"
#include "support/TempDir.h"
#include "support/WhatsNewShown.h"
#include "text/TextToolFixture.h"

using plat::Point;
using testsupport::Rgba;

namespace shapetooltest {

// Premultiplied top over a straight bottom, straight result.
Rgba over(const uint8_t* top, Rgba bottom) {
  const double ta = top[3] / 255.0;
  const double ba = bottom[3] / 255.0;
  const double a = ta + ba * (1 - ta);
  Rgba out{};
  for (size_t c = 0; c < 3; ++c)
    out[c] = uint8_t(
        std::lround(a > 0 ? 255 * (top[c] / 255.0 + bottom[c] / 255.0 * ba * (1 - ta)) / a : bottom[c]));
  out[3] = uint8_t(std::lround(a * 255));
  return out;
}

// The shapes drawn premultiplied by their painters on a layer-sized bitmap
// laid out as the shape target is, then over the pixels.
std::vector<Rgba> shapesOver(std::vector<Rgba> pixels, int width, int height,
                             const std::vector<std::shared_ptr<KPShapeData>>& shapes) {
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4, 0);
  auto context = plat::graphics::BitmapContext::createWithData(
      bytes, width, height, width * 4,
      {plat::graphics::BitmapKind::PremultipliedLast, plat::graphics::Origin::BottomLeft, 1.0});
  EXPECT_TRUE(context);
  if (!context) return pixels;
  context->scaleBy(1, -1);
  context->translateBy(0, -height);
  for (const auto& shape : shapes) KPShapePainter::applyShapeDataOnContext(*shape, *context);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = over(&bytes[i * 4], pixels[i]);
  return pixels;
}

// The share of channels apart by more than `tolerance`.
double shareApart(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.empty()) return 1;
  size_t apart = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) apart += std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
  return double(apart) / double(4 * a.size());
}

std::vector<Rgba> canvas() {
  auto& stack = oZAppData::getAppData()->layerStack();
  const auto shown = testsupport::screenComposite(stack, stack.baseSize());
  if (!shown) return {};
  std::vector<Rgba> pixels(size_t(shown->width() * shown->height()));
  std::memcpy(pixels.data(), shown->pixelArray(), pixels.size() * 4);
  return pixels;
}

// A photo layer under a half-opaque red box and a blue line, with a
// half-transparent black text over them.
constexpr const char* kProject = R"({"canvasSize": [240, 180], "layers": [{
    "blendInfo": {"scale": [1, 1]}, "layerSize": [240, 180],
    "shape": [
      {"shapeID": 6, "centerX": [0.3, 0.35], "sizeX": [0.4, 0.4], "strokeColor": [255, 0, 0], "fill": true,
       "opacity": 0.5, "strokeWidth": 4, "scale": 1},
      {"shapeID": 0, "point1": [0.1, 0.8], "point2": [0.9, 0.7], "strokeColor": [0, 0, 255], "opacity": 0.6,
       "strokeWidth": 8, "scale": 1}],
    "text": [{"text": "Shapes", "center": [0.6, 0.45], "scale": 0.5, "alpha": 0.5,
              "textColor": [0, 0, 0, 255]}]}]})";

}  // namespace shapetooltest

class ShapeToolScreenTest : public TextToolScreenTest {
 protected:
  void SetUp() override {
    TextToolScreenTest::SetUp();
    KPShapeTool::install();
  }

  bool startShapes() {
    const auto tools = page();
    if (!tools) return false;
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == "Shapes") {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          return tools->isRunning() && shapeView() && shapePanel();
        }
    return false;
  }
  void toolsPage() {
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }
  std::shared_ptr<KPShapeView> shapeView() const {
    return std::dynamic_pointer_cast<KPShapeView>(page()->toolView());
  }
  std::shared_ptr<KPShapeSettings> shapePanel() const {
    return std::dynamic_pointer_cast<KPShapeSettings>(page()->toolSettings());
  }
  static std::shared_ptr<KPLayer> layer() { return oZAppData::getAppData()->getCurrentLayer(); }

  // A shape kind chosen in the panel's grid.
  void choose(int64_t toolID) {
    const auto grid = shapePanel()->shapeCollectionView();
    shapePanel()->collectionViewDidSelectItemAtIndexPath(*grid,
                                                         plat::ui::IndexPath::forItemInSection(toolID, 0));
    settle(0.05);
    ASSERT_EQ(shapeView()->currentToolIndex(), toolID);
  }
  // The stroke colour picked on the panel's "Width / Color" tab.
  void pickStroke(const oZRGBAColor& colour) {
    shapePanel()->selectCategory(KPShapeSettings::kWidthColor);
    shapePanel()->colorPickerColorChanged(colour);
    settle(0.05);
  }

  // The view point of a layer point.
  static Point at(double x, double y) {
    return *KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint({x, y});
  }
  Point window(Point p) const { return shapeView()->convertPointToView(p, nullptr); }
  // One finger from `from` to `to` in `moves` moves.
  void drawFromTo(Point from, Point to, int moves = 15) {
    const int id = driver->touchDown(window(from));
    for (int i = 1; i <= moves; ++i) {
      const double t = double(i) / moves;
      driver->touchMove(id, window({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
    }
    driver->touchUp(id);
    settle(0.05);
  }
  // A tap, and the time for it not to make a double tap with the next one.
  void tapOn(Point p) {
    drawFromTo(p, p, 0);
    settle(0.6);
  }

  void applyTool() {
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarAccept();
      settle(0.1);
    }
    settle();
  }

  // The project installed as a new session and opened as the last one, on the Tools page.
  void openProject(const char* project) {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    const testsupport::TempDir folder;
    const auto file = folder.path() / "shapes.vjt";
    std::ofstream(file) << project;
    KPPackageInstaller installer(KPStartupInterface::silent());
    const auto session = installer.installJSONProject(file);
    ASSERT_FALSE(session.empty());
    auto& sessions = KPSession::getSession();
    sessions.refreshSessionsOrder();
    const int index = sessions.getSessionIndex(session.filename().string());
    ASSERT_GE(index, 0);
    sessions.setCurrentSession(index);
    oZAppData::getAppData()->setLoadingLastSession(true);
    testsupport::markWhatsNewShown();
    screen->openBrowserOrLastSession();
    settle(1.0);
    toolsPage();
  }
};

TEST_F(ShapeToolScreenTest, ShapesDrawnMovedRestyledUndoneDeletedAndAppliedMatchThePaintersOverThePhoto) {
  presentTextSession();
  const auto original = testsupport::pixelsOf(photo->image());
  // As the undo reads it back from the session's files.
  const auto storedOriginal = testsupport::storedPixelsOf(*photo);
  const auto canvasBefore = shapetooltest::canvas();
  ASSERT_TRUE(startShapes());
  const auto v = shapeView();

  // A red rectangle, committed by a tap beside it.
  choose(6);
  shapePanel()->selectCategory(KPShapeSettings::kWidthColor);
  shapePanel()->sliderValueWillChange(*shapePanel()->sliderView());
  shapePanel()->sliderView()->setValue(0.04f);
  shapePanel()->sliderValueChanged(*shapePanel()->sliderView(), 0.04f);
  EXPECT_FLOAT_EQ(texttooltest::store()->shapeStrokeWidth(), 5);
  pickStroke({{230, 20, 20, 255}});
  drawFromTo(at(0.08, 0.08), at(0.4, 0.35));
  ASSERT_EQ(v->shapeList().size(), 1U);
  tapOn(at(0.95, 0.95));

  // A blue curved arrow.
  choose(2);
  pickStroke({{20, 40, 230, 255}});
  drawFromTo(at(0.1, 0.85), at(0.5, 0.85));
  ASSERT_EQ(v->shapeList().size(), 2U);
  tapOn(at(0.95, 0.3));

  // A green figure, filled through its fill handle.
  choose(26);
  pickStroke({{30, 200, 60, 255}});
  drawFromTo(at(0.55, 0.08), at(0.85, 0.4));
  ASSERT_EQ(v->shapeList().size(), 3U);
  const auto figure = std::dynamic_pointer_cast<KPShapeBoxPainter>(v->shapePainter());
  ASSERT_TRUE(figure);
  tapOn(figure->getViewPointAtRotated(KPShapeBoxPainter::kFillHandle, true));
  EXPECT_TRUE(v->shapeList().back()->fill());
  tapOn(at(0.05, 0.6));

  // A yellow figure with a shadow, left under edit.
  choose(19);
  pickStroke({{240, 220, 0, 255}});
  shapePanel()->selectCategory(KPShapeSettings::kShadow);
  shapePanel()->sliderValueWillChange(*shapePanel()->shadowOpacitySlider());
  shapePanel()->shadowOpacitySlider()->setValue(0.8f);
  shapePanel()->sliderValueChanged(*shapePanel()->shadowOpacitySlider(), 0.8f);
  drawFromTo(at(0.55, 0.55), at(0.85, 0.85));
  ASSERT_EQ(v->shapeList().size(), 4U);
  EXPECT_NEAR(v->shapeList().back()->shadowOpacity(), 0.8, 1e-6);
  screenshot("shapes_tool_under_edit");

  // Moved, restyled; the restyle undone and redone.
  const plat::Point movedFrom = v->shapeList().back()->center();
  const Point centre = at(movedFrom.x, movedFrom.y);
  drawFromTo(centre, {centre.x - 12, centre.y - 8}, 4);
  EXPECT_NE(v->shapeList().back()->center(), movedFrom);
  pickStroke({{200, 0, 200, 255}});
  EXPECT_EQ(v->shapeList().back()->strokeColor(), (plat::graphics::Color{200 / 255.0, 0, 200 / 255.0, 1}));
  const size_t steps = v->undoQueue().size();
  page()->undo();
  EXPECT_EQ(v->shapeList().back()->strokeColor(), (plat::graphics::Color{240 / 255.0, 220 / 255.0, 0, 1}));
  page()->redo();
  EXPECT_EQ(v->undoQueue().size(), steps);
  EXPECT_EQ(v->shapeList().back()->strokeColor(), (plat::graphics::Color{200 / 255.0, 0, 200 / 255.0, 1}));

  // The curved arrow chosen by a tap on its curve and deleted.
  tapOn(at(0.3, 0.3));  // commits the figure under edit
  tapOn(at(0.2, 0.75));
  ASSERT_EQ(v->shapeList().back()->shapeToolID(), 2);
  page()->leftButton3Tapped();
  settle(0.05);
  ASSERT_EQ(v->shapeList().size(), 3U);
  const auto kept = v->shapeList();
  for (const auto& shape : kept) EXPECT_NE(shape->shapeToolID(), 2);

  const size_t historyBefore = oZAppData::getAppData()->history()->undoList().size();
  applyTool();
  ASSERT_FALSE(page()->isRunning());
  EXPECT_FALSE(photo->hasShape()) << "the shapes are in the pixels, not in the layer's list";
  const auto size = photo->image()->size();
  const auto expected = shapetooltest::shapesOver(original, int(size.width), int(size.height), kept);
  const auto applied = testsupport::pixelsOf(photo->image());
  EXPECT_LT(shapetooltest::shareApart(applied, expected, 3), 0.002);
  EXPECT_GT(shapetooltest::shareApart(applied, original, 3), 0.05) << "the shapes show";
  screenshot("shapes_tool_applied");

  page()->undo();
  settle();
  EXPECT_EQ(oZAppData::getAppData()->history()->undoList().size(), historyBefore);
  EXPECT_LT(shapetooltest::shareApart(testsupport::pixelsOf(photo->image()), storedOriginal, 1), 0.0005);
  page()->redo();
  settle();
  const auto redone = shapetooltest::canvas();
  EXPECT_GT(shapetooltest::shareApart(redone, canvasBefore, 3), 0.05);
  application.reset();
  reopenLastSession();
  EXPECT_LT(shapetooltest::shareApart(shapetooltest::canvas(), redone, 1), 0.0005)
      << "the reopened session shows the same canvas";
}

TEST_F(ShapeToolScreenTest, ALayerWithShapesAndTextCancelsToBothAndAppliesTheShapesOnce) {
  openProject(shapetooltest::kProject);
  ASSERT_TRUE(layer() && layer()->hasShape() && layer()->hasText());
  const plat::Value shapes = *layer()->shapeData();
  const plat::Value texts = *layer()->textData();
  const auto shown = testsupport::pixelsOf(layer()->image());
  const auto stored = testsupport::storedPixelsOf(*layer());
  ASSERT_GT(shapetooltest::shareApart(shown, stored, 3), 0.02)
      << "shapes and text show over the stored pixels";

  // Started and cancelled: shapes and text show as before.
  ASSERT_TRUE(startShapes());
  EXPECT_EQ(shapeView()->shapeList().size(), 2U);
  const auto running = testsupport::pixelsOf(layer()->image());
  EXPECT_GT(shapetooltest::shareApart(running, stored, 12), 0.002) << "the text shows while the tool runs";
  EXPECT_GT(shapetooltest::shareApart(running, shown, 12), 0.002)
      << "the shapes are the tool's, not the layer's";
  page()->toolbarCancel();
  settle();
  ASSERT_FALSE(page()->isRunning());
  EXPECT_LT(shapetooltest::shareApart(testsupport::pixelsOf(layer()->image()), shown, 1), 0.0005);

  // Reopened, started and applied: the shapes and the text are baked once and their objects dropped.
  application.reset();
  reopenLastSession();
  toolsPage();
  ASSERT_TRUE(startShapes());
  screenshot("shapes_tool_on_a_project_layer");
  applyTool();
  ASSERT_FALSE(page()->isRunning());
  EXPECT_FALSE(layer()->hasShape());
  EXPECT_FALSE(layer()->hasText()) << "the text is in the pixels now";
  EXPECT_LT(shapetooltest::shareApart(testsupport::pixelsOf(layer()->image()), shown, 3), 0.002)
      << "nothing lost, nothing drawn twice";

  page()->undo();
  settle();
  ASSERT_TRUE(layer()->shapeData() && layer()->textData());
  EXPECT_EQ(*layer()->shapeData(), shapes);
  EXPECT_EQ(*layer()->textData(), texts);
  EXPECT_LT(shapetooltest::shareApart(testsupport::pixelsOf(layer()->image()), shown, 1), 0.0005);
}

TEST_F(ShapeToolScreenTest, ShapesCommittedUnderASelectionStayOutOfItsOpaquePart) {
  presentTextSession();
  const auto original = testsupport::pixelsOf(photo->image());
  ASSERT_TRUE(startShapes());
  choose(6);
  pickStroke({{250, 250, 250, 255}});
  drawFromTo(at(0.05, 0.3), at(0.95, 0.7));
  const auto box = std::dynamic_pointer_cast<KPShapeBoxPainter>(shapeView()->shapePainter());
  ASSERT_TRUE(box);
  tapOn(box->getViewPointAtRotated(KPShapeBoxPainter::kFillHandle, true));
  tapOn(at(0.5, 0.95));
  // The left half selected.
  oZAppData::getAppData()->setSelectionTarget(
      testsupport::paintedImage(texttooltest::kPhotoWidth, texttooltest::kPhotoHeight, [](int x, int) {
        return x < texttooltest::kPhotoWidth / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
      }));
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  settle(0.3);
  screenshot("shapes_tool_committed_under_selection");
  applyTool();
  ASSERT_FALSE(page()->isRunning());

  const auto applied = testsupport::pixelsOf(photo->image());
  const auto at = [&](const std::vector<Rgba>& pixels, int x, int y) {
    return pixels[size_t(y) * texttooltest::kPhotoWidth + size_t(x)];
  };
  for (const int x : {20, 40}) {
    SCOPED_TRACE(x);
    for (size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(at(applied, x, 90)[c], at(original, x, 90)[c], 2) << "selected";
  }
  for (const int x : {200, 220}) {
    SCOPED_TRACE(x);
    for (size_t c = 0; c < 3; ++c) EXPECT_GE(at(applied, x, 90)[c], 245) << "the filled box shows";
  }
}
