/*
 * Runs two threads: one owns the OpenGL context and executes posted tasks in order, the other
 * executes completion tasks in order. Both queues, the stop flags and a pool of ready-made texture
 * names share one mutex, and each loop takes a single task under it and runs that task unlocked.
 * create() returns only once the context is up or has failed. shutdown() discards what is still
 * queued, has the context released on its own thread, and joins both threads, or detaches the one
 * it is called from.
 */
#include "platform/gpu/GpuWorker.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <future>

#include "platform/foundation/Log.h"
#include "platform/gpu/GlCommon.h"

namespace plat::gpu {

namespace {

// Texture names made in one go on the GPU thread, and how few may be left
// before the next batch is asked for.
constexpr size_t kTextureNameBatch = 64;
constexpr size_t kTextureNamesLow = 16;

// Returns an initialized display, or EGL_NO_DISPLAY with `error` set. `nativeDisplay` is ignored
// for Surfaceless.
EGLDisplay openDisplay(DisplayPlatform platform, void* nativeDisplay, std::string& error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  EGLenum kind = EGL_PLATFORM_SURFACELESS_MESA;
  if (platform == DisplayPlatform::X11) kind = EGL_PLATFORM_X11_KHR;
  if (platform == DisplayPlatform::Wayland) kind = EGL_PLATFORM_WAYLAND_KHR;
  void* native = platform == DisplayPlatform::Surfaceless ? EGL_DEFAULT_DISPLAY : nativeDisplay;
  EGLDisplay display = getPlatformDisplay(kind, native, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    error = "no EGL display for the requested platform";
    return EGL_NO_DISPLAY;
  }
  return display;
}

}  // namespace

std::shared_ptr<GpuWorker> GpuWorker::create(DisplayPlatform platform, void* nativeDisplay,
                                             std::string& error) {
  std::shared_ptr<GpuWorker> worker(new GpuWorker());
  std::promise<bool> started;
  // The thread gets a plain pointer: a shared one would keep the worker alive from its own thread,
  // and the destructor that stops the thread would never run.
  worker->gpuThread_ = std::thread([&, raw = worker.get()] {
    bool ok = raw->startContext(platform, nativeDisplay, error);
    // Stored before the promise is set, so it is visible to whoever receives the worker from
    // create().
    raw->gpuThreadId_ = std::this_thread::get_id();
    // From here create() may return, so its locals captured by reference, such as `error`, must
    // not be used below; `ok` is the thread's own.
    started.set_value(ok);
    if (ok) raw->gpuLoop();
  });
  // After a failed start the thread skips its loop and ends, so this join is short, and the
  // destructor finds no thread left to stop.
  if (!started.get_future().get()) {
    worker->gpuThread_.join();
    return nullptr;
  }
  worker->completionThread_ = std::thread([raw = worker.get()] { raw->completionLoop(); });
  return worker;
}

// Runs on the new GPU thread, because a context is current only on the thread that binds it. Each
// failure sets `error` and returns false.
bool GpuWorker::startContext(DisplayPlatform platform, void* nativeDisplay, std::string& error) {
  EGLDisplay display = openDisplay(platform, nativeDisplay, error);
  if (display == EGL_NO_DISPLAY) return false;
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL cannot bind the OpenGL API";
    return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // Created without a config and bound without a surface, so the context is not tied to a window.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = "no OpenGL 4.5 core context";
    return false;
  }
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = "cannot make the OpenGL context current";
    return false;
  }
  // Row 0 of every image is its top, and clip y = +1 lands there.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Row 0, the image's top, is the lower edge in GL's terms, so this origin puts gl_PointCoord (0,
  // 0) at the sprite's top-left.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Rows are packed without padding: a 3-pixel-wide R8 row is 3 bytes, where GL's default
  // alignment of 4 would expect 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Core profile refuses to draw without a vertex array. An empty one is enough, since shaders
  // fetch vertices from storage blocks.
  glCreateVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  const auto* name = glGetString(GL_RENDERER);
  renderer_ = name ? reinterpret_cast<const char*>(name) : "";
  // create() is still waiting at this point, so the limits and the first texture names are ready
  // before another thread can have the worker.
  readLimits();
  warmUpCompiler();
  makeTextureNames();
  return true;
}

