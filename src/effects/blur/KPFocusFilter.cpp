/*
 * Blends an image with blurred levels of itself according to a focus shape.
 * appendAdditionalEncodersForInput brings the blur pyramid up to date on the command buffer, and
 * composeCommandEncoderForInput binds the shape's block, the levels and the blur map for the
 * fragment program that the shape type selects. The blur input and the pyramid persist between
 * runs, so a run that changes only the shape's geometry can reuse the levels.
 */
#include "effects/blur/KPFocusFilter.h"

#include "core/oZCommon.h"
#include "effects/blur/KPBlurMap.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPFocusFilter::KPFocusFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(FocusShapeFSBuffer), std::move(context)),
      mFilterFPS(oZCommon::isiPhone6sOrAbove() || oZCommon::isiPadProOrAbove() ? 60.0 : 35.0) {}

KPFocusFilter::~KPFocusFilter() = default;

// Read from the published parameters alone, with no fallback to the store; a missing type means
// linear, as does an unknown one in getFragmentShader.
int KPFocusFilter::shapeType() const {
  const auto type = paramValue("focusShapeType");
  return type ? int(*type) : focusshape::kLinear;
}

std::string KPFocusFilter::getFragmentShader() const {
  switch (shapeType()) {
    case focusshape::kBilinear:
      return "focus_bilinear_filter_fragment_shader";
    case focusshape::kRadial:
      return "focus_radial_filter_fragment_shader";
    case focusshape::kInverseRadial:
      return "focus_inverse_radial_filter_fragment_shader";
    default:
      return "focus_linear_filter_fragment_shader";
  }
}

// One missing level, or one whose size differs from the input's, empties the whole list. The blur
// map at unit 5 is not listed.
std::vector<uint32_t> KPFocusFilter::unitsReadInPlace(plat::Size input) const {
  for (const auto& level : mPyramid.levels()) {
    if (!level || level->size() != input) return {};
  }
  return {1, 2, 3, 4};
}

float KPFocusFilter::blurRadius() const {
  return paramOrStore("focusBlurRadius") * kMaxBlurRadius;
}

bool KPFocusFilter::isForeground() const {
  return paramOrStore("focusIsForeground") != 0;
}

FocusShapeFSBuffer KPFocusFilter::makeBlock(plat::Size input) const {
  focusshape::Values v;
  v.centerX = paramOrStore("focusCenterX");
  v.centerY = paramOrStore("focusCenterY");
  v.outerRadius = paramOrStore("focusOuterRadius");
  v.innerRadius = paramOrStore("focusInnerRadius");
  v.angle = paramOrStore("focusAngle");
  // A 4000 by 3000 input gives about 1.33 when no aspect is published; a zero height gives 1
  // instead of a division by zero.
  v.aspect = paramValue("focusAspect").value_or(input.height > 0 ? float(input.width / input.height) : 1.0f);
  v.isForeground = isForeground();
  return focusshape::makeBlock(v);
}

void KPFocusFilter::initializeParams() {
  // Made once and then kept, so both entry points can call this without relying on which runs
  // first.
  if (!mBlurMap) mBlurMap = KPMetalImage::createWithImage(blurmap::makeImage());
}

void KPFocusFilter::blurImageIfRequiredForRadiusIsForeground(
    const std::shared_ptr<KPMetalImage>& image, float radius, bool isForeground,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!image) return;
  // A true result means new levels at the prepared image's size and a blur whatever the radius.
  // Otherwise the blur is encoded again only if the pyramid needs this radius, and the earlier
  // levels stay in use if not.
  if (mBlurInput.prepareForImageIsForeground(image, isForeground))
    mPyramid.makeLevels(mBlurInput.image()->size());
  else if (!mPyramid.needsRadius(radius))
    return;
  mPyramid.encode(mBlurInput.image(), radius, commandBuffer);
}

void KPFocusFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  initializeParams();
  blurImageIfRequiredForRadiusIsForeground(input.inputImage, blurRadius(), isForeground(), commandBuffer);
}

void KPFocusFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                  const KPFilterProjectorInput& input) {
  initializeParams();
  const FocusShapeFSBuffer block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
  // The levels start at unit 1, and the map follows at unit 5.
  mPyramid.bindLevels(encoder, 1, input.inputImage);
  encoder.setFragmentTexture(mBlurMap->texture(), 5);
}
