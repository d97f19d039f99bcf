// The lens blur pass: its sizes, the aperture kernel read upside down (a
// bright pixel dilated by an asymmetric aperture becomes the aperture
// upright), when the Gaussian and the dilations run again, and its pixels
// against the law for each focus shape.

#include <cmath>

#include "colortools/ColourToolFixture.h"
#include "core/oZImage.h"
#include "effects/blur/BlurLaws.h"
#include "effects/blur/KPLensBlurFilter.h"
#include "platform/foundation/Bundle.h"
#include "platform/gpu/Morphology.h"
#include "platform/imageio/ImageSource.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

constexpr int kLensW = 24;
constexpr int kLensH = 16;

// The opaque subject covers x 6 to 17 and y 3 to 12, with a rim one pixel wide at alpha 128 around
// it. The transparent pixels outside still carry colour, so colour leaking from under alpha 0
// would change the result.
Rgba lensCutOutPixel(int x, int y) {
  const bool inside = x >= 6 && x < 18 && y >= 3 && y < 13;
  const bool edge = x >= 5 && x < 19 && y >= 2 && y < 14;
  if (!edge) return {uint8_t(20 + 9 * y), uint8_t(220 - 6 * x), 50, 0};
  // A few bright spots in the subject for the apertures to grow.
  const bool spot = (x == 9 && y == 6) || (x == 14 && y == 9);
  return spot ? Rgba{255, 255, 255, 255}
              : Rgba{uint8_t(40 + 4 * x), uint8_t(30 + 5 * y), uint8_t(90 - 2 * x),
                     uint8_t(inside ? 255 : 128)};
}

// The kernel image of `shape` scaled to side k, as straight pixels.
std::shared_ptr<oZImage> kLensernelImage(int shape, int side) {
  // Shapes count from 0 and the image files from 1, so shape 13 loads bokeh14. A missing or
  // unreadable picture gives null, which the caller has to check.
  const auto path = plat::Bundle::pathForResource("bokeh" + std::to_string(shape + 1), "png", "bokeh");
  if (!path) return nullptr;
  const auto source = plat::imageio::ImageSource::createWithFile(*path);
  const auto picture = source ? source->createUprightImage() : std::nullopt;
  return picture ? oZImage::createWithImageWithMaxResolution(*picture, float(side)) : nullptr;
}

}  // namespace

TEST(LensBlurSizesTest, SigmaAndKernelSides) {
  EXPECT_EQ(KPLensBlurFilter::gaussSigma(0.2f), 4.0f);
  struct Case {
    float dilate;
    int d;
    std::array<int, 4> sides;
  };
  // The three sides fit 3 + 80 x dilate: 0 gives 3, 0.5 gives 43 and 1 gives 83. Each level
  // divides that side by its own scale factor, and the expected kernel sides are all odd, so each
  // has a centre pixel. Even at dilate 0 they stay at 1 or more.
  for (const Case& c :
       {Case{0.5f, 43, {43, 25, 15, 11}}, Case{0, 3, {3, 3, 1, 1}}, Case{1, 83, {83, 49, 29, 21}}}) {
    SCOPED_TRACE(c.dilate);
    const int d = KPLensBlurFilter::dilateSide(c.dilate);
    EXPECT_EQ(d, c.d);
    for (size_t level = 0; level < 4; ++level)
      EXPECT_EQ(KPLensBlurFilter::kernelSide(d / KPLensBlurFilter::kScaleFactor[level]), c.sides[level]);
  }
}

// Aperture 14 is a heart and 16 a teardrop, neither symmetric upside down.
TEST_F(ColourToolTest, ABrightPixelDilatedByAnApertureBecomesItUpright) {
  constexpr int kSide = 15;
  constexpr int kImage = 31;
  const auto device = KPMetalContext::defaultContext()->device();
  for (const int shape : {13, 15}) {
    SCOPED_TRACE(shape);
    const auto kernel = kLensernelImage(shape, kSide);
    ASSERT_TRUE(kernel) << "the aperture images come from tools/make-effect-assets";
    ASSERT_EQ(kernel->width(), kSide);
    auto probe = KPLensBlurFilter::probeForShape(shape, kSide);
    ASSERT_EQ(probe.size(), size_t(kSide * kSide));
    auto dilate = plat::gpu::Morphology::create(device, plat::gpu::Morphology::Operation::Dilate, kSide,
                                                kSide, std::move(probe));
    ASSERT_TRUE(dilate);
    // One white pixel at (15, 15) on opaque black. The dilation can only spread that pixel, so the
    // lit area of the output is the shape of the probe itself.
    const auto spot = testsupport::paintedImage(kImage, kImage, [](int x, int y) {
      const uint8_t v = x == kImage / 2 && y == kImage / 2 ? 255 : 0;
      return Rgba{v, v, v, 255};
    });
    const auto out = KPMetalImage::createWithSizeAndUsage(spot->size(), KPMetalImage::kReadWriteRenderUsage);
    auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    ASSERT_TRUE(dilate->encode(commandBuffer, spot->texture(), out->texture()));
    commandBuffer->commit();
    // The GPU works asynchronously, so the output may be read only after the command buffer has
    // completed.
    commandBuffer->waitUntilCompleted();
    const auto got = testsupport::pixelsOf(out);
    int lit = 0, top = 0, bottom = 0;
    for (int y = 0; y < kImage; ++y)
      for (int x = 0; x < kImage; ++x) {
        // Lines the kernel's centre (7, 7) up with the bright pixel (15, 15) without any flip.
        // Output pixel (8, 8) falls on kernel pixel (0, 0) and (22, 22) on (14, 14).
        const int kx = x - kImage / 2 + kSide / 2, ky = y - kImage / 2 + kSide / 2;
        // The dark pixels of the aperture picture, 128 or less, are its opening. Outside the 15 x
        // 15 square the output must stay black, and the bounds are tested first so that getPixelY
        // is not called out of range.
        const bool aperture =
            kx >= 0 && ky >= 0 && kx < kSide && ky < kSide && kernel->getPixelY(kx, ky)[0] <= 128;
        const bool bright = got[size_t(y * kImage + x)][0] == 255;
        ASSERT_EQ(bright, aperture) << x << ", " << y;
        lit += bright;
        (ky < kSide / 2 ? top : bottom) += bright;
      }
    // If the picture had no dark pixels and the output stayed black, the comparison above would
    // still pass, so some pixels have to be lit.
    EXPECT_GT(lit, 0);
    EXPECT_NE(top, bottom) << "the aperture is not symmetric upside down";
  }
}

