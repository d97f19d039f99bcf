// Drawing one text on a layer buffer or on the text tool's view.

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include <fmt/format.h>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/GlyphLine.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLines.h"
#include "text/KPCurvedTextPainter.h"
#include "text/KPTextData.h"

using plat::graphics::Color;
using plat::graphics::Font;
using plat::graphics::GlyphLine;
using plat::graphics::GraphicsContext;
using plat::graphics::Image;
using plat::graphics::TextPaint;

namespace {

// Both margins are in the units of the layout box, so they shrink or grow with the text. The first
// is added once to the width and once to the height; the second insets a line from the left or
// right edge.
constexpr double kBoxMargin = 40;
constexpr double kLineMargin = 30;
// Shadow offset and blur are fractions of the target's diagonal divided by these, which keeps the
// shadow in proportion at each resolution.
constexpr double kShadowOffsetUnits = 40;
constexpr double kShadowBlurUnits = 100;

// One painter serves all curved lines, so settings left by an earlier text persist;
// drawCurvedLine() sets the distance factor again before each drawing.
KPCurvedTextPainter& sharedPainter() {
  static KPCurvedTextPainter painter;
  return painter;
}

// Has no lock of its own and relies on the rule that drawing stays on the main thread.
std::map<std::string, Image>& tileCache() {
  static std::map<std::string, Image> cache;
  return cache;
}

// Where a text goes: the box it is fitted into, its centre and the
// diagonal that its shadow is measured in.
struct Target {
  // Already multiplied by the text's scale, but not yet by the placement's, which layOut()
  // applies.
  plat::Size maxSize;
  plat::Point center;
  double diagonal = 0;
};

// The text stores its centre and scale as fractions of the layer. On a 2000 x 1000 bitmap, a scale
// of 0.5 gives a box of 1000 x 500, a centre of (0.5, 0.5) becomes (1000, 500), and the diagonal
// is about 2236.
std::optional<Target> bufferTarget(const KPTextData& text, GraphicsContext& context) {
  const auto* bitmap = dynamic_cast<const plat::graphics::BitmapContext*>(&context);
  if (!bitmap) {
    plat::logError("A text is drawn on a buffer that is no bitmap; it stays undrawn");
    return std::nullopt;
  }
  const double width = bitmap->width();
  const double height = bitmap->height();
  return Target{{text.scale() * width, text.scale() * height},
                {text.center().x * width, text.center().y * height},
                std::hypot(width, height)};
}

// The screen counterpart of bufferTarget(): the view interface converts the layer's points, and
// the box comes from the image rectangle and the zoom.
std::optional<Target> screenTarget(const KPTextData& text) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto origin = ui ? ui->convertCurrentLayerPointToViewPoint({0, 0}) : std::nullopt;
  const auto corner = ui ? ui->convertCurrentLayerPointToViewPoint({1, 1}) : std::nullopt;
  const auto center = ui ? ui->convertCurrentLayerPointToViewPoint(text.center()) : std::nullopt;
  // A missing interface leaves these empty, so this test also guards the uses of ui below.
  if (!origin || !corner || !center) return std::nullopt;
  const plat::Rect rect = ui->getImageRect();
  const double zoom = ui->zoomInfo().zoomScale;
  return Target{{rect.size.width * text.scale() * zoom, rect.size.height * text.scale() * zoom},
                *center,
                std::hypot(corner->x - origin->x, corner->y - origin->y)};
}

// The shadow's offset in the context's base space: on a buffer the base
// space grows upwards, on screen it follows the placement's turn.
plat::Size shadowOffsetOnContext(const KPTextData& text, double diagonal, float angle, bool onBuffer) {
  // An offset of 0.5 is neutral. With a diagonal of 1000, the default 0.57 gives 1000 * 0.07 / 40
  // = 1.75 units.
  const double dx = diagonal * (text.shadowOffset().width - 0.5) / kShadowOffsetUnits;
  const double dy = diagonal * (text.shadowOffset().height - 0.5) / kShadowOffsetUnits;
  if (onBuffer) return {dx, -dy};
  // Turns the offset by the placement's angle only. The text's own angle is not involved, so
  // turning a text does not swing its shadow around.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {dx * c - dy * s, dy * c + dx * s};
}

