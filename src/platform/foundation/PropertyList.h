#pragma once

// Property lists in XML or binary form. Reading answers "nothing" (an empty
// optional plus a log line) for a missing, empty, oversized or corrupt file;
// it never throws. Writing goes through AtomicFile, so a failed write leaves
// the previous file whole. Null Values have no property-list form: a tree
// that holds one is refused. Dates keep whole seconds in the XML form and
// microseconds in the binary form.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace plat {

class PropertyList {
 public:
  enum class Format { Xml, Binary };

  // Files above this size are refused unread.
  static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

  static std::optional<Value> read(const std::filesystem::path& path);
  // Either form; the form is told by the bytes.
  static std::optional<Value> readData(std::span<const std::uint8_t> bytes);
  static bool write(const Value& value, const std::filesystem::path& path, Format format = Format::Xml);
  static std::optional<std::vector<std::uint8_t>> toData(const Value& value, Format format);
};

}  // namespace plat
