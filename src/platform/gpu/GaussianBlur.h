#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"

namespace plat::gpu {

class FragmentPass;
class ScratchTexture;

// Separable Gaussian blur; pixels beyond the edges repeat the edge pixel.
// sigma 0 copies. Encoded on the caller's command buffer, never committed.
class GaussianBlur {
 public:
  static constexpr float kMaxSigma = 120.0f;

  // sigma is clamped to 0 ... kMaxSigma.
  GaussianBlur(const std::shared_ptr<Device>& device, float sigma);
  ~GaussianBlur();

  // How far, in pixels, a change of the source can reach in a blur of
  // `sigma`: pixels farther than that from every changed pixel blur as
  // they did before.
  static uint32_t reach(float sigma);

  float sigma() const { return sigma_; }
  // A new sigma for the next encode; the intermediate images stay, so a
  // blur kept for a changing sigma allocates them once.
  void setSigma(float sigma);
  // Source and destination of the same size; the destination needs
  // ShaderWrite usage. False (and a validation report) otherwise.
  bool encode(const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<Texture>& source,
              const std::shared_ptr<Texture>& destination);

  // One blur of a source into one destination.
  struct Target {
    GaussianBlur* blur;
    std::shared_ptr<Texture> destination;
  };
  // Blurs `source` into each target's destination with the target's blur;
  // blurs that reduce by the same factor share one reduced copy of the
  // source. False (and a validation report), encoding nothing, when a
  // destination is unusable as encode() checks it.
  static bool encodeEach(const std::shared_ptr<CommandBuffer>& commandBuffer,
                         const std::shared_ptr<Texture>& source, const std::vector<Target>& targets);

  // For kernels that go on from the blur's grouped rows rather than its
  // image: work for the GPU thread that blurs a full-size RGBA8 source (its
  // GL name, width and height) as far as the array of the columns pass's
  // outputs, 8 bits a channel (image row 4y + k at (x, y) of layer k; the
  // blur's last pass only puts those rows in place), and gives that array's
  // GL name, 0 when a program did not build. Empty when this sigma blurs a
  // reduced image.
  using GroupedRowsWork = std::function<unsigned(unsigned source, uint32_t width, uint32_t height)>;
  GroupedRowsWork groupedRows() const;

  // What one blur's GPU work needs, taken when it is encoded.
  struct Plan;

 private:
  Plan plan(const std::shared_ptr<Texture>& destination) const;

  std::shared_ptr<GpuWorker> worker_;
  float sigma_;
  int factor_;
  std::vector<float> weights_;
  std::shared_ptr<FragmentPass> horizontal_;
  std::shared_ptr<FragmentPass> vertical_;
  std::shared_ptr<FragmentPass> interleave_;
  std::shared_ptr<FragmentPass> reduce_;
  std::shared_ptr<FragmentPass> expand_;
  std::shared_ptr<ScratchTexture> columns_;
  std::shared_ptr<ScratchTexture> rows_;
  std::shared_ptr<ScratchTexture> reduced_;
  std::shared_ptr<ScratchTexture> blurred_;
};

}  // namespace plat::gpu
