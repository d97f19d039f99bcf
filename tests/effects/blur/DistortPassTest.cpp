// The distortion passes: their blocks against goldens (the circle radius
// never under a pixel), their pixels against the CPU laws on small images
// (with and without an eraser selection, unblurred: the base pass's blur
// would smear a selection this small), the glass noise's size and seed.

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/blur/KPBumpFilter.h"
#include "effects/blur/KPGlassFilter.h"
#include "effects/blur/KPPinchFilter.h"
#include "effects/blur/KPPolarTransformFilter.h"
#include "effects/blur/KPRippleFilter.h"
#include "effects/blur/KPSwirlFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPPassResources.h"
#include "platform/gpu/RenderPipelineState.h"
#include "support/DistortReference.h"

namespace {

using colourtest::Rgba;
using colourtest::store;
using distortref::Point;

constexpr int kPassWidth = 32;
constexpr int kPassHeight = 24;

// Smooth in every channel, so that the laws' small differences in where
// they read stay within a step.
Rgba smoothPixel(int x, int y) {
  // No channel leaves a byte on the 32 x 24 image: red ends at 40 + 155 = 195, green at 30 + 184 =
  // 214, blue at 200 - 93 - 46 = 61 and alpha at 255 - 93 = 162. A wrap would put a hard edge into
  // an image that has to be smooth.
  return {uint8_t(40 + 5 * x), uint8_t(30 + 8 * y), uint8_t(200 - 3 * x - 2 * y), uint8_t(255 - 3 * x)};
}

// The bytes are in rows from the top, width * height of them, as pixelsOf gives them.
distortref::Pixels pixelsFrom(const std::vector<Rgba>& bytes, int width, int height) {
  return {width, height, bytes};
}

// Copies the noise out of the image so that a law can read the same glass as the pass. The pointer
// steps four bytes a pixel with no gap between rows.
distortref::Pixels noiseOf(const oZImage& image) {
  distortref::Pixels noise{image.width(), image.height(), {}};
  const uint8_t* p = image.pixelArray();
  for (int i = 0; i < image.width() * image.height(); ++i, p += 4)
    noise.bytes.push_back({p[0], p[1], p[2], p[3]});
  return noise;
}

// Builds the dictionary a pass takes in updateParams. Numbers are held as doubles, which hold each
// float exactly, and a key left out here stays missing, which is how the tests reach the store's
// values.
plat::Value params(std::initializer_list<std::pair<const char*, double>> values) {
  plat::Value::Dictionary dictionary;
  for (const auto& [key, value] : values) dictionary.set(key, plat::Value(value));
  return plat::Value(std::move(dictionary));
}

// The left half opaque: the eraser keeps the layer there.
std::shared_ptr<KPMetalImage> leftHalfErased() {
  // Columns 0 to 15 get alpha 255 and columns 16 to 31 get 0. The colour is black throughout, so
  // only alpha tells the halves apart.
  return testsupport::paintedImage(kPassWidth, kPassHeight, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < kPassWidth / 2 ? 255 : 0)};
  });
}

// The law's side of leftHalfErased: the split must fall on the same column. It is a hard 1 or 0,
// so it fits the pass only while the selection is read unblurred.
float keepLeftHalf(int x, int) {
  return x < kPassWidth / 2 ? 1.0f : 0.0f;
}

using CircleLaw = Point (*)(Point, float, Point, float);

// Any name other than swirl or bump gives a pinch. circleLaw falls back in the same way, so a new
// effect has to be added to both, or a pass would be held to the wrong law.
std::shared_ptr<KPCircleDistortFilter> makeCircle(const std::string& name) {
  if (name == "swirl") return KPFilterProjector::create<KPSwirlFilter>();
  if (name == "bump") return KPFilterProjector::create<KPBumpFilter>();
  return KPFilterProjector::create<KPPinchFilter>();
}

CircleLaw circleLaw(const std::string& name) {
  if (name == "swirl") return distortref::swirlFrom;
  if (name == "bump") return distortref::bumpFrom;
  return distortref::pinchFrom;
}

}  // namespace

// What the pass tests share: the small smooth input. The selection they set and the runs they make
// go through the base fixture's environment and run().
class DistortPassTest : public ColourToolTest {
 protected:
  static std::shared_ptr<KPMetalImage> smooth() {
    return testsupport::paintedImage(kPassWidth, kPassHeight, smoothPixel);
  }
};

// Swirl, bump and pinch read their block through a vertex stage that
// declares it at its size, so validation refuses a buffer of another length
// (an open-ended block would take any longer one).
TEST_F(DistortPassTest, CircleBlocksAreHeldToTheirExactSize) {
  // No drawing happens here: a pipeline is built from the filter's own vertex and erasable
  // fragment shaders, and the program's record of its storage blocks is questioned.
  for (const std::string name : {"swirl", "bump", "pinch"}) {
    const auto filter = makeCircle(name);
    std::string error;
    const auto pipeline = kppass::makeRenderPipeline(
        *KPMetalContext::defaultContext(),
        {"circle block " + name, filter->getVertexShader(), filter->erasableShader()}, error);
    ASSERT_TRUE(pipeline) << name << ": " << error;
    const auto blocks = pipeline->programInfo().storageBlocks;
    // The circle block sits one place after the base of the fragment buffers. It is looked up with
    // count first, as at() would throw on a missing binding and end the test without naming the
    // effect.
    ASSERT_TRUE(blocks.count(plat::gpu::kFragmentBufferBindingBase + 1)) << name;
    const auto& block = blocks.at(plat::gpu::kFragmentBufferBindingBase + 1);
    EXPECT_FALSE(block.runtimeSized) << name;
    EXPECT_TRUE(block.accepts(sizeof(CircleDistortFSBuffer))) << name;
    // Sixteen bytes too many must be refused. This is the check an open-ended block would fail,
    // while the one above would pass for it.
    EXPECT_FALSE(block.accepts(sizeof(CircleDistortFSBuffer) + 16)) << name;
  }
}

