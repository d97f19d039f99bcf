/*
 * Prepares a lens blur in stages and hands the results to a focus-shape shader. The input goes
 * through mInPainted, a Gaussian blur writes that into mBlurOutput, and a dilation with an
 * aperture picture spreads it into the levels of mDilateOutput. Each stage reads the one before,
 * so a new Gaussian result forces a new dilation, while a stage whose settings did not change is
 * skipped. composeCommandEncoderForInput then binds the levels, the blur map and the shape block
 * for the draw.
 */
#include "effects/blur/KPLensBlurFilter.h"

#include <cmath>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "effects/blur/KPBlurMap.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShapeMorphology.h"
#include "platform/imageio/ImageSource.h"

KPLensBlurFilter::KPLensBlurFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(FocusShapeFSBuffer), std::move(context)) {}

KPLensBlurFilter::~KPLensBlurFilter() = default;

// Halving and doubling in whole numbers makes the side odd, so the kernel has a centre pixel. A
// setting of 0 gives 2, then 3; 0.5 gives 42, then 43; 1 gives 82, then 83.
int KPLensBlurFilter::dilateSide(float dilate) {
  return 2 * int(std::lround(double(dilate) * 80 + 2) / 2) + 1;
}

// Odd for the same reason: 4.4 rounds to 4 and gives 5, and sizes that round to 0 or 1 give 1.
int KPLensBlurFilter::kernelSide(double size) {
  return 2 * int(std::lround(size) / 2) + 1;
}

// Loads the aperture for a zero-based shape, so shape 0 reads "bokeh1.png", and turns it into side
// x side values of 0 or 1. An empty result means failure.
std::vector<float> KPLensBlurFilter::probeForShape(int shape, int side) {
  const std::string name = "bokeh" + std::to_string(shape + 1);
  const auto path = plat::Bundle::pathForResource(name, "png", "bokeh");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  const auto picture = source ? source->createUprightImage() : std::nullopt;
  if (!picture) {
    plat::logError("KPLensBlurFilter: no aperture image \"{}.png\"", name);
    return {};
  }
  const auto pixels = oZImage::createWithImageWithMaxResolution(*picture, float(side));
  if (!pixels || pixels->width() != side || pixels->height() != side) {
    plat::logError("KPLensBlurFilter: aperture \"{}\" is not a square of at least {} pixels", name, side);
    return {};
  }
  const size_t count = size_t(side) * size_t(side);
  std::vector<float> probe(count);
  const uint8_t* last = pixels->pixelArray() + (count - 1) * 4;
  // Walks back from the last pixel, which turns the aperture by 180 degrees. Only the first
  // channel is tested: up to 128 gives 0, above it 1. The cast to a signed type must come before
  // the minus, or the index would wrap round.
  for (size_t i = 0; i < count; ++i) probe[i] = last[-ptrdiff_t(i) * 4] <= 128 ? 0.0f : 1.0f;
  return probe;
}

// An absent parameter means linear, and getFragmentShader treats unknown values the same way.
int KPLensBlurFilter::shapeType() const {
  const auto type = paramValue("lensBlurShapeType");
  return type ? int(*type) : focusshape::kLinear;
}

std::string KPLensBlurFilter::getFragmentShader() const {
  switch (shapeType()) {
    case focusshape::kBilinear:
      return "lens_bilinear_blur_filter_fragment_shader";
    case focusshape::kRadial:
      return "lens_radial_blur_filter_fragment_shader";
    case focusshape::kInverseRadial:
      return "lens_inverse_blur_radial_filter_fragment_shader";
    default:
      return "lens_linear_blur_filter_fragment_shader";
  }
}

bool KPLensBlurFilter::isForeground() const {
  return paramOrStore("lensBlurIsForeground") != 0;
}

FocusShapeFSBuffer KPLensBlurFilter::makeBlock(plat::Size input) const {
  focusshape::Values v;
  v.centerX = paramOrStore("lensBlurCenterX");
  v.centerY = paramOrStore("lensBlurCenterY");
  v.outerRadius = paramOrStore("lensBlurOuterRadius");
  v.innerRadius = paramOrStore("lensBlurInnerRadius");
  v.angle = paramOrStore("lensBlurAngle");
  // A given aspect wins; otherwise it comes from the input, so 400 x 200 gives 2, and a height of
  // 0 gives 1.
  v.aspect =
      paramValue("lensBlurAspect").value_or(input.height > 0 ? float(input.width / input.height) : 1.0f);
  v.isForeground = isForeground();
  return focusshape::makeBlock(v);
}

