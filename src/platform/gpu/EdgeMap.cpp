#include "platform/gpu/EdgeMap.h"

#include <map>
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

// Four rows to a fragment: the intensities of the six rows around them are
// read once for all four, and each row gets the shared edgeGradient of its
// neighbours. The four rows' magnitudes go to layer 0, their directions to
// layer 1 and their blurred alphas to layer 2, a row to a channel, so that
// the suppression reads magnitudes and directions for four rows at once, and
// the hysteresis, where it writes every colour channel, the four alphas it
// keeps with one read.
const char* const kGradientSource = R"(
layout(location = 1) out vec4 directions;
layout(location = 2) out vec4 alphas;
layout(binding = 0) uniform sampler2DArray blurred;
float intensity(int x, int y) { return dot(at(blurred, x, y).rgb, kEdgeLumaWeights); }
void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  int x = cell.x, first = cell.y * 4 - 1;
  float l[6], c[6], r[6], a[6];
  for (int row = 0; row < 6; ++row) {
    vec4 centre = at(blurred, x, first + row);
    l[row] = intensity(x - 1, first + row);
    c[row] = dot(centre.rgb, kEdgeLumaWeights);
    a[row] = centre.a;
    r[row] = intensity(x + 1, first + row);
  }
  vec2 g0 = edgeGradient(l[0], c[0], r[0], l[1], r[1], l[2], c[2], r[2]).rg;
  vec2 g1 = edgeGradient(l[1], c[1], r[1], l[2], r[2], l[3], c[3], r[3]).rg;
  vec2 g2 = edgeGradient(l[2], c[2], r[2], l[3], r[3], l[4], c[4], r[4]).rg;
  vec2 g3 = edgeGradient(l[3], c[3], r[3], l[4], r[4], l[5], c[5], r[5]).rg;
  result = vec4(g0.x, g1.x, g2.x, g3.x);
  directions = vec4(g0.y, g1.y, g2.y, g3.y);
  alphas = vec4(a[1], a[2], a[3], a[4]);
}
)";

// Four rows to a fragment as above, into one pixel (row k in channel k):
// each pixel's shared edgeMark along its direction, with whether a strong
// mark lies in its column between the row above and the row below, so that
// the hysteresis reads three marks rather than nine; both go into one byte
// (markCode). The magnitudes of rows 4y - 2 to 4y + 5 in the three columns
// and the directions of the six rows whose marks are made come from twelve
// reads of the packed gradients, and each pixel's neighbours along its
// direction are picked from them: no read waits on another.
const char* const kSuppressSource = R"(
layout(binding = 0) uniform sampler2DArray gradients;
layout(location = 3) uniform vec2 thresholds;
// Rows 4y - 2 to 4y + 5 of one column of a layer; rows beyond the image's
// edges repeat the edge row.
void column(int x, int y, int layer, out float v[8]) {
  x = clamp(x, 0, last.x);
  int lastGroup = last.y >> 2;
  vec4 above = texelFetch(gradients, ivec3(x, max(y - 1, 0), layer), 0);
  vec4 here = texelFetch(gradients, ivec3(x, y, layer), 0);
  vec4 below = texelFetch(gradients, ivec3(x, min(y + 1, lastGroup), layer), 0);
  v = float[8](above.z, above.w, here.x, here.y, here.z, here.w, below.x, below.y);
  int first = 4 * y - 2;
  for (int i = 1; i >= 0; --i) v[i] = first + i < 0 ? v[i + 1] : v[i];
  for (int i = 2; i < 8; ++i) v[i] = first + i > last.y ? v[i - 1] : v[i];
}
// The value `rows` away from row i of a column, rows -1, 0 or 1.
float shifted(float v[8], int i, int rows) { return rows < 0 ? v[i - 1] : rows > 0 ? v[i + 1] : v[i]; }
void main() {
  ivec2 cell = ivec2(gl_FragCoord.xy);
  float left[8], centre[8], right[8], direction[8];
  column(cell.x - 1, cell.y, 0, left);
  column(cell.x, cell.y, 0, centre);
  column(cell.x + 1, cell.y, 0, right);
  column(cell.x, cell.y, 1, direction);
  float m[8];
  for (int i = 1; i < 7; ++i) {
    ivec2 along = edgeDirection(vec4(centre[i], direction[i], 0.0, 1.0));
    float before = along.x != 0 ? shifted(left, i, -along.y) : shifted(centre, i, -along.y);
    float after = along.x != 0 ? shifted(right, i, along.y) : shifted(centre, i, along.y);
    m[i] = edgeMark(centre[i], before, after, thresholds.x, thresholds.y);
  }
  // Rows beyond the edges repeat the edge row's mark, as the hysteresis
  // reads them (not a mark made from the repeated magnitudes).
  int first = 4 * cell.y - 2;
  m[1] = first + 1 < 0 ? m[2] : m[1];
  for (int i = 3; i < 7; ++i) m[i] = first + i > last.y ? m[i - 1] : m[i];
  result = vec4(markCode(m[2], max(m[1], max(m[2], m[3]))).r, markCode(m[3], max(m[2], max(m[3], m[4]))).r,
                markCode(m[4], max(m[3], max(m[4], m[5]))).r, markCode(m[5], max(m[4], max(m[5], m[6]))).r);
}
)";

