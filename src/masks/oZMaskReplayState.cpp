/*
 * Holds one GPU copy of the replayed mask, the step number it stands at, and the regions that let
 * it go back. adopt() starts it; each later step first stores the region it will change, is drawn,
 * then raises the number, and stepBack() reverses that. One step may wait undrawn, and reading or
 * rewinding the replay settles it first, whereas drop() discards it.
 */
#include "masks/oZMaskReplayState.h"

#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"

std::shared_ptr<KPMetalImage> oZMaskReplayState::at(int number) {
  settle();
  return replay_ && number_ == number ? replay_ : nullptr;
}

void oZMaskReplayState::adopt(const std::shared_ptr<KPMetalImage>& image, int number) {
  settle();
  replay_ = image ? image->createDuplicate() : nullptr;
  number_ = number;
  if (replay_) applyLimit(replay_->size());
}

plat::gpu::Region oZMaskReplayState::regionOfStep(int type, const plat::Rect& rect, plat::Size size) {
  return oZMaskAction::hasSnapshot(type) ? KPKeptRegions::regionCovering(rect, size)
                                         : KPKeptRegions::wholeImage(size);
}

void oZMaskReplayState::keepRegion(int number, const oZMaskAction& step,
                                   const std::shared_ptr<KPMetalImage>& image) {
  keepRegionOf(number, step.maskType(), step.boundingRect(), image);
}

void oZMaskReplayState::keepRegionOf(int number, int type, const plat::Rect& rect,
                                     const std::shared_ptr<KPMetalImage>& image) {
  settle();
  if (!image) return;
  applyLimit(image->size());
  regions_.keep(number, image, regionOfStep(type, rect, image->size()));
}

void oZMaskReplayState::keepBeforeNext(int type, const plat::Rect& rect) {
  // With the replay through step 6 this stores under 7, the key stepBack() looks up once
  // advanced() has made the number 7.
  if (replay_) keepRegionOf(number_ + 1, type, rect, replay_);
}

void oZMaskReplayState::advanced() {
  ++number_;
}

void oZMaskReplayState::advanceLater(int type, const plat::Rect& rect, Draw draw) {
  // Draws an earlier waiting step first, so at most one waits and steps stay in order.
  settle();
  if (replay_) putOff_ = std::make_unique<PutOff>(PutOff{type, rect, std::move(draw)});
}

void oZMaskReplayState::settle() {
  if (!putOff_) return;
  // Emptied before anything else, because keepBeforeNext() comes back into settle() and would
  // otherwise recurse.
  const auto step = std::move(putOff_);
  keepBeforeNext(step->type, step->rect);
  step->draw(replay_);
  advanced();
}

bool oZMaskReplayState::stepBack() {
  settle();
  if (!replay_ || !regions_.restore(number_, replay_)) return false;
  --number_;
  return true;
}

void oZMaskReplayState::dropFrom(int number) {
  settle();
  regions_.dropFrom(number);
  // A replay through step 5 survives dropFrom(6) but not dropFrom(5).
  if (replay_ && number_ >= number) replay_.reset();
}

void oZMaskReplayState::dropThrough(int number) {
  settle();
  regions_.dropThrough(number);
}

void oZMaskReplayState::drop() {
  putOff_.reset();
  replay_.reset();
  number_ = 0;
  regions_.clear();
}

bool oZMaskReplayState::hasRegion(int number) {
  settle();
  return regions_.has(number);
}

size_t oZMaskReplayState::keptBytes() {
  settle();
  return regions_.keptBytes();
}

void oZMaskReplayState::setByteLimit(std::optional<size_t> bytes) {
  settle();
  byteLimit_ = bytes;
  if (byteLimit_) regions_.setByteLimit(*byteLimit_);
}

void oZMaskReplayState::applyLimit(plat::Size imageSize) {
  regions_.setByteLimit(byteLimit_ ? *byteLimit_ : KPKeptRegions::bytesOfImage(imageSize));
}
