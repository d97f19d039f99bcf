#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class GpuWorker;

// One named shader function: the complete GLSL text of its stage. Compiled on
// first use and kept.
class Function {
 public:
  Function(std::shared_ptr<GpuWorker> worker, std::string name, FunctionType type, std::string source);
  ~Function();
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;

  const std::string& name() const { return name_; }
  FunctionType functionType() const { return type_; }
  const std::string& source() const { return source_; }

  // Compiles now if needed; false with the compiler's text.
  bool compile(std::string& error);
  // The compiled shader object, on the GPU thread (0 when it did not compile).
  unsigned glShader(std::string& error);

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::string name_;
  FunctionType type_;
  std::string source_;
  std::mutex mutex_;
  bool attempted_ = false;
  unsigned shader_ = 0;
  std::string error_;
};

}  // namespace plat::gpu
