// The 54 stock figures against their design table: one table row per figure
// (paths, open parts, filled parts, clips, default-style parts, fill rule,
// canFill, extents) checked on the figure data and on its drawing, and the
// drawing rules shared by all of them (no fill with the flag clear, holes
// left empty, clips dropped by the caller's restore, a double stroke).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeVectorPainter.h"
#include "shapes/KPStockFigure.h"
#include "shapes/KPVectorShape.h"
#include "shapes/KPVectorShapeRegistry.h"
#include "shapes/ShapeTestCanvas.h"

using plat::Point;
using plat::graphics::Color;
using plat::graphics::Path;
using shapetest::Canvas;

namespace {

// Bounds of a figure's ink in design units, with y growing downwards. The measured pixel bounds
// are divided by the drawing scale before they are compared with it.
struct Extent {
  double left, top, right, bottom;
};

// The expected counts for one figure. Paths and clips together account for all of its parts, so
// row 18 with 7 paths and 1 clip describes 8 parts and index 7 is the last one.
struct Row {
  int number;
  bool canFill;
  int paths;   // painted paths (clips not counted)
  int open;    // painted paths with an open subpath; -1 not listed
  int filled;  // paths filled under the flag
  int clips;
  int plain;  // paths that keep the default butt cap and miter join
  // True when at least one painted path uses the even-odd rule, not necessarily all of them.
  bool evenOdd;
  // Left empty where the bounds are not listed. Such a figure still has to draw something and keep
  // clear of the left and top limits.
  std::optional<Extent> extent;
};

// clang-format off
const Row kDesignTable[] = {
    {1, true, 1, 0, 1, 0, 1, false, {}},
    {2, true, 1, 0, 1, 0, 1, false, {}},
    {3, true, 1, 0, 1, 0, 1, false, {}},
    {4, true, 1, 0, 1, 0, 0, false, Extent{1.5, 16.2, 98.5, 75.5}},
    {5, true, 1, 1, 1, 0, 0, false, {}},
    {6, true, 3, 0, 3, 0, 0, false, Extent{5.7, 3.8, 95.4, 95.3}},
    {7, true, 1, 0, 1, 0, 0, false, {}},
    {8, true, 1, 0, 1, 0, 0, false, Extent{7, 6, 94, 94}},
    {9, true, 6, 1, 5, 0, 4, false, {}},
    {10, true, 16, 0, 16, 0, 1, false, {}},
    {11, true, 1, 0, 1, 0, 0, false, {}},
    {12, true, 1, 0, 1, 0, 0, false, {}},
    {13, true, 1, 0, 1, 0, 0, false, {}},
    {14, false, 6, 6, 0, 0, 0, false, {}},
    {15, true, 12, 0, 12, 0, 10, false, {}},
    {16, false, 16, 14, 0, 0, 0, false, {}},
    {17, true, 5, 0, 2, 0, 0, false, Extent{10, 3.6, 92, 95.3}},
    {18, true, 7, 2, 2, 1, 5, false, Extent{19.5, 19.3, 80.6, 80.5}},
    {19, false, 15, 15, 0, 0, 0, false, {}},
    {20, true, 1, 0, 1, 0, 0, false, {}},
    {21, true, 1, 0, 1, 0, 0, false, {}},
    {22, true, 1, 0, 1, 0, 0, false, Extent{10, 7, 86, 90}},
    {23, true, 122, -1, 5, 0, 0, false, {}},
    {24, true, 1, 0, 1, 0, 0, false, Extent{15, 6, 83, 92}},
    {25, true, 5, 5, 1, 0, 0, false, Extent{9.6, 10.7, 90.2, 89.4}},
    {26, true, 12, 10, 4, 0, 1, false, {}},
    {27, true, 21, 15, 2, 1, 6, false, Extent{24.9, 8.5, 75.1, 91.5}},
    {28, true, 1, 0, 1, 0, 0, false, Extent{6, 16, 94, 81}},
    {29, true, 6, 3, 2, 1, 0, false, Extent{22.8, 13.8, 80, 84.2}},
    {30, true, 3, 0, 3, 0, 0, false, Extent{6.7, 9.8, 94.2, 88.3}},
    {31, true, 1, 0, 1, 0, 0, false, {}},
    {32, true, 7, 0, 7, 0, 0, false, Extent{6, 11.3, 94, 86.6}},
    {33, true, 2, 0, 2, 0, 0, false, Extent{4.4, 22, 95.6, 82.1}},
    {34, true, 4, 0, 4, 0, 0, false, {}},
    {35, true, 11, 4, 6, 1, 1, false, Extent{16, 5.6, 83, 95.4}},
    {36, true, 2, 0, 2, 0, 0, false, {}},
    {37, true, 4, 0, 4, 0, 0, false, Extent{6.3, 4.6, 95.4, 94.3}},
    {38, true, 2, 1, 1, 0, 0, false, Extent{15.2, 4.5, 84.9, 95.2}},
    {39, true, 10, 0, 9, 1, 0, false, {}},
    {40, true, 2, 0, 2, 0, 0, false, {}},
    {41, true, 2, 0, 2, 0, 0, false, {}},
    {42, true, 3, 0, 3, 0, 0, false, Extent{25.7, 5.7, 70.4, 92.9}},
    {43, true, 1, 0, 1, 0, 0, true, Extent{16.3, 3.6, 81.8, 95.3}},
    {44, true, 1, 0, 1, 0, 0, true, Extent{6.3, 5.4, 94.4, 93.7}},
    {45, true, 1, 0, 1, 0, 0, false, Extent{6, 13, 94, 87}},
    {46, true, 4, 0, 4, 0, 0, false, {}},
    {47, true, 5, 3, 2, 0, 0, true, Extent{5.8, 13.7, 94.2, 87.2}},
    {48, true, 1, 0, 1, 0, 0, false, {}},
    {49, true, 7, 0, 7, 0, 0, false, Extent{5.1, 9.2, 94.9, 91}},
    {50, true, 7, 4, 3, 0, 0, false, {}},
    {51, true, 6, 0, 6, 0, 0, false, {}},
    {52, false, 60, 60, 0, 0, 0, false, Extent{4.5, 5.2, 95.5, 94.8}},
    {53, true, 3, 0, 3, 0, 0, false, Extent{11.6, 6.4, 88.3, 93.6}},
    {54, true, 4, 0, 3, 1, 0, false, Extent{12, 5.8, 89.2, 93.2}},
};
// clang-format on

bool hasOpenSubpath(const Path& path) {
  // Tracks whether a subpath has been started and not yet closed.
  bool inSubpath = false;
  for (const auto& element : path.elements()) {
    if (element.type == Path::ElementType::MoveTo) {
      // A new start while the previous subpath is unclosed proves that one open, so the rest need
      // not be read.
      if (inSubpath) return true;
      inSubpath = true;
    } else if (element.type == Path::ElementType::CloseSubpath) {
      inSubpath = false;
    }
  }
  // The last subpath has no following MoveTo to expose it, so its state decides here. An empty
  // path counts as having none open.
  return inSubpath;
}

// Counts MoveTo elements, each comparison adding 0 or 1. A subpath is therefore whatever follows
// one MoveTo up to the next.
int subpathCount(const Path& path) {
  int count = 0;
  for (const auto& element : path.elements()) count += element.type == Path::ElementType::MoveTo;
  return count;
}

// The design box drawn at `scale` pixels per unit, as the painter maps it.
struct FigureCanvas {
  // The side should be 100 times the scale for the canvas to cover the whole design box, as in 4
  // and 400 or 1 and 100.
  explicit FigureCanvas(double pixelsPerUnit, int side) : canvas(side, side), scale(pixelsPerUnit) {}
  void paint(const KPVectorPainter& figure, Color stroke, Color fill, double width, bool flag) {
    auto& context = canvas.context();
    // The saved state brackets the scale, the colours and any clip the figure sets. Without it a
    // clip would still limit the next drawing on this canvas.
    context.saveGState();
    context.scaleBy(scale, scale);
    context.setStrokeColor(stroke);
    context.setFillColor(fill);
    // The painting call is not const, while this helper takes a const reference. The cast relies
    // on the object itself being non-const, as those from figureNumbered are.
    const_cast<KPVectorPainter&>(figure).paintOnStrokeColorFillColorWidthFill(context, stroke, fill, width,
                                                                              flag);
    context.restoreGState();
  }
  // Takes a design point and scales it to pixels, so the tests can use the same coordinates at any
  // canvas size. The result runs from 0 to 255.
  int alphaAt(Point design) const { return canvas.alpha(design.x * scale, design.y * scale); }
  Canvas canvas;
  double scale;
};

// Makes the drawable object through its registered name. KPStockFigure::figureNumbered, used
// beside it in the tests, gives the figure's data instead.
std::shared_ptr<KPVectorPainter> figureNumbered(int number) {
  return KPVectorShapeRegistry::makeFigureNamed("KPVectorShape" + std::to_string(number));
}

// One subpath of a path, alone.
Path subpathAlone(const Path& path, int index) {
  Path one;
  // Starts at -1 so that the first MoveTo brings it to 0, the index of the first subpath.
  int at = -1;
  for (const auto& element : path.elements()) {
    // Counted before the index is compared, so a MoveTo belongs to the subpath it starts and is
    // copied with it. An index beyond the last subpath gives an empty path.
    if (element.type == Path::ElementType::MoveTo) ++at;
    if (at != index) continue;
    if (element.type == Path::ElementType::MoveTo) one.moveTo(element.points[0]);
    if (element.type == Path::ElementType::LineTo) one.lineTo(element.points[0]);
    if (element.type == Path::ElementType::CurveTo)
      one.curveTo(element.points[0], element.points[1], element.points[2]);
    if (element.type == Path::ElementType::CloseSubpath) one.closeSubpath();
  }
  return one;
}

// A design point well inside a closed path: the first pixel whose whole
// neighbourhood it covers when filled at 8 pixels a unit.
std::optional<Point> interiorPoint(const Path& path) {
  // 800 pixels hold the 100-unit design box at 8 pixels a unit.
  Canvas canvas(800, 800);
  canvas.context().scaleBy(8, 8);
  canvas.context().setFillColor(Color::black());
  canvas.context().fill(path);
  // The margin of 2 keeps every probe below on the canvas: x + d reaches 799 at most and 0 at
  // least.
  for (int y = 2; y < 798; ++y)
    for (int x = 2; x < 798; ++x) {
      bool inside = true;
      // Probes a cross of nine pixels, two steps each way along the row and the column. All must
      // be fully opaque, which keeps the point off antialiased edges.
      for (int d = -2; d <= 2 && inside; ++d)
        inside = canvas.alpha(x + d, y) == 255 && canvas.alpha(x, y + d) == 255;
      // Returns the pixel's centre in design units, so x = 400 gives 400.5 / 8 = 50.0625. Rows are
      // scanned from the top, so this is the highest such point, and the leftmost in its row.
      if (inside) return Point{(x + 0.5) / 8, (y + 0.5) / 8};
    }
  // Reached when the path is nowhere five pixels wide and tall, about 0.63 units. Callers assert
  // on the result before using it.
  return std::nullopt;
}

}  // namespace

