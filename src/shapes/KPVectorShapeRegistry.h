#pragma once

// Stock figures found by class name ("KPVectorShape1" ... "KPVectorShape54").

#include <memory>
#include <string_view>

#include "shapes/KPVectorPainter.h"

class KPVectorShapeRegistry {
 public:
  // A new figure of that class; null when no figure class has the name.
  static std::shared_ptr<KPVectorPainter> makeFigureNamed(std::string_view name);
};
