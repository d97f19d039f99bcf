/*
 * Matches a shape against the accepted ones, extent by extent: {-1, 84} takes {100, 84} but not
 * {0, 84} or {84}, and an empty list takes nothing.
 */
#include "platform/ml/ModelDescription.h"

#include <algorithm>

namespace plat::ml {

bool ModelDescription::acceptsOutputShape(const std::vector<int>& shape) const {
  return std::any_of(outputShapes.begin(), outputShapes.end(), [&](const std::vector<int>& accepted) {
    if (accepted.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
      if (accepted[i] == -1 ? shape[i] <= 0 : accepted[i] != shape[i]) return false;
    }
    return true;
  });
}

}  // namespace plat::ml
