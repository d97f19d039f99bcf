/*
 * Builds a keyed archive from two property-list trees: a flat list of objects, and a top
 * dictionary whose entries can point into that list by index, the UID. Encode calls write into the
 * dictionary of the object being encoded, or into the top one; encoding an object runs its
 * encodeWithCoder, which calls back into the same archiver. An error does not stop the work: the
 * first is kept, and finish, good for one call, then refuses. The static helpers run the whole
 * sequence for one root.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/KeyedArchiveFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PlistNode.h"

#include <cmath>
#include <set>

namespace plat {

// Holds the trees and the tables that give strings, classes and objects one UID each. A node
// passed to a tree belongs to it afterwards; a pointer got back from a tree is borrowed.
struct KeyedArchiver::Impl {
  PlistNode objects{plist_new_array()};
  PlistNode top{plist_new_dict()};
  // Dictionaries of the objects being encoded, innermost last; empty: $top.
  std::vector<plist_t> open;
  // Keyed by address, so an object must stay alive until the archive is done: another one made at
  // a freed address would be taken for it.
  std::map<const Archivable*, std::uint64_t> objectUids;
  std::set<const Archivable*> inProgress;
  std::map<std::string, std::uint64_t, std::less<>> stringUids;
  std::map<std::string, std::uint64_t, std::less<>> classUids;
  std::map<std::string, std::string, std::less<>> archivedNames;
  std::string error;
  bool finished = false;

  // The null marker takes index 0 before anything else, so UID 0 means null, and the functions
  // below return 0 for null and after a failure.
  Impl() { plist_array_append_item(objects.get(), plist_new_string(keyedarchive::kNull)); }

  plist_t current() { return open.empty() ? top.get() : open.back(); }

  void set(std::string_view key, plist_t node) {
    plist_dict_set_item(current(), std::string(key).c_str(), node);
  }

  std::uint64_t append(plist_t node) {
    std::uint64_t uid = plist_array_get_size(objects.get());
    plist_array_append_item(objects.get(), node);
    return uid;
  }

  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }

  std::uint64_t stringUid(std::string_view text) {
    if (auto it = stringUids.find(text); it != stringUids.end()) return it->second;
    std::uint64_t uid = append(plist_new_string(std::string(text).c_str()));
    stringUids.emplace(std::string(text), uid);
    return uid;
  }

  // `superclasses` counts only at the first use of a name; later calls get the stored record. The
  // chain starts with the class itself, then its parents: for an array, its own name and then
  // NSObject.
  std::uint64_t classUid(std::string_view name, std::vector<std::string_view> superclasses) {
    if (auto it = classUids.find(name); it != classUids.end()) return it->second;
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, keyedarchive::kClassName, plist_new_string(std::string(name).c_str()));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(std::string(name).c_str()));
    for (std::string_view parent : superclasses)
      plist_array_append_item(chain, plist_new_string(std::string(parent).c_str()));
    plist_dict_set_item(record, keyedarchive::kClasses, chain);
    std::uint64_t uid = append(record);
    classUids.emplace(std::string(name), uid);
    return uid;
  }

  // A new object dictionary of the given class, stored at a reserved UID.
  std::uint64_t beginObject(std::string_view className, std::vector<std::string_view> superclasses) {
    // Appending first reserves the UID; the class record may then add an entry of its own. In a
    // fresh archiver the object gets 1 and its class 2, and a later object of that class points at
    // 2 again.
    std::uint64_t uid = append(plist_new_dict());
    plist_t dict = plist_array_get_item(objects.get(), static_cast<uint32_t>(uid));
    plist_dict_set_item(dict, keyedarchive::kClass,
                        plist_new_uid(classUid(className, std::move(superclasses))));
    return uid;
  }
  plist_t objectAt(std::uint64_t uid) {
    return plist_array_get_item(objects.get(), static_cast<uint32_t>(uid));
  }

  // Stores a value with whatever it holds and returns its UID. Strings are shared, while equal
  // numbers, booleans and data each get an entry of their own.
  std::uint64_t valueUid(const Value& value, int depth) {
    if (depth > keyedarchive::kMaxDepth) {
      fail("a value nested too deeply");
      return 0;
    }
    switch (value.type()) {
      case Value::Type::Null:
        return 0;
      case Value::Type::Bool:
        return append(plist_new_bool(value.asBool() ? 1 : 0));
      case Value::Type::Integer:
        return append(plist_new_uint(static_cast<std::uint64_t>(value.asInt())));
      case Value::Type::Real:
        return append(plist_new_real(value.asDouble()));
      case Value::Type::String:
        return stringUid(value.asString());
      case Value::Type::Data: {
        const Value::Data* data = value.getData();
        return append(
            plist_new_data(data ? reinterpret_cast<const char*>(data->data()) : "", data ? data->size() : 0));
      }
      case Value::Type::Date: {
        std::uint64_t uid = beginObject(ArchiveClass::kDate, {"NSObject"});
        plist_dict_set_item(objectAt(uid), keyedarchive::kTime,
                            plist_new_real(value.asDate().secondsSinceReferenceDate));
        return uid;
      }
      case Value::Type::Array:
        return arrayUid(value.getArray(), depth);
      case Value::Type::Dictionary:
        return dictionaryUid(value.getDictionary(), depth);
    }
    return 0;
  }

  std::uint64_t arrayUid(const Value::Array* array, int depth) {
    std::vector<std::uint64_t> items;
    if (array != nullptr) {
      // Items are stored before the array that lists them. In a fresh archiver an array of true
      // and "a" gives UIDs 1 and 2 to the items, 3 to the array and 4 to its class.
      for (const Value& item : *array) items.push_back(valueUid(item, depth + 1));
    }
    std::uint64_t uid = beginObject(ArchiveClass::kArray, {"NSObject"});
    plist_dict_set_item(objectAt(uid), keyedarchive::kObjects, uidArray(items));
    return uid;
  }

  std::uint64_t dictionaryUid(const ValueDictionary* dictionary, int depth) {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> values;
    if (dictionary != nullptr) {
      for (const auto& [key, item] : *dictionary) {
        keys.push_back(stringUid(key));
        values.push_back(valueUid(item, depth + 1));
      }
    }
    std::uint64_t uid = beginObject(ArchiveClass::kDictionary, {"NSObject"});
    plist_dict_set_item(objectAt(uid), keyedarchive::kKeys, uidArray(keys));
    plist_dict_set_item(objectAt(uid), keyedarchive::kObjects, uidArray(values));
    return uid;
  }

  static plist_t uidArray(const std::vector<std::uint64_t>& uids) {
    plist_t array = plist_new_array();
    for (std::uint64_t uid : uids) plist_array_append_item(array, plist_new_uid(uid));
    return array;
  }

  // Works as valueUid does, but an item can also hold objects at any level, and those go through
  // objectUid.
  std::uint64_t itemUid(KeyedArchiver& archiver, const ArchiveItem& item, int depth) {
    if (depth > keyedarchive::kMaxDepth) {
      fail("items nested too deeply");
      return 0;
    }
    if (const Value* value = item.value()) return valueUid(*value, depth);
    if (item.isObject()) return objectUid(archiver, item.object().get());
    std::vector<std::uint64_t> members;
    if (const ArchiveItem::Array* array = item.array()) {
      for (const ArchiveItem& member : *array) members.push_back(itemUid(archiver, member, depth + 1));
      std::uint64_t uid = beginObject(ArchiveClass::kArray, {"NSObject"});
      plist_dict_set_item(objectAt(uid), keyedarchive::kObjects, uidArray(members));
      return uid;
    }
    const ArchiveItem::Dictionary* dictionary = item.dictionary();
    if (dictionary == nullptr || dictionary->keys.size() != dictionary->items.size()) {
      fail("a dictionary item with unpaired keys");
      return 0;
    }
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < dictionary->keys.size(); ++i) {
      keys.push_back(stringUid(dictionary->keys[i]));
      members.push_back(itemUid(archiver, dictionary->items[i], depth + 1));
    }
    std::uint64_t uid = beginObject(ArchiveClass::kDictionary, {"NSObject"});
    plist_dict_set_item(objectAt(uid), keyedarchive::kKeys, uidArray(keys));
    plist_dict_set_item(objectAt(uid), keyedarchive::kObjects, uidArray(members));
    return uid;
  }

  std::uint64_t objectUid(KeyedArchiver& archiver, const Archivable* object) {
    if (object == nullptr) return 0;
    // An object met before is not encoded again: two references to it share one UID. If it is
    // still being encoded, the reference closes a cycle, which is refused.
    if (auto it = objectUids.find(object); it != objectUids.end()) {
      if (inProgress.count(object)) fail("a reference cycle through " + object->className());
      return it->second;
    }
    // `open` has one entry for each enclosing object, so its size is the depth of the recursion
    // through encodeWithCoder.
    if (open.size() >= static_cast<std::size_t>(keyedarchive::kMaxDepth)) {
      fail("objects nested too deeply");
      return 0;
    }
    std::string name = object->className();
    if (auto it = archivedNames.find(name); it != archivedNames.end()) name = it->second;
    std::uint64_t uid = beginObject(name, {"NSObject"});
    // Registered before its contents are encoded, so that a reference back to it is found in the
    // table instead of recursing without end.
    objectUids.emplace(object, uid);
    inProgress.insert(object);
    // While this is on top, encode calls made by the object write into its dictionary; popping it
    // gives the parent's back.
    open.push_back(objectAt(uid));
    object->encodeWithCoder(archiver);
    open.pop_back();
    inProgress.erase(object);
    return uid;
  }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

// Takes effect for objects encoded from now on; those already stored keep their name.
void KeyedArchiver::setClassNameForClass(std::string archivedName, std::string className) {
  impl_->archivedNames[std::move(className)] = std::move(archivedName);
}

// Integers, reals and booleans go straight into the open dictionary; the methods for other kinds
// store an entry in the object list and set only its UID.
void KeyedArchiver::encodeInt(std::string_view key, std::int64_t value) {
  impl_->set(key, plist_new_uint(static_cast<std::uint64_t>(value)));
}

void KeyedArchiver::encodeDouble(std::string_view key, double value) {
  impl_->set(key, plist_new_real(value));
}

void KeyedArchiver::encodeBool(std::string_view key, bool value) {
  impl_->set(key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeString(std::string_view key, std::string_view value) {
  impl_->set(key, plist_new_uid(impl_->stringUid(value)));
}

void KeyedArchiver::encodeData(std::string_view key, const Value::Data& value) {
  impl_->set(key, plist_new_uid(impl_->valueUid(Value(value), 0)));
}

void KeyedArchiver::encodeValue(std::string_view key, const Value& value) {
  // Starts at the number of open objects, so a value encoded inside 10 nested objects begins at
  // depth 10 and has that much less of the limit left.
  std::uint64_t uid = impl_->valueUid(value, static_cast<int>(impl_->open.size()));
  impl_->set(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeObject(std::string_view key, const Archivable* object) {
  std::uint64_t uid = impl_->objectUid(*this, object);
  impl_->set(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeObjectArray(std::string_view key, const std::vector<const Archivable*>& objects) {
  std::vector<std::uint64_t> items;
  items.reserve(objects.size());
  // A null pointer gives UID 0 and so keeps its place in the array.
  for (const Archivable* object : objects) items.push_back(impl_->objectUid(*this, object));
  std::uint64_t uid = impl_->beginObject(ArchiveClass::kArray, {"NSObject"});
  plist_dict_set_item(impl_->objectAt(uid), keyedarchive::kObjects, Impl::uidArray(items));
  impl_->set(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeItem(std::string_view key, const ArchiveItem& item) {
  std::uint64_t uid = impl_->itemUid(*this, item, static_cast<int>(impl_->open.size()));
  impl_->set(key, plist_new_uid(uid));
}

void KeyedArchiver::failWithError(std::string message) {
  impl_->fail(std::move(message));
}

bool KeyedArchiver::failed() const {
  return !impl_->error.empty();
}

const std::string& KeyedArchiver::error() const {
  return impl_->error;
}

std::optional<Value::Data> KeyedArchiver::finish() {
  // A successful call gives the trees away, so a second one is turned into an error.
  if (impl_->finished) {
    impl_->fail("finish called twice");
  }
  impl_->finished = true;
  if (failed()) {
    logError("Cannot archive: {}", impl_->error);
    return std::nullopt;
  }
  PlistNode root(plist_new_dict());
  plist_dict_set_item(root.get(), keyedarchive::kArchiverKey, plist_new_string(keyedarchive::kArchiverName));
  plist_dict_set_item(root.get(), keyedarchive::kVersionKey, plist_new_uint(keyedarchive::kVersion));
  // release() passes ownership to root, which then frees both trees; keeping them here as well
  // would free them twice.
  plist_dict_set_item(root.get(), keyedarchive::kTopKey, impl_->top.release());
  plist_dict_set_item(root.get(), keyedarchive::kObjectsKey, impl_->objects.release());
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  if (bytes == nullptr) {
    logError("Cannot archive: the property-list encoder failed");
    return std::nullopt;
  }
  // Copied because the buffer belongs to the library and has to go back through plist_to_bin_free.
  Value::Data result(bytes, bytes + length);
  plist_to_bin_free(bytes);
  return result;
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootObject(
    const Archivable& root, const std::map<std::string, std::string>& archivedNames) {
  KeyedArchiver archiver;
  // The map runs from class name to archived name, the opposite order of the setter's arguments.
  // Names must be set before the root is encoded.
  for (const auto& [className, archivedName] : archivedNames)
    archiver.setClassNameForClass(archivedName, className);
  archiver.encodeObject(kRootKey, &root);
  return archiver.finish();
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootItem(
    const ArchiveItem& root, const std::map<std::string, std::string>& archivedNames) {
  KeyedArchiver archiver;
  for (const auto& [className, archivedName] : archivedNames)
    archiver.setClassNameForClass(archivedName, className);
  archiver.encodeItem(kRootKey, root);
  return archiver.finish();
}

std::optional<Value::Data> KeyedArchiver::archivedDataWithRootValue(const Value& root) {
  KeyedArchiver archiver;
  archiver.encodeValue(kRootKey, root);
  return archiver.finish();
}

}  // namespace plat