TEST(StockFigureTest, EveryFigureIsFoundByItsClassNameAndNoOtherNameFindsOne) {
  for (int number = 1; number <= KPStockFigure::kCount; ++number) {
    const auto figure = figureNumbered(number);
    ASSERT_TRUE(figure) << number;
    // The first object is still held while the second is made, so differing pointers really mean
    // two live objects and not a reused address.
    EXPECT_NE(figure, figureNumbered(number)) << "a fresh object per request";
  }
  // The near misses cover both ends of the number range, a leading zero, a missing number, a
  // trailing letter, wrong case and a sign.
  for (const char* name : {"KPVectorShape0", "KPVectorShape55", "KPVectorShape07", "KPVectorShape",
                           "KPVectorShape1x", "kpvectorshape1", "KPVectorShape-1"})
    EXPECT_FALSE(KPVectorShapeRegistry::makeFigureNamed(name)) << name;
}

TEST(StockFigureTest, EachFigureHasThePathsFillsClipsAndStylesOfItsTableRow) {
  // The loop below walks the table, not the figures, so a missing row would otherwise leave a
  // figure unchecked.
  ASSERT_EQ(std::size(kDesignTable), size_t(KPStockFigure::kCount));
  for (const Row& row : kDesignTable) {
    SCOPED_TRACE("figure " + std::to_string(row.number));
    const KPStockFigure* figure = KPStockFigure::figureNumbered(row.number);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->canFill, row.canFill);
    // The same flag is read from the drawable object too, since callers see it there and not in
    // the data.
    EXPECT_EQ(figureNumbered(row.number)->canFill(), row.canFill);
    int paths = 0, open = 0, filled = 0, clips = 0, plain = 0;
    bool evenOdd = false;
    for (const auto& part : figure->parts) {
      const Path path = KPStockFigure::pathOfOutline(part.outline);
      // Comes before the clip branch so that clip outlines must parse to something as well. The
      // message shows just the first 40 characters of a long outline.
      EXPECT_FALSE(path.isEmpty()) << part.outline.substr(0, 40);
      if (part.role == KPStockFigurePart::Role::Clip) {
        ++clips;
        // Skipping here keeps clips out of the open, filled, plain and even-odd tallies, as the
        // table's columns expect.
        continue;
      }
      ++paths;
      // A path counts once however many of its subpaths are open.
      open += hasOpenSubpath(path);
      filled += part.fills;
      plain += !part.round;
      evenOdd = evenOdd || part.evenOdd;
    }
    EXPECT_EQ(paths, row.paths);
    // A row with -1 gives no expected number, so the comparison is left out.
    if (row.open >= 0) {
      EXPECT_EQ(open, row.open);
    }
    EXPECT_EQ(filled, row.filled);
    EXPECT_EQ(clips, row.clips);
    EXPECT_EQ(plain, row.plain);
    EXPECT_EQ(evenOdd, row.evenOdd);
  }
}

