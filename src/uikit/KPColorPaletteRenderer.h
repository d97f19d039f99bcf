#pragma once

// Draws the colour field and the intensity strip of the floating colour
// picker into GPU images: one quad over the whole target whose fragments take
// the colour of a mode at their texture coordinate (u from the left, v from
// the top), given the hue, saturation and lightness of a reference colour:
//
//   mode  hue  saturation  lightness
//   0     u    s0          l0
//   1     h0   u           l0
//   2     h0   s0          u
//   3     u    1 - v       l0
//   4     u    s0          1 - v   (brightest at the top)
//   5     h0   v           u
//
// HSL becomes RGB as oZHSLToRGB computes it; alpha is 1.
//
// Each render is synchronous: it waits until the GPU has finished, so the
// image can be shown at once; one render is in flight at a time. Without a
// command buffer a render draws nothing and returns; a pipeline that cannot
// be made is logged once and its renders draw nothing. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Color.h"

class KPMetalImage;

// The fragment stage's uniform block.
struct PaletteRendererFSBuffer {
  int32_t option = 0;
  std::array<int32_t, 3> padding{};
  // Hue, saturation, lightness (each 0..1) and 0.
  std::array<float, 4> orginalHSI{};
};
static_assert(sizeof(PaletteRendererFSBuffer) == 32);

class KPColorPaletteRenderer {
 public:
  static constexpr int kModeCount = 6;

  explicit KPColorPaletteRenderer(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPColorPaletteRenderer();
  KPColorPaletteRenderer(const KPColorPaletteRenderer&) = delete;
  KPColorPaletteRenderer& operator=(const KPColorPaletteRenderer&) = delete;

  // Set (the default): draw over the target's contents instead of clearing it.
  bool disableClearScreen() const { return disableClearScreen_; }
  void setDisableClearScreen(bool disable) { disableClearScreen_ = disable; }
  const std::array<double, 4>& clearColor() const { return clearColor_; }
  void setClearColor(double red, double green, double blue, double alpha) {
    clearColor_ = {red, green, blue, alpha};
  }

  // Builds the GPU objects (done by the constructor).
  void setup();
  // Fills the uniform block and, with a command buffer, encodes one draw into
  // the image. A mode outside 0..5 is reported and draws nothing.
  void encode(const std::shared_ptr<KPMetalImage>& image, const plat::graphics::Color& color, int mode,
              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // One complete render, waited for.
  void render(const std::shared_ptr<KPMetalImage>& image, const plat::graphics::Color& color, int mode);

  bool hasPipeline() const { return pipeline_ != nullptr; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> invertedTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> fsUniformBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
  std::array<double, 4> clearColor_{0, 0, 0, 1};
  bool disableClearScreen_ = true;
};
