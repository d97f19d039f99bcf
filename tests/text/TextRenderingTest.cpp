// Drawing one text on a layer buffer: the sizes and radii of the layout,
// what moves when a field changes, and reference pictures of each style.
//
// The references in tests/text/references are remade only on purpose:
// VORANDEL_REMAKE_TEXT_REFERENCES=1 test_text --gtest_filter='TextRendering*'
// writes them instead of comparing (then look at each before committing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/FontPickerViewController.h"
#include "support/SourceTree.h"
#include "text/KPTextData.h"
#include "text/oZFontPickerViewController.h"

using plat::graphics::Color;
using plat::graphics::Image;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A text drawn as a layer's texts are: on a bottom-left bitmap flipped to
// image rows, over an opaque background unless none is asked.
Image render(const KPTextData& text, std::optional<Color> background = Color{0.45, 0.5, 0.55, 1},
             int width = kWidth, int height = kHeight) {
  auto context =
      plat::graphics::BitmapContext::create(width, height, {.origin = plat::graphics::Origin::BottomLeft});
  context->scaleBy(1, -1);
  context->translateBy(0, -height);
  if (background) {
    context->setFillColor(*background);
    context->fillRect({0, 0, double(width), double(height)});
  }
  KPTextData::applyTextOnContextOnBuffer(text, *context, true);
  return context->makeImage();
}

KPTextData sample(const std::string& string) {
  KPTextData text;
  text.setText(string);
  text.setFontName("Arial-BoldMT");
  text.setScale(0.8);
  text.setTextColor({0.95, 0.85, 0.2, 1});
  return text;
}

const uint8_t* pixelAt(const Image& image, int x, int y) {
  return image.pixels().data() + (size_t(y) * size_t(image.pixelWidth()) + size_t(x)) * 4;
}

// Bounds of the pixels that differ from the background colour.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  double sumX = 0, sumY = 0, count = 0;
  bool empty() const { return maxX < 0; }
  double width() const { return maxX - minX + 1; }
  double height() const { return maxY - minY + 1; }
  double centerX() const { return sumX / count; }
  double centerY() const { return sumY / count; }
};

Ink inkOf(const Image& image, const Image& background) {
  Ink ink;
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const uint8_t* p = pixelAt(image, x, y);
      const uint8_t* q = pixelAt(background, x, y);
      if (std::equal(p, p + 4, q)) continue;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
      ink.sumX += x;
      ink.sumY += y;
      ink.count += 1;
    }
  return ink;
}

Ink inkOf(const Image& image) {
  KPTextData nothing;
  nothing.setText("");
  return inkOf(image, render(nothing));
}

// Compares with the reference of that name, or writes it when asked.
void expectMatchesReference(const Image& image, const std::string& name) {
  const auto path = testsupport::sourcePath("tests/text/references/" + name + ".png");
  const auto shot = std::filesystem::current_path() / "screenshots" / "text";
  std::filesystem::create_directories(shot);
  plat::graphics::writePng(image, shot / (name + ".png"));
  if (const char* remake = std::getenv("VORANDEL_REMAKE_TEXT_REFERENCES");
      remake && std::string(remake) == "1") {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(plat::graphics::writePng(image, path)) << path;
    return;
  }
  const auto reference = plat::graphics::readPng(path);
  ASSERT_TRUE(reference) << "no reference " << path;
  ASSERT_EQ(reference->pixelWidth(), image.pixelWidth());
  ASSERT_EQ(reference->pixelHeight(), image.pixelHeight());
  // Antialiasing may round differently between library builds.
  size_t off = 0;
  int worst = 0;
  for (size_t i = 0; i < image.pixels().size(); ++i) {
    const int d = std::abs(int(image.pixels()[i]) - int(reference->pixels()[i]));
    worst = std::max(worst, d);
    if (d > 8) ++off;
  }
  EXPECT_LE(off, image.pixels().size() / 500) << name << ": " << off << " bytes differ, worst by " << worst;
}

}  // namespace

TEST(TextRenderingTest, ArcRadiiFollowTheCurvature) {
  const double w = 1000;
  const std::pair<double, double> cases[] = {{1, w / (2 * std::numbers::pi)},
                                             {-1, w / (2 * std::numbers::pi)},
                                             {0.5, 0.356 * w},
                                             {0.1, 17.4 * w},
                                             {0.0101, 82.4 * w},
                                             {0, 100 * w}};
  for (const auto& [curvature, radius] : cases)
    EXPECT_NEAR(KPTextData::radiusForCurvatureAndTextWidth(curvature, w), radius, radius * 0.003)
        << curvature;
}

