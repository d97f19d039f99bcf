#pragma once

// Mask tools 12 "Mask from image", 13 "Mask from text" and 14 "Mask from
// shape": a picture handed over through the editor state's maskImageMask
// (its luminance is the mask: light keeps the layer, dark removes it) is
// placed over the current layer as a frame with grips, moved, sized and
// turned by one finger on the grips, by pinch, rotation and pan, and by a
// quarter-turn tap on the top-left grip. The preview works on copies of at
// most 1024 pixels and is drawn only when the placement or a setting
// changed; accept draws the full-resolution picture into a target of the
// layer's size and commits it as one whole-layer mask step. With inversion
// on, everything outside the frame is removed.
//
// The placement is an oZBlendInfo in layer fractions (offset from the right
// and bottom edges, angle clockwise about the picture's centre); the frame
// is its four corners in view points.

#include <array>
#include <memory>
#include <optional>

#include "document/oZBlendInfo.h"
#include "masks/oZMaskFigureTool.h"

class KPImageTransformer;

class KPMaskTexture : public oZMaskFigureTool {
 public:
  using Vertices = std::array<plat::Point, 4>;
  static constexpr int kPreviewMaxSide = 1024;
  static constexpr double kMinSize = 10;
  static constexpr double kMaxSizeFactor = 200;
  static constexpr double kRotateGripDistance = 60;
  // Grips (`currentGrip`).
  enum Grip : int {
    kGripNone = 0,
    kGripOrthogonal = 1,
    kGripTopRight = 2,
    kGripBottomRight = 3,
    kGripBottomLeft = 4,
    kGripRotate = 5
  };

  KPMaskTexture();
  ~KPMaskTexture() override;

  void setIsText(bool isText) { isText_ = isText; }
  bool isText() const { return isText_; }

  void runMetalTask() override;
  bool readyToApply() const override { return imageAdded_ != 0; }
  bool isButtonEnabled(int index) const override { return index == 1 && imageAdded_ != 0; }
  void buttonPressed(int index) override;
  bool needsZoomFitImage() const override { return true; }
  bool shouldShowMaskCover() const override;
  bool transformContext(plat::graphics::GraphicsContext&) override { return true; }
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  // The picture fitted inside the layer, centred, keeping its proportions.
  void resetBlendInfo();
  // The frame's corners (top-left, top-right, bottom-right, bottom-left) in
  // view points, and the placement they describe (the last corner unused).
  static Vertices verticesFromBlendInfo(const oZBlendInfo& info);
  static oZBlendInfo getBlendInfoFromVertices(const Vertices& vertices);
  plat::Point getCenter() const;
  plat::Point getRotateGrip() const;
  int getGripAt(plat::Point viewPoint) const;
  void computeVerticesForPoint(plat::Point viewPoint);
  void rotateOrthogonal();
  // Draws the full-resolution picture into a new target of the layer's size
  // and commits it.
  void commitMask();

  const oZBlendInfo& blendInfo() const { return blendInfo_; }
  void setBlendInfo(const oZBlendInfo& info) { blendInfo_ = info; }
  int imageAdded() const { return imageAdded_; }
  double aspect() const { return aspect_; }
  int currentGrip() const { return currentGrip_; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }
  const std::shared_ptr<KPMetalImage>& sourceImage() const { return mSourceImage; }

 protected:
  bool figureCreated() const override { return imageAdded_ != 0; }
  void forgetFigure(bool) override {}
  void doApplyFloatingMask() override;
  void pinchBy(double factor) override;
  void rotateBy(double delta) override;
  void panBy(plat::Point delta) override;
  void figureChangedByGesture() override { requestRedraw(); }

 private:
  void initTool() override;
  bool renderMask() override;
  void applyTransformerSettings();
  void setVertices(const Vertices& vertices);
  float frameTurn() const;

  bool isText_ = false;
  int imageAdded_ = 0;
  bool imageChanged_ = false;
  double aspect_ = 0;
  oZBlendInfo blendInfo_ = oZBlendInfoMakeDefault();
  oZBlendInfo lastBlendInfo_ = oZBlendInfoMakeDefault();
  double lastContrast_ = -1;
  double lastBrightness_ = -1;
  bool lastInvert_ = false;
  int currentGrip_ = kGripNone;
  plat::Point lastPoint_;
  std::shared_ptr<KPMetalImage> mOriginalImage;
  std::shared_ptr<KPMetalImage> mSourceImage;
  std::unique_ptr<KPImageTransformer> mTransformer;
  std::optional<plat::graphics::Image> mOrthogonalBitmap;
  std::optional<plat::graphics::Image> mSizeNEBitmap;
  std::optional<plat::graphics::Image> mSizeNWBitmap;
  std::optional<plat::graphics::Image> mRotateBitmap;
};
