// Free transform: the rectangle-to-quadrilateral matrix against its goldens,
// the corners' archive key for key, and the pass against the projective map
// on the CPU.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "colortools/ColourToolFixture.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "support/ArchiveKeys.h"
#include "support/DistortReference.h"

namespace {

using colourtest::Rgba;

// The two sides differ, so swapping width and height in the pass or in the reference would show up
// as wrong pixels.
constexpr int kQuadWidth = 32;
constexpr int kQuadHeight = 24;

// No channel wraps in its uint8_t as long as the image stays 32 x 24: the last pixel (31, 23) gets
// 216, 227, 25 and 209. Alpha falls by 2 a row, so a vertical shift shows in it as well as in the
// colours.
Rgba quadPixel(int x, int y) {
  return {uint8_t(30 + 6 * x), uint8_t(20 + 9 * y), uint8_t(210 - 3 * x - 4 * y), uint8_t(255 - 2 * y)};
}

// Takes the corners as x, y pairs in the order top left, top right, bottom left, bottom right. The
// quads of the cases below and the arguments of rectToQuad use the same order, so one array serves
// both.
KPFreeTransformParams corners(std::array<double, 8> v) {
  KPFreeTransformParams p;
  p.TL_X = v[0], p.TL_Y = v[1], p.TR_X = v[2], p.TR_Y = v[3];
  p.BL_X = v[4], p.BL_Y = v[5], p.BR_X = v[6], p.BR_Y = v[7];
  return p;
}

// (x, y) through the row-vector matrix, divided by w.
std::array<double, 2> mapped(const KPFreeTransformFilter::Matrix& m, double x, double y) {
  // The third row and column are left out because the points lie at z = 0. The translation sits in
  // elements 12 and 13, and elements 3, 7 and 15 make the perspective divisor.
  const double w = x * m[3] + y * m[7] + m[15];
  return {(x * m[0] + y * m[4] + m[12]) / w, (x * m[1] + y * m[5] + m[13]) / w};
}

}  // namespace

TEST(FreeTransformTest, TheDefaultCornersAreTheIdentity) {
  double i = 0;
  // The rectangle from (-1, -1) to (1, 1) goes to its own corners. The last argument is an out
  // parameter that receives the denominator of the solution.
  const auto m = KPFreeTransformFilter::rectToQuad(-1, -1, 2, 2, -1, -1, 1, -1, -1, 1, 1, 1, &i);
  EXPECT_EQ(i, -16);
  const KPFreeTransformFilter::Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(m[k], identity[k]) << k;
  // Default-constructed parameters stand for the full square, so they must give the same identity.
  // Decoding an archive without keys is different: it gives zeros, as the archive test shows.
  EXPECT_EQ(KPFreeTransformFilter::computeTransform3D(KPFreeTransformParams{}), identity);
}

