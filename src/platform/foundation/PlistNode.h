#pragma once

// Private to the foundation layer's .cpp files: libplist nodes owned by RAII
// and converted to and from plat::Value. Not for use above this layer.

#include "platform/foundation/Value.h"

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace plat {

struct PlistNodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

// Nested deeper than this is refused: a hostile file must not exhaust the stack.
inline constexpr int kPlistMaxDepth = 512;

// Parses either form. Refuses, before libplist sees them, bytes holding a
// string or key with an embedded NUL: the system libplist aborts the process
// (a failed assertion) when such a string is read back.
PlistNode parsePlistBytes(std::span<const std::uint8_t> bytes, std::string& error);

// Null has no property-list form; such a Value (anywhere in the tree) makes
// the whole conversion fail with `error` set.
PlistNode plistNodeFromValue(const Value& value, std::string& error);
// A UID node (only found in keyed archives) becomes {"CF$UID": n}, as in the
// XML form of such files.
std::optional<Value> valueFromPlistNode(plist_t node, std::string& error, int depth = 0);

std::string plistStringValue(plist_t node);
std::optional<Value::Data> plistDataValue(plist_t node);

}  // namespace plat