// Texts name the program's own fonts, which fontconfig learns of here.
void addResourceFontsOnce() {
  // The flag is used up even when adding the fonts fails, so the error is logged once and there is
  // no second try.
  static std::once_flag once;
  std::call_once(once, [] {
    if (!plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory()))
      plat::logError("The program's fonts cannot be added; texts fall back to the system's");
  });
}

Font fontForSize(const KPTextData& text, double size) {
  return text.getFontForSize(size);
}

// The fill of a text: its colour, or its tile.
TextPaint fillPaint(const KPTextData& text, bool onBuffer) {
  TextPaint paint;
  paint.fillColor = text.textColor();
  // The colour set above stays in the paint in either case, and so remains available when no tile
  // image is found.
  if (text.textTextureIndex() < 0) return paint;
  // Zero asks for the tile at its own size, which is what a buffer gets.
  float scale = 0;
  if (!onBuffer) {
    const auto ui = KPDataUIInterface::getDataUIInterface();
    const auto layer = oZAppData::getAppData()->getCurrentLayer();
    // On screen the tile must shrink with the layer: a screen 400 wide at zoom 2 showing a layer
    // 2000 wide gives 0.4. Without a layer image the width is 0, and the scale stays 0 to avoid
    // the division.
    const double layerWidth = layer && layer->image() ? layer->image()->size().width : 0.0;
    if (ui && layerWidth > 0)
      scale = static_cast<float>(oZCommon::getScreenSize().width * ui->zoomInfo().zoomScale / layerWidth);
  }
  paint.fillPattern = KPTextData::getColorForTextureIndexScale(text.textTextureIndex(), scale);
  return paint;
}

// Ink bounds, y upwards (y is the lowest ink, negative below the baseline).
plat::Rect inkBounds(const GlyphLine& line) {
  return line.imageBoundsYUp();
}

// A text's box from its lines' ink bounds, with the line gap of its spacing
// in a layout box of the given height.
plat::Size textSizeOfInk(const std::vector<plat::Rect>& inks, double spaceY, double maxHeight) {
  const double n = static_cast<double>(inks.size());
  // Two lines in a height of 3000 with spaceY 0.3 get 1500 * 0.1 = 150. At spaceY 0.1 the bracket
  // comes to zero apart from rounding, which is why layOut() passes 0.1 to measure without line
  // spacing. Testing the count first also avoids dividing by zero for an empty list.
  const double gap = inks.size() <= 1 ? 0 : (maxHeight / n) * ((spaceY - 0.3) * 0.5 + 0.1);
  double width = 0;
  double height = 0;
  for (const plat::Rect& bounds : inks) {
    width = std::max(width, bounds.size.width);
    height += bounds.size.height;
    // The depth below the baseline is added to the ink height: ink from -60 with height 280 counts
    // 340. The sums in layOut() add the depth in the same way.
    if (bounds.origin.y < 0) height -= bounds.origin.y;
  }
  // The maximum keeps the gap count from going negative for an empty list, whose box is just the
  // margin, 40 x 40.
  return {width + kBoxMargin, gap * std::max(0.0, n - 1) + kBoxMargin + height};
}

std::vector<plat::Rect> inkOfLines(const Font& font, const std::vector<std::string>& texts, double kern) {
  std::vector<plat::Rect> inks;
  for (const auto& text : texts) inks.push_back(inkBounds(GlyphLine::shape(font, text, kern)));
  return inks;
}

// The box a curved text takes, from its straight box.
plat::Size curvedSizeOfStraight(const KPTextData& text, plat::Size straight) {
  if (!text.isCurvedText()) return straight;
  const double w = straight.width;
  const double h = straight.height;
  // The straight width becomes the arc's length, so theta is half the angle the text spans.
  const double radius = KPTextData::radiusForCurvatureAndTextWidth(text.curvature(), w);
  const double theta = w / radius / 2;
  const double outer = h / (text.curvature() >= 0 ? 5.0 : 1.4) + radius;
  constexpr double kQuarter = std::numbers::pi / 2;
  // Past a quarter turn on each side the arc has reached its widest point, so the width is the
  // full diameter. At curvature 1 theta is pi and the height is the diameter too: a straight box
  // of 1000 x 200 has a radius of about 159, an outer radius of about 199 and a curved box of
  // about 398 x 398.
  if (theta > kQuarter) return {2 * outer, outer + outer * std::sin(static_cast<float>(theta - kQuarter))};
  const double sine = std::sin(static_cast<float>(theta));
  const double cosine = std::cos(static_cast<float>(theta));
  return {2 * outer * sine, h * cosine + outer - outer * cosine};
}

