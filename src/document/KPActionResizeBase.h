#pragma once

// A resize of the canvas (type 15): the crop action's record and steps under
// its own type code and name.

#include "document/KPActionCropImage.h"

class KPActionResizeBase : public KPActionCropImage {
 public:
  KPActionResizeBase() : KPActionCropImage(kResizeBase, "Resize Base") {}
  KPActionResizeBase(plat::Size oldSize, plat::Size newSize, const oZBlendInfoSnapShot& infoOld,
                     const oZBlendInfoSnapShot& infoNew)
      : KPActionCropImage(kResizeBase, "Resize Base", oldSize, newSize, infoOld, infoNew) {}
};