// Checks makeBlock alone, with no drawing. Each row gives the dictionary, the store's radius and
// the block wanted from the two.
TEST_F(DistortPassTest, CircleBlocksTakeTheDictionaryElseTheStoreInPixels) {
  struct Case {
    std::string name, effect;
    plat::Value params;
    float storeRadius;
    CircleDistortFSBuffer want;
  };
  // The sides differ so that mixed-up axes show. The middle is (20, 15), and the store's radius is
  // a share of the shorter side: 0.3 * 30 = 9 and 0.5 * 30 = 15. A published centre is a share of
  // its own side, 0.25 * 40 = 10 and 0.75 * 30 = 22.5, while a published radius is in pixels
  // already.
  const plat::Size input{40, 30};
  const std::vector<Case> cases{
      {"defaults: middle, 0.3 of the shorter side", "swirl", params({}), 0.3f, {0, 0, {20, 15}, 9, 1.0f / 9}},
      {"published values",
       "bump",
       params({{"bumpCenterX", 0.25}, {"bumpCenterY", 0.75}, {"bumpRadius", 12.5}, {"bumpAmount", 0.4}}),
       0.3f,
       {0.4f, 0, {10, 22.5f}, 12.5f, 1.0f / 12.5f}},
      {"the store's centre is not read",
       "pinch",
       params({{"pinchAmount", 2}}),
       0.5f,
       {2, 0, {20, 15}, 15, 1.0f / 15}},
      {"a radius pinched to nothing is one pixel", "pinch", params({}), 0, {0, 0, {20, 15}, 1, 1}},
      {"a published radius of 0 is one pixel",
       "swirl",
       params({{"swirlRadius", 0}}),
       0.3f,
       {0, 0, {20, 15}, 1, 1}},
      {"a negative radius is one pixel", "bump", params({{"bumpRadius", -3}}), 0.3f, {0, 0, {20, 15}, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous row wrote to the store, so that each row starts from the defaults.
    oZAppData::releaseSharedInstance();
    const auto pass = makeCircle(c.effect);
    // A centre planted to be ignored: if the store's were read, the block would hold (36, 3)
    // instead of (20, 15).
    store()->setValueForKey(plat::Value(0.9), pass->keys().centreX);
    store()->setValueForKey(plat::Value(0.1), pass->keys().centreY);
    store()->setValueForKey(plat::Value(double(c.storeRadius)), pass->keys().radius);
    pass->updateParams(c.params);
    const CircleDistortFSBuffer got = pass->makeBlock(input);
    // Compared byte for byte, the zero second member included, so the inverse radius has to come
    // out as the same float as 1 / radius.
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof(got)), 0)
        << got.amount << " (" << got.centre[0] << ", " << got.centre[1] << ") " << got.radius << " "
        << got.invRadius;
    // A radius of 0 would give an infinite inverse; the floor of one pixel is what keeps it
    // finite.
    EXPECT_TRUE(std::isfinite(got.invRadius));
  }
}

// Runs each effect on the GPU and sets its pixels against the CPU law fed with the pass's own
// block. A wrong block would mislead both sides alike, which is why the blocks have their own test
// above.
TEST_F(DistortPassTest, EachCircleDistortionMatchesItsLaw) {
  struct Case {
    std::string name, effect;
    float amount, centreX, centreY, radius;
    bool erased;
  };
  const std::vector<Case> cases{
      {"swirl at rest", "swirl", 0, 0.5f, 0.5f, 10, false},
      {"swirl one way", "swirl", 1, 0.5f, 0.5f, 10, false},
      {"swirl the other way, off centre", "swirl", -0.5f, 0.3f, 0.6f, 12, false},
      {"swirl three turns round", "swirl", 6, 0.5f, 0.5f, 12, false},
      {"full bump", "bump", 1, 0.5f, 0.5f, 11, false},
      {"bump half erased", "bump", 0.6f, 0.6f, 0.4f, 9, true},
      {"full pinch", "pinch", 2, 0.5f, 0.5f, 11, false},
      {"pinch at a corner", "pinch", 1.5f, 0.1f, 0.1f, 14, false},
  };
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    environment->selection = c.erased ? leftHalfErased() : nullptr;
    const auto pass = makeCircle(c.effect);
    pass->setFastBlurSupported(false);
    // The key names differ from effect to effect, so they are asked of the pass; the same loop can
    // then drive all three.
    const auto& k = pass->keys();
    pass->updateParams(
        params({{k.amount, c.amount}, {k.centreX, c.centreX}, {k.centreY, c.centreY}, {k.radius, c.radius}}));
    const auto got = run(*pass, input);
    // Built for the size the run had, so the centre is in pixels as the law expects: 0.3 and 0.6
    // of 32 x 24 give (9.6, 14.4).
    const CircleDistortFSBuffer b = pass->makeBlock(input->size());
    const CircleLaw law = circleLaw(c.effect);
    const auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) {
          return law(p, b.amount, {b.centre[0], b.centre[1]}, b.invRadius);
        },
        c.erased ? keepLeftHalf : distortref::noEraser);
    // The last argument of offBy is the difference allowed per pixel: 1 for a match with the law,
    // 0 for the very same bytes, and larger ones to show that something clearly moved.
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    // At rest the output must equal the input exactly. Otherwise some pixel must be off by more
    // than 2, which the tolerance of 1 above could not hide, so a pass that draws nothing new
    // fails.
    if (c.amount == 0)
      EXPECT_EQ(distortref::offBy(got, before, 0), 0) << "no amount moves nothing";
    else
      EXPECT_GT(distortref::offBy(got, before, 2), 0) << "the effect moved pixels";
  }
}