// A spaceX of 0.5 means no extra kerning; 0.6 in a box of 3000 gives 3000 * 0.1 / 20 = 15, and
// values below 0.5 pull the letters together.
double layoutKern(double spaceX, double boxSide) {
  return static_cast<float>(boxSide * (spaceX - 0.5) / 20);
}

// Measurements are in layout units at the 300-point font; the context is scaled by k around the
// target's centre before they are drawn.
struct Layout {
  std::vector<GlyphLine> lines;
  // Holds one entry per line, in the same order as lines.
  std::vector<plat::Rect> bounds;
  plat::Size box;  // unscaled: (w1, h1)
  plat::Size curvedBox;
  double k = 0;
  // Reference height of the first line, already placed around the target's centre; each further
  // line lies lineStep below the one before.
  double top = 0;
  double lineStep = 0;
};

// Steps 5 to 12 of the drawing: the lines, the fit scale and the top.
std::optional<Layout> layOut(const KPTextData& s, const Target& target, const oZBlendInfo& placement) {
  // The lines come from the adjusted copy, so a curved text arrives here as a single line.
  const auto texts = s.getLines();
  // An empty text has no line to fit.
  if (texts.empty()) return std::nullopt;
  const double n = static_cast<double>(texts.size());
  constexpr double kSide = KPTextData::kLayoutBoxSide;
  // Each line is shaped once: the box, the box without spacing and the
  // drawing all use the same glyphs where their kerns agree.
  const Font font = fontForSize(s, KPTextData::kLayoutFontSize);
  const double kern = layoutKern(s.spaceX(), kSide);
  Layout layout;
  for (const auto& text : texts) {
    layout.lines.push_back(GlyphLine::shape(font, text, kern));
    layout.lines.back().keepOutlines();
    layout.bounds.push_back(inkBounds(layout.lines.back()));
  }
  layout.box = textSizeOfInk(layout.bounds, s.spaceY(), kSide);
  layout.curvedBox = curvedSizeOfStraight(s, layout.box);
  // The same text without letter or line spacing.
  const plat::Size unspaced =
      textSizeOfInk(kern == 0 ? layout.bounds : inkOfLines(font, texts, 0), 0.1, kSide);
  // The height that line spacing adds, shared among the lines. For two lines with a gap of 150
  // this is 75.
  const double extra = (layout.box.height - unspaced.height) / n;
  // The spaced width cancels out, leaving the target width over the unspaced width. A target of
  // 1000 and an unspaced width of 2000 give 0.5 whatever the spacing, so wider spacing makes the
  // text longer instead of its letters smaller.
  const double fitWidth =
      target.maxSize.width * (layout.box.width / unspaced.width) * placement.scale.width / layout.box.width;
  const double fitHeight = target.maxSize.height * (layout.box.height / unspaced.height) *
                           placement.scale.height / layout.box.height;
  // The smaller factor lets the unspaced text fit in both directions without distortion.
  layout.k = std::min(fitWidth, fitHeight);
  // A text of scale 0 would need an infinite inverse below.
  if (!(layout.k > 0) || !std::isfinite(layout.k)) return std::nullopt;

  double sumY = 0;
  double sumH = 0;
  for (const plat::Rect& bounds : layout.bounds) {
    // The origin is negative below the baseline, so subtracting it adds up the depths.
    sumY -= bounds.origin.y;
    sumH += bounds.size.height;
  }
  layout.lineStep = extra + sumH / n;
  // Goes up by half the total height, then down by half of one average line. For a single line the
  // two cancel and top is the target's centre. For two lines with ink 280 high from -60 and an
  // extra of 75, top lies 415 - 207.5 = 207.5 above the centre and the step is 355.
  layout.top = target.center.y - (sumH + sumY + extra * n) / 2 + (sumY / n + layout.lineStep) / 2;
  return layout;
}

