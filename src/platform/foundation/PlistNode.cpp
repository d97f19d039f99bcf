/*
 * Parses property-list bytes with libplist and converts between its node trees and Value trees.
 * Raw bytes are first scanned for NUL characters, in the binary or the text form, and only then
 * parsed. The two conversions recurse through the array and dictionary helpers, and one item that
 * cannot be converted fails the whole tree. Failures come back as an empty result, usually with
 * the reason in the caller's error string.
 */
#include "platform/foundation/PlistNode.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plat {

namespace {

// The caller must have checked the range, and size may be at most 8 to fit the result. The bytes
// 01 2C give 1 * 256 + 44 = 300.
std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// Length of a binary string object whose marker is at `at`; the contents
// start at `start`. False when the length runs past the end.
bool binaryStringExtent(std::span<const std::uint8_t> bytes, std::size_t at, std::uint64_t& count,
                        std::size_t& start) {
  count = bytes[at] & 0x0F;
  start = at + 1;
  // A low nibble below 15 is the length itself; 15 says that an integer object with the real
  // length follows the marker.
  if (count != 0x0F) return true;
  if (start >= bytes.size() || (bytes[start] & 0xF0) != 0x10) return false;
  // The nibble is a power of two: in 5F 11 01 2C the marker 11 means two bytes, so the count is
  // 300 and the contents start four bytes after the string's marker.
  std::size_t size = std::size_t{1} << (bytes[start] & 0x0F);
  // The nibble could ask for up to 32768 bytes, more than readBigEndian can hold.
  if (size > 8 || start + 1 + size > bytes.size()) return false;
  count = readBigEndian(bytes, start + 1, size);
  start += 1 + size;
  return true;
}

// True when some string object holds a NUL, or the object table cannot be
// walked (libplist would refuse such bytes anyway).
bool binaryHasNulString(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeader = 8;
  constexpr std::size_t kTrailer = 32;
  // Guards the subtraction below, which would wrap around for shorter input.
  if (bytes.size() < kHeader + kTrailer) return true;
  std::size_t trailer = bytes.size() - kTrailer;
  std::size_t offsetSize = bytes[trailer + 6];
  std::uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
  std::uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
  // The order matters: the offset size is known to be non-zero before it divides, and the table to
  // start before the trailer before the subtraction. Dividing instead of multiplying keeps a huge
  // object count from overflowing.
  if (offsetSize < 1 || offsetSize > 8 || tableOffset >= trailer ||
      objectCount > (trailer - tableOffset) / offsetSize)
    return true;
  for (std::uint64_t i = 0; i < objectCount; ++i) {
    std::uint64_t at =
        readBigEndian(bytes, static_cast<std::size_t>(tableOffset + i * offsetSize), offsetSize);
    if (at < kHeader || at >= trailer) return true;
    std::uint8_t kind = bytes[at] >> 4;
    // Only the two string kinds matter: 5 holds one byte per character, 6 holds UTF-16 units.
    if (kind != 0x5 && kind != 0x6) continue;
    std::uint64_t count = 0;
    std::size_t start = 0;
    if (!binaryStringExtent(bytes, static_cast<std::size_t>(at), count, start)) return true;
    std::uint64_t unit = kind == 0x6 ? 2 : 1;
    // For UTF-16 the count is in units, not bytes; dividing the room left avoids overflow in count
    // * unit.
    if (count > (bytes.size() - start) / unit) return true;
    for (std::uint64_t c = 0; c < count; ++c) {
      std::size_t position = start + static_cast<std::size_t>(c * unit);
      // Whole units are compared, since a UTF-16 "A" is 00 41 and its zero byte is no NUL.
      if (readBigEndian(bytes, position, static_cast<std::size_t>(unit)) == 0) return true;
    }
  }
  return false;
}

// A raw NUL, or a character reference to NUL ("&#0;", "&#x00;").
bool xmlHasNul(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) return true;
  for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    std::size_t digits = 0;
    bool nonZero = false;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
      // The loop accepts hex digits for both forms, so a decimal reference has to stop at the
      // first letter here.
      if (!hex && !std::isdigit(static_cast<unsigned char>(text[i]))) break;
      if (text[i] != '0') nonZero = true;
    }
    // "&#00" counts as NUL even without its semicolon; "&#10;" has a non-zero digit and passes,
    // and "&#;" has no digits at all.
    if (digits > 0 && !nonZero) return true;
  }
  return false;
}

