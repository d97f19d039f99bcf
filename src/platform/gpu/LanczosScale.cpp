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
  ivec2 inSize = sourceSize();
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
    sum += w * fetch(direction.x == 1 ? ivec2(at, p.y) : ivec2(p.x, at));
    total += w;
  }
  result = sum / total;
}
)";

// How the passes read their input: the source image, or the rows pass's
// output, whose column x is column x / 4 of layer x % 4 (see below).
const char* const kFlatInput = R"(layout(binding = 0) uniform sampler2D source;
ivec2 sourceSize() { return textureSize(source, 0); }
vec4 fetch(ivec2 q) { return texelFetch(source, q, 0); }
)";
const char* const kLayeredInput = R"(layout(binding = 0) uniform sampler2DArray source;
ivec2 sourceSize() { return textureSize(source, 0).xy * ivec2(4, 1); }
vec4 fetch(ivec2 q) { return texelFetch(source, ivec3(q.x >> 2, q.y, q.x & 3), 0); }
)";

// When shrinking by a whole factor of 4 or more, a rows-pass fragment gives
// FragmentPass::kGroupedOutputs neighbouring outputs, whose windows overlap.
constexpr uint32_t kOutputsPerFragment = uint32_t(FragmentPass::kGroupedOutputs);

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

struct Phases {
  uint32_t period = 1;
  uint32_t step = 1;
  std::vector<int> firsts;                   // first input of each phase's window, from its cell
  std::vector<std::vector<double>> weights;  // per phase, normalised
  size_t taps = 0;
};

Phases phasesFor(uint32_t inLength, uint32_t outLength, int lobes) {
  const uint32_t common = std::gcd(inLength, outLength);
  Phases phases{outLength / common, inLength / common, {}, {}, 0};
  const double scale = double(outLength) / inLength;
  const double stretch = std::max(1.0, 1.0 / scale);
  const double support = lobes * stretch;
  for (uint32_t phase = 0; phase < phases.period; ++phase) {
    const double centre = (phase + 0.5) / scale - 0.5;
    const int first = int(std::ceil(centre - support)), last = int(std::floor(centre + support));
    std::vector<double> row;
    double total = 0.0;
    for (int i = first; i <= last; ++i) total += row.emplace_back(lanczos((i - centre) / stretch, lobes));
    for (double& w : row) w /= total;
    phases.firsts.push_back(first);
    phases.weights.push_back(std::move(row));
    phases.taps = std::max(phases.taps, phases.weights.back().size());
  }
  return phases;
}

// One output per fragment, reading through fetch().
std::string periodicSource(const Phases& phases, bool horizontal) {
  const uint32_t period = phases.period;
  // Per phase, a chain of selections; one phase needs none.
  auto select = [&](auto value) {
    std::string text = fmt::format("{}", value(period - 1));
    for (int phase = int(period) - 2; phase >= 0; --phase) {
      text = fmt::format("(phase == {} ? {} : {})", phase, value(uint32_t(phase)), text);
    }
    return text;
  };
  const char* axis = horizontal ? "x" : "y";
  std::string text =
      fmt::format(R"(void main() {{
  ivec2 p = ivec2(gl_FragCoord.xy);
  int last = sourceSize().{0} - 1;
  int phase = p.{0} % {1};
  int base = (p.{0} / {1}) * {2} + {3};
  ivec2 q = p;
  vec4 sum = vec4(0.0);
)",
                  axis, period, phases.step, select([&](uint32_t phase) { return phases.firsts[phase]; }));
  for (size_t i = 0; i < phases.taps; ++i) {
    auto weight = [&](uint32_t phase) {
      const auto& row = phases.weights[phase];
      return fmt::format("{:.9g}", i < row.size() ? row[i] : 0.0);
    };
    text += fmt::format("  q.{} = clamp(base + {}, 0, last);\n  sum += {} * fetch(q);\n", axis, i,
                        select(weight));
  }
  return text + "  result = sum;\n}\n";
}

