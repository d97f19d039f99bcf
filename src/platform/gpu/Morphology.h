#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class FragmentPass;
class KernelProgram;
class ScratchTexture;
class ShapeMorphology;

// Dilation (maximum of source minus probe over the window) and erosion
// (minimum of source plus probe) with a probe kernel of odd sides up to 83,
// given row by row from the top; probe (i, j) applies to the source pixel at
// (x + i - width / 2, y + j - height / 2). Pixels outside the image take no
// part. Flat rectangles (all 0) with both sides from 3 to 15 run as one pass
// per axis giving four outputs per fragment and a pass putting them in place.
// Other flat windows (probes of only 0 and 1, 0 inside) of a few pixels run as
// one pass reading each. Other flat rectangles run as one pass per axis, two
// reads per pixel for sides above 5 whatever their length. Shapes whose rows
// are runs through the centre column, no wider than the rows nearer the
// centre, and of at most 8 kinds (small discs) take two passes: the extremes
// over each kind of run, then over the rows. Other probes of only 0 and 1 (a
// shape: 0 inside) are covered by squares of power-of-two sides, one read
// each from a table of square extremes (a disc of side 83 takes about 100).
// Other probes are evaluated in full. The programs are generated for the
// kernel and built on first use.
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

 private:
  Morphology(const std::shared_ptr<Device>& device, Operation operation, uint32_t width, uint32_t height,
             std::vector<float> probe);
  void prepareGroupedLines();
  void prepareLines();
  bool prepareRows();
  void prepareShape(const std::shared_ptr<Device>& device);
  void encodeGroupedLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                          const std::shared_ptr<Texture>& source,
                          const std::shared_ptr<Texture>& destination);
  void encodeWindow(const std::shared_ptr<CommandBuffer>& commandBuffer,
                    const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
  void encodeRows(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
                  const std::shared_ptr<Texture>& destination);
  void encodeLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                   const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
  void encodeShape(const std::shared_ptr<CommandBuffer>& commandBuffer,
                   const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);
  void encodeGeneral(const std::shared_ptr<CommandBuffer>& commandBuffer,
                     const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination);

  // One pass of the separable flat path, along one axis.
  struct LineStep {
    bool horizontal;
    uint32_t span;
    std::shared_ptr<FragmentPass> direct;    // reads the whole window (short spans)
    std::shared_ptr<KernelProgram> running;  // running extremes (long spans)
  };

  std::shared_ptr<GpuWorker> worker_;
  Operation operation_;
  uint32_t width_;
  uint32_t height_;
  std::vector<float> probe_;
  bool binary_ = true;
  bool rectangle_ = true;
  std::vector<LineStep> lineSteps_;
  std::shared_ptr<FragmentPass> groupedRows_;
  std::shared_ptr<FragmentPass> groupedColumns_;
  std::shared_ptr<FragmentPass> ungroup_;
  std::shared_ptr<FragmentPass> windowPass_;
  int rowRuns_ = 0;
  std::shared_ptr<FragmentPass> rowPass_;
  std::shared_ptr<FragmentPass> columnPass_;
  std::unique_ptr<ShapeMorphology> shape_;
  std::shared_ptr<FragmentPass> generalPass_;
  std::shared_ptr<ScratchTexture> levels_;
  std::shared_ptr<ScratchTexture> intermediate_;
};

}  // namespace plat::gpu