TEST(StockFigureTest, OutlinesWithHolesHaveTheirSubpathsAndEveryFigureStaysInTheDesignBox) {
  const std::pair<int, int> subpaths[] = {{11, 3}, {31, 2}, {48, 3}, {43, 25}};
  for (const auto& [number, count] : subpaths)
    EXPECT_EQ(
        subpathCount(KPStockFigure::pathOfOutline(KPStockFigure::figureNumbered(number)->parts[0].outline)),
        count)
        << number;
  // Drawn at 4 pixels a unit with a hairline, each figure's ink lies in the
  // box, and where the table lists an extent, on it.
  for (const Row& row : kDesignTable) {
    SCOPED_TRACE("figure " + std::to_string(row.number));
    FigureCanvas drawn(4, 400);
    // A width of 0.25 units is one pixel at this scale, so the stroke widens the bounds by about
    // half a pixel. The flag is set so that filled parts add their ink too.
    drawn.paint(*figureNumbered(row.number), Color::black(), Color::black(), 0.25, true);
    const auto ink = drawn.canvas.inkBounds(8);
    // An assertion, because the bounds of a blank canvas would make the comparisons below
    // meaningless.
    ASSERT_LT(ink[0], ink[2]) << "draws something";
    EXPECT_GE(ink[0], 0);
    EXPECT_GE(ink[1], 0);
    if (!row.extent) continue;
    const Extent& e = *row.extent;
    // Pixels divided by 4 are design units, and the tolerance of one unit allows four pixels on
    // each side.
    EXPECT_NEAR(ink[0] / 4.0, e.left, 1.0);
    EXPECT_NEAR(ink[1] / 4.0, e.top, 1.0);
    EXPECT_NEAR(ink[2] / 4.0, e.right, 1.0);
    EXPECT_NEAR(ink[3] / 4.0, e.bottom, 1.0);
  }
}

