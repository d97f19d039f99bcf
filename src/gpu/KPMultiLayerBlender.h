#pragma once

// Composites a list of layer entries (bottom first) onto a target in one draw.
// The program is generated for the list's shape from a template and compiled
// at run time; it is regenerated only when the shape changes, while
// placements, opacities and adjustment values travel in uniforms.
//
// One program holds at most kMaxEntries entries (one texture unit each besides
// the mask, and the uniform arrays); a longer list draws nothing and answers
// false, and the caller composites layer by layer instead. A program that does
// not compile drops the pipeline (nothing is drawn with an older shape's
// program), answers false and keeps the compiler's text and the program in the
// local log; the failed shape is not rebuilt until the shape changes.
//
// Entries whose texels lie on the target's pixels (one texel per pixel, a
// whole number of pixels apart, unturned) are fetched without filtering,
// which reads the same texel a filtered sample at the pixel centre would; so
// is the mask when it lies on the pixels at the masked entry's coordinate.
// The last few programs stay built, keyed by their text, so that a stack
// going back to a recent shape (undo, showing a hidden layer again) draws
// without a new build.
//
// With a stand-in (on screen), a shape with no built program is drawn at
// once by the stand-in program, built once, which takes the shape from a
// buffer and draws the same pixels at several times the cost; the shape's own
// program is meanwhile built ahead off the GPU thread and replaces the
// stand-in at the first draw after that has ended. The stand-in itself is
// built ahead when it is switched on, and serves only once that has ended;
// until then (and for entries with adjustments) a shape waits for its own
// program.
//
// The blender never waits, commits or signals: the caller owns the command
// buffer and the in-flight slot.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/oZBlendInfo.h"
#include "gpu/KPMLBShaderCompilationState.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPProgramPrebuilder.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

class KPLayer;
class KPMetalImage;

// Vertex buffer 2: per entry i (of 60 slots, 0..29 used) for blend info b and
// canvas aspect A.
struct MLBlenderVSBuffer {
  float aspect[60];     // b.scale.width * A / b.scale.height
  float angle[60];      // -b.angle
  float offset[2][60];  // b.offset - (1 - b.scale), x then y
  float scale[2][60];   // 1 / b.scale, x then y
};
static_assert(sizeof(MLBlenderVSBuffer) == 1440);
static_assert(offsetof(MLBlenderVSBuffer, angle) == 240);
static_assert(offsetof(MLBlenderVSBuffer, offset) == 480);
static_assert(offsetof(MLBlenderVSBuffer, scale) == 960);

// Fragment buffer 0.
struct MLBlenderFSBuffer {
  float isNegativeMask;
  float aspect[2];  // checkerboard frequencies
  float forSave;
  float adjustParams[300];  // entry i owns 10 i .. 10 i + 9
};
static_assert(sizeof(MLBlenderFSBuffer) == 1216);
static_assert(offsetof(MLBlenderFSBuffer, aspect) == 4);
static_assert(offsetof(MLBlenderFSBuffer, forSave) == 12);
static_assert(offsetof(MLBlenderFSBuffer, adjustParams) == 16);

// Fragment buffer 2 of the stand-in: the shape. Per entry i, entries[2 i]
// holds the x row of the canvas-to-entry map (x, y, 1) and the opacity,
// entries[2 i + 1] the y row and the blend mode.
struct MLBlenderShapeBuffer {
  int32_t counts[4];  // entries, masked entry
  float entries[60][4];
};
static_assert(sizeof(MLBlenderShapeBuffer) == 976);

// Fragment buffer 1: entry i's opacity.
struct MLBlenderAlphaBuffer {
  float alphas[60];
};
static_assert(sizeof(MLBlenderAlphaBuffer) == 240);

class KPMultiLayerBlender {
 public:
  using Quad = std::array<float, 8>;
  using Entries = std::vector<std::shared_ptr<KPLayer>>;
  static constexpr int kMaxEntries = 30;
  static constexpr size_t kCachedPrograms = 8;
  // A program's entry points and its pipeline's label.
  struct ProgramStages {
    const char* vertex;
    const char* fragment;
    const char* label;
  };
  static constexpr ProgramStages kOwnStages{"ml_blender_vertex_shader", "ml_blender_fragment_shader",
                                            "BL_PR"};
  static constexpr ProgramStages kStandInStages{"ml_stand_in_vertex_shader", "ml_stand_in_fragment_shader",
                                                "BL_SI"};

