/*
 * Holds the feature parameters and gives access to them by name, with the members generated from
 * the macro table of groups and rows. The constructor and the resets write the table's defaults
 * into the fields. valueForKey and setValueForKey find a parameter in a sorted key list, then
 * convert between its own type and a dictionary Value through the toValue and fromValue overloads.
 * Only the paint brush parameters go to disk: serialize packs them into a property list and
 * deserialize reads them back.
 */
#include "features/oZFeatureSettingsStore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "uikit/KPGradient.h"
#include "uikit/KPGradientPoint.h"

namespace {

using namespace oZFeatureSettingsKinds;
using plat::Value;

constexpr const char* kStoreFileName = "featureSettingsStore";

// --- the helpers the table's defaults are written with

Colour white() {
  return Colour::white();
}
Colour black() {
  return Colour::black();
}
Colour rgbaBytes(uint8_t red, uint8_t green, uint8_t blue) {
  return Colour::fromBytes(red, green, blue);
}
// Read when the reset runs, so a reset follows the scheme then in force.
Colour schemeColorPrimary() {
  return oZSettings::getSettings().getSchemeColorPrimary();
}
Point point(double x, double y) {
  return {x, y};
}
Size size(double width, double height) {
  return {width, height};
}
// Makes a new list on each call, so a reset does not alter a list that someone obtained from the
// getter earlier.
NumberList numbers(std::vector<float> values) {
  return std::make_shared<std::vector<float>>(std::move(values));
}
StringList strings(std::initializer_list<const char*> values) {
  return StringList(values.begin(), values.end());
}
// Gives a braced list of 20 floats a type the levels setter can take as a span. The temporary
// lives until that setter has copied it.
Levels::Values levels(const Levels::Values& values) {
  return values;
}

// Both shadow features start from the same three-stop ramp.
Gradient shadowGradient() {
  // A new gradient for each call, so editing one feature's ramp leaves the other's alone.
  auto gradient = std::make_shared<KPGradient>();
  gradient->addWithPoint(KPGradientPoint::initWithPositionColor(0, Colour::fromBytes(245, 208, 0)));
  gradient->addWithPoint(KPGradientPoint::initWithPositionColor(0.5f, Colour{1, 0, 0, 1}));
  gradient->addWithPoint(KPGradientPoint::initWithPositionColor(1, Colour{0, 0.3, 0, 1}));
  return gradient;
}

// --- values in a parameter dictionary's shape

template <typename T>
struct KindTag {};

template <typename T>
requires std::is_arithmetic_v<T> std::optional<Value> toValue(T value) {
  return Value(value);
}
std::optional<Value> numberArray(std::initializer_list<double> values) {
  Value::Array array;
  for (double value : values) array.emplace_back(value);
  return Value(std::move(array));
}
// The order of the numbers is the format: Point{3, 4} becomes [3, 4], and the matching fromValue
// reads x and y back by position.
std::optional<Value> toValue(const Point& value) {
  return numberArray({value.x, value.y});
}
std::optional<Value> toValue(const Size& value) {
  return numberArray({value.width, value.height});
}
std::optional<Value> toValue(const Colour& value) {
  return numberArray({value.red, value.green, value.blue, value.alpha});
}
std::optional<Value> toValue(const String& value) {
  return Value(value);
}
template <typename Numbers>
Value floatArray(const Numbers& values) {
  Value::Array array;
  for (float value : values) array.emplace_back(value);
  return Value(std::move(array));
}
std::optional<Value> toValue(const NumberList& value) {
  // A null list gives nothing, while an empty list gives an empty array.
  if (!value) return std::nullopt;
  return floatArray(*value);
}
std::optional<Value> toValue(std::span<float, Levels::kCount> value) {
  return floatArray(value);
}
std::optional<Value> toValue(const StringList& value) {
  Value::Array array(value.begin(), value.end());
  return Value(std::move(array));
}
std::optional<Value> toValue(const Placement& value) {
  return oZBlendInfoJSONData(value);
}
// Catches the shared object kinds, such as images and gradients, which have no dictionary form.
// Number lists are shared pointers too, but their own non-template overload is preferred.
template <typename Object>
std::optional<Value> toValue(const std::shared_ptr<Object>&) {
  return std::nullopt;
}

// Numbers of an array of exactly `count` numbers (any count when 0).
std::optional<std::vector<double>> numbersOf(const Value& value, std::size_t count) {
  const Value::Array* array = value.getArray();
  if (!array || (count && array->size() != count)) return std::nullopt;
  std::vector<double> numbers;
  numbers.reserve(array->size());
  for (const Value& item : *array) {
    // A single entry that is not a number rejects the whole array, so no partly read value reaches
    // a field.
    if (!item.isNumber()) return std::nullopt;
    numbers.push_back(item.asDouble());
  }
  return numbers;
}

// Overloads cannot differ by return type alone, so the empty KindTag argument selects the
// conversion for the wanted kind.
template <typename T>
requires std::is_arithmetic_v<T> std::optional<T> fromValue(const Value& value, KindTag<T>) {
  if (!value.isNumber()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    return value.asBool();
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(value.asInt());
  } else {
    return static_cast<T>(value.asDouble());
  }
}
std::optional<Point> fromValue(const Value& value, KindTag<Point>) {
  auto n = numbersOf(value, 2);
  if (!n) return std::nullopt;
  return Point{(*n)[0], (*n)[1]};
}
std::optional<Size> fromValue(const Value& value, KindTag<Size>) {
  auto n = numbersOf(value, 2);
  if (!n) return std::nullopt;
  return Size{(*n)[0], (*n)[1]};
}
std::optional<Colour> fromValue(const Value& value, KindTag<Colour>) {
  auto n = numbersOf(value, 4);
  if (!n) return std::nullopt;
  return Colour{(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}
std::optional<String> fromValue(const Value& value, KindTag<String>) {
  if (!value.isString()) return std::nullopt;
  return value.asString();
}
std::optional<NumberList> fromValue(const Value& value, KindTag<NumberList>) {
  // A count of 0 accepts any length, including an empty array.
  auto n = numbersOf(value, 0);
  if (!n) return std::nullopt;
  return std::make_shared<std::vector<float>>(n->begin(), n->end());
}
// Returns a plain array rather than the Levels kind, because the field copies the numbers into its
// permanent block. With 19 or 21 numbers the result is nothing and the block keeps its content.
std::optional<Levels::Values> fromValue(const Value& value, KindTag<Levels>) {
  auto n = numbersOf(value, Levels::kCount);
  if (!n) return std::nullopt;
  Levels::Values values{};
  std::copy(n->begin(), n->end(), values.begin());
  return values;
}
std::optional<StringList> fromValue(const Value& value, KindTag<StringList>) {
  const Value::Array* array = value.getArray();
  if (!array) return std::nullopt;
  StringList strings;
  for (const Value& item : *array) {
    if (!item.isString()) return std::nullopt;
    strings.push_back(item.asString());
  }
  return strings;
}
std::optional<Placement> fromValue(const Value& value, KindTag<Placement>) {
  return oZBlendInfoFromJSONData(value);
}

// Tells which kinds can be set from a Value. Shared pointers are excluded, then number lists are
// let in again because they are shared pointers with an array form. A new kind that is let in
// needs a fromValue overload, or assign does not compile.
template <typename Kind>
constexpr bool kTravelsByName = true;
template <typename Object>
constexpr bool kTravelsByName<std::shared_ptr<Object>> = false;
template <>
constexpr bool kTravelsByName<NumberList> = true;

template <typename Kind>
bool assign(oZFeatureSettingsField<Kind>& field, const Value& value, std::string_view key) {
  // The other branch is discarded at compile time for object kinds, which have no fromValue to
  // call.
  if constexpr (!kTravelsByName<Kind>) {
    plat::logError("Feature settings: {} is an object and is set only through its setter", key);
    return false;
  } else {
    auto parsed = fromValue(value, KindTag<Kind>{});
    // Parsing finishes before the field is touched, so a refused value leaves the old one in
    // place.
    if (!parsed) {
      plat::logError("Feature settings: {} cannot take the value {}", key, value.toString());
      return false;
    }
    field.set(std::move(*parsed));
    return true;
  }
}

// A missing entry counts as 0, not as the parameter's default: a dictionary without
// "paintBrushColorAlpha" gives a fully transparent brush colour.
float numberEntry(const plat::Value::Dictionary& dictionary, std::string_view key) {
  const Value* entry = dictionary.find(key);
  return entry ? static_cast<float>(entry->asDouble()) : 0.0f;
}

}  // namespace

// Runs the reset of each group the table passes to its first macro. Groups passed to the second
// expand to nothing here, so their fields stay as constructed until their own reset is called.
oZFeatureSettingsStore::oZFeatureSettingsStore() {
#define OZ_FEATURE_SETTINGS_INIT(Group) reset##Group();
#define OZ_FEATURE_SETTINGS_SKIP(Group)
  OZ_FEATURE_SETTINGS_GROUPS(OZ_FEATURE_SETTINGS_INIT, OZ_FEATURE_SETTINGS_SKIP)
#undef OZ_FEATURE_SETTINGS_INIT
#undef OZ_FEATURE_SETTINGS_SKIP
}

// Variadic because the preprocessor splits at commas inside braces: a default such as Colour{1, 0,
// 0, 1} arrives as four arguments and is joined again by __VA_ARGS__.
#define OZ_FEATURE_SETTINGS_RESET_ROW(Group, name, Name, Kind, ...) name##_.set(__VA_ARGS__);
// Rows of this sort expand to nothing, so a group's reset leaves those parameters as they are.
#define OZ_FEATURE_SETTINGS_KEEP_ROW(Group, name, Name, Kind, ...)
#define OZ_FEATURE_SETTINGS_RESET(Group)                                                           \
  void oZFeatureSettingsStore::reset##Group() {                                                    \
    OZ_FEATURE_SETTINGS_GROUP_##Group(OZ_FEATURE_SETTINGS_RESET_ROW, OZ_FEATURE_SETTINGS_KEEP_ROW) \
  }
// The same macro is passed twice so that every group gets a reset function, including those the
// constructor skips.
OZ_FEATURE_SETTINGS_GROUPS(OZ_FEATURE_SETTINGS_RESET, OZ_FEATURE_SETTINGS_RESET)
#undef OZ_FEATURE_SETTINGS_RESET
#undef OZ_FEATURE_SETTINGS_RESET_ROW
#undef OZ_FEATURE_SETTINGS_KEEP_ROW

struct oZFeatureSettingsStore::KeyEntry {
  // Points at the string literal made from the row's name, which lives as long as the program.
  std::string_view key;
  std::optional<Value> (*get)(const oZFeatureSettingsStore&);
  bool (*set)(oZFeatureSettingsStore&, const Value&);
};

const oZFeatureSettingsStore::KeyEntry* oZFeatureSettingsStore::entryForKey(std::string_view key) {
  // Built once, on the first lookup, and only read afterwards, so the returned entry pointers stay
  // valid.
  static const std::vector<KeyEntry> entries = [] {
    std::vector<KeyEntry> list{
#define OZ_FEATURE_SETTINGS_KEY(Group, name, Name, Kind, ...)                                       \
  KeyEntry{#name, [](const oZFeatureSettingsStore& store) { return toValue(store.name##_.get()); }, \
           [](oZFeatureSettingsStore& store, const Value& value) {                                  \
             return assign(store.name##_, value, #name);                                            \
           }},
        OZ_FEATURE_SETTINGS_PARAMS(OZ_FEATURE_SETTINGS_KEY, OZ_FEATURE_SETTINGS_KEY)
#undef OZ_FEATURE_SETTINGS_KEY
    };
    // The binary search below needs the keys in order, and the table lists them by group.
    std::sort(list.begin(), list.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.key < b.key; });
    return list;
  }();
  const auto found =
      std::lower_bound(entries.begin(), entries.end(), key,
                       [](const KeyEntry& entry, std::string_view k) { return entry.key < k; });
  // lower_bound stops at the first key that is not less than the wanted one. Among "a" and "c", a
  // search for "b" lands on "c", so the key must be compared again.
  if (found == entries.end() || found->key != key) {
    plat::logError("Feature settings: no parameter is named \"{}\"", key);
    return nullptr;
  }
  return &*found;
}

std::optional<Value> oZFeatureSettingsStore::valueForKey(std::string_view key) const {
  const KeyEntry* entry = entryForKey(key);
  if (!entry) return std::nullopt;
  std::optional<Value> value = entry->get(*this);
  if (!value) plat::logError("Feature settings: {} holds an object, read only through its getter", key);
  return value;
}

// Returns false for an unknown name or an unsuitable value. Both cases are logged further down, so
// a caller need not log again.
bool oZFeatureSettingsStore::setValueForKey(const Value& value, std::string_view key) {
  const KeyEntry* entry = entryForKey(key);
  return entry && entry->set(*this, value);
}

void oZFeatureSettingsStore::packPaintBrushParams(plat::Value::Dictionary& dictionary) const {
  dictionary.set("paintBrushSize", paintBrushSize());
  dictionary.set("paintBrushPressure", paintBrushPressure());
  dictionary.set("paintBrushTailLength", paintBrushTailLength());
  dictionary.set("paintBrushScatter", paintBrushScatter());
  dictionary.set("paintBrushAngleJitter", paintBrushAngleJitter());
  dictionary.set("paintBrushSizeJitter", paintBrushSizeJitter());
  // Reads the colour once, so that its four parts belong to the same colour even if another thread
  // replaces it meanwhile.
  const Colour colour = paintBrushColor();
  dictionary.set("paintBrushColorRed", static_cast<float>(colour.red));
  dictionary.set("paintBrushColorGreen", static_cast<float>(colour.green));
  dictionary.set("paintBrushColorBlue", static_cast<float>(colour.blue));
  dictionary.set("paintBrushColorAlpha", static_cast<float>(colour.alpha));
}

// Reads the same ten keys that packPaintBrushParams writes. A parameter added to one must be added
// to the other, or it comes back as 0.
void oZFeatureSettingsStore::unpackPaintBrushParams(const plat::Value::Dictionary& dictionary) {
  setPaintBrushSize(numberEntry(dictionary, "paintBrushSize"));
  setPaintBrushPressure(numberEntry(dictionary, "paintBrushPressure"));
  setPaintBrushTailLength(numberEntry(dictionary, "paintBrushTailLength"));
  setPaintBrushScatter(numberEntry(dictionary, "paintBrushScatter"));
  setPaintBrushAngleJitter(numberEntry(dictionary, "paintBrushAngleJitter"));
  setPaintBrushSizeJitter(numberEntry(dictionary, "paintBrushSizeJitter"));
  setPaintBrushColor(Colour{
      numberEntry(dictionary, "paintBrushColorRed"), numberEntry(dictionary, "paintBrushColorGreen"),
      numberEntry(dictionary, "paintBrushColorBlue"), numberEntry(dictionary, "paintBrushColorAlpha")});
}

void oZFeatureSettingsStore::serialize() const {
  const std::filesystem::path path = oZCommon::getLibraryPathForFileForSession(kStoreFileName, false);
  Value::Dictionary dictionary;
  packPaintBrushParams(dictionary);
  if (!plat::PropertyList::write(Value(std::move(dictionary)), path)) {
    plat::logWarning("Feature settings: could not write {}; the previous file stays", path.string());
  }
}

void oZFeatureSettingsStore::deserialize() {
  const std::filesystem::path path = oZCommon::getLibraryPathForFileForSession(kStoreFileName, false);
  // With an error code exists() does not throw, and a failed check is treated like an absent file:
  // the current values stay.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  const std::optional<Value> stored = plat::PropertyList::read(path);
  if (!stored || !stored->isDictionary()) {
    plat::logWarning("Feature settings: {} holds no dictionary; nothing read", path.string());
    return;
  }
  // The isDictionary check above is what allows this dereference.
  unpackPaintBrushParams(*stored->getDictionary());
}
