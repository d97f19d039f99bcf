#pragma once

// The record of one painted stroke: its points in target pixels, the seed of
// the painter's generator when it began, and the painter's parameters (see
// KPStrokeParams.h). The painter fills it while recording and replays it;
// the paint and clone passes keep lists of them as their undo history. Kept
// in memory only.
//
// moveTo(p) appends; the painter ends a stroke by treating its end point as
// one more move, so a finished record's move points end with its end point.

#include <cstdint>
#include <vector>

#include "brushes/KPStrokeParams.h"
#include "platform/graphics/Geometry.h"

class KPPainterStroke {
 public:
#define KP_PAINTER_STROKE_ACCESSORS(Type, name, Name) KP_STROKE_PARAM_ACCESSORS(params_, Type, name, Name)
  KP_STROKE_PLAIN_PARAMS(KP_PAINTER_STROKE_ACCESSORS)
#undef KP_PAINTER_STROKE_ACCESSORS

  bool eraseMode() const {
    return params_.eraseMode;
  }
  void setEraseMode(bool value) {
    params_.eraseMode = value;
  }
  const std::optional<plat::graphics::Color>& paintColor() const {
    return params_.paintColor;
  }
  void setPaintColor(const std::optional<plat::graphics::Color>& value) {
    params_.paintColor = value;
  }
  const std::vector<std::string>& brushTips() const {
    return params_.brushTips;
  }
  void setBrushTips(const std::vector<std::string>& value) {
    params_.brushTips = value;
  }

  uint32_t randomSeed() const {
    return randomSeed_;
  }
  void setRandomSeed(uint32_t seed) {
    randomSeed_ = seed;
  }

  // Every parameter at once, including what only a replay reads.
  const KPStrokeParams& params() const {
    return params_;
  }
  void setParams(const KPStrokeParams& params) {
    params_ = params;
  }

  void startAt(plat::Point point);
  void moveTo(plat::Point point);
  void endAt(plat::Point point);
  plat::Point getStartPoint() const {
    return startPoint_;
  }
  const std::vector<plat::Point>& getMovePoints() const {
    return movePoints_;
  }
  plat::Point getEndPoint() const {
    return endPoint_;
  }
  // Whether endAt has been called since the last startAt.
  bool isEnded() const {
    return ended_;
  }

 private:
  KPStrokeParams params_;
  uint32_t randomSeed_ = 0;
  std::vector<plat::Point> movePoints_;
  plat::Point startPoint_;
  plat::Point endPoint_;
  bool ended_ = false;
};
