#include "platform/gpu/GaussianBlur.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// Two taps per bilinear fetch: each pair of weights becomes one read placed
// between the two texels in proportion to their weights.
const char* const kSource = R"(
layout(binding = 0) uniform sampler2D source;
layout(std430, binding = 0) readonly buffer Taps { vec2 taps[]; };
layout(location = 0) uniform vec2 direction;
layout(location = 1) uniform int count;
void main() {
  vec2 size = vec2(textureSize(source, 0));
  vec2 centre = gl_FragCoord.xy / size;
  vec2 step = direction / size;
  vec4 sum = taps[0].y * texture(source, centre);
  for (int i = 1; i < count; ++i) {
    vec2 offset = taps[i].x * step;
    sum += taps[i].y * (texture(source, centre + offset) + texture(source, centre - offset));
  }
  result = sum;
}
)";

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

struct Tap {
  float offset;
  float weight;
};

std::vector<Tap> pairTaps(const std::vector<float>& weights) {
  std::vector<Tap> taps{{0.0f, weights[0]}};
  for (size_t k = 1; k < weights.size(); k += 2) {
    const float first = weights[k];
    const float second = k + 1 < weights.size() ? weights[k + 1] : 0.0f;
    const float total = first + second;
    taps.push_back({(float(k) * first + float(k + 1) * second) / total, total});
  }
  return taps;
}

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
      pass_(std::make_shared<FragmentPass>(device->worker(), "gaussian blur", kSource)),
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
               reduced = reduced_, taps = pairTaps(weights_), factor = factor_, source, destination] {
    const uint32_t width = source->width(), height = source->height();
    if (taps.size() == 1 && source->pixelFormat() == destination->pixelFormat()) {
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
    const uint32_t margin = factor > 1 ? uint32_t(taps.size()) * 2 + 1 : 0;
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
    GLuint tapBuffer = 0;
    glCreateBuffers(1, &tapBuffer);
    glNamedBufferStorage(tapBuffer, GLsizeiptr(taps.size() * sizeof(Tap)), taps.data(), 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, tapBuffer);
    glUseProgram(blurProgram);
    glUniform1i(1, GLint(taps.size()));
    glUniform2f(0, 1.0f, 0.0f);
    glBindTextureUnit(0, input);
    FragmentPass::draw(middle, w, h);
    glUniform2f(0, 0.0f, 1.0f);
    glBindTextureUnit(0, middle);
    FragmentPass::draw(output, w, h);
    glDeleteBuffers(1, &tapBuffer);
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
