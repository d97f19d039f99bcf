#include "platform/gpu/EdgeMap.h"

#include <string>

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

constexpr uint32_t kRowsPerFragment = FragmentPass::kGroupedOutputs;

// Uniform locations shared by the programs.
constexpr GLint kLastPixelLocation = 2;
constexpr GLint kThresholdsLocation = 3;
constexpr GLint kWrittenLocation = 4;

// Images held as grouped rows: image row 4y + k at (x, y) of layer k.
// `last` is the image's last column and row; reads beyond the edges repeat
// the edge pixel.
const char* const kGroupedReads = R"(
layout(location = 2) uniform ivec2 last;
vec4 at(sampler2DArray image, int x, int y) {
  x = clamp(x, 0, last.x);
  y = clamp(y, 0, last.y);
  return texelFetch(image, ivec3(x, y >> 2, y & 3), 0);
}
)";

// The outputs of a fragment giving four rows, row k to layer k (the
// prologue declares `result`, the first).
const char* const kRowOutputs = R"(
layout(location = 1) out vec4 result1;
layout(location = 2) out vec4 result2;
layout(location = 3) out vec4 result3;
)";

// Four rows to a fragment, output k to layer k: the intensities of the six
// rows around them are read once for all four, and each row gets the shared
// edgeGradient of its neighbours.
const char* const kGradientSource = R"(
layout(binding = 0) uniform sampler2DArray blurred;
float intensity(int x, int y) { return dot(at(blurred, x, y).rgb, kEdgeLumaWeights); }
void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  int x = cell.x, first = cell.y * 4 - 1;
  float l[6], c[6], r[6];
  for (int row = 0; row < 6; ++row) {
    l[row] = intensity(x - 1, first + row);
    c[row] = intensity(x, first + row);
    r[row] = intensity(x + 1, first + row);
  }
  result = edgeGradient(l[0], c[0], r[0], l[1], r[1], l[2], c[2], r[2]);
  result1 = edgeGradient(l[1], c[1], r[1], l[2], r[2], l[3], c[3], r[3]);
  result2 = edgeGradient(l[2], c[2], r[2], l[3], r[3], l[4], c[4], r[4]);
  result3 = edgeGradient(l[3], c[3], r[3], l[4], r[4], l[5], c[5], r[5]);
}
)";

// Four rows to a fragment as above: each pixel's shared edgeMark along its
// direction, with whether a strong mark lies in its column between the row
// above and the row below, so that the hysteresis reads three marks rather
// than nine. The marks of the rows just above and below the four are made
// for that too. Both go into one byte (markCode).
const char* const kSuppressSource = R"(
layout(binding = 0) uniform sampler2DArray gradients;
layout(location = 3) uniform vec2 thresholds;
float mark(int x, int y) {
  vec4 centre = at(gradients, x, y);
  ivec2 along = edgeDirection(centre);
  return edgeMark(centre.r, at(gradients, x - along.x, y - along.y).r, at(gradients, x + along.x, y + along.y).r,
                  thresholds.x, thresholds.y);
}
void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  int y = cell.y * 4;
  float m[6];
  // Rows beyond the edges repeat the edge row's mark, as the hysteresis
  // reads them.
  for (int row = 0; row < 6; ++row) m[row] = mark(cell.x, clamp(y - 1 + row, 0, last.y));
  result = markCode(m[1], max(m[0], max(m[1], m[2])));
  result1 = markCode(m[2], max(m[1], max(m[2], m[3])));
  result2 = markCode(m[3], max(m[2], max(m[3], m[4])));
  result3 = markCode(m[4], max(m[3], max(m[4], m[5])));
}
)";

// One pixel to a fragment, into the destination: the shared edgeKept of the
// pixel and its strongest neighbour, the strongest of the three columns'
// strongest marks (the pixel's own among them, which changes nothing: it
// only counts when the pixel is not kept for itself). Channels not written
// keep the blurred source.
const char* const kIncludeSource = R"(
layout(binding = 0) uniform sampler2DArray marks;
layout(binding = 1) uniform sampler2DArray blurred;
layout(location = 4) uniform vec4 written;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 left = at(marks, p.x - 1, p.y), centre = at(marks, p.x, p.y), right = at(marks, p.x + 1, p.y);
  float strongest = max(columnStrongest(left), max(columnStrongest(centre), columnStrongest(right)));
  float value = edgeKept(ownMark(centre), strongest) ? 1.0 : 0.0;
  result = mix(at(blurred, p.x, p.y), vec4(value, value, value, 1.0), greaterThan(written, vec4(0.5)));
}
)";

