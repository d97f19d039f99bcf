#pragma once

// Builds programs ahead, on a private GPU context of its own thread, and draws
// each once there: the driver's on-disk program cache then holds the program
// compiled for that draw, so that the same text built later on the editor's
// context takes a small part of the time (without that cache, or when it
// misses, the later build just takes the usual time). The editor's GPU
// thread is never held up by a build here.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"

class KPProgramPrebuilder {
 public:
  struct TextureUnit {
    uint32_t index = 0;
    plat::gpu::PixelFormat format = plat::gpu::PixelFormat::RGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
  };
  // A program and what its one draw binds: textures shaped like the real ones
  // (the driver compiles per format and per power-of-two-ness), the sampler,
  // and the bytes of vertex buffers 0 and 1 (corners, texture coordinates);
  // every other buffer the program reads gets zeros.
  struct Request {
    std::string program;
    std::string vertexFunction;
    std::string fragmentFunction;
    std::vector<TextureUnit> textures;
    plat::gpu::SamplerDescriptor sampler;
    std::vector<float> corners;
    std::vector<float> textureCoordinates;
  };

  // The process's one prebuilder, its thread and context made on first use.
  static KPProgramPrebuilder& shared();

  // Queued unless the same program is queued, being built or was built
  // lately. Of many quick requests the oldest queued ones are dropped.
  void request(Request request);
  // Whether the program is neither queued nor being built here: its build
  // has ended (built, or failed: the later build on the editor's context then
  // reports the failure as usual) or it was dropped.
  bool finished(const std::string& program) const;
  // Whether the program's build here has ended lately (built or failed).
  bool built(const std::string& program) const;
  // Waits until nothing is queued or being built.
  void waitUntilIdle();

  ~KPProgramPrebuilder();
  KPProgramPrebuilder(const KPProgramPrebuilder&) = delete;
  KPProgramPrebuilder& operator=(const KPProgramPrebuilder&) = delete;

 private:
  KPProgramPrebuilder();
  void run();
  void stop();
  void build(const Request& request);
  bool known(size_t key) const;

  static constexpr size_t kRemembered = 64;
  static constexpr size_t kQueued = 4;
  std::shared_ptr<plat::gpu::Device> device_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Request> queue_;
  size_t building_ = 0;  // the key of the program being built, 0 for none
  std::deque<size_t> finished_;
  bool stopping_ = false;
  std::thread thread_;
};