void GpuWorker::warmUpCompiler() {
  // The shader compiler sets up its own exit-time clean-up on first use of
  // each part of it. A compute dispatch and a sampled, blended draw now put
  // that clean-up ahead of ours in the exit order, so it runs after the GPU
  // thread has stopped, not under it.
  std::string log;
  const GLuint kernel = gl::compileShader(GL_COMPUTE_SHADER, R"(#version 450 core
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) uniform writeonly image2D target;
void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(0.25, 0.5, 0.75, 1.0)); }
)",
                                          log);
  const GLuint vertex = gl::compileShader(GL_VERTEX_SHADER, R"(#version 450 core
out vec2 coord;
void main() {
  coord = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4(coord * 2.0 - 1.0, 0.0, 1.0);
}
)",
                                          log);
  const GLuint fragment = gl::compileShader(GL_FRAGMENT_SHADER, R"(#version 450 core
in vec2 coord;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 color;
void main() { color = texture(source, coord) * vec4(coord, 0.5, 1.0) + vec4(0.1); }
)",
                                            log);
  const GLuint drawShaders[2] = {vertex, fragment};
  // A failed compile or link gives 0, which skips only that half of the warm-up; startup carries
  // on and the log is dropped.
  const GLuint compute = kernel ? gl::linkProgram(&kernel, 1, log) : 0;
  const GLuint draw = vertex && fragment ? gl::linkProgram(drawShaders, 2, log) : 0;
  GLuint texture = 0;
  GLuint framebuffer = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, 8, 8);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  if (compute) {
    glUseProgram(compute);
    glBindImageTexture(0, texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  }
  if (draw) {
    glUseProgram(draw);
    glBindTextureUnit(0, texture);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 8, 8);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTextureUnit(0, 0);
  }
  // GL only queues the dispatch and the draw; this waits until both have really run.
  glFinish();
  glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
  glUseProgram(0);
  // GL ignores the name 0 in these deletes, so failed shaders and programs need no check.
  for (GLuint shader : {kernel, vertex, fragment}) glDeleteShader(shader);
  glDeleteProgram(compute);
  glDeleteProgram(draw);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

void GpuWorker::readLimits() {
  auto get = [](GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return uint32_t(value < 0 ? 0 : value);
  };
  limits_.maxTextureSize = get(GL_MAX_TEXTURE_SIZE);
  // One unit is held back for reads of the render target: 32 units leave 31 for callers.
  limits_.maxFragmentTextures = std::min(kMaxFragmentTextures, get(GL_MAX_TEXTURE_IMAGE_UNITS) - 1);
  // Vertex and fragment buffers share one range of binding points, so each stage gets half: 32
  // bindings give 16.
  limits_.maxRenderBuffers = std::min(kMaxRenderStageBuffers, get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS) / 2);
  limits_.maxComputeBuffers = std::min(kMaxComputeBuffers, get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS));
  GLfloat pointRange[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
  limits_.maxPointSize = uint32_t(pointRange[1]);
  limits_.maxThreadsPerThreadgroup = get(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
  GLint64 blockSize = 0;
  glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &blockSize);
  limits_.maxStorageBufferBlockSize = uint64_t(blockSize < 0 ? 0 : blockSize);
}

GpuWorker::~GpuWorker() {
  shutdown();
}

// May be called again, as the destructor does after an explicit call: the queues are then empty
// and the threads no longer joinable. Tasks still queued are destroyed without running.
void GpuWorker::shutdown() {
  std::deque<Task> dropped;
  std::deque<Task> droppedCompletions;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    droppedCompletions.swap(completions_);
  }
  wake_.notify_all();
  completionWake_.notify_all();
  // Dropped tasks may hold the last reference to resources whose release
  // posts again: destroyed outside the lock, where post() refuses them.
  dropped.clear();
  droppedCompletions.clear();
  // Called from inside a task: the loop never regains control, so the
  // context is released here, on the thread that owns it.
  if (onGpuThread()) releaseContext();
  // On another thread, this join waits for the task in progress, after which gpuLoop releases the
  // context itself.
  stopThread(gpuThread_);
  stopThread(completionThread_);
}