// A pixel's mark and whether a strong mark lies in its column's three rows,
// as the suppression stores them in one byte: a quarter for a strong mark of
// its own, an eighth for a weak one, and a half more for a strong mark in the
// column. Compares and adds only: on a software GPU integer division and
// indexing by a computed value cost far more.
const char* const kMarkCodes = R"(
vec4 markCode(float mark, float strongest) {
  float own = mark >= kStrong ? 0.25 : mark >= kWeak ? 0.125 : 0.0;
  return vec4(own + (strongest >= kStrong ? 0.5 : 0.0));
}
// The strongest mark in the pixel's column of three, as a mark.
float columnStrongest(vec4 code) { return code.r >= 0.5 ? kStrong : 0.0; }
// The pixel's own mark.
float ownMark(vec4 code) {
  float own = code.r - (code.r >= 0.5 ? 0.5 : 0.0);
  return own >= 0.1875 ? kStrong : own >= 0.0625 ? kWeak : 0.0;
}
)";

}  // namespace

struct EdgeMap::Stages {
  GaussianBlur blur;
  float lower, upper;
  FragmentPass gradient, suppress, include;
  ScratchTexture gradients, marks;

  Stages(const std::shared_ptr<Device>& device, float sigma, float lowerThreshold, float upperThreshold,
         const std::string& shared)
      : blur(device, sigma),
        lower(lowerThreshold),
        upper(upperThreshold),
        gradient(device->worker(), "edge gradient", shared + kGroupedReads + kRowOutputs + kGradientSource),
        suppress(device->worker(), "edge suppression",
                 shared + kGroupedReads + kMarkCodes + kRowOutputs + kSuppressSource),
        include(device->worker(), "edge hysteresis", shared + kGroupedReads + kMarkCodes + kIncludeSource),
        gradients(device->worker()),
        marks(device->worker()) {}
};

namespace {

struct Run {
  GaussianBlur::GroupedRowsWork rows;
  GLuint source, destination;
  uint32_t width, height;
  int written;
};

// On the GPU thread.
void drawEdges(EdgeMap::Stages& stages, const Run& run) {
  const GLuint gradientProgram = stages.gradient.program();
  const GLuint suppressProgram = stages.suppress.program();
  const GLuint includeProgram = stages.include.program();
  if (!gradientProgram || !suppressProgram || !includeProgram) {
    logError("GPU: the edge map's programs are not built; its target is left as it was");
    return;
  }
  // No sampler object stands in for the images' own nearest filtering.
  glBindSampler(0, 0);
  glBindSampler(1, 0);
  const GLuint blurred = run.rows(run.source, run.width, run.height);
  if (!blurred) {
    logError("GPU: the edge map's blurred rows of a {}x{} image were not made; its target is left as it was",
             run.width, run.height);
    return;
  }
  const uint32_t w = run.width, h = run.height, groups = (h + kRowsPerFragment - 1) / kRowsPerFragment;
  const GLuint gradients = stages.gradients.ensure(w, groups, PixelFormat::RGBA8Unorm, kRowsPerFragment);
  const GLuint marks = stages.marks.ensure(w, groups, PixelFormat::R8Unorm, kRowsPerFragment);

  glUseProgram(gradientProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  glBindTextureUnit(0, blurred);
  FragmentPass::draw(gradients, w, groups, 0, int(kRowsPerFragment));

  glUseProgram(suppressProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  glUniform2f(kThresholdsLocation, stages.lower, stages.upper);
  glBindTextureUnit(0, gradients);
  FragmentPass::draw(marks, w, groups, 0, int(kRowsPerFragment));

  glUseProgram(includeProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  const auto channel = [&](int bit) { return (run.written & bit) ? 1.0f : 0.0f; };
  glUniform4f(kWrittenLocation, channel(1), channel(2), channel(4), channel(8));
  glBindTextureUnit(0, marks);
  glBindTextureUnit(1, blurred);
  FragmentPass::draw(run.destination, w, h);
  glBindTextureUnit(1, 0);
}

}  // namespace

EdgeMap::EdgeMap(const std::shared_ptr<Device>& device, float sigma, float lowerThreshold,
                 float upperThreshold, const std::string& stepsSource)
    : stages_(std::make_shared<Stages>(device, sigma, lowerThreshold, upperThreshold, stepsSource)) {}

EdgeMap::~EdgeMap() = default;

bool EdgeMap::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                     const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination,
                     int writtenChannels) {
  if (!commandBuffer || !source || !destination || !source->valid() || !destination->valid()) {
    logError("GPU: the edge map needs a command buffer, a source and a destination");
    return false;
  }
  if (source->width() != destination->width() || source->height() != destination->height()) {
    logError("GPU: the edge map's source ({}x{}) and destination ({}x{}) differ in size", source->width(),
             source->height(), destination->width(), destination->height());
    return false;
  }
  auto rows = stages_->blur.groupedRows();
  if (!rows) {
    logError("GPU: the edge map's blur of sigma {} works on a reduced image", stages_->blur.sigma());
    return false;
  }
  commandBuffer->useTexture(source);
  commandBuffer->encodeCustom(
      [stages = stages_, source, destination,
       run = Run{std::move(rows), source->glName(), destination->glName(), source->width(), source->height(),
                 writtenChannels}] { drawEdges(*stages, run); },
      {destination});
  return true;
}

}  // namespace plat::gpu
