#pragma once

// Base of the one-draw passes that keep named parameters and write only the
// channels of their mask (the pipeline's colour write mask; the others keep
// the target's values). A subclass may encode work the draw depends on (a
// blur) on the same command buffer first. Own-buffer runs keep one run in
// flight; runs on a caller's buffer neither wait, signal nor commit.
//
// Source and target may be the same image: the draw then renders into a
// scratch image and copies the written channels back, because a fragment
// reading neighbouring texels of its own render target would see pixels
// already overwritten by the same draw.
//
// Make filters with std::make_shared: an own-buffer run keeps its filter
// alive until the completion handler has run.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gpu/KPMTLFilter.h"

inline constexpr const char* kKPImageFilterSaturation = "saturation";
inline constexpr const char* kKPImageFilterExposure = "exposure";
inline constexpr const char* kKPImageFilterSmoothen = "smoothen";
inline constexpr const char* kKPImageFilterSmoothenHorizontal = "smoothenHorizontal";
inline constexpr const char* kKPImageFilterSharpness = "sharpness";
inline constexpr const char* kKPImageFilterLowerThreshold = "lowerThreshold";
inline constexpr const char* kKPImageFilterUpperThreshold = "upperThreshold";

class KPImageFilter : public std::enable_shared_from_this<KPImageFilter> {
 public:
  using Quad = KPMTLFilter::Quad;

  // The plain pass ("default_filter_fragment_shader", "DFFLT"); the context
  // argument is not used, every filter works on the default context.
  KPImageFilter(int channels, const std::shared_ptr<KPMetalContext>& context);
  KPImageFilter(const std::string& fragmentShader, const std::string& name, int channels);
  virtual ~KPImageFilter() = default;
  KPImageFilter(const KPImageFilter&) = delete;
  KPImageFilter& operator=(const KPImageFilter&) = delete;

  void setFilterValueForParam(double value, const std::string& key) { params_[key] = value; }
  std::optional<double> filterValueForKey(const std::string& key) const;

  void filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target);
  void filterImageOnTargetCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                        const std::shared_ptr<KPMetalImage>& target,
                                        const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void filterTextureOnTarget(const std::shared_ptr<plat::gpu::Texture>& source,
                             const std::shared_ptr<plat::gpu::Texture>& target);
  // Overridable: a filter made of a chain of passes encodes them all here.
  virtual void filterTextureOnTargetCommandBuffer(
      const std::shared_ptr<plat::gpu::Texture>& source, const std::shared_ptr<plat::gpu::Texture>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  bool waitForCompletion() const { return waitForCompletion_; }
  void setWaitForCompletion(bool wait) { waitForCompletion_ = wait; }
  const std::string& name() const { return name_; }
  bool hasPipeline() const { return renderPipeline_ != nullptr; }

  // The 4-bit channel mask (1 red ... 8 alpha) as a colour write mask (8 red ... 1 alpha).
  static uint32_t colorWriteMask(int channels);

 protected:
  // A parameter that was never set reads as 0.
  double param(const std::string& key) const { return filterValueForKey(key).value_or(0.0); }
  const std::shared_ptr<KPMetalContext>& metalContext() const { return metalContext_; }

  virtual void setupAdditionalCommandEncodersInputTexture(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
      const std::shared_ptr<plat::gpu::Texture>& input);
  virtual void updateVertices(Quad& vertices);
  virtual void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                          const std::shared_ptr<plat::gpu::Texture>& input);

 private:
  void initializeForFragmentShaderNameChannels(const std::string& fragmentShader, int channels);
  void encodeDraw(const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                  const std::shared_ptr<plat::gpu::Texture>& source,
                  const std::shared_ptr<plat::gpu::Texture>& target,
                  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, bool withHooks);
  std::shared_ptr<plat::gpu::Texture> scratchLike(const std::shared_ptr<plat::gpu::Texture>& target);

  std::shared_ptr<KPMetalContext> metalContext_;
  std::map<std::string, double> params_;
  std::shared_ptr<plat::gpu::RenderPipelineState> renderPipeline_;
  std::shared_ptr<plat::gpu::RenderPipelineState> copyBackPipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampleState_;
  std::shared_ptr<plat::gpu::Texture> scratch_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
  std::atomic<bool> waitForCompletion_ = false;
  std::string name_;
};
