#pragma once

// An object that can be stored in a keyed archive. It writes its keys in
// encodeWithCoder; reading is a function registered by class name with
// ArchiveClassRegistry (so that decoding can refuse a class before any of its
// code runs).

#include <string>
#include <string_view>

namespace plat {

class KeyedArchiver;

class Archivable {
 public:
  virtual ~Archivable() = default;
  // The name stored in the archive's class record, e.g. "KPLayer".
  virtual std::string className() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

// Class names of the plain values inside an archive, as the standard keyed
// archive layout spells them; list them in an allowed-class set to admit
// such values. Allowing an immutable collection also admits its mutable form.
namespace ArchiveClass {
inline constexpr std::string_view kArray = "NSArray";
inline constexpr std::string_view kMutableArray = "NSMutableArray";
inline constexpr std::string_view kDictionary = "NSDictionary";
inline constexpr std::string_view kMutableDictionary = "NSMutableDictionary";
inline constexpr std::string_view kString = "NSString";
inline constexpr std::string_view kNumber = "NSNumber";
inline constexpr std::string_view kData = "NSData";
inline constexpr std::string_view kDate = "NSDate";
}  // namespace ArchiveClass

}  // namespace plat