// Four rows to a fragment, as the stages before it, stored into the
// destination (bound as image 0 of the format `qualifier`): each pixel's
// shared edgeKept of its own mark and the strongest of the three columns'
// strongest marks (its own among them, which changes nothing: it only counts
// when the pixel is not kept for itself). Channels not written keep the
// blurred source; where every colour channel is written (`alphaOnly`) the
// blurred alphas come from the gradient's third layer, one read for the four
// rows, else each pixel is read from the blurred rows. Rows past the image's
// last (a height not a multiple of four) are stores outside it, which change
// nothing. On a software GPU a fragment costs far more than a store: four
// stores from one fragment cost less than one fragment for each pixel.
std::string includeSource(const std::string& qualifier, bool alphaOnly) {
  return std::string(alphaOnly ? "#define EDGE_ALPHA_ONLY\n" : "") + R"(
layout(binding = 0) uniform sampler2D marks;
layout(binding = 1) uniform sampler2DArray blurred;
layout(binding = 2) uniform sampler2DArray gradients;
layout(location = 4) uniform vec4 written;
layout(binding = 0, )" +
         qualifier + R"() uniform writeonly image2D destination;
ivec2 cell;
bvec4 kept;
void store(int row, float left, float centre, float right, float alpha) {
  float strongest =
      max(columnStrongest(vec4(left)), max(columnStrongest(vec4(centre)), columnStrongest(vec4(right))));
  float value = edgeKept(ownMark(vec4(centre)), strongest) ? 1.0 : 0.0;
#ifdef EDGE_ALPHA_ONLY
  vec4 blurredPixel = vec4(0.0, 0.0, 0.0, alpha);
#else
  vec4 blurredPixel = texelFetch(blurred, ivec3(cell, row), 0);
#endif
  imageStore(destination, ivec2(cell.x, cell.y * 4 + row),
             mix(blurredPixel, vec4(value, value, value, 1.0), kept));
}
void main() {
  cell = ivec2(gl_FragCoord.xy);
  kept = greaterThan(written, vec4(0.5));
  vec4 left = texelFetch(marks, ivec2(max(cell.x - 1, 0), cell.y), 0);
  vec4 centre = texelFetch(marks, cell, 0);
  vec4 right = texelFetch(marks, ivec2(min(cell.x + 1, last.x), cell.y), 0);
#ifdef EDGE_ALPHA_ONLY
  vec4 alphas = texelFetch(gradients, ivec3(cell, 2), 0);
#else
  vec4 alphas = vec4(0.0);
#endif
  store(0, left.x, centre.x, right.x, alphas.x);
  store(1, left.y, centre.y, right.y, alphas.y);
  store(2, left.z, centre.z, right.z, alphas.z);
  store(3, left.w, centre.w, right.w, alphas.w);
}
)";
}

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
  std::shared_ptr<GpuWorker> worker;
  std::string shared;
  FragmentPass gradient, suppress;
  ScratchTexture gradients, marks;
  // The hysteresis's stores for a destination without ShaderWrite usage,
  // copied into it afterwards.
  ScratchTexture stored;
  // The hysteresis by the destination's format and whether it reads only
  // the blurred alphas, made on the GPU thread as they come.
  std::map<std::pair<PixelFormat, bool>, std::unique_ptr<FragmentPass>> includes;

  Stages(const std::shared_ptr<Device>& device, float sigma, float lowerThreshold, float upperThreshold,
         const std::string& steps)
      : blur(device, sigma),
        lower(lowerThreshold),
        upper(upperThreshold),
        worker(device->worker()),
        shared(steps + kGroupedReads + kMarkCodes),
        gradient(device->worker(), "edge gradient", steps + kGroupedReads + kGradientSource),
        suppress(device->worker(), "edge suppression", shared + kSuppressSource),
        gradients(device->worker()),
        marks(device->worker()),
        stored(device->worker()) {}

  // On the GPU thread: the hysteresis program storing into `format`, 0 (and
  // a log line) when it has no image format or did not build.
  GLuint includeProgram(PixelFormat format, bool alphaOnly) {
    const std::string qualifier = gl::imageFormatQualifier(format);
    if (qualifier.empty()) {
      logError("GPU: the edge map cannot store into pixel format {}", int(format));
      return 0;
    }
    auto& pass = includes[{format, alphaOnly}];
    if (!pass)
      pass = std::make_unique<FragmentPass>(worker, "edge hysteresis",
                                            shared + includeSource(qualifier, alphaOnly));
    return pass->program();
  }
};

