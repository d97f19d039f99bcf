#pragma once

// A queued touch of the selection brush's canvas.

#include "uikit/KPQueuedTouch.h"

struct KPTouchEventQueueNode : KPQueuedTouch {};
