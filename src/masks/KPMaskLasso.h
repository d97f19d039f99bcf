#pragma once

// Mask tool 5: a freehand outline drawn in one or more strokes. Each stroke
// is smoothed into cubic Bézier pieces of four raw points, optionally snapped
// point by point to image edges (magnet); a new stroke starts from the
// third-last raw point of the one before, so strokes join into one outline.
// Accept closes the outline, rasterises it with oZLassoAlgo into the alpha of
// a working copy of the layer (inside and outside values, optionally
// feathered) and commits that copy as one merged mask step. Strokes can be
// undone and redone inside the tool until the outline is applied.
//
// Everything runs on the main thread, the render thread included. Touches
// are ignored until the first display tick has set the tool up; ends and
// cancels always give their fingers back, so that a touch that began before
// the set-up cannot block later moves.

#include <memory>
#include <vector>

#include "masks/KPMaskLassoStroke.h"
#include "masks/KPMaskToolLoupe.h"
#include "masks/oZMaskTool.h"

class KPCannyEdgeDetector;
class oZImage;

class KPMaskLasso : public oZMaskTool {
 public:
  static constexpr int kMagnetReach = 13;
  static constexpr int64_t kMinimumStrokeEvents = 10;
  static constexpr int kSeedPoints = 3;

  KPMaskLasso();

  void runMetalTask() override { initTool(); }
  bool needsApplyButton() const override { return true; }
  bool readyToApply() const override { return !undoBezierStrokes.empty(); }
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  bool undoUserAction() override;
  bool redoUserAction() override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;
  std::optional<std::string> buttonImageForIndex(int index) const override;
  bool isButtonEnabled(int index) const override;
  void buttonPressed(int index) override;

  void initTool();
  void applyLasso();
  bool snapCurrentPoint(plat::Point& point) const;
  void cancelCurrentStroke();
  void endCurrentStroke();
  bool undoStroke();
  bool redoStroke();
  void updateBezierPoints();
  // Samples of the piece from p0 to p3 with control points p1 and p2, in
  // order from p0 to p3.
  static std::vector<plat::Point> runBezierFromToThroughPoint1AndPoint2(plat::Point p0, plat::Point p3,
                                                                        plat::Point p1, plat::Point p2);
  // a × t + b × (1 − t).
  static plat::Point LerpBT(plat::Point a, plat::Point b, float t);
  static plat::Point CubicBezierT(const plat::Point* points, float t);
  plat::Point denormalizePoint(plat::Point point) const;

  bool initialized() const { return initialized_; }
  const std::vector<KPMaskLassoStroke>& keptBezierStrokes() const { return undoBezierStrokes; }
  const std::vector<KPMaskLassoStroke>& keptRawStrokes() const { return undoRawStrokes; }
  const std::vector<KPMaskLassoStroke>& undoneBezierStrokes() const { return redoBezierStrokes; }
  const KPMaskLassoStroke& currentRawStroke() const { return rawStroke; }
  const KPMaskLassoStroke& currentBezierStroke() const { return bezierStroke; }
  const std::shared_ptr<oZImage>& sourceImage() const { return mSourceImage; }
  const std::shared_ptr<oZImage>& edgeImage() const { return mEdgeImage; }
  int64_t numberOfTouches() const { return numberOfTouches_; }
  const KPMaskToolLoupe& loupe() const { return loupe_; }

 protected:
  void doApplyFloatingMask() override;

 private:
  void addTouchedPoint(plat::Point layerPoint);
  void startNewStrokes(bool seedFromLastKept);
  void drawPoints(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                  const std::vector<plat::Point>& points) const;
  void tellHost(bool redraw) const;

  std::shared_ptr<oZImage> mSourceImage;
  std::shared_ptr<oZImage> mEdgeImage;
  double mSR = 0, mSG = 0, mSB = 0, mSA = 1;
  bool initialized_ = false;
  std::vector<KPMaskLassoStroke> undoBezierStrokes, redoBezierStrokes;
  std::vector<KPMaskLassoStroke> undoRawStrokes, redoRawStrokes;
  KPMaskLassoStroke rawStroke;
  KPMaskLassoStroke bezierStroke;
  int64_t numberOfTouches_ = 0;
  int64_t moveCount = 0;
  int64_t lastBezierStartIndex = 0;
  KPMaskToolLoupe loupe_;
  plat::Point lastPoint;
};
