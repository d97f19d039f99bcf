#include "platform/gpu/FragmentPass.h"

#include <vector>

#include "platform/foundation/Log.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

namespace {

const char* const kVertexSource = R"(#version 450 core
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

}  // namespace

static_assert(FragmentPass::kGroupedOutputs == 4, "grouped programs place outputs by shifts of 2");

const char* const FragmentPass::kUngroupRowsSource = R"(
layout(binding = 0) uniform sampler2DArray rows;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  result = texelFetch(rows, ivec3(pixel.x, pixel.y >> 2, pixel.y & 3), 0);
}
)";

FragmentPass::FragmentPass(std::shared_ptr<GpuWorker> worker, std::string name, std::string fragmentSource)
    : worker_(std::move(worker)), name_(std::move(name)), source_(std::move(fragmentSource)) {}

FragmentPass::~FragmentPass() {
  worker_->post([program = program_] {
    if (program) glDeleteProgram(program);
  });
}

unsigned FragmentPass::program() {
  std::lock_guard lock(mutex_);
  if (attempted_) return program_;
  attempted_ = true;
  std::string log;
  const std::string fragment =
      "#version 450 core\nlayout(location = 0) out vec4 result;\n"
      "ivec2 outputPixel() { return ivec2(gl_FragCoord.xy); }\n" +
      source_;
  const GLuint vertexShader = gl::compileShader(GL_VERTEX_SHADER, kVertexSource, log);
  const GLuint fragmentShader = vertexShader ? gl::compileShader(GL_FRAGMENT_SHADER, fragment, log) : 0;
  if (vertexShader && fragmentShader) {
    const GLuint shaders[2] = {vertexShader, fragmentShader};
    program_ = gl::linkProgram(shaders, 2, log);
  }
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  if (!program_) logError("GPU: image kernel {} did not build: {}", name_, log);
  return program_;
}

void FragmentPass::draw(unsigned targetTexture, unsigned width, unsigned height, int layer, int layers) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  if (layer >= 0) {
    std::vector<GLenum> buffers;
    for (int k = 0; k < layers; ++k) {
      buffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + k));
      glNamedFramebufferTextureLayer(framebuffer, buffers.back(), targetTexture, 0, layer + k);
    }
    glNamedFramebufferDrawBuffers(framebuffer, GLsizei(buffers.size()), buffers.data());
  } else {
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, targetTexture, 0);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace plat::gpu
