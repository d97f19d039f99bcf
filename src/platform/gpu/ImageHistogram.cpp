/*
 * Counting is one compute dispatch that reads the source texture and adds into a cleared range of
 * the caller's buffer. The encode method validates the arguments and queues a closure; that
 * closure fetches the program, clears the range, binds it and splits the image into bands of rows,
 * one band per work group. The results are in the buffer only after the command buffer has run the
 * closure, not when encode returns.
 */
#include "platform/gpu/ImageHistogram.h"

#include <fmt/format.h>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// Each invocation counts its own share of a band of rows into its own
// counters (no atomics: on software GPUs they cost far more than the reads),
// and the group adds them up once for the whole band.
const char* const kSource = R"(
layout(local_size_x = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(std430, binding = 0) buffer Histogram { uint counts[1024]; };
layout(location = 0) uniform int rowsPerGroup;
shared uint local[8 * 1024];
void main() {
  uint index = gl_LocalInvocationIndex;
  uint base = index * 1024u;
  for (uint i = 0u; i < 1024u; ++i) local[base + i] = 0u;
  ivec2 size = textureSize(source, 0);
  int firstRow = int(gl_WorkGroupID.x) * rowsPerGroup;
  int endRow = min(firstRow + rowsPerGroup, size.y);
  for (int y = firstRow; y < endRow; ++y) {
    for (int x = int(index); x < size.x; x += 8) {
      uvec4 bins = uvec4(min(clamp(texelFetch(source, ivec2(x, y), 0), 0.0, 1.0) * 256.0, vec4(255.0)));
      local[base + bins.r] += 1u;
      local[base + 256u + bins.g] += 1u;
      local[base + 512u + bins.b] += 1u;
      local[base + 768u + bins.a] += 1u;
    }
  }
  barrier();
  for (uint i = index; i < 1024u; i += 8u) {
    uint total = 0u;
    for (uint invocation = 0u; invocation < 8u; ++invocation) total += local[invocation * 1024u + i];
    if (total != 0u) atomicAdd(counts[i], total);
  }
}
)";

// Enough groups to keep every thread of a software GPU busy.
constexpr uint32_t kGroups = 128;

}  // namespace

ImageHistogram::ImageHistogram(const std::shared_ptr<Device>& device)
    : program_(std::make_shared<KernelProgram>(device->worker(), "histogram", kSource)) {}

ImageHistogram::~ImageHistogram() = default;

bool ImageHistogram::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                            const std::shared_ptr<Texture>& source, const std::shared_ptr<Buffer>& histogram,
                            size_t offset) {
  if (!commandBuffer || !source || !histogram) {
    reportValidationError(ValidationCode::MissingArgument,
                          "ImageHistogram: command buffer, source and histogram buffer are required");
    return false;
  }
  // OpenGL allows an implementation to demand storage buffer offsets aligned to as much as 256
  // bytes, so multiples of 256 bind everywhere. The histogram takes 4096 bytes, so offset 256
  // needs a buffer of at least 4352.
  if (offset % 256 != 0 || histogram->length() < offset + kHistogramBytes) {
    reportValidationError(ValidationCode::BadBuffer,
                          fmt::format("ImageHistogram: buffer of {} bytes cannot hold {} bytes at offset {} "
                                      "(offsets are multiples of 256)",
                                      histogram->length(), kHistogramBytes, offset));
    return false;
  }
  commandBuffer->useTexture(source);
  auto work = [program = program_, source, histogram, offset] {
    const GLuint name = program->program(PixelFormat::RGBA8Unorm);
    // When the program did not build, the buffer keeps its old contents, although encode has
    // already returned true.
    if (!name) return;
    const GLuint zero = 0;
    // The shader only adds to the counters and skips zero totals, so without this clear old counts
    // would remain in the result.
    glClearNamedBufferSubData(histogram->glName(), GL_R32UI, GLintptr(offset), GLsizeiptr(kHistogramBytes),
                              GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
    glUseProgram(name);
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    // Binding just this range makes the shader's counts[0] fall at offset.
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, histogram->glName(), GLintptr(offset),
                      GLsizeiptr(kHistogramBytes));
    // Rounding up keeps the dispatch within kGroups groups: 1080 rows give 9 rows per group and
    // 120 groups, while 100 rows give 1 row per group and 100 groups. The shader cuts the last
    // band off at the image's height.
    const uint32_t rowsPerGroup = (source->height() + kGroups - 1) / kGroups;
    glUniform1i(0, GLint(rowsPerGroup));
    glDispatchCompute((source->height() + rowsPerGroup - 1) / rowsPerGroup, 1, 1);
  };
  commandBuffer->encodeCustom(std::move(work));
  return true;
}

}  // namespace plat::gpu
