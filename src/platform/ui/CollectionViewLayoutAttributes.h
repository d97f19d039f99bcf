#pragma once

// Where and how a layout shows one element of a collection view: a cell or
// a supplementary view (a header or footer) of some kind.

#include <string>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace plat::ui {

inline constexpr const char* kCollectionElementKindSectionHeader = "CollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "CollectionElementKindSectionFooter";

enum class CollectionElementCategory { Cell, SupplementaryView };

struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  CollectionElementCategory category = CollectionElementCategory::Cell;
  // Empty for cells.
  std::string kind;
  Rect frame;
  double alpha = 1;
  AffineTransform transform;
  int zIndex = 0;
  bool hidden = false;

  static CollectionViewLayoutAttributes forCell(IndexPath indexPath, Rect frame = {}) {
    return {indexPath, CollectionElementCategory::Cell, {}, frame};
  }
  static CollectionViewLayoutAttributes forSupplementaryView(std::string kind, IndexPath indexPath,
                                                             Rect frame = {}) {
    return {indexPath, CollectionElementCategory::SupplementaryView, std::move(kind), frame};
  }
  Point center() const { return {frame.midX(), frame.midY()}; }
  Size size() const { return frame.size; }
};

}  // namespace plat::ui
