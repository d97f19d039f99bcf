#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class FragmentPass;
class ScratchTexture;

// Dilation (maximum of source minus probe over the window) and erosion
// (minimum of source plus probe) with a probe kernel of odd sides up to 83,
// given row by row from the top; probe (i, j) applies to the source pixel at
// (x + i - width / 2, y + j - height / 2). Pixels outside the image take no
// part. Probes of only 0 and 1 (a shape: 0 inside) run as horizontal runs, so
// a disc costs little more than a square; other probes are evaluated in full.
class Morphology {
 public:
  enum class Operation { Dilate, Erode };
  static constexpr uint32_t kMaxSide = 83;

  // Null (and a log line) for even or oversized sides or a short probe.
  static std::unique_ptr<Morphology> create(const std::shared_ptr<Device>& device, Operation operation,
                                            uint32_t kernelWidth, uint32_t kernelHeight,
                                            std::vector<float> probe);
  ~Morphology();

  Operation operation() const { return operation_; }
  // Same sizes; the destination needs ShaderWrite usage.
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination);

  struct Run {
    int32_t start;  // offset of the run's first pixel from the centre
    int32_t end;    // offset of its last pixel
    int32_t power;  // largest power of two not above its length
    int32_t level;  // log2 of power
  };

 private:
  Morphology(const std::shared_ptr<Device>& device, Operation operation, uint32_t width, uint32_t height,
             std::vector<float> probe);
  void findRuns();
  void encodeLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                   const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
  void encodeShape(const std::shared_ptr<CommandBuffer>& commandBuffer,
                   const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
  void encodeGeneral(const std::shared_ptr<CommandBuffer>& commandBuffer,
                     const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);

  std::shared_ptr<GpuWorker> worker_;
  Operation operation_;
  uint32_t width_;
  uint32_t height_;
  std::vector<float> probe_;
  bool binary_ = true;
  bool rectangle_ = true;
  std::vector<int32_t> rowRuns_;  // per kernel row: first run index, run count
  std::vector<Run> runs_;
  int32_t maxLevel_ = 0;
  std::shared_ptr<FragmentPass> levelPass_;
  std::shared_ptr<FragmentPass> padPass_;
  std::shared_ptr<FragmentPass> octavePass_;
  std::shared_ptr<FragmentPass> paddedRunPass_;
  std::shared_ptr<FragmentPass> shapePass_;
  std::shared_ptr<FragmentPass> generalPass_;
  std::shared_ptr<ScratchTexture> levels_;
  std::shared_ptr<ScratchTexture> columnLevels_;
  std::shared_ptr<ScratchTexture> intermediate_;
};

}  // namespace plat::gpu
