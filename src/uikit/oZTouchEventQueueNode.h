#pragma once

// A queued touch of the mask brush.

#include "uikit/KPQueuedTouch.h"

struct oZTouchEventQueueNode : KPQueuedTouch {};
