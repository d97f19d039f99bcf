/*
 * Gathers the editor's shared helpers: plane geometry, text and tint rendering, alpha measurement,
 * screen capture, and traffic with the photo library. The helpers keep no editor state, so calls
 * are mostly independent. GPU images are first shrunk and read back to the CPU, then go through
 * the same alpha scans as CPU images. Saves run as a chain: check the format, encode into a
 * private temporary folder, insert into the library and perhaps an album, delete the folder, then
 * report. Photo results arrive through completions that run later than the call, so whatever a
 * completion needs must be captured by value or kept alive by it.
 */
#include "core/oZUtility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/ExportFileName.h"
#include "core/oZColorFunctions.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontStandIns.h"
#include "platform/graphics/SvgIcon.h"
#include "platform/graphics/TextLayout.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "uikit/oZInfoView.h"

using plat::Point;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::graphics::Image;
namespace photos = plat::photos;

namespace {

Point difference(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}

// The sign tells on which side of u the vector v lies, and 0 means they are parallel. For example
// (1,0) and (0,1) give 1, and swapping them gives -1.
double cross(Point u, Point v) {
  return u.x * v.y - u.y * v.x;
}

bool isFinite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

// ---- Sizes and geometry ----

Size oZUtility::getMaxSizeForMaxDimArbitrarySize(int maxDim, Size size) {
  // Truncated as an int would be, but in double: a huge side must not
  // overflow the conversion.
  const double longer = std::trunc(std::max(size.width, size.height));
  // Because of the truncation, 100.7 x 50 with a maxDim of 100 counts as fitting and is returned
  // unchanged, fraction included.
  if (longer <= maxDim) return size;
  // The longer side becomes exactly maxDim and the other follows the ratio, rounded: 4000 x 3000
  // with a maxDim of 1000 gives 1000 x 750. A square takes the second branch and gets maxDim on
  // both sides.
  if (size.width > size.height) {
    return {static_cast<double>(maxDim), std::round(size.height * maxDim / size.width)};
  }
  return {std::round(size.width * maxDim / size.height), static_cast<double>(maxDim)};
}

// The subtraction is done in double and only the squared sum is narrowed to float, so two close
// points far from the origin keep their small difference.
float oZUtility::distanceOfPointFromPoint(Point p, Point q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

// The result is signed, so callers that want a plain distance must take the absolute value. With a
// at (0,0), b at (10,0) and p at (5,3) it is -30 / 10 = -3. The two line points must differ, since
// their distance is the divisor.
float oZUtility::distanceOfPointFromLinePoint1Point2(Point p, Point a, Point b) {
  float x1 = static_cast<float>(a.x), y1 = static_cast<float>(a.y);
  float x2 = static_cast<float>(b.x), y2 = static_cast<float>(b.y);
  // Puts the ends of horizontal and vertical lines in ascending order, so the sign there does not
  // depend on which end came first. On slanted lines swapping a and b still flips the sign.
  if (y2 == y1 && x2 < x1) std::swap(x1, x2);
  if (x1 == x2 && y2 < y1) std::swap(y1, y2);
  const float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
  const float length = distanceOfPointFromPoint({x1, y1}, {x2, y2});
  return ((y2 - y1) * px - (x2 - x1) * py + x2 * y1 - x1 * y2) / length;
}

// Projects p onto the segment and clamps to its ends. With a at (0,0), b at (10,0) and p at
// (13,4), t is 1.3, so the nearest point is b and the distance is hypot(3, 4) = 5.
double oZUtility::distanceOfPointFromLineSegmentAB(Point p, Point a, Point b) {
  const Point ab = difference(b, a);
  const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
  // A segment of zero length has no direction to project on. The -1 selects a as the nearest point
  // and avoids a division by zero.
  const double t = lengthSquared == 0 ? -1 : ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared;
  Point nearest = a;
  if (t > 1) {
    nearest = b;
  } else if (t >= 0) {
    nearest = {a.x + t * ab.x, a.y + t * ab.y};
  }
  return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// The arguments of atan2 are x then y, so each direction is measured from the positive y axis, not
// the x axis. The difference is not normalised and can lie anywhere from -2π to 2π. From vertex
// (0,0), the points (1,0) and (0,1) give π/2 - 0.
float oZUtility::angleOfVertexFromPointAndPoint(Point vertex, Point p1, Point p2) {
  const float first = std::atan2(static_cast<float>(p1.x - vertex.x), static_cast<float>(p1.y - vertex.y));
  const float second = std::atan2(static_cast<float>(p2.x - vertex.x), static_cast<float>(p2.y - vertex.y));
  return first - second;
}

// Splits a direction into an acute angle from the horizontal, 0 to π/2, and a quadrant: 0 right
// and up, 1 left and up, 2 left and down, 3 right and down. scalePointFromPointWithScale relies on
// this numbering to restore the signs.
float oZUtility::angleOfPointFromPointQuadrant(Point p, Point c, int& quadrant) {
  float dx = static_cast<float>(p.x - c.x);
  // Reversed against dx because y grows downwards here, so a positive dy means p is above c.
  const float dy = static_cast<float>(c.y - p.y);
  // The ranges overlap on the axes and the first match wins, so a point straight above c is
  // quadrant 0 and one straight below is quadrant 2. A NaN coordinate matches none of them and
  // leaves quadrant as the caller set it.
  if (dx >= 0 && dy >= 0) {
    quadrant = 0;
  } else if (dx <= 0 && dy >= 0) {
    quadrant = 1;
  } else if (dx <= 0 && dy <= 0) {
    quadrant = 2;
  } else if (dx >= 0 && dy <= 0) {
    quadrant = 3;
  }
  // Avoids dividing by zero: a point straight above or below gets an angle just short of π/2, and
  // a point equal to c gets 0.
  if (dx == 0) dx = 0.00001f;
  return std::atan(std::fabs(dy / dx));
}

// Turns p about mid by an angle in radians, clockwise on screen when y grows downwards. With mid
// at (0,0), p at (1,0) and an angle of π/2, theta is -π/2 and the result is about (0,1), below the
// centre.
Point oZUtility::rotatePointWithMidPointWithAngle(Point p, Point mid, float angle) {
  const float distance = distanceOfPointFromPoint(p, mid);
  // A point far to the right on the centre's row gives the horizontal.
  const Point farRight{2147483647.0, mid.y};
  const float theta = angleOfVertexFromPointAndPoint(mid, p, farRight) - angle;
  return {mid.x + distance * std::cos(theta), mid.y - distance * std::sin(theta)};
}

// Goes through polar form: with c at (10,10), p at (13,6) and a scale of 2, the distance is 5, the
// quadrant 0 and k is 10, so x is 6, y is 8 and the result is (16,2).
Point oZUtility::scalePointFromPointWithScale(Point p, Point c, float scale) {
  const float distance = distanceOfPointFromPoint(p, c);
  // Stays -1 when a coordinate is NaN and no quadrant matches, which sends the switch to its
  // default and returns p unchanged.
  int quadrant = -1;
  const float angle = angleOfPointFromPointQuadrant(p, c, quadrant);
  const float k = distance * scale;
  const double x = k * std::cos(angle);
  const double y = k * std::sin(angle);
  switch (quadrant) {
    case 0:
      return {c.x + x, c.y - y};
    case 1:
      return {c.x - x, c.y - y};
    case 2:
      return {c.x - x, c.y + y};
    case 3:
      return {c.x + x, c.y + y};
    default:
      return p;
  }
}

// True when the foot of the perpendicular from p lies strictly between a and b and p is within the
// threshold of it. Feet that fall on an end point do not count. The intersection may be null, and
// it is written only when the result is true.
bool oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(Point p, Point a, Point b, float threshold,
                                                                 Point* intersection) {
  // In doubles, and the distance compared squared, so that a point exactly
  // at the threshold from a segment between whole-number points counts.
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  // Written as a negated comparison so that NaN is rejected together with a zero-length segment.
  // The checks below use the same form.
  if (!(lengthSquared > 0)) return false;
  const double px = p.x - a.x;
  const double py = p.y - a.y;
  const double along = (px * dx + py * dy) / lengthSquared;
  if (!(along > 0 && along < 1)) return false;
  // The cross product is the distance times the segment's length, so squaring both sides needs no
  // root. For a at (0,0), b at (10,0), p at (4,3) and a threshold of 3 it is -30, and 900 <= 9 *
  // 100 holds.
  const double cross = px * dy - py * dx;
  const double limit = threshold;
  if (!(cross * cross <= limit * limit * lengthSquared)) return false;
  if (intersection) *intersection = {a.x + along * dx, a.y + along * dy};
  return true;
}

// Walks from a towards b in steps of one unit along the longer axis. The start is included and b
// is left out: (0,0) to (3,1) gives x = 0, 1, 2 with y rising by a third each time.
std::vector<Point> oZUtility::getLineFromPointToPoint(Point a, Point b) {
  const float dx = static_cast<float>(b.x - a.x);
  const float dy = static_cast<float>(b.y - a.y);
  std::vector<Point> points;
  float x = static_cast<float>(a.x);
  float y = static_cast<float>(a.y);
  // Must come before the slope and the step count: equal points would divide zero by zero, and an
  // infinite or NaN span cannot be turned into a count.
  if ((dx == 0 && dy == 0) || !isFinite(a) || !isFinite(b)) return {a};
  // Stepping along the longer axis keeps the slope between -1 and 1, so neighbouring points are
  // never more than one unit apart on either axis. It also keeps the divisor from being zero.
  const bool alongY = std::fabs(dy) > std::fabs(dx);
  const float span = alongY ? dy : dx;
  const float direction = span < 0 ? -1.0f : 1.0f;
  const float slope = alongY ? dx / dy : dy / dx;
  // Bounded by the span too: at large coordinates a float step of 1 can stop
  // changing the value, and the walk must still end.
  const auto maxSteps = static_cast<size_t>(std::ceil(std::fabs(span))) + 1;
  const float end = static_cast<float>(alongY ? b.y : b.x);
  for (size_t step = 0; step < maxSteps; ++step) {
    points.push_back({x, y});
    // References, so the same loop body advances x or y, whichever is the longer axis.
    float& stepped = alongY ? y : x;
    float& other = alongY ? x : y;
    stepped += direction;
    // The slope is per positive unit, so a walk in the negative direction must reverse it as well.
    // From (3,1) to (0,0) the slope is 1/3 and y falls by a third per step.
    other += direction * slope;
    if (direction > 0 ? stepped >= end : stepped <= end) break;
  }
  return points;
}

// The corners are expected row by row, not around the outline: (0,0), (1,0), (0,1), (1,1) is
// convex, while the same square listed around its edge is not. Each test asks whether one
// diagonal, p1 to p4 or p2 to p3, has the other two corners on opposite sides. Three corners in a
// line give a product of 0, which counts as not convex.
bool oZUtility::isPolygonConvexY1X2Y2X3Y3X4Y4(double x1, double y1, double x2, double y2, double x3,
                                              double y3, double x4, double y4) {
  const Point p1{x1, y1}, p2{x2, y2}, p3{x3, y3}, p4{x4, y4};
  const bool firstDiagonalSeparates =
      cross(difference(p2, p1), difference(p4, p1)) * cross(difference(p4, p1), difference(p3, p1)) > 0;
  const bool secondDiagonalSeparates =
      cross(difference(p3, p2), difference(p1, p2)) * cross(difference(p4, p2), difference(p3, p2)) > 0;
  return firstDiagonalSeparates && secondDiagonalSeparates;
}

// ---- Images ----

namespace {

// Extra advance after each character and extra space between lines.
struct TextSpacing {
  double kern = 0;
  double lineGap = 0;
};

plat::graphics::Font textFont(const oZAddTextData& description, int size) {
  return plat::graphics::Font::namedOrSystem(description.fontName, std::max(size, 1));
}

// Measuring and drawing both build their text here, so font, kerning, alignment and line gap agree
// between them. Only the colours and the shadow depend on withColours. A layout attribute added
// for one use must be added for both, or the fitted size will no longer match what is drawn.
plat::graphics::AttributedString labelText(const oZAddTextData& description, int size, TextSpacing spacing,
                                           bool withColours) {
  plat::graphics::TextAttributes attributes;
  attributes.font = textFont(description, size);
  attributes.kern = spacing.kern;
  if (withColours) {
    attributes.foregroundColor = description.textColor;
    if (description.shadowColor)
      attributes.shadow = plat::graphics::TextShadow{description.shadowOffset, 0, *description.shadowColor};
  }
  plat::graphics::AttributedString text(description.text, attributes);
  plat::graphics::ParagraphStyle paragraph;
  paragraph.alignment = description.alignment;
  paragraph.lineBreakMode = plat::graphics::LineBreakMode::Clipping;
  paragraph.lineSpacing = spacing.lineGap;
  text.setParagraphStyle(paragraph);
  return text;
}

Size measureText(const oZAddTextData& description, int size, TextSpacing spacing) {
  return plat::graphics::TextLayout::measure(labelText(description, size, spacing, false));
}

double longerSide(Size size) {
  return std::max(size.width, size.height);
}

// The font size for the text: a coarse then a fine search for the first size
// that reaches maxDim, then down to the largest that stays below it.
std::pair<int, Size> fittingFontSize(const oZAddTextData& description, int maxDim, TextSpacing spacing) {
  // The coarse search tries 1, 11, 21 and so on, and this is the last size it reaches: 1 + 399 *
  // 10.
  constexpr int kLastCoarseSize = 3991;
  constexpr int kSizeWhenNothingReaches = 1000;
  // Raised to at least 1 because the fine search below starts at size - 11, which is -10 when the
  // coarse search stops at once.
  const auto measure = [&](int size) { return measureText(description, std::max(size, 1), spacing); };
  int size = 1;
  while (size <= kLastCoarseSize && longerSide(measure(size)) < maxDim) size += 10;
  if (size > kLastCoarseSize) size = kSizeWhenNothingReaches;
  // Covers the gap the coarse steps jumped over. If the coarse search stopped at 41, sizes 30 to
  // 50 are tried and the first that reaches maxDim is kept, say 34.
  for (int candidate = size - 11; candidate <= size + 9; ++candidate) {
    if (longerSide(measure(candidate)) >= maxDim) {
      size = std::max(candidate, 1);
      break;
    }
  }
  // Goes down from the size that reached maxDim, so 34 is rejected and 33 is returned if it stays
  // below. When nothing reached maxDim, the starting size of 1000 itself can be the answer.
  for (int candidate = size; candidate >= 1; --candidate) {
    const Size measured = measure(candidate);
    // Rounded up before the strict comparison, so a side of 399.2 counts as 400 and does not fit a
    // maxDim of 400.
    if (std::ceil(static_cast<float>(longerSide(measured))) < maxDim) return {candidate, measured};
  }
  // Reached only when not even size 1 stays below maxDim.
  return {size, measure(1)};
}

// Returns an empty image for empty text, a maxDim below 1, text that measures to nothing, or a
// bitmap that cannot be created. Callers have to check for that.
Image drawLabelText(const oZAddTextData& description, int maxDim, TextSpacing spacing) {
  if (description.text.empty() || maxDim < 1) return {};
  const auto [fontSize, measured] = fittingFontSize(description, maxDim, spacing);
  if (measured.width <= 0 || measured.height <= 0) {
    plat::logWarning("Text \"{}\" has no size to draw", description.text);
    return {};
  }
  // The fitted text stays a little short of maxDim, so the label is stretched to reach it exactly:
  // text of 380 x 95 with a maxDim of 400 gives a label of 400 x 100. The font size is not changed
  // to match.
  const Size label = measured.width > measured.height
                         ? Size{static_cast<double>(maxDim), measured.height * maxDim / measured.width}
                         : Size{measured.width * maxDim / measured.height, static_cast<double>(maxDim)};
  auto context = plat::graphics::BitmapContext::create(static_cast<int>(std::ceil(label.width)),
                                                       static_cast<int>(std::ceil(label.height)));
  if (!context) return {};
  if (description.backgroundColor) {
    context->setFillColor(*description.backgroundColor);
    context->fillRect({0, 0, label.width, label.height});
  }
  const auto text = labelText(description, fontSize, spacing, true);
  // A label centres its text vertically.
  const Size textSize = plat::graphics::TextLayout::measure(text);
  // The rectangle spans the whole label width, which leaves the horizontal position to the
  // paragraph alignment.
  plat::graphics::TextLayout::drawInRect(
      text, *context, {0, (label.height - textSize.height) / 2, label.width, textSize.height});
  return context->makeImage();
}

// Counts line breaks plus one, so the result is never 0 and can be divided by. A trailing line
// break counts as one more line.
size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

Image oZUtility::createImageFromTextWithMaxDim(const oZAddTextData& description, int maxDim) {
  return drawLabelText(description, maxDim, {});
}

// Spacing is relative to maxDim, so the same settings look alike at different output sizes. A
// spaceX of 0.5 adds no kerning, smaller values tighten the text, and 1 at a maxDim of 1000 adds
// 1000 * 0.5 / 20 = 25.
Image oZUtility::createImageFromMultilineTextWithMaxDim(const oZAddTextData& description, int maxDim) {
  const double side = maxDim;
  const auto lines = static_cast<double>(lineCount(description.text));
  TextSpacing spacing;
  spacing.kern = static_cast<float>(side * (description.spaceX - 0.5) / 20);
  // Each line's share of the side is scaled by spaceY. With 1000 and 4 lines the share is 250, so
  // a spaceY of 0.3 gives a gap of 25 and 1 gives 112.5. Below 0.1 the gap turns negative and
  // pulls the lines together.
  if (lines > 1) spacing.lineGap = side / lines * ((description.spaceY - 0.3) * 0.5 + 0.1);
  return drawLabelText(description, maxDim, spacing);
}

Image oZUtility::imageWithColor(const Color& color) {
  return Image::withColor(color);
}

// Replaces the hue of each pixel and keeps its saturation, lightness and alpha. The colour
// components are expected from 0 to 1. The result is null when no pixel buffer could be made from
// the image.
std::shared_ptr<oZImage> oZUtility::tintImageWithColorRedGreenBlue(const Image& image, float red, float green,
                                                                   float blue) {
  oZRGBAColor tint;
  oZSetRGBA(tint, static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255),
            255);
  oZHSLColor tintHSL;
  oZRGBToHSL(tint, tintHSL);
  auto tinted = oZImage::createWithImageDirect(image.uprightImage().withScale(1));
  if (!tinted) return nullptr;
  for (int y = 0; y < tinted->height(); ++y) {
    for (int x = 0; x < tinted->width(); ++x) {
      uint8_t* pixel = tinted->getPixelY(x, y);
      oZRGBAColor color;
      oZSetRGBA(color, pixel[0], pixel[1], pixel[2], pixel[3]);
      oZHSLColor hsl;
      oZRGBToHSL(color, hsl);
      hsl.h = tintHSL.h;
      oZHSLToRGB(hsl, color);
      // Copies three bytes only, which leaves the pixel's alpha byte as it was.
      std::copy_n(color.color.begin(), 3, pixel);
    }
  }
  tinted->forceDirty();
  return tinted;
}

namespace {

// Vector artwork at the size it declares, in the main screen's pixels.
std::optional<Image> svgResourceImage(const std::filesystem::path& path) {
  const auto bytes = plat::FileUtils::readFile(path);
  // A size can exist only if the bytes were read, so the single check below covers an unreadable
  // file as well as artwork without a usable size.
  const auto size = bytes ? plat::graphics::SvgIcon::intrinsicSize(*bytes) : std::nullopt;
  if (!size) return std::nullopt;
  return plat::graphics::SvgIcon::render(*bytes, *size, plat::DeviceProfile::current().screenScale);
}

}  // namespace

// Vector artwork wins over a bitmap of the same name. Once an svg is found its result is final: if
// it cannot be rendered, the png is not tried.
std::optional<Image> oZUtility::imageNamed(const std::string& name) {
  if (const auto svg = plat::Bundle::pathForResource(name, "svg")) return svgResourceImage(*svg);
  auto path = plat::Bundle::pathForResource(name, "png");
  // The last attempt looks the name up with an empty extension.
  if (!path) path = plat::Bundle::pathForResource(name, "");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  return source ? source->createUprightImage() : std::nullopt;
}

// A missing resource gives an empty image and a log line instead of a failure, so callers need no
// optional.
Image oZUtility::imageNamedImageWithColor(const std::string& name, const Color& color) {
  const auto image = imageNamed(name);
  if (!image) {
    plat::logWarning("No resource image \"{}\" to tint", name);
    return {};
  }
  // Filling "source in" over the drawn image keeps its alpha and nothing else.
  return image->withScale(1).tintedAsTemplate(color);
}

bool oZUtility::imageHasMask(oZImage& pixels) {
  pixels.checkAlpha();
  return pixels.hasAlpha();
}

// True as soon as one pixel is not fully transparent; partly transparent pixels count too. An
// image without pixels gives false.
bool oZUtility::imageHasOpaque(const oZImage& pixels) {
  const int count = pixels.width() * pixels.height();
  const uint8_t* bytes = pixels.pixelArray();
  for (int i = 0; i < count; ++i) {
    if (bytes[4 * i + 3] != 0) return true;
  }
  return false;
}

// Finds the bounding box of the pixels with non-zero alpha, as fractions of the image. That makes
// the result independent of resolution, so the overload for GPU images can measure a reduced copy.
Rect oZUtility::getCropRectForMaskedImage(const oZImage& pixels) {
  const int width = pixels.width();
  const int height = pixels.height();
  // Starting values that any real pixel replaces. A maxX still at -1 after the scan means that no
  // visible pixel was found.
  int minX = std::numeric_limits<int>::max(), minY = minX;
  int maxX = -1, maxY = -1;
  const uint8_t* bytes = pixels.pixelArray();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (bytes[(static_cast<size_t>(y) * width + x) * 4 + 3] == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  // A fully transparent image is cropped to its whole area, not to nothing.
  if (maxX < 0) {
    minX = 0, maxX = width - 1;
    minY = 0, maxY = height - 1;
  }
  // An axis of one pixel (or none) has no span to divide by: it is covered whole.
  const auto axis = [](int first, int last, int length) -> std::pair<double, double> {
    if (length <= 1) return {0, 1};
    const double divisor = length - 1;
    // Divides by the last index, not the length, so a box touching both edges spans exactly 0 to
    // 1. With a width of 101 and visible columns 25 to 75, the start is 0.25 and the span 0.5. A
    // single visible column has a span of 0.
    return {first / divisor, static_cast<float>(last - first) / divisor};
  };
  const auto [x, w] = axis(minX, maxX, width);
  const auto [y, h] = axis(minY, maxY, height);
  return {x, y, w, h};
}

namespace {

// The GPU image copied (scaled) into a new one that is small enough to read
// back; an empty CPU image when there are no pixels.
oZImage readBackForMeasuring(const std::shared_ptr<KPMetalImage>& image) {
  if (!image || !image->texture()) return {};
  const Size size = image->size();
  if (size.width < 1 || size.height < 1) return {};
  // Bounds the cost of the read-back and of the scan that follows, whatever the size of the
  // original.
  const Size fitted = oZUtility::getMaxSizeForMaxDimArbitrarySize(oZUtility::kAlphaMeasurementMaxDim, size);
  const auto copy = KPMetalImage::createWithSize(fitted);
  // The pixels are read on the next line, so the copy has to be complete before this call returns.
  copy->copyImageWaitUntilCompleted(image, true);
  const auto pixels = copy->getPixelRepresentation();
  if (!pixels) {
    plat::logError("Unexpected error : a GPU image could not be read back for measuring");
    return {};
  }
  return std::move(*pixels);
}

}  // namespace

bool oZUtility::imageHasMask(const std::shared_ptr<KPMetalImage>& image) {
  oZImage pixels = readBackForMeasuring(image);
  return imageHasMask(pixels);
}

// With no image or no texture the scan gets an empty image and the answer is false. The crop
// rectangle below is the full 0 to 1 area in that case.
bool oZUtility::imageHasOpaque(const std::shared_ptr<KPMetalImage>& image) {
  return imageHasOpaque(readBackForMeasuring(image));
}

Rect oZUtility::getCropRectForMaskedImage(const std::shared_ptr<KPMetalImage>& image) {
  return getCropRectForMaskedImage(readBackForMeasuring(image));
}

// ---- Screen captures ----

namespace {

// Takes a size in points and rounds the pixel size up, so a fractional edge is not cut off.
// Returns null when either side comes to less than one pixel; the callers log that and return an
// empty image.
std::unique_ptr<plat::graphics::BitmapContext> captureContext(Size points, double scale,
                                                              plat::graphics::BitmapKind kind) {
  const int width = static_cast<int>(std::ceil(points.width * scale));
  const int height = static_cast<int>(std::ceil(points.height * scale));
  if (width < 1 || height < 1) return nullptr;
  return plat::graphics::BitmapContext::create(width, height, {kind, plat::graphics::Origin::TopLeft, scale});
}

Image captureView(const plat::ui::View& view, double scale, plat::graphics::BitmapKind kind) {
  const Size size = view.bounds().size;
  auto context = captureContext(size, scale, kind);
  if (!context) {
    plat::logWarning("Nothing to capture: the view is {} x {}", size.width, size.height);
    return {};
  }
  view.drawHierarchyInRect(*context, {0, 0, size.width, size.height});
  return context->makeImage();
}

std::shared_ptr<plat::ui::Window> keyWindowToCapture() {
  auto window = plat::ui::Application::shared().keyWindow();
  if (!window) plat::logWarning("No key window to capture");
  return window;
}

}  // namespace

// Tries the link in the app first and falls back to the web. A link without a scheme is dropped
// without a message.
void oZUtility::openYouTubeURL(const std::string& link) {
  if (!plat::ui::LinkOpener::schemeOfURL(link)) return;
  auto& opener = plat::ui::LinkOpener::shared();
  std::string inApp = link;
  for (size_t at = inApp.find("https"); at != std::string::npos; at = inApp.find("https", at + 7))
    inApp.replace(at, 5, "youtube");
  if (opener.canOpenURL(inApp) && opener.openURL(inApp)) return;
  openWebLink(link);
}

// Shows the user a message when the link cannot be opened, so callers need not report the failure
// again.
bool oZUtility::openWebLink(const std::string& link) {
  if (plat::ui::LinkOpener::shared().openURL(link)) return true;
  oZInfoView::showMessage(L(kNeedsNetworkMessage));
  return false;
}

// Only asks whether something handles the scheme; nothing is opened.
bool oZUtility::isVorandelVInstalled() {
  return plat::ui::LinkOpener::shared().canOpenURL("vorandelv://app");
}

std::shared_ptr<plat::ui::ViewController> oZUtility::topMostController() {
  return plat::ui::ViewController::topMostController();
}

Image oZUtility::getDefaultButtonImage() {
  // Built on the first call and kept for the life of the process. A missing resource is remembered
  // as well: later calls return the same empty image and do not log again.
  static const Image image = [] {
    const auto resource = imageNamed("buttonUp");
    if (!resource) plat::logWarning("No resource image \"buttonUp\"");
    return resource.value_or(Image()).resizableWithCapInsets({2, 2, 2, 2});
  }();
  return image;
}

// The highlight colour is read from the settings at the time of the call, so a button has to be
// themed again after the colour scheme changes.
void oZUtility::applyThemeToButton(plat::ui::Button& button) {
  button.setBackgroundColor(Color{1, 1, 1, 0.1});
  button.setImageContentMode(plat::ui::ContentMode::ScaleAspectFit);
  // The corner radius depends on the current bounds, so the button needs its final size before
  // this call. A shorter side of 45 gives a radius of 5; from 90 upwards it stays at 10.
  const plat::Size size = button.bounds().size;
  button.setCornerRadius(std::min(std::min(size.width, size.height) / 9, 10.0));
  button.setBorderColor(Color{1, 1, 1, 0.2});
  button.setBorderWidth(1);
  const Color highlight = oZSettings::getSettings().getSchemeColorButtonHighlight();
  // The current image as a template in the tint the button gets below.
  if (const auto image = button.currentImage())
    button.setImageForState(image->tintedAsTemplate(highlight), plat::ui::ControlStateHighlighted);
  button.setTitleColorForState(highlight, plat::ui::ControlStateHighlighted);
  button.setTintColor(highlight);
}

// Draws the whole key window without an alpha channel. captureScreen2 draws only the topmost
// controller's view and keeps alpha.
Image oZUtility::captureScreen() {
  const auto window = keyWindowToCapture();
  if (!window) return {};
  return captureView(*window, window->screen().scale(), plat::graphics::BitmapKind::NoAlphaSkipLast);
}

Image oZUtility::captureScreen2() {
  const auto window = keyWindowToCapture();
  if (!window) return {};
  const auto controller = topMostController();
  if (!controller) {
    plat::logWarning("No view controller to capture");
    return {};
  }
  return captureView(*controller->view(), window->screen().scale(),
                     plat::graphics::BitmapKind::PremultipliedLast);
}

// The rectangle is in the coordinates of the topmost controller's view, in points; the image has
// that size times the screen scale.
Image oZUtility::captureScreen2Rect(const plat::Rect& rect) {
  const auto window = keyWindowToCapture();
  if (!window) return {};
  const auto controller = topMostController();
  if (!controller) {
    plat::logWarning("No view controller to capture");
    return {};
  }
  const double scale = window->screen().scale();
  auto context = captureContext(rect.size, scale, plat::graphics::BitmapKind::PremultipliedLast);
  if (!context) {
    plat::logWarning("Nothing to capture: the region is {} x {}", rect.size.width, rect.size.height);
    return {};
  }
  const Image part = controller->view()->snapshotOfRect(rect, scale);
  // If the snapshot is empty nothing is drawn, but the image still comes back at the requested
  // size.
  if (!part.isEmpty()) context->drawImage(part, {0, 0, rect.size.width, rect.size.height});
  return context->makeImage();
}

// ---- Process ----

std::string oZUtility::getUUID() {
  return plat::UUID::random().uuidString();
}

// The stand-in table of the graphics layer is keyed by these names, so the
// list lives there once.
const std::vector<std::string>& oZUtility::getCustomFonts() {
  return plat::graphics::customFontNames();
}

int oZUtility::CGImagePropertyOrientationForUIImageOrientation(int orientation) {
  static constexpr std::array<int, 7> kExifForOrientation = {3, 8, 6, 2, 4, 5, 7};
  // The table starts at orientation 1, hence the index minus one: 3 reads entry 2 and gives 6.
  // Upright, 0, and values out of range give 1, which is upright in EXIF.
  if (orientation < 1 || orientation > 7) return 1;
  return kExifForOrientation[static_cast<size_t>(orientation - 1)];
}

// ---- Photo library ----

namespace {

// A manager over the current shared library that answers on a global queue.
// The handler keeps it alive until the answer has come.
std::shared_ptr<photos::ImageManager> newImageManager() {
  return std::make_shared<photos::ImageManager>(
      photos::PhotoLibrary::shared(), plat::DispatchQueue::global(plat::DispatchQoS::UserInitiated));
}

// Each field is limited on its own, so an x of -0.1 with a width of 0.5 becomes 0 with the width
// still 0.5.
Rect clampedCropRect(Rect crop) {
  crop.origin.x = std::max(crop.origin.x, 0.0);
  crop.origin.y = std::max(crop.origin.y, 0.0);
  crop.size.width = std::min(crop.size.width, 1.0);
  crop.size.height = std::min(crop.size.height, 1.0);
  return crop;
}

// The order matters: reduce and turn upright, then crop, then enlarge if the result is too small.
// Cropping works on the reduced image, and only the final size is compared with the minimum.
std::optional<Image> layerImageFromData(const std::vector<uint8_t>& data, const Rect& crop) {
  std::optional<Image> image;
  {
    // The inner scope frees the source and the full-size decoded image before the crop and any
    // enlargement allocate more memory.
    const auto source = plat::imageio::ImageSource::createWithData(data);
    const auto decoded = source ? source->createImage() : std::nullopt;
    if (!decoded) return std::nullopt;
    const Size size = decoded->size();
    // The image's own longer side is one of the limits, so this step never enlarges. A 4000 x 3000
    // photo with an import resolution of 2048 and a GPU limit of 4096 is reduced to 2048.
    const int limit =
        std::min({oZCommon::getMaxSupportedGPUDim(), oZSettings::getSettings().getImportResolution(),
                  static_cast<int>(std::max(size.width, size.height))});
    image = oZImage::scaleAndRotateImageToMaxSize(*decoded, limit);
  }
  if (image && crop != Rect(0, 0, 1, 1)) {
    image = oZImage::getCroppedImageFromOrientationWithCropRect(*image, image->orientation(), crop);
  }
  if (!image) return std::nullopt;
  const Size size = image->size();
  if (std::max(size.width, size.height) < oZUtility::kMinimumLoadedSide) {
    image = oZImage::scaleAndRotateImageToMinSize(*image, oZUtility::kMinimumLoadedSide);
  }
  return image;
}

// Holds views, not copies, so both members must refer to text that outlives the save, such as
// literals.
struct SaveType {
  std::string_view extension;
  std::string_view type;
};

std::optional<SaveType> saveTypeForFormat(int format) {
  switch (format) {
    case oZUtility::kSaveFormatJPEG:
      return SaveType{"jpg", plat::imageio::kTypeJpeg};
    case oZUtility::kSaveFormatPNG:
      return SaveType{"png", plat::imageio::kTypePng};
    case oZUtility::kSaveFormatHEIC:
      return SaveType{"HEIC", plat::imageio::kTypeHeic};
    default:
      return std::nullopt;
  }
}

// Writes the data again as `type`; the metadata goes with JPEG and HEIC only.
bool writeTemporaryImage(const std::vector<uint8_t>& data, const SaveType& saveType,
                         const plat::Value& metadata, const std::filesystem::path& path) {
  const auto source = plat::imageio::ImageSource::createWithData(data);
  auto destination = plat::imageio::ImageDestination::create(saveType.type);
  if (!source || !destination) return false;
  const bool withMetadata = saveType.type != plat::imageio::kTypePng;
  if (!destination->addImageFromSource(*source, withMetadata ? metadata : plat::Value())) return false;
  return destination->finalizeToFile(path);
}

// Reports an early failure from a global queue, never from inside the save call itself. Callers
// therefore see the same asynchronous behaviour as with a real save and can hold a lock or finish
// their setup first.
void failLater(oZUtility::SaveCompletion completion, std::string error) {
  plat::logError("Unexpected error : {}", error);
  plat::DispatchQueue::global().async([completion = std::move(completion), error = std::move(error)] {
    if (completion) completion(false, error);
  });
}

}  // namespace

void oZUtility::isImageInCloudAsyncCompletion(const AssetPtr& asset, std::function<void(bool)> completion) {
  photos::ImageRequestOptions options;
  options.deliveryMode = photos::ImageRequestDeliveryMode::FastFormat;
  // With the network off only local data can arrive, so missing data is taken to mean that the
  // image is in the cloud.
  options.networkAccessAllowed = false;
  auto manager = newImageManager();
  manager->requestImageDataForAsset(
      asset, options,
      [manager, completion = std::move(completion)](std::optional<std::vector<uint8_t>> data,
                                                    const std::string&, int, const plat::Value&) {
        if (completion) completion(!data.has_value());
      });
}

// May download the photo, so the answer can take a while. The completion runs on a global queue,
// not the main one, and gets no image if delivery, decoding or cropping fails.
void oZUtility::loadImageFromAssetAsyncCropRectCompletion(
    const AssetPtr& asset, Rect cropRect, std::function<void(std::optional<Image>)> completion) {
  const Rect crop = clampedCropRect(cropRect);
  photos::ImageRequestOptions options;
  options.deliveryMode = photos::ImageRequestDeliveryMode::HighQualityFormat;
  options.networkAccessAllowed = true;
  auto manager = newImageManager();
  manager->requestImageDataForAsset(
      asset, options,
      [manager, crop, completion = std::move(completion)](std::optional<std::vector<uint8_t>> data,
                                                          const std::string&, int, const plat::Value&) {
        std::optional<Image> image = data ? layerImageFromData(*data, crop) : std::nullopt;
        if (!image) plat::logWarning("A library photo could not be delivered or decoded");
        if (completion) completion(std::move(image));
      });
}

namespace {

// Copied: the caller keeps using the file. Finished: nothing writes the file
// again, so the library may link it in instead of copying its bytes.
enum class FileUse { Copied, Finished };

// Creates the library asset and, if an album is given, adds it there within the same change
// request. A null album means the library only.
void insertIntoCollection(const std::filesystem::path& file, const oZUtility::AlbumPtr& album, FileUse use,
                          oZUtility::SaveCompletion completion) {
  // The identifier is taken now and captured as text, so the change block does not hold on to the
  // album. An empty string stands for no album.
  const std::string collection = album ? album->localIdentifier() : std::string();
  photos::PhotoLibrary::shared()->performChanges(
      [file, collection, use](photos::ChangeRequest& request) {
        const std::string asset = use == FileUse::Finished
                                      ? request.creationRequestForAssetFromFinishedFile(file)
                                      : request.creationRequestForAssetFromImageAtFileURL(file);
        if (!collection.empty()) request.addAssetsToCollection(collection, {asset});
      },
      [completion = std::move(completion)](bool success, const std::string& error) {
        if (!error.empty()) plat::logError("Error inserting image into asset collection: {}", error);
        if (completion) completion(success, error);
      });
}

// Uses the album with this title, or creates it first. Creation is a change request of its own,
// because the album can be looked up only after that change has completed.
void insertIntoAlbum(const std::filesystem::path& file, const std::string& albumName, FileUse use,
                     oZUtility::SaveCompletion completion) {
  if (oZUtility::AlbumPtr album = oZUtility::fetchAssetCollectionWithAlbumName(albumName)) {
    return insertIntoCollection(file, album, use, std::move(completion));
  }
  photos::PhotoLibrary::shared()->performChanges(
      [albumName](photos::ChangeRequest& request) {
        request.creationRequestForAssetCollectionWithTitle(albumName);
      },
      [file, albumName, use, completion = std::move(completion)](bool success, const std::string& error) {
        if (!error.empty()) plat::logError("Error inserting image into album: {}", error);
        if (!success) {
          if (completion) completion(false, error);
          return;
        }
        // Looked up again by title, now that the album exists. If it is still not found, the image
        // goes into the library without an album.
        insertIntoCollection(file, oZUtility::fetchAssetCollectionWithAlbumName(albumName), use, completion);
      });
}

// Named as the library copy will be; in a folder of its own, so that two
// saves within one second do not meet.
std::filesystem::path temporarySaveFile(const SaveType& saveType) {
  const std::filesystem::path folder = oZCommon::getTmpPathForFile("Save-" + oZUtility::getUUID());
  plat::FileUtils::createDirectories(folder);
  return folder / ExportFileName::at(plat::Date::now(), saveType.extension);
}

void removeTemporarySaveFile(const std::filesystem::path& file) {
  // The file goes first, so the folder is empty when its turn comes.
  plat::FileUtils::remove(file);
  plat::FileUtils::remove(file.parent_path());
}

// Adds the written file to the library (and the album), then deletes it.
void insertTemporaryFile(const std::filesystem::path& file, const std::optional<std::string>& albumName,
                         oZUtility::SaveCompletion completion) {
  // Wraps the caller's completion so that the file is deleted after success and failure alike, but
  // not before the library is done with it. By the time the caller is told, the file is gone.
  oZUtility::SaveCompletion removeThenReport = [file, completion = std::move(completion)](
                                                   bool success, const std::string& error) {
    removeTemporarySaveFile(file);
    if (completion) completion(success, error);
  };
  if (albumName) {
    insertIntoAlbum(file, *albumName, FileUse::Finished, std::move(removeThenReport));
  } else {
    insertIntoCollection(file, nullptr, FileUse::Finished, std::move(removeThenReport));
  }
}

}  // namespace

// Saves data that is already encoded, writing it again in the requested format. Every outcome
// reaches the completion, and albumName without a value saves to the library only.
void oZUtility::saveImageDataFormatWithMetadataAlbumNameCompletionHandler(
    std::vector<uint8_t> data, int format, const plat::Value& metadata,
    const std::optional<std::string>& albumName, SaveCompletion completion) {
  const auto saveType = saveTypeForFormat(format);
  if (!saveType) return failLater(std::move(completion), "unknown image format " + std::to_string(format));
  const std::filesystem::path file = temporarySaveFile(*saveType);
  if (!writeTemporaryImage(data, *saveType, metadata, file)) {
    // The folder was already created and insertTemporaryFile is not reached, so the clean-up has
    // to happen here.
    removeTemporarySaveFile(file);
    return failLater(std::move(completion), "the image to save cannot be encoded");
  }
  insertTemporaryFile(file, albumName, std::move(completion));
}

// Differs from the data variant in encoding a decoded image with a given quality.
void oZUtility::saveImageFormatQualityWithMetadataAlbumNameCompletionHandler(
    std::shared_ptr<const plat::graphics::Image> image, int format, double quality,
    const plat::Value& metadata, const std::optional<std::string>& albumName, SaveCompletion completion) {
  const auto saveType = saveTypeForFormat(format);
  if (!saveType) return failLater(std::move(completion), "unknown image format " + std::to_string(format));
  // Created before the temporary folder, so a type that cannot be written leaves nothing to
  // delete.
  auto destination = plat::imageio::ImageDestination::create(saveType->type, quality);
  if (!destination)
    return failLater(std::move(completion), "this machine cannot write " + std::string(saveType->type));
  destination->addImage(std::move(image),
                        saveType->type != plat::imageio::kTypePng ? metadata : plat::Value());
  const std::filesystem::path file = temporarySaveFile(*saveType);
  if (!destination->finalizeToFile(file)) {
    removeTemporarySaveFile(file);
    return failLater(std::move(completion), "the image to save cannot be encoded");
  }
  insertTemporaryFile(file, albumName, std::move(completion));
}

void oZUtility::insertURLIntoAlbumNamedCompletionHandler(const std::filesystem::path& file,
                                                         const std::string& albumName,
                                                         SaveCompletion completion) {
  // The file belongs to the caller: it is marked Copied and is not deleted afterwards, unlike the
  // temporary files of the save methods.
  insertIntoAlbum(file, albumName, FileUse::Copied, std::move(completion));
}

void oZUtility::insertURLIntoAssetCollectionCompletionHandler(const std::filesystem::path& file,
                                                              const AlbumPtr& album,
                                                              SaveCompletion completion) {
  insertIntoCollection(file, album, FileUse::Copied, std::move(completion));
}

// Returns the first regular album with this title, or null when there is none. insertIntoAlbum
// depends on that null to decide whether to create the album.
oZUtility::AlbumPtr oZUtility::fetchAssetCollectionWithAlbumName(const std::string& albumName) {
  photos::FetchOptions byTitle;
  byTitle.title = albumName;
  return photos::PhotoLibrary::shared()
      ->fetchAssetCollections(photos::AssetCollectionType::Album,
                              photos::AssetCollectionSubtype::AlbumRegular, byTitle)
      .firstObject();
}
