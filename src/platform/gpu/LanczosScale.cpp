#include "platform/gpu/LanczosScale.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// A fragment pass per axis: on software GPUs compute image stores cost far
// more than rendering.
const char* const kSource = R"(
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform ivec2 direction;
layout(location = 1) uniform int lobes;
layout(location = 2) uniform int outLength;
const float kPi = 3.14159265358979;
float lanczos(float t) {
  t = abs(t);
  if (t < 1.0e-5) return 1.0;
  if (t >= float(lobes)) return 0.0;
  float a = kPi * t;
  return float(lobes) * sin(a) * sin(a / float(lobes)) / (a * a);
}
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 inSize = textureSize(source, 0);
  int along = direction.x == 1 ? p.x : p.y;
  int inLength = direction.x == 1 ? inSize.x : inSize.y;
  float scale = float(outLength) / float(inLength);
  float stretch = max(1.0, 1.0 / scale);
  float support = float(lobes) * stretch;
  float centre = (float(along) + 0.5) / scale - 0.5;
  int first = int(ceil(centre - support));
  int last = int(floor(centre + support));
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int i = first; i <= last; ++i) {
    float w = lanczos((float(i) - centre) / stretch);
    int at = clamp(i, 0, inLength - 1);
    sum += w * texelFetch(source, direction.x == 1 ? ivec2(at, p.y) : ivec2(p.x, at), 0);
    total += w;
  }
  result = sum / total;
}
)";

constexpr double kPi = 3.14159265358979;

double lanczos(double t, int lobes) {
  t = std::abs(t);
  if (t < 1.0e-5) return 1.0;
  if (t >= lobes) return 0.0;
  const double a = kPi * t;
  return lobes * std::sin(a) * std::sin(a / lobes) / (a * a);
}

// Where the scale is a ratio step / period of small whole numbers (halving,
// quartering, doubling), outputs `period` apart share their weights, so they
// are constants of the program and each tap is one texel read.
constexpr uint32_t kLongestPeriod = 4;

std::string periodicSource(uint32_t inLength, uint32_t outLength, int lobes, bool horizontal) {
  const uint32_t common = std::gcd(inLength, outLength);
  const uint32_t period = outLength / common, step = inLength / common;
  const double scale = double(outLength) / inLength;
  const double stretch = std::max(1.0, 1.0 / scale);
  const double support = lobes * stretch;
  std::vector<int> firsts;
  std::vector<std::vector<double>> weights;
  size_t taps = 0;
  for (uint32_t phase = 0; phase < period; ++phase) {
    const double centre = (phase + 0.5) / scale - 0.5;
    const int first = int(std::ceil(centre - support)), last = int(std::floor(centre + support));
    std::vector<double> row;
    double total = 0.0;
    for (int i = first; i <= last; ++i) total += row.emplace_back(lanczos((i - centre) / stretch, lobes));
    for (double& w : row) w /= total;
    firsts.push_back(first);
    weights.push_back(std::move(row));
    taps = std::max(taps, weights.back().size());
  }
  // Per phase, a chain of selections; one phase needs none.
  auto select = [&](auto value) {
    std::string text = fmt::format("{}", value(period - 1));
    for (int phase = int(period) - 2; phase >= 0; --phase) {
      text = fmt::format("(phase == {} ? {} : {})", phase, value(uint32_t(phase)), text);
    }
    return text;
  };
  const char* axis = horizontal ? "x" : "y";
  std::string text = fmt::format(R"(layout(binding = 0) uniform sampler2D source;
void main() {{
  ivec2 p = ivec2(gl_FragCoord.xy);
  int last = textureSize(source, 0).{0} - 1;
  int phase = p.{0} % {1};
  int base = (p.{0} / {1}) * {2} + {3};
  ivec2 q = p;
  vec4 sum = vec4(0.0);
)",
                                 axis, period, step, select([&](uint32_t phase) { return firsts[phase]; }));
  for (size_t i = 0; i < taps; ++i) {
    auto weight = [&](uint32_t phase) {
      return fmt::format("{:.9g}", i < weights[phase].size() ? weights[phase][i] : 0.0);
    };
    text += fmt::format("  q.{} = clamp(base + {}, 0, last);\n  sum += {} * texelFetch(source, q, 0);\n",
                        axis, i, select(weight));
  }
  return text + "  result = sum;\n}\n";
}

bool periodic(uint32_t inLength, uint32_t outLength) {
  return outLength / std::gcd(inLength, outLength) <= kLongestPeriod;
}

}  // namespace

std::shared_ptr<FragmentPass> LanczosScale::passFor(uint32_t inLength, uint32_t outLength, bool horizontal) {
  if (!periodic(inLength, outLength)) return pass_;
  auto& pass = periodicPasses_[{inLength, outLength, horizontal}];
  if (!pass) {
    pass = std::make_shared<FragmentPass>(worker_, "lanczos scale",
                                          periodicSource(inLength, outLength, lobes_, horizontal));
  }
  return pass;
}

LanczosScale::LanczosScale(const std::shared_ptr<Device>& device, int lobes)
    : lobes_(std::clamp(lobes, 1, 8)),
      worker_(device->worker()),
      pass_(std::make_shared<FragmentPass>(device->worker(), "lanczos scale", kSource)),
      intermediate_(std::make_shared<ScratchTexture>(device->worker())) {}

LanczosScale::~LanczosScale() = default;

bool LanczosScale::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("LanczosScale", source, destination, false)) return false;
  commandBuffer->useTexture(source);
  const uint32_t outWidth = destination->width(), outHeight = destination->height();
  const uint32_t inWidth = source->width(), inHeight = source->height();
  auto work = [horizontal = passFor(inWidth, outWidth, true), vertical = passFor(inHeight, outHeight, false),
               general = pass_, intermediate = intermediate_, lobes = lobes_, source, destination, outWidth,
               outHeight, inHeight] {
    const GLuint middle = intermediate->ensure(outWidth, inHeight, PixelFormat::RGBA32Float);
    const GLuint horizontalProgram = horizontal->program();
    const GLuint verticalProgram = vertical->program();
    if (!horizontalProgram || !verticalProgram) return;
    glBindSampler(0, 0);
    // Only the general program has uniforms.
    auto use = [&](const std::shared_ptr<FragmentPass>& pass, GLuint program, int x, int y, uint32_t length) {
      glUseProgram(program);
      if (pass != general) return;
      glUniform2i(0, x, y);
      glUniform1i(1, lobes);
      glUniform1i(2, GLint(length));
    };
    use(horizontal, horizontalProgram, 1, 0, outWidth);
    glBindTextureUnit(0, source->glName());
    FragmentPass::draw(middle, outWidth, inHeight);
    use(vertical, verticalProgram, 0, 1, outHeight);
    glBindTextureUnit(0, middle);
    FragmentPass::draw(destination->glName(), outWidth, outHeight);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