TEST(TextRenderingTest, LineGapsComeFromSpaceYAndOnlyBetweenLines) {
  const plat::Size max{3000, 3000};
  KPTextData three = sample("One\nTwo\nThree");
  three.setSpaceY(0.1);
  const auto tight = KPTextData::computeTextSizeForMaxSizeForFontSize(three, max, 300);
  three.setSpaceY(0.3);
  const auto spaced = KPTextData::computeTextSizeForMaxSizeForFontSize(three, max, 300);
  EXPECT_NEAR(spaced.height - tight.height, 200, 1e-6);
  EXPECT_EQ(spaced.width, tight.width);

  KPTextData one = sample("One");
  one.setSpaceY(0.9);
  const auto single = KPTextData::computeTextSizeForMaxSizeForFontSize(one, max, 300);
  one.setSpaceY(0.1);
  EXPECT_EQ(KPTextData::computeTextSizeForMaxSizeForFontSize(one, max, 300).height, single.height);

  // An empty text is its margins only.
  const auto empty = KPTextData::computeTextSizeForMaxSizeForFontSize(sample(""), max, 300);
  EXPECT_EQ(empty.width, 40);
  EXPECT_EQ(empty.height, 40);
}

TEST(TextRenderingTest, ACurvedTextIsOneLineJoinedBySpaces) {
  KPTextData text = sample("Round\nand round");
  EXPECT_EQ(text.getLines().size(), 2u);
  text.setCurvature(0.3);
  EXPECT_EQ(text.getLines(), std::vector<std::string>{"Round and round"});
}

TEST(TextRenderingTest, ScaleSizesTheLettersAndSpaceXOnlyTheirSpacing) {
  KPTextData text = sample("HHHH");
  const auto big = [](const KPTextData& t) { return render(t, Color{0.45, 0.5, 0.55, 1}, 640, 480); };
  const Image background = big(sample(""));
  text.setScale(0.3);
  const Ink small = inkOf(big(text), background);
  text.setScale(0.6);
  const Ink large = inkOf(big(text), background);
  ASSERT_FALSE(small.empty() || large.empty());
  EXPECT_NEAR(large.width() / small.width(), 2, 0.08);
  EXPECT_NEAR(large.height() / small.height(), 2, 0.08);

  // Letter spacing makes the text wider, not its letters smaller.
  text.setSpaceX(0.9);
  const Ink spaced = inkOf(big(text), background);
  EXPECT_NEAR(spaced.height(), large.height(), 1);
  EXPECT_GT(spaced.width(), large.width() * 1.1);
}

TEST(TextRenderingTest, TheShadowFallsRightAndBelowOnTheBuffer) {
  KPTextData text = sample("Shade");
  text.setTextColor({0, 0, 0, 0});
  text.setOutlineWidth(3);
  text.setOutlineColor({0, 0, 0, 0});
  const Ink plain = inkOf(render(text));
  EXPECT_TRUE(plain.empty()) << "nothing visible draws nothing";

  text.setTextColor({1, 1, 1, 1});
  text.setOutlineWidth(0);
  const Ink lit = inkOf(render(text));
  text.setShadowOpacity(1);
  text.setShadowBlurRadius(0);
  text.setShadowOffset({0.6, 0.6});
  const Ink shadowed = inkOf(render(text));
  ASSERT_FALSE(lit.empty() || shadowed.empty());
  // D = 400 px: the offset is 1 px per 0.1 ... here (0.1 * 400 / 40) = 1 px each way.
  EXPECT_EQ(shadowed.maxX, lit.maxX + 1);
  EXPECT_EQ(shadowed.maxY, lit.maxY + 1);
  EXPECT_EQ(shadowed.minX, lit.minX);
  EXPECT_EQ(shadowed.minY, lit.minY);
}

TEST(TextRenderingTest, AnEmptyTextAndScaleZeroDrawNothing) {
  const Image background = render(sample(""));
  KPTextData zero = sample("Zero");
  zero.setScale(0);
  zero.setShadowOpacity(1);
  EXPECT_TRUE(inkOf(render(zero), background).empty());
  KPTextData breaks = sample("\n");
  EXPECT_TRUE(inkOf(render(breaks), background).empty());
}

TEST(TextRenderingTest, ATileIsDrawnTheSameWayUpAsItsImage) {
  // Tile 16 darkens from its top down.
  KPTextData text = sample("I");
  text.setScale(1.0);
  text.setTextTextureIndex(15);
  const Image image = render(text, std::nullopt, 200, 400);
  int darker = 0;
  int lighter = 0;
  for (int y = 0; y + 1 < 400; ++y) {
    const uint8_t* p = pixelAt(image, 100, y);
    const uint8_t* q = pixelAt(image, 100, y + 1);
    if (p[3] < 255 || q[3] < 255) continue;
    const int step = (q[0] + q[1] + q[2]) - (p[0] + p[1] + p[2]);
    darker += step < 0;
    lighter += step > 0;
  }
  EXPECT_GT(darker, 5 * std::max(1, lighter)) << "darker " << darker << ", lighter " << lighter;
}

