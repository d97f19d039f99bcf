#pragma once

// The base of the two tools that paint thick strokes and act on accept: the
// magic lasso and the hair refine tool. It keeps the strokes (with an undo
// queue inside the tool), turns touches into strokes, rasterises them into a
// picture of the working size, draws them on the overlay and converts the
// on-screen brush width into working pixels.
//
// A touch adds a stroke point only from its sixth move to a new rounded
// pixel; the earlier positions wait in the pre-stroke list and join the
// stroke at that sixth move. Touches that come before the first display tick
// has set the tool up wait, and are handed to the hooks once the working
// size is installed. Main thread only; the lock guards the strokes against
// the overlay and the rasteriser.

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "masks/KPMaskToolLoupe.h"
#include "masks/KPWaitingTouches.h"
#include "masks/oZLassoStroke.h"
#include "masks/oZMaskTool.h"
#include "platform/graphics/Color.h"

class KPMetalImage;
class oZImage;

namespace plat::graphics {
class Path;
}

class KPPaintedStrokeTool : public oZMaskTool {
 public:
  static constexpr int kMaxImageSize = 1024;
  static constexpr int kPreStrokeMoves = 5;

  bool needsApplyButton() const override { return true; }
  bool readyToApply() const override;
  bool supportsNegativeMasking() const override { return false; }
  double getAlpha() const override { return 0.5; }
  bool undoUserAction() override;
  bool redoUserAction() override;
  bool isButtonEnabled(int index) const override;
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;

  // The layer image fitted into kMaxImageSize on its longer side.
  static plat::Size workingSizeForLayerSize(plat::Size layerSize);
  // Working pixels for `screenSize` points at zoom z in a view of canvasSize.
  float getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(float screenSize, float zoom,
                                                            plat::Size canvasSize) const;
  static float computeForegroundAspect();
  // The finished strokes drawn at their working widths on transparent black.
  std::shared_ptr<oZImage> createImageFromStrokes();

  std::vector<oZLassoStroke> strokes() const;
  std::vector<oZLassoStroke> redoQueue() const;
  std::optional<oZLassoStroke> currentStroke() const;
  const std::vector<plat::Point>& preStrokePoints() const { return mPreStrokePoints; }
  const std::shared_ptr<oZImage>& strokeImage() const { return mStrokeImage; }
  const std::shared_ptr<KPMetalImage>& maskTarget() const { return mMaskTarget; }
  int currentTask() const { return currentTask_; }
  long numberOfTouches() const { return mNumberOfTouches; }
  const KPMaskToolLoupe& loupe() const { return loupe_; }

 protected:
  static constexpr int kTaskIdle = 0;
  static constexpr int kTaskSetup = 1;

  // The stroke picture's colour for a stroke of this width; a stroke's
  // on-screen width at the current zoom.
  virtual plat::graphics::Color bitmapColorForStrokeSize(float strokeSize) const = 0;
  virtual float screenSizeForZoom(float zoom) const = 0;
  // The magic lasso keeps every move position and starts its stroke at the
  // first move; the hair tool at the sixth.
  virtual bool keepsOriginalPoints() const = 0;
  // Points of a stroke as drawn.
  const std::vector<plat::Point>& drawnPoints(const oZLassoStroke& stroke) const;

  void rebuildStrokeImage() { mStrokeImage = createImageFromStrokes(); }
  void removeLastStroke();
  void clearStrokes();
  // Fills a new mask target of the working size with 1.0 and installs it;
  // then hands over the touches that came before it.
  void installMaskTarget(plat::Size size);
  // The set-up found no layer with an image, which the mask screens never
  // let happen: reported from `where`, with the waiting touches and the
  // strokes dropped, since nothing can use them.
  void abandonSetUp(std::string_view where);
  void tellHost(bool redraw, bool buttons) const;
  void drawStrokeOnContext(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                           const oZLassoStroke& stroke, float width, bool drawBrushTip, bool onBitmap,
                           plat::Size canvasSize) const;
  // Draws the strokes on the overlay; the magic lasso adds a dash.
  void drawStrokesOnContext(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                            plat::Size canvasSize);
  virtual void decorateScreenStroke(plat::graphics::GraphicsContext&, const plat::graphics::Path&) const {}

  mutable std::recursive_mutex mLock;
  std::vector<oZLassoStroke> mStrokes;
  std::vector<oZLassoStroke> mRedoQueue;
  std::optional<oZLassoStroke> mCurrentStroke;
  std::vector<plat::Point> mPreStrokePoints;
  std::shared_ptr<oZImage> mStrokeImage;
  std::shared_ptr<KPMetalImage> mMaskTarget;
  plat::Size workingSize_;
  plat::Point mLastPoint;
  int mMoveCount = 0;
  long mNumberOfTouches = 0;
  KPWaitingTouches waiting_;
  KPMaskToolLoupe loupe_;
  int currentTask_ = kTaskSetup;

 private:
  // Keeps a touch that came before the set-up; true when it was kept.
  bool keptForSetUp(int type, plat::Point point, long touches);
  plat::Point toWorkingPixels(plat::Point layerPoint) const;
  void startStroke();
};
