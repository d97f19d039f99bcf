#include "uikit/NRWindow.h"

#include <utility>

NRWindow::NRWindow(std::shared_ptr<plat::ui::Screen> screen) : plat::ui::Window(std::move(screen)) {}