// A swirl over a wide circle on hard edges, held to its law at one step: a
// read a hundredth of a pixel away from where the law reads moves an edge's
// level by more. So the turn's cosine and sine must hold to about 1e-5 over
// every half turn the amounts reach (both senses, several turns), which the
// small circles above cannot tell.
TEST_F(DistortPassTest, AWideSwirlTurnsHardEdgesWhereItsLawReads) {
  // With a radius of 120 about the middle at 128 the circle runs from 8 to 248 and stays inside
  // the image. An error of 1e-5 in the cosine or sine shifts a read 120 pixels out by 0.0012 of a
  // pixel, about 0.3 of a level on a full edge; 1e-4 would shift it by 0.012 and cost about 3
  // levels.
  constexpr int kSide = 256;
  const auto input = testsupport::paintedImage(kSide, kSide, [](int x, int y) {
    // Squares of three pixels, 0 beside 255, with green the reverse of red and blue. Each edge is
    // a full step, so a small shift in the read shows as a large change in level.
    const auto v = uint8_t(((x / 3) + (y / 3)) % 2 == 0 ? 0 : 255);
    return Rgba{v, uint8_t(255 - v), v, 255};
  });
  const auto before = testsupport::pixelsOf(input);
  for (const float amount : {1.0f, -0.7f, 2.5f, -6.0f}) {
    SCOPED_TRACE(amount);
    const auto pass = makeCircle("swirl");
    pass->setFastBlurSupported(false);
    const auto& k = pass->keys();
    pass->updateParams(params({{k.amount, amount}, {k.centreX, 0.5f}, {k.centreY, 0.5f}, {k.radius, 120}}));
    const auto got = run(*pass, input);
    const CircleDistortFSBuffer b = pass->makeBlock(input->size());
    const auto want = distortref::displaced(
        pixelsFrom(before, kSide, kSide),
        [&](Point p) {
          return distortref::swirlFrom(p, b.amount, {b.centre[0], b.centre[1]}, b.invRadius);
        },
        distortref::noEraser);
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    EXPECT_GT(distortref::offBy(got, before, 64), 0) << "the edges moved";
  }
}

