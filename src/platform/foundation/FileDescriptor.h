#pragma once

// An open file descriptor, closed when the object goes. -1 holds nothing.

#include <unistd.h>

#include <utility>

namespace plat {

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.descriptor_, -1));
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return descriptor_; }
  explicit operator bool() const noexcept { return descriptor_ >= 0; }
  // Closes now; the result of close (0 when nothing was held).
  int reset(int descriptor = -1) noexcept {
    const int result = descriptor_ >= 0 ? ::close(descriptor_) : 0;
    descriptor_ = descriptor;
    return result;
  }

 private:
  int descriptor_;
};

}  // namespace plat
