#include "effects/stylise/KPLinearGradientFilter.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "adjust/KPAdjustSnippets.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

constexpr float kNudge = 0.001f;
constexpr float kHalfSegment = 0.1f;

// BLEND_FUNC is replaced by the mode's blend function.
constexpr const char* kTemplate = R"(
//! vertex linear_gradient_vertex_shader
layout(std430, binding = 0) readonly buffer GradientPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer GradientTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer GradientTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

//! fragment linear_gradient_fragment_shader
layout(std430, binding = 17) readonly buffer LinearGradientFilterFSUniform {
  vec2 point1;
  vec2 point2;
  vec4 preLine1;
  vec4 preLine2;
  float aspect;
  float gradientAlpha;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D colorTexture;
layout(binding = 2) uniform sampler2D maskTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

// Signed distance from the line through the first segment, in units of its
// length (0.2, hence the factor 5).
float distanceOfPointFromLine(vec2 p, vec4 line) {
  float x1 = line.x, y1 = line.y, x2 = line.z, y2 = line.w;
  if (y2 == y1 && x2 < x1) {
    float t = x1; x1 = x2; x2 = t;
  }
  if (x2 == x1 && y2 < y1) {
    float t = y1; y1 = y2; y2 = t;
  }
  return ((x2 - x1) * (y1 - p.y) - (x1 - p.x) * (y2 - y1)) * 5.0;
}

void main() {
  vec4 inputPixel = texture(inputTexture, texCoord);
  vec4 mask = texture(maskTexture, texCoord);
  float maxDist = distance(point1, point2);
  float colorX = clamp(distanceOfPointFromLine(texCoord, preLine1) / maxDist, 0.0, 1.0);
  vec3 gradientPixel = texture(colorTexture, vec2(colorX, 0.5)).rgb;
  vec3 blended = BLEND_FUNC(gradientPixel, inputPixel.rgb);
  vec4 result = vec4(mix(inputPixel.rgb, blended, gradientAlpha), inputPixel.a);
  fragColor = eraserWeighted(inputPixel, result, mask);
}
)";

const plat::Value* numberFor(const std::shared_ptr<plat::Value>& params, const char* key) {
  if (!params) return nullptr;
  const plat::Value* value = params->find(key);
  return value && value->isNumber() ? value : nullptr;
}

std::optional<plat::Point> pointFor(const std::shared_ptr<plat::Value>& params, const char* x,
                                    const char* y) {
  const auto* px = numberFor(params, x);
  const auto* py = numberFor(params, y);
  if (!px || !py) return std::nullopt;
  return plat::Point{float(px->asDouble()), float(py->asDouble())};
}

}  // namespace

KPLinearGradientFilter::KPLinearGradientFilter(std::shared_ptr<KPMetalContext> context)
    : KPFilterProjector(std::move(context)) {}

int32_t KPLinearGradientFilter::currentBlendMode() const {
  if (const auto* mode = numberFor(getParams(), "gradientLBlendMode")) return int32_t(mode->asDouble());
  return oZAppData::getAppData()->featureSettings()->gradientBlendMode();
}

std::optional<std::string> KPLinearGradientFilter::getShaderCode() const {
  std::string function = KPBlendFunctionLibrary::functionName(currentBlendMode());
  if (function.empty()) {
    plat::logError("KPLinearGradientFilter: blend mode {} is not one of the 18; drawn as Normal",
                   currentBlendMode());
    function = KPBlendFunctionLibrary::functionName(0);
  }
  std::string text = kTemplate;
  kpcompositor::replaceAll(text, "BLEND_FUNC", function);
  return KPBlendFunctionLibrary::text() + KPAdjustSnippets::definitionNamed("eraserWeighted", "colortools") +
         text;
}

bool KPLinearGradientFilter::hasPipelineChanged() const {
  const int32_t mode = currentBlendMode();
  if (mode == mLastBlendMode) return false;
  mLastBlendMode = mode;
  return true;
}

void KPLinearGradientFilter::initUniformBuffers() {
  if (metalContext() && metalContext()->device())
    mFSUniforms = metalContext()->device()->newBuffer(sizeof(LinearGradientFilterFSUniform));
}

plat::Point KPLinearGradientFilter::nudgedPoint2(plat::Point p1, plat::Point p2) {
  if (p2.x == p1.x) p2.x += kNudge;
  if (p2.y == p1.y) p2.y += kNudge;
  return p2;
}

KPLinearGradientFilter::Resolved KPLinearGradientFilter::resolve(plat::Size inputSize) const {
  const auto params = getParams();
  const auto store = oZAppData::getAppData()->featureSettings();
  Resolved r;
  r.point1 = pointFor(params, "gradientLPoint1X", "gradientLPoint1Y").value_or(store->gradientPoint1());
  r.point2 = nudgedPoint2(
      r.point1, pointFor(params, "gradientLPoint2X", "gradientLPoint2Y").value_or(store->gradientPoint2()));
  const auto* alpha = numberFor(params, "gradientLAlpha");
  r.alpha = alpha ? float(alpha->asDouble()) : store->gradientOpacity();
  const auto* aspect = numberFor(params, "gradientLAspect");
  r.aspect = aspect ? float(aspect->asDouble()) : float(inputSize.width / inputSize.height);
  r.blendMode = currentBlendMode();
  return r;
}

void KPLinearGradientFilter::computeGLParallenLinesPoint1Point2Aspect(plat::Point p1, plat::Point p2,
                                                                      float aspect) {
  const float dy = float(p2.y - p1.y), dx = float(p2.x - p1.x);
  float angle = 0;
  if (dy != 0) angle = p1.x != p2.x ? std::atan(dy / (dx * aspect * aspect)) : std::numbers::pi_v<float> / 2;
  const float h = kHalfSegment * std::sin(angle);
  const float l = kHalfSegment * std::cos(angle);
  const auto segment = [&](plat::Point p) -> std::array<float, 4> {
    const float x = float(p.x), y = float(p.y);
    if (p1.x < p2.x) return {x + h, y - l, x - h, y + l};
    return {x - h, y + l, x + h, y - l};
  };
  mParallelLine1 = segment(p1);
  mParallelLine2 = segment(p2);
}

void KPLinearGradientFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                           const KPFilterProjectorInput& input) {
  if (!mFSUniforms) return;
  const Resolved r = resolve(input.inputImage->size());
  computeGLParallenLinesPoint1Point2Aspect(r.point1, r.point2, r.aspect);
  const auto ramp = oZAppData::getAppData()->featureSettings()->gradientImage();
  const bool hasRamp = ramp && ramp->texture();
  if (!hasRamp)
    plat::logError("KPLinearGradientFilter: the store holds no ramp; the layer is drawn unchanged");
  LinearGradientFilterFSUniform uniforms{};
  uniforms.point1[0] = float(r.point1.x);
  uniforms.point1[1] = float(r.point1.y);
  uniforms.point2[0] = float(r.point2.x);
  uniforms.point2[1] = float(r.point2.y);
  std::memcpy(uniforms.preLine1, mParallelLine1.data(), sizeof(uniforms.preLine1));
  std::memcpy(uniforms.preLine2, mParallelLine2.data(), sizeof(uniforms.preLine2));
  uniforms.aspect = r.aspect;
  uniforms.gradientAlpha = hasRamp ? r.alpha : 0.0f;
  std::memcpy(mFSUniforms->contents(), &uniforms, sizeof(uniforms));
  encoder.setFragmentBuffer(mFSUniforms, 0, 1);
  encoder.setFragmentTexture(hasRamp ? ramp->texture() : input.inputImage->texture(), 1);
}
