#pragma once

// The pass of the Paint and Effect brushes (and, through KPCloneFilter, of
// the Clone brush). It keeps the layer as it was (the base), the committed
// result (the absorber) and a working target at most 4096 pixels on a side
// into which the dab painter draws the stroke in progress over the
// absorber's colours at alpha 0. Every frame shows the working target over
// the absorber; a finished stroke is folded into the absorber inside its
// dirty rectangle and kept as a recorded stroke. An undo puts back the
// absorber's region as it was before the stroke's fold, kept on the GPU
// within the bytes of one absorber (the oldest strokes' regions go first);
// only when that region is gone does it replay the recorded strokes from
// the base. A redo replays its stroke. The oldest of more than 20 strokes is
// baked into the base.
//
// What it promises:
// - Each replayed stroke starts from a working target that holds a copy of
//   the absorber with alpha 0, as the live stroke did, and is folded inside
//   the same rectangle as its commit: any order of undos and redos, and the
//   bake, give back exactly the absorber that was committed at that point.
// - A touch that begins while another is down ends the stroke in progress
//   (committed as a cancel commits it) and starts none; painting resumes at
//   the next touch that begins with none down. The touch count never goes
//   below 0.
// - The painter's scale changes only between strokes.
// - An undo or redo request always takes the cover down, also when there is
//   nothing to undo or redo.
// What it leaves to callers: everything runs on the main thread (the
// editor's render thread); the commit is queued on it behind freezeUI.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/KPFilterProjector.h"
#include "gpu/KPKeptRegions.h"

class KPBezierPainter;
class KPMetalImageCropper;
class KPPainterStroke;
class oZFeatureSettingsStore;
class oZImage;
class oZImageProjector;

class KPPaintFilter : public KPFilterProjector {
 public:
  static constexpr int kMaxRenderSide = 4096;
  static constexpr int kMaxUndoStrokes = 20;
  static constexpr int kMinCommitSide = 256;
  static constexpr int kCommitMargin = 5;
  static constexpr int kColourMapSide = 1024;
  // Strokes with no move point drew no dab.
  static constexpr size_t kMinMovePoints = 1;

  // One touch event of a dictionary.
  struct Touch {
    plat::Point point;
    int64_t count = 0;
    int64_t type = -1;
    // Moves before `point` that came with it, oldest first.
    std::vector<plat::Point> heldMoves;
  };
  // A committed stroke and the rectangle of the working target it was folded
  // from (pixels).
  struct CommittedStroke {
    std::shared_ptr<KPPainterStroke> stroke;
    plat::Rect rect;
    // Names the absorber region kept for the stroke's undo.
    int number = 0;
  };

  explicit KPPaintFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPPaintFilter() override;

  bool supportsUndoRedo() const override { return true; }
  bool affectsAlpha() const override { return true; }
  bool isTypeProjected() const override { return true; }
  std::string getVertexShader() const override { return "paint_filter_vertex_shader"; }
  std::string getFragmentShader() const override { return "paint_filter_fragment_shader"; }
  void runMetalTaskNoDisplay() override;
  bool takesParamsWhole(const plat::Value& params) const override;

