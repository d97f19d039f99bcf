// The subject-aware blur input: kept pixels keep their colours, every other
// pixel takes the colour of a nearest kept one, the alpha is the layer's or
// 255, the copy is capped at 2048 and rebuilt only when the foreground flag
// changes; and the panels' transparency check.

#include <algorithm>
#include <limits>

#include "colortools/ColourToolFixture.h"
#include "effects/blur/KPSubjectAwareBlurInput.h"
#include "support/BlurReference.h"

namespace {

using colourtest::Rgba;
using Alpha = KPSubjectAwareBlurInput::Alpha;

constexpr int kInputW = 16;
constexpr int kInputH = 12;

// A subject (a block of alpha 255 with a soft edge of alpha 128 around it)
// on hidden surroundings of alpha 0, every pixel its own colour.
Rgba inputCutOutPixel(int x, int y) {
  // The opaque block covers x 4 to 9 and y 3 to 7, with one pixel of alpha 128 around it. Red
  // changes with the column and green with the row, both without wrapping (at most 220 and 207),
  // so a filled colour tells which pixel it came from.
  const bool inside = x >= 4 && x < 10 && y >= 3 && y < 8;
  const bool edge = x >= 3 && x < 11 && y >= 2 && y < 9;
  return {uint8_t(10 + 14 * x), uint8_t(20 + 17 * y), uint8_t(240 - 7 * x - 5 * y),
          uint8_t(inside ? 255
                  : edge ? 128
                         : 0)};
}

// The squared distance from pixel i to the nearest kept pixel.
int inputNearestKeptDistance(const std::vector<Rgba>& source, size_t i, bool isForeground) {
  // Stays at the largest int when nothing is kept. No distance on this grid comes near that, so
  // inputIsNearestKeptColour then returns false.
  int best = std::numeric_limits<int>::max();
  const int x = int(i % kInputW), y = int(i / kInputW);
  for (size_t j = 0; j < source.size(); ++j) {
    if (!blurref::isKept(source[j], isForeground)) continue;
    // Squared whole numbers compare exactly, so equally near pixels are recognised as ties without
    // a rounding margin.
    const int dx = int(j % kInputW) - x, dy = int(j / kInputW) - y;
    best = std::min(best, dx * dx + dy * dy);
  }
  return best;
}

// Whether `colour` is the colour of some kept pixel at the nearest distance.
bool inputIsNearestKeptColour(const std::vector<Rgba>& source, size_t i, bool isForeground,
                              const Rgba& colour) {
  // Several kept pixels can be equally near, and the colour of either is accepted, so the fill is
  // free to break ties as it likes. Alpha is left out of the match because it follows its own
  // rule.
  const int best = inputNearestKeptDistance(source, i, isForeground);
  const int x = int(i % kInputW), y = int(i / kInputW);
  for (size_t j = 0; j < source.size(); ++j) {
    const int dx = int(j % kInputW) - x, dy = int(j / kInputW) - y;
    if (blurref::isKept(source[j], isForeground) && dx * dx + dy * dy == best && source[j][0] == colour[0] &&
        source[j][1] == colour[1] && source[j][2] == colour[2])
      return true;
  }
  return false;
}

}  // namespace

TEST_F(ColourToolTest, TheBlurInputContinuesTheKeptColoursOverTheRest) {
  struct Case {
    const char* name;
    bool isForeground;
    Alpha alpha;
  };
  const auto source = testsupport::paintedImage(kInputW, kInputH, inputCutOutPixel);
  const auto sourcePixels = testsupport::pixelsOf(source);
  for (const Case& c : {Case{"foreground, alpha restored", true, Alpha::kRestored},
                        Case{"background, alpha restored", false, Alpha::kRestored},
                        Case{"foreground, opaque", true, Alpha::kOpaque},
                        Case{"background, opaque", false, Alpha::kOpaque}}) {
    SCOPED_TRACE(c.name);
    // A new input for each case: one that had already seen the same flag would keep its old copy.
    KPSubjectAwareBlurInput input(c.alpha);
    ASSERT_TRUE(input.prepareForImageIsForeground(source, c.isForeground));
    ASSERT_TRUE(input.image());
    ASSERT_EQ(input.image()->size(), (plat::Size{kInputW, kInputH}));
    const auto prepared = testsupport::pixelsOf(input.image());
    int filled = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
      SCOPED_TRACE(i);
      const Rgba& s = sourcePixels[i];
      const Rgba& p = prepared[i];
      // Checked for kept and filled pixels alike: the layer's own alpha when restored, 255 when
      // opaque.
      EXPECT_EQ(p[3], c.alpha == Alpha::kRestored ? s[3] : 255);
      if (blurref::isKept(s, c.isForeground)) {
        // Both alphas are set to 0 so that only the colours are compared here.
        EXPECT_EQ((Rgba{p[0], p[1], p[2], 0}), (Rgba{s[0], s[1], s[2], 0})) << "kept";
      } else {
        EXPECT_TRUE(inputIsNearestKeptColour(sourcePixels, i, c.isForeground, p))
            << "filled from a nearest kept pixel";
        // Counts only the fills that changed a colour. Without the check after the loop, an input
        // that left every pixel alone because all were kept would pass.
        filled += (p[0] != s[0] || p[1] != s[1] || p[2] != s[2]);
      }
    }
    EXPECT_GT(filled, 0) << "the other part took new colours";
  }
}

