/*
 * Replays a canvas crop in either direction by putting one of two stored states, a base size with
 * its matching placements, into the layer stack. Undo and redo share applyCanvas and differ only
 * in the pair they hand it. The same two pairs follow the base fields in the saved record.
 */
#include "document/KPActionCropImage.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionCropImage::KPActionCropImage() : KPActionCropImage(kCropImage, "Crop Canvas") {}

KPActionCropImage::KPActionCropImage(int32_t type, std::string name) : KPAction(type, std::move(name)) {}

KPActionCropImage::KPActionCropImage(plat::Size oldSize, plat::Size newSize,
                                     const oZBlendInfoSnapShot& infoOld, const oZBlendInfoSnapShot& infoNew)
    : KPActionCropImage(kCropImage, "Crop Canvas", oldSize, newSize, infoOld, infoNew) {}

KPActionCropImage::KPActionCropImage(int32_t type, std::string name, plat::Size oldSize, plat::Size newSize,
                                     const oZBlendInfoSnapShot& infoOld, const oZBlendInfoSnapShot& infoNew)
    : KPAction(type, std::move(name)), oldBaseSize_(oldSize), newBaseSize_(newSize) {
  snapshotOld_.copyFrom(infoOld);
  snapshotNew_.copyFrom(infoNew);
}

// The size goes in before the snapshot, so the recorded placements have the last word, whatever
// the resize does to the layers. The zoom is fitted last, when both are in place.
void KPActionCropImage::applyCanvas(KPActionContext& context, plat::Size size,
                                    const oZBlendInfoSnapShot& snapshot) const {
  KPLayerStack& stack = context.layerStack();
  stack.updateBaseSize(size);
  snapshot.applySnapshot(stack);
  for (int index = 0; index < stack.numberOfLayers(); ++index) {
    const auto layer = stack.layerAtIndex(index);
    if (layer->shadowParams()) layer->setShadowPositionModified(true);
  }
  context.resetZoomForCurrentLayer();
}

int32_t KPActionCropImage::undo(KPActionContext& context) {
  applyCanvas(context, oldBaseSize_, snapshotOld_);
  return -1;
}

int32_t KPActionCropImage::redo(KPActionContext& context) {
  applyCanvas(context, newBaseSize_, snapshotNew_);
  return -1;
}

std::string KPActionCropImage::getDetails() const {
  return fmt::format("Crop base : from ({:f} {:f}) to ({:f} {:f})", oldBaseSize_.width, oldBaseSize_.height,
                     newBaseSize_.width, newBaseSize_.height);
}

bool KPActionCropImage::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  // Sides are stored as float32: 1080 comes back exactly, 1080.1 as the nearest float.
  for (double side : {oldBaseSize_.width, oldBaseSize_.height, newBaseSize_.width, newBaseSize_.height})
    kprecord::writeFloat32(out, side);
  snapshotOld_.serialize(out);
  snapshotNew_.serialize(out);
  return static_cast<bool>(out);
}

bool KPActionCropImage::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  std::optional<float> sides[4];
  // Neither size is assigned until all four sides have been read. A snapshot that fails after that
  // leaves the sizes already replaced, so an object that answered false must not be used.
  for (auto& side : sides)
    if (!(side = kprecord::readFloat32(in))) return false;
  oldBaseSize_ = {*sides[0], *sides[1]};
  newBaseSize_ = {*sides[2], *sides[3]};
  return snapshotOld_.deserialize(in) && snapshotNew_.deserialize(in);
}
