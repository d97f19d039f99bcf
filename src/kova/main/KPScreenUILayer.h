#pragma once

// One pushed layer of the Kova main screen's chrome: a top toolbar, an
// overlay over the canvas and a bottom bar, each optional, pushed and popped
// together. A piece of the layer beneath is hidden only when this layer
// brings a piece of the same kind (its bottom bar only with
// hideOldBottomBar).

#include <memory>

namespace plat::ui {
class View;
class ViewController;
}  // namespace plat::ui

struct KPScreenUILayer {
  std::shared_ptr<plat::ui::ViewController> topToolbar;
  std::shared_ptr<plat::ui::View> middleView;
  std::shared_ptr<plat::ui::ViewController> bottomBar;
  bool hideOldBottomBar = true;
  bool hideLayerStack = false;
  bool showContextMenu = false;
};
