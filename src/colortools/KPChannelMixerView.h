#pragma once

// Channel mixer's view: dictionaries carry "paramID" only; they pace the
// renders, and the filter reads every value from the store.

#include "colortools/KPColorToolView.h"

class KPChannelMixerView : public KPColorToolView {
 protected:
  explicit KPChannelMixerView(plat::Rect frame);
};
