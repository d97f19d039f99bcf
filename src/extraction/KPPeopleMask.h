#pragma once

// The people mask kept for its one command: it changes nothing and answers
// YES, so that command ends without the "Nothing found" toast. Its box
// passes answer the whole layer; its texture helpers and application step
// are the object mask's.

#include <memory>

#include "extraction/KPAutoMask.h"
#include "extraction/KPObjectMask.h"

class KPMLSegmentation;

class KPPeopleMask : public KPAutoMask {
 public:
  bool maskCurrentLayer() override { return doMaskCurrentLayer(); }
  bool doMaskCurrentLayer() { return true; }
  plat::Rect getBoundingBox() const { return {0, 0, 1, 1}; }
  plat::Rect getBoundingBox2() const { return {0, 0, 1, 1}; }

  static std::shared_ptr<KPMetalImage> getTextureFrom2DArray(const plat::ml::MultiArray& scores) {
    return KPObjectMask::getTextureFrom2DArray(scores);
  }
  static std::shared_ptr<KPMetalImage> getTextureFrom2DArrayThreshold(const plat::ml::MultiArray& scores,
                                                                      int threshold) {
    return KPObjectMask::getTextureFrom2DArrayThreshold(scores, threshold);
  }

  const std::shared_ptr<KPMLSegmentation>& mlModel() const { return mlModel_; }

 private:
  std::shared_ptr<KPMLSegmentation> mlModel_;
  std::shared_ptr<void> visionModel_;
  std::shared_ptr<oZImage> debugImage_;
};
