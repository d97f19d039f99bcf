#pragma once

#include <memory>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class GpuWorker;

class SamplerState {
 public:
  SamplerState(std::shared_ptr<GpuWorker> worker, const SamplerDescriptor& descriptor);
  ~SamplerState();
  SamplerState(const SamplerState&) = delete;
  SamplerState& operator=(const SamplerState&) = delete;

  const SamplerDescriptor& descriptor() const { return descriptor_; }
  unsigned glName() const { return name_; }

 private:
  std::shared_ptr<GpuWorker> worker_;
  SamplerDescriptor descriptor_;
  unsigned name_ = 0;
};

}  // namespace plat::gpu
