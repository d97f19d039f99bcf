#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class GpuWorker;

// A compute program of the layer's own image kernels, compiled on first use
// for each destination format (the image format qualifier is part of the
// text: "DESTINATION_FORMAT" in the source is replaced by it).
class KernelProgram {
 public:
  KernelProgram(std::shared_ptr<GpuWorker> worker, std::string name, std::string source);
  ~KernelProgram();
  KernelProgram(const KernelProgram&) = delete;
  KernelProgram& operator=(const KernelProgram&) = delete;

  // On the GPU thread: the program for that format, 0 (and a log line) when
  // it does not compile.
  unsigned program(PixelFormat destination);

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::string name_;
  std::string source_;
  std::mutex mutex_;
  std::map<PixelFormat, unsigned> programs_;
};

}  // namespace plat::gpu
