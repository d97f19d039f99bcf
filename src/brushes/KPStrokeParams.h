#pragma once

// The parameters of one painted stroke: every painter parameter that a
// recorded stroke keeps, and what a replay needs beyond them to put the same
// dabs on the same pixels (the store's pressure and tail length, the canvas
// zoom and the tip images the stroke was painted with).
//
// KP_STROKE_PLAIN_PARAMS lists the parameters whose setters only store the
// value; KPBezierPainter and KPPainterStroke expand their getters and setters
// from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

#define KP_STROKE_PLAIN_PARAMS(X)                          \
  X(bool, brushIsSmudge, BrushIsSmudge)                    \
  X(bool, drawOnAlpha, DrawOnAlpha)                        \
  X(bool, followFlowAngle, FollowFlowAngle)                \
  X(bool, randomHorizontalFlip, RandomHorizontalFlip)      \
  X(bool, cloneFlipH, CloneFlipH)                          \
  X(bool, cloneFlipV, CloneFlipV)                          \
  X(float, brushSize, BrushSize)                           \
  X(float, currentOpacity, CurrentOpacity)                 \
  X(float, opacityFactor, OpacityFactor)                   \
  X(float, pointSizeToScreenSize, PointSizeToScreenSize)   \
  X(int32_t, canvasPickInterval, CanvasPickInterval)       \
  X(int32_t, dottedLineInterval, DottedLineInterval)       \
  X(float, brushPlotInterval, BrushPlotInterval)           \
  X(float, paintBrushSpacing, PaintBrushSpacing)           \
  X(float, scatter, Scatter)                               \
  X(float, angleJitter, AngleJitter)                       \
  X(float, sizeJitter, SizeJitter)                         \
  X(float, colorShadeJitter, ColorShadeJitter)             \
  X(float, hueJitter, HueJitter)                           \
  X(std::weak_ptr<KPMetalImage>, maskTexture, MaskTexture) \
  X(std::shared_ptr<oZImage>, colorMap, ColorMap)          \
  X(plat::Point, cloneDelta, CloneDelta)                   \
  X(plat::Point, clonePoint, ClonePoint)

#define KP_STROKE_DECLARE_FIELD(Type, name, Name) Type name{};

struct KPStrokeParams {
  KP_STROKE_PLAIN_PARAMS(KP_STROKE_DECLARE_FIELD)
  bool eraseMode = false;
  std::optional<plat::graphics::Color> paintColor;
  std::vector<std::string> brushTips;

  // What the painter reads outside its own parameters, as it was when the
  // stroke was painted.
  float paintBrushPressure = 1;
  float paintBrushTailLength = 1;
  float zoomScale = 1;
  // The images of the tips in use, in the order of the patterns (tips
  // without an image left out), so that a replay does not depend on the
  // library still holding them.
  std::vector<std::shared_ptr<const oZImage>> tipImages;
};

#undef KP_STROKE_DECLARE_FIELD

// Getter and setter of one plain parameter kept in a member `field`.
#define KP_STROKE_PARAM_ACCESSORS(field, Type, name, Name) \
  const Type& name() const {                               \
    return field.name;                                     \
  }                                                        \
  void set##Name(const Type& value) {                      \
    field.name = value;                                    \
  }