// The split draws of a texel-for-texel run: each target pixel in exactly
// one draw, the moving draws first, every pixel the law can move (centre
// within the radius) in a moving draw, the moving draws' columns on whole
// tiles; a circle that misses part of the target leaves that part to the
// unmoved program.
TEST(CircleDistortPlan, EachPixelIsDrawnOnceAndTheCircleByTheDistortion) {
  // Works on the plan alone, with no GPU. It counts how often each pixel is covered and by which
  // kind of draw, then compares that with the circle itself.
  struct Case {
    std::string name;
    int width, height;
    float centreX, centreY, radius;
    bool wantUnmoved;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The rows without an unmoved draw are the ones whose circle covers the whole target: radius
  // 1000 on 130 x 70, and the infinite radius. In the others at least a corner lies outside the
  // circle.
  const std::vector<Case> cases{
      {"circle inside, two bands' worth", 200, 400, 100, 200, 40, true},
      {"circle of a quarter of the side, middle", 2048, 2048, 1024, 1024, 512, true},
      {"crossing the left and top edges", 300, 200, 10, 5, 90, true},
      {"centre beyond the right edge", 120, 90, 150, 45, 60, true},
      {"circle far outside", 100, 100, -500, 50, 20, true},
      {"radius larger than the image", 130, 70, 60, 30, 1000, false},
      {"one pixel radius", 300, 300, 150, 150, 1, true},
      {"one row", 77, 1, 30, 0.5f, 5, true},
      {"infinite radius", 50, 80, 25, 40, inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CircleDistortFSBuffer block{};
    block.centre[0] = c.centreX;
    block.centre[1] = c.centreY;
    block.radius = c.radius;
    // For the infinite radius this is 0, not NaN, so that row is a valid block.
    block.invRadius = 1.0f / c.radius;
    const auto draws = KPCircleDistortFilter::planDraws(c.width, c.height, block);
    // An empty plan means one draw of the whole quad, as the next test shows, and would make the
    // counts below meaningless.
    ASSERT_FALSE(draws.empty());
    std::vector<int> times(size_t(c.width * c.height), 0);
    std::vector<bool> moves(times.size(), false);
    bool sawUnmoved = false;
    for (const auto& draw : draws) {
      // The flag is latched by the first unmoved draw, so any moving draw that follows it is
      // caught, wherever it comes.
      EXPECT_FALSE(draw.moves && sawUnmoved) << "a moving draw after an unmoved one";
      sawUnmoved = sawUnmoved || !draw.moves;
      // These two must stop the test, not just note a failure: the loops below index the counters
      // by these rectangles and would write outside them.
      ASSERT_LE(draw.rect.x + draw.rect.width, uint32_t(c.width));
      ASSERT_LE(draw.rect.y + draw.rect.height, uint32_t(c.height));
      EXPECT_GT(draw.rect.width * draw.rect.height, 0u);
      if (draw.moves) {
        // No tile shared with another draw.
        const uint32_t tile = KPCircleDistortFilter::kTileColumns;
        // A moving draw starts on a whole tile and ends on one, or at the target's right edge,
        // whose width need not be a multiple of the tile: 77 in the row named one row.
        EXPECT_EQ(draw.rect.x % tile, 0u) << draw.rect.x;
        const uint32_t right = draw.rect.x + draw.rect.width;
        EXPECT_TRUE(right % tile == 0 || right == uint32_t(c.width)) << right;
      }
      for (uint32_t y = draw.rect.y; y < draw.rect.y + draw.rect.height; ++y)
        for (uint32_t x = draw.rect.x; x < draw.rect.x + draw.rect.width; ++x) {
          ++times[y * uint32_t(c.width) + x];
          // Holds the kind of the last draw over the pixel. That is the only one as long as the
          // count of pixels drawn twice is 0, which is checked below.
          moves[y * uint32_t(c.width) + x] = draw.moves;
        }
    }
    EXPECT_EQ(sawUnmoved, c.wantUnmoved);
    int twice = 0, missed = 0, movableLeft = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const size_t i = size_t(y * c.width + x);
        twice += times[i] > 1;
        missed += times[i] == 0;
        // Measured from the pixel's centre. With radius 5 about (30, 0.5) in the single row, x =
        // 25 is 4.5 away and counts, x = 24 is 5.5 away and does not, so columns 25 to 34 must be
        // in a moving draw.
        const double d = std::hypot(x + 0.5 - c.centreX, y + 0.5 - c.centreY);
        // Only one direction is held: a pixel outside the circle may lie in a moving draw, as
        // whole tiles take in more than the circle.
        movableLeft += d < double(c.radius) && !moves[i];
      }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(movableLeft, 0);
  }
}

// Comparisons with NaN are false, so no rectangle can be bounded by such a circle. Each of the
// three values is made NaN in turn, and the plan must come back empty, which stands for the whole
// quad.
TEST(CircleDistortPlan, ACentreOrRadiusThatIsNotANumberDrawsTheWholeQuad) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::array<float, 3>> cases{{nan, 10, 5}, {10, nan, 5}, {10, 10, nan}};
  for (const auto& [x, y, radius] : cases) {
    CircleDistortFSBuffer block{};
    block.centre[0] = x;
    block.centre[1] = y;
    block.radius = radius;
    block.invRadius = 1.0f / radius;
    EXPECT_TRUE(KPCircleDistortFilter::planDraws(40, 30, block).empty()) << x << " " << y << " " << radius;
  }
}

// The applying run's split draws write the bytes of the one whole draw, for
// each distortion, at circles inside, across the edges, beyond them and
// larger than the layer, over a noisy layer of several bands, opaque and at
// half opacity. The wide layers put the unmoved draws' interpolated
// coordinates thousands of texels from the origin, where they are least
// exact: the unmoved program must still read each pixel's own texel there.
TEST_F(DistortPassTest, ASplitRunWritesTheBytesOfOneWholeDraw) {
  // The same pass draws the same input twice, whole and split, and the two targets are compared
  // with each other instead of with a law.
  struct Case {
    std::string name, effect;
    float amount, centreX, centreY, radius, opacity;
    int width, height;
  };
  const std::vector<Case> cases{
      {"swirl in the middle", "swirl", 1, 0.5f, 0.5f, 60, 1, 173, 151},
      {"swirl across the top left corner", "swirl", -2, 0.05f, 0.1f, 90, 1, 173, 151},
      {"swirl larger than the layer", "swirl", 1, 0.5f, 0.5f, 500, 1, 173, 151},
      {"bump across the right edge", "bump", 0.8f, 0.95f, 0.6f, 70, 0.5f, 173, 151},
      {"pinch below the bottom edge", "pinch", 1.5f, 0.4f, 1.2f, 80, 1, 173, 151},
      {"pinch of one pixel", "pinch", 2, 0.3f, 0.3f, 1, 1, 173, 151},
      {"swirl on a wide layer", "swirl", 1, 0.6f, 0.5f, 90, 1, 3001, 263},
      {"bump on a wide layer at half opacity", "bump", 0.7f, 0.3f, 0.6f, 120, 0.5f, 3001, 263},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Noise from a hash of the coordinates, the same on every run; unsigned overflow wraps by
    // rule. Neighbours are unrelated, so a read of the wrong texel shows. Alpha is 128 plus seven
    // bits, 128 to 255, so no pixel is fully clear.
    const auto input = testsupport::paintedImage(c.width, c.height, [](int x, int y) {
      uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
      h = h * 1664525u + 1013904223u;
      return Rgba{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(128 + (h >> 25))};
    });
    const auto pass = makeCircle(c.effect);
    const auto& k = pass->keys();
    // Centres are shares of the sides and may lie outside 0..1: the pinch at 1.2 sits at 1.2 * 151
    // = 181.2, and its radius of 80 reaches back up to 101.2. The radius is in pixels.
    pass->updateParams(
        params({{k.amount, c.amount}, {k.centreX, c.centreX}, {k.centreY, c.centreY}, {k.radius, c.radius}}));
    oZBlendInfo placement = oZBlendInfoMakeDefault();
    // Only the opacity leaves the default placement, so the layer still lands texel for texel and
    // may be split.
    placement.alpha = c.opacity;
    // This test calls the pass itself instead of going through run(), so it sets the applying mode
    // and the current environment on its own.
    pass->setApplying(true);
    KPFilterProjectorEnvironment::setCurrent(environment);
    // Each call gets a target of its own, so the second draw cannot pass by finding the first
    // one's pixels in place.
    const auto draw = [&](bool split) {
      pass->setSplitsDraws(split);
      const auto target =
          KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
      pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, placement, input->size(),
                                                                        input->size(), {0, 0}, 1, target);
      return testsupport::pixelsOf(target);
    };
    const auto whole = draw(false);
    // lastDraws tells of the latest run, so it is read between the two draws. Without this check,
    // two whole draws would agree and prove nothing about the split.
    EXPECT_TRUE(pass->lastDraws().empty());
    const auto split = draw(true);
    EXPECT_FALSE(pass->lastDraws().empty()) << "the run was split";
    EXPECT_EQ(distortref::offBy(split, whole, 0), 0);
    // A circle of one pixel holds the centres of only a few pixels and need not change any of
    // them, so that row is excused.
    if (c.radius > 1) {
      EXPECT_GT(distortref::offBy(whole, testsupport::pixelsOf(input), 0), 0) << "the effect moved pixels";
    }
  }
}