TEST(FreeTransformTest, TheRectanglesCornersGoToTheQuadsCorners) {
  struct Case {
    std::string name;
    std::array<double, 4> rect;
    std::array<double, 8> quad;
  };
  // Each rectangle is x, y, width, height. The second case starts away from (-1, -1) and has
  // unequal sides, so a formula that holds only for the clip square fails there. The third swaps
  // left and right, which reverses the winding of the quadrilateral.
  const std::vector<Case> cases{
      {"perspective", {-1, -1, 2, 2}, {-0.6, -0.9, 0.8, -0.5, -1, 1, 0.9, 0.7}},
      {"shifted rectangle", {0.5, 2, 3, 1.5}, {0.1, 0.2, 2.5, -0.3, 0.4, 1.9, 2.2, 2.4}},
      {"mirrored", {-1, -1, 2, 2}, {1, -1, -1, -1, 1, 1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& [x, y, w, h] = c.rect;
    const auto& q = c.quad;
    const auto m =
        KPFreeTransformFilter::rectToQuad(x, y, w, h, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    // The source corners must be listed in the quad's order, since corner k is compared with q[2k]
    // and q[2k + 1]. For the shifted rectangle, corner 3 is (0.5 + 3, 2 + 1.5) = (3.5, 3.5) and
    // has to land on (2.2, 2.4).
    const std::array<std::array<double, 2>, 4> from{{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
    for (size_t k = 0; k < 4; ++k) {
      const auto to = mapped(m, from[k][0], from[k][1]);
      EXPECT_NEAR(to[0], q[2 * k], 1e-9) << k;
      EXPECT_NEAR(to[1], q[2 * k + 1], 1e-9) << k;
    }
  }
  // All four corners in one point: the denominator is held off 0.
  double i = 0;
  const auto m = KPFreeTransformFilter::rectToQuad(-1, -1, 2, 2, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, &i);
  EXPECT_GE(std::abs(i), KPFreeTransformFilter::kMinDenominator);
  for (const double v : m) EXPECT_TRUE(std::isfinite(v));
  // The points come in another order here, top right first, because the box depends only on their
  // extremes: x runs from -1 to 0.9 and y from -0.9 to 1, so both sides are 1.9.
  EXPECT_EQ(KPFreeTransformFilter::boundingBoxForQuad({0.8, -0.5}, {-0.6, -0.9}, {-1, 1}, {0.9, 0.7}),
            (plat::Rect{-1, -0.9, 1.9, 1.9}));
}

TEST(FreeTransformTest, TheArchiveHoldsEightFloatsAndMissingKeysReadZero) {
  // 0.9, 0.6 and 1/3 have no exact binary form, so narrowing them to float changes their value.
  // The checks below depend on that.
  const KPFreeTransformParams params = corners({-0.5, -0.75, 0.9, -1, -1, 0.6, 1.0 / 3, 1});
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(params);
  ASSERT_TRUE(archive.has_value());
  const documenttest::ArchivedKeys expected{
      {"tlx", plat::Value(-0.5f)},          {"tly", plat::Value(-0.75f)}, {"trx", plat::Value(0.9f)},
      {"try", plat::Value(-1.0f)},          {"blx", plat::Value(-1.0f)},  {"bly", plat::Value(0.6f)},
      {"brx", plat::Value(float(1.0 / 3))}, {"bry", plat::Value(1.0f)}};
  EXPECT_EQ(documenttest::archivedRootKeys(*archive), expected);

  // The class is registered before the first decode, and the options then admit just this class
  // and plain numbers.
  KPFreeTransformParams::registerArchiveClass();
  plat::KeyedUnarchiver::Options options;
  options.allowedClasses = {KPFreeTransformParams::kClassName, std::string(plat::ArchiveClass::kNumber)};
  const auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<KPFreeTransformParams>(*archive, options);
  ASSERT_TRUE(decoded);
  // The decoded corners are floats widened back to double, so the inexact values are expected
  // through float: double(0.9f) is not equal to 0.9. The others, such as -0.75, are exact in both
  // types and can be written plainly.
  EXPECT_EQ(*decoded, corners({-0.5, -0.75, double(0.9f), -1, -1, double(0.6f), double(float(1.0 / 3)), 1}));

  // Archives under the real class name but writes no keys, so the decoder of KPFreeTransformParams
  // runs and finds all eight missing.
  class Bare : public plat::Archivable {
   public:
    std::string className() const override { return KPFreeTransformParams::kClassName; }
    void encodeWithCoder(plat::KeyedArchiver&) const override {}
  };
  const auto bare = plat::KeyedArchiver::archivedDataWithRootObject(Bare{});
  ASSERT_TRUE(bare.has_value());
  const auto zeros = plat::KeyedUnarchiver::unarchiveObjectOfType<KPFreeTransformParams>(*bare, options);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(*zeros, corners({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ColourToolTest, FreeTransformDrawsTheProjectiveMap) {
  struct Case {
    std::string name;
    std::array<double, 8> quad;
  };
  const std::vector<Case> cases{
      {"untransformed", {-1, -1, 1, -1, -1, 1, 1, 1}},
      {"perspective", {-0.6, -0.9, 0.8, -0.5, -1, 1, 0.9, 0.7}},
      {"smaller and turned", {-0.2, -0.8, 0.7, -0.3, -0.7, 0.4, 0.3, 0.85}},
  };
  const auto input = testsupport::paintedImage(kQuadWidth, kQuadHeight, quadPixel);
  const distortref::Pixels before{kQuadWidth, kQuadHeight, testsupport::pixelsOf(input)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pass = KPFilterProjector::create<KPFreeTransformFilter>();
    plat::Value::Dictionary params;
    params.set(KPFreeTransformFilter::kParamsKey, corners(c.quad).toValue());
    pass->updateParams(plat::Value(std::move(params)));
    const auto got = run(*pass, input);
    // The reference uses the matrix that computeTransform3D gives for the same corners. The matrix
    // itself is checked by the tests above, so this one covers how the pass applies it to pixels.
    const auto m = KPFreeTransformFilter::computeTransform3D(corners(c.quad));
    const auto want = distortref::drawnThrough(
        before, [&](int x, int y) { return distortref::projectiveFrom(m, kQuadWidth, kQuadHeight, x, y); });
    int compared = 0;
    EXPECT_EQ(distortref::offInside(got, want, 1, &compared), 0);
    // Without a minimum, no mismatches could also mean that nothing was compared. More than half
    // of the 768 pixels have to count.
    EXPECT_GT(compared, kQuadWidth * kQuadHeight / 2);
    // Here the match has to be exact, without the tolerance of 1 allowed above.
    if (c.name == "untransformed") {
      EXPECT_EQ(got, before.bytes) << "the default corners leave the layer";
    }
  }
  // A dictionary without corners draws the last quadrilateral again.
  auto pass = KPFilterProjector::create<KPFreeTransformFilter>();
  plat::Value::Dictionary first;
  first.set(KPFreeTransformFilter::kParamsKey, corners(cases[1].quad).toValue());
  pass->updateParams(plat::Value(std::move(first)));
  const auto once = run(*pass, input);
  // The empty dictionary goes to the same pass object, which must keep the corners it was given
  // before. Both the parameters and the redrawn pixels are checked.
  pass->updateParams(plat::Value(plat::Value::Dictionary{}));
  EXPECT_EQ(pass->currentParams(), corners(cases[1].quad));
  EXPECT_EQ(run(*pass, input), once);
}
