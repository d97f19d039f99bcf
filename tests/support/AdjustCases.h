#pragma once

// One parameter record per adjustment kind that this build makes, each with
// every key of its kind and settings away from the reset values, as
// getParams writes them (fractions narrowed to single precision).

#include <vector>

#include "platform/foundation/Value.h"

namespace adjustcases {

std::vector<plat::Value> changedRecords();

}  // namespace adjustcases
