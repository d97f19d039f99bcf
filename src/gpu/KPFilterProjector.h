#pragma once

// Base of the editor's interactive filter, effect and tool passes: one render
// pipeline drawing an input image onto a target in one draw per run, with the
// layer's placement applied. Subclasses change behaviour only through the
// virtual hooks below.
//
// Make passes with create<T>(...): the hooks run during init(), which a
// constructor cannot do for a subclass, so construction and init() are two
// steps and the factory does both.
//
// Runs: runFilter... on a command buffer of its own waits until the pass's
// previous own-buffer run completed on the GPU (one in flight), commits and
// returns without waiting. The form taking a command buffer only encodes: it
// neither waits, signals nor commits. Uniform buffers are rewritten in place
// at every run, so encode a pass at most once per command buffer. A pass whose
// pipeline could not be built encodes nothing (and logs why).
//
// Placement: non-projected runs draw the canvas quad into the view and let the
// vertex stage undo the layer's placement; projected runs place the unit quad
// with a transform matrix (computeTransformMatrixOnTarget...). Blend-info
// offsets count from the canvas's right and bottom edges.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/oZMatrix4x4.h"
#include "document/oZBlendInfo.h"
#include "gpu/KPFilterProjectorInput.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

class KPBlurTool;
class KPMetalImage;

