/*
 * Creates the device-dependent objects in order, shader library before command queue, and hands
 * out command buffers from that queue. Without a device the constructor stops early, so library
 * and queue stay null and newCommandBuffer() answers null instead of failing.
 */
#include "gpu/KPMetalContext.h"

#include <map>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/NeverDestroyed.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderLibrary.h"

// Generated from src/shaders by the build.
const std::map<std::string, std::string>& vorandelEmbeddedShaderSources();

std::shared_ptr<KPMetalContext> KPMetalContext::defaultContext() {
  // Never destroyed: GPU objects released after main would reach a driver
  // that may already be gone.
  static plat::NeverDestroyed<std::shared_ptr<KPMetalContext>> context(
      std::make_shared<KPMetalContext>(plat::gpu::Device::systemDefault()));
  return *context;
}

KPMetalContext::KPMetalContext(std::shared_ptr<plat::gpu::Device> device) : device_(std::move(device)) {
  if (!device_) {
    plat::logError("KPMetalContext: no GPU device; GPU images will be empty");
    return;
  }
  library_ = device_->defaultLibrary();
  std::string error;
  // A rejected source is logged but does not stop construction: the queue is still made, and a
  // kernel that is missing shows up later, when its function is looked up.
  if (!library_->addSources(vorandelEmbeddedShaderSources(), error))
    plat::logError("KPMetalContext: shader sources rejected: {}", error);
  commandQueue_ = device_->newCommandQueue();
}

std::shared_ptr<plat::gpu::CommandBuffer> KPMetalContext::newCommandBuffer() const {
  return commandQueue_ ? commandQueue_->commandBuffer() : nullptr;
}
