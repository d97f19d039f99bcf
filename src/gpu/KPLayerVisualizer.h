#pragma once

// Turns the layer stack into pixels: the on-screen composite of the whole
// stack in one draw (multi-layer blender), the current layer shown alone
// (screen renderer), the layer-by-layer composite used to flatten the
// document (one blend pass per layer; merge blends in save mode, where runs of
// plain layers are merged in one draw), and the hit test. Every composite is one command buffer on the shared
// queue, one in flight; the result is remembered for render(...).
//
// On screen, a list longer than one generated program holds (cast shadows
// count as entries) is composited layer by layer instead, then laid over the
// checkerboard.
//
// A one-pass composite draws only the part of the target that the current
// layer's reported changes (KPChangedRegion) reach, over its last frame, when
// nothing else it depends on changed since that frame: the same stack, order,
// placements, opacities, modes, images, shadows, adjustments, mask, filter and
// geometry, and that frame drawn by the shape's own program. Anything else
// draws the whole target. Both give the same bytes.
//
// Entries placed smaller than the canvas (or at opacity 0) are drawn only
// where they reach: the target is split into cells along the entries' edges
// (KPEntryCells), each drawn by a program holding only the entries reaching
// it, with the same bytes as every entry drawn everywhere.
//
// Called on one thread (the main thread for the screen); getCurrentVisibleImage
// holds the visualizer's lock for the whole composite. The geometry (zoom,
// offset, centerPoint, scale, imageVertices, baseSize) may be read from any
// thread, and layerAtPoint may run on another thread.

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "document/oZBlendInfo.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ChangedParts.h"

class KPBlendFilterProjector;
class KPBlendProjector;
class KPImageBlender;
class KPLayer;
class KPLayerProjector;
class KPLayerScreenRenderer;
class KPLayerStack;
class KPMetalImage;
class KPMetalImageCropper;
class KPMultiLayerBlender;

class KPLayerVisualizer {
 public:
  using Quad = std::array<float, 8>;
  static constexpr int kMaxScreenSide = 1600;
  static constexpr int kMaxHitTestSide = 1024;
  // The render-failure alert that the editor's environment presents (two
  // actions that only dismiss it).
  static constexpr const char* kRenderErrorTitle = "Unknown error occured";
  static constexpr const char* kRenderErrorMessage = "Image could not be rendered due to an unknown error.";
  static constexpr const char* kRenderErrorNotifyAction = "Notify developer";
  static constexpr const char* kRenderErrorOkayAction = "Okay";