// libplist keeps dates as whole seconds (int32) plus microseconds since 2001.
PlistNode dateNode(const Date& date, std::string& error) {
  // Rounding down keeps the microseconds from being negative before 2001: -0.25 becomes -1 second
  // and 750000 microseconds.
  double seconds = std::floor(date.secondsSinceReferenceDate);
  if (!std::isfinite(seconds) || seconds < std::numeric_limits<std::int32_t>::min() ||
      seconds > std::numeric_limits<std::int32_t>::max()) {
    error = "date out of the property-list range";
    return nullptr;
  }
  auto micros = static_cast<std::int32_t>(std::lround((date.secondsSinceReferenceDate - seconds) * 1e6));
  // A fraction such as 0.9999997 rounds up to 1000000, which is no valid microsecond part.
  // Clamping it leaves the seconds, already range-checked, untouched.
  if (micros >= 1000000) micros = 999999;
  return PlistNode(plist_new_date(static_cast<std::int32_t>(seconds), micros));
}

PlistNode arrayNode(const Value::Array& array, std::string& error) {
  PlistNode node(plist_new_array());
  for (const Value& item : array) {
    PlistNode child = plistNodeFromValue(item, error);
    if (!child) return nullptr;
    // The parent node takes ownership of what is appended, so the child must be released, not just
    // lent.
    plist_array_append_item(node.get(), child.release());
  }
  return node;
}

PlistNode dictionaryNode(const ValueDictionary& dictionary, std::string& error) {
  PlistNode node(plist_new_dict());
  for (const auto& [key, item] : dictionary) {
    PlistNode child = plistNodeFromValue(item, error);
    if (!child) return nullptr;
    plist_dict_set_item(node.get(), key.c_str(), child.release());
  }
  return node;
}

std::optional<Value> arrayValue(plist_t node, std::string& error, int depth) {
  Value::Array array;
  uint32_t count = plist_array_get_size(node);
  array.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The item still belongs to the array node; only its converted copy is kept.
    auto item = valueFromPlistNode(plist_array_get_item(node, i), error, depth + 1);
    if (!item) return std::nullopt;
    array.push_back(std::move(*item));
  }
  return Value(std::move(array));
}

std::optional<Value> dictionaryValue(plist_t node, std::string& error, int depth) {
  ValueDictionary dictionary;
  plist_dict_iter iterator = nullptr;
  // libplist allocates the iterator, so both ways out of the loop use break to reach the free
  // below it.
  plist_dict_new_iter(node, &iterator);
  std::optional<Value> result;
  while (true) {
    char* key = nullptr;
    plist_t child = nullptr;
    plist_dict_next_item(node, iterator, &key, &child);
    // A null child marks the end of the dictionary, the only way to a filled result.
    if (child == nullptr) {
      std::free(key);
      result = Value(std::move(dictionary));
      break;
    }
    std::string name = key ? key : "";
    // The key is our copy to free, and it is freed before the recursion so that a failing item
    // cannot leak it.
    std::free(key);
    auto item = valueFromPlistNode(child, error, depth + 1);
    if (!item) break;
    dictionary.set(name, std::move(*item));
  }
  std::free(iterator);
  return result;
}

}  // namespace

