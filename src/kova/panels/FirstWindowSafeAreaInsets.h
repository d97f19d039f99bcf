#pragma once

// The safe-area insets of the application's first window (its key window);
// zero insets when there is no window. Main thread.

#include "platform/ui/ViewTypes.h"

plat::ui::EdgeInsets firstWindowSafeAreaInsets();
