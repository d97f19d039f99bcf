#include "platform/gpu/ImageHistogram.h"

#include <fmt/format.h>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

const char* const kSource = R"(
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0) uniform sampler2D source;
layout(std430, binding = 0) buffer Histogram { uint counts[1024]; };
shared uint local[1024];
void main() {
  uint index = gl_LocalInvocationIndex;
  for (uint i = index; i < 1024u; i += 256u) local[i] = 0u;
  barrier();
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (all(lessThan(p, textureSize(source, 0)))) {
    uvec4 bins = uvec4(min(clamp(texelFetch(source, p, 0), 0.0, 1.0) * 256.0, vec4(255.0)));
    atomicAdd(local[bins.r], 1u);
    atomicAdd(local[256u + bins.g], 1u);
    atomicAdd(local[512u + bins.b], 1u);
    atomicAdd(local[768u + bins.a], 1u);
  }
  barrier();
  for (uint i = index; i < 1024u; i += 256u) {
    if (local[i] != 0u) atomicAdd(counts[i], local[i]);
  }
}
)";

}  // namespace

ImageHistogram::ImageHistogram(const std::shared_ptr<Device>& device)
    : program_(std::make_shared<KernelProgram>(device->worker(), "histogram", kSource)) {}

ImageHistogram::~ImageHistogram() = default;

bool ImageHistogram::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                            const std::shared_ptr<Texture>& source, const std::shared_ptr<Buffer>& histogram,
                            size_t offset) {
  if (!commandBuffer || !source || !histogram) {
    reportValidationError("ImageHistogram: command buffer, source and histogram buffer are required");
    return false;
  }
  if (offset % 256 != 0 || histogram->length() < offset + kHistogramBytes) {
    reportValidationError(
        fmt::format("ImageHistogram: buffer of {} bytes cannot hold {} bytes at offset {} "
                    "(offsets are multiples of 256)",
                    histogram->length(), kHistogramBytes, offset));
    return false;
  }
  commandBuffer->useTexture(source);
  auto work = [program = program_, source, histogram, offset] {
    const GLuint name = program->program(PixelFormat::RGBA8Unorm);
    if (!name) return;
    const GLuint zero = 0;
    glClearNamedBufferSubData(histogram->glName(), GL_R32UI, GLintptr(offset), GLsizeiptr(kHistogramBytes),
                              GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
    glUseProgram(name);
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, histogram->glName(), GLintptr(offset),
                      GLsizeiptr(kHistogramBytes));
    glDispatchCompute((source->width() + 15) / 16, (source->height() + 15) / 16, 1);
  };
  commandBuffer->encodeCustom(std::move(work));
  return true;
}

}  // namespace plat::gpu
