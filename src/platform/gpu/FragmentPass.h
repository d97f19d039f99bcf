#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace plat::gpu {

class GpuWorker;

// A full-target draw of one fragment program, for the layer's own image
// kernels (fragment work runs far faster than compute on software GPUs).
// The fragment source sees `ivec2 pixel` (the output pixel) and writes
// `result`. Passes of the same source on one worker share one program: the
// most recently used programs stay built after their passes go, since a
// software GPU takes longer to build a program than to run most passes.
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

  // On the GPU thread: the program, built on first use; 0 when it does not
  // build, reported through validation at every call (PipelineBuildFailed,
  // then PipelineUnavailable). draw() renders it over the whole target texture, or
  // from `layer` of an array into `layers` layers (output k into layer + k).
  unsigned program();
  static void draw(unsigned targetTexture, unsigned width, unsigned height, int layer = -1, int layers = 1);
  // The same draw over width x height fragments with no colour target, for
  // programs whose results are image stores.
  static void drawWithoutTarget(unsigned width, unsigned height);

 private:
  class LinkedProgram;
  class ProgramCache;

  std::shared_ptr<GpuWorker> worker_;
  std::string name_;
  std::string source_;
  std::mutex mutex_;
  bool attempted_ = false;
  std::shared_ptr<const LinkedProgram> program_;
};

}  // namespace plat::gpu
