/*
 * Level matching takes two compute passes that share one table of 4 x 256 floats. The first turns
 * a pair of histograms into the table; the second looks up each source texel in it and writes the
 * destination. The two encode methods check their arguments and queue a closure, and the GL calls
 * are made when that closure runs. Each transform overwrites the table, so the order of encoding
 * decides which mapping an image gets.
 */
#include "platform/gpu/HistogramMatcher.h"

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ImageHistogram.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// One invocation per channel walks both cumulative shares forward together; neither share falls,
// so level never has to step back. With source counts of 1 at levels 10 and 20 and desired counts
// of 1 at 50 and 200, inputs 0 to 9 map to 0, 10 to 19 to 50, and 20 upwards to 200. The 1.0e-6
// slack keeps rounding in the sums from pushing level on when the shares are equal. A channel with
// no counts on either side gets the identity.
const char* const kTransformSource = R"(
layout(local_size_x = 4) in;
layout(std430, binding = 0) readonly buffer SourceCounts { uint sourceCounts[1024]; };
layout(std430, binding = 1) readonly buffer DesiredCounts { uint desiredCounts[1024]; };
layout(std430, binding = 2) writeonly buffer Table { float table[1024]; };
void main() {
  uint base = gl_LocalInvocationID.x * 256u;
  float sourceTotal = 0.0, desiredTotal = 0.0;
  for (uint i = 0u; i < 256u; ++i) {
    sourceTotal += float(sourceCounts[base + i]);
    desiredTotal += float(desiredCounts[base + i]);
  }
  if (sourceTotal == 0.0 || desiredTotal == 0.0) {
    for (uint i = 0u; i < 256u; ++i) table[base + i] = float(i) / 255.0;
    return;
  }
  float sourceShare = 0.0, desiredShare = float(desiredCounts[base]) / desiredTotal;
  uint level = 0u;
  for (uint i = 0u; i < 256u; ++i) {
    sourceShare += float(sourceCounts[base + i]) / sourceTotal;
    while (level < 255u && desiredShare < sourceShare - 1.0e-6) {
      ++level;
      desiredShare += float(desiredCounts[base + level]) / desiredTotal;
    }
    table[base + i] = float(level) / 255.0;
  }
}
)";

// The binning must stay the same as ImageHistogram's, or texels would look up entries derived for
// other levels: 0.5 gives bin 128, and 1.0 gives 256, capped to 255.
const char* const kApplySource = R"(
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(binding = 0, DESTINATION_FORMAT) uniform writeonly image2D destination;
layout(std430, binding = 0) readonly buffer Table { float table[1024]; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, imageSize(destination)))) return;
  uvec4 bins = uvec4(min(clamp(texelFetch(source, p, 0), 0.0, 1.0) * 256.0, vec4(255.0)));
  imageStore(destination, p, vec4(table[bins.r], table[256u + bins.g], table[512u + bins.b], table[768u + bins.a]));
}
)";

// Longer buffers pass too, but the transform reads from byte 0, so a histogram written at another
// offset is not seen.
bool holdsHistogram(const std::shared_ptr<Buffer>& buffer) {
  return buffer && buffer->length() >= ImageHistogram::kHistogramBytes;
}

}  // namespace

HistogramMatcher::HistogramMatcher(const std::shared_ptr<Device>& device)
    : table_(device->newBuffer(ImageHistogram::kHistogramBytes)),
      transformProgram_(
          std::make_shared<KernelProgram>(device->worker(), "histogram transform", kTransformSource)),
      applyProgram_(std::make_shared<KernelProgram>(device->worker(), "histogram apply", kApplySource)) {
  auto* identity = static_cast<float*>(table_->contents());
  // Until a transform has run, encode maps each level to itself; the index restarts per channel,
  // so entry 300 (green, level 44) holds 44/255.
  for (size_t i = 0; i < 4 * ImageHistogram::kBins; ++i) identity[i] = float(i % 256) / 255.0f;
}

HistogramMatcher::~HistogramMatcher() = default;

bool HistogramMatcher::encodeTransform(const std::shared_ptr<CommandBuffer>& commandBuffer,
                                       const std::shared_ptr<Buffer>& sourceHistogram,
                                       const std::shared_ptr<Buffer>& desiredHistogram) {
  if (!commandBuffer || !holdsHistogram(sourceHistogram) || !holdsHistogram(desiredHistogram)) {
    reportValidationError(ValidationCode::MissingArgument,
                          "HistogramMatcher: two histogram buffers of 4 x 256 counters are required");
    return false;
  }
  // The closure holds shared pointers and not this, so the table and program stay alive even if
  // the matcher is destroyed before it runs.
  auto work = [program = transformProgram_, table = table_, sourceHistogram, desiredHistogram] {
    // This source has no format token, so the format is just a cache key here; encode must pass
    // the destination's real one.
    const GLuint name = program->program(PixelFormat::RGBA8Unorm);
    if (!name) return;
    glUseProgram(name);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, sourceHistogram->glName());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, desiredHistogram->glName());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, table->glName());
    glDispatchCompute(1, 1, 1);
  };
  commandBuffer->encodeCustom(std::move(work));
  return true;
}

bool HistogramMatcher::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                              const std::shared_ptr<Texture>& source,
                              const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("HistogramMatcher", source, destination, true)) return false;
  commandBuffer->useTexture(source);
  auto work = [program = applyProgram_, table = table_, source, destination] {
    const GLuint name = program->program(destination->pixelFormat());
    if (!name) return;
    glUseProgram(name);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, table->glName());
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    glBindImageTexture(0, destination->glName(), 0, GL_FALSE, 0, GL_WRITE_ONLY,
                       gl::formatTriple(destination->pixelFormat()).internalFormat);
    // Rounded up to cover partial tiles: a width of 100 gives 13 groups, or 104 columns, and the
    // shader returns early for the extra 4.
    glDispatchCompute((destination->width() + 7) / 8, (destination->height() + 7) / 8, 1);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