// A run reading an eraser selection, or placing the layer other than texel
// for texel, draws the whole quad at once.
TEST_F(DistortPassTest, OnlyAnUnselectedTexelForTexelRunIsSplit) {
  // Three runs of one pass, each read back through lastDraws: with a selection, without one, and
  // without one but with the layer moved.
  const auto input = smooth();
  const auto pass = makeCircle("swirl");
  pass->setFastBlurSupported(false);
  const auto& k = pass->keys();
  // A radius of 6 in the middle of 32 x 24 leaves much of the target outside the circle, so there
  // is something to split off.
  pass->updateParams(params({{k.amount, 1}, {k.centreX, 0.5f}, {k.centreY, 0.5f}, {k.radius, 6}}));
  environment->selection = leftHalfErased();
  run(*pass, input);
  EXPECT_TRUE(pass->lastDraws().empty()) << "with a selection";
  environment->selection = nullptr;
  run(*pass, input);
  EXPECT_FALSE(pass->lastDraws().empty()) << "applied without a selection";
  oZBlendInfo moved = oZBlendInfoMakeDefault();
  // The selection is still null from the run before, so an empty list after this draw is owed to
  // the offset and not to an eraser.
  moved.offset.x = 0.25;
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, moved, input->size(),
                                                                    input->size(), {0, 0}, 1, target);
  EXPECT_TRUE(pass->lastDraws().empty()) << "a moved layer";
}

// The layer's opacity scales what each circle distortion writes, with and
// without an eraser selection: the opacity reaches the fragment stage beside
// the block, and a stage that lost it would write the layer opaque.
TEST_F(DistortPassTest, ACircleDistortionWritesAtTheLayersOpacity) {
  // The law gives the pixels at full opacity, and the layer's opacity is then put on its alpha.
  // The bump row adds a selection, so the program that reads the eraser is covered as well.
  struct Case {
    std::string effect;
    float opacity;
    bool erased;
  };
  const std::vector<Case> cases{{"swirl", 0.5f, false}, {"bump", 0.25f, true}, {"pinch", 0.75f, false}};
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    environment->selection = c.erased ? leftHalfErased() : nullptr;
    // Set after the selection is chosen and before the draw, as this test calls the pass directly.
    KPFilterProjectorEnvironment::setCurrent(environment);
    const auto pass = makeCircle(c.effect);
    pass->setFastBlurSupported(false);
    const auto& k = pass->keys();
    pass->updateParams(params({{k.amount, 1}, {k.centreX, 0.5f}, {k.centreY, 0.5f}, {k.radius, 10}}));
    oZBlendInfo placement = oZBlendInfoMakeDefault();
    placement.alpha = c.opacity;
    pass->setApplying(true);
    const auto target =
        KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
    pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, placement, input->size(),
                                                                      input->size(), {0, 0}, 1, target);
    const auto got = testsupport::pixelsOf(target);
    const CircleDistortFSBuffer b = pass->makeBlock(input->size());
    const CircleLaw law = circleLaw(c.effect);
    auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) {
          return law(p, b.amount, {b.centre[0], b.centre[1]}, b.invRadius);
        },
        c.erased ? keepLeftHalf : distortref::noEraser);
    // Colours are straight, so only alpha is scaled, in the kept half too. 255 * 0.5 = 127.5
    // rounds to 128; a GPU that rounds it to 127 is still within the tolerance of 1.
    for (auto& pixel : want) pixel[3] = uint8_t(std::lround(pixel[3] * c.opacity));
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
  }
}

