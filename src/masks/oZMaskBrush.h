#pragma once

// Mask tool 2: paints a round tip along the finger's path into the mask
// target and commits the stroke when the finger lifts. Touch hooks queue
// every point (layer-normalised), whatever the brush is doing; each display
// tick draws those queued since the last one, and commits each stroke whose
// lift it meets before drawing the next, so no stroke is dropped. The
// tip's size is in view points, so it keeps its size on screen at any zoom;
// the target's resolution follows the zoom. A 0.6-second press paints one
// dab and shows the shared loupe.
//
// The target and the tip are remade when the zoom, the view-only-layer mode
// or the view size changes, but never while a stroke is drawn or waits for
// its commit (a wheel can zoom mid-stroke): the stroke would be lost.

#include <memory>
#include <vector>

#include "masks/KPMaskStrokeBrush.h"

class KPMetalImage;
class oZBlendGlassView;

namespace plat::gpu {
class Buffer;
class RenderPipelineState;
class SamplerState;
}  // namespace plat::gpu

enum oZMaskBrushTask : int {
  oZMaskBrushTaskSetup = 1,
  oZMaskBrushTaskDraw = 2,
  oZMaskBrushTaskRebuildTip = 3,
};

static_assert(oZMaskBrushTaskSetup == KPMaskStrokeBrush::kSetupTask);

class oZMaskBrush : public KPMaskStrokeBrush, public std::enable_shared_from_this<oZMaskBrush> {
 public:
  static constexpr int kTipSide = 128;
  static constexpr int kLoupeSize = 130;
  static constexpr double kLongPressSeconds = 0.6;
  static constexpr double kStrokePadding = 10;
  static constexpr double kMinStrokeSide = 512;

  oZMaskBrush();
  ~oZMaskBrush() override;

  void runMetalTask() override;
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void maskParamsChanged() override { setMCurrentTask(oZMaskBrushTaskRebuildTip); }

  // The tip's coverage v (0..255) of pixel (x, y) in the ellipse box.
  static int isPointInEllipseXYSmoothnessPressure(const plat::Rect& box, int x, int y, float smoothness,
                                                  float pressure);
  // The tip image's values (255 - v), kTipSide squared, one per pixel.
  static std::vector<uint8_t> tipValues(float smoothness, float pressure, float pointSize, float aspect);
  // The stroke's rectangle, layer-normalised, from its extent (layer-normalised),
  // the target's size and the tip's size in target pixels.
  static plat::Rect strokeRectangle(plat::Point minimum, plat::Point maximum, plat::Size targetSize,
                                    float pointSize);
  // The dabs of a segment, in target pixels.
  static std::vector<plat::Point> dabsFromTo(plat::Point from, plat::Point to, float pointSize);

  void initTargets() override;
  void createBrush(float zoom) override;
  void createBrushWithSmoothnessAndPressurePointSizeAndAspect(float smoothness, float pressure,
                                                              float pointSize, float aspect);
  float computeForegroundAspect() const;
  double getPointSizeForScreenSize(double size) const;
  // Adds the segment's dabs to those the tick stamps into the target; false
  // when it is not part of the stroke (more than one finger down).
  bool drawBrushFromToPoint(plat::Point from, plat::Point to);
  bool shouldMagnifyShow() const override;

  const std::shared_ptr<KPMetalImage>& brushTarget() const { return brushTarget_; }
  static std::shared_ptr<oZBlendGlassView> sharedLoupe();

 private:
  void initPipeline();
  void stampPendingDabs() override;
  bool processTouch(const oZTouchEventQueueNode& node) override;
  // An ended or cancelled touch still in the queue.
  bool endedStrokeWaits() const override;
  void endTouchSequence(int type, plat::Point point);
  plat::Point toTargetPixels(plat::Point layerPoint) const;

  std::shared_ptr<plat::gpu::SamplerState> mSampleState;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState;
  std::shared_ptr<plat::gpu::Buffer> mVertexBuffer;
  std::shared_ptr<KPMetalImage> brushTarget_;
  std::shared_ptr<KPMetalImage> mBrushImage;
  bool mTouchedMoved = false;
  int mMaxVertices = 1024;
  std::vector<plat::Point> pendingDabs_;
};