// The counters add up over one pass object, so each expectation depends on the runs before it. The
// steps cannot be reordered without changing the numbers.
TEST_F(ColourToolTest, LensPassesRunAgainOnlyWhenTheirValuesMove) {
  auto pass = KPFilterProjector::create<KPLensBlurFilter>();
  const auto input = testsupport::paintedImage(kLensW, kLensH, lensCutOutPixel);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 1);
  EXPECT_EQ(pass->dilateCount(), 1);
  // These are the sides that the sizes test lists for dilate 0.5, so the store starts with that
  // radius.
  EXPECT_EQ(pass->kernelSides(), (std::array<int, 4>{43, 25, 15, 11}));
  // The store already holds aperture 0. Setting it again must not count as a change.
  store()->setLensBlurShapeIndex(0);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 1) << "the same aperture again";
  EXPECT_EQ(pass->dilateCount(), 1);
  store()->setLensBlurShapeIndex(4);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 1);
  EXPECT_EQ(pass->dilateCount(), 2) << "a new aperture dilates again";
  // The dilations work on the Gaussian's output, so a new Gaussian radius makes both stages run
  // again, while a new aperture or dilate radius leaves the Gaussian's result in use.
  store()->setLensBlurGaussRadius(0.5f);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 2) << "new lights";
  EXPECT_EQ(pass->dilateCount(), 3) << "and the dilations after them";
  store()->setLensBlurDilateRadius(0);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 2);
  EXPECT_EQ(pass->dilateCount(), 4);
  EXPECT_EQ(pass->kernelSides(), (std::array<int, 4>{3, 3, 1, 1}));
  // Switching to the background changes what the Gaussian is fed, so its result can no longer be
  // reused even though its radius is the same.
  store()->setLensBlurIsForeground(false);
  run(*pass, input);
  EXPECT_EQ(pass->gaussCount(), 3) << "a new input";
}

TEST_F(ColourToolTest, EachLensShapeMatchesItsLaw) {
  struct Case {
    const char* name;
    int shape;
    bool isForeground;
  };
  const auto input = testsupport::paintedImage(kLensW, kLensH, lensCutOutPixel);
  const auto sharp = testsupport::pixelsOf(input);
  for (const Case& c : {Case{"linear", 0, true}, Case{"bilinear, background", 1, false},
                        Case{"radial", 2, true}, Case{"inverse radial, background", 3, false}}) {
    SCOPED_TRACE(c.name);
    // Drops the shared app data so that no setting of the previous case carries over. This has to
    // come before the setters and before the pass is created, or they would work on the old store.
    oZAppData::releaseSharedInstance();
    store()->setLensBlurDilateRadius(0.1f);
    store()->setLensBlurCenterY(0.4f);
    store()->setLensBlurInnerRadius(0.1f);
    store()->setLensBlurIsForeground(c.isForeground);
    auto pass = KPFilterProjector::create<KPLensBlurFilter>();
    plat::Value::Dictionary params;
    // The shape type reaches the pass through its parameters, while the other settings are written
    // to the store.
    params.set("lensBlurShapeType", double(c.shape));
    pass->updateParams(plat::Value(std::move(params)));
    const auto got = run(*pass, input);
    std::array<std::vector<Rgba>, 4> levels;
    // blurref::focus takes the levels in the reverse of dilateOutput's order: level 0 is output 3
    // and level 3 is output 0.
    for (size_t i = 0; i < 4; ++i) levels[i] = testsupport::pixelsOf(pass->dilateOutput()[3 - i]);
    const FocusShapeFSBuffer block = pass->makeBlock({kLensW, kLensH});
    std::vector<Rgba> want(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      // The law is evaluated at pixel centres, as a fragment shader is. Pixel 25 is column 1, row
      // 1, which gives u = 1.5 / 24 = 0.0625 and v = 1.5 / 16 = 0.09375.
      const float u = (float(i % kLensW) + 0.5f) / kLensW, v = (float(i / kLensW) + 0.5f) / kLensH;
      want[i] = blurref::focus(sharp[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]},
                               blurref::focusAmount(c.shape, block, u, v), c.isForeground, 0);
    }
    EXPECT_EQ(colourtest::offByMoreThanOne(got, want), 0);
    // The tolerance of 1 above would mean little if the blur hardly changed the picture, so the
    // result must also differ from the input.
    EXPECT_NE(colourtest::offByMoreThanOne(got, sharp), 0);
  }
}
