#pragma once

// A multi-stop colour gradient: an ordered list of shared stops. The first
// and last stops are the ends of the ramp whatever their positions; only the
// inner stops' positions place colours. The list is kept in the order it is
// given: addWithPoint inserts in order, setPoints stores the list as it
// comes, and a position changed on a point is not re-sorted. Copies are deep.
//
// Keyed archive (class "KPGradient"): the stop objects as one array under
// "gradientPositions". Decoding anything but an array of stops under that
// key gives an empty gradient, and so does a stop holding a number that is
// not finite (which would reach the painter and the shadow passes), with a
// log line. Main thread objects; the shadow passes read them on the render path.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Archivable.h"
#include "uikit/KPGradientPoint.h"

class oZImage;

namespace plat {
class KeyedUnarchiver;
}

class KPGradient : public plat::Archivable {
 public:
  using Points = std::vector<std::shared_ptr<KPGradientPoint>>;

  static constexpr const char* kClassName = "KPGradient";
  static constexpr const char* kPositionsKey = "gradientPositions";

  KPGradient() = default;

  const Points& points() const { return points_; }
  // Stored as given; missing (null) stops are left out with a log line.
  void setPoints(Points points);
  // Before the first stop of strictly greater position, else at the end; a
  // missing stop is refused with a log line.
  void addWithPoint(const std::shared_ptr<KPGradientPoint>& point);
  // Paints every pixel of the image (its size kept) through the ramp painter.
  void createGradientImageWithImage(oZImage& image) const;
  // New stops, same order.
  std::shared_ptr<KPGradient> copy() const;
  // One log line per stop: position, red, green and blue.
  void printPoints() const;

  static bool supportsSecureCoding() { return true; }
  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);
  // Makes both classes decodable by name; safe to call more than once.
  static void registerArchiveClass();
  // What a decoder of a gradient must allow.
  static std::set<std::string, std::less<>> allowedArchiveClasses();

 private:
  Points points_;
};
