#pragma once

// The four corners of the free transform, in the layer's clip coordinates
// (x = 2u - 1, y = 2v - 1 for layer fractions u, v with y down); the
// defaults are the untransformed layer.
//
// Keyed archive (class "KPFreeTransformParams"): "tlx", "tly", "trx", "try",
// "blx", "bly", "brx", "bry", each a number object holding a float32; a
// missing key reads as 0. In parameter dictionaries the same keys carry the
// corners as reals.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

namespace plat {
class KeyedUnarchiver;
}

class KPFreeTransformParams : public plat::Archivable {
 public:
  static constexpr const char* kClassName = "KPFreeTransformParams";

  double TL_X = -1, TL_Y = -1;
  double TR_X = 1, TR_Y = -1;
  double BL_X = -1, BL_Y = 1;
  double BR_X = 1, BR_Y = 1;

  void copyFrom(const KPFreeTransformParams& other);
  bool operator==(const KPFreeTransformParams& other) const;
  // The corners as one log line.
  void print() const;

  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);
  static void registerArchiveClass();

  plat::Value toValue() const;
  // Nothing unless `value` is a dictionary holding the eight corners as
  // finite numbers.
  static std::optional<KPFreeTransformParams> fromValue(const plat::Value& value);
};
