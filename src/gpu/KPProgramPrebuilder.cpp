/*
 * Compiles, links and draws once with requested shader programs on a background thread that has
 * its own GPU device. Callers queue a request; the thread takes the oldest, marks it as being
 * built, draws a throwaway quad with it and then remembers its key. One mutex guards the queue,
 * the key being built, the remembered keys and the stop flag, and is released during the build
 * itself. Stopping clears the queue and joins the thread before the device's worker is shut down.
 */
#include "gpu/KPProgramPrebuilder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuWorker.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

using namespace plat::gpu;

namespace {

// Zero is reserved: building_ == 0 means nothing is being built, so a hash of 0 becomes 1. Only
// the program text counts, so requests with the same text but other textures or samplers share a
// key.
size_t keyOf(const std::string& program) {
  return std::max<size_t>(std::hash<std::string>{}(program), 1);
}

// Sides follow the real & (real - 1) test: 256 & 255 is 0 and gives 2, while 300 & 299 is not 0
// and gives 3.
std::shared_ptr<Texture> standInTexture(Device& device, const KPProgramPrebuilder::TextureUnit& unit) {
  TextureDescriptor descriptor;
  descriptor.pixelFormat = unit.format;
  // The smallest side that keeps the real side's power-of-two-ness.
  const auto side = [](uint32_t real) { return (real & (real - 1)) == 0 ? 2u : 3u; };
  descriptor.width = side(unit.width);
  descriptor.height = side(unit.height);
  descriptor.usage = TextureUsage::ShaderRead;
  descriptor.label = "prebuild";
  return device.newTexture(descriptor);
}

}  // namespace

KPProgramPrebuilder& KPProgramPrebuilder::shared() {
  // Never destroyed: the thread is stopped at exit, ahead of the driver.
  static KPProgramPrebuilder* prebuilder = [] {
    auto* made = new KPProgramPrebuilder();
    // This only registers the handler. Calling shared() directly here would re-enter the static
    // while it is being initialised.
    std::atexit([] { shared().stop(); });
    return made;
  }();
  return *prebuilder;
}

// run() may start before the constructor returns, so the members it uses must be initialised ahead
// of thread_.
KPProgramPrebuilder::KPProgramPrebuilder() : thread_([this] { run(); }) {}

KPProgramPrebuilder::~KPProgramPrebuilder() {
  stop();
}

void KPProgramPrebuilder::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  // A build already under way is finished first. Only after the join is device_ free of its other
  // user, so the worker's shutdown has to follow.
  if (thread_.joinable()) thread_.join();
  if (device_) device_->worker()->shutdown();
  idle_.notify_all();
}

// Reads the shared state without locking; the caller must hold mutex_.
bool KPProgramPrebuilder::known(size_t key) const {
  if (building_ == key) return true;
  if (std::find(finished_.begin(), finished_.end(), key) != finished_.end()) return true;
  return std::any_of(queue_.begin(), queue_.end(),
                     [&](const Request& queued) { return keyOf(queued.program) == key; });
}

void KPProgramPrebuilder::request(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || known(keyOf(request.program))) return;
    queue_.push_back(std::move(request));
    // The oldest request gives way when the queue is full. It is not remembered, so it can be
    // requested again.
    if (queue_.size() > kQueued) queue_.pop_front();
  }
  wake_.notify_all();
}

// Means no longer pending: also true for a program that was never requested or was dropped from
// the queue.
bool KPProgramPrebuilder::finished(const std::string& program) const {
  const size_t key = keyOf(program);
  std::lock_guard lock(mutex_);
  return building_ != key && std::none_of(queue_.begin(), queue_.end(), [&](const Request& queued) {
           return keyOf(queued.program) == key;
         });
}

// True once the thread has handled the program, even if build() returned early, and until
// kRemembered newer keys have pushed it out.
bool KPProgramPrebuilder::built(const std::string& program) const {
  const size_t key = keyOf(program);
  std::lock_guard lock(mutex_);
  return std::find(finished_.begin(), finished_.end(), key) != finished_.end();
}

void KPProgramPrebuilder::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, since the request being built has already left it.
  idle_.wait(lock, [&] { return stopping_ || (queue_.empty() && building_ == 0); });
}

void KPProgramPrebuilder::run() {
  std::string error;
  auto worker = GpuWorker::create(DisplayPlatform::Surfaceless, nullptr, error);
  if (!worker)
    plat::logError("KPProgramPrebuilder: no context of its own ({}); nothing is built ahead", error);
  if (worker) device_ = std::make_shared<Device>(std::move(worker));
  for (;;) {
    Request next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      next = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so no other thread sees the request as neither queued
      // nor being built.
      building_ = keyOf(next.program);
    }
    // Without a device, requests are still taken and remembered, so waitUntilIdle() does not hang.
    if (device_) build(next);
    {
      std::lock_guard lock(mutex_);
      finished_.push_back(building_);
      if (finished_.size() > kRemembered) finished_.pop_front();
      building_ = 0;
    }
    idle_.notify_all();
  }
}

void KPProgramPrebuilder::build(const Request& request) {
  std::string error;
  auto library = device_->newLibraryWithSource(request.program, error);
  if (!library) return;
  RenderPipelineDescriptor descriptor;
  descriptor.label = "prebuild";
  descriptor.vertexFunction = library->makeFunction(request.vertexFunction);
  descriptor.fragmentFunction = library->makeFunction(request.fragmentFunction);
  descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
  auto pipeline = device_->newRenderPipelineState(descriptor, error);
  if (!pipeline) return;

  TextureDescriptor targetDescriptor;
  targetDescriptor.width = 64;
  targetDescriptor.height = 64;
  targetDescriptor.label = "prebuild target";
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = device_->newTexture(targetDescriptor);
  auto commandBuffer = device_->commandQueue()->commandBuffer();
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setRenderPipelineState(pipeline);
  std::vector<uint8_t> zeros;
  for (const auto& [binding, block] : pipeline->programInfo().storageBlocks) {
    // Fragment bindings are numbered from the base up, so base + 2 is set as fragment buffer 2.
    const bool fragment = binding >= kFragmentBufferBindingBase;
    const std::vector<float>* given = binding == 0   ? &request.corners
                                      : binding == 1 ? &request.textureCoordinates
                                                     : nullptr;
    if (given && !given->empty()) {
      encoder->setVertexBytes(given->data(), given->size() * sizeof(float), binding);
      continue;
    }
    // At least 16 bytes are allocated so that data() points at real storage even for a block of
    // size 0.
    zeros.assign(std::max<size_t>(block.paddedSize, 16), 0);
    if (fragment)
      encoder->setFragmentBytes(zeros.data(), block.paddedSize, binding - kFragmentBufferBindingBase);
    else
      encoder->setVertexBytes(zeros.data(), block.paddedSize, binding);
  }
  for (const auto& unit : request.textures)
    encoder->setFragmentTexture(standInTexture(*device_, unit), unit.index);
  encoder->setFragmentSamplerState(device_->newSamplerState(request.sampler), 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
  commandBuffer->commit();
  // Waiting here means the key is remembered only after the draw has completed.
  commandBuffer->waitUntilCompleted();
}