TEST(StockFigureTest, TheGivenPointsAreDrawnExactly) {
  const struct {
    int number;
    std::vector<Point> points;  // end points of the first part, in order from its start
  } given[] = {
      {1, {{50, 8}, {93.3, 83}, {6.7, 83}}},
      {2, {{50, 5}, {97.55, 39.55}, {79.39, 95.45}, {20.61, 95.45}, {2.45, 39.55}}},
      {3, {{50.25, 2}, {92.04, 26.12}, {92.04, 74.37}, {50.25, 98.5}, {8.46, 74.38}, {8.46, 26.13}}},
      {7, {{83.72, 9}, {17.4, 9}, {7, 20.84}, {7, 60.14}, {17.4, 71.98}, {21.19, 71.98}, {47.5, 94}}},
      {12, {{50, 3}, {63.8, 35}, {97, 38.9}, {72.32, 62.64}, {79.05, 97}, {50, 79.64}, {20.95, 97}}},
      {13,
       {{32.42, 6.61}, {60.34, 3}, {45.93, 29.29}, {81, 22.31}, {30.07, 97}, {48.72, 41.97}, {16, 47.67}}},
      {20, {{50, 88.5}, {6.92, 32.2}, {27.6, 11.91}, {50, 29.33}, {72.43, 11.95}, {93.08, 32.2}, {50, 88.5}}},
      {26, {{44.66, 29.78}, {33.45, 38.32}}},
      {18, {}},
  };
  for (const auto& figure : given) {
    if (figure.points.empty()) continue;
    const Path path =
        KPStockFigure::pathOfOutline(KPStockFigure::figureNumbered(figure.number)->parts[0].outline);
    // Guards the indexing below. The path may be longer than the list, so an entry can give just
    // the first points, as figure 26 does with two.
    ASSERT_GE(path.elements().size(), figure.points.size()) << figure.number;
    for (size_t i = 0; i < figure.points.size(); ++i) {
      const auto& element = path.elements()[i];
      // A curve keeps its two control points first and its end point third, while a move or a line
      // has its point in the first slot.
      const Point end = element.type == Path::ElementType::CurveTo ? element.points[2] : element.points[0];
      EXPECT_EQ(end, figure.points[i]) << "figure " << figure.number << " point " << i;
    }
  }
  // The heart's first curve, control points and all.
  const auto& curve =
      KPStockFigure::pathOfOutline(KPStockFigure::figureNumbered(20)->parts[0].outline).elements()[1];
  EXPECT_EQ(curve.points[0], (Point{27.95, 66.85}));
  EXPECT_EQ(curve.points[1], (Point{6.92, 48.25}));
  // Boxes, ribbon, toes, setting, segment and hub that are fixed by design.
  const auto outline = [](int number, size_t part) {
    return std::string(KPStockFigure::figureNumbered(number)->parts[part].outline);
  };
  EXPECT_EQ(outline(9, 0), "R 13.8 53.3 31.1 40.1");
  EXPECT_EQ(outline(9, 3), "R 55.1 37.4 34 16");
  EXPECT_EQ(outline(9, 4), "M 54.99 36.83 L 54.99 93.6 L 45.01 93.6 L 45.01 36.83");
  EXPECT_EQ(outline(35, 3), "R 38.2 30.8 22.6 4.8");
  EXPECT_EQ(outline(18, 7), "M 21.5 74.5 L 21.95 74.5");
  // Compares just the opening move. The trailing space is part of the 14 characters, so a longer
  // number beginning with 46.96 would not match.
  EXPECT_EQ(outline(52, 0).substr(0, 14), "M 38.65 46.96 ");
  const auto& toe = KPStockFigure::figureNumbered(15)->parts[1];
  // Not every part has a frame, so its presence is asserted before it is read.
  ASSERT_TRUE(toe.frame);
  EXPECT_EQ(toe.frame->center, (Point{41.6, 26.88}));
  EXPECT_EQ(toe.frame->degrees, -10.55);
  // The toe is outlined around the origin, and its frame carries it to its centre and tilts it.
  // Moving the toe therefore means changing the frame, not this outline.
  EXPECT_EQ(outline(15, 1), "O -3.4 -4.8 6.8 9.6");
  // Index 11 is the last of the figure's twelve parts.
  EXPECT_EQ(KPStockFigure::figureNumbered(15)->parts[11].frame->center, (Point{80, 30.46}));
  const Path burst = KPStockFigure::pathOfOutline(outline(8, 0));
  // The tip may sit anywhere in the outline, so all elements are searched for a curve ending
  // there.
  bool tip = false;
  for (const auto& element : burst.elements()) tip = tip || element.points[2] == Point{15.98, 94};
  EXPECT_TRUE(tip) << "the burst's tail ends at its given tip";
}