// Gives the pen position measured from the box's left edge. Subtracting the ink's own origin makes
// the visible ink, not the pen, meet the margin: left-aligned ink that begins at 5 starts the pen
// at 30 - 5 = 25.
double lineStart(const KPTextData& s, double boxWidth, const plat::Rect& bounds) {
  double x0 = 0;
  if (s.alignment() == 1)
    x0 = (boxWidth - bounds.size.width) / 2;
  else if (s.alignment() == 0)
    x0 = kLineMargin;
  else
    x0 = boxWidth - bounds.size.width - kLineMargin;
  return x0 - bounds.origin.x;
}

void drawCurvedLine(const KPTextData& s, const Layout& layout, const Target& target, double x0,
                    const TextPaint& paint, GraphicsContext& context) {
  const double boxWidth = layout.box.width;
  // Half the height the bend adds to the box; the sign follows the direction of the bend.
  const double lift = (layout.curvedBox.height - layout.box.height) / 2 * (s.curvature() < 0 ? -1 : 1);
  const double radius = KPTextData::radiusForCurvatureAndTextWidth(s.curvature(), boxWidth);
  // There is a first line because layOut() refuses a text without lines.
  const auto text = s.getLines().front();
  const KPCurvedTextPainter::Line line{text, fontForSize(s, KPTextData::kLayoutFontSize),
                                       layoutKern(s.spaceX(), KPTextData::kLayoutBoxSide), paint};
  auto& painter = sharedPainter();
  const double runWidth = painter.getTextSize(line).width;
  // The share of the box left free before a centred run: a run of 1000 in a box of 1040 gives
  // about 0.019.
  const double start = (boxWidth - runWidth) / boxWidth * 0.5;
  const plat::Rect& r = layout.bounds.front();
  const double baseX = target.center.x + x0;
  const double baseY = (r.origin.y + r.size.height) / 2 + layout.top + lift;
  const bool lifted = s.curvature() > 0;
  // Turns distances along the line into fractions of the box width, the unit both functions below
  // expect, with 0.5 at the top or bottom of the arc.
  painter.setDistanceToTFactor(1 / boxWidth);
  painter.drawTextOnContextLocationBlockAngleBlock(
      line, context,
      [&](float p) {
        // Arc length over radius gives the angle from the middle. With a width of 1000, a radius
        // of 159.15 and p at 0.75, this is 250 / 159.15, about 1.57 or a quarter turn, so the
        // glyph lies one radius sideways and one radius off the middle's height.
        const float phi = static_cast<float>(std::fabs(0.5 - p) * boxWidth / radius);
        const double x = p > 0.5f ? baseX + radius * std::sin(phi) : baseX - radius * std::sin(phi);
        const double drop = radius - radius * std::cos(phi);
        // A positive curvature moves the ends towards smaller y than the middle, a negative one
        // towards larger y.
        return plat::Point{x, lifted ? baseY - drop : baseY + drop};
      },
      [&](float p) {
        // The glyph is upright where start + p is 0.5 and turns the opposite way on the other
        // side. The sign must match the direction of the bend chosen above, or the letters would
        // lean against the arc.
        const double a = (0.5 - static_cast<float>(start + p)) * boxWidth / radius;
        return lifted ? a : -a;
      });
}

// The lines from the last to the first.
void drawLines(const KPTextData& s, const Layout& layout, const Target& target, const TextPaint& paint,
               GraphicsContext& context) {
  const double boxWidth = layout.box.width;
  // The decrement is part of the test, so the unsigned index stops at 0 without wrapping. Where
  // lines overlap, the earlier line ends up on top.
  for (size_t i = layout.lines.size(); i-- > 0;) {
    const plat::Rect& r = layout.bounds[i];
    const double x0 = lineStart(s, boxWidth, r);
    if (s.isCurvedText()) {
      drawCurvedLine(s, layout, target, x0, paint, context);
      continue;
    }
    // The box is centred on the target horizontally, and the baseline sits half the ink's rise
    // below the line's reference height.
    const plat::Point origin{target.center.x + x0 - boxWidth / 2,
                             layout.top + (r.origin.y + r.size.height) / 2 + double(i) * layout.lineStep};
    layout.lines[i].draw(context, origin, paint);
  }
}

// The last call takes effect on the coordinates first: the centre goes to the origin, is scaled
// and rotated there, and returns. The centre therefore stays fixed, which the layout relies on.
// The state is not saved here; that is up to the caller.
void scaleAbout(GraphicsContext& context, plat::Point center, double angle, double k) {
  context.translateBy(center.x, center.y);
  context.rotateBy(angle);
  context.scaleBy(k, k);
  context.translateBy(-center.x, -center.y);
}