class KPFilterProjector : public std::enable_shared_from_this<KPFilterProjector> {
 public:
  // Four clip-space corners as x, y pairs, in triangle-strip order.
  using Quad = std::array<float, 8>;
  static constexpr Quad kProjectedQuad{-1, 1, 1, 1, -1, -1, 1, -1};
  static constexpr Quad kCanvasQuad{-1, -1, 1, -1, -1, 1, 1, 1};
  static constexpr Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};
  static constexpr float kSelectionBlurRadius = 30;
  static constexpr int kDummySelectionSide = 16;

  template <class T, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    auto pass = std::make_shared<T>(std::forward<Args>(args)...);
    pass->init();
    return pass;
  }

  explicit KPFilterProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  virtual ~KPFilterProjector();
  KPFilterProjector(const KPFilterProjector&) = delete;
  KPFilterProjector& operator=(const KPFilterProjector&) = delete;

  // Builds the buffers, sampler, pipeline and hooks' resources; once.
  void init();

  void runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom,
      const std::shared_ptr<KPMetalImage>& target);
  void runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  void updateParams(const plat::Value& params);
  // The stored dictionary itself (null before the first updateParams).
  std::shared_ptr<plat::Value> getParams() const;
  // A private copy; empty before the first updateParams.
  std::optional<plat::Value> getParamsCopy() const;

  bool isFilterRunning() const { return isRunning_.load(); }

  // The placement re-expressed in fractions of the view.
  oZBlendInfo computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
      const oZBlendInfo& blendInfo, plat::Size baseSize, plat::Size viewSize, plat::Point contentOffset,
      float zoom, const std::shared_ptr<KPMetalImage>& target) const;
  // The matrix placing the unit quad on the target; the view size is unused.
  oZMatrix4x4 computeTransformMatrixOnTargetForBlendInfoAndViewSize(
      const std::shared_ptr<KPMetalImage>& target, const oZBlendInfo& blendInfo, plat::Size viewSize) const;
  static void convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out);
  void computeImageVerticesOnFrameSizeImageSizeZoomOffset(plat::Size frameSize, plat::Size imageSize,
                                                          float zoom, plat::Point offset);
  // The canvas quad of a non-projected run, in the vertex order of kCanvasQuad.
  Quad computeCanvasQuad(plat::Size viewSize, plat::Size baseSize, float zoom, plat::Point contentOffset);

  void recreatePipelineIfNeeded();

  const Quad& imageVertices() const { return mImageVertices_; }
  plat::Point center() const { return mCenter_; }
  plat::Size scale() const { return mScale_; }
  bool hasPipeline() const { return mPipelineState_ != nullptr; }
  const std::string& lastVertexShader() const { return mLastVertexShader_; }
  const std::string& lastFragmentShader() const { return mLastFragmentShader_; }
  const std::shared_ptr<KPMetalImage>& blurredSelectionImage() const { return mBlurredSelectionImage_; }
  const std::shared_ptr<KPMetalImage>& dummySelectionImage() const { return mDummySelectionImage_; }
  const KPFilterProjectorInput& input() const { return *mInput_; }

  bool invertImage() const { return invertImage_; }
  void setInvertImage(bool invert) { invertImage_ = invert; }
  bool applying() const { return applying_; }
  void setApplying(bool applying) { applying_ = applying; }
  // Limits the drawing of the next runs to `part` of the target, which keeps
  // its pixels elsewhere; none (the default) clears and draws the whole
  // target.
  void setDrawnPart(std::optional<plat::gpu::Region> part) { drawnPart_ = part; }
  bool needsUpdateButtons() const { return needsUpdateButtons_.load(); }
  void setNeedsUpdateButtons(bool needs) { needsUpdateButtons_ = needs; }
  bool isRunning() const { return isRunning_.load(); }
  bool fastBlurSupported() const { return fastBlurSupported_; }
  void setFastBlurSupported(bool supported) { fastBlurSupported_ = supported; }

  // Hooks, in the order the editor's hosts know them.
  virtual bool handleSelection() const { return false; }
  virtual int selectionTextureIndex() const { return 1; }
  virtual bool affectsAlpha() const { return false; }
  virtual bool appliesOnBaseSizeImage() const { return false; }
  virtual bool shouldDoubleTapZoom() const { return false; }
  virtual bool supportsUndoRedo() const { return false; }
  virtual bool supportsMask() const { return hasEraser(); }
  virtual bool showWaitCursor() const { return false; }
  virtual bool needsMask() const { return false; }
  virtual bool worksOnHalfImage() const { return false; }
  virtual bool hasEraser() const { return false; }
  virtual bool isDirty() const { return true; }
  virtual std::optional<std::string> customLeftButton3() const { return std::nullopt; }
  virtual std::optional<std::string> customRightButton1() const { return std::nullopt; }
  virtual std::optional<std::string> customRightButton2() const { return std::nullopt; }
  virtual std::optional<std::string> customRightButton1Label() const { return std::nullopt; }
  virtual std::optional<std::string> customRightButton2Label() const { return std::nullopt; }
  // True when the vertex or fragment function name differs from the built one.
  virtual bool hasPipelineChanged() const;
  virtual double getFilterFPS() const { return 60.0; }
  // 2 left button 3, 3 right button 1, 4 right button 2; true when handled.
  virtual bool customButtonPressed(int) { return false; }
  virtual void runMetalTaskNoDisplay() {}
  // Whether updateParams and runMetalTaskNoDisplay use all of `params`,
  // leaving nothing for the next render to take from them: the parameter
  // loop may then hand over the next queued dictionary in the same tick.
  virtual bool takesParamsWhole(const plat::Value& /*params*/) const { return false; }
  virtual void initProgram() {}
  virtual bool isTypeProjected() const { return false; }
  virtual std::string getVertexShader() const;
  virtual std::string getFragmentShader() const;
  // Program text compiled at run time instead of the default library.
  virtual std::optional<std::string> getShaderCode() const { return std::nullopt; }

  // The text a run-time program is compiled from: the prelude line pair, a
  // newline, then the code.
  static std::string composeShaderSource(const std::string& code);
  static constexpr const char* kShaderSourcePrelude = "// #include <metal_stdlib>\n// using namespace metal;";

 protected:
  virtual void initUniformBuffers() {}
  virtual void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder&,
                                             const KPFilterProjectorInput&) {}
  virtual void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>&,
                                                const KPFilterProjectorInput&) {}
  // A subclass binding its own vertex data returns its vertex count; 0 lets
  // the base bind its quad and draw 4 vertices.
  virtual int composeVeticesOnCommandEncodeForInput(plat::gpu::RenderCommandEncoder&,
                                                    const KPFilterProjectorInput&) {
    return 0;
  }
  virtual void preprocess(const std::shared_ptr<KPMetalImage>&) {}
  virtual void postprocess(const std::shared_ptr<KPMetalImage>&) {}
  virtual void doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  virtual plat::Size projectedSizeForInputSize(plat::Size size) const { return size; }
  // Whether the built program reads the eraser selection; one that does not
  // is given none.
  virtual bool readsSelection() const { return true; }
  // Whether a run now would find an eraser selection drawn.
  bool hasDrawnSelection() const;

  const std::shared_ptr<KPMetalContext>& metalContext() const { return context_; }
  // The label of the pass's command buffers and encoders.
  virtual std::string passName() const { return "KPFilterProjector"; }

 private:
  void createPipeline();
  void encodeRun(bool projected, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void writeUniforms();
  std::shared_ptr<KPMetalImage> prepareSelection(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  bool usesSelection() const { return hasEraser() && handleSelection(); }
  float marginAspect(plat::Size viewSize) const;

  std::shared_ptr<KPMetalContext> context_;
  Quad mImageVertices_ = kCanvasQuad;
  plat::Point mCenter_;
  plat::Size mScale_;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState_;
  std::shared_ptr<plat::gpu::Buffer> mBasicVSUniforms_;
  std::shared_ptr<plat::gpu::Buffer> mBasicFSUniforms_;
  std::shared_ptr<plat::gpu::Buffer> mVertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  std::unique_ptr<KPFilterProjectorInput> mInput_;
  std::string mLastVertexShader_;
  std::string mLastFragmentShader_;
  std::unique_ptr<KPBlurTool> mBlurTool_;
  std::shared_ptr<KPMetalImage> mBlurredSelectionImage_;
  std::shared_ptr<KPMetalImage> mDummySelectionImage_;
  bool invertImage_ = false;
  bool applying_ = false;
  std::optional<plat::gpu::Region> drawnPart_;
  std::atomic<bool> needsUpdateButtons_ = false;
  std::atomic<bool> isRunning_ = false;
  bool fastBlurSupported_ = false;
  bool initialised_ = false;
  mutable std::mutex paramsMutex_;
  std::shared_ptr<plat::Value> filterParams_;
};
