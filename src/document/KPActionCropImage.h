#pragma once

// A change of the canvas by cropping or straightening (type 11): the base
// size and the placements of all layers before and after. No layer's pixels
// change and no files belong to it. Undo and redo write the layer stack
// themselves, as the crop bar does when it makes the change.
//
// Fields after the record head: old width, old height, new width, new
// height as float32; the snapshots before and after.

#include "document/KPAction.h"
#include "document/oZBlendInfoSnapShot.h"
#include "platform/graphics/Geometry.h"

class KPActionCropImage : public KPAction {
 public:
  KPActionCropImage();
  KPActionCropImage(plat::Size oldSize, plat::Size newSize, const oZBlendInfoSnapShot& infoOld,
                    const oZBlendInfoSnapShot& infoNew);

  plat::Size oldBaseSize() const { return oldBaseSize_; }
  plat::Size newBaseSize() const { return newBaseSize_; }
  const oZBlendInfoSnapShot& snapshotOld() const { return snapshotOld_; }
  const oZBlendInfoSnapShot& snapshotNew() const { return snapshotNew_; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  std::string getDetails() const override;
  std::string getShortDescription() const override { return "CROP"; }
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 protected:
  KPActionCropImage(int32_t type, std::string name);
  KPActionCropImage(int32_t type, std::string name, plat::Size oldSize, plat::Size newSize,
                    const oZBlendInfoSnapShot& infoOld, const oZBlendInfoSnapShot& infoNew);

 private:
  void applyCanvas(KPActionContext& context, plat::Size size, const oZBlendInfoSnapShot& snapshot) const;

  plat::Size oldBaseSize_;
  plat::Size newBaseSize_;
  oZBlendInfoSnapShot snapshotOld_;
  oZBlendInfoSnapShot snapshotNew_;
};
