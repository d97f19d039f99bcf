/*
 * Finds, writes and removes dictionary entries whatever the letter case of the key asked for.
 * resetBase copies the dictionary and builds the map from upper-case keys to real spellings;
 * valueForKey, setValueForKey and removeValueForKey then translate their key through
 * getRealKeyName. The map is not extended by a write, so a key new to the dictionary is found
 * again by the exact spelling it was written with.
 */
#include "io/export/oZMetadataObject.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/foundation/Log.h"

oZMetadataObject::oZMetadataObject(const plat::Value& dictionary) {
  resetBase(dictionary);
}

void oZMetadataObject::resetBase(const plat::Value& dictionary) {
  dictionary_ = dictionary.isDictionary() ? dictionary : plat::Value::dictionary();
  keyCapsNameToRealNameMap_.clear();
  for (const auto& [key, value] : *dictionary_.getDictionary())
    keyCapsNameToRealNameMap_[upperCase(key)] = key;
}

std::string oZMetadataObject::upperCase(std::string_view text) {
  std::string upper(text);
  // The unsigned char parameter is needed because toupper is undefined for negative values, which
  // bytes above 127 have where char is signed.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

std::string oZMetadataObject::getRealKeyName(std::string_view key) const {
  const auto found = keyCapsNameToRealNameMap_.find(upperCase(key));
  return found == keyCapsNameToRealNameMap_.end() ? std::string(key) : found->second;
}

// Null passes straight through here and in the three tests below, so a look-up's result can be
// handed in unchecked.
const plat::Value* oZMetadataObject::getIfString(const plat::Value* value) {
  return value && value->isString() ? value : nullptr;
}

const plat::Value* oZMetadataObject::getIfNumber(const plat::Value* value) {
  return value && value->isNumber() ? value : nullptr;
}

const plat::Value* oZMetadataObject::getIfArray(const plat::Value* value) {
  return value && value->isArray() ? value : nullptr;
}

const plat::Value* oZMetadataObject::getIfDictionary(const plat::Value* value) {
  return value && value->isDictionary() ? value : nullptr;
}

const plat::Value* oZMetadataObject::valueForKey(std::string_view key) const {
  return dictionary_.find(getRealKeyName(key));
}

void oZMetadataObject::setValueForKey(std::string_view key, plat::Value value) {
  dictionary_[getRealKeyName(key)] = std::move(value);
}

void oZMetadataObject::removeValueForKey(std::string_view key) {
  dictionary_.getDictionary()->erase(getRealKeyName(key));
}

std::string oZMetadataObject::describe(const plat::Value& value) {
  if (const auto* text = value.getString()) return *text;
  if (value.isBool()) return value.asBool() ? "1" : "0";
  if (value.isInteger()) return std::to_string(value.asInt());
  if (value.isReal()) {
    // The shortest form of a double that reads back the same takes at most 24 characters, so 32
    // are enough. to_chars adds no terminator, hence the length from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
    return std::string(buffer, result.ptr);
  }
  return value.toString();
}

std::string oZMetadataObject::formattedKey(std::string_view key) const {
  const auto found = readableKeyNames_.find(key);
  return found == readableKeyNames_.end() ? std::string(key) : found->second;
}

std::string oZMetadataObject::formattedValue(std::string_view key) const {
  // This look-up skips the key map, so the key must be spelled exactly as stored.
  const plat::Value* value = dictionary_.find(std::string(key));
  return value ? describe(*value) : std::string();
}

void oZMetadataObject::describeDictionary(const plat::Value& dictionary) {
  const auto* entries = dictionary.getDictionary();
  if (!entries) return;
  for (const auto& [key, value] : *entries) {
    plat::logInfo("Key type {}, Value type {}", "string", plat::toString(value.type()));
    plat::logInfo("Key: {} for value: {}", key, describe(value));
  }
}