struct StyleCase {
  const char* name;
  std::function<void(KPTextData&)> style;
};

TEST(TextRenderingTest, EachStyleMatchesItsReference) {
  const StyleCase cases[] = {
      {"shadow",
       [](KPTextData& t) {
         t.setShadowOpacity(0.8);
         t.setShadowOffset({0.6, 0.6});
         t.setShadowBlurRadius(0.8);
       }},
      {"outline_plus3",
       [](KPTextData& t) {
         t.setOutlineWidth(3);
         t.setOutlineColor({0.8, 0.1, 0.1, 1});
         t.setShadowOpacity(0.7);
       }},
      {"outline_minus3",
       [](KPTextData& t) {
         t.setOutlineWidth(-3);
         t.setOutlineColor({0.8, 0.1, 0.1, 1});
         t.setShadowOpacity(0.7);
       }},
      {"tile_fill", [](KPTextData& t) { t.setTextTextureIndex(5); }},
      {"lines_left",
       [](KPTextData& t) {
         t.setText("One\nTwo lines\nThree");
         t.setAlignment(0);
       }},
      {"lines_center", [](KPTextData& t) { t.setText("One\nTwo lines\nThree"); }},
      {"lines_right",
       [](KPTextData& t) {
         t.setText("One\nTwo lines\nThree");
         t.setAlignment(2);
       }},
      {"curved_plus", [](KPTextData& t) { t.setCurvature(0.5); }},
      {"curved_minus", [](KPTextData& t) { t.setCurvature(-0.5); }},
      {"turned_faded",
       [](KPTextData& t) {
         t.setAngle(0.4);
         t.setAlpha(0.6);
         t.setCenter({0.4, 0.6});
       }},
  };
  for (const auto& style : cases) {
    SCOPED_TRACE(style.name);
    KPTextData text = sample("Vorandel");
    style.style(text);
    expectMatchesReference(render(text), style.name);
  }
}

// Every font the text tool's font lists offer draws the text: the first ten
// of the list, one face of each style it holds, and a Type 1 font (no
// OpenType tables, as many installed fonts are) added the way the program
// adds its own fonts, and a font installed in two files of which only the
// later one holds letters (as a font can be, once as Type 1 and once as
// OpenType). Each leaves ink across the text's box. A font without letters
// (a dingbat font, added the same way) is in neither list.
TEST(TextRenderingTest, EveryFontTheListOffersDrawsTheText) {
  ASSERT_TRUE(
      plat::graphics::FontRegistry::addFontsFolder(testsupport::sourcePath("tests/text/fixtures/fonts")));
  const auto& names = oZFontPickerViewController::fillInFontNames();
  const std::string type1 = "VorandelBlocks-Bold";
  ASSERT_NE(std::find(names.begin(), names.end(), type1), names.end()) << "the list offers the added font";
  const std::string marks = "VorandelMarks-Regular";
  ASSERT_TRUE(plat::graphics::FontRegistry::faceForPostScriptName(marks)) << "the marks font was added";
  EXPECT_EQ(std::find(names.begin(), names.end(), marks), names.end()) << "a font without letters is offered";
  const auto families = plat::ui::FontPickerViewController::familyNames();
  EXPECT_EQ(std::find(families.begin(), families.end(), "Vorandel Marks"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), "Vorandel Blocks"), families.end());
  std::vector<std::string> chosen(names.begin(), names.begin() + std::min<size_t>(10, names.size()));
  std::set<std::string> styles;
  for (const auto& name : names) {
    const auto face = plat::graphics::FontRegistry::faceForPostScriptName(name);
    if (face && styles.insert(face->style).second) chosen.push_back(name);
  }
  chosen.push_back(type1);
  const std::string pair = "VorandelPair-Regular";
  ASSERT_NE(std::find(names.begin(), names.end(), pair), names.end());
  chosen.push_back(pair);
  const Image blank = render(sample(""));
  for (const auto& name : chosen) {
    SCOPED_TRACE(name);
    KPTextData text = sample("HELLO 42");
    text.setFontName(name);
    const Ink ink = inkOf(render(text), blank);
    EXPECT_FALSE(ink.empty()) << "nothing drawn";
    if (ink.empty()) continue;
    EXPECT_GT(ink.width(), kWidth / 8.0) << "the ink spans the text, not one mark";
  }
}