namespace {

struct Run {
  GaussianBlur::GroupedRowsWork rows;
  GLuint source, destination;
  PixelFormat destinationFormat;
  bool destinationWritable;
  uint32_t width, height;
  int written;
};

// On the GPU thread.
void drawEdges(EdgeMap::Stages& stages, const Run& run) {
  const GLuint gradientProgram = stages.gradient.program();
  const GLuint suppressProgram = stages.suppress.program();
  // Every colour channel written: the blurred source only gives the alpha.
  const bool alphaOnly = (run.written & 7) == 7;
  const GLuint includeProgram = stages.includeProgram(run.destinationFormat, alphaOnly);
  if (!gradientProgram || !suppressProgram || !includeProgram) {
    logError("GPU: the edge map's programs are not built; its target is left as it was");
    return;
  }
  // No sampler object stands in for the images' own nearest filtering.
  glBindSampler(0, 0);
  glBindSampler(1, 0);
  glBindSampler(2, 0);
  const GLuint blurred = run.rows(run.source, run.width, run.height);
  if (!blurred) {
    logError("GPU: the edge map's blurred rows of a {}x{} image were not made; its target is left as it was",
             run.width, run.height);
    return;
  }
  const uint32_t w = run.width, h = run.height, groups = (h + kRowsPerFragment - 1) / kRowsPerFragment;
  // Magnitudes, directions and blurred alphas, four rows to a pixel.
  const GLuint gradients = stages.gradients.ensure(w, groups, PixelFormat::RGBA8Unorm, 3);
  const GLuint marks = stages.marks.ensure(w, groups, PixelFormat::RGBA8Unorm);

  glUseProgram(gradientProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  glBindTextureUnit(0, blurred);
  FragmentPass::draw(gradients, w, groups, 0, 3);

  glUseProgram(suppressProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  glUniform2f(kThresholdsLocation, stages.lower, stages.upper);
  glBindTextureUnit(0, gradients);
  FragmentPass::draw(marks, w, groups);

  glUseProgram(includeProgram);
  glUniform2i(kLastPixelLocation, GLint(w) - 1, GLint(h) - 1);
  const auto channel = [&](int bit) { return (run.written & bit) ? 1.0f : 0.0f; };
  glUniform4f(kWrittenLocation, channel(1), channel(2), channel(4), channel(8));
  glBindTextureUnit(0, marks);
  glBindTextureUnit(1, blurred);
  glBindTextureUnit(2, gradients);
  const GLuint stored =
      run.destinationWritable ? run.destination : stages.stored.ensure(w, h, run.destinationFormat);
  if (!stored) {
    logError(
        "GPU: the edge map's {}x{} image for a destination it cannot store into was not made; its target is "
        "left as it was",
        w, h);
    return;
  }
  glBindImageTexture(0, stored, 0, GL_FALSE, 0, GL_WRITE_ONLY,
                     gl::formatTriple(run.destinationFormat).internalFormat);
  FragmentPass::drawWithoutTarget(w, groups);
  glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
  glBindTextureUnit(1, 0);
  glBindTextureUnit(2, 0);
  if (stored == run.destination) return;
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glCopyImageSubData(stored, GL_TEXTURE_2D, 0, 0, 0, 0, run.destination, GL_TEXTURE_2D, 0, 0, 0, 0,
                     GLsizei(w), GLsizei(h), 1);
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
       run = Run{std::move(rows), source->glName(), destination->glName(), destination->pixelFormat(),
                 (destination->usage() & TextureUsage::ShaderWrite) != 0, source->width(), source->height(),
                 writtenChannels}] { drawEdges(*stages, run); },
      {destination});
  return true;
}

}  // namespace plat::gpu