TEST(StockFigureTest, TheFillFlagFillsOnlyTheFillingPartsOfFiguresThatCanFill) {
  const Color clear = Color::clear();
  const Color red{1, 0, 0, 1};
  for (const Row& row : kDesignTable) {
    SCOPED_TRACE("figure " + std::to_string(row.number));
    const auto figure = figureNumbered(row.number);
    // An invisible stroke leaves only fills: none with the flag clear.
    FigureCanvas unfilled(1, 100);
    unfilled.paint(*figure, clear, red, 2, false);
    EXPECT_TRUE(unfilled.canvas.blank());
    FigureCanvas filled(1, 100);
    filled.paint(*figure, clear, red, 2, true);
    // Anything visible must come from a fill, so the canvas is expected to stay blank exactly when
    // the table lists no filled paths.
    EXPECT_EQ(!filled.canvas.blank(), row.filled > 0);
    // The never-filling figures draw the same whatever the flag.
    if (row.canFill) continue;
    // Stroke and fill have different colours, so a fill slipping in under the flag would change
    // pixels even where it lies beneath the stroke's shape.
    FigureCanvas stroked(2, 200), strokedFlag(2, 200);
    stroked.paint(*figure, red, Color{0, 0, 1, 1}, 1, false);
    strokedFlag.paint(*figure, red, Color{0, 0, 1, 1}, 1, true);
    EXPECT_TRUE(stroked.canvas.sameAs(strokedFlag.canvas));
  }
}

