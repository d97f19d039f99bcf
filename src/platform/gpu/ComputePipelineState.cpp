/*
 * Holds a linked compute program and posts its deletion to the worker when the last owner lets go.
 */
#include "platform/gpu/ComputePipelineState.h"

#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

ComputePipelineState::ComputePipelineState(std::shared_ptr<GpuWorker> worker,
                                           std::shared_ptr<Function> function, ProgramInfo info)
    : worker_(std::move(worker)), function_(std::move(function)), info_(std::move(info)) {}

ComputePipelineState::~ComputePipelineState() {
  // Captures only the program name, since the object may be gone when the job runs.
  worker_->post([program = info_.program] { glDeleteProgram(program); });
}

}  // namespace plat::gpu
