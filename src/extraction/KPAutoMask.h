#pragma once

// The base of the automatic masks: a mask of the current layer computed from
// its pixels without any stroke. maskCurrentLayer() runs synchronously on the
// caller's thread and answers whether the layer's mask was replaced (then
// exactly one replace step entered the mask history) or nothing changed.
//
// The application step is shared by every kind: the new mask is written into
// a copy of the layer image (transparent outside the rectangle), its alpha is
// committed as one whole-layer replace step, and only then does the layer
// take the copy, so a step that cannot be saved leaves the layer as it was.

#include <memory>

#include "platform/graphics/Geometry.h"

class KPMaskSettings;
class KPMetalImage;
class oZImage;

class KPAutoMask {
 public:
  virtual ~KPAutoMask() = default;

  virtual bool maskCurrentLayer() { return false; }
  // False when something the masker needs (a model file) is missing; it
  // then finds nothing, and says in the log what is missing.
  virtual bool isAvailable() { return true; }

  // `mask`'s alpha, scaled into `rect` (normalised to the layer) of the
  // current layer's alpha; everything outside becomes transparent. False
  // when there is no current layer, when the mask would keep no pixel of
  // the layer (nothing found) or the step could not be saved.
  static bool applyMaskOnRect(const std::shared_ptr<KPMetalImage>& mask, const plat::Rect& rect);

  // A score (0..1) as a byte threshold, truncated towards zero.
  static int byteThreshold(float score);
  // Sets target's alpha from the red channel s of `scores` (same size):
  // 0 below low, 128 from low to below high, 255 from high up. Answers how
  // many pixels are 128 or 255; nothing is changed when the sizes differ
  // (answer -1).
  static int applyScoreTrimap(oZImage& target, const oZImage& scores, int low, int high);

 protected:
  // The editor state's mask settings (the defaults when it has none).
  static std::shared_ptr<KPMaskSettings> maskSettings();
};
