#pragma once

// The older text tool's view: one text rendered into an image from the
// store's text group (text, font, spacing, colours, shadow, tile), painted
// by KPTextPainter and placed on the canvas as textToolTextBlendInfo; the
// text entry dialog edits the words. The running editor does not create it.
// Letting it go resets the store's text group. Main thread; only the text's
// drawing at full resolution on start runs on the drawing queue, and its
// image is taken on the main loop.
//
// Placement rules (canvas fractions):
// - keeping the centre: sizes normalised to a 512-point frame (keeping the
//   width, the height, or fitting both into 512), scale scaled by the new
//   over the old size per axis, offset moved by half the scale's change;
// - aspect fit: the size fitted into the canvas, centred, angle 0;
// - centre fit: the aspect fit at 0.8 of its scale, centred (single precision).

#include <cstdint>
#include <memory>
#include <string>

#include "core/oZAddTextData.h"
#include "document/oZBlendInfo.h"
#include "features/KPToolView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "text/oZTextPickerViewControllerDelegate.h"
#include "transform/YBTransformViewDelegate.h"

namespace plat {
class Timer;
}
class KPMetalImage;
class KPTextPainter;
class YBTransformView;

// The placement gizmo moves, scales and turns the painted text; a tap on it
// (or a touch whose fingers all lift inside the text) hands the gestures to
// the canvas and back; a double tap opens the text entry dialog. A 0.02 s
// timer takes the gizmo's placement into the store and repaints the text
// when its colour changed.
class KPTextView : public KPToolView,
                   public oZTextPickerViewControllerDelegate,
                   public YBTransformViewDelegate {
 public:
  static constexpr double kNormalisedSide = 512;
  static constexpr float kCenterFitScale = 0.8f;
  static constexpr int kLowResolutionDivisor = 4;
  static constexpr double kTimerInterval = 0.02;

  ~KPTextView() override;

  static oZBlendInfo getUpdatedBlendInfoForSize(const oZBlendInfo& old, plat::Size oldSize,
                                                plat::Size newSize, bool keepWidth, bool keepHeight);
  static oZBlendInfo getAspectFitBlendInfoForSize(const oZBlendInfo& info, plat::Size size,
                                                  plat::Size canvas);
  static oZBlendInfo getCenterFitBlendInfoForSize(const oZBlendInfo& info, plat::Size size,
                                                  plat::Size canvas);

  // Renders the store's text into textToolSourceImage, paints it into
  // textToolPaintedImage and places it (keeping the centre when the size
  // may have changed, else centre-fitted); false when there is nothing to draw.
  bool createImageForCurrentParamsWithLowRes(bool low);
  // The same at full resolution with the drawing on the drawing queue: the
  // image is taken on the main loop, which then places the gizmo and asks
  // for a render. A rendering asked for in the meantime supersedes it.
  void createFullResImageOffTheMainLoop();
  // Paints the source again with the store's colours, shadow and tile.
  void updateImageForCurrentParams();
  void showTextPicker();

  void textPickerTextModified() override;
  void textPickerClosed() override {}
  void publishParams() override;

  // The timer's step: the gizmo's placement into the store, a repaint when
  // the text colour changed, and a render request when either happened.
  void updateIfText();
  // Loads the store's placement into the gizmo.
  void placeTransformView();
  void toggleImageZooming();

  // YBTransformViewDelegate
  void transformChanging(YBTransformView&) override {}
  void transformChanged(YBTransformView&) override {}
  void transformViewDoubleTapped(YBTransformView&) override { showTextPicker(); }
  void transformViewTappedTouchesWithEvent(YBTransformView&, const plat::ui::TouchList&,
                                           const plat::ui::Event&) override {
    toggleImageZooming();
  }
  void transformViewRotatedToAngle(YBTransformView& view, float angle) override;
  bool transformViewTouched(YBTransformView&) override { return false; }
  void transformViewLongPressedAtPoint(YBTransformView&, plat::Point) override {}

  plat::Size lastTextImageSize() const { return mLastTextImageSize; }
  bool isImageZooming() const { return isImageZooming_; }
  const std::shared_ptr<YBTransformView>& transformView() const { return transformView_; }

 protected:
  // The drawing queue is a global one unless a test holds its own.
  explicit KPTextView(plat::Rect frame = {}, plat::DispatchQueue drawingQueue = plat::DispatchQueue::global(
                                                 plat::DispatchQoS::UserInitiated));
  void didMake() override;

 private:
  // What one rendering draws, read from the store on the main thread.
  struct TextDrawing {
    oZAddTextData description;
    int side = 0;
    bool sizeMayChange = false;
    plat::Size canvas;
    uint64_t generation = 0;
  };

  plat::Size canvasSize() const;
  TextDrawing describeTextWithLowRes(bool low);
  // Any thread: the text as a GPU image, nullptr when there is nothing to draw.
  static std::shared_ptr<KPMetalImage> drawText(const TextDrawing& drawing);
  bool takeDrawnText(const TextDrawing& drawing, const std::shared_ptr<KPMetalImage>& source);

  plat::DispatchQueue drawingQueue_;
  // Counts renderings asked for; a drawing lands only while it is the last.
  uint64_t drawingGeneration_ = 0;
  std::unique_ptr<KPTextPainter> mTextPainter;
  plat::Size mLastTextImageSize;
  bool spaceChanged = false;
  float lastSpaceXValue = 0;
  float lastSpaceYValue = 0;
  std::string lastFontName;
  std::shared_ptr<YBTransformView> transformView_;
  std::shared_ptr<plat::Timer> mTimer;
  oZBlendInfo mLastBlendInfo = oZBlendInfoMakeDefault();
  bool isImageZooming_ = false;
  plat::graphics::Color lastTextColor;
};
