#pragma once

// Mask tools 7 "Rectangle" and 8 "Ellipse": a figure dragged out on the
// current layer from its top-left corner, then adjusted with grips (three
// corners, four edges, a rotation handle and a quarter-turn grip at the top-
// left corner) and with pinch, rotation and pan. Every change renders the
// figure into the tool's own mask target (largest side 3264) with the
// fragment function of the figure type in the mask settings; the pipeline is
// rebuilt only when that type changes. Grips, drags and the overlay work in
// view points; the figure is kept in layer fractions (centre, size, angle
// clockwise). An edge dragged past the opposite edge leaves an extent of -1
// view point; the renderer takes sizes as absolute values.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "masks/oZMaskFigureBands.h"
#include "masks/oZMaskFigurePass.h"
#include "masks/oZMaskFigureTool.h"

class oZMaskFigurePass;

// The fragment uniform block (32 bytes, std430).
struct KPMaskEllipseUniforms {
  float centre[2] = {0, 0};
  float size[2] = {0, 0};
  float angle = 0;
  float aspect = 1;
  float hardness = 1;
  float cornerRadius = 0;
};
static_assert(sizeof(KPMaskEllipseUniforms) == 32);

class KPMaskEllipse : public oZMaskFigureTool {
 public:
  static constexpr int kMaxTargetSide = 3264;
  static constexpr double kRotateHandleDistance = 60;

  KPMaskEllipse();
  ~KPMaskEllipse() override;

  void setIsEllipse(bool isEllipse) { isEllipse_ = isEllipse; }
  bool isEllipse() const { return isEllipse_; }
  void maskParamsChanged() override { setCurrentTask(kTaskRender); }
  bool transformContext(plat::graphics::GraphicsContext&) override { return true; }
  static int getMaxTargetSizeForCurrentDevice() { return kMaxTargetSide; }

  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  // The figure's axis-aligned rectangle in view points (the layer's
  // placement without its turn), and its named points (1..8 corners and
  // edge middles, 13 the rotation handle), turned as the grips are.
  plat::Rect getEllipseRect() const;
  plat::Point getPointForTypeUseRotation(int type, bool useRotation) const;
  int getGripAtPoint(plat::Point viewPoint) const;
  void rotateOrthogonal();
  // The fragment function for a figure type of the settings.
  static std::string fragmentFunctionForType(int type, bool isEllipse);
  static oZMaskFigureBands::Kind figureKind(int type, bool isEllipse);
  KPMaskEllipseUniforms uniforms() const;
  // The target pixels (rows from the top) beyond which the figure's value
  // is that of its outside, for any of the eight functions; none when the
  // figure gives no finite box.
  static std::optional<oZMaskFigurePass::PixelBox> figurePixelBox(const KPMaskEllipseUniforms& figure,
                                                                  plat::Size target);

  plat::Point ellipseCenter() const { return ellipseCenter_; }
  void setEllipseCenter(plat::Point centre) { ellipseCenter_ = centre; }
  plat::Size ellipseSize() const { return ellipseSize_; }
  void setEllipseSize(plat::Size size) { ellipseSize_ = size; }
  float ellipseAngle() const { return ellipseAngle_; }
  void setEllipseAngle(float angle) { ellipseAngle_ = angle; }
  bool ellipseAdded() const { return ellipseAdded_; }
  int lastEllipseType() const { return lastEllipseType_; }
  int currentGrip() const { return mCurrentGrip; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }

 protected:
  bool figureCreated() const override { return ellipseAdded_; }
  void forgetFigure(bool) override { ellipseAdded_ = false; }
  bool cancelDisablesGestures() const override { return true; }
  void initTool() override;
  bool renderMask() override;
  void pinchBy(double factor) override;
  void rotateBy(double delta) override;
  void panBy(plat::Point delta) override;

 private:
  void createRenderPipeline();
  void computeNewRectRectPrevPoint(plat::Point point, plat::Point previous);
  void computeNewEllipseRectPrevPoint(plat::Point point);
  void edgeDrag(int grip, plat::Point point);
  float layerAngle() const;
  plat::Point figureViewCentre() const;
  void setFigureViewCentre(plat::Point viewCentre);
  // View distances of one layer width and one layer height.
  plat::Size layerExtentInView() const;

  bool isEllipse_ = false;
  plat::Point ellipseCenter_{0.5, 0.5};
  plat::Size ellipseSize_{0.7f, 0.7f};
  float ellipseAngle_ = 0;
  bool ellipseAdded_ = false;
  int lastEllipseType_ = -1;
  int mCurrentGrip = 0;
  plat::Point mStartPoint;
  float mStartAngle = 0;
  plat::Point mRotateAboutPoint;
  plat::Point mLastPoint;
  std::unique_ptr<oZMaskFigurePass> pass_;
  std::array<std::optional<plat::graphics::Image>, 6> gripImages_;
};
