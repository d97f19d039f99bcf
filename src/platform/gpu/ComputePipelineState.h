/*
 * Keeps a linked compute program together with the function it came from and the facts reflected
 * from it. Dispatch code reads programInfo() and the group size to check bindings before it
 * records work.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Function.h"
#include "platform/gpu/ProgramInfo.h"

namespace plat::gpu {

class GpuWorker;

class ComputePipelineState {
 public:
  ComputePipelineState(std::shared_ptr<GpuWorker> worker, std::shared_ptr<Function> function,
                       ProgramInfo info);
  ~ComputePipelineState();
  // A copy would delete the same program twice.
  ComputePipelineState(const ComputePipelineState&) = delete;
  ComputePipelineState& operator=(const ComputePipelineState&) = delete;

  const std::string& label() const { return function_->name(); }
  const ProgramInfo& programInfo() const { return info_; }
  // The threadgroup size the kernel declares (local_size_x, _y, _z).
  Size3D threadsPerThreadgroup() const {
    return {info_.localSize[0], info_.localSize[1], info_.localSize[2]};
  }
  // Product of the declared sides: 8x8x1 gives 64.
  uint32_t maxTotalThreadsPerThreadgroup() const {
    return info_.localSize[0] * info_.localSize[1] * info_.localSize[2];
  }

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::shared_ptr<Function> function_;
  ProgramInfo info_;
};

}  // namespace plat::gpu
