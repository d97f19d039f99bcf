/*
 * Records two compute passes on a command buffer that measure how far each pixel lies from the
 * nearest nonzero one. The constructor joins the shader strings into a column program and a row
 * program, and encode checks its arguments and queues a closure that runs both. The column pass
 * reads the source and leaves squared vertical distances in a storage buffer; the row pass
 * combines those across each row and writes the square roots to the destination. That buffer is
 * the only link between the passes, so the column pass must finish first.
 */
#include "platform/gpu/DistanceTransform.h"

#include <fmt/format.h>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// Squared distances along columns, then the lower envelope of parabolas
// along each row (Felzenszwalb and Huttenlocher), one thread per line; rows
// without a finite sample stay infinite.
const char* const kDeclarations = R"(
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Squared { float squared[]; };
layout(std430, binding = 1) buffer Scratch { float scratch[]; };
layout(location = 0) uniform ivec2 size;
const float kInfinity = 1.0e30;
)";

// Each line keeps a stack in scratch: n sample positions, then n + 1 boundaries where one parabola
// takes over from the previous one. A new sample pops those whose start is not left of its own
// crossing s. With values 9 at column 0 and 1 at column 4, s = (17 - 9) / 8 = 1, so column 0
// serves q = 0 and 1 and column 4 serves the rest. Columns only grow, so the divisor stays
// positive.
const char* const kEnvelope = R"(
void main() {
  int line = int(gl_GlobalInvocationID.x);
  int lines = size.y;
  int n = size.x;
  if (line >= lines) return;
  int vBase = line * (2 * n + 1);
  int zBase = vBase + n;
  int k = -1;
  for (int q = 0; q < n; ++q) {
    float fq = valueAt(line, q);
    if (fq >= kInfinity) continue;
    float s = -kInfinity;
    while (k >= 0) {
      int v = int(scratch[vBase + k]);
      float fv = valueAt(line, v);
      s = ((fq + float(q * q)) - (fv + float(v * v))) / float(2 * q - 2 * v);
      if (s > scratch[zBase + k]) break;
      --k;
    }
    ++k;
    scratch[vBase + k] = float(q);
    scratch[zBase + k] = k == 0 ? -kInfinity : s;
    scratch[zBase + k + 1] = kInfinity;
  }
  int j = 0;
  for (int q = 0; q < n; ++q) {
    if (k < 0) {
      store(line, q, kInfinity);
      continue;
    }
    while (j < k && scratch[zBase + j + 1] < float(q)) ++j;
    int v = int(scratch[vBase + j]);
    float d = float(q - v);
    store(line, q, d * d + valueAt(line, v));
  }
}
)";

// Along columns the samples are 0 or infinite, so the envelope reduces to the
// nearest seed above and below: two scans, no scratch.
const char* const kColumns = R"(
layout(binding = 0) uniform sampler2D source;
void main() {
  int line = int(gl_GlobalInvocationID.x);
  if (line >= size.x) return;
  float seed = -kInfinity;
  for (int q = 0; q < size.y; ++q) {
    if (texelFetch(source, ivec2(line, q), 0).r != 0.0) seed = float(q);
    squared[q * size.x + line] = float(q) - seed;
  }
  seed = kInfinity;
  for (int q = size.y - 1; q >= 0; --q) {
    float above = squared[q * size.x + line];
    if (above == 0.0) seed = float(q);
    float d = min(above, seed - float(q));
    squared[q * size.x + line] = d >= 1.0e15 ? kInfinity : d * d;
  }
}
)";

// Supplies the valueAt and store that kEnvelope calls, so it must come before it in the joined
// source. Results go to the image and not back into squared, which the envelope still reads while
// it stores.
const char* const kRows = R"(
layout(binding = 0, DESTINATION_FORMAT) uniform writeonly image2D destination;
float valueAt(int line, int q) { return squared[line * size.x + q]; }
void store(int line, int q, float value) {
  imageStore(destination, ivec2(q, line), vec4(value >= 1.0e30 ? 65504.0 : min(sqrt(value), 65504.0)));
}
)";

}  // namespace

DistanceTransform::DistanceTransform(const std::shared_ptr<Device>& device)
    : columns_(std::make_shared<KernelProgram>(device->worker(), "distance columns",
                                               std::string(kDeclarations) + kColumns)),
      rows_(std::make_shared<KernelProgram>(device->worker(), "distance rows",
                                            std::string(kDeclarations) + kRows + kEnvelope)) {}

DistanceTransform::~DistanceTransform() = default;

bool DistanceTransform::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                               const std::shared_ptr<Texture>& source,
                               const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("DistanceTransform", source, destination, true)) return false;
  const PixelFormat format = destination->pixelFormat();
  // The row shader yields one float per pixel, so only single-channel float formats are accepted.
  if (format != PixelFormat::R16Float && format != PixelFormat::R32Float) {
    reportValidationError(ValidationCode::UnsupportedPixelFormat,
                          fmt::format("DistanceTransform: destination is {}, not R16Float or R32Float",
                                      pixelFormatName(format)));
    return false;
  }
  commandBuffer->useTexture(source);
  // The captures share ownership, so programs and textures stay alive for the closure even if this
  // object is destroyed first.
  auto work = [columns = columns_, rows = rows_, source, destination] {
    const GLint w = GLint(source->width()), h = GLint(source->height());
    const GLuint columnProgram = columns->program(PixelFormat::R32Float);
    const GLuint rowProgram = rows->program(destination->pixelFormat());
    // The destination keeps its old contents in this case, and encode's return value does not
    // tell.
    if (!columnProgram || !rowProgram) return;
    GLuint buffers[2] = {0, 0};
    glCreateBuffers(2, buffers);
    glNamedBufferStorage(buffers[0], GLsizeiptr(size_t(w) * size_t(h) * sizeof(float)), nullptr, 0);
    // Each of the h rows needs 2w + 1 floats: w = 4, h = 3 gives 27. The product is taken in
    // size_t so that large images do not overflow int.
    const size_t scratch = size_t(h) * (2 * size_t(w) + 1);
    glNamedBufferStorage(buffers[1], GLsizeiptr(scratch * sizeof(float)), nullptr, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, buffers[1]);
    glUseProgram(columnProgram);
    glUniform2i(0, w, h);
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    // One invocation per column, rounded up to groups of 64: w = 100 gives 2 groups, and the 28
    // spare invocations return at once.
    glDispatchCompute(GLuint(w + 63) / 64, 1, 1);
    // Without this the row pass could read squared distances not yet written.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    glUseProgram(rowProgram);
    // Uniform values belong to a program, so the size is set again; the buffer bindings carry
    // over.
    glUniform2i(0, w, h);
    glBindImageTexture(0, destination->glName(), 0, GL_FALSE, 0, GL_WRITE_ONLY,
                       gl::formatTriple(destination->pixelFormat()).internalFormat);
    glDispatchCompute(GLuint(h + 63) / 64, 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // GL keeps the storage until the dispatches already issued have finished with it.
    glDeleteBuffers(2, buffers);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
