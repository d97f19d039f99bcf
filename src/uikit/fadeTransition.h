#pragma once

namespace plat::ui {
class View;
}

// The view's next visible change cross-fades over `duration` seconds with
// the ease-out curve: call it, then change the view.
void fadeTransition(plat::ui::View& view, double duration);
