/*
 * Turns a keyed archive back into values, items and objects. Loading parses the property list and
 * checks its version and layout; after that, a key is looked up in the innermost open object, or
 * in "$top" when none is open, and its UID is followed into "$objects". For an object, the
 * registered decoder of its class is called with this same unarchiver, so its decode... calls read
 * that object's own keys and may recurse. The first error is kept and makes later key lookups find
 * nothing, so callers check failed() to tell a missing key from a broken archive.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PlistNode.h"
#include "platform/foundation/PropertyList.h"

#include <exception>

namespace plat {

namespace {

// The mutable and immutable class names are treated alike, since both decode to the same kind of
// result.
bool isArrayClass(std::string_view name) {
  return name == ArchiveClass::kArray || name == ArchiveClass::kMutableArray;
}
bool isDictionaryClass(std::string_view name) {
  return name == ArchiveClass::kDictionary || name == ArchiveClass::kMutableDictionary;
}

// A UID node, or its XML spelling {"CF$UID": n} (XML archives carry no UID
// type).
std::optional<std::uint64_t> uidOf(plist_t node) {
  if (node == nullptr) return std::nullopt;
  std::uint64_t uid = 0;
  if (plist_get_node_type(node) == PLIST_UID) {
    plist_get_uid_val(node, &uid);
    return uid;
  }
  // The size test keeps a larger dictionary that merely has a "CF$UID" key from being taken for a
  // reference.
  if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1) return std::nullopt;
  plist_t number = plist_dict_get_item(node, "CF$UID");
  if (number == nullptr || plist_get_node_type(number) != PLIST_UINT) return std::nullopt;
  plist_get_uint_val(number, &uid);
  return uid;
}

// The node kinds that may stand inline under a key as a plain value. Collections, dates and UIDs
// are excluded.
bool isScalar(plist_t node) {
  if (node == nullptr) return false;
  plist_type type = plist_get_node_type(node);
  return type == PLIST_UINT || type == PLIST_REAL || type == PLIST_BOOLEAN || type == PLIST_STRING ||
         type == PLIST_DATA;
}

}  // namespace

// State of one decoding run. The UID paths share the error, the set of UIDs in progress and the
// stack of open objects, so nesting and cycles are noticed across nested decoder calls.
struct KeyedUnarchiver::Impl {
  Options options;
  // Owns the whole parsed tree. The pointers in objects, top and open are borrowed from it and are
  // valid only while it lives.
  PlistNode root;
  plist_t objects = nullptr;
  plist_t top = nullptr;
  // Object dictionaries whose decoders are running, innermost last. Its size is also the depth at
  // which values and items below them start counting.
  std::vector<plist_t> open;
  // Finished objects by UID, so a second reference yields the same shared_ptr and sharing survives
  // decoding.
  std::map<std::uint64_t, std::shared_ptr<Archivable>> decodedObjects;
  // UIDs on the current path from the root, not those seen so far: each is removed when its
  // decoding ends, so siblings may share a collection without it looking like a cycle.
  std::set<std::uint64_t> inProgress;
  // Counts visits, not distinct objects, because plain values are decoded again for each
  // reference. Ten arrays, each holding the next one twice, take 1 + 2 + 4 + ... + 512 = 1023
  // visits.
  std::size_t decodedValues = 0;
  // Empty means no failure, so a message passed to fail() must not be empty.
  std::string error;

  // Keeps the first message, as later failures are often just consequences of it.
  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }

  void load(std::span<const std::uint8_t> archive) {
    if (archive.empty() || archive.size() > PropertyList::kMaxFileBytes)
      return fail("empty or oversized archive");
    plist_t raw = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(archive.data()), static_cast<uint32_t>(archive.size()),
                      &raw);
    root.reset(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return fail("not a keyed archive");
    plist_t version = plist_dict_get_item(root.get(), keyedarchive::kVersionKey);
    // Stays 0 when the version is absent or not an unsigned integer, so those cases fail the
    // version check below as well.
    std::uint64_t number = 0;
    if (version != nullptr && plist_get_node_type(version) == PLIST_UINT)
      plist_get_uint_val(version, &number);
    if (number != keyedarchive::kVersion) return fail("unknown keyed-archive version");
    objects = plist_dict_get_item(root.get(), keyedarchive::kObjectsKey);
    top = plist_dict_get_item(root.get(), keyedarchive::kTopKey);
    if (objects == nullptr || plist_get_node_type(objects) != PLIST_ARRAY ||
        plist_array_get_size(objects) == 0 || top == nullptr || plist_get_node_type(top) != PLIST_DICT) {
      // Both are cleared together, so after a failed load neither a key nor a UID can be looked
      // up.
      objects = top = nullptr;
      return fail("malformed keyed archive");
    }
  }

  plist_t current() const { return open.empty() ? top : open.back(); }

  // Returns nullptr once an error is set, which lets a running decoder finish on fallbacks. The
  // key is copied because the C call needs a terminated string and a string_view need not be one.
  plist_t entry(std::string_view key) const {
    plist_t object = current();
    if (object == nullptr || !error.empty()) return nullptr;
    return plist_dict_get_item(object, std::string(key).c_str());
  }

  plist_t objectAt(std::uint64_t uid) const {
    // The range is checked on the full 64 bits before narrowing: 4294967296 cast to uint32_t would
    // become 0 and name the first object.
    if (objects == nullptr || uid >= plist_array_get_size(objects)) return nullptr;
    return plist_array_get_item(objects, static_cast<uint32_t>(uid));
  }

  // The stored item of a key: inline, or the object its UID names.
  plist_t resolved(std::string_view key) const {
    // Follows one reference only. If the object found is itself a UID, it is returned as it is and
    // scalar() then rejects it.
    plist_t node = entry(key);
    if (auto uid = uidOf(node)) return objectAt(*uid);
    return node;
  }

  // Serves the typed decode... calls. A missing key or an unsuitable kind gives nullopt without
  // failing the archive, so those callers can use their fallback.
  std::optional<Value> scalar(std::string_view key) const {
    plist_t node = resolved(key);
    if (!isScalar(node)) return std::nullopt;
    std::string ignored;
    return valueFromPlistNode(node, ignored);
  }

  // The (mapped) class name of an object dictionary; empty after a failure.
  std::string classNameOf(plist_t object) {
    if (object == nullptr || plist_get_node_type(object) != PLIST_DICT) {
      fail("a reference to something that is not an object");
      return {};
    }
    // The name is reached in two steps: "$class" holds the UID of a class record, and the record
    // holds "$classname". Each step may be missing or of the wrong kind, and ends in the one error
    // below.
    auto classUid = uidOf(plist_dict_get_item(object, keyedarchive::kClass));
    plist_t record = classUid ? objectAt(*classUid) : nullptr;
    plist_t name = record && plist_get_node_type(record) == PLIST_DICT
                       ? plist_dict_get_item(record, keyedarchive::kClassName)
                       : nullptr;
    if (name == nullptr || plist_get_node_type(name) != PLIST_STRING) {
      fail("an object without a valid class record");
      return {};
    }
    std::string className = plistStringValue(name);
    // Renaming comes before the permission check and the decoder lookup, so allowedClasses and the
    // registry must use the mapped name, not the archived one.
    if (auto it = options.classNameMap.find(className); it != options.classNameMap.end()) return it->second;
    return className;
  }

  // Allowing the immutable collection also admits its mutable form, but not the reverse: with only
  // kMutableArray allowed, kArray is refused.
  bool isAllowed(std::string_view name) const {
    const auto& allowed = options.allowedClasses;
    if (allowed.count(name)) return true;
    if (name == ArchiveClass::kMutableArray) return allowed.count(ArchiveClass::kArray) > 0;
    if (name == ArchiveClass::kMutableDictionary) return allowed.count(ArchiveClass::kDictionary) > 0;
    return false;
  }

  // The checking form of isAllowed(): a refusal fails the whole archive, not just the one value.
  bool admit(std::string_view name) {
    if (isAllowed(name)) return true;
    fail("class " + std::string(name) + " is not allowed");
    return false;
  }

  // UIDs of an array under `key` of an object dictionary.
  std::optional<std::vector<std::uint64_t>> uidList(plist_t object, const char* key) {
    plist_t list = plist_dict_get_item(object, key);
    if (list == nullptr || plist_get_node_type(list) != PLIST_ARRAY) {
      fail(std::string("a collection without ") + key);
      return std::nullopt;
    }
    std::vector<std::uint64_t> uids;
    uint32_t count = plist_array_get_size(list);
    uids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      auto uid = uidOf(plist_array_get_item(list, i));
      // Each UID is resolved here once, so callers may use objectAt() on the returned list without
      // a null check. An inline element fails the archive.
      if (!uid || objectAt(*uid) == nullptr) {
        fail("a collection element that is no valid reference");
        return std::nullopt;
      }
      uids.push_back(*uid);
    }
    return uids;
  }

  // Decodes one plain value and whatever it contains. The depth starts at the number of open
  // objects, so with three open, the outermost value has depth 3 and its elements depth 4.
  std::optional<Value> valueAt(std::uint64_t uid, int depth) {
    // UID 0 is "$null" and becomes an empty Value, before the limits and the class check apply.
    if (uid == 0) return Value();
    plist_t node = objectAt(uid);
    if (node == nullptr) return failValue("a reference out of range");
    if (depth > keyedarchive::kMaxDepth) return failValue("values nested too deeply");
    // Incremented before the test: a limit of 1000 lets the 1000th value through and stops at the
    // 1001st. The counter runs on across decode calls of the same unarchiver.
    if (++decodedValues > options.maxDecodedValues) return failValue("the archive expands too far");
    switch (plist_get_node_type(node)) {
      case PLIST_STRING:
        return admit(ArchiveClass::kString) ? std::optional(Value(plistStringValue(node))) : std::nullopt;
      case PLIST_DATA:
        return admit(ArchiveClass::kData) ? std::optional(Value(plistDataValue(node).value_or(Value::Data{})))
                                          : std::nullopt;
      case PLIST_UINT:
      case PLIST_REAL:
      case PLIST_BOOLEAN: {
        // Booleans need the same permission as numbers, as there is no separate class for them
        // here.
        if (!admit(ArchiveClass::kNumber)) return std::nullopt;
        std::string ignored;
        return valueFromPlistNode(node, ignored);
      }
      case PLIST_DICT:
        return collectionAt(uid, node, depth);
      default:
        return failValue("an object of an unknown kind");
    }
  }

  std::optional<Value> failValue(std::string message) {
    fail(std::move(message));
    return std::nullopt;
  }

  std::optional<Value> collectionAt(std::uint64_t uid, plist_t node, int depth) {
    std::string name = classNameOf(node);
    if (name.empty() || !admit(name)) return std::nullopt;
    // Dates are settled before the cycle bookkeeping because they hold no references to follow.
    if (name == ArchiveClass::kDate) {
      plist_t time = plist_dict_get_item(node, keyedarchive::kTime);
      if (time == nullptr || plist_get_node_type(time) != PLIST_REAL)
        return failValue("a date without a time");
      double seconds = 0;
      plist_get_real_val(time, &seconds);
      return Value(Date{seconds});
    }
    if (!isArrayClass(name) && !isDictionaryClass(name))
      return failValue("class " + name + " is not a plain value");
    // insert() reports false when this UID is already being decoded further up, meaning the
    // collection contains itself.
    if (!inProgress.insert(uid).second) return failValue("a reference cycle");
    auto value = isArrayClass(name) ? arrayValue(node, depth) : dictionaryValue(node, depth);
    // Must run on failure too, which is why the result is held in a variable and not returned
    // directly from the calls above.
    inProgress.erase(uid);
    return value;
  }

  std::optional<Value> arrayValue(plist_t node, int depth) {
    auto uids = uidList(node, keyedarchive::kObjects);
    if (!uids) return std::nullopt;
    Value::Array array;
    array.reserve(uids->size());
    for (std::uint64_t item : *uids) {
      auto value = valueAt(item, depth + 1);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return Value(std::move(array));
  }

  // Keys and values are two parallel lists paired by index: the third key belongs to the third
  // value. Lists of different lengths fail the archive.
  std::optional<Value> dictionaryValue(plist_t node, int depth) {
    auto keys = uidList(node, keyedarchive::kKeys);
    auto values = keys ? uidList(node, keyedarchive::kObjects) : std::nullopt;
    if (!values) return std::nullopt;
    if (keys->size() != values->size()) return failValue("a dictionary with unpaired keys");
    ValueDictionary dictionary;
    for (std::size_t i = 0; i < keys->size(); ++i) {
      plist_t key = objectAt((*keys)[i]);
      // The key node cannot be null, since uidList() has already resolved its UID.
      if (plist_get_node_type(key) != PLIST_STRING) return failValue("a dictionary key that is not a string");
      auto value = valueAt((*values)[i], depth + 1);
      if (!value) return std::nullopt;
      dictionary.set(plistStringValue(key), std::move(*value));
    }
    return Value(std::move(dictionary));
  }

  // Like valueAt(), but collections may also hold archived objects. Null, scalars and dates are
  // passed to valueAt(), which does the counting and permission checks for them; only collections
  // are counted here, so nothing is counted twice.
  std::optional<ArchiveItem> itemAt(KeyedUnarchiver& self, std::uint64_t uid, int depth) {
    plist_t node = objectAt(uid);
    if (uid == 0 || node == nullptr || plist_get_node_type(node) != PLIST_DICT) {
      auto value = valueAt(uid, depth);
      if (!value) return std::nullopt;
      return ArchiveItem(std::move(*value));
    }
    if (depth > keyedarchive::kMaxDepth) return failItem("items nested too deeply");
    std::string name = classNameOf(node);
    if (name.empty()) return std::nullopt;
    bool isArray = isArrayClass(name);
    if (!isArray && !isDictionaryClass(name)) {
      if (name == ArchiveClass::kDate) {
        auto value = valueAt(uid, depth);
        if (!value) return std::nullopt;
        return ArchiveItem(std::move(*value));
      }
      // Any class that is neither a collection nor a date is taken for an archived object and goes
      // to its registered decoder.
      auto object = objectAtUid(self, uid);
      // UID 0 was handled at the top, so a null object here can only mean a failure.
      if (!object) return std::nullopt;
      return ArchiveItem(std::move(object));
    }
    if (!admit(name)) return std::nullopt;
    if (++decodedValues > options.maxDecodedValues) return failItem("the archive expands too far");
    // Uses the same set as objectAtUid(), so a cycle running through both a collection and an
    // object is caught.
    if (!inProgress.insert(uid).second) return failItem("a reference cycle");
    auto item = isArray ? arrayItem(self, node, depth) : dictionaryItem(self, node, depth);
    inProgress.erase(uid);
    return item;
  }

  std::optional<ArchiveItem> failItem(std::string message) {
    fail(std::move(message));
    return std::nullopt;
  }

  std::optional<ArchiveItem> arrayItem(KeyedUnarchiver& self, plist_t node, int depth) {
    auto uids = uidList(node, keyedarchive::kObjects);
    if (!uids) return std::nullopt;
    ArchiveItem::Array items;
    items.reserve(uids->size());
    for (std::uint64_t member : *uids) {
      auto item = itemAt(self, member, depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
    return ArchiveItem(std::move(items));
  }

  std::optional<ArchiveItem> dictionaryItem(KeyedUnarchiver& self, plist_t node, int depth) {
    auto keys = uidList(node, keyedarchive::kKeys);
    auto members = keys ? uidList(node, keyedarchive::kObjects) : std::nullopt;
    if (!members) return std::nullopt;
    if (keys->size() != members->size()) return failItem("a dictionary with unpaired keys");
    ArchiveItem::Dictionary dictionary;
    for (std::size_t i = 0; i < keys->size(); ++i) {
      plist_t key = objectAt((*keys)[i]);
      if (plist_get_node_type(key) != PLIST_STRING) return failItem("a dictionary key that is not a string");
      auto item = itemAt(self, (*members)[i], depth + 1);
      if (!item) return std::nullopt;
      // Keys and items are appended together, and only once the item has decoded, so both lists
      // keep equal length and archive order. A repeated key stays as two entries.
      dictionary.keys.push_back(plistStringValue(key));
      dictionary.items.push_back(std::move(*item));
    }
    return ArchiveItem(std::move(dictionary));
  }

  // Returns nullptr both for "$null" and for a failure; only the error tells them apart.
  std::shared_ptr<Archivable> objectAtUid(KeyedUnarchiver& self, std::uint64_t uid) {
    if (uid == 0 || !error.empty()) return nullptr;
    if (auto it = decodedObjects.find(uid); it != decodedObjects.end()) return it->second;
    // An object can be shared only after its decoder returns, so a reference back to one still
    // being decoded has no pointer to offer and fails.
    if (inProgress.count(uid)) return failObject("a reference cycle");
    // Each open object means one more nested decoder call, so this limit also bounds the
    // recursion.
    if (open.size() >= static_cast<std::size_t>(keyedarchive::kMaxDepth))
      return failObject("objects nested too deeply");
    plist_t node = objectAt(uid);
    if (node == nullptr) return failObject("a reference out of range");
    std::string name = classNameOf(node);
    if (name.empty() || !admit(name)) return nullptr;
    ArchiveClassRegistry::DecodeFunction decode = ArchiveClassRegistry::decoderFor(name);
    if (!decode) return failObject("class " + name + " has no decoder");
    inProgress.insert(uid);
    // From here until the pop, the decode... calls made by the decoder read this object's keys.
    open.push_back(node);
    std::shared_ptr<Archivable> object;
    try {
      object = decode(self);
    } catch (const std::exception& exception) {
      fail("decoding " + name + " threw: " + exception.what());
    }
    open.pop_back();
    inProgress.erase(uid);
    // Checked even when the decoder returned an object, because after an error it may have been
    // filled from fallbacks.
    if (!error.empty()) return nullptr;
    if (!object) return failObject("class " + name + " could not be decoded");
    // Stored only after success, so the cache holds no half-decoded object.
    decodedObjects.emplace(uid, object);
    return object;
  }

  std::shared_ptr<Archivable> failObject(std::string message) {
    fail(std::move(message));
    return nullptr;
  }
};

// Does not report a bad archive by throwing a decoding error: load() records it, and the caller
// sees it through failed().
KeyedUnarchiver::KeyedUnarchiver(std::span<const std::uint8_t> archive, Options options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->load(archive);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

// True for a key stored as "$null" too, and false for any key after a failure.
bool KeyedUnarchiver::containsKey(std::string_view key) const {
  return impl_->entry(key) != nullptr;
}

// The fallback covers a missing key, a value that is not a number and an archive that has already
// failed. None of these sets an error.
std::int64_t KeyedUnarchiver::decodeInt(std::string_view key, std::int64_t fallback) const {
  auto value = impl_->scalar(key);
  return value && value->isNumber() ? value->asInt(fallback) : fallback;
}

double KeyedUnarchiver::decodeDouble(std::string_view key, double fallback) const {
  auto value = impl_->scalar(key);
  return value && value->isNumber() ? value->asDouble(fallback) : fallback;
}

bool KeyedUnarchiver::decodeBool(std::string_view key, bool fallback) const {
  auto value = impl_->scalar(key);
  return value && value->isNumber() ? value->asBool(fallback) : fallback;
}

std::string KeyedUnarchiver::decodeString(std::string_view key, std::string_view fallback) const {
  auto value = impl_->scalar(key);
  return value ? value->asString(fallback) : std::string(fallback);
}

std::optional<Value::Data> KeyedUnarchiver::decodeData(std::string_view key) const {
  auto value = impl_->scalar(key);
  if (!value || !value->isData() || value->getData() == nullptr) return std::nullopt;
  // The pointer refers into the local value, so the bytes are copied out before it goes away.
  return *value->getData();
}

// A missing key gives nullopt without an error, while an inline collection fails the archive:
// collections are accepted only by reference.
std::optional<Value> KeyedUnarchiver::decodeValue(std::string_view key) {
  plist_t node = impl_->entry(key);
  if (node == nullptr) return std::nullopt;
  auto uid = uidOf(node);
  if (!uid) {
    if (isScalar(node)) return impl_->scalar(key);
    impl_->fail("key " + std::string(key) + " holds no value");
    return std::nullopt;
  }
  auto value = impl_->valueAt(*uid, static_cast<int>(impl_->open.size()));
  if (!impl_->error.empty()) return std::nullopt;
  return value;
}

// A missing key and "$null" both give nullptr without an error. An inline value fails the archive,
// unlike in the typed scalar calls.
std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(std::string_view key) {
  plist_t node = impl_->entry(key);
  if (node == nullptr) return nullptr;
  auto uid = uidOf(node);
  if (!uid) return impl_->failObject("key " + std::string(key) + " holds no object reference");
  return impl_->objectAtUid(*this, *uid);
}

std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::decodeObjectArray(
    std::string_view key) {
  auto uid = uidOf(impl_->entry(key));
  // A missing key and an inline value are treated alike here: nullopt, with no error set.
  if (!uid) return std::nullopt;
  plist_t node = impl_->objectAt(*uid);
  std::string name = impl_->classNameOf(node);
  if (name.empty() || !impl_->admit(name)) return std::nullopt;
  if (!isArrayClass(name)) {
    impl_->fail("key " + std::string(key) + " holds no array");
    return std::nullopt;
  }
  auto uids = impl_->uidList(node, keyedarchive::kObjects);
  if (!uids) return std::nullopt;
  std::vector<std::shared_ptr<Archivable>> result;
  result.reserve(uids->size());
  for (std::uint64_t item : *uids) {
    result.push_back(impl_->objectAtUid(*this, item));
    // Tests the error and not the pointer, since a "$null" element is a legitimate nullptr that
    // keeps its place in the result.
    if (failed()) return std::nullopt;
  }
  return result;
}

std::optional<ArchiveItem> KeyedUnarchiver::decodeItem(std::string_view key) {
  plist_t node = impl_->entry(key);
  if (node == nullptr) return std::nullopt;
  auto uid = uidOf(node);
  if (!uid) {
    // An inline entry can only be a scalar; decodeValue() handles it and sets the error for
    // anything else.
    auto value = decodeValue(key);
    if (!value) return std::nullopt;
    return ArchiveItem(std::move(*value));
  }
  auto item = impl_->itemAt(*this, *uid, static_cast<int>(impl_->open.size()));
  if (!impl_->error.empty()) return std::nullopt;
  return item;
}

// Lets a decoder reject its own data. objectAtUid() then drops the object it returns, and the
// enclosing objects fail in turn.
void KeyedUnarchiver::failWithError(std::string message) {
  impl_->fail(std::move(message));
}

bool KeyedUnarchiver::failed() const {
  return !impl_->error.empty();
}

const std::string& KeyedUnarchiver::error() const {
  return impl_->error;
}

// A null result without a log line means the root key was missing or held "$null"; a failure is
// logged first.
std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveObject(std::span<const std::uint8_t> archive,
                                                             const Options& options) {
  KeyedUnarchiver unarchiver(archive, options);
  auto object = unarchiver.decodeObject(kRootKey);
  if (unarchiver.failed()) {
    logWarning("Cannot unarchive: {}", unarchiver.error());
    return nullptr;
  }
  return object;
}

// nullopt without a log line means that the root key was missing.
std::optional<Value> KeyedUnarchiver::unarchiveValue(std::span<const std::uint8_t> archive,
                                                     const Options& options) {
  KeyedUnarchiver unarchiver(archive, options);
  auto value = unarchiver.decodeValue(kRootKey);
  if (unarchiver.failed()) {
    logWarning("Cannot unarchive: {}", unarchiver.error());
    return std::nullopt;
  }
  return value;
}

std::optional<ArchiveItem> KeyedUnarchiver::unarchiveItem(std::span<const std::uint8_t> archive,
                                                          const Options& options) {
  KeyedUnarchiver unarchiver(archive, options);
  auto item = unarchiver.decodeItem(kRootKey);
  if (unarchiver.failed()) {
    logWarning("Cannot unarchive: {}", unarchiver.error());
    return std::nullopt;
  }
  return item;
}

// Yields the complete array or nothing: one element that fails discards those already decoded.
std::optional<std::vector<std::shared_ptr<Archivable>>> KeyedUnarchiver::unarchiveObjectArray(
    std::span<const std::uint8_t> archive, const Options& options) {
  KeyedUnarchiver unarchiver(archive, options);
  auto objects = unarchiver.decodeObjectArray(kRootKey);
  if (unarchiver.failed()) {
    logWarning("Cannot unarchive: {}", unarchiver.error());
    return std::nullopt;
  }
  return objects;
}

}  // namespace plat