// Rows pass with kOutputsPerFragment outputs per fragment (the period divides
// it): fragment (x, y) gives outputs (4x + k, y) to layer k. Output k has
// phase k % period, and its window starts (k / period) steps after output
// 0's cell, so every read is at a constant offset.
std::string groupedRowsSource(const Phases& phases) {
  std::vector<int> starts;
  int lowest = 0, highest = 0;
  for (uint32_t k = 0; k < kOutputsPerFragment; ++k) {
    const uint32_t phase = k % phases.period;
    starts.push_back(int(k / phases.period * phases.step) + phases.firsts[phase]);
    lowest = std::min(lowest, starts.back());
    highest = std::max(highest, starts.back() + int(phases.weights[phase].size()) - 1);
  }
  std::string text;
  for (uint32_t k = 1; k < kOutputsPerFragment; ++k)
    text += fmt::format("layout(location = {0}) out vec4 result{0};\n", k);
  text += fmt::format(R"(void main() {{
  ivec2 p = ivec2(gl_FragCoord.xy);
  int last = sourceSize().x - 1;
  int cell = p.x * {};
)",
                      kOutputsPerFragment / phases.period * phases.step);
  for (int at = lowest; at <= highest; ++at) {
    text += fmt::format("  vec4 t{} = fetch(ivec2(clamp(cell + {}, 0, last), p.y));\n", at - lowest, at);
  }
  for (uint32_t k = 0; k < kOutputsPerFragment; ++k) {
    const auto& row = phases.weights[k % phases.period];
    std::string sum = "vec4(0.0)";
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i] != 0.0) sum += fmt::format(" + {:.9g} * t{}", row[i], starts[k] + int(i) - lowest);
    }
    text += fmt::format("  {} = {};\n", k == 0 ? std::string("result") : fmt::format("result{}", k), sum);
  }
  return text + "}\n";
}

bool periodic(uint32_t inLength, uint32_t outLength) {
  return outLength / std::gcd(inLength, outLength) <= kLongestPeriod;
}

// Only shrinking by 4 or more gains: the rows pass's windows widen with the
// shrink, while reading the layers back costs the columns pass a fixed part.
bool grouped(uint32_t inLength, uint32_t outLength) {
  return inLength >= 4 * outLength && periodic(inLength, outLength) &&
         kOutputsPerFragment % (outLength / std::gcd(inLength, outLength)) == 0;
}

}  // namespace

std::shared_ptr<FragmentPass> LanczosScale::passFor(uint32_t inLength, uint32_t outLength, bool horizontal,
                                                    bool layeredInput) {
  if (!periodic(inLength, outLength)) return layeredInput ? layeredPass_ : pass_;
  auto& pass = periodicPasses_[{inLength, outLength, horizontal, layeredInput}];
  if (pass) return pass;
  const Phases phases = phasesFor(inLength, outLength, lobes_);
  std::string source = layeredInput ? kLayeredInput : kFlatInput;
  source += horizontal && grouped(inLength, outLength) ? groupedRowsSource(phases)
                                                       : periodicSource(phases, horizontal);
  pass = std::make_shared<FragmentPass>(worker_, "lanczos scale", std::move(source));
  return pass;
}

LanczosScale::LanczosScale(const std::shared_ptr<Device>& device, int lobes)
    : lobes_(std::clamp(lobes, 1, 8)),
      worker_(device->worker()),
      pass_(std::make_shared<FragmentPass>(device->worker(), "lanczos scale",
                                           std::string(kFlatInput) + kSource)),
      layeredPass_(std::make_shared<FragmentPass>(device->worker(), "lanczos scale",
                                                  std::string(kLayeredInput) + kSource)),
      intermediate_(std::make_shared<ScratchTexture>(device->worker())) {}

LanczosScale::~LanczosScale() = default;

bool LanczosScale::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("LanczosScale", source, destination, false)) return false;
  commandBuffer->useTexture(source);
  const uint32_t outWidth = destination->width(), outHeight = destination->height();
  const uint32_t inWidth = source->width(), inHeight = source->height();
  const bool layered = grouped(inWidth, outWidth);
  auto work = [horizontal = passFor(inWidth, outWidth, true, false),
               vertical = passFor(inHeight, outHeight, false, layered), general = pass_,
               layeredGeneral = layeredPass_, intermediate = intermediate_, lobes = lobes_, layered, source,
               destination, outWidth, outHeight, inHeight] {
    const uint32_t middleWidth =
        layered ? (outWidth + kOutputsPerFragment - 1) / kOutputsPerFragment : outWidth;
    const GLuint middle = intermediate->ensure(middleWidth, inHeight, PixelFormat::RGBA32Float,
                                               layered ? kOutputsPerFragment : 0);
    const GLuint horizontalProgram = horizontal->program();
    const GLuint verticalProgram = vertical->program();
    if (!horizontalProgram || !verticalProgram) return;
    glBindSampler(0, 0);
    // Only the general programs have uniforms.
    auto use = [&](const std::shared_ptr<FragmentPass>& pass, GLuint program, int x, int y, uint32_t length) {
      glUseProgram(program);
      if (pass != general && pass != layeredGeneral) return;
      glUniform2i(0, x, y);
      glUniform1i(1, lobes);
      glUniform1i(2, GLint(length));
    };
    use(horizontal, horizontalProgram, 1, 0, outWidth);
    glBindTextureUnit(0, source->glName());
    FragmentPass::draw(middle, middleWidth, inHeight, layered ? 0 : -1,
                       layered ? int(kOutputsPerFragment) : 1);
    use(vertical, verticalProgram, 0, 1, outHeight);
    glBindTextureUnit(0, middle);
    FragmentPass::draw(destination->glName(), outWidth, outHeight);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
