/*
 * Keeps one zoom and pan, filled by copyFrom and handed back by record().
 */
#pragma once

// One zoom state waiting in the canvas geometry's queue.

#include "gpu/KPZoomInfoRecord.h"
#include "platform/graphics/Geometry.h"

class KPZoomInfo {
 public:
  void copyFrom(const KPZoomInfoRecord& record) {
    scale_ = record.zoomScale;
    offset_ = record.contentOffset;
  }
  // The scale is only ever 1 or a widened float, so narrowing loses nothing.
  KPZoomInfoRecord record() const { return {static_cast<float>(scale_), offset_}; }
  double scale() const { return scale_; }
  plat::Point offset() const { return offset_; }

 private:
  double scale_ = 1;
  plat::Point offset_;
};