// One pass drawn with an eraser selection, then with none, then with one
// again: each run keeps what its selection asks and moves the rest by the
// law; only the runs with a selection read it.
TEST_F(DistortPassTest, ACircleDistortionFollowsTheSelectionFromRunToRun) {
  // One pass is kept through the three runs on purpose: a shader or selection left over from the
  // run before would show.
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  const auto pass = makeCircle("swirl");
  pass->setFastBlurSupported(false);
  const auto& k = pass->keys();
  // The centre is at 0.4 * 32 = 12.8 and the radius 12, so the circle spans about 0.8 to 24.8 and
  // crosses the eraser's edge at 16. Both the kept and the moved side then have pixels the swirl
  // could change.
  pass->updateParams(params({{k.amount, 1}, {k.centreX, 0.4f}, {k.centreY, 0.5f}, {k.radius, 12}}));
  // On, off and on again covers the change in both directions.
  for (const bool erased : {true, false, true}) {
    SCOPED_TRACE(erased ? "erased" : "no selection");
    environment->selection = erased ? leftHalfErased() : nullptr;
    const auto got = run(*pass, input);
    // The name shows which program drew. The pixels alone could not tell a run without a selection
    // from one that read an empty one.
    EXPECT_EQ(pass->lastFragmentShader(),
              erased ? "swirl_filter_fragment_shader" : "swirl_filter_fragment_shader_without_eraser");
    const CircleDistortFSBuffer b = pass->makeBlock(input->size());
    const auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) {
          return distortref::swirlFrom(p, b.amount, {b.centre[0], b.centre[1]}, b.invRadius);
        },
        erased ? keepLeftHalf : distortref::noEraser);
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
  }
}

TEST_F(DistortPassTest, RippleBlocksOnAWidth1024) {
  struct Case {
    std::string name;
    float frequency, amplitude, aspect;
    RippleFSBuffer want;
  };
  // The aspect scales wanted fit 1 / (2a + 0.02) on x below 0.51 and 1 / (2(1 - a) + 0.02) on y
  // from there up, the other axis staying 1. Aspect 0 gives 1 / 0.02 = 50 on x, 0.51 gives 1 /
  // (0.98 + 0.02) = 1, and 0.6 gives 1 / 0.82 on y.
  const std::vector<Case> cases{
      {"defaults", 0.5f, 0.5f, 0.5f, {0.2f, 20, {1 / 1.02f, 1}, {512, 384}}},
      {"aspect 0.51", 0.5f, 0.5f, 0.51f, {0.2f, 20, {1, 1}, {512, 384}}},
      {"aspect 0.6", 0.5f, 0.5f, 0.6f, {0.2f, 20, {1, 1 / 0.82f}, {512, 384}}},
      {"aspect 1", 0.5f, 0.5f, 1, {0.2f, 20, {1, 50}, {512, 384}}},
      {"aspect 0", 0.5f, 0.5f, 0, {0.2f, 20, {50, 1}, {512, 384}}},
      {"frequency 1 has no waves", 1, 1, 0.5f, {0, 40, {1 / 1.02f, 1}, {512, 384}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pass = KPFilterProjector::create<KPRippleFilter>();
    pass->updateParams(params(
        {{"rippleFrequency", c.frequency}, {"rippleAmplitude", c.amplitude}, {"rippleAspect", c.aspect}}));
    const RippleFSBuffer got = pass->makeBlock({1024, 768});
    EXPECT_NEAR(got.period, c.want.period, 1e-6);
    EXPECT_NEAR(got.amplitude, c.want.amplitude, 1e-5);
    EXPECT_NEAR(got.aspectScale[0], c.want.aspectScale[0], 2e-5);
    // Looser than the line above because of aspect 1: the divisor there is about 0.02 and comes
    // from a subtraction, and the division magnifies its error by 1 / 0.02 squared, or 2500. A
    // float error of 6e-8 becomes 1.5e-4.
    EXPECT_NEAR(got.aspectScale[1], c.want.aspectScale[1], 2e-4);
    EXPECT_EQ(got.centre[0], c.want.centre[0]);
    EXPECT_EQ(got.centre[1], c.want.centre[1]);
  }
  // The centre keys alone move the centre; the store has none.
  auto pass = KPFilterProjector::create<KPRippleFilter>();
  // The centre is a share of each side: 0.25 * 1024 = 256 and 1 * 768 = 768. Frequency is left
  // out, so the period of 0.2 can only come from the store's default.
  pass->updateParams(params({{"rippleCenterX", 0.25}, {"rippleCenterY", 1}}));
  const RippleFSBuffer moved = pass->makeBlock({1024, 768});
  EXPECT_EQ(moved.centre[0], 256);
  EXPECT_EQ(moved.centre[1], 768);
  EXPECT_EQ(moved.period, 0.2f) << "the store's frequency";
}

// Same scheme as the circle test: draw, build the block for the same size, and let the law say
// where each pixel reads from. Here the law takes the period and the two aspect scales besides the
// centre.
TEST_F(DistortPassTest, EachRippleMatchesItsLaw) {
  struct Case {
    std::string name;
    float frequency, amplitude, aspect, centreX, centreY;
    bool erased;
  };
  const std::vector<Case> cases{
      {"defaults", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, false},
      {"tight waves, stretched", 0.1f, 0.8f, 0.8f, 0.3f, 0.7f, false},
      {"half erased", 0.3f, 1, 0.2f, 0.5f, 0.5f, true},
      {"frequency 1 moves nothing", 1, 1, 0.5f, 0.5f, 0.5f, false},
  };
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    environment->selection = c.erased ? leftHalfErased() : nullptr;
    auto pass = KPFilterProjector::create<KPRippleFilter>();
    pass->setFastBlurSupported(false);
    pass->updateParams(params({{"rippleFrequency", c.frequency},
                               {"rippleAmplitude", c.amplitude},
                               {"rippleAspect", c.aspect},
                               {"rippleCenterX", c.centreX},
                               {"rippleCenterY", c.centreY}}));
    const auto got = run(*pass, input);
    const RippleFSBuffer b = pass->makeBlock(input->size());
    const auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) {
          return distortref::rippleFrom(p, b.period, b.amplitude, {b.aspectScale[0], b.aspectScale[1]},
                                        {b.centre[0], b.centre[1]});
        },
        c.erased ? keepLeftHalf : distortref::noEraser);
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    // This row runs at full amplitude, so nothing but the period of 0 holds the pixels still;
    // dividing by it unguarded would spoil them.
    if (c.frequency == 1)
      EXPECT_EQ(distortref::offBy(got, before, 0), 0) << "period 0 is the input, not NaN";
    else
      EXPECT_GT(distortref::offBy(got, before, 2), 0);
  }
}