TEST(StockFigureTest, HolesStayEmptyWhenTheFigureIsFilled) {
  // Figure and subpath of a hole in its first part (by winding or by the
  // even-odd rule).
  const std::pair<int, int> holes[] = {{11, 1}, {11, 2}, {17, 1}, {17, 3}, {28, 1}, {31, 1},
                                       {43, 5}, {44, 6}, {45, 1}, {45, 3}, {48, 2}};
  for (const auto& [number, subpath] : holes) {
    SCOPED_TRACE("figure " + std::to_string(number) + " hole " + std::to_string(subpath));
    const Path path = KPStockFigure::pathOfOutline(KPStockFigure::figureNumbered(number)->parts[0].outline);
    const Path hole = subpathAlone(path, subpath);
    // Filling the hole's subpath alone makes it solid, which is how a point inside it can be found
    // although it is empty in the whole figure.
    const auto inside = interiorPoint(hole);
    ASSERT_TRUE(inside);
    FigureCanvas filled(4, 400);
    // With a clear stroke, ink at the hole's edge cannot be mistaken for a filled hole or for the
    // filled surroundings.
    filled.paint(*figureNumbered(number), Color::clear(), Color::black(), 0.5, true);
    EXPECT_EQ(filled.alphaAt(*inside), 0);
    // Filled somewhere just around the hole.
    const plat::Rect box = hole.boundingBox();
    // Half the diagonal of the hole's box plus a margin puts the whole ring of samples outside
    // that box. A 6 by 8 box gives 10 / 2 + 1.5 = 6.5 units.
    const double reach = std::hypot(box.width(), box.height()) / 2 + 1.5;
    int around = 0;
    for (int i = 0; i < 16; ++i) {
      // 0.3927 is about an eighth of pi, so 16 steps make one full turn.
      const Point p{box.midX() + reach * std::cos(i * 0.3927), box.midY() + reach * std::sin(i * 0.3927)};
      // Samples beyond the design box have no pixel to read and are passed over. The threshold of
      // 200 leaves out faint edge pixels.
      if (p.x >= 0 && p.y >= 0 && p.x < 100 && p.y < 100) around += filled.alphaAt(p) > 200;
    }
    // One filled sample is enough, because parts of the ring may fall on other holes or on the
    // background.
    EXPECT_GT(around, 0);
  }
}

TEST(StockFigureTest, ClipsStayUntilTheCallersRestoreAndToesLeaveTheStateAsFound) {
  // These are the figures whose table rows list a clip.
  for (const int number : {18, 27, 29, 35, 39, 54}) {
    SCOPED_TRACE("figure " + std::to_string(number));
    const KPStockFigure* data = KPStockFigure::figureNumbered(number);
    std::optional<Point> inHole;
    // The clip's first subpath outlines the area it shuts out, so a point inside it shows whether
    // the clip is in force.
    for (const auto& part : data->parts)
      if (part.role == KPStockFigurePart::Role::Clip)
        inHole = interiorPoint(subpathAlone(KPStockFigure::pathOfOutline(part.outline), 0));
    ASSERT_TRUE(inHole);
    FigureCanvas drawn(4, 400);
    auto& context = drawn.canvas.context();
    // Plays the caller's part by hand. FigureCanvas::paint would restore the state itself and drop
    // the clip before it could be looked at.
    context.saveGState();
    context.scaleBy(4, 4);
    // Both colours are clear, so the figure leaves no ink and the clip is the one thing it
    // contributes.
    figureNumbered(number)->paintOnStrokeColorFillColorWidthFill(context, Color::clear(), Color::clear(), 1,
                                                                 false);
    context.setFillColor(Color::black());
    // Covers the whole design box, so a transparent pixel inside the hole can be explained by the
    // clip alone.
    context.fillRect({0, 0, 100, 100});
    EXPECT_EQ(drawn.alphaAt(*inHole), 0) << "the clip is still set";
    context.restoreGState();
    // The restore also brought back the earlier fill colour and removed the scale, so the colour
    // is set again and the rectangle is given in pixels.
    context.setFillColor(Color::black());
    context.fillRect({0, 0, 400, 400});
    EXPECT_EQ(drawn.alphaAt(*inHole), 255) << "the restore dropped it";
  }
  // Footprints: same transformation and line width after the call.
  FigureCanvas drawn(4, 400);
  auto& context = drawn.canvas.context();
  context.scaleBy(4, 4);
  // Taken after the scale and with no saved state around the calls, so a leftover toe frame would
  // show up as a different matrix.
  const auto before = context.ctm();
  for (const bool flag : {false, true}) {
    figureNumbered(15)->paintOnStrokeColorFillColorWidthFill(context, Color::black(), Color::black(), 1,
                                                             flag);
    EXPECT_EQ(context.ctm(), before);
  }
  EXPECT_GT(drawn.alphaAt({41.6, 26.88}), 200) << "a toe in its own frame";
}

