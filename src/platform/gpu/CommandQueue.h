#pragma once

#include <memory>
#include <string>

namespace plat::gpu {

class CommandBuffer;
class GpuWorker;

// The process's one queue; its command buffers run in commit order.
class CommandQueue {
 public:
  explicit CommandQueue(std::shared_ptr<GpuWorker> worker);

  std::shared_ptr<CommandBuffer> commandBuffer();
  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::string label_;
};

}  // namespace plat::gpu
