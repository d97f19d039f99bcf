/*
 * Hands each caller a new command buffer that shares the queue's worker.
 */
#include "platform/gpu/CommandQueue.h"

#include "platform/gpu/CommandBuffer.h"

namespace plat::gpu {

CommandQueue::CommandQueue(std::shared_ptr<GpuWorker> worker) : worker_(std::move(worker)) {}

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer() {
  return std::make_shared<CommandBuffer>(worker_);
}

}  // namespace plat::gpu
