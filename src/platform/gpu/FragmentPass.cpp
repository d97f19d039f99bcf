/*
 * Builds full-target fragment programs and draws with them. A pass takes its program from its own
 * slot, then from a process-wide cache keyed by worker and source text, and compiles only when
 * both miss. The draws use whatever program and textures are bound, so a caller gets the program,
 * checks it for 0, binds it and its inputs, and then draws. Passes and the cache share ownership
 * of a linked program, whose GL object goes with the last holder.
 */
#include "platform/gpu/FragmentPass.h"

#include <list>
#include <vector>

#include "platform/foundation/ProcessCache.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

namespace {

// Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), one triangle that covers
// the whole clip square without a vertex buffer.
const char* const kVertexSource = R"(#version 450 core
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Programs kept built beyond the passes that used them.
constexpr size_t kCachedPrograms = 64;

}  // namespace

// A linked program, deleted on its worker's thread with the last pass or
// cache entry holding it.
class FragmentPass::LinkedProgram {
 public:
  LinkedProgram(const std::shared_ptr<GpuWorker>& worker, unsigned name) : worker_(worker), name_(name) {}
  ~LinkedProgram() {
    // The name is captured by value because this object is gone when the task runs. If the worker
    // has already gone, nothing is posted.
    if (const auto worker = worker_.lock(); worker && name_)
      worker->post([name = name_] { glDeleteProgram(name); });
  }
  LinkedProgram(const LinkedProgram&) = delete;
  LinkedProgram& operator=(const LinkedProgram&) = delete;

  // An expired worker locks to null, so its programs cannot match a later worker allocated at the
  // same address.
  bool builtOn(const GpuWorker* worker) const { return worker_.lock().get() == worker; }
  unsigned name() const { return name_; }

 private:
  std::weak_ptr<GpuWorker> worker_;
  unsigned name_;
};

// The most recently used programs by worker and source, most recent first.
// The program's shutdown empties it, so no program outlives main.
class FragmentPass::ProgramCache {
 public:
  static ProgramCache& shared() {
    static ProgramCache cache;
    return cache;
  }
  std::shared_ptr<const LinkedProgram> find(const GpuWorker* worker, const std::string& source) {
    std::lock_guard lock(mutex_);
    auto& entries = *entries_;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
      if (entry->source != source || !entry->program->builtOn(worker)) continue;
      // Moves the node to the front without copying it, which keeps the list in order of use for
      // eviction at the back.
      entries.splice(entries.begin(), entries, entry);
      return entries.front().program;
    }
    return nullptr;
  }
  void add(std::string source, std::shared_ptr<const LinkedProgram> program) {
    std::lock_guard lock(mutex_);
    auto& entries = *entries_;
    entries.push_front({std::move(source), std::move(program)});
    // Eviction drops only the cache's reference; a pass still holding the program can go on
    // drawing with it.
    if (entries.size() > kCachedPrograms) entries.pop_back();
  }

 private:
  struct Entry {
    std::string source;
    std::shared_ptr<const LinkedProgram> program;
  };
  std::mutex mutex_;
  ProcessCache<std::list<Entry>> entries_;
};

static_assert(FragmentPass::kGroupedOutputs == 4, "grouped programs place outputs by shifts of 2");

// Undoes the grouping of rows: target row 13 is 4 * 3 + 1, so it is read from row 3 of layer 1.
const char* const FragmentPass::kUngroupRowsSource = R"(
layout(binding = 0) uniform sampler2DArray rows;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  result = texelFetch(rows, ivec3(pixel.x, pixel.y >> 2, pixel.y & 3), 0);
}
)";

FragmentPass::FragmentPass(std::shared_ptr<GpuWorker> worker, std::string name, std::string fragmentSource)
    : worker_(std::move(worker)), name_(std::move(name)), source_(std::move(fragmentSource)) {}

FragmentPass::~FragmentPass() = default;

unsigned FragmentPass::program() {
  std::lock_guard lock(mutex_);
  if (attempted_) {
    // A program that failed to build stays failed: every pass that wanted
    // it draws nothing, and each says so.
    if (!program_)
      reportValidationError(ValidationCode::PipelineUnavailable,
                            "image kernel " + name_ + " did not build; its pass draws nothing");
    return program_ ? program_->name() : 0;
  }
  // Set before the outcome is known, so a failed build is not repeated at the next call.
  attempted_ = true;
  program_ = ProgramCache::shared().find(worker_.get(), source_);
  if (program_) return program_->name();
  std::string log;
  // Kernel sources must not carry their own version line or declare `result`. Line numbers in the
  // compiler's log count these three added lines.
  const std::string fragment =
      "#version 450 core\nlayout(location = 0) out vec4 result;\n"
      "ivec2 outputPixel() { return ivec2(gl_FragCoord.xy); }\n" +
      source_;
  const GLuint vertexShader = gl::compileShader(GL_VERTEX_SHADER, kVertexSource, log);
  const GLuint fragmentShader = vertexShader ? gl::compileShader(GL_FRAGMENT_SHADER, fragment, log) : 0;
  GLuint name = 0;
  if (vertexShader && fragmentShader) {
    const GLuint shaders[2] = {vertexShader, fragmentShader};
    name = gl::linkProgram(shaders, 2, log);
  }
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  if (!name) {
    reportValidationError(ValidationCode::PipelineBuildFailed,
                          "image kernel " + name_ + " did not build: " + log);
    return 0;
  }
  program_ = std::make_shared<const LinkedProgram>(worker_, name);
  // Only successful builds are shared; a failure is remembered by this pass alone.
  ProgramCache::shared().add(source_, program_);
  return name;
}

namespace {

// One full-target triangle over `framebuffer`, which is deleted afterwards.
void drawOnFramebuffer(GLuint framebuffer, unsigned width, unsigned height) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  // Blending, scissoring or a colour mask left by earlier work would alter or clip the output.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace

void FragmentPass::draw(unsigned targetTexture, unsigned width, unsigned height, int layer, int layers) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  if (layer >= 0) {
    std::vector<GLenum> buffers;
    for (int k = 0; k < layers; ++k) {
      buffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + k));
      glNamedFramebufferTextureLayer(framebuffer, buffers.back(), targetTexture, 0, layer + k);
    }
    // A new framebuffer writes only colour attachment 0, so the other outputs would be lost
    // without this list.
    glNamedFramebufferDrawBuffers(framebuffer, GLsizei(buffers.size()), buffers.data());
  } else {
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, targetTexture, 0);
  }
  drawOnFramebuffer(framebuffer, width, height);
}

void FragmentPass::drawWithoutTarget(unsigned width, unsigned height) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  // With no attachments, these defaults give the framebuffer its size, which must not be zero for
  // it to be complete.
  glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH, GLint(width));
  glNamedFramebufferParameteri(framebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT, GLint(height));
  drawOnFramebuffer(framebuffer, width, height);
}

}  // namespace plat::gpu
