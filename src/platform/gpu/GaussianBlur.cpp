#include "platform/gpu/GaussianBlur.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// The weights are part of the program text: on software GPUs a storage
// buffer read in a fragment program costs several texel reads, and a
// bilinear read about four, so each tap is one texel read with a constant
// weight. Edges repeat the edge pixel.
std::string blurSource(const std::vector<float>& weights) {
  std::string text = R"(layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform ivec2 direction;
ivec2 pixel;
ivec2 last;
vec4 at(int offset) { return texelFetch(source, clamp(pixel + direction * offset, ivec2(0), last), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(source, 0) - 1;
)";
  text += fmt::format("  vec4 sum = {:.9g} * texelFetch(source, pixel, 0);\n", weights[0]);
  for (size_t k = 1; k < weights.size(); ++k) {
    text += fmt::format("  sum += {:.9g} * (at({}) + at(-{}));\n", weights[k], k, k);
  }
  return text + "  result = sum;\n}\n";
}

// Box average of factor x factor pixels, two by two per bilinear read.
const char* const kReduceSource = R"(
layout(binding = 0) uniform sampler2D source;
layout(location = 2) uniform int factor;
layout(location = 3) uniform int margin;
void main() {
  vec2 size = vec2(textureSize(source, 0));
  vec2 corner = (floor(gl_FragCoord.xy) - float(margin)) * float(factor);
  vec4 sum = vec4(0.0);
  for (int j = 0; j < factor; j += 2) {
    for (int i = 0; i < factor; i += 2) sum += texture(source, (corner + vec2(i + 1, j + 1)) / size);
  }
  result = sum / float((factor / 2) * (factor / 2));
}
)";

// Bilinear interpolation of the reduced image back to full size.
const char* const kExpandSource = R"(
layout(binding = 0) uniform sampler2D reduced;
layout(location = 2) uniform int factor;
layout(location = 3) uniform int margin;
void main() {
  vec2 size = vec2(textureSize(reduced, 0));
  result = texture(reduced, (gl_FragCoord.xy / float(factor) + float(margin)) / size);
}
)";

// Large blurs run on an image reduced by this factor (box average down,
// bilinear up); their variances are taken out of the blur's, and what is
// lost is far below one 8-bit level for sigma of 8 and more. The reduced
// image carries a margin of replicated edge pixels as wide as its blur, so
// the edges repeat the edge pixel, not the edge block.
int reductionFor(float sigma) {
  for (int factor : {8, 4, 2}) {
    if (sigma >= 4.0f * float(factor)) return factor;
  }
  return 1;
}

float reducedSigma(float sigma, int factor) {
  const float f = float(factor);
  const float variance = sigma * sigma - (f * f - 1.0f) / 12.0f - f * f / 6.0f;
  return std::sqrt(std::max(variance, 0.25f)) / f;
}

// The kernel size the usual 8-bit implementations use: 6 sigma + 1, odd.
std::vector<float> gaussianWeights(float sigma) {
  if (sigma <= 0.0f) return {1.0f};
  const int size = int(std::lround(sigma * 6.0f + 1.0f)) | 1;
  const int radius = std::max(1, size / 2);
  std::vector<float> weights(size_t(radius) + 1);
  double total = 0.0;
  for (int k = 0; k <= radius; ++k) {
    const double w = std::exp(-double(k) * k / (2.0 * double(sigma) * sigma));
    weights[size_t(k)] = float(w);
    total += k == 0 ? w : 2.0 * w;
  }
  for (auto& w : weights) w = float(w / total);
  return weights;
}

GLuint linearClampSampler() {
  static GLuint sampler = [] {
    GLuint name = 0;
    glCreateSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
  }();
  return sampler;
}

}  // namespace

GaussianBlur::GaussianBlur(const std::shared_ptr<Device>& device, float sigma)
    : sigma_(std::clamp(std::isfinite(sigma) ? sigma : 0.0f, 0.0f, kMaxSigma)),
      factor_(reductionFor(sigma_)),
      weights_(gaussianWeights(factor_ > 1 ? reducedSigma(sigma_, factor_) : sigma_)),
      pass_(std::make_shared<FragmentPass>(device->worker(), "gaussian blur", blurSource(weights_))),
      reduce_(std::make_shared<FragmentPass>(device->worker(), "gaussian reduce", kReduceSource)),
      expand_(std::make_shared<FragmentPass>(device->worker(), "gaussian expand", kExpandSource)),
      intermediate_(std::make_shared<ScratchTexture>(device->worker())),
      reduced_(std::make_shared<ScratchTexture>(device->worker())) {}

GaussianBlur::~GaussianBlur() = default;

bool GaussianBlur::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("GaussianBlur", source, destination, true)) return false;
  commandBuffer->useTexture(source);
  auto work = [pass = pass_, reduce = reduce_, expand = expand_, intermediate = intermediate_,
               reduced = reduced_, radius = uint32_t(weights_.size()) - 1, factor = factor_, source,
               destination] {
    const uint32_t width = source->width(), height = source->height();
    if (radius == 0 && source->pixelFormat() == destination->pixelFormat()) {
      glCopyImageSubData(source->glName(), GL_TEXTURE_2D, 0, 0, 0, 0, destination->glName(), GL_TEXTURE_2D, 0,
                         0, 0, 0, GLsizei(width), GLsizei(height), 1);
      return;
    }
    const GLuint blurProgram = pass->program();
    const GLuint reduceProgram = reduce->program();
    const GLuint expandProgram = expand->program();
    if (!blurProgram || !reduceProgram || !expandProgram) return;
    glBindSampler(0, linearClampSampler());
    // Full size, or reduced: source -> reduced (box) -> blurred there -> expanded.
    const uint32_t margin = factor > 1 ? radius + 2 : 0;
    const uint32_t w = (width + uint32_t(factor) - 1) / uint32_t(factor) + 2 * margin;
    const uint32_t h = (height + uint32_t(factor) - 1) / uint32_t(factor) + 2 * margin;
    const PixelFormat middleFormat = factor > 1 ? PixelFormat::RGBA16Float : destination->pixelFormat();
    const GLuint middle = intermediate->ensure(w, h, middleFormat);
    GLuint input = source->glName();
    GLuint output = destination->glName();
    if (factor > 1) {
      input = reduced->ensure(w, h, PixelFormat::RGBA16Float);
      output = input;
      glUseProgram(reduceProgram);
      glUniform1i(2, factor);
      glUniform1i(3, GLint(margin));
      glBindTextureUnit(0, source->glName());
      FragmentPass::draw(input, w, h);
    }
    glUseProgram(blurProgram);
    glUniform2i(0, 1, 0);
    glBindTextureUnit(0, input);
    FragmentPass::draw(middle, w, h);
    glUniform2i(0, 0, 1);
    glBindTextureUnit(0, middle);
    FragmentPass::draw(output, w, h);
    if (factor > 1) {
      glUseProgram(expandProgram);
      glUniform1i(2, factor);
      glUniform1i(3, GLint(margin));
      glBindTextureUnit(0, output);
      FragmentPass::draw(destination->glName(), width, height);
    }
    glBindSampler(0, 0);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