  explicit KPMultiLayerBlender(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPMultiLayerBlender();
  KPMultiLayerBlender(const KPMultiLayerBlender&) = delete;
  KPMultiLayerBlender& operator=(const KPMultiLayerBlender&) = delete;

  // Corners in the order bottom-left, bottom-right, top-left, top-right.
  // Centre and scale are accepted for the callers' sake and not used. False
  // when nothing was drawn (too many entries, no program for the shape).
  bool blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
      const Entries& layers, const std::shared_ptr<KPMetalImage>& mask, bool isNegativeMask, int currentLayer,
      bool forSave, plat::Point center, plat::Size scale, float baseAspect, const Quad& vertices,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
      const std::shared_ptr<KPMetalImage>& target);

  bool recompilationNeededCurrentLayer(const Entries& layers, int currentLayer);
  bool initPipelinesMaskCurrentLayer(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask,
                                     int currentLayer);
  // The program text without its header.
  std::string generateShaderCodeForLayersMask(const Entries& layers,
                                              const std::shared_ptr<KPMetalImage>& mask) const;
  // An entry's canvas-to-entry coordinate as the generated program's vertex
  // stage computes it, written as the affine map it is: entry x = m0 x +
  // m1 y + m2, entry y = m3 x + m4 y + m5 of the canvas coordinate (0 to 1,
  // y down).
  static std::array<double, 6> canvasToEntryMap(const oZBlendInfo& info, float baseAspect);
  static std::string blendFunctionForBlendMode(int mode);
  static std::string topBlendFunctionNameForBlendMode(int mode);
  // The wrapper under the same name with the merge blend of flattening.
  static std::string mergeBlendFunctionForBlendMode(int mode);
  bool useHalfSizeForLayerForFrameSize(const KPLayer& layer, plat::Size frameSize) const;

  const oZBlendInfo& identityBlendInfo() const { return identityBlendInfo_; }
  void setIdentityBlendInfo(const oZBlendInfo& info) { identityBlendInfo_ = info; }
  // Merge mode blends every entry over the composite below it as a flatten
  // pass does (where both are transparent the colour is 0).
  bool useForMerge() const { return useForMerge_; }
  void setUseForMerge(bool value);
  bool drawInverted() const { return drawInverted_; }
  void setDrawInverted(bool value) { drawInverted_ = value; }
  bool drawsStandIn() const { return drawsStandIn_; }
  void setDrawsStandIn(bool value);
  // Uses (and builds into) `other`'s stand-in, so that blenders drawing
  // parts of one target build it once. Only for blenders on one thread.
  void shareStandInWith(const KPMultiLayerBlender& other) { standIn_ = other.standIn_; }
  // Whether a shape of `layers` with no built program would be drawn by the
  // stand-in at once (not waiting for its own program's build).
  bool drawsNewShapesAtOnce(const Entries& layers) {
    return drawsStandIn_ && standInServes(layers) && standInReady();
  }
  // Whether the last draw was the stand-in's (its shape's program still
  // being built ahead).
  bool drewStandIn() const { return drewStandIn_; }
  bool pipelinesIntitialized() const { return pipelinesIntitialized_; }
  bool hasPipeline() const { return mPipelineState_ != nullptr; }
  // Where the next draws may write on the target (pixels from the top-left);
  // none for the whole target.
  void setScissorRect(std::optional<plat::gpu::Region> rect) { scissorRect_ = rect; }
  // Draws go into `pass`, a render pass open on the target of the draws
  // (from openPass), instead of a pass of their own, until it is set back to
  // none. Blenders drawing parts of one target share a pass: on software GPUs
  // the end of a pass whose programs read buffers waits for all rendering
  // queued so far.
  void setRenderPass(std::shared_ptr<plat::gpu::RenderCommandEncoder> pass) { renderPass_ = std::move(pass); }
  // A render pass over `target` that keeps what the target holds.
  static std::shared_ptr<plat::gpu::RenderCommandEncoder> openPass(
      const char* label, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
      const KPMetalImage& target);
  // The canvas size in pixels, for the half-size choice.
  void setBaseSize(plat::Size size) { baseSize_ = size; }
  // How many programs were generated and compiled so far (a program taken
  // from the recent ones is not compiled again).
  int compileCount() const { return compileCount_; }
  // The last program text handed to the compiler (header included).
  const std::string& lastProgram() const { return lastProgram_; }