TEST(StockFigureTest, PentagonAndHexagonAreStrokedTwiceSoHalfAlphaCoversThreeQuarters) {
  // A point on one straight edge of each figure: the middle of the pentagon's base, halfway
  // between x = 20.61 and 79.39, and a point on the hexagon's right side at x = 92.04.
  const std::pair<int, Point> edges[] = {{2, {50, 95.45}}, {3, {92.04, 50}}};
  for (const auto& [number, onEdge] : edges) {
    FigureCanvas drawn(4, 400);
    drawn.paint(*figureNumbered(number), Color{0, 0, 0, 0.5}, Color::black(), 2, false);
    // Two layers of half alpha leave 0.5 * 0.5 = 0.25 uncovered, so the alpha is 0.75 * 255, about
    // 191. One layer would give 128.
    EXPECT_NEAR(drawn.alphaAt(onEdge), 191, 2) << number;
  }
  // A single stroke of the star, for comparison.
  FigureCanvas star(4, 400);
  star.paint(*figureNumbered(12), Color{0, 0, 0, 0.5}, Color::black(), 2, false);
  // The point is the middle of the star's lower left edge, (35.475, 88.32), between two of its
  // listed corners.
  EXPECT_NEAR(star.alphaAt({20.95 + (50 - 20.95) / 2, 97 - (97 - 79.64) / 2}), 128, 2);
}

TEST(StockFigureTest, AContactSheetOfAllFiftyFourFiguresFilledAndNot) {
  constexpr int kCell = 120;
  // Nine pairs of cells across and six rows down hold the 54 figures, each unfilled on the left
  // and filled on the right.
  Canvas sheet(kCell * 18, kCell * 6);
  auto& context = sheet.context();
  context.setFillColor(Color::white());
  context.fillRect({0, 0, kCell * 18.0, kCell * 6.0});
  for (int number = 1; number <= KPStockFigure::kCount; ++number) {
    for (const bool filled : {false, true}) {
      const int index = number - 1;
      const double x = (index % 9) * 2 * kCell + (filled ? kCell : 0);
      // Integer division picks the row. Index 10 lands in row 1, second pair, so its cells start
      // at x = 240 and y = 120.
      const double y = (index / 9) * kCell;
      // The defaults are looked up by zero-based index, not by figure number, and copied so that
      // the changes below stay local to this cell.
      KPShapeData shape = *KPShapeVectorPainter::getDefaultParamsForVectorType(index);
      // Centre and size are fractions of the sheet, with width and height divided separately. The
      // 96-pixel square is 96 / 2160 wide but 96 / 720 high.
      shape.setCenter({(x + kCell / 2.0) / (kCell * 18), (y + kCell / 2.0) / (kCell * 6)});
      shape.setSize({0.8 * kCell / (kCell * 18), 0.8 * kCell / (kCell * 6)});
      shape.setStrokeColor(filled ? Color{0.8, 0.2, 0.2, 1} : Color{0.1, 0.1, 0.1, 1});
      shape.setOpacity(1);
      shape.setStrokeWidth(2);
      shape.setFill(filled);
      sheet.draw(shape);
    }
  }
  sheet.save("stock_figures_contact_sheet");
  EXPECT_FALSE(sheet.blank());
}
