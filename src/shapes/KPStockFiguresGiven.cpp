// The stock figures whose geometry is given point for point. Figure 10's
// eight edge paths lie on its facets' given edges.

#include "shapes/KPStockFigure.h"

namespace {

using Part = KPStockFigurePart;
// Strokes the outline both under and over the fill. The fill covers the inner half of the first
// stroke, and the second one brings the full line width back on top.
constexpr auto kTwice = Part::Strokes::Twice;

}  // namespace

// The list is built on the first call and lives until the program ends, which figureNumbered
// relies on, since it keeps pointers to the entries. A new entry needs a number from 1 to 54 that
// is used neither here nor in the drawn list. This list is read first, so its entry wins over a
// drawn one with the same number, and the later one is only logged.
const std::vector<KPStockFigure>& stockFiguresGiven() {
  // Fields left out keep their defaults: the figure can fill, and a part has round caps and one
  // stroke after the fill. Outlines are views of string literals, so no text needs an owner.
  // Adjacent literals are joined as they stand, so a break between two numbers needs its own
  // space. Corners are plain computed points: the pentagon lies on a circle of radius 50 around
  // (50, 55), so its second corner is x = 50 + 50 sin 72° = 97.55 and y = 55 - 50 cos 72° = 39.55.
  static const std::vector<KPStockFigure> figures = {
      {.number = 1,
       .subject = "equilateral triangle, apex up",
       .given = true,
       .parts = {{.outline = "M 50 8 L 93.3 83 L 6.7 83 Z", .fills = true, .round = false}}},
      {.number = 2,
       .subject = "regular pentagon",
       .given = true,
       .parts = {{.outline = "M 50 5 L 97.55 39.55 L 79.39 95.45 L 20.61 95.45 L 2.45 39.55 Z",
                  .fills = true,
                  .round = false,
                  .strokes = kTwice}}},
      {.number = 3,
       .subject = "regular hexagon",
       .given = true,
       .parts = {{.outline = "M 50.25 2 L 92.04 26.12 L 92.04 74.37 L 50.25 98.5 L 8.46 74.38 L 8.46 26.13 Z",
                  .fills = true,
                  .round = false,
                  .strokes = kTwice}}},
      {.number = 5,
       .subject = "sun: disc with eight straight rays",
       .given = true,
       .parts = {{.outline =
                      "M 33.9 94.1 L 39.89 77.4 M 60.14 21.5 L 66.13 4.8 M 7.4 69.59 L 23.38 62.04 "
                      "M 76.65 36.99 L 92.63 29.45 M 5.8 33.22 L 22.31 39.28 M 77.59 59.62 L 94.1 65.68 "
                      "M 30.17 6.42 L 37.63 22.58 M 62.4 76.46 L 69.86 92.62 "
                      "M 41.23 30.39 C 51.61 25.54 64 29.99 68.8 40.63 C 73.59 51.13 69.19 63.66 58.67 68.51 "
                      "C 48.29 73.36 35.9 68.91 31.1 58.27 C 26.31 47.9 30.84 35.37 41.23 30.39 Z",
                  .fills = true}}},
      {.number = 7,
       .subject = "speech bubble",
       .given = true,
       .parts =
           {{.outline =
                 "M 83.72 9 L 17.4 9 C 11.65 9 7 14.3 7 20.84 L 7 60.14 C 7 66.69 11.65 71.98 17.4 71.98 "
                 "L 21.19 71.98 L 47.5 94 L 36.73 71.98 L 83.6 71.98 C 89.35 71.98 94 66.69 94 60.14 "
                 "L 94 20.84 C 94.12 14.3 89.47 9 83.72 9 Z",
             .fills = true}}},
      {.number = 10,
       .subject = "cut diamond seen from the side",
       .given = true,
       .parts = {{.outline = "M 5.3 36.8 L 95.7 36.8 L 5.3 36.8 Z", .fills = true, .round = false},
                 {.outline = "M 5.3 36.8 L 31 36.8 L 18.5 10.4 Z", .fills = true},
                 {.outline = "M 18.5 10.4 L 82.5 10.4 L 18.5 10.4 Z", .fills = true},
                 {.outline = "M 18.5 10.4 L 31 36.8 L 50.5 10.4 Z", .fills = true},
                 {.outline = "M 31 36.8 L 50.5 10.4 L 31 36.8 Z", .fills = true},
                 {.outline = "M 70 36.8 L 50.5 10.4 L 31 36.8 Z", .fills = true},
                 {.outline = "M 50.5 10.4 L 70 36.8 L 50.5 10.4 Z", .fills = true},
                 {.outline = "M 50.5 10.4 L 70 36.8 L 82.5 10.4 Z", .fills = true},
                 {.outline = "M 70 36.8 L 82.5 10.4 L 70 36.8 Z", .fills = true},
                 {.outline = "M 95.7 36.8 L 82.5 10.4 L 70 36.8 Z", .fills = true},
                 {.outline = "M 5.3 36.8 L 50.5 91.6 L 5.3 36.8 Z", .fills = true},
                 {.outline = "M 50.5 91.6 L 31 36.8 L 5.3 36.8 Z", .fills = true},
                 {.outline = "M 31 36.8 L 50.5 91.6 L 31 36.8 Z", .fills = true},
                 {.outline = "M 31 36.8 L 50.5 91.6 L 70 36.8 Z", .fills = true},
                 {.outline = "M 95.7 36.8 L 50.5 91.6 L 95.7 36.8 Z", .fills = true},
                 {.outline = "M 95.7 36.8 L 70 36.8 L 50.5 91.6 Z", .fills = true}}},
      {.number = 12,
       .subject = "five-pointed star, point up",
       .given = true,
       .parts = {{.outline = "M 50 3 L 63.8 35 L 97 38.9 L 72.32 62.64 L 79.05 97 L 50 79.64 L 20.95 97 "
                             "L 27.68 62.64 L 3 38.9 L 36.2 35 L 50 3 Z",
                  .fills = true}}},
      {.number = 13,
       .subject = "lightning bolt",
       .given = true,
       .parts = {{.outline =
                      "M 32.42 6.61 L 60.34 3 L 45.93 29.29 L 81 22.31 L 30.07 97 L 48.72 41.97 L 16 47.67 "
                      "L 32.42 6.61 Z",
                  .fills = true}}},
      {.number = 20,
       .subject = "heart",
       .given = true,
       .parts = {{.outline =
                      "M 50 88.5 C 27.95 66.85 6.92 48.25 6.92 32.2 C 6.92 17.38 18.93 11.91 27.6 11.91 "
                      "C 32.74 11.91 43.86 13.87 50 29.33 C 56.23 13.82 67.48 11.95 72.43 11.95 "
                      "C 82.38 11.95 93.08 18.28 93.08 32.2 C 93.08 48.11 72.97 65.92 50 88.5 Z",
                  .fills = true}}},
  };
  // Callers share this one list. Part order matters within a figure, as later parts paint over
  // earlier ones. Figure 10 mixes facets with edges that run out and back, such as (5.3, 36.8) to
  // (95.7, 36.8) and back; these enclose no area, so their fill adds nothing and only the stroke
  // shows.
  return figures;
}