PlistNode parsePlistBytes(std::span<const std::uint8_t> bytes, std::string& error) {
  // libplist is given the length as 32 bits, so a larger size would be cut short by the cast
  // below.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    error = "empty or too large";
    return nullptr;
  }
  const char* raw = reinterpret_cast<const char*>(bytes.data());
  auto size = static_cast<std::uint32_t>(bytes.size());
  bool binary = plist_is_binary(raw, size) != 0;
  // Whatever is not recognised as binary gets the text scan.
  if (binary ? binaryHasNulString(bytes) : xmlHasNul(bytes)) {
    error = "malformed, or a string with a NUL character";
    return nullptr;
  }
  plist_t root = nullptr;
  plist_from_memory(raw, size, &root);
  // The null root, not a return code, is what tells a failed parse.
  if (root == nullptr) error = "corrupt";
  return PlistNode(root);
}

PlistNode plistNodeFromValue(const Value& value, std::string& error) {
  switch (value.type()) {
    case Value::Type::Null:
      // This also fails any array or dictionary that holds a null, at whatever depth.
      error = "null has no property-list form";
      return nullptr;
    case Value::Type::Bool:
      return PlistNode(plist_new_bool(value.asBool() ? 1 : 0));
    case Value::Type::Integer:
      return PlistNode(plist_new_uint(static_cast<std::uint64_t>(value.asInt())));
    case Value::Type::Real:
      return PlistNode(plist_new_real(value.asDouble()));
    case Value::Type::String:
      return PlistNode(plist_new_string(value.asString().c_str()));
    case Value::Type::Data: {
      const Value::Data* data = value.getData();
      if (data == nullptr) return nullptr;
      return PlistNode(plist_new_data(reinterpret_cast<const char*>(data->data()), data->size()));
    }
    case Value::Type::Date:
      return dateNode(value.asDate(), error);
    case Value::Type::Array:
      return value.getArray() ? arrayNode(*value.getArray(), error) : nullptr;
    case Value::Type::Dictionary:
      return value.getDictionary() ? dictionaryNode(*value.getDictionary(), error) : nullptr;
  }
  return nullptr;
}

std::optional<Value> valueFromPlistNode(plist_t node, std::string& error, int depth) {
  if (node == nullptr) {
    error = "missing node";
    return std::nullopt;
  }
  // Each array or dictionary level adds one to the depth, so this bounds the recursion; a node
  // exactly at the limit is still converted.
  if (depth > kPlistMaxDepth) {
    error = "nested too deeply";
    return std::nullopt;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return Value(flag != 0);
    }
    case PLIST_UINT: {
      uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return Value(number);
    }
    case PLIST_STRING:
      return Value(plistStringValue(node));
    case PLIST_DATA:
      return Value(plistDataValue(node).value_or(Value::Data{}));
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t micros = 0;
      plist_get_date_val(node, &seconds, &micros);
      // Undoes the split made by dateNode: -1 second and 750000 microseconds give -0.25 again.
      return Value(Date{static_cast<double>(seconds) + static_cast<double>(micros) / 1e6});
    }
    case PLIST_UID: {
      uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      // Value has no UID type, so a UID becomes a dictionary with one key. plistNodeFromValue
      // turns that into an ordinary dictionary node, not back into a UID.
      return Value::dictionary({{"CF$UID", static_cast<std::int64_t>(uid)}});
    }
    case PLIST_ARRAY:
      return arrayValue(node, error, depth);
    case PLIST_DICT:
      return dictionaryValue(node, error, depth);
    default:
      error = "unsupported node type";
      return std::nullopt;
  }
}

std::string plistStringValue(plist_t node) {
  std::uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  // The text belongs to the node and must not be freed; the result is a copy, empty when there is
  // no text.
  return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::optional<Value::Data> plistDataValue(plist_t node) {
  // A null node or one of another type gives nothing, while a data node without bytes gives empty
  // data, so callers can tell them apart.
  if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) return std::nullopt;
  char* bytes = nullptr;
  uint64_t length = 0;
  plist_get_data_val(node, &bytes, &length);
  Value::Data result;
  if (bytes != nullptr) result.assign(bytes, bytes + length);
  // Unlike the string pointer above, these bytes are a copy that libplist allocated for the
  // caller.
  std::free(bytes);
  return result;
}

}  // namespace plat
