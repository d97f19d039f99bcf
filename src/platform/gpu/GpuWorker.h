#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

enum class DisplayPlatform { Surfaceless, X11, Wayland };

// The thread that owns the GL context, plus the thread that runs completion
// handlers. Tasks run in the order they were posted. Every resource holds a
// shared_ptr to the worker, so the context outlives them all.
class GpuWorker {
 public:
  using Task = std::function<void()>;

  // Empty when no OpenGL 4.5 core context can be made; `error` says why.
  static std::shared_ptr<GpuWorker> create(DisplayPlatform platform, void* nativeDisplay, std::string& error);
  ~GpuWorker();
  GpuWorker(const GpuWorker&) = delete;
  GpuWorker& operator=(const GpuWorker&) = delete;

  // Lets the running task and the running completion handler finish, drops
  // every queued one (a dropped task is destroyed unrun, so its owner can tell
  // its waiters), releases the context on the GPU thread and ends both
  // threads. Safe from any thread, including the two it stops: that is where
  // a task or handler that calls exit() lands. Called at process exit, before
  // the driver's own exit handlers, so that they never race the GPU thread.
  void shutdown();

  // False (the task destroyed unrun) once shutdown has begun.
  bool post(Task task);
  // Runs on the GPU thread and waits; inline when called from it.
  void runSync(const Task& task);
  bool postCompletion(Task task);
  // A texture name made ahead on the GPU thread, so that a texture made on
  // another thread needs no wait for it: names are made in batches and the
  // next batch is asked for before the last runs out. Waits only when none
  // is left (many textures made at once). Zero once shutdown has begun.
  unsigned takeTextureName();
  bool onGpuThread() const { return std::this_thread::get_id() == gpuThreadId_; }

  const Limits& limits() const { return limits_; }
  const std::string& renderer() const { return renderer_; }
  void* eglDisplay() const { return display_; }
  void* eglContext() const { return context_; }

 private:
  GpuWorker() = default;
  bool startContext(DisplayPlatform platform, void* nativeDisplay, std::string& error);
  void gpuLoop();
  void completionLoop();
  void readLimits();
  void warmUpCompiler();
  void releaseContext();
  void stopThread(std::thread& thread);
  // On the GPU thread: a batch of texture names into the spare ones.
  void makeTextureNames();

  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned vertexArray_ = 0;
  Limits limits_;
  std::string renderer_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::deque<Task> completions_;
  std::condition_variable completionWake_;
  // Texture names made ahead (guarded by mutex_), and whether a batch is on
  // its way.
  std::vector<unsigned> spareTextureNames_;
  bool textureNamesAsked_ = false;
  bool stopping_ = false;
  bool gpuStopped_ = false;
  std::thread gpuThread_;
  std::thread completionThread_;
  std::thread::id gpuThreadId_;
};

}  // namespace plat::gpu
