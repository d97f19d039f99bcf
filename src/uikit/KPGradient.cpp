/*
 * Keeps the stops of a gradient free of nulls, flattens them into plain float arrays for the ramp
 * painter, and moves them in and out of keyed archives. Both editing methods filter out null stops
 * and decoding rejects them, so the painting, copying, logging and archiving code dereferences
 * each stop without a check. Decoding builds a separate list first and hands it over only after it
 * has passed, so a gradient is decoded whole or stays empty.
 */
#include "uikit/KPGradient.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "uikit/KPLinearGradientMaker.h"

namespace {

// Tests finiteness only, not range: a channel of 2.0 passes, while a NaN or infinity in the
// position or a channel fails.
bool isFinitePoint(const KPGradientPoint& point) {
  const auto& color = point.color();
  return std::isfinite(point.position()) && std::isfinite(color.red) && std::isfinite(color.green) &&
         std::isfinite(color.blue) && std::isfinite(color.alpha);
}

// The stops of an archived list, or nothing when it is not a list of stops.
std::optional<KPGradient::Points> stopsOf(const plat::ArchiveItem& item) {
  const auto* array = item.array();
  if (!array) return std::nullopt;
  KPGradient::Points points;
  for (const auto& element : *array) {
    // The cast gives null both for an element without an object and for an object of another
    // class. One such element rejects the whole list, whereas an empty array is accepted as an
    // empty list.
    auto point = std::dynamic_pointer_cast<KPGradientPoint>(element.object());
    if (!point) return std::nullopt;
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace

void KPGradient::setPoints(Points points) {
  const auto missing = std::erase(points, nullptr);
  if (missing > 0) plat::logError("Unexpected error : KPGradient given {} missing stops; left out", missing);
  points_ = std::move(points);
}

void KPGradient::addWithPoint(const std::shared_ptr<KPGradientPoint>& point) {
  if (!point) {
    plat::logError("Unexpected error : KPGradient asked to add a missing stop; nothing added");
    return;
  }
  // Stops of equal position keep their order of arrival: adding 0.5 to 0, 0.5, 1 puts it at index
  // 2, behind the existing 0.5. The pointer is stored, not a copy, so the caller goes on sharing
  // the stop.
  const auto greater = std::find_if(points_.begin(), points_.end(), [&](const auto& existing) {
    return existing->position() > point->position();
  });
  points_.insert(greater, point);
}

void KPGradient::createGradientImageWithImage(oZImage& image) const {
  std::vector<float> colors;
  std::vector<float> positions;
  for (size_t i = 0; i < points_.size(); ++i) {
    // Sends positions for the inner stops only. Stops at 0, 0.3 and 1 give twelve colour floats
    // and the single position 0.3; one or two stops give no positions.
    if (i > 0 && i + 1 < points_.size()) positions.push_back(points_[i]->position());
    const auto& color = points_[i]->color();
    for (const double component : {color.red, color.green, color.blue, color.alpha}) {
      colors.push_back(static_cast<float>(component));
    }
  }
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(image, colors, positions);
}

std::shared_ptr<KPGradient> KPGradient::copy() const {
  auto gradient = std::make_shared<KPGradient>();
  gradient->points_.reserve(points_.size());
  for (const auto& point : points_) gradient->points_.push_back(point->copy());
  return gradient;
}

void KPGradient::printPoints() const {
  for (const auto& point : points_) {
    const auto& color = point->color();
    plat::logInfo("KPGradientPoint(position: {}, red: {}, green: {}, blue: {})", point->position(), color.red,
                  color.green, color.blue);
  }
}

void KPGradient::encodeWithCoder(plat::KeyedArchiver& coder) const {
  coder.encodeObjectArray(kPositionsKey, points_);
}

std::shared_ptr<plat::Archivable> KPGradient::initWithCoder(plat::KeyedUnarchiver& coder) {
  auto gradient = std::make_shared<KPGradient>();
  const auto item = coder.decodeItem(kPositionsKey);
  if (!item) return gradient;
  auto points = stopsOf(*item);
  if (!points) return gradient;
  // Dereferencing is fine here because stopsOf has already refused null stops.
  if (!std::all_of(points->begin(), points->end(), [](const auto& point) { return isFinitePoint(*point); })) {
    plat::logError("Unexpected error : gradient archive holds a stop that is not finite; decoded empty");
    return gradient;
  }
  gradient->points_ = std::move(*points);
  return gradient;
}

void KPGradient::registerArchiveClass() {
  plat::ArchiveClassRegistry::registerClass(kClassName, &KPGradient::initWithCoder);
  // The stop class is registered as well because the archived array holds KPGradientPoint objects
  // that are decoded by name.
  plat::ArchiveClassRegistry::registerClass(KPGradientPoint::kClassName, &KPGradientPoint::initWithCoder);
}

std::set<std::string, std::less<>> KPGradient::allowedArchiveClasses() {
  return {kClassName, KPGradientPoint::kClassName, std::string(plat::ArchiveClass::kArray),
          std::string(plat::ArchiveClass::kString), std::string(plat::ArchiveClass::kNumber)};
}
