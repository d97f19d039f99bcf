#pragma once

// plat::Value: the one dynamic value of the program (parameter dictionaries,
// metadata, property lists, JSON). A small tree of null, bool, integer, real,
// string, data, date, array and dictionary; dictionaries keep their keys in
// insertion order. Copies are deep; moves are cheap. Not synchronised: share
// between threads only as const or behind a lock.
//
// Lookups never throw: a missing key or index answers nullptr (find) or a
// shared null Value (const operator[]), and the as...() accessors take the
// answer to give when the type does not fit.

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace plat {

class Value;

// A moment as seconds since 2001-01-01 00:00:00 UTC, the epoch of property
// lists and keyed archives, so that dates survive a round trip bit for bit.
struct Date {
  // Seconds from 1970-01-01 to 2001-01-01.
  static constexpr double kUnixOffset = 978307200.0;

  double secondsSinceReferenceDate = 0.0;

  static Date now();
  static Date fromUnixSeconds(double seconds) { return Date{seconds - kUnixOffset}; }
  static Date fromTimePoint(std::chrono::system_clock::time_point time);
  double unixSeconds() const { return secondsSinceReferenceDate + kUnixOffset; }
  std::chrono::system_clock::time_point toTimePoint() const;

  auto operator<=>(const Date&) const = default;
};

// Keys in insertion order, looked up by name. Setting an existing key replaces
// its value in place, keeping its position. Lookup is a linear scan: these
// dictionaries are small (parameters, metadata, archive records).
class ValueDictionary {
 public:
  using Entry = std::pair<std::string, Value>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  ValueDictionary();
  ValueDictionary(std::initializer_list<Entry> entries);
  ValueDictionary(const ValueDictionary&);
  ValueDictionary(ValueDictionary&&) noexcept;
  ValueDictionary& operator=(const ValueDictionary&);
  ValueDictionary& operator=(ValueDictionary&&) noexcept;
  ~ValueDictionary();

  // Defined after Value: the vector's element must be complete there.
  std::size_t size() const;
  bool empty() const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Inserts a null value at the end when the key is missing.
  Value& operator[](std::string_view key);
  void set(std::string_view key, Value value);
  bool erase(std::string_view key);
  void clear();
  std::vector<std::string> keys() const;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Same keys with equal values; order does not matter.
  bool operator==(const ValueDictionary& other) const;

 private:
  std::vector<Entry> entries_;
};

class Value {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
  using Data = std::vector<std::uint8_t>;
  using Array = std::vector<Value>;
  using Dictionary = ValueDictionary;

  Value() noexcept = default;
  Value(std::nullptr_t) noexcept {}
  Value(bool value) : storage_(value) {}
  // Every integer type except bool; unsigned values above INT64_MAX wrap.
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Value(T value) : storage_(static_cast<std::int64_t>(value)) {}
  Value(double value) : storage_(value) {}
  Value(float value) : storage_(static_cast<double>(value)) {}
  Value(const char* value) : storage_(std::string(value ? value : "")) {}
  Value(std::string value) : storage_(std::move(value)) {}
  Value(std::string_view value) : storage_(std::string(value)) {}
  Value(Data value) : storage_(std::move(value)) {}
  Value(Date value) : storage_(value) {}
  Value(Array value) : storage_(std::move(value)) {}
  Value(Dictionary value) : storage_(std::move(value)) {}

  static Value array(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
  static Value dictionary(std::initializer_list<ValueDictionary::Entry> entries = {}) {
    return Value(Dictionary(entries));
  }
  static Value data(const void* bytes, std::size_t size);

  Type type() const { return static_cast<Type>(storage_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isBool() || isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Numbers convert between each other (bool is 0 or 1, reals truncate toward
  // zero and saturate); anything else answers the fallback.
  bool asBool(bool fallback = false) const;
  std::int64_t asInt(std::int64_t fallback = 0) const;
  double asDouble(double fallback = 0.0) const;
  // Only strings; no number formatting.
  std::string asString(std::string_view fallback = {}) const;
  Date asDate(Date fallback = {}) const;

  // The stored item, or nullptr when the Value holds another type.
  const std::string* getString() const { return std::get_if<std::string>(&storage_); }
  const Data* getData() const { return std::get_if<Data>(&storage_); }
  const Array* getArray() const { return std::get_if<Array>(&storage_); }
  Array* getArray() { return std::get_if<Array>(&storage_); }
  const Dictionary* getDictionary() const { return std::get_if<Dictionary>(&storage_); }
  Dictionary* getDictionary() { return std::get_if<Dictionary>(&storage_); }

  // Dictionary lookup; nullptr when missing or when this is no dictionary.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // A shared null Value when missing.
  const Value& operator[](std::string_view key) const;
  const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  // Turns a null Value into an empty dictionary, then inserts the key if
  // needed. On any other non-dictionary it replaces the contents.
  Value& operator[](std::string_view key);
  Value& operator[](const char* key) { return (*this)[std::string_view(key)]; }
  // Array element; a shared null Value when out of range.
  const Value& operator[](std::size_t index) const;
  // So that v[0] is not taken for a null key; negative indexes answer null.
  const Value& operator[](int index) const;

  // Elements of an array or entries of a dictionary; 0 otherwise.
  std::size_t size() const;
  // Turns a null Value into an empty array, then appends; on any other
  // non-array it replaces the contents.
  void push_back(Value item);

  // Types must match: the integer 1 and the real 1.0 differ, as they do in a
  // property list. Reals compare with ==, so NaN differs from itself.
  bool operator==(const Value& other) const { return storage_ == other.storage_; }

  // Readable, one line: {"name": "Layer 1", "opacity": 0.5, "hidden": false}.
  std::string toString() const;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary>
      storage_;
};

std::ostream& operator<<(std::ostream& stream, const Value& value);
std::string_view toString(Value::Type type);

// Out of line so that the members above could be declared before Value was
// complete.
inline ValueDictionary::ValueDictionary() = default;
inline ValueDictionary::ValueDictionary(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}
inline ValueDictionary::ValueDictionary(const ValueDictionary&) = default;
inline ValueDictionary::ValueDictionary(ValueDictionary&&) noexcept = default;
inline ValueDictionary& ValueDictionary::operator=(const ValueDictionary&) = default;
inline ValueDictionary& ValueDictionary::operator=(ValueDictionary&&) noexcept = default;
inline ValueDictionary::~ValueDictionary() = default;
inline std::size_t ValueDictionary::size() const {
  return entries_.size();
}
inline bool ValueDictionary::empty() const {
  return entries_.empty();
}
inline void ValueDictionary::clear() {
  entries_.clear();
}

}  // namespace plat