void GpuWorker::stopThread(std::thread& thread) {
  if (!thread.joinable()) return;
  // The calling thread (exit() from a task or handler, or a task's last
  // reference) ends on its own.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

// Answers false once stopping; the refused task is then destroyed with the parameter, after the
// lock is released.
bool GpuWorker::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      tasks_.push_back(std::move(task));
      // A moved-from task is not guaranteed to be empty, so null is what marks it as taken for the
      // test below.
      task = nullptr;
    }
  }
  if (task) return false;
  wake_.notify_one();
  return true;
}

// Runs `task` on the GPU thread and waits for it. On that thread it runs at once, since waiting
// for its own queue would never end. Once the worker is stopping it may return without having run
// the task, and the caller is not told.
void GpuWorker::runSync(const Task& task) {
  if (onGpuThread()) {
    task();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // A task dropped unrun breaks the promise, which ends the wait too.
  if (!post([&task, done] {
        task();
        done->set_value();
      }))
    return;
  // Leaves the queued task as the only holder of the promise, so that destroying it breaks the
  // promise.
  done.reset();
  // wait() returns on a broken promise as well, where get() would throw. It also keeps `task`,
  // captured by reference, alive until it has run.
  finished.wait();
}

// Needs the GL context, so it runs on the GPU thread only. The names are made before the lock is
// taken, so other threads are not held up by GL.
void GpuWorker::makeTextureNames() {
  std::vector<GLuint> names(kTextureNameBatch);
  glCreateTextures(GL_TEXTURE_2D, GLsizei(names.size()), names.data());
  std::lock_guard lock(mutex_);
  spareTextureNames_.insert(spareTextureNames_.end(), names.begin(), names.end());
  textureNamesAsked_ = false;
}

// Hands out a texture name on any thread, normally without waiting for the GPU thread. Returns 0
// only when the worker is stopping.
unsigned GpuWorker::takeTextureName() {
  // Repeats because other threads may empty a fresh batch before this one takes the lock again.
  for (;;) {
    unsigned name = 0;
    bool ask = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return 0;
      if (!spareTextureNames_.empty()) {
        name = spareTextureNames_.back();
        spareTextureNames_.pop_back();
      }
      // Judged after the pop: going from 17 to 16 asks for nothing, from 16 to 15 asks for a
      // batch. The flag keeps other threads from asking again until that batch has arrived.
      ask = spareTextureNames_.size() < kTextureNamesLow && !textureNamesAsked_;
      if (ask) textureNamesAsked_ = true;
    }
    if (onGpuThread()) {
      // A batch posted earlier cannot run before this task ends.
      if (ask || name == 0) makeTextureNames();
    } else if (ask) {
      post([this] { makeTextureNames(); });
    }
    if (name != 0) return name;
    // None left: the batch asked for runs behind the work queued before it.
    runSync([] {});
  }
}

// Works as post() does, for the completion thread's queue.
bool GpuWorker::postCompletion(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      completions_.push_back(std::move(task));
      task = nullptr;
    }
  }
  if (task) return false;
  completionWake_.notify_one();
  return true;
}

void GpuWorker::gpuLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      // Tested before the queue, so a stop takes effect even with tasks waiting.
      if (stopping_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs without the lock, so the task may itself post. It is destroyed at the end of this
    // round, before the next wait, which frees what it holds.
    task();
  }
  releaseContext();
}

void GpuWorker::releaseContext() {
  {
    std::lock_guard lock(mutex_);
    // Reached twice when a task calls shutdown(): first from there, then when the loop ends. The
    // flag lets only the first call touch GL and EGL.
    if (gpuStopped_) return;
    gpuStopped_ = true;
  }
  glDeleteVertexArrays(1, &vertexArray_);
  std::vector<GLuint> spare;
  {
    std::lock_guard lock(mutex_);
    spare.swap(spareTextureNames_);
  }
  glDeleteTextures(GLsizei(spare.size()), spare.data());
  // A context that is still current would only be marked for destruction, so it is unbound first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  eglReleaseThread();
}

// Handlers run one at a time in the order posted, so a slow one delays those behind it. No GL
// context is current on this thread.
void GpuWorker::completionLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      completionWake_.wait(lock, [&] { return stopping_ || !completions_.empty(); });
      if (stopping_) break;
      task = std::move(completions_.front());
      completions_.pop_front();
    }
    task();
  }
}

}  // namespace plat::gpu
