/*
 * Checks fonts and the two ways text is drawn: GlyphLine, which shapes and places glyphs itself,
 * and TextLayout, which lays out attributed strings with wrapping and alignment. The fixture
 * registers the resource fonts once, and the tests then measure shaped text or draw it into a
 * small bitmap and look at the ink. Measurements come mostly from one font file loaded by path, so
 * that they do not depend on the fonts installed. Where the two ways are compared, tolerances
 * leave room for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

#include "GraphicsTestSupport.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/FontStandIns.h"
#include "platform/graphics/GlyphLine.h"
#include "platform/graphics/TextLayout.h"

using namespace plat;
using namespace plat::graphics;
using graphicstest::pixel;

namespace {

class Text : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; looking up the shipped fonts by name in the
  // tests relies on it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(FontRegistry::addResourceFonts(graphicstest::sourcePath("resources")));
  }

  // The pinned font of these tests: a file of resources/fonts, whatever
  // fontconfig would choose.
  static Font pinned(double size) {
    auto font = Font::fromFile(graphicstest::sourcePath("resources/fonts/OpenSans-Regular.ttf"), size);
    EXPECT_TRUE(font);
    return *font;
  }

  // Pixel bounds with both ends included. The start values are reversed, so the first inked pixel
  // sets all four; if nothing is inked, x1 and y1 stay at -1.
  struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  // The default threshold of 128 leaves out the faint fringe of antialiased edges, which would
  // widen the box by a pixel or so.
  static InkBox inkOf(const BitmapContext& context, int minAlpha = 128) {
    InkBox box;
    for (int y = 0; y < context.height(); ++y)
      for (int x = 0; x < context.width(); ++x)
        if (pixel(context, x, y).a >= minAlpha) {
          box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
          box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
        }
    return box;
  }
};

}  // namespace

TEST_F(Text, FontsResolveByNameStandInAndFamily) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {{"Poppins-Bold", "Poppins"},
               {"OpenSans-Bold", "Open Sans"},
               {"OpenSans-Regular", "Open Sans"},
               {"Verdana", "DejaVu Sans"},
               {"Arial-BoldMT", "Liberation Sans"},
               {"DancingScript-Bold", "Dancing Script"},
               {"Brush Lettering One", "Dancing Script"}};
  for (const Case& c : cases) {
    auto font = Font::named(c.name, 20);
    ASSERT_TRUE(font) << c.name;
    EXPECT_EQ(font->familyName(), c.family) << c.name;
    EXPECT_EQ(font->pointSize(), 20);
  }
  // named() reports an unknown name with an empty result, while namedOrSystem() turns the same
  // name into the system font.
  EXPECT_FALSE(Font::named("NoSuchFont-Regular", 12));
  EXPECT_EQ(Font::namedOrSystem("NoSuchFont-Regular", 12).postScriptName(),
            Font::systemFont(12).postScriptName());
  auto bold = Font::withFamily("Poppins", "Bold", 10);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->postScriptName(), "Poppins-Bold");
  EXPECT_FALSE(FontRegistry::addFontsFolder("/nonexistent/fonts"));
  EXPECT_FALSE(Font::fromFile(graphicstest::sourcePath("tests/platform/graphics/fixtures/disc.svg"), 12));
}

TEST_F(Text, EveryStandInAndCustomFontIsShipped) {
  for (const FontStandIn& standIn : fontStandIns())
    EXPECT_TRUE(FontRegistry::faceForPostScriptName(standIn.postScriptName)) << standIn.postScriptName;
  // A fixed count, to be changed together with the list; without it a name dropped by mistake
  // would go unnoticed, as the loop below checks only the names still listed.
  EXPECT_EQ(customFontNames().size(), 59u);
  for (const std::string& name : customFontNames()) EXPECT_TRUE(Font::named(name, 12)) << name;
}

TEST_F(Text, FontMetricsScaleWithSize) {
  const Font small = pinned(10), large = pinned(100);
  EXPECT_NEAR(large.ascent(), small.ascent() * 10, 1e-9);
  EXPECT_GT(large.ascent(), 90);  // Open Sans: 2189 / 2048 of the size
  EXPECT_LT(large.ascent(), 110);
  // Descent is a positive distance below the baseline, which is why it can be added to the ascent
  // below.
  EXPECT_GT(large.descent(), 20);
  EXPECT_GE(large.lineHeight(), large.ascent() + large.descent());
}

TEST_F(Text, GlyphAdvancesKernAndPositionsAddUp) {
  const Font font = pinned(50);
  const GlyphLine h = GlyphLine::shape(font, "H");
  const GlyphLine hhh = GlyphLine::shape(font, "HHH");
  ASSERT_EQ(hhh.glyphs().size(), 3u);
  // Holds only because the font does not kern H against H; the A and V pair further down shows the
  // opposite.
  EXPECT_NEAR(hhh.width(), 3 * h.width(), 1e-9);
  for (size_t i = 1; i < 3; ++i)
    EXPECT_NEAR(hhh.glyphs()[i].position.x, hhh.glyphs()[i - 1].position.x + hhh.glyphs()[i - 1].advance,
                1e-9);
  const GlyphLine kerned = GlyphLine::shape(font, "HHH", 7);
  // Three characters at 7 each add 21 to the width, but only two of them come before the last
  // glyph, which moves by 14.
  EXPECT_NEAR(kerned.width(), hhh.width() + 21, 1e-9) << "kern after every character, the last one too";
  EXPECT_NEAR(kerned.glyphs()[2].position.x, hhh.glyphs()[2].position.x + 14, 1e-9);
  // The font's own kerning pulls A and V together.
  const double apart = GlyphLine::shape(font, "A").width() + GlyphLine::shape(font, "V").width();
  EXPECT_LT(GlyphLine::shape(font, "AV").width(), apart - 0.5);
  // Clusters point back into the UTF-8 text.
  const GlyphLine accented = GlyphLine::shape(font, "\xc3\xa9x");
  ASSERT_EQ(accented.glyphs().size(), 2u);
  // Clusters are byte offsets, not character counts: the accented letter takes two bytes, so x
  // starts at 2.
  EXPECT_EQ(accented.glyphs()[1].cluster, 2u);
}

TEST_F(Text, ImageBoundsAreTheUnionOfGlyphOutlines) {
  const Font font = pinned(100);
  // Bounds are relative to the baseline with y pointing down, so the top of the H is negative and
  // its bottom is 0.
  const Rect h = GlyphLine::shape(font, "H").imageBounds();
  EXPECT_NEAR(h.y() + h.height(), 0, 1e-9) << "H stands on the baseline";
  EXPECT_NEAR(-h.y(), 71.39, 0.05) << "cap height 1462 / 2048";
  const Rect g = GlyphLine::shape(font, "g").imageBounds();
  EXPECT_GT(g.y() + g.height(), 15) << "g descends below the baseline";
  // With y pointing up the rectangle's y is its lowest edge, which the descender takes below zero.
  EXPECT_LT(GlyphLine::shape(font, "g").imageBoundsYUp().y(), -15);
  // The union takes its top and left edge from the H and its bottom from the g.
  const GlyphLine hg = GlyphLine::shape(font, "Hg");
  const Rect both = hg.imageBounds();
  EXPECT_NEAR(both.y(), h.y(), 1e-9);
  EXPECT_NEAR(both.y() + both.height(), g.y() + g.height(), 1e-9);
  EXPECT_NEAR(both.x(), h.x(), 1e-9);
  EXPECT_EQ(GlyphLine::shape(font, "  ").imageBounds(), Rect()) << "spaces have no ink";
  EXPECT_GT(GlyphLine::shape(font, "  ").width(), 0);
}

TEST_F(Text, KeptOutlinesAreTheLoadedOnes) {
  const Font font = Font::namedOrSystem("Arial-BoldMT", 40);
  for (const char* text : {"Kept outlines", "", "g\xc3\xa9 x"}) {
    GlyphLine kept = GlyphLine::shape(font, text, 3);
    // Copied before keepOutlines() is called, so the two lines differ only in that call. The order
    // matters: a copy made afterwards would compare kept outlines with themselves.
    const GlyphLine loaded = kept;
    kept.keepOutlines();
    EXPECT_EQ(kept.outline(), loaded.outline()) << text;
    EXPECT_EQ(kept.imageBounds(), loaded.imageBounds()) << text;
    for (size_t i = 0; i < loaded.glyphs().size(); ++i)
      EXPECT_EQ(kept.glyphOutline(i), loaded.glyphOutline(i));
    // An index one past the last glyph gives an empty path instead of failing; for the empty text
    // that is index 0.
    EXPECT_TRUE(kept.glyphOutline(loaded.glyphs().size()).isEmpty());
  }
  // Guards the comparisons above, which would also pass if both sides gave nothing but empty
  // outlines.
  EXPECT_FALSE(GlyphLine::shape(font, "x").outline().isEmpty());
}

TEST_F(Text, GlyphLinePaintsFillOutlineOrBoth) {
  // A thick "I" at 80 points; where its stem's middle and edge fall.
  const Font font = pinned(80);
  const GlyphLine line = GlyphLine::shape(font, "I");
  const Rect ink = line.imageBounds();
  const Point origin{10, 80};
  const int midX = static_cast<int>(origin.x + ink.midX()), midY = static_cast<int>(origin.y + ink.midY());
  // The pixel column that holds the left edge of the stem. A stroke is centred on the outline, so
  // it colours this column, while plain blue fill adds no red to it.
  const int edgeX = static_cast<int>(std::floor(origin.x + ink.x()));
  // The sign of the width picks the mode: zero fills only, a positive width strokes only, and a
  // negative one does both.
  struct Case {
    double strokeWidth;
    bool middleFilled;
    bool edgeStroked;
  } cases[] = {{0, true, false}, {3, false, true}, {-3, true, true}};
  for (const Case& c : cases) {
    auto context = BitmapContext::create(60, 100);
    line.draw(*context, origin,
              {.fillColor = {0, 0, 1, 1}, .strokeColor = {1, 0, 0, 1}, .strokeWidth = c.strokeWidth});
    EXPECT_EQ(pixel(*context, midX, midY) == (Rgba8{0, 0, 255, 255}), c.middleFilled) << c.strokeWidth;
    EXPECT_EQ(pixel(*context, edgeX, midY).r > 100, c.edgeStroked) << c.strokeWidth;
  }
}

TEST_F(Text, GlyphsDrawAtTheirOwnPositionAndAngle) {
  const Font font = pinned(40);
  const GlyphLine line = GlyphLine::shape(font, "I");
  const Rect ink = line.imageBounds();
  struct Case {
    double angle;
    bool tall;
  } cases[] = {{0, true}, {std::numbers::pi / 2, false}};
  for (const Case& c : cases) {
    auto context = BitmapContext::create(80, 80);
    context->translateBy(3, 0);
    line.drawGlyph(*context, 0, {37, 40}, c.angle, {});
    const auto box = inkOf(*context);
    EXPECT_EQ(box.y1 - box.y0 > box.x1 - box.x0, c.tall) << c.angle;
    EXPECT_TRUE(context->ctm() == AffineTransform::translation(3, 0)) << "state restored";
    if (c.angle == 0) {
      // y1 is the last inked row, so the bottom edge is one further and should meet the baseline
      // at 40.
      EXPECT_NEAR(box.y1 + 1, 40, 1);
      EXPECT_NEAR(box.x0, 40 + ink.x(), 1);
    }
  }
}

TEST_F(Text, InterfaceTextMeasuresLikeItsGlyphs) {
  const Font font = pinned(30);
  const AttributedString text("Hamburgefonts", {.font = font});
  const Size size = TextLayout::measure(text);
  EXPECT_NEAR(size.width, GlyphLine::shape(font, "Hamburgefonts").width(), 0.5);
  EXPECT_NEAR(size.height, font.ascent() + font.descent(), 1.5);
  EXPECT_EQ(TextLayout::lineCount(text), 1);
  EXPECT_NEAR(TextLayout::firstBaseline(text), font.ascent(), 1);

  const AttributedString kerned("Hamburgefonts", {.font = font, .kern = 2});
  // Thirteen characters at 2 points each add 26, the last one included.
  EXPECT_NEAR(TextLayout::measure(kerned).width, size.width + 13 * 2, 2.5);

  // Mixes both kinds of break; taking \r\n for two breaks would give four lines.
  const AttributedString lines("one\ntwo\r\nthree", {.font = font});
  EXPECT_EQ(TextLayout::lineCount(lines), 3);
  EXPECT_NEAR(TextLayout::measure(lines).height, 3 * size.height, 3);
}

TEST_F(Text, InterfaceTextWrapsWithinTheWidth) {
  AttributedString text("the quick brown fox jumps over the lazy dog", {.font = pinned(20)});
  const Size wrapped = TextLayout::measure(text, 120);
  EXPECT_LE(wrapped.width, 120);
  EXPECT_GT(TextLayout::lineCount(text, 120), 2);
  AttributedString word("Supercalifragilistic", {.font = pinned(20)});
  EXPECT_GT(TextLayout::lineCount(word, 60), 1) << "a word longer than a line breaks inside";
  ParagraphStyle clip;
  clip.lineBreakMode = LineBreakMode::Clipping;
  text.setParagraphStyle(clip);
  // Clipping switches wrapping off, so the text that took more than two lines at this width is now
  // one.
  EXPECT_EQ(TextLayout::lineCount(text, 120), 1);
}

TEST_F(Text, InterfaceTextDrawsAlignedWithColourOutlineAndShadow) {
  const Font font = pinned(24);
  struct Case {
    TextAlignment alignment;
    // For Right this is compared with the right end of the ink instead: the rectangle runs from 10
    // to 10 + 180 = 190.
    int expectedLeft;  // where the ink starts, roughly
  } cases[] = {{TextAlignment::Left, 10}, {TextAlignment::Right, 190}};
  for (const Case& c : cases) {
    AttributedString text("Hi", {.font = font, .foregroundColor = {1, 0, 0, 1}});
    text.setParagraphStyle({.alignment = c.alignment});
    auto context = BitmapContext::create(200, 40);
    TextLayout::drawInRect(text, *context, {10, 0, 180, 40});
    const auto box = inkOf(*context);
    if (c.alignment == TextAlignment::Left)
      EXPECT_NEAR(box.x0, c.expectedLeft, 4);
    else
      EXPECT_NEAR(box.x1, c.expectedLeft, 4);
    EXPECT_EQ(pixel(*context, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2).g, 0);
  }

  // Outline only, in its own colour, and a shadow 20 px to the right.
  AttributedString styled("I", {.font = pinned(40),
                                .foregroundColor = {0, 0, 1, 1},
                                .strokeColor = Color{1, 0, 0, 1},
                                .strokeWidth = 4,
                                .shadow = TextShadow{{20, 0}, 0, {0, 1, 0, 1}}});
  auto context = BitmapContext::create(80, 60);
  TextLayout::drawAtPoint(styled, *context, {5, 0});
  // Each colour has one source: red is the outline, green the shadow and blue the fill, so a count
  // shows which parts were painted. The shadow has no blur and stays solid enough to pass the
  // green threshold.
  int red = 0, blue = 0, green = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const Rgba8 p = pixel(*context, x, y);
      red += p.r > 200 && p.g < 50;
      blue += p.b > 200;
      green += p.g > 200 && p.r < 50;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(blue, 0) << "a positive stroke width does not fill";
  EXPECT_GT(green, 20);
  graphicstest::saveForInspection(*context, "text-outline-shadow");
}

TEST_F(Text, ShapingGivesTheSameGlyphsOnEveryThread) {
  // Shaped on this thread first as the reference; the threads then share the same Font object.
  const Font font = pinned(33);
  const GlyphLine expected = GlyphLine::shape(font, "Thread-safe shaping, AV To", 1.5);
  const Rect expectedInk = expected.imageBounds();
  std::vector<std::thread> threads;
  // Each thread adds to its own element, so the counters need no lock, and they are read only
  // after the joins.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const GlyphLine line = GlyphLine::shape(font, "Thread-safe shaping, AV To", 1.5);
        mismatches[t] += line.width() != expected.width() || line.imageBounds() != expectedInk ||
                         line.glyphs().size() != expected.glyphs().size();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(Text, TexturedTextShowsTheTileInBothEngines) {
  // A tile of a red and a blue column, two pixels each.
  Image tile(4, 1);
  for (int x = 0; x < 4; ++x) tile.setPixelAt(x, 0, x < 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255});
  const Font font = pinned(60);
  using Drawer = std::function<void(BitmapContext&)>;
  // The two ways take different anchors: the glyph line starts on the baseline at y = 60, the
  // layout at its top-left corner, y = 0.
  const std::pair<const char*, Drawer> drawers[] = {
      {"glyphs",
       [&](BitmapContext& c) {
         GlyphLine::shape(font, "M").draw(c, {4, 60}, {.fillPattern = tile});
       }},
      {"interface",
       [&](BitmapContext& c) {
         TextLayout::drawAtPoint(AttributedString("M", {.font = font, .foregroundPattern = tile}), c, {4, 0});
       }},
  };
  for (const auto& [name, draw] : drawers) {
    auto context = BitmapContext::create(70, 80);
    draw(*context);
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 70; ++x) {
        const Rgba8 p = pixel(*context, x, y);
        // Pixels on the glyph's edge are only partly covered and blend with the empty background,
        // so just the opaque ones can be held to the exact tile colours.
        if (p.a != 255) continue;
        red += p == Rgba8{255, 0, 0, 255};
        blue += p == Rgba8{0, 0, 255, 255};
        other += p != Rgba8{255, 0, 0, 255} && p != Rgba8{0, 0, 255, 255};
      }
    EXPECT_GT(red, 100) << name;
    EXPECT_GT(blue, 100) << name;
    EXPECT_EQ(other, 0) << name;
    // The tiles are anchored to the bitmap, not to the text: columns 0-1 of
    // every four are red.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 70; ++x)
        if (pixel(*context, x, y).a == 255) {
          // Column 5 has 5 % 4 = 1 and must be red, column 6 gives 2 and must be blue. ASSERT
          // stops at the first mismatch instead of reporting a shifted pattern pixel by pixel.
          ASSERT_EQ(pixel(*context, x, y).r == 255, x % 4 < 2) << name;
        }
  }
}