  explicit KPLayerVisualizer(std::shared_ptr<KPLayerStack> layerStack,
                             std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPLayerVisualizer();
  KPLayerVisualizer(const KPLayerVisualizer&) = delete;
  KPLayerVisualizer& operator=(const KPLayerVisualizer&) = delete;

  void updateVisibilityWithBaseSizeFameSizeZoomAndOffset(plat::Size baseSize, plat::Size frameSize,
                                                         float zoom, plat::Point offset);
  std::shared_ptr<KPMetalImage> getCurrentVisibleImage();
  std::shared_ptr<KPMetalImage> getFlattenVisibleImageOnePass();
  std::shared_ptr<KPMetalImage> getCurrentLayerImage();
  std::shared_ptr<KPMetalImage> getFlattenVisibleImage();
  // Point in target fractions (y down); the top-most visible layer whose pixel
  // there is not transparent, -1 when none. May run on another thread than
  // the composites (it works on one snapshot of the geometry and does not
  // wait for them); hit tests run one at a time.
  int layerAtPoint(plat::Point point);
  // Copies that part (fractions) of the last composite onto the target.
  void renderOnTarget(plat::Rect rect, const std::shared_ptr<KPMetalImage>& target);
  bool useHalfSizeForLayer(const KPLayer& layer) const;
  bool useHalfSizeForLayerForCurrentFilter(const KPLayer& layer) const;

  void computeImageVerticesOnFrameSizeImageSizeZoomOffset(plat::Size frameSize, plat::Size imageSize,
                                                          float zoom, plat::Point offset);
  static void updateImageVerticesForZoomAndScrollFrameSizeZoomOffset(Quad& vertices, plat::Size frameSize,
                                                                     float zoom, plat::Point offset);
  static oZBlendInfo blendInfoForVertices(const Quad& vertices);
  // The placement that undoes the canvas quad: an image covering the whole
  // target drawn at it lands where it was.
  oZBlendInfo framePlacement() const;
  static bool sizeAlmostEqualTo(plat::Size a, plat::Size b);
  void showError();

  bool blendForSave() const { return blendForSave_; }
  void setBlendForSave(bool value);
  // Whether a one-pass composite of a shape with no built program is drawn
  // by the blender's stand-in while that program is built ahead (on by
  // default; a composite for saving never is).
  void setDrawsStandIn(bool value);
  // Whether a one-pass composite draws each part of the target with only the
  // entries that reach it (on by default); off, every entry is drawn
  // everywhere, with the same bytes.
  void setSplitsByCoverage(bool value) { splitsByCoverage_ = value; }
  float zoom() const;
  plat::Point offset() const;
  plat::Point centerPoint() const;
  plat::Size scale() const;
  Quad imageVertices() const;
  plat::Size baseSize() const;
  double usedScreenScale() const { return mUsedScreenScale_; }
  const std::shared_ptr<KPMetalImage>& lastRenderTarget() const { return mLastRenderTarget_; }
  // Whether the last on-screen composite went layer by layer.
  bool lastCompositeWasLayerByLayer() const { return lastLayerByLayer_; }
  // Whether the last on-screen composite drew only part of its last frame
  // again.
  bool lastCompositeDrewPart() const { return lastDrewPart_; }
  // How many cells the last one-pass composite was split into (0: not split).
  int lastCompositeCells() const { return lastCells_; }
  // The pixels of the result that the last on-screen composite drew over
  // its frame before (possibly none); nothing when it drew all of them.
  std::optional<plat::gpu::Region> lastDrawnRegion() const {
    return lastDrewPart_ ? lastRegion_ : std::nullopt;
  }
  // The parts of that region whose pixels may differ from the frame before
  // (the rest was drawn again from the same pixels).
  std::optional<plat::ui::Regions> lastChangedParts() const {
    return lastDrewPart_ ? std::optional(lastChangedParts_) : std::nullopt;
  }

 private:
  float baseAspect() const;
  void prepareStackTargets();
  void prepareNeutralImages(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // A composite's command buffer and its hold on the in-flight slot.
  class Frame;
  Frame beginFrame(const char* label);
  void endFrame(Frame& frame, const std::shared_ptr<KPMetalImage>& result);
  std::shared_ptr<KPMetalImage> maskTarget() const;
  // What a one-pass composite depends on besides the pixels of its images;
  // none when a frame cannot be drawn over part of another (a shadow to be
  // made again, a saved filter shown, a composite for saving).
  struct FrameKey {
    std::vector<const void*> objects;
    std::vector<double> values;
    friend bool operator==(const FrameKey&, const FrameKey&) = default;
  };
  std::optional<FrameKey> frameKey() const;
  // The target pixels that a change of the current layer inside
  // `layerFractions` can reach, grown by a margin, clipped to the target
  // (possibly empty, and empty for an empty rectangle: nothing changed);
  // none without a current layer.
  std::optional<plat::gpu::Region> targetRegionOfCurrentLayerRect(plat::Rect layerFractions) const;
  // Where a part (entry fractions) of an entry placed by `info` lands on the
  // target, in target pixels (not clipped); none when the placement has no
  // area.
  std::optional<plat::Rect> targetBoundsOfEntryRect(const oZBlendInfo& info, plat::Rect entryFractions) const;
  // The target pixels that an entry placed by `info` may cover (possibly
  // none); none when the placement has no area.
  std::optional<plat::gpu::Region> pixelsInside(const oZBlendInfo& info) const;
  // Per entry, the target pixels it may change; none where it counts
  // everywhere.
  std::vector<std::optional<plat::gpu::Region>> reachOfEntries(
      const std::vector<std::shared_ptr<KPLayer>>& entries) const;
  // The blender of the cells drawn with the entries `list` (indices into
  // `entryCount` entries); the whole list's is the screen blender.
  KPMultiLayerBlender& cellBlender(const std::vector<size_t>& list, size_t entryCount);
  bool splitsByCoverage(const std::vector<std::shared_ptr<KPLayer>>& entries);
  // The one-pass composite, inside `region` when given; false when a draw
  // failed.
  bool compositeCells(const std::vector<std::shared_ptr<KPLayer>>& entries, int maskedEntry,
                      std::optional<plat::gpu::Region> region,
                      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, bool& drewStandIn);
  KPBlendProjector& blendProjector(std::vector<std::unique_ptr<KPBlendProjector>>& passes, size_t index);
  std::shared_ptr<KPLayer> placeholder(const std::shared_ptr<KPMetalImage>& image,
                                       const oZBlendInfo& info) const;
  bool refreshShadow(const std::shared_ptr<KPLayer>& layer,
                     const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  oZBlendInfo shadowPlacement(const KPLayer& layer) const;
  bool filtersCurrentLayer(const KPLayer& layer, int index) const;
  // The current layer shown through its saved colour filter.
  bool showsActiveFilter(const KPLayer& layer, int index) const;
  void projectThroughActiveFilter(const std::shared_ptr<KPLayer>& layer,
                                  const std::shared_ptr<KPMetalImage>& onImage,
                                  const std::shared_ptr<KPMetalImage>& target,
                                  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // Draws the current filter's picture of the layer into the paste target;
  // only inside `part` when given, the rest holding the last frame's.
  void runCurrentFilter(const KPLayer& layer, oZBlendInfo info,
                        const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                        std::optional<plat::gpu::Region> part);
  void showCurrentLayerThroughFilter(const KPLayer& layer,
                                     const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // `region`: the part of the target the frame draws again (none: all).
  std::vector<std::shared_ptr<KPLayer>> collectEntries(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, std::optional<plat::gpu::Region> region,
      int& maskedEntry);
  // The result: the base target in save mode, else the checkerboard target.
  std::shared_ptr<KPMetalImage> compositeLayerByLayer(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, bool forSave);
  bool mergesInOneDraw(const KPLayer& layer, int index) const;
  void mergeRun(std::vector<std::shared_ptr<KPLayer>>& run,
                const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  std::shared_ptr<KPMetalImage> layCheckerboardUnder(
      const std::shared_ptr<KPMetalImage>& composite,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void setMergeMode(bool merge);

  std::shared_ptr<KPLayerStack> layerStack_;
  std::shared_ptr<KPMetalContext> context_;
  Quad imageVertices_{-1, -1, 1, -1, -1, 1, 1, 1};
  std::shared_ptr<KPMetalImage> mBaseRenderTarget_;
  std::shared_ptr<KPMetalImage> mPasteRenderTarget_;
  std::vector<std::shared_ptr<KPMetalImage>> mShadowRenderTarget_;
  std::unique_ptr<KPImageBlender> mBlender_;
  std::unique_ptr<KPLayerProjector> mProjector_;
  std::vector<std::unique_ptr<KPBlendProjector>> mBlendProjector_;
  std::vector<std::unique_ptr<KPBlendProjector>> mShadowBlendProjector_;
  std::unique_ptr<KPBlendProjector> mDummyLayerBlendProjector_;
  std::unique_ptr<KPBlendFilterProjector> mBlendFilterProjector_;
  std::unique_ptr<KPLayerScreenRenderer> mLayerRenderer_;
  std::unique_ptr<KPMultiLayerBlender> mMLBlender_;
  std::map<std::vector<size_t>, std::unique_ptr<KPMultiLayerBlender>> cellBlenders_;
  bool splitsByCoverage_ = true;
  int lastCells_ = 0;
  std::unique_ptr<KPMultiLayerBlender> mMergeBlender_;  // flattening, made on first use
  std::unique_ptr<KPMetalImageCropper> mImageCropper_;
  std::shared_ptr<KPMetalImage> mDummyMaskTarget_;
  std::shared_ptr<KPMetalImage> mClearImage_;
  plat::Size mBaseSize_;
  double mScreenScale_ = 1;
  double mUsedScreenScale_ = 1;
  std::shared_ptr<KPMetalImage> mLastRenderTarget_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
  bool blendForSave_ = false;
  bool drawsStandIn_ = true;
  bool lastLayerByLayer_ = false;
  bool lastDrewPart_ = false;
  std::optional<plat::gpu::Region> lastRegion_;
  plat::ui::Regions lastChangedParts_;
  // The key of the last one-pass composite in mBaseRenderTarget_, when one
  // can be drawn over.
  std::optional<FrameKey> lastFrameKey_;
  // Guards what the composites' thread writes and other threads read: the
  // canvas quad and its derived values, zoom, offset and the target size.
  mutable std::mutex geometryMutex_;
  float zoom_ = 1;
  plat::Point offset_;
  plat::Point centerPoint_{0.5, 0.5};
  plat::Size scale_{1, 1};
  std::recursive_mutex compositeMutex_;
  std::mutex hitTestMutex_;  // mProjector_ serves one hit test at a time
};
