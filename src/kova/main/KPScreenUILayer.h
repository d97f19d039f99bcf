#pragma once

// One pushed layer of the Kova main screen's chrome.

#include <memory>

namespace plat::ui {
class View;
class ViewController;
}  // namespace plat::ui

struct KPScreenUILayer {
  std::shared_ptr<plat::ui::ViewController> topToolbar;
  std::shared_ptr<plat::ui::View> middleView;
  std::shared_ptr<plat::ui::ViewController> bottomBar;
  bool hideOldBottomBar = false;
  bool hideLayerStack = false;
  bool showContextMenu = false;
};