TEST_F(DistortPassTest, GlassNoiseTakesTheFirstInputsShapeAndAFixedSeed) {
  struct Case {
    plat::Size input, noise;
  };
  // The longer side becomes 300 and the other follows in proportion: 3000 x 2000 gives 300 x 200.
  // For 1000 x 3 the short side would be 0.9, and it must come out as 1, never as an empty image.
  for (const Case& c : {Case{{3000, 2000}, {300, 200}}, Case{{2000, 3000}, {200, 300}},
                        Case{{512, 512}, {300, 300}}, Case{{1000, 3}, {300, 1}}}) {
    EXPECT_EQ(KPGlassFilter::noiseSizeFor(c.input), c.noise) << c.input.width << " x " << c.input.height;
  }
  // Two separate filters, because a fixed seed only shows when each makes its own noise.
  auto first = KPFilterProjector::create<KPGlassFilter>();
  auto second = KPFilterProjector::create<KPGlassFilter>();
  first->createRandomImageFor(KPMetalImage::createWithSize({60, 40}));
  second->createRandomImageFor(KPMetalImage::createWithSize({60, 40}));
  ASSERT_TRUE(first->randomImage());
  ASSERT_TRUE(first->randomTexture());
  // The input of 60 x 40 is smaller than the noise: the noise takes its proportions, not its size.
  EXPECT_EQ(first->randomImage()->width(), 300);
  EXPECT_EQ(first->randomImage()->height(), 200);
  const auto a = noiseOf(*first->randomImage()).bytes, b = noiseOf(*second->randomImage()).bytes;
  EXPECT_EQ(a, b) << "every opening draws the same glass";
  // Equal noise would also come from two blank images, so at least one pixel must differ from the
  // first in red or green.
  bool varies = false;
  for (const auto& p : a) {
    ASSERT_EQ(p[3], 255);
    varies = varies || p[0] != a[0][0] || p[1] != a[0][1];
  }
  EXPECT_TRUE(varies);
  // An input of 40 x 60 would ask for 200 x 300, so a width still at 300 shows that the second
  // call made nothing new.
  first->createRandomImageFor(KPMetalImage::createWithSize({40, 60}));
  EXPECT_EQ(first->randomImage()->width(), 300) << "a later input keeps the first noise";
}

// The displaced read filters in the GPU's fixed point; across hard edges it
// stays within a level of the law's exact weights. The glass moves by
// offsets the GPU and the law compute alike, so only the filtering differs.
TEST_F(DistortPassTest, TheDisplacedReadIsWithinALevelAcrossHardEdges) {
  // A checkerboard of single pixels: each neighbour is a full step of 255 away, so the filter's
  // weights decide the level nearly everywhere.
  const auto input = testsupport::paintedImage(kPassWidth, kPassHeight, [](int x, int y) {
    const auto v = uint8_t((x + y) % 2 == 0 ? 0 : 255);
    return Rgba{v, uint8_t(255 - v), v, 255};
  });
  const auto before = testsupport::pixelsOf(input);
  // All three glass types are read across the edges, as each gets its offsets in its own way.
  for (const int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    auto pass = KPFilterProjector::create<KPGlassFilter>();
    pass->setFastBlurSupported(false);
    pass->updateParams(params({{"glassFrequency", 0.7f}, {"glassAmplitude", 0.45f}, {"glassType", type}}));
    const auto got = run(*pass, input);
    const GlassFSBuffer b = pass->makeBlock();
    // Nobody asked for noise here, so the run itself has to have made it. The law must read this
    // very noise, or its offsets would differ from the pass's.
    ASSERT_TRUE(pass->randomImage());
    const auto noise = noiseOf(*pass->randomImage());
    const auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) { return distortref::glassFrom(p, b.frequency, b.amplitude, b.glassType, noise); },
        distortref::noEraser);
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    // Being near the law is not enough: some pixel must also have left its input by more than 64
    // levels, or the glass did not reach across the edges.
    EXPECT_GT(distortref::offBy(got, before, 64), 0) << "the edges moved";
  }
}