  // "#include <metal_stdlib>" and "using namespace metal;" kept as comments.
  static constexpr const char* kProgramHeader = "// #include <metal_stdlib>\n// using namespace metal;\n";

 private:
  void writeUniforms(const Entries& layers, bool isNegativeMask, bool forSave, float baseAspect,
                     const KPMetalImage& target);
  std::shared_ptr<KPMetalImage> imageToSample(const KPLayer& layer, bool forSave, plat::Size frame) const;
  std::vector<bool> pixelAlignment(const Entries& layers, bool forSave, const Quad& vertices,
                                   const KPMetalImage& target) const;
  std::shared_ptr<plat::gpu::RenderPipelineState> cachedPipeline(const std::string& program);
  void cachePipeline(const std::string& program, std::shared_ptr<plat::gpu::RenderPipelineState> pipeline);
  bool standInServes(const Entries& layers) const;
  bool standInReady();
  static const std::string& standInProgram(bool merge);
  void requestStandInAhead() const;
  void requestAhead(const std::string& program, const Entries& layers, const KPMetalImage& mask, bool forSave,
                    const Quad& vertices, const KPMetalImage& target) const;
  static void requestProgram(const std::string& program, const ProgramStages& stages,
                             std::vector<KPProgramPrebuilder::TextureUnit> textures, const Quad& vertices);
  void writeShape(const Entries& layers, int masked, float baseAspect);
  void encodeStandIn(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask, bool forSave,
                     const Quad& vertices, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                     const std::shared_ptr<KPMetalImage>& target);
  void encodeDraw(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask, bool forSave,
                  const Quad& vertices, const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                  const std::shared_ptr<KPMetalImage>& target);
  // One draw of `pipeline` over the target with what every compositor program
  // reads bound; `bindProgramInputs` adds the program's own inputs.
  void encodeComposite(const char* label, const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                       const std::shared_ptr<KPMetalImage>& mask, const Quad& vertices,
                       const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                       const std::shared_ptr<KPMetalImage>& target,
                       const std::function<void(plat::gpu::RenderCommandEncoder&)>& bindProgramInputs);

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState_;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState_;
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mInvertedTextureBuffer_;
  std::unique_ptr<MLBlenderVSBuffer> vsUniforms_;
  std::unique_ptr<MLBlenderFSBuffer> fsUniforms_;
  std::array<float, 60> mLayerAlphas_{};
  std::optional<KPMLBShaderCompilationState> mLastCompilationState_;
  oZBlendInfo identityBlendInfo_ = oZBlendInfoMakeDefault();
  plat::Size baseSize_;
  bool drawInverted_ = false;
  bool useForMerge_ = false;
  bool pipelinesIntitialized_ = false;
  int compileCount_ = 0;
  std::string lastProgram_;
  bool drawsStandIn_ = false;
  bool drewStandIn_ = false;
  std::string awaitedProgram_;  // built ahead; the stand-in draws until it is
  struct StandIn {
    std::shared_ptr<plat::gpu::RenderPipelineState> pipeline;
    bool forMerge = false;  // the wrapper it was built with
  };
  std::shared_ptr<StandIn> standIn_ = std::make_shared<StandIn>();
  std::unique_ptr<MLBlenderShapeBuffer> shapeUniforms_;
  std::vector<bool> pixelAligned_;  // of the entries being drawn
  bool maskPixelAligned_ = false;   // and of the mask, at the masked entry's coordinate
  struct CachedProgram {
    std::string program;
    std::shared_ptr<plat::gpu::RenderPipelineState> pipeline;
  };
  std::vector<CachedProgram> programCache_;  // most recently used first
  std::optional<plat::gpu::Region> scissorRect_;
  std::shared_ptr<plat::gpu::RenderCommandEncoder> renderPass_;
};
