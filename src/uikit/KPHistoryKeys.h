#pragma once

// The history keys of both interfaces: Control+Z sends the undo button the
// screen shows beside its canvas, Control+Shift+Z and Control+Y its redo
// button, as taps on them do (see plat::ui::KeyCommands). The classic
// editor's button row and the Kova screen's context buttons both declare
// their pair here, so the keys reach whichever interface is on screen.
// Main thread only.

#include <memory>

namespace plat::ui {
class View;
}

class KPHistoryKeys {
 public:
  static void setButtons(const std::shared_ptr<plat::ui::View>& undo,
                         const std::shared_ptr<plat::ui::View>& redo);
};
