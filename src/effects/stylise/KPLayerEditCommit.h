#pragma once

// Turns new pixels of the current layer into one undoable step, as the
// Home tools that redraw a layer do: the saved colour filter and the text
// objects dropped, the attributes and the new image version written, the
// step ("name") added to the history, the stack written and the session
// marked, so that a reopened session shows the step. When a file cannot be
// written the step is taken back and nothing is claimed.

#include <string>

#include "document/oZBlendInfo.h"
#include "platform/foundation/Value.h"

class KPLayer;

class KPLayerEditCommit {
 public:
  // The layer's pixels already hold the result; `oldAttributes` and
  // `oldPlacement` are the state before. True when written and recorded.
  static bool commit(KPLayer& layer, const plat::Value& oldAttributes, const oZBlendInfo& oldPlacement,
                     const std::string& name);
};