TEST_F(ColourToolTest, TheBlurInputIsRebuiltOnlyWhenTheFlagChanges) {
  const auto source = testsupport::paintedImage(kInputW, kInputH, inputCutOutPixel);
  KPSubjectAwareBlurInput input(Alpha::kRestored);
  ASSERT_TRUE(input.prepareForImageIsForeground(source, true));
  const auto first = input.image();
  // The return value tells whether a copy was built, and the unchanged image confirms it.
  EXPECT_FALSE(input.prepareForImageIsForeground(source, true));
  EXPECT_EQ(input.image(), first) << "same flag: kept";
  // A plainly different picture, so that a comparison of the sources could not mistake it for the
  // first one.
  const auto other = testsupport::paintedImage(kInputW, kInputH, [](int, int) { return Rgba{1, 2, 3, 255}; });
  EXPECT_FALSE(input.prepareForImageIsForeground(other, true)) << "a new source alone rebuilds nothing";
  EXPECT_EQ(input.image(), first);
  EXPECT_TRUE(input.prepareForImageIsForeground(source, false));
  EXPECT_NE(input.image(), first);
  EXPECT_FALSE(input.lastIsForeground());
  const auto second = input.image();
  // Going back to an earlier flag builds again; the copy made for it before is not brought back.
  EXPECT_TRUE(input.prepareForImageIsForeground(source, true)) << "every switch rebuilds";
  EXPECT_NE(input.image(), second);
}

TEST_F(ColourToolTest, TheBlurInputIsCappedAt2048) {
  struct Case {
    plat::Size source, prepared;
  };
  // The longer side is brought to 2048 and the other follows: 1000 * 2048 / 4000 = 512. A smaller
  // image keeps its size and is not scaled up.
  for (const Case& c : {Case{{4000, 1000}, {2048, 512}}, Case{{1500, 800}, {1500, 800}}}) {
    SCOPED_TRACE(c.source.width);
    KPSubjectAwareBlurInput input(Alpha::kOpaque);
    // The source is not painted, as only the sizes are compared.
    input.prepareForImageIsForeground(KPMetalImage::createWithSize(c.source), true);
    ASSERT_TRUE(input.image());
    EXPECT_EQ(input.image()->size(), c.prepared);
  }
}

// Nothing kept: an opaque layer blurred in the foreground, or a layer
// nowhere fully hidden blurred in the background, is the plain copy at 255.
TEST_F(ColourToolTest, WithNothingKeptTheBlurInputIsThePlainCopy) {
  struct Case {
    const char* name;
    uint8_t alpha;
    bool isForeground;
  };
  // The second case also shows the alpha rule at work: the source has 128 throughout, yet the copy
  // must have 255.
  for (const Case& c : {Case{"opaque, foreground", 255, true}, Case{"half shown, background", 128, false}}) {
    SCOPED_TRACE(c.name);
    const auto source = testsupport::paintedImage(kInputW, kInputH, [&](int x, int y) {
      return Rgba{uint8_t(9 * x), uint8_t(11 * y), 77, c.alpha};
    });
    KPSubjectAwareBlurInput input(Alpha::kOpaque);
    input.prepareForImageIsForeground(source, c.isForeground);
    const auto prepared = testsupport::pixelsOf(input.image());
    const auto plain = testsupport::pixelsOf(source);
    // Fatal inside the loop, so a wrong copy reports its first bad pixel and not all 192.
    for (size_t i = 0; i < prepared.size(); ++i)
      ASSERT_EQ(prepared[i], (Rgba{plain[i][0], plain[i][1], plain[i][2], 255})) << i;
  }
}

TEST_F(ColourToolTest, ThePanelsTransparencyCheck) {
  struct Case {
    const char* name;
    uint8_t alpha;
    bool transparent;
  };
  for (const Case& c :
       {Case{"opaque", 255, false}, Case{"one step below", 254, true}, Case{"hidden", 0, true}}) {
    SCOPED_TRACE(c.name);
    // One odd pixel among 1200, away from the borders, so a check that looks only at corners or
    // edges would miss it. The 254 case sets the limit: anything below 255 counts as transparent.
    const auto image = testsupport::paintedImage(40, 30, [&](int x, int y) {
      return Rgba{1, 2, 3, uint8_t(x == 20 && y == 15 ? c.alpha : 255)};
    });
    EXPECT_EQ(KPSubjectAwareBlurInput::imageHasTransparency(image), c.transparent);
  }
  // No image counts as not transparent, which the panels would treat like an opaque layer.
  EXPECT_FALSE(KPSubjectAwareBlurInput::imageHasTransparency(nullptr));
}
