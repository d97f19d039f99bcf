#pragma once

// Draws the selection brush into the selection image (an RGBA KPMetalImage
// whose alpha is the selection): soft elliptical dabs along each segment,
// added to the alpha or taken from it, every segment recorded in the brush
// command so that the image can be rebuilt by replay after an undo or redo.
//
// What it promises
// - Only the target's alpha is written by strokes; clearCanvas fills all four
//   channels (the colour, alpha 0).
// - A replay draws exactly what live drawing drew for the same instructions:
//   the same dabs, the same tip (each run keeps the recorded smoothness,
//   softness, point size and aspect), the same blending in the same order.
// - Dabs wider than the device's largest point sprite are drawn as quads with
//   the same tip, so any brush size works on any target size.
// - One draw in flight; every draw is committed in order on the one queue.
//
// What it leaves to callers
// - Main thread (creation may happen on the background queue); a current layer
//   must exist while the point size is computed.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "brushes/oZBrushCommand.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalContext;
class KPMetalImage;
class KPSelectionSettings;
class oZImage;

namespace plat {
class Semaphore;
}

class KPImageBrusher {
 public:
  static constexpr int kTipSide = 128;
  static constexpr int kMaxDabsPerDraw = 256;
  static constexpr int kReplayBatch = 127;

  // `image` is not read; the settings default to the editor's selection
  // settings.
  KPImageBrusher(const std::shared_ptr<KPMetalImage>& image, std::shared_ptr<KPMetalImage> target,
                 std::shared_ptr<KPSelectionSettings> settings = nullptr);
  ~KPImageBrusher();
  KPImageBrusher(const KPImageBrusher&) = delete;
  KPImageBrusher& operator=(const KPImageBrusher&) = delete;

  // Point size, aspect and tip from the settings, for the zoom and the canvas
  // view's size in points.
  void updateBrushForZoomAndCanvasSize(float zoom, plat::Size canvasSize);
  // Point size and aspect as given (target pixels), the tip from the settings.
  void setBrushPointSizeAndAspect(float pointSize, float aspect);
  float getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(float size, float zoom,
                                                            plat::Size canvasSize) const;
  float computeForegroundAspect() const;
  void createBrushWithSmoothnessAndPressurePointSizeAndAspect(float smoothness, float pressure,
                                                              float pointSize, float aspect);
  // The tip's bytes (R = G = B = 255 - coverage, A = coverage).
  static std::shared_ptr<oZImage> tipImage(float smoothness, float pressure, float pointSize, float aspect);
  // Coverage 0 to 255 of pixel (x, y) for the ellipse inscribed in `rect`.
  static int isPointInEllipseXYSmoothnessPressure(plat::Rect rect, int x, int y, float smoothness,
                                                  float pressure);
  // The tip's peak strength: 0.03 when soft, else (1 - s) x 0.97 + 0.03.
  static float pressureForSmoothness(float smoothness, bool soft);

  // Points in target pixels, y downward.
  void strokeFromPointToPoint(plat::Point from, plat::Point to);
  void endStrokeFromPointToPoint(plat::Point from, plat::Point to);
  // Appends the segment's dabs (clip space, x then y) at the current point size.
  void addPointsFromToPointOnArray(plat::Point from, plat::Point to, std::vector<float>& points) const;
  // Draws `count` dabs in draws of at most kMaxDabsPerDraw.
  void strokePointArrayCount(const float* points, int count);
  void clearCanvas();

  oZBrushCommand& getBrushCommand() { return *brushCommand; }
  // Replays the history from its last clear onto the target (which the
  // caller has reset).
  void executeBrushCommand(const oZBrushCommand& command);
  void applyStrokeWithSmoothnessPressurePointSizeAspect(const std::vector<float>& points, float smoothness,
                                                        float pressure, float pointSize, float aspect);
  // Instructions held, except that a lone end-of-stroke counts 0.
  int getNumStrokes() const;

  bool isErase() const { return isErase_; }
  void setIsErase(bool value) { isErase_ = value; }
  std::array<uint8_t, 4> currentColor() const { return currentColor_; }
  void setCurrentColor(std::array<uint8_t, 4> value) { currentColor_ = value; }
  float pointSize() const { return mPointSize; }
  void setPointSize(float value) { mPointSize = value; }
  float foregroundAspect() const { return mFGAspect; }
  const std::shared_ptr<KPMetalImage>& brushImage() const { return mBrushImage; }
  const std::shared_ptr<KPMetalImage>& target() const { return mRenderTarget; }

 private:
  void initPipeline();
  void recordStrokesFromToPointEndStroke(plat::Point from, plat::Point to, bool endStroke);
  void doStrokeFromPointToPoint(plat::Point from, plat::Point to);
  void encodeDraw(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, int count);

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<KPSelectionSettings> settings_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineStateDraw;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineStateErase;
  std::vector<float> mVertexBuffer;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  float mPointSize = 0;
  float mFGAspect = 1;
  std::shared_ptr<KPMetalImage> mRenderTarget;
  std::shared_ptr<KPMetalImage> mBrushImage;
  std::unique_ptr<oZBrushCommand> brushCommand;
  bool isErase_ = false;
  std::array<uint8_t, 4> currentColor_{};
};
