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

// Each fragment of the first two passes gives FragmentPass::kGroupedOutputs
// neighbouring outputs along the pass's axis.
constexpr int kOutputsPerFragment = FragmentPass::kGroupedOutputs;

// The weights are part of the program text: on software GPUs a storage
// buffer read in a fragment program costs several texel reads, and a
// bilinear read about four, so each tap is one texel read with a constant
// weight. Edges repeat the edge pixel. The horizontal pass reads the image,
// fragment (x, y) giving outputs (4x + k, y) to layer k; the vertical pass
// reads those layers, fragment (x, y) giving outputs (x, 4y + k) to layer k.
std::string blurSource(const std::vector<float>& weights, bool horizontal) {
  const int radius = int(weights.size()) - 1;
  std::string text = horizontal ? R"(layout(binding = 0) uniform sampler2D source;
ivec2 pixel;
int last;
vec4 at(int x) { return texelFetch(source, ivec2(clamp(x, 0, last), pixel.y), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(source, 0).x - 1;
)"
                                : R"(layout(binding = 0) uniform sampler2DArray source;
ivec2 pixel;
int last;
vec4 at(int y) { return texelFetch(source, ivec3(pixel.x >> 2, clamp(y, 0, last), pixel.x & 3), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(source, 0).y - 1;
)";
  text += fmt::format("  int first = {} * {} - {};\n", horizontal ? "pixel.x" : "pixel.y",
                      kOutputsPerFragment, radius);
  for (int tap = 0; tap < 2 * radius + kOutputsPerFragment; ++tap)
    text += fmt::format("  vec4 t{0} = at(first + {0});\n", tap);
  for (int output = 0; output < kOutputsPerFragment; ++output) {
    const int centre = output + radius;
    std::string sum = fmt::format("{:.9g} * t{}", weights[0], centre);
    for (int k = 1; k <= radius; ++k)
      sum += fmt::format(" + {:.9g} * (t{} + t{})", weights[size_t(k)], centre - k, centre + k);
    text += fmt::format("  {} = {};\n", output == 0 ? std::string("result") : fmt::format("result{}", output),
                        sum);
  }
  std::string outputs;
  for (int output = 1; output < kOutputsPerFragment; ++output)
    outputs += fmt::format("layout(location = {0}) out vec4 result{0};\n", output);
  return outputs + text + "}\n";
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
// lost stays within one 8-bit level for sigma of 3.5 factors and more (at 3
// it reaches two). The reduced image carries a margin of replicated edge
// pixels as wide as its blur, so the edges repeat the edge pixel, not the
// edge block.
constexpr float kLeastSigmaPerFactor = 3.5f;

int reductionFor(float sigma) {
  for (int factor : {8, 4, 2}) {
    if (sigma >= kLeastSigmaPerFactor * float(factor)) return factor;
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

// On the GPU thread: `input` (w x h) blurred as far as the array of the
// columns pass's outputs (row 4y + k at (x, y) of layer k), whose name it
// gives; 0 when a program did not build.
GLuint drawGroupedRows(FragmentPass& horizontal, FragmentPass& vertical, ScratchTexture& columns,
                       ScratchTexture& rows, GLuint input, uint32_t w, uint32_t h, PixelFormat middleFormat,
                       PixelFormat outputFormat) {
  const GLuint horizontalProgram = horizontal.program();
  const GLuint verticalProgram = vertical.program();
  if (!horizontalProgram || !verticalProgram) return 0;
  const uint32_t n = uint32_t(kOutputsPerFragment);
  const GLuint columnArray = columns.ensure((w + n - 1) / n, h, middleFormat, n);
  const GLuint rowArray = rows.ensure(w, (h + n - 1) / n, outputFormat, n);
  glUseProgram(horizontalProgram);
  glBindTextureUnit(0, input);
  FragmentPass::draw(columnArray, (w + n - 1) / n, h, 0, kOutputsPerFragment);
  glUseProgram(verticalProgram);
  glBindTextureUnit(0, columnArray);
  FragmentPass::draw(rowArray, w, (h + n - 1) / n, 0, kOutputsPerFragment);
  return rowArray;
}

// On the GPU thread: `input` (w x h) blurred into `output` through the two
// arrays of the passes' outputs; false when a program did not build.
bool drawBlur(FragmentPass& horizontal, FragmentPass& vertical, FragmentPass& interleave,
              ScratchTexture& columns, ScratchTexture& rows, GLuint input, GLuint output, uint32_t w,
              uint32_t h, PixelFormat middleFormat, PixelFormat outputFormat) {
  const GLuint interleaveProgram = interleave.program();
  if (!interleaveProgram) return false;
  const GLuint rowArray =
      drawGroupedRows(horizontal, vertical, columns, rows, input, w, h, middleFormat, outputFormat);
  if (!rowArray) return false;
  glUseProgram(interleaveProgram);
  glBindTextureUnit(0, rowArray);
  FragmentPass::draw(output, w, h);
  return true;
}

}  // namespace

// A blur's programs, images and kernel as its GPU work needs them.
struct GaussianBlur::Plan {
  std::shared_ptr<FragmentPass> horizontal;
  std::shared_ptr<FragmentPass> vertical;
  std::shared_ptr<FragmentPass> interleave;
  std::shared_ptr<FragmentPass> reduce;
  std::shared_ptr<FragmentPass> expand;
  std::shared_ptr<ScratchTexture> columns;
  std::shared_ptr<ScratchTexture> rows;
  std::shared_ptr<ScratchTexture> reduced;
  std::shared_ptr<ScratchTexture> blurred;
  uint32_t radius;
  int factor;
  std::shared_ptr<Texture> destination;
};

namespace {

using Plan = GaussianBlur::Plan;

// On the GPU thread: `plan` at full size, or a copy at radius 0.
void runFullSize(const Texture& source, const Plan& plan) {
  const Texture& destination = *plan.destination;
  const uint32_t width = source.width(), height = source.height();
  if (plan.radius == 0 && source.pixelFormat() == destination.pixelFormat()) {
    glCopyImageSubData(source.glName(), GL_TEXTURE_2D, 0, 0, 0, 0, destination.glName(), GL_TEXTURE_2D, 0, 0,
                       0, 0, GLsizei(width), GLsizei(height), 1);
    return;
  }
  drawBlur(*plan.horizontal, *plan.vertical, *plan.interleave, *plan.columns, *plan.rows, source.glName(),
           destination.glName(), width, height, destination.pixelFormat(), destination.pixelFormat());
}

// On the GPU thread: the plans of `group`, all of one reduction factor,
// from one reduced copy of `source` whose margin suits the widest blur:
// source -> reduced (box) -> blurred -> expanded. Each blur writes an image
// of its own, so the copy is only read after it is made.
void runReduced(const Texture& source, const std::vector<const Plan*>& group) {
  const Plan& lead = *group.front();
  const GLuint reduceProgram = lead.reduce->program();
  const GLuint expandProgram = lead.expand->program();
  if (!reduceProgram || !expandProgram) return;
  uint32_t radius = 0;
  for (const Plan* plan : group) radius = std::max(radius, plan->radius);
  const uint32_t factor = uint32_t(lead.factor), margin = radius + 2;
  const uint32_t width = source.width(), height = source.height();
  const uint32_t w = (width + factor - 1) / factor + 2 * margin;
  const uint32_t h = (height + factor - 1) / factor + 2 * margin;
  const GLuint reduced = lead.reduced->ensure(w, h, PixelFormat::RGBA16Float);
  glUseProgram(reduceProgram);
  glUniform1i(2, GLint(factor));
  glUniform1i(3, GLint(margin));
  glBindTextureUnit(0, source.glName());
  FragmentPass::draw(reduced, w, h);
  for (const Plan* plan : group) {
    const GLuint output = plan->blurred->ensure(w, h, PixelFormat::RGBA16Float);
    if (!drawBlur(*plan->horizontal, *plan->vertical, *plan->interleave, *plan->columns, *plan->rows, reduced,
                  output, w, h, PixelFormat::RGBA16Float, PixelFormat::RGBA16Float))
      return;
    glUseProgram(expandProgram);
    glUniform1i(2, GLint(factor));
    glUniform1i(3, GLint(margin));
    glBindTextureUnit(0, output);
    FragmentPass::draw(plan->destination->glName(), width, height);
  }
}

// On the GPU thread: every plan, those of one reduction factor together.
void runPlans(const Texture& source, const std::vector<Plan>& plans) {
  glBindSampler(0, linearClampSampler());
  std::vector<bool> done(plans.size(), false);
  for (size_t i = 0; i < plans.size(); ++i) {
    if (done[i]) continue;
    if (plans[i].factor == 1) {
      runFullSize(source, plans[i]);
      continue;
    }
    std::vector<const Plan*> group;
    for (size_t j = i; j < plans.size(); ++j) {
      if (done[j] || plans[j].factor != plans[i].factor) continue;
      done[j] = true;
      group.push_back(&plans[j]);
    }
    runReduced(source, group);
  }
  glBindSampler(0, 0);
}

}  // namespace

GaussianBlur::GaussianBlur(const std::shared_ptr<Device>& device, float sigma)
    : worker_(device->worker()),
      sigma_(-1.0f),
      factor_(1),
      interleave_(std::make_shared<FragmentPass>(device->worker(), "gaussian interleave",
                                                 FragmentPass::kUngroupRowsSource)),
      reduce_(std::make_shared<FragmentPass>(device->worker(), "gaussian reduce", kReduceSource)),
      expand_(std::make_shared<FragmentPass>(device->worker(), "gaussian expand", kExpandSource)),
      columns_(std::make_shared<ScratchTexture>(device->worker())),
      rows_(std::make_shared<ScratchTexture>(device->worker())),
      reduced_(std::make_shared<ScratchTexture>(device->worker())),
      blurred_(std::make_shared<ScratchTexture>(device->worker())) {
  setSigma(sigma);
}

GaussianBlur::~GaussianBlur() = default;

uint32_t GaussianBlur::reach(float sigma) {
  const float clamped = std::clamp(std::isfinite(sigma) ? sigma : 0.0f, 0.0f, kMaxSigma);
  const int factor = reductionFor(clamped);
  if (factor == 1) return uint32_t(gaussianWeights(clamped).size()) - 1;
  // A full-size pixel is read from the reduced pixels either side of it,
  // each blurred over the kernel's radius and boxed from `factor` source
  // pixels.
  const auto radius = uint32_t(gaussianWeights(reducedSigma(clamped, factor)).size()) - 1;
  return uint32_t(factor) * (radius + 3);
}

void GaussianBlur::setSigma(float sigma) {
  const float clamped = std::clamp(std::isfinite(sigma) ? sigma : 0.0f, 0.0f, kMaxSigma);
  if (clamped == sigma_) return;
  sigma_ = clamped;
  factor_ = reductionFor(sigma_);
  weights_ = gaussianWeights(factor_ > 1 ? reducedSigma(sigma_, factor_) : sigma_);
  horizontal_ = std::make_shared<FragmentPass>(worker_, "gaussian blur rows", blurSource(weights_, true));
  vertical_ = std::make_shared<FragmentPass>(worker_, "gaussian blur columns", blurSource(weights_, false));
}

GaussianBlur::Plan GaussianBlur::plan(const std::shared_ptr<Texture>& destination) const {
  return {horizontal_, vertical_,  interleave_, reduce_,  expand_,
          columns_,    rows_,      reduced_,    blurred_, uint32_t(weights_.size()) - 1,
          factor_,     destination};
}

GaussianBlur::GroupedRowsWork GaussianBlur::groupedRows() const {
  if (factor_ != 1) return {};
  return [horizontal = horizontal_, vertical = vertical_, columns = columns_, rows = rows_](
             unsigned source, uint32_t width, uint32_t height) {
    return drawGroupedRows(*horizontal, *vertical, *columns, *rows, source, width, height,
                           PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm);
  };
}

bool GaussianBlur::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination) {
  return encodeEach(commandBuffer, source, {{this, destination}});
}

bool GaussianBlur::encodeEach(const std::shared_ptr<CommandBuffer>& commandBuffer,
                              const std::shared_ptr<Texture>& source, const std::vector<Target>& targets) {
  if (!commandBuffer) return false;
  std::vector<Plan> plans;
  std::vector<std::shared_ptr<Texture>> written;
  for (const Target& target : targets) {
    if (!target.blur || !checkKernelTextures("GaussianBlur", source, target.destination, true)) return false;
    plans.push_back(target.blur->plan(target.destination));
    written.push_back(target.destination);
  }
  commandBuffer->useTexture(source);
  commandBuffer->encodeCustom([source, plans = std::move(plans)] { runPlans(*source, plans); },
                              std::move(written));
  return true;
}

}  // namespace plat::gpu
