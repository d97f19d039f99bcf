#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/RenderPassDescriptor.h"

namespace plat::gpu {

class GpuWorker;
class Texture;
class RenderCommandEncoder;
class ComputeCommandEncoder;

enum class CommandBufferStatus {
  NotEnqueued = 0,
  Enqueued = 1,
  Committed = 2,
  Scheduled = 3,
  Completed = 4,
  Error = 5
};

// What recorded commands see when they run on the GPU thread.
struct ExecutionState {
  unsigned bytesBuffer = 0;
};

// Records work for the GPU; executes it, after commit, on the GPU thread in
// commit order. Record from one thread at a time.
class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
 public:
  using Command = std::function<void(ExecutionState&)>;
  using Handler = std::function<void(CommandBuffer&)>;

  explicit CommandBuffer(std::shared_ptr<GpuWorker> worker);
  ~CommandBuffer();
  CommandBuffer(const CommandBuffer&) = delete;
  CommandBuffer& operator=(const CommandBuffer&) = delete;

  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  // Null (and a validation report) while another encoder is open or after commit.
  std::shared_ptr<RenderCommandEncoder> renderCommandEncoder(const RenderPassDescriptor& descriptor);
  std::shared_ptr<ComputeCommandEncoder> computeCommandEncoder();

  // Runs after the buffer's work completed, on the completion thread.
  void addCompletedHandler(Handler handler);
  void commit();
  void waitUntilScheduled();
  void waitUntilCompleted();
  CommandBufferStatus status() const;

  // For the layer and its kernels: GL work run in order with the encoders'.
  void encodeCustom(std::function<void()> work, std::vector<std::shared_ptr<Texture>> written = {});

  // Used by encoders.
  bool canRecord(const char* what) const;
  void record(Command command);
  void useTexture(const std::shared_ptr<Texture>& texture);
  size_t appendBytes(const void* bytes, size_t length);
  void encoderEnded();

 private:
  bool beginEncoder(const char* what);
  void execute();
  void setStatus(CommandBufferStatus status);
  // Shares this buffer; when the last share goes while the status is still
  // `unrunStatus`, the buffer ends with Error.
  std::shared_ptr<CommandBuffer> abandonable(CommandBufferStatus unrunStatus);

  std::shared_ptr<GpuWorker> worker_;
  std::string label_;
  std::vector<Command> commands_;
  std::vector<std::shared_ptr<Texture>> textures_;
  std::vector<uint8_t> bytes_;
  std::vector<Handler> handlers_;
  bool encoderOpen_ = false;
  mutable std::mutex mutex_;
  std::condition_variable statusChanged_;
  CommandBufferStatus status_ = CommandBufferStatus::NotEnqueued;
};

}  // namespace plat::gpu