// Checks the pixels of each type and also the bytes of the block as they are sent, since the type
// is the one member that is not a float.
TEST_F(DistortPassTest, EachGlassTypeMatchesItsLaw) {
  struct Case {
    std::string name;
    float frequency, amplitude;
    int type;
    bool erased;
  };
  const std::vector<Case> cases{
      {"defaults", 0.7f, 0.5f, 0, false},
      {"ribbed", 0.8f, 0.9f, 1, false},
      {"tiles", 0.8f, 0.3f, 2, false},
      {"half erased", 0.7f, 1, 0, true},
  };
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    environment->selection = c.erased ? leftHalfErased() : nullptr;
    auto pass = KPFilterProjector::create<KPGlassFilter>();
    pass->setFastBlurSupported(false);
    pass->updateParams(
        params({{"glassFrequency", c.frequency}, {"glassAmplitude", c.amplitude}, {"glassType", c.type}}));
    const auto got = run(*pass, input);
    // The glass block takes no size, unlike the circle and ripple blocks, so nothing in it is in
    // pixels of the input.
    const GlassFSBuffer b = pass->makeBlock();
    EXPECT_EQ(b.glassType, c.type);
    const auto bytes = pass->blockBytes();
    ASSERT_EQ(bytes.size(), 12u);
    int32_t sentType = 0;
    // The type is the last four of the twelve bytes, after the two floats. It is copied out, as a
    // byte buffer should not be read through an integer pointer. Had 1 been sent as a float, it
    // would read back as 1065353216; 0 looks the same either way, so the ribbed and tiles rows
    // carry this check.
    std::memcpy(&sentType, bytes.data() + 8, 4);
    EXPECT_EQ(sentType, c.type) << "the type goes as an integer";
    ASSERT_TRUE(pass->randomImage());
    const auto noise = noiseOf(*pass->randomImage());
    const auto want = distortref::displaced(
        pixelsFrom(before, kPassWidth, kPassHeight),
        [&](Point p) { return distortref::glassFrom(p, b.frequency, b.amplitude, b.glassType, noise); },
        c.erased ? keepLeftHalf : distortref::noEraser);
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    EXPECT_GT(distortref::offBy(got, before, 2), 0);
  }
}

TEST_F(DistortPassTest, PlanetBlocks) {
  auto pass = KPFilterProjector::create<KPPolarTransformFilter>();
  const PolarFSBuffer defaults = pass->makeBlock();
  // The size factor as formed: the product in single precision.
  const float golden[6] = {0, 0.5f, 0, 1.1f, float(1 / (double(0.1f * 9.0f) + 1)), 0.5f};
  // The whole block is held bit for bit and so in its member order too. A size factor formed fully
  // in double precision could differ in its last bit and fail here, which is why the golden value
  // repeats the steps.
  EXPECT_EQ(std::memcmp(&defaults, golden, sizeof(golden)), 0);
  EXPECT_FLOAT_EQ(defaults.sizeFactor, 0.526316f);
  // Size 1 gives 1 / (9 + 1) = 0.1, where the default gave 1 / (0.9 + 1) = 0.526316. Gravity is
  // left out to show that a dictionary without a key falls back key by key, not as a whole.
  pass->updateParams(params({{"polarSize", 1}, {"polarFade", 1}, {"polarTwist", 0.25}}));
  const PolarFSBuffer ends = pass->makeBlock();
  EXPECT_FLOAT_EQ(ends.sizeFactor, 0.1f);
  EXPECT_FLOAT_EQ(ends.fadeFactor, 1.2f);
  EXPECT_EQ(ends.twist, 0.25f);
  EXPECT_EQ(ends.gravity, 0.5f) << "a missing key is the store's";
  // These answers shape the next test: with no eraser there is no erased row in it and no
  // selection to set.
  EXPECT_FALSE(pass->hasEraser());
  EXPECT_TRUE(pass->isTypeProjected());
  EXPECT_TRUE(pass->worksOnHalfImage());
}

// The planet has a reference of its own instead of a law passed to displaced, as its factors also
// cover the fade and not only where a pixel reads from.
TEST_F(DistortPassTest, EachPlanetMatchesItsLaw) {
  struct Case {
    std::string name;
    plat::Value params;
  };
  // The rows push the factors to their ends: size 0 gives a size factor of 1 / (0 + 1) = 1, and
  // fade is tried at 1 and at 0. Keys left out take the store's values.
  const std::vector<Case> cases{
      {"defaults", params({})},
      {"small world, turned and twisted",
       params({{"polarSize", 0}, {"polarRotation", 0.3}, {"polarTwist", 0.9}, {"polarFade", 1}})},
      {"zoomed, heavy, no fade", params({{"polarZoom", 0.6}, {"polarGravity", 0.9}, {"polarFade", 0}})},
  };
  const auto input = smooth();
  const auto before = testsupport::pixelsOf(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pass = KPFilterProjector::create<KPPolarTransformFilter>();
    pass->updateParams(c.params);
    const auto got = run(*pass, input);
    // The block is read back from the pass, so the reference gets the formed size and fade factors
    // and not the raw parameters.
    const PolarFSBuffer b = pass->makeBlock();
    const auto want = distortref::polar(pixelsFrom(before, kPassWidth, kPassHeight),
                                        {b.zoom, b.gravity, b.rotation, b.fadeFactor, b.sizeFactor, b.twist});
    EXPECT_EQ(distortref::offBy(got, want, 1), 0);
    EXPECT_GT(distortref::offBy(got, before, 2), 0);
  }
}
