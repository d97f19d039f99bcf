#pragma once

#include "document/oZBlendInfo.h"

namespace testsupport {

// A placement with the given scale, offset, opacity and blend mode.
inline oZBlendInfo placed(double sw, double sh, double ox, double oy, float alpha = 1, int mode = 0) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {sw, sh};
  info.offset = {ox, oy};
  info.alpha = alpha;
  info.blendMode = mode;
  return info;
}

}  // namespace testsupport
