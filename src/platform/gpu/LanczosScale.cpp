#include "platform/gpu/LanczosScale.h"

#include <algorithm>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

const char* const kSource = R"(
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(binding = 0, DESTINATION_FORMAT) uniform writeonly image2D destination;
layout(location = 0) uniform ivec2 direction;
layout(location = 1) uniform int lobes;
const float kPi = 3.14159265358979;
float lanczos(float t) {
  t = abs(t);
  if (t < 1.0e-5) return 1.0;
  if (t >= float(lobes)) return 0.0;
  float a = kPi * t;
  return float(lobes) * sin(a) * sin(a / float(lobes)) / (a * a);
}
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 outSize = imageSize(destination);
  if (any(greaterThanEqual(p, outSize))) return;
  ivec2 inSize = textureSize(source, 0);
  int along = direction.x == 1 ? p.x : p.y;
  int inLength = direction.x == 1 ? inSize.x : inSize.y;
  int outLength = direction.x == 1 ? outSize.x : outSize.y;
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
  imageStore(destination, p, sum / total);
}
)";

}  // namespace

LanczosScale::LanczosScale(const std::shared_ptr<Device>& device, int lobes)
    : lobes_(std::clamp(lobes, 1, 8)),
      program_(std::make_shared<KernelProgram>(device->worker(), "lanczos scale", kSource)),
      intermediate_(std::make_shared<ScratchTexture>(device->worker())) {}

LanczosScale::~LanczosScale() = default;

bool LanczosScale::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("LanczosScale", source, destination, false)) return false;
  commandBuffer->useTexture(source);
  auto work = [program = program_, intermediate = intermediate_, lobes = lobes_, source, destination] {
    const uint32_t outWidth = destination->width(), inHeight = source->height();
    const GLuint middle = intermediate->ensure(outWidth, inHeight, PixelFormat::RGBA32Float);
    const GLuint horizontal = program->program(PixelFormat::RGBA32Float);
    const GLuint vertical = program->program(destination->pixelFormat());
    if (!horizontal || !vertical) return;
    glUseProgram(horizontal);
    glUniform2i(0, 1, 0);
    glUniform1i(1, lobes);
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    glBindImageTexture(0, middle, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
    glDispatchCompute((outWidth + 7) / 8, (inHeight + 7) / 8, 1);
    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glUseProgram(vertical);
    glUniform2i(0, 0, 1);
    glUniform1i(1, lobes);
    glBindTextureUnit(0, middle);
    glBindImageTexture(0, destination->glName(), 0, GL_FALSE, 0, GL_WRITE_ONLY,
                       gl::formatTriple(destination->pixelFormat()).internalFormat);
    glDispatchCompute((outWidth + 7) / 8, (destination->height() + 7) / 8, 1);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
  return true;
}

}  // namespace plat::gpu