void drawSelectionFrame(const Layout& layout, const Target& target, GraphicsContext& context) {
  // Undoes the text's opacity, so the frame stays visible around a faint text.
  context.setAlpha(1);
  context.translateBy(target.center.x, target.center.y);
  // Takes back only the scale and keeps the rotation. The frame's size is multiplied by k instead,
  // so its lines and handles keep their own thickness: with k at 0.1, a box 2000 wide gets a frame
  // of 200.
  context.scaleBy(1 / layout.k, 1 / layout.k);
  context.translateBy(-target.center.x, -target.center.y);
  context.clearShadow();
  const plat::Size curved = layout.curvedBox;
  const double k = layout.k;
  KPTextData::drawFrameOnContextTextRectWithZoomScale(
      context,
      {target.center.x - k * curved.width / 2, target.center.y - k * curved.height / 2, k * curved.width,
       k * curved.height},
      1);
}

}  // namespace

// Joining makes "A" and "B" on two lines into "A B" on one arc. The result depends on the current
// curvature, so it must be asked again after a change.
std::vector<std::string> KPTextData::getLines() const {
  auto lines = plat::graphics::splitLines(text_);
  if (!isCurvedText() || lines.size() < 2) return lines;
  std::string joined = lines.front();
  for (size_t i = 1; i < lines.size(); ++i) joined += " " + lines[i];
  return {joined};
}

// The program's fonts have to be registered before the name is looked up.
Font KPTextData::getFontForSize(double size) const {
  addResourceFontsOnce();
  return Font::namedOrSystem(fontName_, size);
}

void KPTextData::applyTextOnContextOnBuffer(const KPTextData& text, GraphicsContext& context, bool onBuffer) {
  applyTextOnContextBlendInfoOnBuffer(text, context, oZBlendInfoMakeDefault(), onBuffer);
}

void KPTextData::applyTextOnContextBlendInfoOnBuffer(const KPTextData& text, GraphicsContext& context,
                                                     const oZBlendInfo& placement, bool onBuffer) {
  // Spacing and curvature are changed below for the drawing alone, so that must happen on a copy.
  const auto s = text.duplicate();
  // Widens the letter spacing on a positive bend: spaceX 0.5 at curvature 1 becomes 0.75, a kern
  // of 37.5 instead of 0. It uses the curvature before it is clamped, so the order of these two
  // steps matters.
  if (s->isCurvedText() && s->curvature() > 0) s->setSpaceX(s->spaceX() * (s->curvature() * 0.5 + 1));
  // Curvatures beyond a full circle have no arc.
  s->setCurvature(std::clamp(s->curvature(), -1.0, 1.0));
  const auto target = onBuffer ? bufferTarget(*s, context) : screenTarget(*s);
  if (!target) return;
  const auto layout = layOut(*s, *target, placement);
  if (!layout) return;

  // Restores the transform, shadow and alpha at the end of the method, so that the next text
  // starts from the caller's state.
  GraphicsContext::StateSaver saver(context);
  scaleAbout(context, target->center, s->angle(), layout->k);
  context.setShadow(shadowOffsetOnContext(*s, target->diagonal, placement.angle, onBuffer),
                    s->shadowBlurRadius() * target->diagonal / kShadowBlurUnits,
                    s->shadowColor().withAlpha(s->shadowOpacity()));
  context.setInterpolationQuality(plat::graphics::InterpolationQuality::High);
  context.setAlpha(s->alpha());

  const TextPaint fill = fillPaint(*s, onBuffer);
  // The sign of the width chooses the passes: zero draws the fill alone, a positive width makes
  // one pass with the outline's paint, and a negative one draws the fill first and the outline
  // over it.
  if (s->outlineWidth() <= 0) drawLines(*s, *layout, *target, fill, context);
  if (s->outlineWidth() != 0) {
    // The fill has already cast the shadow; a second one would fall on top of it.
    if (s->outlineWidth() < 0) context.clearShadow();
    // Copied from the fill, so the outline pass carries the same colour or tile.
    TextPaint outline = fill;
    outline.strokeColor = s->outlineColor();
    outline.strokeWidth = s->outlineWidth();
    drawLines(*s, *layout, *target, outline, context);
  }
  if (!onBuffer) drawSelectionFrame(*layout, *target, context);
}

