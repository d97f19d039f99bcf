/*
 * Implements a variant value, its dictionary and its date conversions. Reading is lenient: the
 * as...() methods return a fallback when the type does not fit, and const indexing gives a shared
 * null for what is absent. Writing through the non-const operator[] or push_back() instead turns a
 * value of another type into an empty container first. toString() walks the value recursively,
 * with appendValue() choosing a helper by type and all of them adding to one string.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <ostream>

namespace plat {

namespace {

// Const indexing returns a reference, so a miss needs a null that outlives the call.
const Value& nullValue() {
  static const Value null;
  return null;
}

// Casting a double outside the integer's range is undefined, so such values stop at the limits and
// NaN gives 0. Others lose their fraction: -2.9 becomes -2.
std::int64_t saturatingTruncate(double value) {
  if (std::isnan(value)) return 0;
  // As a double this literal rounds up to 2^63, the first value that no longer fits, hence >= and
  // not >.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Escapes only the five characters below; other bytes, control characters included, go through as
// they are.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

// Shortest text that reads back to the same double, always recognisable as a
// real ("1.0", not "1").
void appendReal(std::string& out, double value) {
  // NaN and the infinities are handled first, because their text has no point or exponent and
  // would end up as "inf.0".
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars() writes no terminating zero, so the length comes from its end pointer.
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  out += text;
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

// A null pointer prints like empty data, "<0 bytes>". Two bytes print as "<2 bytes: 01 ff>", and
// beyond 16 only the first 16 are shown, followed by " ...".
void appendData(std::string& out, const Value::Data* bytes) {
  static const Value::Data kEmpty;
  const Value::Data& data = bytes ? *bytes : kEmpty;
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr std::size_t kShown = 16;
  out += "<" + std::to_string(data.size()) + " bytes";
  if (!data.empty()) out += ":";
  for (std::size_t i = 0; i < std::min(data.size(), kShown); ++i) {
    out += ' ';
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 0xF];
  }
  if (data.size() > kShown) out += " ...";
  out += ">";
}

void appendDate(std::string& out, const Date& date) {
  // Rounding down, not toward zero, puts half a second before 1970 at 23:59:59 of the day before.
  double unixTime = std::floor(date.unixSeconds());
  // The bound keeps the cast to time_t defined and the year, about 31.7 million at most, within
  // the int that std::tm has for it.
  if (!std::isfinite(unixTime) || std::abs(unixTime) > 1e15) {
    out += "@invalid-date";
    return;
  }
  std::time_t seconds = static_cast<std::time_t>(unixTime);
  std::tm parts{};
  // Fills the caller's struct, so threads do not share a result, and gives UTC, as the "Z" in the
  // format says.
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  out += '@';
  out += buffer;
}

// Declared ahead because arrays and dictionaries call it for their items while it calls them.
void appendValue(std::string& out, const Value& value);

void appendArray(std::string& out, const Value::Array* array) {
  out += '[';
  if (array != nullptr) {
    bool first = true;
    for (const Value& item : *array) {
      if (!first) out += ", ";
      first = false;
      appendValue(out, item);
    }
  }
  out += ']';
}

void appendDictionary(std::string& out, const ValueDictionary* dictionary) {
  out += '{';
  if (dictionary != nullptr) {
    bool first = true;
    for (const auto& [key, item] : *dictionary) {
      if (!first) out += ", ";
      first = false;
      appendQuoted(out, key);
      out += ": ";
      appendValue(out, item);
    }
  }
  out += '}';
}

void appendValue(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      out += "null";
      break;
    case Value::Type::Bool:
      out += value.asBool() ? "true" : "false";
      break;
    case Value::Type::Integer:
      out += std::to_string(value.asInt());
      break;
    case Value::Type::Real:
      appendReal(out, value.asDouble());
      break;
    case Value::Type::String:
      appendQuoted(out, value.asString());
      break;
    case Value::Type::Data:
      appendData(out, value.getData());
      break;
    case Value::Type::Date:
      appendDate(out, value.asDate());
      break;
    case Value::Type::Array:
      appendArray(out, value.getArray());
      break;
    case Value::Type::Dictionary:
      appendDictionary(out, value.getDictionary());
      break;
  }
}

}  // namespace

Date Date::now() {
  return fromTimePoint(std::chrono::system_clock::now());
}

Date Date::fromTimePoint(std::chrono::system_clock::time_point time) {
  auto sinceEpoch = std::chrono::duration<double>(time.time_since_epoch());
  return fromUnixSeconds(sinceEpoch.count());
}

std::chrono::system_clock::time_point Date::toTimePoint() const {
  auto sinceEpoch = std::chrono::duration<double>(unixSeconds());
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

// A linear search, so the cost grows with the number of entries. Do not keep the pointer across an
// insert or erase.
const Value* ValueDictionary::find(std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

Value* ValueDictionary::find(std::string_view key) {
  for (Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// A missing key is added at the end with a null value, while an existing one keeps its place;
// set() relies on both. Use the reference before the next insert, which may move the entries.
Value& ValueDictionary::operator[](std::string_view key) {
  if (Value* existing = find(key)) return *existing;
  entries_.emplace_back(std::string(key), Value());
  return entries_.back().second;
}

void ValueDictionary::set(std::string_view key, Value value) {
  (*this)[key] = std::move(value);
}

bool ValueDictionary::erase(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<std::string> ValueDictionary::keys() const {
  std::vector<std::string> result;
  result.reserve(entries_.size());
  for (const Entry& entry : entries_) result.push_back(entry.first);
  return result;
}

// Order does not matter: {a: 1, b: 2} equals {b: 2, a: 1}. The size check is needed because the
// loop looks only for this side's keys. Each lookup is a linear search, so large dictionaries
// compare slowly.
bool ValueDictionary::operator==(const ValueDictionary& other) const {
  if (size() != other.size()) return false;
  for (const Entry& entry : entries_) {
    const Value* theirs = other.find(entry.first);
    if (theirs == nullptr || !(*theirs == entry.second)) return false;
  }
  return true;
}

// Copies the bytes, so the caller's buffer may go away afterwards; it must hold at least `size` of
// them.
Value Value::data(const void* bytes, std::size_t size) {
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  return Value(Data(begin, begin + size));
}

// Numbers count as true unless zero, and NaN is true as well. Text is not interpreted: the string
// "true" gives the fallback.
bool Value::asBool(bool fallback) const {
  if (const bool* b = std::get_if<bool>(&storage_)) return *b;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&storage_)) return *i != 0;
  if (const double* d = std::get_if<double>(&storage_)) return *d != 0.0;
  return fallback;
}

std::int64_t Value::asInt(std::int64_t fallback) const {
  if (const std::int64_t* i = std::get_if<std::int64_t>(&storage_)) return *i;
  if (const double* d = std::get_if<double>(&storage_)) return saturatingTruncate(*d);
  if (const bool* b = std::get_if<bool>(&storage_)) return *b ? 1 : 0;
  return fallback;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Value::asDouble(double fallback) const {
  if (const double* d = std::get_if<double>(&storage_)) return *d;
  if (const std::int64_t* i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
  if (const bool* b = std::get_if<bool>(&storage_)) return *b ? 1.0 : 0.0;
  return fallback;
}

// Numbers are not turned into text here; toString() does that.
std::string Value::asString(std::string_view fallback) const {
  if (const std::string* s = getString()) return *s;
  return std::string(fallback);
}

Date Value::asDate(Date fallback) const {
  if (const Date* d = std::get_if<Date>(&storage_)) return *d;
  return fallback;
}

const Value* Value::find(std::string_view key) const {
  const Dictionary* dictionary = getDictionary();
  return dictionary ? dictionary->find(key) : nullptr;
}

Value* Value::find(std::string_view key) {
  Dictionary* dictionary = getDictionary();
  return dictionary ? dictionary->find(key) : nullptr;
}

// The null returned for a miss can be indexed again, so value["a"]["b"] on a const value needs no
// check in between.
const Value& Value::operator[](std::string_view key) const {
  const Value* found = find(key);
  return found ? *found : nullValue();
}

// Changes the value even when the caller only means to read: a missing key is added as null, and a
// value that is not a dictionary loses its content. find() looks without changing anything.
Value& Value::operator[](std::string_view key) {
  if (!isDictionary()) storage_ = Dictionary();
  return std::get<Dictionary>(storage_)[key];
}

const Value& Value::operator[](std::size_t index) const {
  const Array* array = getArray();
  if (array == nullptr || index >= array->size()) return nullValue();
  return (*array)[index];
}

// A negative index reads as null; it does not count from the end.
const Value& Value::operator[](int index) const {
  if (index < 0) return nullValue();
  return (*this)[static_cast<std::size_t>(index)];
}

// Counts items of containers only, so a string or data value gives 0, not its length.
std::size_t Value::size() const {
  if (const Array* array = getArray()) return array->size();
  if (const Dictionary* dictionary = getDictionary()) return dictionary->size();
  return 0;
}

// Anything but an array is dropped first, so pushing onto a null gives an array of one item.
void Value::push_back(Value item) {
  if (!isArray()) storage_ = Array();
  std::get<Array>(storage_).push_back(std::move(item));
}

std::string Value::toString() const {
  std::string out;
  appendValue(out, *this);
  return out;
}

std::ostream& operator<<(std::ostream& stream, const Value& value) {
  return stream << value.toString();
}

std::string_view toString(Value::Type type) {
  switch (type) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return "bool";
    case Value::Type::Integer:
      return "integer";
    case Value::Type::Real:
      return "real";
    case Value::Type::String:
      return "string";
    case Value::Type::Data:
      return "data";
    case Value::Type::Date:
      return "date";
    case Value::Type::Array:
      return "array";
    case Value::Type::Dictionary:
      return "dictionary";
  }
  // Reached only by a value outside the cases above, such as one cast from an integer.
  return "unknown";
}

}  // namespace plat
