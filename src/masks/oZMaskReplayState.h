#pragma once

// What the mask history's undo needs to be immediate: the alpha that
// replaying the window's steps from the start mask gives (the replay),
// kept on the GPU through one step number, and the regions of the replay
// as they were before each recent step. An undo puts the newest step's
// region back and copies the replay's alpha into the layer; only when the
// replay or that region is gone does it replay the window from the step
// files. The replay is what an undo shows today, byte for byte: a commit
// draws its step into it as a replay of the step's file does, not as the
// commit's merge into the layer does.
//
// A commit's step may be drawn into the replay later than the commit
// (advanceLater): the frame that shows the step does not wait on the GPU for
// it. Every use of the replay or its regions draws a step put off first, so
// what it sees is what drawing at the commit gives.
//
// Bounded: the replay is one copy of the layer's image, and the kept
// regions together at most one more (the memory the start mask already
// takes); the oldest regions go first. Owned by the mask history, which
// drops it with every reset; used under the history's lock.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "gpu/KPKeptRegions.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZMaskAction;

class oZMaskReplayState {
 public:
  using Draw = std::function<void(const std::shared_ptr<KPMetalImage>&)>;

  // The replay through step `number`; null when none is kept there.
  std::shared_ptr<KPMetalImage> at(int number);
  // A copy of `image` becomes the replay through step `number`. Kept
  // regions stay: each describes the replay before its step, whatever
  // image holds it.
  void adopt(const std::shared_ptr<KPMetalImage>& image, int number);
  // Before the step after the replay's number is drawn into it: keeps the
  // region that step can change. Then advanced() once it is drawn.
  void keepBeforeNext(int type, const plat::Rect& rect);
  void advanced();
  // The same three, kept region, `draw` into the replay and advance, put
  // off until the replay is next used or settle() is called. `draw` holds
  // what it needs.
  void advanceLater(int type, const plat::Rect& rect, Draw draw);
  // Draws the step put off, if there is one.
  void settle();
  bool hasStepPutOff() const { return putOff_ != nullptr; }
  // Puts the region kept before the replay's own step back: the replay is
  // then through the step before. False, with nothing changed, when that
  // region is not kept.
  bool stepBack();
  // A new step takes `number`: what was kept for it and after goes.
  void dropFrom(int number);
  // Steps up to `number` left the window.
  void dropThrough(int number);
  void drop();

  // The region of an image of `size` that a step of the type and rectangle
  // can change: its rectangle, or the whole image for invert and clear.
  static plat::gpu::Region regionOfStep(int type, const plat::Rect& rect, plat::Size size);
  // Keeps that region of `image`, which holds the replay before step `number`.
  void keepRegion(int number, const oZMaskAction& step, const std::shared_ptr<KPMetalImage>& image);
  bool hasRegion(int number);

  // The kept regions' limit: one image of the replay's size unless set.
  void setByteLimit(std::optional<size_t> bytes);
  size_t keptBytes();

 private:
  void applyLimit(plat::Size imageSize);
  void keepRegionOf(int number, int type, const plat::Rect& rect, const std::shared_ptr<KPMetalImage>& image);

  struct PutOff {
    int type = 0;
    plat::Rect rect;
    Draw draw;
  };

  std::shared_ptr<KPMetalImage> replay_;
  std::unique_ptr<PutOff> putOff_;
  int number_ = 0;
  std::optional<size_t> byteLimit_;
  KPKeptRegions regions_;
};
