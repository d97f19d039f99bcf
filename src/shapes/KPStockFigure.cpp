/*
 * Turns outline text into paths and paints a numbered figure from them. figureNumbered looks the
 * figure up in a table gathered once from the two figure lists; paint then walks its parts in
 * order, has pathOfOutline parse each outline through an OutlineReader, and clips to, strokes or
 * fills the result. Clips and pen settings stay on the context, so the caller has to save the
 * graphics state before paint and restore it after.
 */
#include "shapes/KPStockFigure.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"

using plat::graphics::FillRule;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

class OutlineReader {
 public:
  explicit OutlineReader(std::string_view text) : text_(text) {}

  // The next command letter, or 0 at the end.
  char command() {
    skipSpace();
    if (at_ >= text_.size()) return 0;
    return text_[at_++];
  }
  // from_chars neither skips blanks nor accepts a leading plus, hence the skip before each number.
  // On failure the cursor stays at the bad token and `out` keeps the values already read, so the
  // result must be checked before they are used.
  bool numbers(double* out, int count) {
    for (int i = 0; i < count; ++i) {
      skipSpace();
      const char* begin = text_.data() + at_;
      const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), out[i]);
      if (error != std::errc{}) return false;
      at_ += static_cast<size_t>(end - begin);
    }
    return true;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\n')) ++at_;
  }
  std::string_view text_;
  size_t at_ = 0;
};

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

}  // namespace

Path KPStockFigure::pathOfOutline(std::string_view outline) {
  Path path;
  OutlineReader reader(outline);
  std::array<double, 6> v{};
  while (const char command = reader.command()) {
    bool read = true;
    switch (command) {
      case 'M':
        if ((read = reader.numbers(v.data(), 2))) path.moveTo({v[0], v[1]});
        break;
      case 'L':
        if ((read = reader.numbers(v.data(), 2))) path.lineTo({v[0], v[1]});
        break;
      case 'C':
        if ((read = reader.numbers(v.data(), 6))) path.curveTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        break;
      case 'Z':
        path.closeSubpath();
        break;
      case 'O':
        if ((read = reader.numbers(v.data(), 4))) path.addEllipseInRect({v[0], v[1], v[2], v[3]});
        break;
      case 'R':
        if ((read = reader.numbers(v.data(), 4))) path.addRect({v[0], v[1], v[2], v[3]});
        break;
      case 'A':
        if ((read = reader.numbers(v.data(), 6)))
          path.addArc({v[0], v[1]}, v[2], v[3] * kRadiansPerDegree, v[4] * kRadiansPerDegree, v[5] != 0);
        break;
      default:
        read = false;
        break;
    }
    // Segments read before the bad command are kept: "M 1 2 L 3 X" yields a path holding only the
    // move to (1, 2).
    if (!read) {
      plat::logError("A stock figure outline has an unreadable '{}' in \"{}\"", command, outline);
      break;
    }
  }
  return path;
}

void KPStockFigure::paint(GraphicsContext& context, const plat::graphics::Color& strokeColor,
                          const plat::graphics::Color& fillColor, double width, bool fill) const {
  if (canFill) context.setFillColor(fillColor);
  for (const KPStockFigurePart& part : parts) {
    Path path = pathOfOutline(part.outline);
    if (part.role == KPStockFigurePart::Role::Clip) {
      // Under even-odd a point inside the outline is enclosed twice, by the rectangle and by the
      // outline, and drops out; a point outside is enclosed once and stays paintable.
      Path clip = Path::infiniteRect();
      clip.append(path);
      context.beginPath();
      context.addPath(clip);
      context.clip(FillRule::EvenOdd);
      continue;
    }
    if (part.frame) {
      context.saveGState();
      context.translateBy(part.frame->center.x, part.frame->center.y);
      // The move comes before the turn, so the outline's (0, 0) lands on the frame's center and
      // the part turns about that point.
      context.rotateBy(part.frame->degrees * kRadiansPerDegree);
    }
    context.setStrokeColor(strokeColor);
    context.setLineWidth(width);
    context.setLineCap(part.round ? plat::graphics::LineCap::Round : plat::graphics::LineCap::Butt);
    context.setLineJoin(part.round ? plat::graphics::LineJoin::Round : plat::graphics::LineJoin::Miter);
    // A clear stroke (a filled figure's) leaves no trace, shadow included.
    const bool visible = strokeColor.alpha > 0;
    const auto strokes = part.strokes;
    if (visible && strokes != KPStockFigurePart::Strokes::After) context.stroke(path);
    if (fill && canFill && part.fills)
      context.fill(path, part.evenOdd ? FillRule::EvenOdd : FillRule::NonZero);
    if (visible && strokes != KPStockFigurePart::Strokes::Before) context.stroke(path);
    if (part.frame) context.restoreGState();
  }
}

const KPStockFigure* KPStockFigure::figureNumbered(int number) {
  // Slot 0 stays null so that a figure's number is its index. The given list is read first and the
  // first entry for a number wins; a number in neither list stays null. The pointers aim into the
  // lists' own vectors, which must therefore outlive the table and never be resized.
  static const std::array<const KPStockFigure*, kCount + 1> byNumber = [] {
    std::array<const KPStockFigure*, kCount + 1> table{};
    for (const auto* figures : {&stockFiguresGiven(), &stockFiguresDrawn()})
      for (const KPStockFigure& figure : *figures)
        if (figure.number >= 1 && figure.number <= kCount && !table[size_t(figure.number)])
          table[size_t(figure.number)] = &figure;
        else
          plat::logError("Stock figure {} is out of range or listed twice", figure.number);
    return table;
  }();
  return number >= 1 && number <= kCount ? byNumber[size_t(number)] : nullptr;
}
