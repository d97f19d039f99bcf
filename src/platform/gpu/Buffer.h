#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace plat::gpu {

class GpuWorker;

// A buffer whose memory the CPU and the GPU share: CPU writes are seen by
// work executed after them; GPU writes are seen once that work completed.
class Buffer {
 public:
  Buffer(std::shared_ptr<GpuWorker> worker, size_t length, const void* initial);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  bool valid() const { return contents_ != nullptr; }
  size_t length() const { return length_; }
  void* contents() const { return contents_; }
  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  unsigned glName() const { return name_; }

 private:
  std::shared_ptr<GpuWorker> worker_;
  size_t length_ = 0;
  unsigned name_ = 0;
  void* contents_ = nullptr;
  std::string label_;
};

}  // namespace plat::gpu
