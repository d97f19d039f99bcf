#pragma once

// Light wrap: the surroundings of a cut-out layer spill onto its edges. What
// lies behind the subject (the whole composition seen through the layer's
// placement, the subject's area filled in from its surroundings) is blurred
// into a band along the inside of the mask edge and blended onto the subject
// in one of the 18 modes; a strongly blurred copy of the surroundings tints
// the subject ("ambience"). The alpha never changes; where the eraser
// selection (texture 3) is opaque neither wrap nor ambience shows.
//
// Preparation runs once per filter (flattening, reverse projection, CPU
// in-painting, the ambience blur, the mask matrix); a new thickness repeats
// only the erosion (by the thickness the run resolves: dictionary first, then
// the store) and the band blur. The two blurs run in their own command
// buffers behind a one-slot semaphore. The program is the compositor's blend
// text followed by the light-wrap template with BLEND_FUNC replaced,
// compiled at run time; only a change of mode rebuilds it.
//
// Threads: preparation and passes run on the rendering thread; the
// flattening reads the layer stack, so a filter run off the main thread must
// be handed its composition first (setComposition).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colortools/KPColorToolFilter.h"

namespace plat {
class Semaphore;
}

class KPBlurTool;
class oZImage;

struct LightWrapFilterFSUniform {
  float opacity;
  float ambience;
};
static_assert(sizeof(LightWrapFilterFSUniform) == 8);

class KPLightWrapFilter : public KPColorToolFilter {
 public:
  static constexpr int kMaxWorkingSide = 2048;
  static constexpr float kAmbienceRadius = 60;
  static constexpr const char* kTemplateFile = "light";

  explicit KPLightWrapFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPLightWrapFilter() override;

  bool isTypeProjected() const override { return true; }
  bool needsMask() const override { return true; }
  bool affectsAlpha() const override { return false; }
  bool showWaitCursor() const override { return true; }
  int selectionTextureIndex() const override { return 3; }
  std::string getVertexShader() const override { return "light_wrap_filter_vertex_shader"; }
  std::string getFragmentShader() const override { return "light_wrap_filter_fragment_shader"; }
  std::optional<std::string> getShaderCode() const override;
  bool hasPipelineChanged() const override;

  int32_t blendMode() const;
  float thickness() const;
  LightWrapFilterFSUniform makeBlock() const;

  // The composition to see through the layer and the layer's placement,
  // taken beforehand on the main thread (for runs off it); otherwise the
  // first run takes them itself.
  void setComposition(std::shared_ptr<KPMetalImage> flattened, const oZBlendInfo& placement) {
    flattened_ = std::move(flattened);
    placement_ = placement;
  }

  const std::shared_ptr<KPMetalImage>& lightWrapImage() const { return mLightWrapImage; }
  const std::shared_ptr<KPMetalImage>& ambienceImage() const { return mAmbienceImage; }
  const std::shared_ptr<KPMetalImage>& outlinedOutput() const { return mOulinedOutput; }
  const std::shared_ptr<KPMetalImage>& inPaintedImage() const { return mInPaintedImage; }
  // The mask before and after erosion: 255 where the layer's alpha > 128.
  const std::vector<uint8_t>& outlineInput() const { return mOutlineInput; }
  const std::vector<uint8_t>& outlineOutput() const { return mOutlineOutput; }
  plat::Size workingSize() const { return workingSize_; }
  float lastSize() const { return mLastSize; }

 protected:
  void preprocess(const std::shared_ptr<KPMetalImage>& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLightWrapFilter"; }

 private:
  void prepareSurroundings(const std::shared_ptr<KPMetalImage>& input);
  void blurInOwnBuffer(const std::shared_ptr<KPMetalImage>& source, float radius,
                       const std::shared_ptr<KPMetalImage>& target);
  void expandMask(int kernelSide);

  std::shared_ptr<KPMetalImage> flattened_;
  std::optional<oZBlendInfo> placement_;
  plat::Size workingSize_;
  std::vector<uint8_t> mOutlineInput;
  std::vector<uint8_t> mOutlineOutput;
  std::shared_ptr<oZImage> mInputPixels;
  std::shared_ptr<KPMetalImage> mReverseProjectedImage;
  std::shared_ptr<KPMetalImage> mOulinedOutput;
  std::shared_ptr<KPMetalImage> mInPaintedImage;
  std::shared_ptr<KPMetalImage> mLightWrapImage;
  std::shared_ptr<KPMetalImage> mAmbienceImage;
  std::unique_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore;
  float mLastSize = 0;
  mutable int32_t mLastBlendMode = 0;
};