// The kern follows the given box instead of the fixed 3000. The text is measured as it stands,
// without the spacing and curvature adjustments made for drawing.
plat::Size KPTextData::computeTextSizeForMaxSizeForFontSize(const KPTextData& text, plat::Size maxSize,
                                                            double fontSize) {
  const auto inks =
      inkOfLines(fontForSize(text, fontSize), text.getLines(), layoutKern(text.spaceX(), maxSize.width));
  return textSizeOfInk(inks, text.spaceY(), maxSize.height);
}

plat::Size KPTextData::computeCurvedTextSizeForMaxSizeForFontSize(const KPTextData& text, plat::Size maxSize,
                                                                  double fontSize) {
  return curvedSizeOfStraight(text, computeTextSizeForMaxSizeForFontSize(text, maxSize, fontSize));
}

// Moves geometrically from 100 widths, nearly flat, at curvature 0 to a full circle at 1 or -1,
// where the circumference equals the width. The cube makes small curvatures bend noticeably: at
// 0.5 and a width of 1000, p is 0.125 and the radius about 356. The sign has no effect, and the
// width must be above 0 for the logarithm.
double KPTextData::radiusForCurvatureAndTextWidth(double curvature, double width) {
  const double p = std::pow(1 - std::fabs(curvature), 3);
  const double e = curvature >= 0 ? 1 - p : p - 1;
  const double r0 = 100 * width;
  const double r1 = width / (2 * std::numbers::pi);
  return r0 * std::exp(std::log(r1 / r0) * std::fabs(2 * e) / 2);
}

std::optional<Image> KPTextData::getColorForTextureIndexScale(int32_t index, float scale) {
  if (index < 0) return std::nullopt;
  if (index >= kTileCount) {
    plat::logWarning("A text names tile {} of {}; it is filled with its colour", index + 1, kTileCount);
    return std::nullopt;
  }
  const std::string name = fmt::format("tile{}", index + 1);
  // Scales that round alike share an entry: 0.401 and 0.404 both give 0.40, and whichever is asked
  // for first decides the image.
  const std::string key = fmt::format("{}-{:4.2f}", name, scale);
  auto& cache = tileCache();
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  auto tile = oZUtility::imageNamed(name);
  // A failure is not cached, so the next drawing tries again and logs again.
  if (!tile) {
    plat::logError("The tile texture \"{}\" cannot be loaded", name);
    return std::nullopt;
  }
  const Image image = scale > 0 ? imageResizeScale(*tile, scale) : *tile;
  cache.emplace(key, image);
  return image;
}

void KPTextData::cleaunp() {
  tileCache().clear();
}

void KPTextData::drawFrameOnContextTextRectWithZoomScale(GraphicsContext& context, const plat::Rect& rect,
                                                         double zoom) {
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  context.setShouldAntialias(true);
  context.setLineWidth(2 * zoom);
  context.setStrokeColor(primary);
  context.strokeRect(rect);
  const double iconRadius = 10 * zoom;
  const double discRadius = 8 * zoom;
  const double d = 20 * zoom;
  const double x = rect.origin.x;
  const double y = rect.origin.y;
  const double w = rect.size.width;
  const double h = rect.size.height;
  // Pairs an image name with the centre at which the handle is drawn.
  struct Handle {
    const char* icon;
    plat::Point point;
  };
  // At the centres of the text tool's hit circles (KPTextRenderView).
  const Handle handles[] = {
      {"transformRotateIndicator", {x + w / 2, y - d - 2}},
      {"transformRotateIndicator", {x + w / 2, y + h + d + 2}},
      {"transformRotateIndicator", {x - d - 2, y + h / 2}},
      {"transformRotateIndicator", {x + w + d - 2, y + h / 2}},
      {"transformOrthogonalIndicator", {x, y}},
  };
  for (const auto& handle : handles) {
    // A missing icon is skipped, but its circle is still drawn, so the handle stays visible. The
    // circle comes second and lies over the icon.
    if (const auto icon = oZUtility::imageNamed(handle.icon))
      drawBitmapOnContaxtAtPointOfRadiusWithAngle(*icon, context, handle.point, iconRadius, 0);
    drawCircleOnContextAtPointOfRadiusWithZoomScale(context, handle.point, discRadius, zoom);
  }
}
