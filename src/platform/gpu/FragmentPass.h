#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace plat::gpu {

class GpuWorker;

// A full-target draw of one fragment program, for the layer's own image
// kernels (fragment work runs far faster than compute on software GPUs).
// The fragment source sees `ivec2 pixel` (the output pixel) and writes
// `result`.
class FragmentPass {
 public:
  // Separable kernels whose fragments each give this many neighbouring
  // outputs along one axis write them to the layers of an array: on llvmpipe
  // a fragment costs about as much as five texel reads, and neighbours share
  // most of their reads. After a columns pass (outputs (x, 4y + k) to layer k
  // at (x, y)), this program puts the rows back in place.
  static constexpr int kGroupedOutputs = 4;
  static const char* const kUngroupRowsSource;

  FragmentPass(std::shared_ptr<GpuWorker> worker, std::string name, std::string fragmentSource);
  ~FragmentPass();
  FragmentPass(const FragmentPass&) = delete;
  FragmentPass& operator=(const FragmentPass&) = delete;

  // On the GPU thread: the program, built on first use (0 and a log line when
  // it does not build); draw() renders it over the whole target texture, or
  // from `layer` of an array into `layers` layers (output k into layer + k).
  unsigned program();
  static void draw(unsigned targetTexture, unsigned width, unsigned height, int layer = -1, int layers = 1);

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::string name_;
  std::string source_;
  std::mutex mutex_;
  bool attempted_ = false;
  unsigned program_ = 0;
};

}  // namespace plat::gpu
