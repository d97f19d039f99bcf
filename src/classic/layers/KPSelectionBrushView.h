#pragma once

// What the classic screen needs of the view that paints a selection over
// the canvas: the view itself (laid over the canvas, fed the canvas touches),
// going back to the selection it started from, and its own undo and redo.
// The bottom bar rebuilds its brush through KPSelectionBrushTarget.

#include <memory>

#include "features/KPSelectionBrushTarget.h"

namespace plat::ui {
class View;
}

class KPSelectionBrushView : public KPSelectionBrushTarget {
 public:
  virtual std::shared_ptr<plat::ui::View> view() = 0;
  virtual void revertToOldTarget() = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
};