  void initializeAndMaskTarget(const std::shared_ptr<KPMetalImage>& input,
                               const std::shared_ptr<KPMetalImage>& maskTarget);
  void runPainterWithParams(const plat::Value& params);
  void processTouchesBeganTouchCount(plat::Point point, int64_t count);
  void processTouchesMovedTouchCount(plat::Point point, int64_t count);
  void processTouchesEndedTouchCount(plat::Point point, int64_t count);
  void processTouchesCancelledTouchCount(plat::Point point, int64_t count);
  virtual bool undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                           const plat::Value& params);
  virtual bool redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                           const plat::Value& params);

  // The store the pass reads; the editor state's unless set.
  void setSettings(std::shared_ptr<oZFeatureSettingsStore> settings) { settings_ = std::move(settings); }
  // Where the painter's stroke seeds come from (the current time in whole
  // seconds unless set).
  void setSeedSource(std::function<uint32_t()> source);
  // The bytes the absorber regions kept for undo may take; one absorber's
  // unless set.
  void setKeptBytesLimit(std::optional<size_t> bytes);
  size_t keptBytes() const { return keptBefore_.keptBytes(); }

  // The committed rectangle of a stroke, in working-target pixels (the
  // dirty rectangle grown to at least kMinCommitSide and kept inside).
  static plat::Rect commitRectForBounds(plat::Rect layerBounds, float brushSize, float pointSizeToScreenSize,
                                        plat::Size target);
  // The layer's size fitted to kMaxRenderSide on its longer side.
  static plat::Size renderSizeForLayerSize(plat::Size size);

  const std::shared_ptr<KPMetalImage>& sourceImage() const { return mSourceImage; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }
  const std::shared_ptr<KPMetalImage>& absorberTarget() const { return mAbsorberTarget; }
  const std::shared_ptr<KPBezierPainter>& imagePainter() const { return mImagePainter; }
  const std::vector<CommittedStroke>& undoList() const { return mUndoList; }
  const std::vector<CommittedStroke>& redoList() const { return mRedoList; }
  int32_t numberOfTouches() const { return mNumberOfTouches; }
  bool strokeInProgress() const { return strokeActive_; }
  int64_t paramID() const { return mParamID; }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  void doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override;
  std::string passName() const override { return "KPPaintFilter"; }

  // --- what the clone pass changes
  virtual int32_t painterType() const;
  // The colour write mask of every fold into the absorber.
  virtual uint32_t foldWriteMask() const;
  virtual const char* undoKey() const { return "undo"; }
  virtual const char* redoKey() const { return "redo"; }
  // The touch of a dictionary; none when it carries no touch to dispatch.
  virtual std::optional<Touch> touchFromParams(const plat::Value& params);
  // The painter's zoom for a frame's zoom.
  virtual float brushZoomForFrameZoom(float zoom) const;
  // The painter's pointSizeToScreenSize for that zoom.
  virtual float pointSizeToScreenSizeFor(float brushZoom, plat::Size viewSize,
                                         const oZBlendInfo& blendInfo) const;
  // Sets the stroke parameters from the store at a stroke start.
  virtual void setStrokeParams();
  // The store's stroke parameters given to one painter.
  void setStrokeParamsOn(KPBezierPainter& painter) const;
  // Before a stroke starts: the clone makes its working target anew after a
  // zoom change.
  virtual void prepareStroke() {}
  // The image the painter samples while the oldest stroke is baked.
  virtual void setBakeSource(bool baking);
  // Runs in every draw after undo, redo and the brush scale, before the
  // display is encoded.
  virtual void beforeDraw(float /*zoom*/) {}
  // The working target (and the painter on it), made at set-up.
  virtual void createRenderTarget();
  // Every painter that follows the stroke's points, the colour painter first.
  virtual std::vector<KPBezierPainter*> strokePainters() const { return {mImagePainter.get()}; }
  // Runs on the render thread after doCommit, behind the frozen interface,
  // which it thaws.
  virtual void commitAction(const std::shared_ptr<KPPainterStroke>& stroke, plat::Rect layerBounds);
  // Whether the pass tells the on-screen composite of every change it shows:
  // each turn's dabs (or that it drew none) and what commitAction changed.
  // Else a turn without dabs and a stroke's end leave the composite to draw
  // everything anew.
  virtual bool reportsEachShownChange() const { return true; }
  // Working-target width / (view width x the blend info's scale width) /
  // zoom, whatever the aspect ratios.
  float widthPointSizeToScreenSize(float brushZoom, plat::Size viewSize, const oZBlendInfo& blendInfo) const;
  // Acts once on a true `key` of the dictionary: removes it from the live
  // parameters and answers true.
  bool takeRequest(const plat::Value& params, const char* key);
  plat::Point toTargetPixels(plat::Point layerPoint) const;
  // The seed of the next stroke, from the seed source.
  uint32_t nextStrokeSeed() const;
  // The store painters read pressure and tail length from (null: the
  // editor state's).
  const std::shared_ptr<oZFeatureSettingsStore>& settingsOverride() const { return settings_; }
  static float canvasZoom();
  oZFeatureSettingsStore& settings() const;

  std::shared_ptr<KPMetalImage> mSourceImage;
  std::shared_ptr<KPMetalImage> mRenderTarget;
  std::shared_ptr<KPMetalImage> mAbsorberTarget;
  std::shared_ptr<KPBezierPainter> mImagePainter;
  std::shared_ptr<oZImage> mBlurSource;

 private:
  // The committed strokes as the last report of shown changes found them.
  struct HistoryMark {
    size_t undos = 0;
    size_t redos = 0;
    const KPPainterStroke* newest = nullptr;
    friend bool operator==(const HistoryMark&, const HistoryMark&) = default;
  };
  // Working-target pixels around the dabs that the display's sampling reads.
  static constexpr double kShownSpread = 2;

  // Tells the on-screen composite what the next frame shows differently.
  void reportShownChanges(const plat::Value& params, bool strokeWasActive);
  HistoryMark historyMark() const;
  // A rectangle of the working target (in fractions) grown by the pixels the
  // display's sampling reads around it.
  plat::Rect shownRectOf(plat::Rect targetFractions) const;
  void updateBrushScale(float zoom, plat::Size viewSize, const oZBlendInfo& blendInfo);
  void startStroke(plat::Point point);
  void growBounds(plat::Point point);
  // Ends the stroke in progress: queues its commit when it has moves.
  void finishStroke();
  void doCommit();
  // The working target as the absorber with alpha 0.
  void resetRenderTarget();
  // Replays a committed stroke over a fresh working target and folds it into `into`.
  void replayInto(const CommittedStroke& committed, const std::shared_ptr<KPMetalImage>& into);
  void fold(plat::Rect rect, const std::shared_ptr<KPMetalImage>& into);
  void bakeOldestStroke();
  // The absorber's pixels that folding `committed` can change.
  plat::gpu::Region absorberRegionOf(const CommittedStroke& committed) const;
  void keepAbsorberBefore(const CommittedStroke& committed);
  void applyKeptBytesLimit();
  // Acts once on a true `key` of the dictionary: the newest stroke of `from`
  // moves to `to`; with none, the cover goes down and nothing moves.
  bool moveStrokeOnRequest(const plat::Value& params, const char* key, std::vector<CommittedStroke>& from,
                           std::vector<CommittedStroke>& to);

  std::shared_ptr<oZFeatureSettingsStore> settings_;
  std::function<uint32_t()> seedSource_;
  std::unique_ptr<KPMetalImageCropper> mCropper;
  std::unique_ptr<oZImageProjector> mProjector;
  std::vector<CommittedStroke> mUndoList;
  std::vector<CommittedStroke> mRedoList;
  KPKeptRegions keptBefore_;
  std::optional<size_t> keptBytesLimit_;
  int lastStrokeNumber_ = 0;
  int64_t mParamID = 0;
  bool hasParamID_ = false;
  int32_t mNumberOfTouches = 0;
  int32_t mNumberOfMoves = 0;
  bool strokeActive_ = false;
  float mMinX = 0, mMaxX = 0, mMinY = 0, mMaxY = 0;
  HistoryMark reportedHistory_;
};