void KPLensBlurFilter::initializeParams() {
  if (!mBlurMap) mBlurMap = KPMetalImage::createWithImage(blurmap::makeImage());
}

// Runs once per filter: later images keep these textures and their size. The blur target and all
// levels share one size, limited by kMaxSide.
void KPLensBlurFilter::createBlurInputForImage(const std::shared_ptr<KPMetalImage>& image) {
  if (mBlurOutput || !image) return;
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxSide, image->size());
  mBlurOutput = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  for (auto& level : mDilateOutput)
    level = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  mBlurOutput->copyImageWaitUntilCompleted(image, true);
}

bool KPLensBlurFilter::createInPaintedImageForImageIsForeground(const std::shared_ptr<KPMetalImage>& image,
                                                                bool isForeground) {
  return mInPainted.prepareForImageIsForeground(image, isForeground);
}

void KPLensBlurFilter::createDilateFiltersForSideAndShape(int side, int shape) {
  std::array<int, 4> sides{};
  for (size_t level = 0; level < sides.size(); ++level) sides[level] = kernelSide(side / kScaleFactor[level]);
  // The same kernels dilate again with the programs they built.
  if (mDilateFilter && sides == mKernelSides && shape == mKernelShape) return;
  mKernelSides = sides;
  mKernelShape = shape;
  std::vector<plat::gpu::ShapeMorphology::Shape> shapes;
  for (const int levelSide : sides) {
    auto probe = probeForShape(shape, levelSide);
    // One missing aperture leaves the list short, which makes the filter null below; the caller
    // then copies the blurred image into the levels.
    if (probe.empty()) break;
    shapes.push_back({uint32_t(levelSide), uint32_t(levelSide), std::move(probe)});
  }
  mDilateFilter = shapes.size() == sides.size()
                      ? plat::gpu::ShapeMorphology::create(metalContext()->device(), false, shapes)
                      : nullptr;
}

void KPLensBlurFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  initializeParams();
  createBlurInputForImage(input.inputImage);
  if (!mBlurOutput) return;
  const float sigma = gaussSigma(paramOrStore("lensBlurGaussRadius"));
  const int side = dilateSide(paramOrStore("lensBlurDilateRadius"));
  const int shape = int(paramOrStore("lensBlurShapeIndex"));
  const bool rebuilt = createInPaintedImageForImageIsForeground(input.inputImage, isForeground());
  // The blur is encoded again when the prepared image was rebuilt or sigma moved by more than the
  // tolerance.
  const bool redo = rebuilt || std::abs(mLastGaussRadius - sigma) > kGaussTolerance;
  if (redo) {
    mLastGaussRadius = sigma;
    if (mBlurFilter)
      mBlurFilter->setSigma(sigma);
    else
      mBlurFilter = std::make_unique<plat::gpu::GaussianBlur>(metalContext()->device(), sigma);
    // Reads the prepared image and not the earlier blur, so repeated changes of sigma do not add
    // up.
    mBlurFilter->encode(commandBuffer, mInPainted.image()->texture(), mBlurOutput->texture());
    ++mGaussCount;
  }
  // With redo set, the dilation must run even for an unchanged side and shape, because its source
  // has just been overwritten.
  if (!redo && std::abs(mLastDilateRadius - side) <= kDilateTolerance && shape == mLastShapeIndex) return;
  mLastDilateRadius = side;
  mLastShapeIndex = shape;
  createDilateFiltersForSideAndShape(side, shape);
  std::vector<std::shared_ptr<plat::gpu::Texture>> targets;
  for (const auto& level : mDilateOutput) targets.push_back(level->texture());
  // Without a filter, or when encoding fails, each level gets the plain Gaussian result, so the
  // shader still reads a blurred picture.
  if (!mDilateFilter || !mDilateFilter->encode(commandBuffer, mBlurOutput->texture(), targets))
    for (const auto& level : mDilateOutput) level->copyImageCommandBuffer(mBlurOutput, commandBuffer);
  ++mDilateCount;
}

void KPLensBlurFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                     const KPFilterProjectorInput& input) {
  // Does nothing if the blur map already exists; it ensures the map is there for the binding at
  // the end.
  initializeParams();
  const FocusShapeFSBuffer block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
  // The least dilated level first.
  for (size_t k = 0; k < mDilateOutput.size(); ++k) {
    // Counts back through the array, so texture 1 takes the last level. A level not yet created is
    // replaced by the input image.
    const auto& level = mDilateOutput[mDilateOutput.size() - 1 - k];
    encoder.setFragmentTexture((level ? level : input.inputImage)->texture(), uint32_t(k + 1));
  }
  encoder.setFragmentTexture(mBlurMap->texture(), 5);
}
